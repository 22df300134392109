// DnsResolver's own DNS client: the question, its UDP sends in rotation, the wait for the answer, the TCP repeat.
#include "net/dns_client.h"

#include <cstring>

#include "core/cstring.h"
#include "net/name_servers.h"
#include "net/resolver.h"
#include "system/ticks.h"
#include "system/vq_thread.h"

volatile LONG last_dns_query_id = 0;

namespace {

constexpr int kShortestName = 4;
constexpr int kLongestName = 255;
constexpr int kLongestLabel = 63;
constexpr int kHeaderBytes = 12;
constexpr int kLargestDatagram = 16384;
constexpr int32_t kDatagramWaitMs = 333;
constexpr uint32_t kFirstResendMs = 1000;
constexpr uint32_t kResendStepMs = 1000;
constexpr int kPollMs = 10;
constexpr int kServerFailureRuns = 3;
constexpr uint32_t kRetryPauseMs = 200;

constexpr uint32_t kFlagResponse = 0x8000;
constexpr uint32_t kFlagTruncated = 0x0200;
constexpr uint32_t kFlagRecursionDesired = 0x0100;
constexpr int kClassInternet = 1;

void Append16(String& out, uint32_t value) {
  out.AppendCharA(static_cast<char>(value >> 8 & 0xFF));
  out.AppendCharA(static_cast<char>(value & 0xFF));
}

uint32_t Read16(const String& bytes, int at) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.Data());
  return uint32_t{data[at]} << 8 | data[at + 1];
}

// Whether the last datagram came from one of the servers asked, at the port asked.
bool IsFromServerAsked(Socket& socket, PodVector<IP_Address>& asked) {
  if (socket.SenderPort() != socket.RemotePort()) return false;
  for (int i = 0; i < asked.count; ++i) {
    if (memcmp(asked.At(i).bytes, socket.SenderAddress().bytes, 4) == 0) return true;
  }
  return false;
}

}  // namespace

uint16_t NextDnsQueryId() {
  LONG id = AtomicIncrement(&last_dns_query_id);
  while (id > 65534) {
    InterlockedCompareExchange(&last_dns_query_id, 0, id);
    id = AtomicIncrement(&last_dns_query_id);
  }
  return static_cast<uint16_t>(id);
}

bool BuildDnsQuery(uint16_t id, int type, const char* name, String& query) {
  query.Free();
  Append16(query, id);
  Append16(query, kFlagRecursionDesired);
  Append16(query, 1);  // one question, no other records
  Append16(query, 0);
  Append16(query, 0);
  Append16(query, 0);
  const char* label = name;
  for (;;) {
    const char* dot = label;
    while (*dot != 0 && *dot != '.') ++dot;
    int64_t length = dot - label;
    if (length < 1 || length > kLongestLabel) return false;
    query.AppendCharA(static_cast<char>(length));
    query.AppendBytes(label, static_cast<int>(length));
    if (*dot == 0) break;
    label = dot + 1;
  }
  query.AppendCharA(0);
  Append16(query, static_cast<uint32_t>(type));
  Append16(query, kClassInternet);
  return true;
}

DnsResolver::DnsResolver() {
  socket_.SetRemotePort(kDnsPort);
  DiscoverNameServers(&servers_, false);
}

bool DnsResolver::UsesSystemResolver() const {
  return servers_.count == 0 || mode_ == kDnsModeSystem || mode_ == kDnsModeSystemSwitch;
}

bool DnsResolver::IsAborted() const { return abort_callback_ != nullptr && abort_callback_(abort_data_); }

const IP_Address& DnsResolver::NextServer() {
  uint32_t turn = static_cast<uint32_t>(AtomicIncrement(&rotation_)) - 1;
  return servers_.At(static_cast<int>(turn % static_cast<uint32_t>(servers_.count)));
}

int DnsResolver::QueryWithRetries(int type, const char* name, PtrVector<DNS_Response>& answers) {
  uint32_t start = GetTickCount();
  for (int run = 1;; ++run) {
    int result = Query(type, name, answers, start);
    bool again = (result == kDnsServerFailure && run < kServerFailureRuns) ||
                 (result == kDnsTcpRefused && TicksSince(start) < static_cast<uint32_t>(time_limit_));
    if (!again) return result;
    socket_.Close();
    if (static_cast<int64_t>(time_limit_) - TicksSince(start) < kRetryPauseMs) return result;
    SleepMs(kRetryPauseMs);
  }
}

int DnsResolver::Query(int type, const char* name, PtrVector<DNS_Response>& answers, uint32_t start) {
  int length = StrLenA(name);
  if (length < kShortestName || length > kLongestName) return kDnsInvalidDomain;
  if (servers_.count == 0) return kDnsNoServer;
  uint16_t id = NextDnsQueryId();
  String query;
  if (!BuildDnsQuery(id, type, name, query)) return kDnsInvalidDomain;
  if (socket_.Handle() == INVALID_SOCKET) {
    if (!socket_.Create()) return kDnsCannotCreateSocket;
    if (!bind_address_.IsEmpty()) socket_.Bind(bind_address_);
  }
  socket_.SetReceiveTimeout(kDatagramWaitMs);
  // A server whose answer arrives after the next send went elsewhere still counts.
  PodVector<IP_Address> asked;
  uint32_t began = GetTickCount();
  uint32_t nextSend = 0;
  uint32_t pause = kFirstResendMs;
  String reply;
  for (;;) {
    if (TicksSince(began) >= nextSend) {
      const IP_Address& server = NextServer();
      socket_.SetRemoteAddress(server);
      if (!socket_.SendString(query)) return kDnsCannotSend;
      asked.Add(server);
      nextSend += pause;
      pause += kResendStepMs;
      SleepMs(kPollMs);
    }
    int got = socket_.Receive(&reply, kLargestDatagram, kReceiveIntoString);
    bool answersUs = got >= kHeaderBytes && IsFromServerAsked(socket_, asked) && Read16(reply, 0) == id;
    if (answersUs && (Read16(reply, 2) & kFlagResponse) != 0) {
      if ((Read16(reply, 2) & kFlagTruncated) == 0) return ParseDnsResponse(reply, type, answers);
      return QueryOverTcp(type, socket_.SenderAddress(), query, answers);
    }
    if (TicksSince(start) >= static_cast<uint32_t>(time_limit_)) return kDnsTimeout;
    if (IsAborted()) return kDnsAborted;
    SleepMs(kPollMs);
  }
}

int DnsResolver::QueryOverTcp(int type, const IP_Address& server, const String& query,
                              PtrVector<DNS_Response>& answers) {
  Socket stream;
  if (!stream.Create()) return kDnsCannotCreateSocket;
  if (!bind_address_.IsEmpty()) stream.Bind(bind_address_);
  stream.SetRemotePort(socket_.RemotePort());
  IP_Address address = server;
  if (!stream.Connect(address)) return stream.LastError() == WSAECONNREFUSED ? kDnsTcpRefused : kDnsCannotConnect;
  if (IsAborted()) return kDnsAborted;
  String framed;
  Append16(framed, static_cast<uint32_t>(query.Length()));
  framed.Append(query);
  if (!stream.SendString(framed)) return kDnsCannotSend;
  stream.SetReceiveTimeout(time_limit_);
  String prefix;
  if (stream.Receive(&prefix, 2, kReceiveIntoString | kReceiveFill) != 2) return kDnsNoLengthReceived;
  int length = static_cast<int>(Read16(prefix, 0));
  if (length < kHeaderBytes) return kDnsTooFewBytes;
  String reply;
  if (stream.Receive(&reply, length, kReceiveIntoString | kReceiveFill) != length) return kDnsShortAnswer;
  return ParseDnsResponse(reply, type, answers);
}
