// DnsResolver: one host-name resolution, by the system resolver or by DNS queries of its own (RFC 1035).
#pragma once
#include <cstdint>

#include "core/pod_vector.h"
#include "core/ptr_vector.h"
#include "net/dns_response.h"
#include "net/ip_address.h"
#include "net/socket.h"

// Resolver modes. The system resolver answers in modes 1 and 2 and whenever there are no
// name servers; only mode 0 sends queries of its own. The program runs in mode 1.
constexpr int kDnsModeOwnQueries = 0;
constexpr int kDnsModeSystemSwitch = 1;
constexpr int kDnsModeSystem = 2;

// Result codes of the client beyond those of the parse.
constexpr int kDnsCannotCreateSocket = 1;
constexpr int kDnsCannotConnect = 2;
constexpr int kDnsCannotSend = 3;
constexpr int kDnsNoLengthReceived = 5;
constexpr int kDnsShortAnswer = 6;
constexpr int kDnsBadRequestId = 9;
constexpr int kDnsServerFailure = 15;
constexpr int kDnsRefused = 18;
constexpr int kDnsTooFewBytes = 19;
constexpr int kDnsNoServer = 20;
constexpr int kDnsAborted = 23;
constexpr int kDnsTcpRefused = 30;

constexpr int kDnsPort = 53;
constexpr int32_t kDnsDefaultTimeLimitMs = 30000;

// Asked now and then while a query waits: true ends it with 23.
using DnsAbortCallback = bool (*)(void* data);

class DnsResolver {
public:
  // A UDP socket for port 53, a time limit of 30000 ms, the discovered name servers and
  // mode 1. The socket gets its handle at the first query: the program's resolvers run in
  // system mode and never send one.
  DnsResolver();
  DnsResolver(const DnsResolver&) = delete;
  DnsResolver& operator=(const DnsResolver&) = delete;

  // "localhost" (any case) and a whole dotted text answer at once; other names are made
  // ASCII and asked of the system resolver or the name servers, as the mode says. Flags:
  // kResolveNoCacheRead, kResolveNoCacheWrite. *out is 0.0.0.0 after a failure.
  int Resolve(const char* name, IP_Address* out, int flags);
  // Query, run again after a server failure (3 runs at most) and after a refused TCP
  // connection (while time is left), 200 ms apart.
  int QueryWithRetries(int type, const char* name, PtrVector<DNS_Response>& answers);
  // One question of the type for the name, with a random id: sent over UDP to the servers
  // in rotation, 1, 2, 3 ... seconds apart, until a response comes from a server asked, with
  // the same id and question, or the time limit since start has passed (21). A truncated
  // answer is asked again over TCP, whose answer must carry the id (else 9) and the
  // response bit (else 13).
  int Query(int type, const char* name, PtrVector<DNS_Response>& answers, uint32_t start);

  PodVector<IP_Address>& NameServers() { return servers_; }
  int Mode() const { return mode_; }
  void SetMode(int mode) { mode_ = mode; }
  int Port() const { return socket_.RemotePort(); }
  void SetPort(int port) { socket_.SetRemotePort(port); }
  int32_t TimeLimit() const { return time_limit_; }
  void SetTimeLimit(int32_t milliseconds) { time_limit_ = milliseconds; }
  // Given to every socket of the resolver; 0.0.0.0: none.
  void SetBindAddress(const IP_Address& address) { bind_address_ = address; }
  void SetAbortCallback(DnsAbortCallback callback, void* data) {
    abort_callback_ = callback;
    abort_data_ = data;
  }

private:
  bool UsesSystemResolver() const;
  int ResolveByQuery(const String& host, IP_Address* out, int flags);
  bool IsAborted() const;
  const IP_Address& NextServer();
  int QueryOverTcp(int type, const char* name, const IP_Address& server, const String& query,
                   PtrVector<DNS_Response>& answers);

  int32_t reserved_ = 0;
  Socket socket_{true};
  int32_t time_limit_ = kDnsDefaultTimeLimitMs;
  PodVector<IP_Address> servers_;
  volatile LONG rotation_ = 0;
  DnsAbortCallback abort_callback_ = nullptr;
  void* abort_data_ = nullptr;
  IP_Address bind_address_;
  int32_t mode_ = kDnsModeSystemSwitch;
};

// The DNS question (RFC 1035) for the name and type with the id and recursion desired;
// false when a label is empty or longer than 63 bytes, or the name exceeds 255 bytes in
// its wire form.
bool BuildDnsQuery(uint16_t id, int type, const char* name, String& query);
// A query id from the system's random source (RtlGenRandom), so that no one off the path
// can foretell it.
uint16_t RandomDnsQueryId();
