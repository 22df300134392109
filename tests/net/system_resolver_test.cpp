// Tests of ResolveHostName through the system resolver, run by tests/net/in_dns_namespace.sh
// beside a dnsmasq that logs every query it gets: what is answered without asking, the
// failed-host cache, the name-to-address cache as the fallback and its longest names.
#include "net/resolver.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

#include "net/dns_cache.h"
#include "net/failed_hosts.h"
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

}  // namespace
