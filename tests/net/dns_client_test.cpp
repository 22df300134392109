// Tests of the resolver's own DNS client against dnsmasq and the scripted DNS servers that
// tests/net/with_servers.sh starts beside the program: records by type, the server's
// refusals, truncated answers repeated over TCP, stray answers, retries, broken answers.
#include "net/dns_client.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "net/dns_cache.h"
#include "net/network_startup.h"
#include "net/resolver.h"
#include "tests/net/loopback_servers.h"

namespace {


// The answers as one line each: "A 127.0.0.9", "MX 10 mail.vq.test", "TXT text".
std::string Describe(PtrVector<DNS_Response>& answers) {
  std::string lines;
  for (int i = 0; i < answers.count; ++i) {
    const DNS_Response& answer = answers.At(i);
    if (!lines.empty()) lines += "\n";
    switch (answer.type) {
      case kDnsTypeA:
        lines += "A " + Bytes(answer.address.ToText());
        break;
      case kDnsTypeMX:
        lines += "MX " + std::to_string(answer.mxPreference) + " " + Bytes(answer.name);
        break;
      case kDnsTypeTXT:
        lines += "TXT " + Bytes(answer.name);
        break;
      default:
        lines += "type " + std::to_string(answer.type) + " " + Bytes(answer.name);
    }
  }
  return lines;
}

bool NeverAbort(void*) { return false; }
bool AlwaysAbort(void*) { return true; }

class DnsClientTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(kNetworkStarted, NetworkStartup());
    dnsmasq_port_ = PortOf("VQ_DNS_PORT");
    scripted_port_ = PortOf("VQ_SCRIPTED_DNS_MAIN");
    ASSERT_NE(0, dnsmasq_port_) << "run through tests/net/with_servers.sh";
    ASSERT_NE(0, scripted_port_);
  }

  // The resolver asks only the given loopback servers at the port, with a short time limit.
  void UseServers(DnsResolver& resolver, int port, std::initializer_list<uint8_t> servers, int32_t limit = 1500) {
    resolver.SetMode(kDnsModeOwnQueries);
    resolver.SetPort(port);
    resolver.SetTimeLimit(limit);
    resolver.NameServers().Clear();
    for (uint8_t last : servers) resolver.NameServers().Add(Loopback(last));
  }

  // The names the scripted servers were asked, blank-separated.
  std::string ScriptedLog() {
    DnsResolver resolver;
    UseServers(resolver, scripted_port_, {1});
    PtrVector<DNS_Response> answers;
    EXPECT_EQ(kDnsSuccess, resolver.QueryWithRetries(kDnsTypeTXT, "log.script.test", answers));
    return answers.count == 1 ? " " + Bytes(answers.At(0).name) + " " : "";
  }

  int dnsmasq_port_ = 0;
  int scripted_port_ = 0;
};

TEST_F(DnsClientTest, RecordsOfDnsmasqByType) {
  const std::string longText = std::string(199, '0') + "1 " + std::string(199, '0') + "2 " + std::string(199, '0') + "3";
  struct Row {
    uint8_t server;  // 127.0.0.<server>: 1 holds vq.test, 4 is the authority of zone.test
    int type;
    const char* name;
    int result;
    std::string answers;
  };
  const Row rows[] = {
      {1, kDnsTypeA, "vq.test", kDnsSuccess, "A 127.0.0.9"},
      {1, kDnsTypeMX, "vq.test", kDnsSuccess, "MX 10 mail.vq.test"},
      {1, kDnsTypeTXT, "txt.vq.test", kDnsSuccess, "TXT first part second part"},
      // Over 512 bytes: the UDP answer comes truncated and is asked again over TCP.
      {1, kDnsTypeTXT, "long.vq.test", kDnsSuccess, "TXT " + longText},
      {1, kDnsTypeA, "outside.example", kDnsRefused, ""},
      {4, kDnsTypeA, "a.zone.test", kDnsSuccess, "A 127.0.0.10"},
      {4, kDnsTypeTXT, "a.zone.test", kDnsNoInformation, ""},
      {4, kDnsTypeA, "gone.zone.test", kDnsNoSuchDomain, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    DnsResolver resolver;
    UseServers(resolver, dnsmasq_port_, {rows[i].server});
    PtrVector<DNS_Response> answers;
    EXPECT_EQ(rows[i].result, resolver.QueryWithRetries(rows[i].type, rows[i].name, answers)) << "row " << i;
    EXPECT_EQ(rows[i].answers, Describe(answers)) << "row " << i;
  }
}

TEST_F(DnsClientTest, StartOfAuthorityOfDnsmasqsZone) {
  DnsResolver resolver;
  UseServers(resolver, dnsmasq_port_, {4});
  PtrVector<DNS_Response> answers;
  ASSERT_EQ(kDnsSuccess, resolver.QueryWithRetries(kDnsTypeSOA, "zone.test", answers));
  ASSERT_EQ(1, answers.count);
  const DNS_Response& soa = answers.At(0);
  EXPECT_EQ(kDnsTypeSOA, soa.type);
  EXPECT_EQ("ns.zone.test", Bytes(soa.name));
  EXPECT_EQ("hostmaster.ns.zone.test", Bytes(soa.soaMailbox));
  EXPECT_NE(0u, soa.soaSerial);
  EXPECT_EQ(1200u, soa.soaRefresh);
  EXPECT_EQ(180u, soa.soaRetry);
  EXPECT_EQ(1209600u, soa.soaExpire);
}

TEST_F(DnsClientTest, BadNamesAreRefusedBeforeAnythingIsSent) {
  const std::string label63(63, 'x');
  const std::string label64(64, 'y');
  const std::string tooLong = std::string(63, 'z') + "." + std::string(63, 'z') + "." + std::string(63, 'z') + "." +
                              std::string(60, 'z') + ".test";  // 256 characters
  const std::string refused[] = {label64 + ".script.test", "a.b", tooLong, "empty..script.test", ".script.test"};
  for (const std::string& name : refused) {
    DnsResolver resolver;
    UseServers(resolver, scripted_port_, {1});
    PtrVector<DNS_Response> answers;
    EXPECT_EQ(kDnsInvalidDomain, resolver.QueryWithRetries(kDnsTypeA, name.c_str(), answers)) << name;
  }
  DnsResolver resolver;
  UseServers(resolver, scripted_port_, {1});
  PtrVector<DNS_Response> answers;
  const std::string longest = label63 + ".script.test";
  EXPECT_EQ(kDnsSuccess, resolver.QueryWithRetries(kDnsTypeA, longest.c_str(), answers));
  std::string log = ScriptedLog();
  EXPECT_NE(std::string::npos, log.find(" " + longest + " ")) << log;
  EXPECT_EQ(std::string::npos, log.find(label64)) << log;
  EXPECT_EQ(std::string::npos, log.find("empty")) << log;
}

TEST_F(DnsClientTest, ScriptedAnswers) {
  struct Row {
    const char* name;
    int type;
    bool udpOnlyServer;  // its TCP port refuses
    int result;
    std::string answers;
  };
  const Row rows[] = {
      // Wrong id, another sender's port, another sender's address, no response bit and 11
      // bytes all go before the real answer.
      {"stray.script.test", kDnsTypeA, false, kDnsSuccess, "A 10.0.0.3"},
      {"fail2.script.test", kDnsTypeA, false, kDnsSuccess, "A 10.0.0.6"},
      {"fail3.script.test", kDnsTypeA, false, kDnsServerFailure, ""},
      {"badlen.script.test", kDnsTypeA, false, kDnsInvalidResponse, "A "},
      {"badtxt.script.test", kDnsTypeTXT, false, kDnsBadTxt, "TXT "},
      {"qdcount.script.test", kDnsTypeA, false, 11, ""},
      {"ancount.script.test", kDnsTypeA, false, 22, ""},
      {"tc.script.test", kDnsTypeA, false, kDnsSuccess, "A 10.0.0.8"},
      {"tcpshort.script.test", kDnsTypeA, false, kDnsTooFewBytes, ""},
      {"tcpcut.script.test", kDnsTypeA, false, kDnsShortAnswer, ""},
      {"tcpnone.script.test", kDnsTypeA, false, kDnsNoLengthReceived, ""},
      {"tc.script.test", kDnsTypeA, true, kDnsTcpRefused, ""},
      // Over TCP as over UDP the answer carries the query's id, the response bit and question.
      {"tcpid.script.test", kDnsTypeA, false, kDnsBadRequestId, ""},
      {"tcpquery.script.test", kDnsTypeA, false, kDnsInvalidResponse, ""},
      {"tcpother.script.test", kDnsTypeA, false, kDnsDifferentDomain, ""},
      // Over UDP an answer to another question is passed over, as a stray one is.
      {"udpother.script.test", kDnsTypeA, false, kDnsSuccess, "A 10.0.0.3"},
      // The alias and its address are kept; the address of a name not asked is not.
      {"alias.script.test", kDnsTypeA, false, kDnsSuccess, "type 5 target.alias.script.test\nA 10.0.0.11"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    DnsResolver resolver;
    UseServers(resolver, rows[i].udpOnlyServer ? PortOf("VQ_SCRIPTED_DNS_NOTCP") : scripted_port_, {1});
    PtrVector<DNS_Response> answers;
    EXPECT_EQ(rows[i].result, resolver.QueryWithRetries(rows[i].type, rows[i].name, answers)) << "row " << i;
    EXPECT_EQ(rows[i].answers, Describe(answers)) << "row " << i;
  }
  // The failing one was asked in three runs, the other answered in its third.
  std::string log = ScriptedLog();
  EXPECT_EQ(3, Occurrences(log, " fail3.script.test ")) << log;
  EXPECT_EQ(3, Occurrences(log, " fail2.script.test ")) << log;
}

TEST_F(DnsClientTest, SilentServersTimeOutAndAbortsEndTheWait) {
  DnsResolver resolver;
  UseServers(resolver, PortOf("VQ_SCRIPTED_DNS_SILENT"), {1}, 1200);
  resolver.SetAbortCallback(NeverAbort, nullptr);
  PtrVector<DNS_Response> answers;
  EXPECT_EQ(kDnsTimeout, resolver.QueryWithRetries(kDnsTypeA, "vq.test", answers));
  resolver.SetAbortCallback(AlwaysAbort, nullptr);
  EXPECT_EQ(kDnsAborted, resolver.QueryWithRetries(kDnsTypeA, "vq.test", answers));
  EXPECT_EQ(0, answers.count);
  resolver.NameServers().Clear();
  EXPECT_EQ(kDnsNoServer, resolver.QueryWithRetries(kDnsTypeA, "vq.test", answers));
}

TEST_F(DnsClientTest, ASilentServerIsSkippedInRotation) {
  // 127.0.0.3 at the scripted port never answers; the resend a second later goes to
  // 127.0.0.1. A truncated answer is asked again of the server that gave it.
  const char* names[] = {"rotation.script.test", "tc.script.test"};
  const char* expected[] = {"A 10.0.0.7", "A 10.0.0.8"};
  for (size_t i = 0; i < std::size(names); ++i) {
    DnsResolver resolver;
    UseServers(resolver, scripted_port_, {3, 1}, 4000);
    PtrVector<DNS_Response> answers;
    EXPECT_EQ(kDnsSuccess, resolver.QueryWithRetries(kDnsTypeA, names[i], answers)) << names[i];
    EXPECT_EQ(expected[i], Describe(answers)) << names[i];
  }
}

TEST_F(DnsClientTest, TheTcpRepeatLeavesFromTheBindAddress) {
  // The scripted server answers over TCP with the address the question came from. (Wine
  // sends a bound UDP socket's datagrams from 127.0.0.1 whatever its bound address.)
  DnsResolver resolver;
  UseServers(resolver, scripted_port_, {1});
  resolver.SetBindAddress(Loopback(3));
  PtrVector<DNS_Response> answers;
  EXPECT_EQ(kDnsSuccess, resolver.QueryWithRetries(kDnsTypeA, "boundtc.script.test", answers));
  EXPECT_EQ("A 127.0.0.3", Describe(answers));
}

TEST_F(DnsClientTest, ResolveAsksTheServersAndCachesTheAddress) {
  ClearDnsCaches();
  DnsResolver resolver;
  UseServers(resolver, dnsmasq_port_, {4});
  IP_Address out;
  EXPECT_EQ(kDnsSuccess, resolver.Resolve("a.zone.test", &out, kResolveNoCacheWrite));
  EXPECT_EQ("127.0.0.10", Bytes(out.ToText()));
  EXPECT_FALSE(DnsCacheLookup("a.zone.test", &out, true));
  EXPECT_EQ(kDnsSuccess, resolver.Resolve("A.Zone.test", &out, 0));
  IP_Address cached;
  ASSERT_TRUE(DnsCacheLookup("a.zone.test", &cached, false));
  EXPECT_EQ("127.0.0.10", Bytes(cached.ToText()));

  // A fresh cached address answers; without reading the cache the server says no.
  IP_Address stored;
  stored.Set(10, 9, 8, 7);
  DnsCacheStore("gone.zone.test", stored);
  EXPECT_EQ(kDnsSuccess, resolver.Resolve("gone.zone.test", &out, 0));
  EXPECT_EQ("10.9.8.7", Bytes(out.ToText()));
  out.Set(1, 1, 1, 1);
  EXPECT_EQ(kDnsNoSuchDomain, resolver.Resolve("gone.zone.test", &out, kResolveNoCacheRead));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(kDnsNoInformation, resolver.Resolve("zone.test", &out, 0)) << "the zone itself has no address";
  ClearDnsCaches();
}

TEST(DnsQuery, BytesOfTheQuestion) {
  String query;
  ASSERT_TRUE(BuildDnsQuery(0x1234, kDnsTypeMX, "mail.vq.test", query));
  EXPECT_EQ(std::string("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00"
                        "\x04mail\x02vq\x04test\x00\x00\x0f\x00\x01",
                        30),
            Bytes(query));
  const char* bad[] = {"a..b", "a.", ".a", ""};
  for (const char* name : bad) EXPECT_FALSE(BuildDnsQuery(1, kDnsTypeA, name, query)) << name;
}

TEST_F(DnsClientTest, QueryIdsCannotBeForetold) {
  // The ids of eight queries as the server saw them: a counter would give a run.
  for (int i = 0; i < 8; ++i) {
    DnsResolver resolver;
    UseServers(resolver, scripted_port_, {1});
    PtrVector<DNS_Response> answers;
    std::string name = "id" + std::to_string(i) + ".script.test";
    ASSERT_EQ(kDnsSuccess, resolver.QueryWithRetries(kDnsTypeA, name.c_str(), answers)) << name;
  }
  DnsResolver resolver;
  UseServers(resolver, scripted_port_, {1});
  PtrVector<DNS_Response> answers;
  ASSERT_EQ(kDnsSuccess, resolver.QueryWithRetries(kDnsTypeTXT, "ids.script.test", answers));
  ASSERT_EQ(1, answers.count);
  std::string text = Bytes(answers.At(0).name);
  std::vector<unsigned long> seen;
  for (size_t at = 0; at < text.size(); at += 5) seen.push_back(strtoul(text.substr(at, 4).c_str(), nullptr, 16));
  ASSERT_LE(8u, seen.size()) << text;
  int steps = 0;
  for (size_t i = seen.size() - 7; i < seen.size(); ++i) steps += (seen[i] == ((seen[i - 1] + 1) & 0xFFFF));
  EXPECT_GT(3, steps) << text;
}

TEST(DnsQuery, NamesOver255BytesOnTheWireAreRefused) {
  // 253 characters make 255 bytes with the first length and the closing zero.
  const std::string label63(63, 'a');
  const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  String query;
  EXPECT_TRUE(BuildDnsQuery(1, kDnsTypeA, longest.c_str(), query));
  EXPECT_FALSE(BuildDnsQuery(1, kDnsTypeA, (longest + "b").c_str(), query));
}

}  // namespace
