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

// Progress of a request: position out of maximum (always kHttpProgressMaximum), the name
// of the step that begins (null between steps). True aborts the request with 1006.
using HttpProgressCallback = bool (*)(int64_t position, int64_t maximum, const char* text, void* data);

// 200 to 299.
bool IsSuccessStatus(int code);
// Digits of the base (10 or 16) from *pos, at least one; false, nothing changed, without
// one or once the number exceeds limit: outside numbers are bounded while read.
bool ReadBoundedNumber(const String& text, int* pos, int base, int64_t limit, int64_t* value);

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
  // new connection; the connection is closed at the end.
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
  // base across span. In kUntilClose a reset by the peer ends the wait with 200.
  int ReceiveUntil(String& buffer, int progressBase, int progressSpan, int64_t wanted, int64_t total,
                   ReceiveMode mode);
  static constexpr int64_t kHttpUnlimited = INT64_MAX;
  // Clamps the position to 0..maximum, reports it; true when the callback aborts.
  bool Progress(int64_t position, int64_t maximum, const char* text);

  // The value under the lower-cased name, or null.
  const String* GetHeader(const char* name);
  // "content-length" as a number when it starts with a digit and fits in 31 bits, else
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
  int32_t LastSocketError() const { return last_socket_error_; }
  void SetBindAddress(const IP_Address& address) { bind_address_ = address; }
  const String& RawHeaders() const { return raw_headers_.Data(); }
  const String& MediaType() const { return media_type_; }
  const String& MediaSubtype() const { return media_subtype_; }
  const String& Charset() const { return charset_; }
  int32_t ProgressPosition() const { return progress_position_; }

private:
  void ResetResponse();
  int ReadStatusLine(String& buffer);
  int ReadHeaders(String& buffer, int status, int flags);
  void StoreHeaderLine(const String& line);
  int ReadBody(String& buffer, Streng* output, int status);
  int ReadChunkedBody(String& buffer, Streng* output);
  void ReadContentType();
  // The inactivity check and a progress report, made every 200 ms at most.
  int CheckProgress(const String& buffer, int base, int span, int64_t wanted, int64_t total);
  // What an empty receive means: a result, or kKeepWaiting after a short pause.
  int ReceiveFailure(ReceiveMode mode);

  Socket socket_;
  String host_;
  HttpProgressCallback callback_ = nullptr;
  void* callback_data_ = nullptr;
  int32_t progress_position_ = 0;
  int32_t progress_maximum_ = 0;
  int32_t inactivity_limit_ = 60000;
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
};

// One request on a temporary client; gives the status or result code.
int RunHttpRequest(const HttpRequestParams& params);

// One field of a form post; an array of them ends at the first null name.
struct FormField {
  const char* name;
  const char* value;
};
// The extra text of a multipart/form-data POST (boundary "AaB03x"): the Content-Type and
// Content-Length lines, the empty line and the body. Values are written as they stand.
void BuildMultipartFormData(String* out, const FormField* fields);
// The same from name, value pairs ending with a null name.
void BuildMultipartFormDataV(String* out, const char* name, ...) __attribute__((sentinel));
