// Tests of the name-to-address cache: keys without case, names too long to keep, the
// newest 2500 entries, emptying; and the resolver's answers, through a lookup seam.
#include "net/dns_cache.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "net/failed_hosts.h"
#include "net/resolver.h"

namespace {

// Stores and looks up made addresses in the DNS cache, then resolves names with the system lookup
// replaced by a scripted one, so no test asks the network. Answers are compared as dotted text,
// with an empty text for an empty address. The caches are shared by the whole process, so each
// test clears them before it counts or expects anything. The resolver tests also clear the failed
// hosts, which would otherwise answer in place of the script.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

IP_Address Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  IP_Address address;
  address.Set(a, b, c, d);
  return address;
}

std::string Lookup(const std::string& name, bool anyAge = false) {
  IP_Address found = Address(9, 9, 9, 9);
  if (!DnsCacheLookup(name.c_str(), &found, anyAge)) return "none";
  return Bytes(found.ToText());
}

TEST(DnsCache, KeysAreNamesWithoutCaseOfAtMost98Characters) {
  ClearDnsCaches();
  DnsCacheStore("Vq.Example", Address(10, 0, 0, 1));
  EXPECT_EQ("10.0.0.1", Lookup("vq.example"));
  EXPECT_EQ("10.0.0.1", Lookup("VQ.EXAMPLE", true));
  DnsCacheStore("vq.example", Address(10, 0, 0, 2));
  EXPECT_EQ("10.0.0.2", Lookup("Vq.Example")) << "one entry, renewed";

  // With the four characters of ".com" these are 98 and 99 characters long, one on each side of
  // the limit.
  const std::string longest = std::string(94, 'a') + ".com";
  const std::string tooLong = std::string(95, 'a') + ".com";
  DnsCacheStore(longest.c_str(), Address(10, 0, 0, 3));
  DnsCacheStore(tooLong.c_str(), Address(10, 0, 0, 4));
  EXPECT_EQ("10.0.0.3", Lookup(longest));
  EXPECT_EQ("none", Lookup(tooLong, true));
  DnsCacheStore("", Address(10, 0, 0, 5));
  EXPECT_EQ("none", Lookup("", true));

  // The result tells whether there was anything to empty, so the second call gives false.
  EXPECT_TRUE(ClearDnsCaches());
  EXPECT_FALSE(ClearDnsCaches());
  EXPECT_EQ("none", Lookup("vq.example", true));
}

TEST(DnsCache, KeepsTheNewest2500) {
  ClearDnsCaches();
  for (int i = 0; i < kDnsCacheMaxEntries; ++i) {
    // The index is spread over the last two bytes to give each host its own address: 2499 becomes
    // 10.0.9.195.
    DnsCacheStore(("host" + std::to_string(i)).c_str(), Address(10, 0, i >> 8, i & 255));
  }
  // A lookup makes an entry the newest, so the next one is dropped in its place.
  EXPECT_EQ("10.0.0.0", Lookup("host0"));
  DnsCacheStore("one.more", Address(10, 9, 9, 9));
  EXPECT_EQ("10.0.0.0", Lookup("host0"));
  EXPECT_EQ("none", Lookup("host1", true));
  EXPECT_EQ("10.0.0.2", Lookup("host2"));
  EXPECT_EQ("10.9.9.9", Lookup("one.more"));
  ClearDnsCaches();
}

TEST(ResolveHostName, AnswersLocalhostAndDottedTextsItself) {
  ClearDnsCaches();
  const char* names[] = {"localhost", "LocalHost", "LOCALHOST"};
  for (const char* name : names) {
    IP_Address out;
    EXPECT_EQ(kDnsSuccess, ResolveHostName(name, &out, 0, nullptr)) << name;
    EXPECT_EQ("127.0.0.1", Bytes(out.ToText())) << name;
  }
  IP_Address out;
  EXPECT_EQ(kDnsSuccess, ResolveHostName("10.1.2.3", &out, 0, nullptr));
  EXPECT_EQ("10.1.2.3", Bytes(out.ToText()));
  EXPECT_FALSE(ClearDnsCaches()) << "nothing of these is cached";
  // A filled address shows that the failed call empties it rather than leaving it alone.
  out.Set(9, 9, 9, 9);
  EXPECT_EQ(kDnsNoInformation, ResolveHostName("", &out, 0, nullptr));
  EXPECT_TRUE(out.IsEmpty());
}

// The system lookup's stand-in: counts its calls, fails with the set error or answers 10.0.0.8.
int lookups = 0;
// Zero makes the scripted lookup succeed. SetUp does not reset it, so each test sets it before its
// first lookup.
int lookup_error = 0;

// The entry and what it points to are static because the resolver reads them after the return. The
// error is set on success too, so no older code remains.
hostent* __stdcall ScriptedLookup(const char*) {
  ++lookups;
  static char address[4] = {10, 0, 0, 8};
  static char* addresses[] = {address, nullptr};
  static hostent entry = {const_cast<char*>("found.vq.test"), nullptr, AF_INET, 4, addresses};
  WSASetLastError(lookup_error);
  return lookup_error == 0 ? &entry : nullptr;
}

class ResolveThroughSystem : public testing::Test {
protected:
  void SetUp() override {
    ClearDnsCaches();
    ClearFailedHosts();
    lookups = 0;
    real_ = system_host_lookup;
    system_host_lookup = ScriptedLookup;
  }
  void TearDown() override {
    system_host_lookup = real_;
    ClearDnsCaches();
    ClearFailedHosts();
  }

  std::string Resolve(const char* name, int flags, int* result) {
    IP_Address out = Address(9, 9, 9, 9);
    *result = ResolveHostName(name, &out, flags, nullptr);
    return Bytes(out.ToText());
  }

  HostLookupFunction real_ = nullptr;
};

TEST_F(ResolveThroughSystem, ANameWithoutDataIsAskedOnceWithinTheHour) {
  lookup_error = WSANO_DATA;
  int result = -1;
  EXPECT_EQ("", Resolve("nodata.vq.test", 0, &result));
  EXPECT_EQ(kDnsNoInformation, result);
  EXPECT_EQ("", Resolve("NoData.VQ.test", 0, &result));
  EXPECT_EQ(kDnsNoInformation, result);
  // The answer from the cache sets the socket error as well, as a real lookup would have done.
  EXPECT_EQ(WSANO_DATA, WSAGetLastError());
  EXPECT_EQ(1, lookups) << "the second answer came from the failed-host cache";
  lookup_error = WSAHOST_NOT_FOUND;
  Resolve("other.vq.test", 0, &result);
  Resolve("other.vq.test", 0, &result);
  // One lookup for the name without data and two for the other make three.
  EXPECT_EQ(3, lookups) << "only names without data are kept";
}

TEST_F(ResolveThroughSystem, ResultsByErrorAndTheCacheOfAnswers) {
  struct Row {
    int error;
    const char* name;
    int result;
  };
  // Each row has its own name, so no earlier answer can serve it. The first two share an error and
  // differ in result: the characters of the name decide between a missing and an invalid domain.
  const Row rows[] = {
      {WSAHOST_NOT_FOUND, "gone.vq.test", kDnsNoSuchDomain},
      {WSAHOST_NOT_FOUND, "bad_name!.test", kDnsInvalidDomain},
      {WSAETIMEDOUT, "slow.vq.test", kDnsTimeout},
      {-1, "odd.vq.test", kDnsUnknownError},
      {WSATRY_AGAIN, "busy.vq.test", kDnsNoInformation},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    lookup_error = rows[i].error;
    int result = -1;
    EXPECT_EQ("", Resolve(rows[i].name, 0, &result)) << "row " << i;
    EXPECT_EQ(rows[i].result, result) << "row " << i;
  }

  // An answer is stored (unless flag 2) and serves, whatever its age, when the resolver fails.
  lookup_error = 0;
  int result = -1;
  EXPECT_EQ("10.0.0.8", Resolve("Found.vq.test", kResolveNoCacheWrite, &result));
  // Asked for at any age, so the miss proves that the flag kept the answer from being stored.
  EXPECT_EQ("none", Lookup("found.vq.test", true));
  EXPECT_EQ("10.0.0.8", Resolve("Found.vq.test", 0, &result));
  EXPECT_EQ("10.0.0.8", Lookup("found.vq.test"));
  lookup_error = WSAHOST_NOT_FOUND;
  EXPECT_EQ("10.0.0.8", Resolve("found.vq.test", 0, &result));
  EXPECT_EQ(kDnsSuccess, result);
  // The stored answer is still there, but the flag passes over it and the lookup's own error comes
  // through.
  EXPECT_EQ("", Resolve("found.vq.test", kResolveNoCacheRead, &result));
  EXPECT_EQ(kDnsNoSuchDomain, result);
}

}  // namespace
