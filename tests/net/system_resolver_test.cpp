// Tests of ResolveHostName through the system resolver, run by tests/net/in_dns_namespace.sh
// beside a dnsmasq that logs every query it gets: what is answered without asking, the
// failed-host cache, the name-to-address cache as the fallback and its longest names.
#include "net/resolver.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "net/dns_cache.h"
#include "net/dns_client.h"
#include "net/failed_hosts.h"
#include "net/host_to_ascii.h"
#include "system/ticks.h"
#include "tests/net/loopback_servers.h"

namespace {


const std::string kLong98 = std::string(48, 'n') + "." + std::string(41, 'm') + ".vq.test";
const std::string kLong99 = std::string(49, 'n') + "." + std::string(41, 'm') + ".vq.test";

std::string ReadLog() {
  char path[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA("VQ_DNS_QUERY_LOG", path, sizeof path);
  if (n == 0 || n >= sizeof path) return "";
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (text.size() < (1u << 20) && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  CloseHandle(file);
  return text;
}

int Resolve(const std::string& name, std::string* address, int flags = 0) {
  IP_Address out;
  out.Set(9, 9, 9, 9);
  int result = ResolveHostName(name.c_str(), &out, flags, nullptr);
  *address = Bytes(out.ToText());
  return result;
}

class SystemResolverTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(0u, GetEnvironmentVariableA("VQ_DNS_QUERY_LOG", nullptr, 0)) << "run through tests/net/in_dns_namespace.sh";
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    ClearDnsCaches();
    ClearFailedHosts();
  }
  void TearDown() override { WSACleanup(); }

  // The log once dnsmasq has logged every query made so far: a query for a marker name of
  // its own goes last, and dnsmasq logs in the order it answers.
  std::string LogOfQueriesSoFar() {
    std::string marker = "marker" + std::to_string(++markers_) + ".vq.test";
    std::string address;
    Resolve(marker, &address, kResolveNoCacheRead | kResolveNoCacheWrite);
    std::string log;
    for (int i = 0; i < 100; ++i) {
      log = ReadLog();
      if (log.find(" " + marker + " ") != std::string::npos) break;
      SleepMs(50);
    }
    EXPECT_NE(std::string::npos, log.find(" " + marker + " ")) << "dnsmasq logged no query for " << marker;
    return log;
  }

  int markers_ = 0;
};

TEST_F(SystemResolverTest, LocalhostAndDottedTextsAskNoOne) {
  const char* names[] = {"localhost", "LOCALHOST", "LocalHost", "10.1.2.3"};
  const char* addresses[] = {"127.0.0.1", "127.0.0.1", "127.0.0.1", "10.1.2.3"};
  for (size_t i = 0; i < 4; ++i) {
    std::string address;
    EXPECT_EQ(kDnsSuccess, Resolve(names[i], &address)) << names[i];
    EXPECT_EQ(addresses[i], address) << names[i];
  }
  std::string log = LogOfQueriesSoFar();
  EXPECT_EQ(0, Occurrences(log, "] localhost ")) << log;
  EXPECT_EQ(0, Occurrences(log, "] LOCALHOST ")) << log;
  EXPECT_EQ(0, Occurrences(log, "] LocalHost ")) << log;
  EXPECT_EQ(0, Occurrences(log, "10.1.2.3")) << log;
}

TEST_F(SystemResolverTest, ANameWithoutDataIsAskedOnce) {
  std::string address;
  EXPECT_EQ(kDnsNoInformation, Resolve("nodata.vq.test", &address));
  EXPECT_EQ("", address);
  EXPECT_EQ(kDnsNoInformation, Resolve("NoData.vq.test", &address)) << "the failed-host cache has no case";
  std::string log = LogOfQueriesSoFar();
  EXPECT_EQ(1, Occurrences(log, "query[A] nodata.vq.test ")) << log;
  EXPECT_EQ(0, Occurrences(log, "NoData.vq.test")) << log;
  IP_Address out;
  SetLastError(0);
  EXPECT_FALSE(ResolveViaSystem("nodata.vq.test", &out));
  EXPECT_EQ(WSANO_DATA, WSAGetLastError());
}

TEST_F(SystemResolverTest, TheCacheAnswersWhenTheNameIsGone) {
  std::string address;
  EXPECT_EQ(kDnsNoSuchDomain, Resolve("gone.vq.test", &address));
  EXPECT_EQ("", address);
  EXPECT_EQ(kDnsSuccess, Resolve("found.vq.test", &address));
  EXPECT_EQ("10.7.0.1", address);
  IP_Address stored;
  stored.Set(10, 7, 1, 1);
  DnsCacheStore("gone.vq.test", stored);
  EXPECT_EQ(kDnsSuccess, Resolve("gone.vq.test", &address));
  EXPECT_EQ("10.7.1.1", address);
  EXPECT_EQ(kDnsNoSuchDomain, Resolve("gone.vq.test", &address, kResolveNoCacheRead));
  std::string log = LogOfQueriesSoFar();
  EXPECT_EQ(3, Occurrences(log, "query[A] gone.vq.test ")) << "the cache answers only after the resolver failed";
  EXPECT_EQ(kDnsInvalidDomain, Resolve("gone-.vq.test", &address)) << "no such host, and no valid name either";
  EXPECT_EQ(kDnsNoInformation, Resolve("outside.example", &address)) << "refused";
}

TEST_F(SystemResolverTest, NamesOf99CharactersAreNotCached) {
  struct Row {
    const std::string& name;
    const char* address;
    bool cached;
  };
  const Row rows[] = {{kLong98, "10.7.0.98", true}, {kLong99, "10.7.0.99", false}};
  for (const Row& row : rows) {
    std::string address;
    EXPECT_EQ(kDnsSuccess, Resolve(row.name, &address)) << row.name.size();
    EXPECT_EQ(row.address, address) << row.name.size();
    IP_Address out;
    EXPECT_EQ(row.cached, DnsCacheLookup(row.name.c_str(), &out, true)) << row.name.size();
  }
  std::string address;
  EXPECT_EQ(kDnsSuccess, Resolve("found.vq.test", &address, kResolveNoCacheWrite));
  IP_Address out;
  EXPECT_FALSE(DnsCacheLookup("found.vq.test", &out, true)) << "not written when told";
}

// The names the system resolver was asked, one a line, while a LookupSeam lives.
std::string asked_of_system;

hostent* __stdcall RecordLookup(const char* name) {
  asked_of_system += std::string(name) + "\n";
  WSASetLastError(WSAHOST_NOT_FOUND);
  return nullptr;
}

class LookupSeam {
public:
  LookupSeam() : saved_(system_host_lookup) {
    system_host_lookup = RecordLookup;
    asked_of_system.clear();
    ClearDnsCaches();
    ClearFailedHosts();
  }
  ~LookupSeam() { system_host_lookup = saved_; }

private:
  HostLookupFunction saved_;
};

TEST(LookupNames, NumbersAndUrlPunctuationNeverReachAResolver) {
  const char* refused[] = {
      "4294967297.0.0.1", "0x7f.0.0.1", "0X7F000001", "2130706433", "127.1", "256.0.0.1", "127.0.0.1.", "127.0.0.1 ",
      " 127.0.0.1", "1.2.3.4.5", "example.0x", "evil.test/x", "evil.test:80", "user@evil.test", "evil.test#@good.test",
      "evil.test\\@good.test", "good.test%2f@evil.test", "evil%00.good.test", "a\tb.test", "a\x7f" "b.test",
  };
  LookupSeam seam;
  for (const char* name : refused) {
    IP_Address out;
    out.Set(9, 9, 9, 9);
    EXPECT_EQ(kDnsInvalidDomain, ResolveHostName(name, &out, 0, nullptr)) << name;
    EXPECT_TRUE(out.IsEmpty()) << name;
    EXPECT_FALSE(ResolveViaSystem(name, &out)) << name;
  }
  EXPECT_EQ("", asked_of_system);

  // Names that merely hold digits, and '_' as DNS names do, still go.
  const char* names[] = {"127.0.0.1x", "1a.example", "host_1.vq.test", "0x7f.example"};
  std::string expected;
  for (const char* name : names) {
    IP_Address out;
    EXPECT_EQ(kDnsNoSuchDomain, ResolveHostName(name, &out, 0, nullptr)) << name;
    expected += std::string(name) + "\n";
  }
  EXPECT_EQ(expected, asked_of_system);
}

TEST(LookupNames, OwnQueriesRefuseTheSameNamesBeforeSending) {
  // Nothing answers at the port: a query sent would time out with 21.
  LookupSeam seam;
  DnsResolver resolver;
  resolver.SetMode(kDnsModeOwnQueries);
  resolver.NameServers().Clear();
  resolver.NameServers().Add(Loopback(1));
  resolver.SetPort(9);
  resolver.SetTimeLimit(300);
  const char* refused[] = {"127.1", "2130706433", "evil.test/x", "a%2fb.test"};
  for (const char* name : refused) {
    IP_Address out;
    EXPECT_EQ(kDnsInvalidDomain, resolver.Resolve(name, &out, kResolveNoCacheRead)) << name;
  }
}

TEST(LookupNames, InternationalNamesAreCheckedInTheirAsciiForm) {
  ASSERT_NE(nullptr, IdnToAsciiEntry()) << "normaliz.dll has no IdnToAscii";
  struct Row {
    const char* name;  // UTF-8
    int result;
    const char* ascii;
  };
  const Row rows[] = {
      {"b\xC3\xBC" "cher.example", kDnsSuccess, "xn--bcher-kva.example"},
      // Full-width "127.0.0.1" and "evil.test/x".
      {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x91",
       kDnsInvalidDomain, ""},
      {"\xEF\xBD\x85\xEF\xBD\x96\xEF\xBD\x89\xEF\xBD\x8C\xEF\xBC\x8E\xEF\xBD\x94\xEF\xBD\x85\xEF\xBD\x93"
       "\xEF\xBD\x94\xEF\xBC\x8F\xEF\xBD\x98",
       kDnsInvalidDomain, ""},
      // Full-width '@', '%', '\\' and ':' inside a label.
      {"b\xC3\xBC" "cher\xEF\xBC\xA0x.example", kDnsInvalidDomain, ""},
      {"b\xC3\xBC" "cher\xEF\xBC\x85x.example", kDnsInvalidDomain, ""},
      {"b\xC3\xBC" "cher\xEF\xBC\xBCx.example", kDnsInvalidDomain, ""},
      {"b\xC3\xBC" "cher\xEF\xBC\x9Ax.example", kDnsInvalidDomain, ""},
      {"b\xC3\xBC" "cher .example", kDnsInvalidDomain, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String host;
    EXPECT_EQ(rows[i].result, HostNameForLookup(rows[i].name, 65001, host)) << "row " << i;
    if (rows[i].result == kDnsSuccess) {
      EXPECT_EQ(rows[i].ascii, Bytes(host)) << "row " << i;
    }
  }
}

// IdnToAscii as Windows has it under the STD3 rules, which Wine's ignores: a name that
// decodes to a byte outside letters, digits, '-' and '.' is refused.
int WINAPI RefusingIdnToAscii(DWORD flags, const wchar_t*, int, wchar_t*, int) {
  SetLastError(ERROR_INVALID_NAME);
  return (flags & kIdnStd3AsciiRules) != 0 ? 0 : 1;
}

TEST(LookupNames, ANameIdnToAsciiRefusesIsRefused) {
  void* bound = IdnToAsciiEntry();
  IdnToAsciiEntry() = reinterpret_cast<void*>(RefusingIdnToAscii);
  String host;
  EXPECT_EQ(kDnsInvalidDomain, HostNameForLookup("b\xC3\xBC" "cher.example", 65001, host));
  IdnToAsciiEntry() = nullptr;
  EXPECT_EQ(kDnsInvalidDomain, HostNameForLookup("b\xC3\xBC" "cher.example", 65001, host)) << "no IdnToAscii";
  EXPECT_EQ(kDnsSuccess, HostNameForLookup("plain.example", 65001, host));
  EXPECT_EQ("plain.example", Bytes(host));
  IdnToAsciiEntry() = bound;
}

}  // namespace
