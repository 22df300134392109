// Host names to IPv4 addresses, and the DNS result codes with their texts.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"
#include "net/ip_address.h"

// DNS result codes used by the resolver itself.
constexpr int kDnsSuccess = 0;
constexpr int kDnsNoInformation = 4;
constexpr int kDnsInvalidDomain = 8;
constexpr int kDnsNoSuchDomain = 16;
constexpr int kDnsTimeout = 21;
constexpr int kDnsUnknownError = 31;

// Flags of ResolveHostName.
constexpr int kResolveNoCacheRead = 0x1;
constexpr int kResolveNoCacheWrite = 0x2;

// "localhost" (any case) gives 127.0.0.1 and a whole dotted text its address, both
// without asking anyone; other names go through HostNameForLookup (ANSI code page), which
// refuses some with 8 before any resolver is asked, and are asked of the system resolver.
// Gives a DNS result code; *out is 0.0.0.0 after a failure.
int ResolveHostName(const char* name, IP_Address* out, int flags, const IP_Address* bind);
// The name as a resolver is asked it: names with bytes above 127, read in the code page,
// made ASCII by IdnToAscii under the STD3 rules. 0 with host set; 8 for a name holding a
// byte HasForbiddenHostByte names, one written as a number (LooksLikeNumericHost),
// one IdnToAscii refuses or cannot convert, and one whose ASCII form is any of these.
int HostNameForLookup(const char* name, int codePage, String& host);
// The system resolver: true with the first IPv4 address of the name's entry; false with
// the Winsock last error set (10022 for an empty name and those HostNameForLookup refuses
// before converting). A name the resolver had no data for (11004) gets 11004
// again for 60 minutes without asking.
bool ResolveViaSystem(const char* name, IP_Address* out);
// The lookup ResolveViaSystem makes (gethostbyname); tests replace it.
struct hostent;
using HostLookupFunction = hostent*(__stdcall*)(const char* name);
extern HostLookupFunction system_host_lookup;
// The English text of a DNS result code; "Unknown" for codes outside 0 to 33.
const char* DnsErrorText(int code);
