// HttpClient's response reading: the status line, the headers, the three kinds of body and the receive wait.
#include "net/http_client.h"

#include <algorithm>
#include <climits>

#include "net/mime_types.h"
#include "system/ticks.h"

namespace {

// Progress positions of the response's steps, out of kHttpProgressMaximum.
constexpr int kStatusProgress = 750;
constexpr int kStatusSpan = 250;
constexpr int kHeadersProgress = 1000;
constexpr int kHeadersSpan = 250;
constexpr int kBodyProgress = 1250;
constexpr int kBodySpan = 8750;

constexpr int kLineWanted = 2;
constexpr int64_t kReceivePiece = 16384;
constexpr uint32_t kProgressIntervalMs = 200;
constexpr uint32_t kIdleWaitMs = 20;
constexpr int64_t kHighestStatus = 999;
// ReceiveFailure's answer when the wait goes on.
constexpr int kKeepWaiting = 0;

int FindLineBreak(const String& buffer) { return buffer.FindTextA("\r\n", 2, 0, 0); }

// The bytes before the first CR LF; they leave the buffer with the CR LF.
String TakeLine(String& buffer) {
  int end = FindLineBreak(buffer);
  if (end < 0) end = buffer.Length();
  String line = buffer.SubstrA(0, end);
  buffer.RemoveFirstA(std::min(end + 2, buffer.Length()));
  return line;
}

void WriteBytes(Streng* output, const String& bytes, int n) {
  if (output != nullptr && n > 0) output->Write(bytes.Data(), n);
}

}  // namespace

int HttpClient::ReadResponse(Streng* output, int flags) {
  // A redirect's headers must not stay: its Transfer-Encoding would frame the next body.
  ResetResponse();
  start_tick_ = last_activity_tick_ = GetTickCount();
  if (Progress(kStatusProgress, kHttpProgressMaximum, "Receiving status...")) return kHttpAborted;
  String buffer;
  int result = ReceiveUntil(buffer, kStatusProgress, kStatusSpan, kLineWanted, kHttpUnlimited, kUntilLineBreak);
  if (result != kHttpOk) return result;
  const int status = ReadStatusLine(buffer);
  if (status == kHttpBadStatusLine) return status;
  if (Progress(kHeadersProgress, kHttpProgressMaximum, "Receiving headers...")) return kHttpAborted;
  result = ReadHeaders(buffer, status, flags);
  if (result != kHttpOk) return result;
  ReadContentType();
  if ((flags & kHttpHead) || status == 204) return status;
  if (Progress(kBodyProgress, kHttpProgressMaximum, "Downloading...")) return kHttpAborted;
  return ReadBody(buffer, output, status);
}

int HttpClient::ReadStatusLine(String& buffer) {
  String line = TakeLine(buffer);
  int pos = line.FindCharA(' ', 0, 0);
  if (pos < 0) return kHttpBadStatusLine;
  ++pos;
  // A status beyond three digits could pass for one of the client's own result codes.
  int64_t status = 0;
  if (!ReadBoundedNumber(line, &pos, 10, kHighestStatus, &status)) return kHttpBadStatusLine;
  return static_cast<int>(status);
}

int HttpClient::ReadHeaders(String& buffer, int status, int flags) {
  headers_.SetBuckets(20);
  for (;;) {
    int result = ReceiveUntil(buffer, kHeadersProgress, kHeadersSpan, kLineWanted, kHttpUnlimited, kUntilLineBreak);
    if (result != kHttpOk) return (flags & kHttpHead) ? status : result;
    String line = TakeLine(buffer);
    if (line.Length() == 0) return kHttpOk;
    raw_headers_.Write(line.Data(), line.Length());
    raw_headers_.Write("\r\n", 2);
    StoreHeaderLine(line);
  }
}

void HttpClient::StoreHeaderLine(const String& line) {
  const int colon = line.FindCharA(':', 0, 0);
  if (colon <= 0) return;
  String name = line.SubstrA(0, colon);
  name.MakeLowerA();
  String value = line.SubstrA(colon + 1, INT_MAX);
  value.TrimSpaceA();
  headers_.Set(name, value);
}

int HttpClient::ReadBody(String& buffer, Streng* output, int status) {
  const String* encoding = GetHeader("transfer-encoding");
  if (encoding != nullptr && encoding->StartsWithNoCaseA("chunked")) {
    int result = ReadChunkedBody(buffer, output);
    return result == kHttpOk ? status : result;
  }
  if (const String* value = GetHeader("content-length")) {
    int pos = 0;
    int64_t length = 0;
    if (value->StartsWithAnyOfA("0123456789") && !ReadBoundedNumber(*value, &pos, 10, INT32_MAX, &length)) {
      return kHttpReceiveFailed;
    }
    if (length <= 0) return status;
    int result = ReceiveUntil(buffer, kBodyProgress, kBodySpan, length, length, kUntilLength);
    if (result != kHttpOk) return result;
    WriteBytes(output, buffer, static_cast<int>(std::min<int64_t>(length, buffer.Length())));
    return status;
  }
  int result = ReceiveUntil(buffer, kBodyProgress, kBodySpan, kHttpUnlimited, kHttpUnlimited, kUntilClose);
  WriteBytes(output, buffer, buffer.Length());
  return !IsSuccessStatus(result) && IsSuccessStatus(status) ? result : status;
}

int HttpClient::ReadChunkedBody(String& buffer, Streng* output) {
  int64_t remaining = 0;
  bool endExpected = false;
  for (;;) {
    int result = ReceiveUntil(buffer, kBodyProgress, kBodySpan, kLineWanted, kHttpUnlimited, kUntilLineBreak);
    if (result != kHttpOk) return result;
    if (remaining > 0) {
      const int take = static_cast<int>(std::min<int64_t>(remaining, buffer.Length()));
      WriteBytes(output, buffer, take);
      buffer.RemoveFirstA(take);
      remaining -= take;
      endExpected = remaining == 0;
      continue;
    }
    if (endExpected && buffer.StartsWithA("\r\n")) {
      buffer.RemoveFirstA(2);
      endExpected = false;
      if (FindLineBreak(buffer) < 0) continue;
    }
    // A size line without a digit, or one beyond 31 bits, is no chunk: ending the body
    // there would pass a cut download off as whole.
    int pos = 0;
    int64_t size = 0;
    if (!ReadBoundedNumber(buffer, &pos, 16, INT32_MAX, &size)) return kHttpReceiveFailed;
    if (size == 0) return kHttpOk;
    buffer.RemoveFirstA(FindLineBreak(buffer) + 2);
    remaining = size;
  }
}

void HttpClient::ReadContentType() {
  const String* value = GetHeader("content-type");
  if (value == nullptr) return;
  ParseContentType(*value, nullptr, &media_type_, &media_subtype_, &charset_, nullptr, nullptr, nullptr);
}

int HttpClient::ReceiveUntil(String& buffer, int progressBase, int progressSpan, int64_t wanted, int64_t total,
                             ReceiveMode mode) {
  uint32_t lastReport = 0;
  bool reported = false;
  while (buffer.Length() < wanted || (mode == kUntilLineBreak && FindLineBreak(buffer) < 0)) {
    const uint32_t now = GetTickCount();
    if (!reported || TickDistance(lastReport, now) >= kProgressIntervalMs) {
      reported = true;
      lastReport = now;
      int result = CheckProgress(buffer, progressBase, progressSpan, wanted, total);
      if (result != kHttpOk) return result;
    }
    const int64_t room = std::min<int64_t>(kReceivePiece, total - buffer.Length());
    if (room <= 0) return kHttpOk;
    if (Receive(buffer, static_cast<int>(room)) > 0) {
      last_activity_tick_ = GetTickCount();
      continue;
    }
    int result = ReceiveFailure(mode);
    if (result != kKeepWaiting) return result;
  }
  return kHttpOk;
}

int HttpClient::CheckProgress(const String& buffer, int base, int span, int64_t wanted, int64_t total) {
  const int64_t limit = std::max<int32_t>(inactivity_limit_, 1);
  if (TicksSince(last_activity_tick_) >= limit) return kHttpTimedOut;
  int64_t share = 0;
  if (wanted == total && wanted != kHttpUnlimited) {
    share = span * static_cast<int64_t>(buffer.Length()) / std::max<int64_t>(wanted, 1);
  } else {
    share = span * static_cast<int64_t>(TicksSince(start_tick_)) / limit;
  }
  return Progress(base + share, kHttpProgressMaximum, nullptr) ? kHttpAborted : kHttpOk;
}

int HttpClient::ReceiveFailure(ReceiveMode mode) {
  const int32_t error = socket_.LastError();
  if (error == 0 || error == WSAETIMEDOUT) {
    if (socket_.Handle() == INVALID_SOCKET) return kHttpReceiveFailed;
    if (TicksSince(last_activity_tick_) >= static_cast<uint32_t>(std::max<int32_t>(inactivity_limit_, 0))) {
      return kHttpTimedOut;
    }
    SleepMs(kIdleWaitMs);
    return kKeepWaiting;
  }
  if (error == WSAECONNRESET) return mode == kUntilClose ? kHttpOk : kHttpConnectionReset;
  return kHttpReceiveFailed;
}
