// ResolveHostName and DnsResolver::Resolve: the names resolvers may be asked, then the system resolver or own queries.
#include "net/resolver.h"

#include <winsock2.h>

#include "core/cstring.h"
#include "net/dns_cache.h"
#include "net/dns_client.h"
#include "net/failed_hosts.h"
#include "net/host_to_ascii.h"
#include "net/url.h"

namespace {

// The address of gethostbyname would name WS2_32's own entry, not its import slot, and so
// bring the library back into the import table (see winsock_binding.cpp).
hostent* __stdcall LookUpWithWinsock(const char* name) { return gethostbyname(name); }

}  // namespace

HostLookupFunction system_host_lookup = LookUpWithWinsock;

namespace {

bool IsAsciiByte(int c) { return c < 0x80; }

// What a resolver may be asked: a name, not an address in another spelling, and nothing
// that ends or divides a URL's authority.
bool IsLookupName(const String& host) { return !HasForbiddenHostByte(host) && !LooksLikeNumericHost(host); }

}  // namespace

int HostNameForLookup(const char* name, int codePage, String& host) {
  host = name;
  if (!IsLookupName(host)) return kDnsInvalidDomain;
  // IdnToAscii leaves ASCII labels as they are, and its STD3 rules would refuse the '_' of
  // names DNS holds: only names with other bytes are converted.
  if (host.AllBytesSatisfyA(IsAsciiByte, 0, host.Length())) return kDnsSuccess;
  if (!ConvertHostToAscii(host, codePage, kIdnStd3AsciiRules, host)) return kDnsInvalidDomain;
  // Wine's IdnToAscii ignores the STD3 rules: full-width digits, dots and solidus come back
  // as "127.0.0.1" or "evil.test/x" there.
  return IsLookupName(host) ? kDnsSuccess : kDnsInvalidDomain;
}

bool ResolveViaSystem(const char* name, IP_Address* out) {
  if (out->Parse(name, true)) return true;
  String key(name);
  if (key.Length() == 0 || !IsLookupName(key)) {
    WSASetLastError(WSAEINVAL);
    return false;
  }
  key.MakeLowerA();
  if (IsRecentFailedHost(key)) {
    WSASetLastError(WSANO_DATA);
    return false;
  }
  WSASetLastError(0);
  hostent* entry = system_host_lookup(name);
  if (entry == nullptr) {
    if (WSAGetLastError() == WSANO_DATA) RecordFailedHost(key);
    return false;
  }
  if (entry->h_addrtype != AF_INET || entry->h_length != 4 || entry->h_addr_list == nullptr ||
      entry->h_addr_list[0] == nullptr) {
    if (WSAGetLastError() == 0) WSASetLastError(WSAEPFNOSUPPORT);
    return false;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(entry->h_addr_list[0]);
  out->Set(bytes[0], bytes[1], bytes[2], bytes[3]);
  return !out->IsEmpty();
}

int ResolveHostName(const char* name, IP_Address* out, int flags, const IP_Address* bind) {
  DnsResolver resolver;
  if (bind != nullptr) resolver.SetBindAddress(*bind);
  return resolver.Resolve(name, out, flags);
}

int DnsResolver::Resolve(const char* name, IP_Address* out, int flags) {
  if (StrEqualNoCaseA(name, "localhost")) {
    out->Set(127, 0, 0, 1);
    return kDnsSuccess;
  }
  if (out->Parse(name, true)) return kDnsSuccess;
  String host;
  const int checked = HostNameForLookup(name, CP_ACP, host);
  if (checked != kDnsSuccess) return checked;
  if (!UsesSystemResolver()) return ResolveByQuery(host, out, flags);
  if (ResolveViaSystem(host.TextA(), out)) {
    if ((flags & kResolveNoCacheWrite) == 0 && !out->IsEmpty()) DnsCacheStore(host.TextA(), *out);
    return kDnsSuccess;
  }
  // With the resolver failing, an earlier answer of any age still serves.
  if ((flags & kResolveNoCacheRead) == 0 && DnsCacheLookup(host.TextA(), out, true)) return kDnsSuccess;
  switch (WSAGetLastError()) {
    case -1:
      return kDnsUnknownError;
    case WSAETIMEDOUT:
      return kDnsTimeout;
    case WSAHOST_NOT_FOUND:
      return IsValidHostName(host, 0) ? kDnsNoSuchDomain : kDnsInvalidDomain;
    default:
      return kDnsNoInformation;
  }
}

int DnsResolver::ResolveByQuery(const String& host, IP_Address* out, int flags) {
  *out = IP_Address();
  if ((flags & kResolveNoCacheRead) == 0 && DnsCacheLookup(host.TextA(), out, false)) return kDnsSuccess;
  PtrVector<DNS_Response> answers;
  int result = QueryWithRetries(kDnsTypeA, host.TextA(), answers);
  if (result != kDnsSuccess) return result;
  for (int i = 0; i < answers.count; ++i) {
    const DNS_Response& answer = answers.At(i);
    if (answer.type != kDnsTypeA || answer.address.IsEmpty()) continue;
    *out = answer.address;
    if ((flags & kResolveNoCacheWrite) == 0) DnsCacheStore(host.TextA(), *out);
    return kDnsSuccess;
  }
  return kDnsNoInformation;
}
