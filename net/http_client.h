// HttpClient: one HTTP/1.1 request at a time over the core Socket, with redirects, retries and progress.
#pragma once
#include <cstdint>

#include "core/hash_table.h"
#include "core/streng.h"
#include "core/string_buffer.h"
#include "net/ip_address.h"
#include "net/socket.h"

// Request flags.
constexpr int kHttpPost = 0x1;                // cleared when a 303 redirect is followed
constexpr int kHttpNoTemporaryRedirect = 0x2;  // 302, 303 and 307 are not followed
constexpr int kHttpNoPermanentRedirect = 0x4;  // 301 and 308 are not followed
constexpr int kHttpSecure = 0x8;              // set for "https:", cleared for "http:"; AfterConnect's concern
constexpr int kHttpNoDefaultProxy = 0x10;
constexpr int kHttpHead = 0x20;               // no body; a failure among the headers still gives the status
constexpr int kHttpFinalUrl = 0x40;           // the output holds the URL a redirect led to, not the body
constexpr int kHttpUtf16Url = 0x80;           // the URL is UTF-16, sent as trimmed, percent-escaped UTF-8
constexpr int kHttpOwnRequestLine = 0x200;    // the extra text's first line is the request line
constexpr int kHttpBodyToUtf16 = 0x400;       // a 200 body is converted by its charset

// Results of the client itself; any other value is the HTTP status.
constexpr int kHttpOk = 200;
constexpr int kHttpReceiveFailed = 1001;
constexpr int kHttpBadStatusLine = 1002;
constexpr int kHttpEmptyUrl = 1004;
constexpr int kHttpConnectFailed = 1005;
constexpr int kHttpAborted = 1006;
constexpr int kHttpTimedOut = 1007;
constexpr int kHttpResolveFailed = 1008;
constexpr int kHttpSocketFailed = 1009;
constexpr int kHttpSendFailed = 1012;
constexpr int kHttpConnectionReset = 1014;

// The scale of every progress report.
constexpr int64_t kHttpProgressMaximum = 10000;
// The value of GetContentLength when there is no usable length.
constexpr int32_t kHttpNoContentLength = static_cast<int32_t>(0x80000000u);
// The bounds of a reply unless the caller sets others: a line, the header block (bytes and
// lines), the body kept in an output, and the time one request may take.
constexpr int32_t kHttpLineLimit = 8192;
constexpr int32_t kHttpHeaderBlockLimit = 65536;
constexpr int32_t kHttpHeaderLineCountLimit = 100;
constexpr int64_t kHttpDefaultBodyLimit = 64 * 1024 * 1024;
constexpr int32_t kHttpDefaultDeadlineMs = 5 * 60 * 1000;

// Progress of a request: position out of maximum (always kHttpProgressMaximum), the name
// of the step that begins (null between steps). True aborts the request with 1006.
using HttpProgressCallback = bool (*)(int64_t position, int64_t maximum, const char* text, void* data);

// 200 to 299.
bool IsSuccessStatus(int code);
// Bounds on what a reply may hold; a reply beyond them is malformed (1001).
struct HttpReplyLimits {
  int32_t lineBytes = kHttpLineLimit;  // without its CR LF
  int32_t headerBytes = kHttpHeaderBlockLimit;
  int32_t headerLines = kHttpHeaderLineCountLimit;
  int64_t bodyBytes = kHttpDefaultBodyLimit;  // kept in an output; a discarded body is not bounded
};
// Digits of the base (10 or 16) from *pos, at least one; false, nothing changed, without
// one or once the number exceeds limit: outside numbers are bounded while read.
bool ReadBoundedNumber(const String& text, int* pos, int base, int64_t limit, int64_t* value);
// A Content-Length value: decimal digits only, at most limit.
bool ParseContentLength(const String& value, int64_t limit, int64_t* length);

class HttpClient {
public:
  HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  virtual ~HttpClient();

  // The connection's transfer steps; a TLS client replaces them.
  // Appends at most n received bytes to buffer; gives their count.
  virtual int Receive(String& buffer, int n);
  // True when every byte went out.
  virtual bool Send(const String& text);
  virtual void BeforeClose();
  virtual void AfterClose();
  // Called once the TCP connection stands; kHttpOk goes on, any other value ends the
  // request with that value. This class speaks no TLS, so a kHttpSecure request ends
  // here with 1005 before a byte is sent.
  virtual int AfterConnect(int flags);

  // Request into a memory stream whose text moves into output (null: the body is not
  // kept). With kHttpBodyToUtf16 and status 200 the output is converted to UTF-16 from
  // the Content-Type charset, or from ISO-8859-1 without one. Gives the status or result.
  int Execute(const String& url, String* output, int flags, const char* extra, const IP_Address* server);
  // The whole exchange: at most 10 requests following redirects, a 500 retried once on a
  // new connection; the connection is closed at the end. Only http and https Locations
  // (and relative ones) are followed; one to another scheme, host or port loses the extra
  // text's Authorization, Proxy-Authorization and Cookie lines; after a 301, 302 or 303 a
  // POST goes on as a GET without its body; a 307 or 308 of a POST to another origin is
  // the result. Request targets go out with every byte outside 0x21-0x7E escaped.
  int Request(const String& url, Streng* output, int flags, const char* extra, const IP_Address* server);
  // Resolves ("host[:port]"; a port above 65535 gives 1004) and connects.
  int Connect(const String& host, const IP_Address* server, int flags);
  void Close();
  // Writes the request for the path and reads the response into output.
  int SendRequest(const String& path, Streng* output, int flags, const char* extra);
  int ReadResponse(Streng* output, int flags);

  // How ReceiveUntil stops.
  enum ReceiveMode { kUntilLength, kUntilLineBreak, kUntilClose };
  // Receives into buffer until it holds wanted bytes (and, in kUntilLineBreak, a CR LF),
  // never more than total; kHttpUnlimited for either means no bound. Progress goes from
  // base across span. In kUntilClose the peer's orderly close ends the wait with 200, a
  // reset gives 1014. A line longer than the line limit gives 1001; the request's
  // deadline passing gives 1007.
  int ReceiveUntil(String& buffer, int progressBase, int progressSpan, int64_t wanted, int64_t total,
                   ReceiveMode mode);
  static constexpr int64_t kHttpUnlimited = INT64_MAX;
  // Clamps the position to 0..maximum, reports it; true when the callback aborts.
  bool Progress(int64_t position, int64_t maximum, const char* text);

  // The value under the lower-cased name, or null.
  const String* GetHeader(const char* name);
  // "content-length" as a number when it is all digits and fits in 31 bits, else
  // kHttpNoContentLength.
  int32_t GetContentLength();

  Socket& GetSocket() { return socket_; }
  const String& Host() const { return host_; }
  void SetProgressCallback(HttpProgressCallback callback, void* data) {
    callback_ = callback;
    callback_data_ = data;
  }
  int32_t InactivityLimit() const { return inactivity_limit_; }
  void SetInactivityLimit(int32_t milliseconds) { inactivity_limit_ = milliseconds; }
  // The time a whole Request (its redirects and retry included) may take; on the way it
  // ends with 1007.
  int32_t Deadline() const { return deadline_; }
  void SetDeadline(int32_t milliseconds) { deadline_ = milliseconds; }
  const HttpReplyLimits& ReplyLimits() const { return limits_; }
  void SetReplyLimits(const HttpReplyLimits& limits) { limits_ = limits; }
  int32_t LastSocketError() const { return last_socket_error_; }
  void SetBindAddress(const IP_Address& address) { bind_address_ = address; }
  const String& RawHeaders() const { return raw_headers_.Data(); }
  const String& MediaType() const { return media_type_; }
  const String& MediaSubtype() const { return media_subtype_; }
  const String& Charset() const { return charset_; }
  int32_t ProgressPosition() const { return progress_position_; }

private:
  void ResetResponse();
  // The status line and headers of the final reply, 1xx replies skipped; the status or a result.
  int ReadHead(String& buffer, int flags);
  int ReadStatusLine(String& buffer, int* status);
  // The header lines up to the empty one, within what is left of the block's bounds.
  int ReadHeaders(String& buffer, int status, int flags, int64_t* bytesLeft, int64_t* linesLeft);
  // False when the line contradicts an earlier one (a second, differing Content-Length).
  bool StoreHeaderLine(const String& line);
  int ReadBody(String& buffer, Streng* output, int status);
  int ReadLengthBody(String& buffer, Streng* output, int64_t length);
  int ReadChunkedBody(String& buffer, Streng* output);
  int ReadBodyUntilClose(String& buffer, Streng* output);
  // Moves n buffered bytes to the output, or drops them without one; false once the kept
  // body would pass its limit. expected: how much more the body may bring, for the room.
  bool DeliverBody(String& buffer, int n, Streng* output, int64_t* delivered, int64_t expected);
  void ReadContentType();
  // The inactivity and deadline checks and a progress report, made every 200 ms at most.
  int CheckProgress(const String& buffer, int base, int span, int64_t wanted, int64_t total);
  // How long one receive may wait: within the socket's own time-out, the inactivity
  // limit and the deadline.
  int32_t ReceiveWaitMs();
  bool DeadlinePassed() const;
  // What an empty receive means: a result, or kKeepWaiting after a short pause.
  int ReceiveFailure(ReceiveMode mode);
  // The result of a followed redirect: false when it must not be followed.
  bool PrepareRedirect(int result, const String& location, String& current, int& flags, String& extra);

  Socket socket_;
  String host_;
  HttpProgressCallback callback_ = nullptr;
  void* callback_data_ = nullptr;
  int32_t progress_position_ = 0;
  int32_t progress_maximum_ = 0;
  int32_t inactivity_limit_ = 60000;
  int32_t deadline_ = kHttpDefaultDeadlineMs;
  uint32_t request_start_tick_ = 0;
  HttpReplyLimits limits_;
  uint32_t start_tick_ = 0;
  uint32_t last_activity_tick_ = 0;
  int32_t last_socket_error_ = 0;
  IP_Address bind_address_;
  Streng raw_headers_;
  HashTable<String, String> headers_;
  String media_type_;
  String media_subtype_;
  String charset_;
};

// The argument record of RunHttpRequest.
struct HttpRequestParams {
  String url;
  String* output = nullptr;  // null: the body is not kept
  int32_t flags = 0;
  HttpProgressCallback callback = nullptr;
  void* callbackData = nullptr;
  const char* extra = nullptr;        // header lines and body; may be null
  const IP_Address* server = nullptr;  // null: the host name is resolved
  const IP_Address* bind = nullptr;    // required; 0.0.0.0 for none
  int64_t bodyLimit = kHttpDefaultBodyLimit;  // the most of a body kept in the output
  int32_t deadlineMs = kHttpDefaultDeadlineMs;
};

// One request on a temporary client; gives the status or result code.
int RunHttpRequest(const HttpRequestParams& params);

// One field of a form post; an array of them ends at the first null name.
struct FormField {
  const char* name;
  const char* value;
};
// The extra text of a multipart/form-data POST: the Content-Type and Content-Length lines,
// the empty line and the body, under a random boundary that no value contains. False, and
// out emptied, when a name holds CR, LF or '"'.
bool BuildMultipartFormData(String* out, const FormField* fields);
// The same from name, value pairs ending with a null name.
bool BuildMultipartFormDataV(String* out, const char* name, ...) __attribute__((sentinel));
