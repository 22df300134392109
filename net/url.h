// Url: a URL taken apart into its parts; the host-name and link checks; redirect targets.
#pragma once
#include <cstdint>

#include "core/hash_table.h"
#include "core/string_buffer.h"

// Flags of Url::Parse.
constexpr int kUrlKeepRawQuery = 0x1;
constexpr int kUrlNoDecode = 0x2;         // user, password, host and path stay percent-encoded
constexpr int kUrlKeepSchemeCase = 0x4;
constexpr int kUrlCheckHost = 0x8;        // the host must pass IsValidHostName (host, 0)

class Url {
public:
  String scheme;
  String user;
  String password;
  String host;
  String path;  // without the '/' that follows the host
  String fragment;
  String rawQuery;  // only with kUrlKeepRawQuery
  int32_t port = 0;  // 0: none
  // Lower-cased name to decoded value; no buckets until the first parameter.
  HashTable<String, String> parameters;

  // Clears the URL first. False for an empty text, a port that is empty, holds anything
  // but decimal digits or exceeds 65535, an authority that reads two ways (a user or
  // password holding '#', '\', or, decoded, '/', ':' or a control byte; a host holding,
  // decoded, a byte HasForbiddenHostByte names), and, with kUrlCheckHost, an invalid host;
  // the parts read so far then stay.
  bool Parse(const String& text, int flags);
  // The path, then '?' and the raw query when there is one.
  String GetPathAndQuery() const;
  void Clear();
  void ResetPort() { port = 0; }
};

// Options of IsValidHostName.
constexpr int kHostNoDottedAddress = 0x1;  // a dotted IPv4 address is not valid as such
constexpr int kHostShortNames = 0x2;       // 2 characters and one label suffice
constexpr int kHostRefuseLocalhost = 0x4;
constexpr int kHostDropTrailingDot = 0x8;
bool IsValidHostName(const String& host, int options);
// Whether the host holds a byte no domain name may hold: a control byte, blank, DEL, or one
// of "#%/:<>?@[\]^|", which end or divide a URL's authority. Every byte is read, NULs
// included.
bool HasForbiddenHostByte(const String& host);
// Whether the host is written as a number: its last label (one trailing '.' ignored) is
// decimal digits or "0x" and hex digits. Such a text is an address or nothing; resolvers
// read forms like "127.1", "0x7f.0.0.1" and "2130706433" as addresses of their own.
bool LooksLikeNumericHost(const String& host);

// Options of IsValidUrl.
constexpr int kLinkMailto = 0x2;
constexpr int kLinkBareEmail = 0x4;
constexpr int kLinkFile = 0x8;
constexpr int kLinkNoFtp = 0x10;
constexpr int kLinkWwwWithoutScheme = 0x20;
constexpr int kLinkAnyHostWithoutScheme = 0x80;
constexpr int kLinkRelative = 0x100;
constexpr int kLinkCid = 0x200;
constexpr int kLinkAnySchemeWithHost = 0x400;
constexpr int kLinkLeadingSpace = 0x800;
constexpr int kLinkDataImage = 0x1000;
// Whether the text is a usable link of the kinds the options admit: http, https and ftp
// links with a valid host are always admitted.
bool IsValidUrl(const char* text, int options);

// Where a redirect leads, given the current URL without its scheme ("host[:port]/path
// [?query]") and the Location header's value: a location without '/' replaces the last
// segment of the current path (the query ignored; no path counts as "/"), one that
// starts with '/' replaces the whole path, and any other is the new URL itself.
String ResolveRedirectLocation(const String& current, const String& location);
