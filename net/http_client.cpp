// HttpClient's request flow: URLs, connections, the request text, redirects and the 500 retry.
#include "net/http_client.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/char_classes.h"
#include "core/code_pages.h"
#include "core/text_codecs.h"
#include "net/mime_types.h"
#include "net/resolver.h"
#include "net/url.h"
#include "system/ticks.h"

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

// Where the Location header leads from the current URL (without its scheme). Every byte
// outside 0x21-0x7E is escaped, '%' forms or not: a raw VT, FF, DEL or high byte in the
// request line is read differently by the servers and proxies along the way.
String RedirectTarget(const String& current, const String& location) {
  String target = ResolveRedirectLocation(current, location);
  EscapeNonPrintable(target);
  return target;
}

// A Location that names a scheme other than http or https: "file:" and "ftp:" texts would
// otherwise reach the resolver as host names. "host:8080/x" is a host with its port.
bool NamesForeignScheme(const String& location) {
  const char* text = location.TextA();
  const int n = location.Length();
  if (n == 0 || !IsAsciiLetter(text[0])) return false;
  int colon = 1;
  while (colon < n && (IsAsciiAlnum(text[colon]) || text[colon] == '+' || text[colon] == '-' || text[colon] == '.')) {
    ++colon;
  }
  if (colon == n || text[colon] != ':') return false;
  int end = colon + 1;
  while (end < n && IsDigit(text[end])) ++end;
  if (end > colon + 1 && (end == n || text[end] == '/' || text[end] == '?' || text[end] == '#')) return false;
  const String scheme(text, colon);
  return !scheme.EqualsNoCaseA("http") && !scheme.EqualsNoCaseA("https");
}

// "host[:port]" apart; false for a port above 65535. Without a port the port is untouched.
bool SplitHostPort(const String& hostAndPort, String* host, int32_t* port) {
  *host = hostAndPort;
  const int colon = host->FindLastOfA(":", host->Length());
  if (colon <= 0 || colon + 1 >= host->Length() ||
      !host->AllBytesSatisfyA(IsDigit, colon + 1, host->Length() - colon - 1)) {
    return true;
  }
  int pos = colon + 1;
  int64_t number = 0;
  if (!ReadBoundedNumber(*host, &pos, 10, kHighestPort, &number)) return false;
  *port = static_cast<int32_t>(number);
  host->SetLength(colon);
  return true;
}

// Where a request goes: scheme, host (lower case) and port.
struct Origin {
  bool secure = false;
  String host;
  int32_t port = 0;
  bool SameAs(const Origin& other) const {
    return secure == other.secure && port == other.port && host.Equals(other.host);
  }
};

// The origin of a URL text as the request loop reads it, from the current scheme and port
// when the text names none.
Origin OriginOf(const String& url, bool secure, int32_t port) {
  Origin origin;
  origin.secure = secure;
  origin.port = port;
  String text(url);
  text.TrimStartSpaceA();
  if (text.RemovePrefixNoCaseA("http:")) {
    origin.secure = false;
    origin.port = kHttpPort;
  } else if (text.RemovePrefixNoCaseA("https:")) {
    origin.secure = true;
    origin.port = kHttpsPort;
  }
  text.TrimStartCharA('/');
  text.TruncateAtAnyOfA(" \r\n\t/");
  if (!SplitHostPort(text, &origin.host, &origin.port)) origin.port = -1;
  origin.host.MakeLowerA();
  return origin;
}

// Whether an extra-text line is a header of one of the names (without case).
bool IsHeaderNamed(const char* line, int n, const char* const* names) {
  int colon = 0;
  while (colon < n && line[colon] != ':') ++colon;
  if (colon == n) return false;
  String name(line, colon);
  name.TrimSpaceA();
  for (const char* const* each = names; *each != nullptr; ++each) {
    if (name.EqualsNoCaseA(*each)) return true;
  }
  return false;
}

// The extra text without the header lines of the names (and their folded continuations);
// its body, after the first empty line, kept or dropped with that empty line.
String FilterExtraText(const String& extra, const char* const* names, bool keepBody) {
  const char* text = extra.Data();
  const int n = extra.Length();
  String kept;
  bool dropping = false;
  for (int at = 0; at < n;) {
    int end = at;
    while (end < n && text[end] != '\n') ++end;
    const int next = end < n ? end + 1 : n;
    const int lineEnd = end > at && text[end - 1] == '\r' ? end - 1 : end;
    if (lineEnd == at) {
      if (keepBody) kept.AppendBytes(text + at, n - at);
      break;
    }
    if (text[at] != ' ' && text[at] != '\t') dropping = IsHeaderNamed(text + at, lineEnd - at, names);
    if (!dropping) kept.AppendBytes(text + at, next - at);
    at = next;
  }
  return kept;
}

// A caller's credentials belong to the origin it named.
constexpr const char* kCredentialHeaders[] = {"Authorization", "Proxy-Authorization", "Cookie", nullptr};
// What describes a body that a POST turned GET no longer sends.
constexpr const char* kBodyHeaders[] = {"Content-Length", "Content-Type", "Transfer-Encoding", nullptr};

}  // namespace

bool IsSuccessStatus(int code) { return code >= 200 && code <= 299; }

bool ParseContentLength(const String& value, int64_t limit, int64_t* length) {
  int pos = 0;
  int64_t number = 0;
  if (!ReadBoundedNumber(value, &pos, 10, limit, &number) || pos != value.Length()) return false;
  *length = number;
  return true;
}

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

HttpClient::HttpClient() : request_start_tick_(GetTickCount()) { socket_.SetRemotePort(kHttpPort); }

HttpClient::~HttpClient() { Close(); }

int HttpClient::Receive(String& buffer, int n) {
  // The block grows by its own size and never shrinks here: a String's own growth adds a
  // fixed step, and a reply received piece by piece would be copied over and over.
  const int old = buffer.Length();
  if (n < 1 || old > INT_MAX - n) return 0;
  buffer.SetLengthSlack(old + n, std::max(old, n));
  const int got = socket_.Receive(buffer.Data() + old, n, 0);
  if (old + got > 0) {
    buffer.SetLengthSlack(old + got, 0);
  } else {
    buffer.SetEmpty();
  }
  return got;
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
  int64_t length = 0;
  if (value == nullptr || !ParseContentLength(*value, INT32_MAX, &length)) return kHttpNoContentLength;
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
  request_start_tick_ = GetTickCount();
  if (output) output->SeekAbsolute(0);
  ResetResponse();
  socket_.SetFlags((flags & kHttpNoDefaultProxy) ? socket_.Flags() | kSocketNoDefaultProxy
                                                  : socket_.Flags() & ~kSocketNoDefaultProxy);
  socket_.SetLastError(0);
  String current(url);
  if (flags & kHttpUtf16Url) Utf16ToUrlEncodedUtf8InPlace(current);
  String extraText(extra ? extra : "");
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
    EscapeNonPrintable(path);
    result = Connect(host, server, flags);
    if (result != kHttpOk) break;
    if (output) output->SeekAbsolute(0);
    result = SendRequest(path, output, flags, extraText.TextA());
    if (result == 500) {
      result = Connect(host, server, flags);
      if (result != kHttpOk) break;
      if (output) output->SeekAbsolute(0);
      result = SendRequest(path, output, flags, extraText.TextA());
    }
    if (result == kHttpReceiveFailed && socket_.LastError() == WSAETIMEDOUT) result = kHttpTimedOut;
    if (!IsFollowed(result, flags) || request + 1 == kMaxRequests) break;
    const String* location = GetHeader("location");
    if (location == nullptr || !PrepareRedirect(result, *location, current, flags, extraText)) break;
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
  // A body's room is reserved ahead of its bytes; what lies past them was never written.
  if (output) output->TruncateAtCursor();
  Close();
  return result;
}

bool HttpClient::PrepareRedirect(int result, const String& location, String& current, int& flags, String& extra) {
  if (NamesForeignScheme(location)) return false;
  String target = RedirectTarget(current, location);
  Origin from;
  from.secure = (flags & kHttpSecure) != 0;
  from.host = host_;
  from.host.MakeLowerA();
  from.port = socket_.RemotePort();
  const bool sameOrigin = OriginOf(target, from.secure, from.port).SameAs(from);
  if (flags & kHttpPost) {
    if (result == 307 || result == 308) {
      // The caller's body goes only where the caller sent it.
      if (!sameOrigin) return false;
    } else {
      flags &= ~kHttpPost;
      extra = FilterExtraText(extra, kBodyHeaders, false);
    }
  }
  if (!sameOrigin) extra = FilterExtraText(extra, kCredentialHeaders, true);
  current = target;
  return true;
}

int HttpClient::Connect(const String& hostAndPort, const IP_Address* server, int flags) {
  last_socket_error_ = 0;
  if (Progress(0, kHttpProgressMaximum, "Resolving...")) return kHttpAborted;
  Close();
  if (DeadlinePassed()) return kHttpTimedOut;
  String host;
  int32_t port = socket_.RemotePort();
  if (!SplitHostPort(hostAndPort, &host, &port)) return kHttpEmptyUrl;
  socket_.SetRemotePort(port);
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
  HttpReplyLimits limits;
  limits.bodyBytes = params.bodyLimit;
  client.SetReplyLimits(limits);
  client.SetDeadline(params.deadlineMs);
  return client.Execute(params.url, params.output, params.flags, params.extra, params.server);
}
