// IsValidUrl: whether a text is a link of the kinds a caller admits.
#include "net/url.h"

#include "core/char_classes.h"
#include "core/text_codecs.h"
#include "net/email_address.h"
#include "system/paths.h"

namespace {

// Judges a link in two stages, with the option bits deciding what is admitted. IsValidUrl first
// settles the forms known by their opening text, such as mailto, cid, data and file links, each
// with its own check and without the URL parser. What remains must pass the bare e-mail test or
// the prefix gate, is then parsed, and is decided by its scheme and host. Links without a scheme
// go through IsLinkWithoutScheme. Given several option bits at once, the bit test holds when at
// least one is set.
bool Has(int options, int option) { return (options & option) != 0; }

bool IsMailtoLink(const String& text, int options) {
  if (!Has(options, kLinkMailto)) return false;
  String address = text.SubstrA(7, kMeasureLength);
  address.StripEnclosingCharsA('<', '>');
  // Cutting at '?' drops header fields such as "?subject=Hi", so only the address itself is
  // validated.
  address.TruncateAtCharA('?');
  return IsValidEmailAddress(address);
}

// "data:image/<type>;base64,<data>" for the image types a page may inline.
bool IsDataImage(const String& text, int options) {
  if (!Has(options, kLinkDataImage)) return false;
  String rest = text.SubstrA(5, kMeasureLength);
  if (!rest.RemovePrefixA("image/")) return false;
  bool typed = false;
  // Each entry includes its ';', so a name must match in full: "pngx;" fails. The matching prefix
  // is consumed, which leaves "base64," at the front for the next test.
  for (const char* type : {"jpeg;", "svg+xml;", "png;", "gif;", "svg;"}) {
    if (rest.RemovePrefixA(type)) {
      typed = true;
      break;
    }
  }
  return typed && rest.RemovePrefixA("base64,") && IsBase64Text(rest.TextA(), rest.Length());
}

bool IsFileLink(const String& text, int options) {
  if (!Has(options, kLinkFile)) return false;
  String path = text.SubstrA(8, kMeasureLength);
  path.ReplaceCharA('/', '\\', true);
  return IsValidPathA(path, 0);
}

// The address that a bare e-mail link holds: up to the first of "> \t\r\n?", without
// the '<' that opens an address the '>' closes.
bool IsBareEmail(const String& text) {
  const int stop = text.FindAnyOfA("> \t\r\n?", 0);
  String address = text.SubstrA(0, stop < 0 ? kMeasureLength : stop);
  if (stop >= 0 && text.CharAtA(stop) == '>') address.RemoveLeadingCharA('<');
  return IsValidEmailAddress(address);
}

bool HasAdmittedPrefix(const String& text, int options) {
  if (text.StartsWithNoCaseA("http://") || text.StartsWithNoCaseA("https://")) return true;
  if (!Has(options, kLinkNoFtp) && text.StartsWithNoCaseA("ftp://")) return true;
  if (Has(options, kLinkMailto) && text.StartsWithNoCaseA("mailto:")) return true;
  if (Has(options, kLinkFile) && text.StartsWithNoCaseA("file:///")) return true;
  return Has(options, kLinkWwwWithoutScheme) && text.StartsWithNoCaseA("www.");
}

// A relative link has no scheme and no user: the letters and digits it begins with end
// neither at ':' nor at '@'. It must then parse below an absolute base.
bool IsRelativeLink(const String& text) {
  if (text.Length() == 0) return false;
  int i = 0;
  while (i < text.Length() && IsAsciiAlnum(static_cast<unsigned char>(text.CharAtA(i)))) ++i;
  // "page.html" stops at '.' and goes on; "tel:123" stops at ':' and "user@host" at '@', so both
  // are refused.
  if (text.CharAtA(i) == ':' || text.CharAtA(i) == '@') return false;
  String absolute("http://relative.base");
  if (!text.StartsWithCharA('/')) absolute.AppendCharA('/');
  absolute.Append(text);
  Url url;
  return url.Parse(absolute, 0);
}

bool HostDecides(const Url& url) { return IsValidHostName(url.host, 0); }

bool IsLinkWithoutScheme(const String& text, const Url& url, int options) {
  // A failed relative test is not final; the host options below may still admit the text.
  if (Has(options, kLinkRelative) && IsRelativeLink(text)) return true;
  if (Has(options, kLinkAnyHostWithoutScheme)) return HostDecides(url);
  if (Has(options, kLinkWwwWithoutScheme)) return text.StartsWithNoCaseA("www.") && HostDecides(url);
  return false;
}

}  // namespace

bool IsValidUrl(const char* link, int options) {
  String text(link);
  if (text.IsBlankA()) return false;
  // Without this option a blank, tab or line break anywhere refuses the link. With it only the
  // start is trimmed, and later whitespace is left to the checks that follow.
  if (Has(options, kLinkLeadingSpace)) {
    text.TrimStartSpaceA();
  } else if (text.FindAnyOfA(" \t\r\n", 0) >= 0) {
    return false;
  }

  if (text.StartsWithA("mailto:")) return IsMailtoLink(text, options);
  if (text.StartsWithA("cid:")) return Has(options, kLinkCid);
  if (text.StartsWithA("data:")) return IsDataImage(text, options);
  if (text.StartsWithNoCaseA("file:///")) return IsFileLink(text, options);
  // Only success returns here; a text that is no e-mail address is still tried as a URL.
  if (Has(options, kLinkBareEmail) && IsBareEmail(text)) return true;
  // Any of these three options admits texts with no known prefix, so the decision waits until the
  // scheme and host are parsed.
  if (!Has(options, kLinkAnyHostWithoutScheme | kLinkRelative | kLinkAnySchemeWithHost) &&
      !HasAdmittedPrefix(text, options)) {
    return false;
  }

  Url url;
  if (!url.Parse(text, 0)) return false;
  if (url.scheme.Length() == 0) return IsLinkWithoutScheme(text, url, options);
  // Besides the parsed scheme, the text itself must begin with the lower-case scheme and both
  // slashes. The http and https lines below ask the same.
  if (url.scheme.EqualsA("ftp")) return !Has(options, kLinkNoFtp) && text.StartsWithA("ftp://") && HostDecides(url);
  if (url.scheme.EqualsA("http")) return text.StartsWithA("http://") && HostDecides(url);
  if (url.scheme.EqualsA("https")) return text.StartsWithA("https://") && HostDecides(url);
  if (url.scheme.EqualsA("mailto")) return Has(options, kLinkBareEmail) && HostDecides(url);
  return Has(options, kLinkAnySchemeWithHost) && HostDecides(url);
}
