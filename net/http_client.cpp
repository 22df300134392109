// HttpClient's request flow: URLs, connections, the request text, redirects and the 500 retry.
#include "net/http_client.h"

#include <climits>
#include <cstring>

#include "core/char_classes.h"
#include "core/code_pages.h"
#include "core/text_codecs.h"
#include "net/mime_types.h"
#include "net/resolver.h"
#include "net/url.h"

namespace {

constexpr int kMaxRequests = 10;
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
constexpr int kHighestPort = 65535;
constexpr const char* kClientVersion = "18.1";
// The charset of a 200 body whose Content-Type names none.
constexpr int kLatin1CodePage = 28591;

bool IsFollowed(int result, int flags) {
  switch (result) {
    case 301:
    case 308:
      return (flags & kHttpNoPermanentRedirect) == 0;
    case 302:
    case 303:
    case 307:
      return (flags & kHttpNoTemporaryRedirect) == 0;
    default:
      return false;
  }
}

// "http:" or "https:" leaves the URL and sets the port and the secure flag.
void TakeScheme(String& url, Socket& socket, int& flags) {
  if (url.RemovePrefixNoCaseA("http:")) {
    socket.SetRemotePort(kHttpPort);
    flags &= ~kHttpSecure;
  } else if (url.RemovePrefixNoCaseA("https:")) {
    socket.SetRemotePort(kHttpsPort);
    flags |= kHttpSecure;
  }
}

// Where the Location header leads from the current URL (without its scheme), escaped so
// that it can stand in a request line.
String RedirectTarget(const String& current, const String& location) {
  String target = ResolveRedirectLocation(current, location);
  if (target.ContainsCharA('%')) {
    target.ReplaceTextA(" ", "%20");
  } else {
    EscapeNonPrintable(target);
  }
  return target;
}

}  // namespace

bool IsSuccessStatus(int code) { return code >= 200 && code <= 299; }

bool ReadBoundedNumber(const String& text, int* pos, int base, int64_t limit, int64_t* value) {
  int64_t number = 0;
  int at = *pos;
  while (at < text.Length()) {
    const char c = text.CharAtA(at);
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      digit = (c | 0x20) - 'a' + 10;
    }
    if (digit < 0) break;
    number = number * base + digit;
    if (number > limit) return false;
    ++at;
  }
  if (at == *pos) return false;
  *pos = at;
  *value = number;
  return true;
}

HttpClient::HttpClient() { socket_.SetRemotePort(kHttpPort); }

HttpClient::~HttpClient() { Close(); }

int HttpClient::Receive(String& buffer, int n) {
  return socket_.Receive(&buffer, n, kReceiveIntoString | kReceiveAppend);
}

bool HttpClient::Send(const String& text) { return socket_.SendString(text); }

void HttpClient::BeforeClose() {}

void HttpClient::AfterClose() {}

int HttpClient::AfterConnect(int flags) {
  // Speaking plain HTTP to a TLS port would hand the request, and whatever secret it
  // carries, over in clear text.
  return (flags & kHttpSecure) ? kHttpConnectFailed : kHttpOk;
}

void HttpClient::Close() {
  BeforeClose();
  socket_.Close();
  AfterClose();
}

bool HttpClient::Progress(int64_t position, int64_t maximum, const char* text) {
  if (callback_ == nullptr) return false;
  if (position < 0) position = 0;
  if (position > maximum) position = maximum;
  progress_position_ = static_cast<int32_t>(position);
  progress_maximum_ = static_cast<int32_t>(maximum);
  return callback_(position, maximum, text, callback_data_);
}

const String* HttpClient::GetHeader(const char* name) {
  String key(name);
  key.MakeLowerA();
  return headers_.FindValue(key);
}

int32_t HttpClient::GetContentLength() {
  const String* value = GetHeader("content-length");
  int pos = 0;
  int64_t length = 0;
  if (value == nullptr || !ReadBoundedNumber(*value, &pos, 10, INT32_MAX, &length)) return kHttpNoContentLength;
  return static_cast<int32_t>(length);
}

void HttpClient::ResetResponse() {
  raw_headers_.Clear();
  headers_.Clear();
  media_type_.Free();
  media_subtype_.Free();
  charset_.Free();
}

int HttpClient::Execute(const String& url, String* output, int flags, const char* extra, const IP_Address* server) {
  Streng stream;
  int result = Request(url, output ? &stream : nullptr, flags, extra, server);
  if (output == nullptr) return result;
  stream.TruncateAtCursor();
  String body = stream.Data();
  output->Take(body);
  if ((flags & kHttpBodyToUtf16) && result == kHttpOk) {
    int codePage = kLatin1CodePage;
    if (const String* type = GetHeader("content-type")) CodePageFromContentType(*type, &codePage);
    ConvertToUtf16InPlace(*output, codePage);
  }
  return result;
}

int HttpClient::Request(const String& url, Streng* output, int flags, const char* extra, const IP_Address* server) {
  if (output) output->SeekAbsolute(0);
  ResetResponse();
  socket_.SetFlags((flags & kHttpNoDefaultProxy) ? socket_.Flags() | kSocketNoDefaultProxy
                                                  : socket_.Flags() & ~kSocketNoDefaultProxy);
  socket_.SetLastError(0);
  String current(url);
  if (flags & kHttpUtf16Url) Utf16ToUrlEncodedUtf8InPlace(current);
  bool redirected = false;
  int result = kHttpEmptyUrl;
  for (int request = 0; request < kMaxRequests; ++request) {
    current.TrimStartSpaceA();
    TakeScheme(current, socket_, flags);
    current.TrimStartCharA('/');
    current.TruncateAtAnyOfA(" \r\n\t");
    if (current.Length() == 0) {
      result = kHttpEmptyUrl;
      break;
    }
    const int slash = current.FindCharA('/', 0, String::kTextLengthWhenAbsent);
    String host = current.SubstrA(0, slash);
    String path = slash < current.Length() ? current.SubstrA(slash, INT_MAX) : String("/");
    result = Connect(host, server, flags);
    if (result != kHttpOk) break;
    if (output) output->SeekAbsolute(0);
    result = SendRequest(path, output, flags, extra);
    if (result == 500) {
      result = Connect(host, server, flags);
      if (result != kHttpOk) break;
      if (output) output->SeekAbsolute(0);
      result = SendRequest(path, output, flags, extra);
    }
    if (result == kHttpReceiveFailed && socket_.LastError() == WSAETIMEDOUT) result = kHttpTimedOut;
    if (!IsFollowed(result, flags) || request + 1 == kMaxRequests) break;
    const String* location = GetHeader("location");
    if (location == nullptr) break;
    if (result == 303) flags &= ~kHttpPost;
    current = RedirectTarget(current, *location);
    server = nullptr;
    redirected = true;
  }
  if ((flags & kHttpFinalUrl) && result == kHttpOk && output) {
    output->SeekAbsolute(0);
    if (redirected) {
      const char* scheme = socket_.RemotePort() == kHttpsPort ? "https://" : "http://";
      output->Write(scheme, static_cast<int32_t>(strlen(scheme)));
      output->Write(current.Data(), current.Length());
    }
  }
  Close();
  return result;
}

int HttpClient::Connect(const String& hostAndPort, const IP_Address* server, int flags) {
  last_socket_error_ = 0;
  if (Progress(0, kHttpProgressMaximum, "Resolving...")) return kHttpAborted;
  Close();
  String host(hostAndPort);
  const int colon = host.FindLastOfA(":", host.Length());
  if (colon > 0 && colon + 1 < host.Length() && host.AllBytesSatisfyA(IsDigit, colon + 1, host.Length() - colon - 1)) {
    int pos = colon + 1;
    int64_t port = 0;
    if (!ReadBoundedNumber(host, &pos, 10, kHighestPort, &port)) return kHttpEmptyUrl;
    socket_.SetRemotePort(static_cast<int32_t>(port));
    host.SetLength(colon);
  }
  IP_Address address;
  if (server != nullptr) {
    address = *server;
  } else if (ResolveHostName(host.TextA(), &address, 0, nullptr) != kDnsSuccess) {
    return kHttpResolveFailed;
  }
  if (Progress(200, kHttpProgressMaximum, "Connecting...")) return kHttpAborted;
  if (!socket_.Create()) return kHttpSocketFailed;
  // A bind that failed would send the request from another address than the caller chose.
  if ((!bind_address_.IsEmpty() && !socket_.Bind(bind_address_)) || !socket_.Connect(address)) {
    last_socket_error_ = socket_.LastError();
    return kHttpConnectFailed;
  }
  host_ = host;
  return AfterConnect(flags);
}

int HttpClient::SendRequest(const String& path, Streng* output, int flags, const char* extra) {
  if ((socket_.State() & (kSocketConnected | kSocketWritable)) != (kSocketConnected | kSocketWritable)) {
    last_socket_error_ = WSAENOTCONN;
    return kHttpConnectFailed;
  }
  String target(path);
  target.TrimSpaceA();
  if (target.Length() == 0) return kHttpEmptyUrl;
  if (Progress(500, kHttpProgressMaximum, "Querying...")) return kHttpAborted;
  String rest(extra ? extra : "");
  String request;
  if (flags & kHttpOwnRequestLine) {
    request = rest.TakeFirstLineWithBreakA();
  } else {
    const char* verb = (flags & kHttpPost) ? "POST" : (flags & kHttpHead) ? "HEAD" : "GET";
    request.SetManyA(verb, " ", target.TextA(), " HTTP/1.1\r\n", nullptr);
  }
  request.AppendManyA("Host: ", host_.TextA(), "\r\n", nullptr);
  if (!rest.ContainsNoCaseA("User-Agent:")) {
    request.AppendManyA("User-Agent: Vornax-Q ", kClientVersion, "\r\nAccept-Encoding: identity\r\n", nullptr);
  }
  request.Append(rest);
  request.AppendBytes("\r\n", 2);
  if (!Send(request)) return kHttpSendFailed;
  return ReadResponse(output, flags);
}

int RunHttpRequest(const HttpRequestParams& params) {
  HttpClient client;
  client.SetProgressCallback(params.callback, params.callbackData);
  if (params.bind != nullptr) client.SetBindAddress(*params.bind);
  return client.Execute(params.url, params.output, params.flags, params.extra, params.server);
}
