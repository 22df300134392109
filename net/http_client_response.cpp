// HttpClient's response reading: the status line, the headers, the three kinds of body and the receive wait.
#include "net/http_client.h"

#include <algorithm>
#include <climits>

#include "core/char_classes.h"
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
// A body moves to its output in pieces of this size, so the receive buffer stays small.
constexpr int64_t kBodyPiece = 65536;
constexpr uint32_t kProgressIntervalMs = 200;
constexpr uint32_t kIdleWaitMs = 20;
constexpr int kLowestStatus = 100;
constexpr int kHighestStatus = 599;
// ReceiveFailure's answer when the wait goes on.
constexpr int kKeepWaiting = 0;
// A reply that breaks its own framing or passes a bound.
constexpr int kMalformedReply = kHttpReceiveFailed;

// Whether the buffer holds a CR LF; *scanned (bytes already searched) spares a rescan of
// what an earlier call saw.
bool HasLineBreak(const String& buffer, int* scanned) {
  if (buffer.FindTextA("\r\n", 2, std::max(*scanned - 1, 0), 0) >= 0) return true;
  *scanned = buffer.Length();
  return false;
}

int FindLineBreak(const String& buffer) { return buffer.FindTextA("\r\n", 2, 0, 0); }

// The bytes before the first CR LF; they leave the buffer with the CR LF.
String TakeLine(String& buffer) {
  int end = FindLineBreak(buffer);
  if (end < 0) end = buffer.Length();
  String line = buffer.SubstrA(0, end);
  buffer.RemoveFirstA(std::min(end + 2, buffer.Length()));
  return line;
}

// "HTTP/1." and a digit, a blank, three digits, then the end or a blank.
bool ParseStatusLine(const String& line, int* status) {
  const char* text = line.TextA();
  const int n = line.Length();
  if (n < 12 || !line.StartsWithA("HTTP/1.") || !IsDigit(text[7]) || text[8] != ' ') return false;
  if (!IsDigit(text[9]) || !IsDigit(text[10]) || !IsDigit(text[11]) || (n > 12 && text[12] != ' ')) return false;
  const int code = (text[9] - '0') * 100 + (text[10] - '0') * 10 + (text[11] - '0');
  if (code < kLowestStatus || code > kHighestStatus) return false;
  *status = code;
  return true;
}

// A Transfer-Encoding the client can undo: chunked alone. Any other coding, before or
// after it, was never asked for (no TE line is sent) and would reach the caller as body.
bool IsChunkedAlone(const String& value) {
  String coding(value);
  coding.TrimSpaceA();
  return coding.EqualsNoCaseA("chunked");
}

// What may follow a chunk size: blanks, then the end or a ';' extension.
bool IsChunkSizeEnd(const String& line, int pos) {
  while (pos < line.Length() && (line.CharAtA(pos) == ' ' || line.CharAtA(pos) == '\t')) ++pos;
  return pos == line.Length() || line.CharAtA(pos) == ';';
}

// Writes at the cursor; the stream's data grows by its own length at least (never past
// cap) rather than a piece at a time, so a long body is not copied over and over.
void WriteGrowing(Streng* output, const char* data, int n, int64_t cap) {
  const int64_t end = int64_t{output->Tell()} + n;
  const int64_t length = output->Length();
  if (end > length) {
    const int64_t room = std::min<int64_t>(std::max(end, std::min(2 * length, cap)), INT_MAX);
    const int32_t at = output->Tell();
    output->SeekAbsolute(output->Length());
    output->ReserveAtCursor(static_cast<int32_t>(room - length));
    output->SeekAbsolute(at);
  }
  output->Write(data, n);
}

}  // namespace

int HttpClient::ReadResponse(Streng* output, int flags) {
  // A redirect's headers must not stay: its Transfer-Encoding would frame the next body.
  ResetResponse();
  start_tick_ = last_activity_tick_ = GetTickCount();
  if (Progress(kStatusProgress, kHttpProgressMaximum, "Receiving status...")) return kHttpAborted;
  String buffer;
  const int status = ReadHead(buffer, flags);
  // The header text grows ahead of its lines; what lies past them was never written.
  raw_headers_.TruncateAtCursor();
  if (status < kLowestStatus || status > kHighestStatus) return status;
  ReadContentType();
  if ((flags & kHttpHead) || status == 204) return status;
  if (Progress(kBodyProgress, kHttpProgressMaximum, "Downloading...")) return kHttpAborted;
  return ReadBody(buffer, output, status);
}

int HttpClient::ReadHead(String& buffer, int flags) {
  bool headersReported = false;
  int64_t bytesLeft = limits_.headerBytes;
  int64_t linesLeft = limits_.headerLines;
  for (;;) {
    int result = ReceiveUntil(buffer, kStatusProgress, kStatusSpan, kLineWanted, kHttpUnlimited, kUntilLineBreak);
    if (result != kHttpOk) return result;
    int status = 0;
    result = ReadStatusLine(buffer, &status);
    if (result != kHttpOk) return result;
    if (!headersReported && Progress(kHeadersProgress, kHttpProgressMaximum, "Receiving headers...")) {
      return kHttpAborted;
    }
    headersReported = true;
    result = ReadHeaders(buffer, status, flags, &bytesLeft, &linesLeft);
    if (result != kHttpOk) return result;
    if (status >= 200) return status;
    // An interim reply; it and its header lines count against the final one's bounds.
    if (--linesLeft < 0) return kMalformedReply;
    raw_headers_.Clear();
    headers_.Clear();
  }
}

int HttpClient::ReadStatusLine(String& buffer, int* status) {
  String line = TakeLine(buffer);
  if (line.Length() > limits_.lineBytes) return kMalformedReply;
  // "x 200" or "HTTP/1.1 4294967496" would pass a line that is no status line, and a
  // status beyond 599 for one of the client's own result codes.
  return ParseStatusLine(line, status) ? kHttpOk : kHttpBadStatusLine;
}

int HttpClient::ReadHeaders(String& buffer, int status, int flags, int64_t* bytesLeft, int64_t* linesLeft) {
  headers_.SetBuckets(20);
  for (;;) {
    int result = ReceiveUntil(buffer, kHeadersProgress, kHeadersSpan, kLineWanted, kHttpUnlimited, kUntilLineBreak);
    if (result == kMalformedReply) return result;
    if (result != kHttpOk) return (flags & kHttpHead) && status >= 200 ? status : result;
    String line = TakeLine(buffer);
    if (line.Length() == 0) return kHttpOk;
    if (line.Length() > limits_.lineBytes) return kMalformedReply;
    *bytesLeft -= int64_t{line.Length()} + 2;
    if (*bytesLeft < 0 || --*linesLeft < 0) return kMalformedReply;
    WriteGrowing(&raw_headers_, line.Data(), line.Length(), limits_.headerBytes);
    WriteGrowing(&raw_headers_, "\r\n", 2, limits_.headerBytes);
    if (!StoreHeaderLine(line)) return kMalformedReply;
  }
}
bool HttpClient::StoreHeaderLine(const String& line) {
  const int colon = line.FindCharA(':', 0, 0);
  if (colon <= 0) return true;
  String name = line.SubstrA(0, colon);
  name.MakeLowerA();
  String value = line.SubstrA(colon + 1, INT_MAX);
  value.TrimSpaceA();
  if (const String* earlier = headers_.FindValue(name)) {
    // Two lengths that differ frame the body two ways; a proxy on the path may have
    // taken the other.
    if (name.EqualsA("content-length") && !earlier->Equals(value)) return false;
    // Repeated codings form one list: the last line alone could hide a coding before it.
    if (name.EqualsA("transfer-encoding")) {
      String joined(*earlier, ", ");
      joined.Append(value);
      value.Take(joined);
    }
  }
  headers_.Set(name, value);
  headers_.GrowIfCrowded(1.0, 2.0);
  return true;
}

int HttpClient::ReadBody(String& buffer, Streng* output, int status) {
  if (const String* encoding = GetHeader("transfer-encoding")) {
    if (!IsChunkedAlone(*encoding)) return kMalformedReply;
    const int result = ReadChunkedBody(buffer, output);
    return result == kHttpOk ? status : result;
  }
  if (const String* value = GetHeader("content-length")) {
    int64_t length = 0;
    if (!ParseContentLength(*value, INT32_MAX, &length)) return kMalformedReply;
    if (output != nullptr && length > limits_.bodyBytes) return kMalformedReply;
    const int result = ReadLengthBody(buffer, output, length);
    return result == kHttpOk ? status : result;
  }
  const int result = ReadBodyUntilClose(buffer, output);
  return !IsSuccessStatus(result) && IsSuccessStatus(status) ? result : status;
}

int HttpClient::ReadLengthBody(String& buffer, Streng* output, int64_t length) {
  int64_t delivered = 0;
  while (delivered < length) {
    const int64_t piece = std::min(length - delivered, kBodyPiece);
    const int base = kBodyProgress + static_cast<int>(kBodySpan * delivered / length);
    const int span = static_cast<int>(kBodySpan * piece / length);
    const int result = ReceiveUntil(buffer, base, span, piece, piece, kUntilLength);
    if (result != kHttpOk) return result;
    const int take = static_cast<int>(std::min<int64_t>(piece, buffer.Length()));
    if (!DeliverBody(buffer, take, output, &delivered, length - delivered)) return kMalformedReply;
  }
  return kHttpOk;
}

int HttpClient::ReadChunkedBody(String& buffer, Streng* output) {
  int64_t delivered = 0;
  for (;;) {
    int result = ReceiveUntil(buffer, kBodyProgress, kBodySpan, kLineWanted, kHttpUnlimited, kUntilLineBreak);
    if (result != kHttpOk) return result;
    String line = TakeLine(buffer);
    // A size line without a digit, or one beyond 31 bits, is no chunk: ending the body
    // there would pass a cut download off as whole.
    int pos = 0;
    int64_t size = 0;
    if (line.Length() > limits_.lineBytes || !ReadBoundedNumber(line, &pos, 16, INT32_MAX, &size) ||
        !IsChunkSizeEnd(line, pos)) {
      return kMalformedReply;
    }
    if (size == 0) return kHttpOk;
    for (int64_t remaining = size; remaining > 0;) {
      if (buffer.Length() == 0) {
        result = ReceiveUntil(buffer, kBodyProgress, kBodySpan, 1, std::min(remaining, kBodyPiece), kUntilLength);
        if (result != kHttpOk) return result;
      }
      const int take = static_cast<int>(std::min<int64_t>(remaining, buffer.Length()));
      if (!DeliverBody(buffer, take, output, &delivered, limits_.bodyBytes - delivered)) return kMalformedReply;
      remaining -= take;
    }
    // Bytes beyond the chunk's size would be read as the next size line.
    result = ReceiveUntil(buffer, kBodyProgress, kBodySpan, kLineWanted, kHttpUnlimited, kUntilLength);
    if (result != kHttpOk) return result;
    if (!buffer.StartsWithA("\r\n")) return kMalformedReply;
    buffer.RemoveFirstA(2);
  }
}

int HttpClient::ReadBodyUntilClose(String& buffer, Streng* output) {
  int64_t delivered = 0;
  for (;;) {
    if (!DeliverBody(buffer, buffer.Length(), output, &delivered, limits_.bodyBytes - delivered)) {
      return kMalformedReply;
    }
    const int result = ReceiveUntil(buffer, kBodyProgress, kBodySpan, 1, kBodyPiece, kUntilClose);
    if (result != kHttpOk || buffer.Length() == 0) return result;
  }
}

bool HttpClient::DeliverBody(String& buffer, int n, Streng* output, int64_t* delivered, int64_t expected) {
  if (n <= 0) return true;
  if (output != nullptr) {
    if (*delivered + n > limits_.bodyBytes) return false;
    WriteGrowing(output, buffer.Data(), n, int64_t{output->Tell()} + std::max<int64_t>(expected, n));
  }
  *delivered += n;
  if (n == buffer.Length()) {
    buffer.SetEmpty();
  } else {
    buffer.RemoveFirstA(n);
  }
  return true;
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
  int scanned = 0;
  while (buffer.Length() < wanted || (mode == kUntilLineBreak && !HasLineBreak(buffer, &scanned))) {
    // A line, CR LF included, may not pass the bound, whatever follows it.
    if (mode == kUntilLineBreak && buffer.Length() > int64_t{limits_.lineBytes} + 1) return kMalformedReply;
    const uint32_t now = GetTickCount();
    if (!reported || TickDistance(lastReport, now) >= kProgressIntervalMs) {
      reported = true;
      lastReport = now;
      int result = CheckProgress(buffer, progressBase, progressSpan, wanted, total);
      if (result != kHttpOk) return result;
    }
    const int64_t room = std::min<int64_t>(kReceivePiece, total - buffer.Length());
    if (room <= 0) return kHttpOk;
    const int32_t socketTimeout = socket_.ReceiveTimeout();
    socket_.SetReceiveTimeout(ReceiveWaitMs());
    const int got = Receive(buffer, static_cast<int>(room));
    socket_.SetReceiveTimeout(socketTimeout);
    if (got > 0) {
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
  if (TicksSince(last_activity_tick_) >= limit || DeadlinePassed()) return kHttpTimedOut;
  int64_t share = 0;
  if (wanted == total && wanted != kHttpUnlimited) {
    share = span * static_cast<int64_t>(buffer.Length()) / std::max<int64_t>(wanted, 1);
  } else {
    share = span * static_cast<int64_t>(TicksSince(start_tick_)) / limit;
  }
  return Progress(base + share, kHttpProgressMaximum, nullptr) ? kHttpAborted : kHttpOk;
}

bool HttpClient::DeadlinePassed() const {
  return TicksSince(request_start_tick_) >= static_cast<uint32_t>(std::max<int32_t>(deadline_, 1));
}

int32_t HttpClient::ReceiveWaitMs() {
  const int64_t idleLeft = int64_t{std::max<int32_t>(inactivity_limit_, 0)} - TicksSince(last_activity_tick_);
  const int64_t deadlineLeft = int64_t{std::max<int32_t>(deadline_, 1)} - TicksSince(request_start_tick_);
  const int64_t wait = std::min({int64_t{socket_.ReceiveTimeout()}, idleLeft, deadlineLeft});
  return static_cast<int32_t>(std::max<int64_t>(wait, 1));
}

int HttpClient::ReceiveFailure(ReceiveMode mode) {
  const int32_t error = socket_.LastError();
  if (error == 0 || error == WSAETIMEDOUT) {
    if (socket_.Handle() == INVALID_SOCKET) return kHttpReceiveFailed;
    if (TicksSince(last_activity_tick_) >= static_cast<uint32_t>(std::max<int32_t>(inactivity_limit_, 0)) ||
        DeadlinePassed()) {
      return kHttpTimedOut;
    }
    SleepMs(kIdleWaitMs);
    return kKeepWaiting;
  }
  // The socket stays connected after the peer's orderly close and stops receiving after a
  // reset: only the close ends a body that has no length.
  if (error == WSAECONNRESET) {
    return mode == kUntilClose && (socket_.State() & kSocketConnected) ? kHttpOk : kHttpConnectionReset;
  }
  return kHttpReceiveFailed;
}
