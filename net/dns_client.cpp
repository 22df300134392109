// DnsResolver's own DNS client: the question, its UDP sends in rotation, the wait for the answer, the TCP repeat.
#include "net/dns_client.h"

#include <cstring>

#include "core/cstring.h"
#include "core/random.h"
#include "net/name_servers.h"
#include "net/resolver.h"
#include "system/dynamic_library.h"
#include "system/ticks.h"
#include "system/vq_thread.h"

namespace {

constexpr int kShortestName = 4;
constexpr int kLongestName = 255;
constexpr int kLongestLabel = 63;
constexpr int kLongestWireName = 255;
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

using GenRandomFn = BOOLEAN(WINAPI*)(void* buffer, ULONG length);

constinit void* genRandom = nullptr;
constinit bool genRandomBindingTried = false;

// RtlGenRandom, exported by advapi32 as SystemFunction036; null where it is missing.
GenRandomFn GenRandomEntry() {
  if (!genRandomBindingTried) {
    genRandomBindingTried = true;
    // The module stays loaded while the slot may be used: to the end of the process.
    GetProcFromModule(LoadLibraryWithFlags("advapi32.dll", kLoadFromSystemFolder), "SystemFunction036", &genRandom);
  }
  return reinterpret_cast<GenRandomFn>(genRandom);
}

// The name's labels as the query's bytes: each 1 to 63 bytes, 255 bytes in all.
bool AppendQueryName(const char* name, String& query) {
  int wireLength = 1;
  const char* label = name;
  for (;;) {
    const char* dot = label;
    while (*dot != 0 && *dot != '.') ++dot;
    int64_t length = dot - label;
    wireLength += static_cast<int>(1 + length);
    if (length < 1 || length > kLongestLabel || wireLength > kLongestWireName) return false;
    query.AppendCharA(static_cast<char>(length));
    query.AppendBytes(label, static_cast<int>(length));
    if (*dot == 0) break;
    label = dot + 1;
  }
  query.AppendCharA(0);
  return true;
}

// Matches the answer to the query: the same id, and marked as a response.
int CheckAnswerHeader(const String& reply, const String& query) {
  if (Read16(reply, 0) != Read16(query, 0)) return kDnsBadRequestId;
  return (Read16(reply, 2) & kFlagResponse) != 0 ? kDnsSuccess : kDnsInvalidResponse;
}

}  // namespace

uint16_t RandomDnsQueryId() {
  // Besides the sender, only the id ties a UDP answer to its query: with a guessable id
  // anyone who can send to the asker may answer first.
  uint16_t id = 0;
  GenRandomFn fill = GenRandomEntry();
  if (fill != nullptr && fill(&id, sizeof id)) return id;
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<uint16_t>((RandomNext64() ^ static_cast<uint64_t>(counter.QuadPart)) >> 16);
}

bool BuildDnsQuery(uint16_t id, int type, const char* name, String& query) {
  query.Free();
  Append16(query, id);
  Append16(query, kFlagRecursionDesired);
  Append16(query, 1);  // one question, no other records
  Append16(query, 0);
  Append16(query, 0);
  Append16(query, 0);
  if (!AppendQueryName(name, query)) return false;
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
  String query;
  if (!BuildDnsQuery(RandomDnsQueryId(), type, name, query)) return kDnsInvalidDomain;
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
    if (got >= kHeaderBytes && IsFromServerAsked(socket_, asked) && CheckAnswerHeader(reply, query) == kDnsSuccess) {
      if ((Read16(reply, 2) & kFlagTruncated) != 0) {
        return QueryOverTcp(type, name, socket_.SenderAddress(), query, answers);
      }
      int result = ParseDnsResponse(reply, name, type, answers);
      // Over UDP anyone may answer: an answer to another question is not ours, and the
      // right one may still come.
      if (result != kDnsDifferentDomain) return result;
    }
    if (TicksSince(start) >= static_cast<uint32_t>(time_limit_)) return kDnsTimeout;
    if (IsAborted()) return kDnsAborted;
    SleepMs(kPollMs);
  }
}

int DnsResolver::QueryOverTcp(int type, const char* name, const IP_Address& server, const String& query,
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
  const int header = CheckAnswerHeader(reply, query);
  if (header != kDnsSuccess) return header;
  return ParseDnsResponse(reply, name, type, answers);
}
