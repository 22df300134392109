// Tests of the name-to-address cache: keys without case, names too long to keep, the
// newest 2500 entries, emptying; and the resolver's answers that ask no one.
#include "net/dns_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "net/resolver.h"

namespace {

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

  const std::string longest = std::string(94, 'a') + ".com";
  const std::string tooLong = std::string(95, 'a') + ".com";
  DnsCacheStore(longest.c_str(), Address(10, 0, 0, 3));
  DnsCacheStore(tooLong.c_str(), Address(10, 0, 0, 4));
  EXPECT_EQ("10.0.0.3", Lookup(longest));
  EXPECT_EQ("none", Lookup(tooLong, true));
  DnsCacheStore("", Address(10, 0, 0, 5));
  EXPECT_EQ("none", Lookup("", true));

  EXPECT_TRUE(ClearDnsCaches());
  EXPECT_FALSE(ClearDnsCaches());
  EXPECT_EQ("none", Lookup("vq.example", true));
}

TEST(DnsCache, KeepsTheNewest2500) {
  ClearDnsCaches();
  for (int i = 0; i < kDnsCacheMaxEntries; ++i) {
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
  out.Set(9, 9, 9, 9);
  EXPECT_EQ(kDnsNoInformation, ResolveHostName("", &out, 0, nullptr));
  EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
