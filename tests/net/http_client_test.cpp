// Tests of the HTTP client against the loopback servers that tests/net/with_servers.sh
// starts beside the program: nginx for real exchanges (its exchange log shows the exact
// request bytes, the connection serial and the peer), scripted peers for broken answers.
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/random.h"
#include "net/network_startup.h"
#include "net/resolver.h"
#include "tests/net/loopback_servers.h"

namespace {

// Fixture for tests that talk to real sockets. SetUp starts the network and reads nginx's port,
// Run sends a request, and LogLines fetches what nginx saw of it. Several tests request the same
// paths and still expect exact line counts, so the exchange log must not hold lines of another
// test when a test begins.
class HttpClientTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(kNetworkStarted, NetworkStartup());
    port_ = PortOf("VQ_HTTP_PORT");
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with port 0.
    ASSERT_NE(0, port_) << "run through tests/net/with_servers.sh";
  }

  // "127.0.0.1:port" followed by the path, on nginx or on a scripted peer.
  std::string Url(const char* path) const { return "127.0.0.1:" + std::to_string(port_) + path; }
  static std::string ScriptedUrl(const char* scenario, const char* path = "/") {
    // Each scenario has a port of its own, named by an environment variable: "LINE_8K" is looked
    // up as VQ_HTTP_LINE_8K.
    std::string name = std::string("VQ_HTTP_") + scenario;
    return "127.0.0.1:" + std::to_string(PortOf(name.c_str())) + path;
  }

  // One request on a temporary client.
  int Run(const std::string& url, String* output, int flags = 0, const char* extra = nullptr) {
    HttpRequestParams params;
    params.url = url.c_str();
    params.output = output;
    params.flags = flags;
    params.extra = extra;
    // The parameters hold the address of this local, so it has to live until RunHttpRequest
    // returns. A default-made address is empty and names no particular source.
    IP_Address none;
    params.bind = &none;
    return RunHttpRequest(params);
  }

  // nginx's exchange log: one line per request, "serial peer length "request" "host"
  // "user agent" "accept-encoding" "probe"".
  std::vector<std::string> LogLines() {
    String log;
    // The log is fetched with the client under test, and that fetch is a request to nginx as well.
    // Tests therefore search for their own text and do not count all lines.
    EXPECT_EQ(200, Run(Url("/exchange-log"), &log));
    std::vector<std::string> lines;
    std::string text = Bytes(log);
    // Only text closed by a line feed becomes a line: "a\nb" would give just "a", so an unfinished
    // last line is left out.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  // The lines that hold the text.
  std::vector<std::string> LogLinesWith(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : LogLines()) {
      // A plain substring match. Callers include the quotes around a field, so that "GET /length
      // HTTP/1.1" matches the whole request field and not a part of a longer one.
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  int port_ = 0;
};

TEST_F(HttpClientTest, GetSendsExactlyItsFourLines) {
  String body;
  ASSERT_EQ(200, Run(Url("/length"), &body));
  EXPECT_EQ("0123456789", Bytes(body));
  // Only the size of this text is used: 95 bytes, compared with the length nginx logged. An extra
  // header, blank or line end changes that number even when every logged field still looks right.
  const std::string request =
      "GET /length HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Vornax-Q 18.1\r\nAccept-Encoding: identity\r\n\r\n";
  std::vector<std::string> lines = LogLinesWith("\"GET /length HTTP/1.1\"");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos,
            lines[0].find(" 127.0.0.1 " + std::to_string(request.size()) +
                          " \"GET /length HTTP/1.1\" \"127.0.0.1\" \"Vornax-Q 18.1\" \"identity\" \"-\""))
      << lines[0] << ": the Host line carries no port";
}

TEST_F(HttpClientTest, ExtraTextWithItsOwnUserAgentDropsOursAndAcceptEncoding) {
  // The two spellings prove that the header name is found regardless of case. The numbered probe
  // tells the two log lines apart.
  const char* extras[] = {"User-Agent: mine\r\nX-Probe: agent-0\r\n", "uSER-aGENT: mine\r\nX-Probe: agent-1\r\n"};
  for (size_t i = 0; i < std::size(extras); ++i) {
    ASSERT_EQ(200, Run(Url("/length"), nullptr, 0, extras[i])) << i;
    std::string probe = "\"agent-" + std::to_string(i) + "\"";
    std::vector<std::string> lines = LogLinesWith(probe);
    ASSERT_EQ(1u, lines.size()) << i;
    // The "-" stands where Accept-Encoding would be logged, so this checks both that our agent is
    // replaced and that the other line is gone.
    EXPECT_NE(std::string::npos, lines[0].find("\"mine\" \"-\" " + probe)) << lines[0];
  }
}

TEST_F(HttpClientTest, OwnRequestLineComesFromTheExtraText) {
  // The path of the URL must not reach the server: method and target come from the first line of
  // the extra text. The client still adds Host and its User-Agent, which the log line shows.
  ASSERT_EQ(200, Run(Url("/ignored"), nullptr, kHttpOwnRequestLine, "OPTIONS /length HTTP/1.1\r\nX-Probe: own\r\n"));
  std::vector<std::string> lines = LogLinesWith("\"own\"");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("\"OPTIONS /length HTTP/1.1\" \"127.0.0.1\" \"Vornax-Q 18.1\""))
      << lines[0];
}

TEST_F(HttpClientTest, BodiesByLengthChunksAndClose) {
  struct Row {
    const char* path;
    int status;
    const char* body;
  };
  const Row rows[] = {
      {"/length", 200, "0123456789"},
      {"/chunked", 200, "first,second"},
      {"/until-close", 200, "all of it,till the end"},
      {"/no-content", 204, ""},
      {"/a/b.html", 200, "next in a"},
      {"/a/", 200, "next in a"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The old text must go even when the reply has no body, as in the 204 row.
    String body("stale");
    EXPECT_EQ(rows[i].status, Run(Url(rows[i].path), &body)) << i;
    EXPECT_EQ(rows[i].body, Bytes(body)) << i;
  }
}

TEST_F(HttpClientTest, ScriptedAnswers) {
  struct Row {
    const char* scenario;
    const char* path;
    int result;
    const char* body;
  };
  // Some rows expect kHttpReceiveFailed together with "hello": the chunk read before the bad
  // framing stays in the output. Callers therefore have to judge by the result and not by whether
  // text arrived.
  const Row rows[] = {
      {"CHUNK_FIVE", "/", 200, "hello"},
      {"LENGTH_HUGE", "/", kHttpReceiveFailed, ""},
      {"LENGTH_32_BITS", "/", kHttpReceiveFailed, ""},
      {"CHUNK_HUGE", "/", kHttpReceiveFailed, ""},
      {"CHUNK_NO_DIGIT", "/", kHttpReceiveFailed, "hello"},
      {"STATUS_NO_BLANK", "/", kHttpBadStatusLine, ""},
      {"STATUS_HUGE", "/", kHttpBadStatusLine, ""},
      {"RESET_MID_BODY", "/", kHttpConnectionReset, ""},
      // A Location without '/' replaces the last segment of the path, "/" when there is none.
      {"ROOT_REDIRECT", "", 200, "/next.html"},
      {"ROOT_REDIRECT", "/", 200, "/next.html"},
      {"ROOT_REDIRECT", "/x?to=/y/z", 200, "/next.html"},
      {"ROOT_REDIRECT", "/d/e/", 200, "/d/e/next.html"},
      // The redirect's Transfer-Encoding must not frame the next answer's body.
      {"CHUNKED_REDIRECT", "/start", 200, "end"},
      // A line of 8 KiB, the header block of 100 lines or 64 KiB at most.
      {"LINE_8K", "/", 200, "ok"},
      {"LINE_TOO_LONG", "/", kHttpReceiveFailed, ""},
      {"STATUS_ENDLESS", "/", kHttpReceiveFailed, ""},
      {"LINES_100", "/", 200, "ok"},
      {"LINES_101", "/", kHttpReceiveFailed, ""},
      {"HEADERS_64K", "/", kHttpReceiveFailed, ""},
      {"LENGTH_NEGATIVE", "/", kHttpReceiveFailed, ""},
      {"LENGTH_PLUS", "/", kHttpReceiveFailed, ""},
      {"LENGTH_TRAILING", "/", kHttpReceiveFailed, ""},
      {"LENGTH_LIST", "/", kHttpReceiveFailed, ""},
      {"LENGTH_DIFFERING", "/", kHttpReceiveFailed, ""},
      {"LENGTH_REPEATED", "/", 200, "abc"},
      {"STATUS_NOT_HTTP", "/", kHttpBadStatusLine, ""},
      {"STATUS_HTTP2", "/", kHttpBadStatusLine, ""},
      {"STATUS_600", "/", kHttpBadStatusLine, ""},
      {"STATUS_099", "/", kHttpBadStatusLine, ""},
      {"STATUS_FOUR_DIGITS", "/", kHttpBadStatusLine, ""},
      {"STATUS_BARE", "/", 200, "ok"},
      {"INTERIM", "/", 200, "ok"},
      {"CHUNK_SURPLUS", "/", kHttpReceiveFailed, "hello"},
      {"CODING_GZIP_CHUNKED", "/", kHttpReceiveFailed, ""},
      {"CODING_CHUNKED_GZIP", "/", kHttpReceiveFailed, ""},
      {"CODING_SPLIT", "/", kHttpReceiveFailed, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String body;
    // For "/x?to=/y/z" the slashes behind the '?' do not count as path, so the last segment is "x"
    // and the target becomes "/next.html". "/d/e/" ends in an empty segment, which gives
    // "/d/e/next.html".
    EXPECT_EQ(rows[i].result, Run(ScriptedUrl(rows[i].scenario, rows[i].path), &body)) << i;
    EXPECT_EQ(rows[i].body, Bytes(body)) << i;
  }
}

TEST_F(HttpClientTest, AResetBeforeTheCloseCutsABodyWithoutLength) {
  // Windows keeps reporting 10054 after a reset, and the socket then stops receiving;
  // Wine hands Linux's reset over as an orderly end. This client's receive turns the
  // peer's end into what Windows reports.
  struct ResetSeen : HttpClient {
    // Lets the real receive run first and changes the socket only when that reports the end of the
    // stream, so ordinary data passes through untouched.
    int Receive(String& buffer, int n) override {
      const int got = HttpClient::Receive(buffer, n);
      // Zero alone means an orderly end; only the socket's error tells that the peer had reset the
      // connection.
      if (got == 0 && GetSocket().LastError() == WSAECONNRESET) {
        GetSocket().Close();
        // Set after Close, so that the client finds the reset whatever closing does to the stored
        // error.
        GetSocket().SetLastError(WSAECONNRESET);
      }
      return got;
    }
  } client;
  String body;
  // Without a length the close is the only sign that the body is complete. A reset must therefore
  // be an error here, although the bytes read so far stay in the output.
  EXPECT_EQ(kHttpConnectionReset, client.Execute(ScriptedUrl("RESET_UNTIL_CLOSE").c_str(), &body, 0, nullptr, nullptr));
  EXPECT_EQ("partial", Bytes(body));
  // The counterpart: the same kind of body with an orderly close is a success, so the client may
  // not treat every close as a failure.
  HttpClient orderly;
  EXPECT_EQ(200, orderly.Execute(Url("/until-close").c_str(), &body, 0, nullptr, nullptr));
}

TEST_F(HttpClientTest, InterimRepliesLeaveNoHeaders) {
  // A named client instead of Run, because the headers are read from it after the request.
  HttpClient client;
  String body;
  ASSERT_EQ(200, client.Execute(ScriptedUrl("INTERIM").c_str(), &body, 0, nullptr, nullptr));
  EXPECT_EQ(nullptr, client.GetHeader("link"));
  // The whole block is compared, so a line left over from an interim reply would show even under a
  // name not asked for above.
  EXPECT_EQ("Content-Length: 2\r\n", Bytes(client.RawHeaders()));
}

TEST_F(HttpClientTest, KeptBodiesStopAtTheCallersLimit) {
  struct Row {
    const char* path;
    int64_t limit;
    bool kept;
    int result;
  };
  // The limit is inclusive and has to hold for each way of framing: "0123456789" passes with 10
  // and fails with 9, and the 22 bytes of /until-close pass with 22 and fail with 21.
  const Row rows[] = {
      {"/length", 10, true, 200},                  // by length
      {"/length", 9, true, kHttpReceiveFailed},
      {"/fill", 10000, true, 200},                 // chunked
      {"/fill", 9999, true, kHttpReceiveFailed},
      {"/until-close", 22, true, 200},             // until the close
      {"/until-close", 21, true, kHttpReceiveFailed},
      {"/length", 1, false, 200},                  // a caller that discards reads and drops
      {"/fill", 1, false, 200},
      {"/until-close", 1, false, 200},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String body;
    HttpRequestParams params;
    params.url = Url(rows[i].path).c_str();
    // With no output nothing is stored, so the limit of 1 in the last three rows must not stop a
    // longer reply.
    params.output = rows[i].kept ? &body : nullptr;
    params.bodyLimit = rows[i].limit;
    IP_Address none;
    params.bind = &none;
    EXPECT_EQ(rows[i].result, RunHttpRequest(params)) << i;
    // Holds for the failed rows as well: the part kept before the refusal may not exceed the limit
    // either.
    EXPECT_LE(body.Length(), rows[i].limit) << i;
  }
}

TEST_F(HttpClientTest, ADeadlineEndsAReplyThatNeverPauses) {
  // One byte every 0.5 s never trips the inactivity limit; the whole reply takes 20 s.
  HttpClient client;
  // Arriving bytes must not push this limit back. At two bytes a second only about four arrive
  // before the 2000 ms are over, and the request has to end there.
  client.SetDeadline(2000);
  String body;
  EXPECT_EQ(kHttpTimedOut, client.Execute(ScriptedUrl("TRICKLE").c_str(), &body, 0, nullptr, nullptr));
}

// The scripted redirector at /r/CODE/LOCATION; other paths of it, and the ECHO peer,
// answer with the request they received.
std::string Redirect(int code, const std::string& location) {
  // Escapes every byte, letters included, so that slashes and control bytes of the Location stay
  // inside one path segment and pass the client unchanged. Redirect(302, "/echo") gives
  // "/r/302/%2F%65%63%68%6F".
  std::string escaped;
  // Unsigned, because a negative char would be widened and FF printed as FFFFFFFF. The buffer
  // holds just '%', two digits and the closing zero.
  for (unsigned char c : location) {
    char hex[4];
    snprintf(hex, sizeof hex, "%%%02X", c);
    escaped += hex;
  }
  return "/r/" + std::to_string(code) + "/" + escaped;
}

TEST_F(HttpClientTest, RedirectsKeepCredentialsAndBodiesWithTheirOrigin) {
  const std::string self = "127.0.0.1:" + std::to_string(PortOf("VQ_HTTP_REDIRECTOR"));
  // Same address as the redirector but another port, which is enough to make it a different
  // origin.
  const std::string other = "http://127.0.0.1:" + std::to_string(PortOf("VQ_HTTP_ECHO")) + "/echo";
  const char* credentials = "Authorization: Basic dXNlcjpwdw==\r\nCookie: session=1\r\nProxy-Authorization: Basic eA==\r\n"
                            "X-Keep: yes\r\n";
  // The extra text carries the whole rest of the request: header lines, a blank line, then the
  // body. That is why turning a POST into a GET has to remove lines from it and cut it at the
  // blank line.
  const std::string post = std::string(credentials) + "Content-Type: text/plain\r\nContent-Length: 4\r\n\r\nbody";
  struct Row {
    int code;
    std::string location;
    int flags;
    std::string extra;
    int result;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Names without values, so a header sent on with an empty value would be found too.
  const std::vector<std::string> secrets = {"Authorization", "Cookie", "Proxy-Authorization"};
  // A 307 to another port is followed for a GET but handed back for a POST: there a repeated
  // request would carry the body to the other origin. Rows that end at the redirect leave both
  // text lists empty, as no echo comes back to search.
  const Row rows[] = {
      // Another port: the credentials stay behind, other lines go on.
      {302, other, 0, credentials, 200, {"GET /echo ", "X-Keep: yes"}, secrets},
      {307, other, 0, credentials, 200, {"GET /echo ", "X-Keep: yes"}, secrets},
      // The same origin, relative or absolute: everything goes on.
      {302, "/echo", 0, credentials, 200, {"Authorization: Basic", "Cookie: session=1", "Proxy-Authorization"}, {}},
      {302, "HTTP://" + self + "/echo", 0, credentials, 200, {"Cookie: session=1"}, {}},
      // A POST after 301, 302 and 303 becomes a GET without its body.
      {301, "/echo", kHttpPost, post, 200, {"GET /echo ", "X-Keep: yes"}, {"Content-Length: 4", "Content-Type", "body"}},
      {302, "/echo", kHttpPost, post, 200, {"GET /echo ", "Cookie: session=1"}, {"Content-Length: 4", "body"}},
      {303, "/echo", kHttpPost, post, 200, {"GET /echo "}, {"Content-Length: 4", "body"}},
      {302, other, kHttpPost, post, 200, {"GET /echo ", "X-Keep: yes"}, {"Cookie", "body"}},
      // 307 and 308 keep the POST on its origin and stop before another.
      {307, "/echo", kHttpPost, post, 200, {"POST /echo ", "Content-Length: 4", "\r\n\r\nbody"}, {}},
      {308, "/echo", kHttpPost, post, 200, {"POST /echo ", "\r\n\r\nbody"}, {}},
      {307, other, kHttpPost, post, 307, {}, {}},
      {308, other, kHttpPost, post, 308, {}, {}},
      // Only http and https Locations are followed.
      {302, "file:///c:/windows/win.ini", 0, "", 302, {}, {}},
      {302, "ftp://127.0.0.1/x", 0, "", 302, {}, {}},
      {302, "mailto:x@example.com", 0, "", 302, {}, {}},
      {302, "javascript:alert(1)", 0, "", 302, {}, {}},
      // Bytes outside 0x21-0x7E are escaped, beside '%' forms too.
      {302, "/echo\x0b\x0c\x7f\x80\xff%41 x", 0, "", 200, {"GET /echo%0B%0C%7F%80%FF%41%20x HTTP/1.1\r\n"}, {}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String body;
    const int result = Run(self + Redirect(rows[i].code, rows[i].location), &body, rows[i].flags,
                           rows[i].extra.empty() ? nullptr : rows[i].extra.c_str());
    EXPECT_EQ(rows[i].result, result) << i;
    const std::string echoed = Bytes(body);
    for (const std::string& text : rows[i].present) EXPECT_NE(std::string::npos, echoed.find(text)) << i << ": " << text;
    for (const std::string& text : rows[i].absent) EXPECT_EQ(std::string::npos, echoed.find(text)) << i << ": " << text;
  }
}

TEST_F(HttpClientTest, FirstRequestTargetIsEscapedToo) {
  const std::string self = "127.0.0.1:" + std::to_string(PortOf("VQ_HTTP_ECHO"));
  String body;
  ASSERT_EQ(200, Run(self + "/echo\x0b\x0c\x7f\xc3\xa4%41", &body));
  // Position 0 means that the echoed request begins with this line. "%41" has to stay as it is:
  // escaping its '%' again would send "%2541".
  EXPECT_EQ(0u, Bytes(body).find("GET /echo%0B%0C%7F%C3%A4%41 HTTP/1.1\r\n")) << Bytes(body);
}

TEST_F(HttpClientTest, HeadersAreKeptByLowerCaseName) {
  HttpClient client;
  String body;
  ASSERT_EQ(200, client.Execute(ScriptedUrl("HEADERS").c_str(), &body, 0, nullptr, nullptr));
  EXPECT_EQ("ok", Bytes(body));
  ASSERT_NE(nullptr, client.GetHeader("X-TWICE"));
  EXPECT_EQ("two", Bytes(*client.GetHeader("X-TWICE"))) << "a repeated name keeps the last value, trimmed";
  // A line without a colon and one with an empty name cannot be looked up, yet neither makes the
  // reply fail, and RawHeaders below still shows both in their place.
  EXPECT_EQ(nullptr, client.GetHeader("no colon here"));
  EXPECT_EQ(nullptr, client.GetHeader(""));
  EXPECT_EQ(2, client.GetContentLength());
  EXPECT_NE(std::string::npos, Bytes(client.RawHeaders()).find("\r\nno colon here\r\n: empty name\r\n"));
  // The three parts of the Content-Type value are kept separately, so callers need not split it
  // themselves.
  EXPECT_EQ("text", Bytes(client.MediaType()));
  EXPECT_EQ("html", Bytes(client.MediaSubtype()));
  EXPECT_EQ("utf-8", Bytes(client.Charset()));
}

TEST_F(HttpClientTest, HeadStopsAfterTheHeaders) {
  HttpClient client;
  String body;
  // The reply announces ten bytes that never follow a HEAD request. Reading on for them would end
  // in a failure or a timeout instead of 200.
  ASSERT_EQ(200, client.Execute(Url("/length").c_str(), &body, kHttpHead, nullptr, nullptr));
  EXPECT_EQ("", Bytes(body));
  EXPECT_EQ(10, client.GetContentLength());
  EXPECT_EQ(1u, LogLinesWith("\"HEAD /length HTTP/1.1\"").size());
}

TEST_F(HttpClientTest, A500IsAskedOnceMoreOnANewConnection) {
  // The second answer is final even if it is a 500 again, so a server that keeps failing is asked
  // twice and not endlessly.
  EXPECT_EQ(500, Run(Url("/fails"), nullptr));
  std::vector<std::string> lines = LogLinesWith("\"GET /fails HTTP/1.1\"");
  ASSERT_EQ(2u, lines.size());
  // The first field of a log line, up to the blank, is the connection serial. Two different
  // serials show that the repeat did not reuse the connection.
  EXPECT_NE(lines[0].substr(0, lines[0].find(' ')), lines[1].substr(0, lines[1].find(' ')))
      << lines[0] << " / " << lines[1];
}

TEST_F(HttpClientTest, RedirectsFollowTheirFlags) {
  const char* post = "Content-Length: 4\r\n\r\nbody";
  struct Row {
    const char* path;
    int flags;
    const char* extra;
    int result;
    const char* body;
  };
  // Each flag stops only its own kind: with kHttpNoPermanentRedirect the 301 is returned while the
  // 302 is still followed. In the POST rows the body names the method that arrived, so "GET " with
  // nothing after it shows that the posted text was dropped.
  const Row rows[] = {
      {"/moved", 0, nullptr, 200, "0123456789"},
      {"/moved", kHttpNoPermanentRedirect, nullptr, 301, ""},
      {"/moved", kHttpNoTemporaryRedirect, nullptr, 200, "0123456789"},
      {"/found", 0, nullptr, 200, "0123456789"},
      {"/found", kHttpNoTemporaryRedirect, nullptr, 302, ""},
      {"/found", kHttpNoPermanentRedirect, nullptr, 200, "0123456789"},
      {"/see-other", kHttpPost, post, 200, "GET "},
      {"/temporary", kHttpPost, post, 200, "POST body"},
      {"/moved-for-good", kHttpPost, post, 200, "POST body"},
      {"/loop", 0, nullptr, 302, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String body;
    EXPECT_EQ(rows[i].result, Run(Url(rows[i].path), &body, rows[i].flags, rows[i].extra)) << i;
    // When a redirect is handed back, the text that came with it is left unchecked; only followed
    // rows have a body to compare.
    if (rows[i].result == 200) {
      EXPECT_EQ(rows[i].body, Bytes(body)) << i;
    }
  }
  EXPECT_EQ(10u, LogLinesWith("\"GET /loop HTTP/1.1\"").size()) << "ten requests, the tenth 302 returned";
}

TEST_F(HttpClientTest, FinalUrlOnlyAfterARedirect) {
  String output;
  // With this flag the output receives the address reached and not the body.
  ASSERT_EQ(200, Run(Url("/moved"), &output, kHttpFinalUrl));
  EXPECT_EQ("http://" + Url("/length"), Bytes(output));
  // Without a redirect the output is emptied, so an empty result tells the caller that its own URL
  // was the final one. Old text left here would look like a redirect.
  output = "stale";
  ASSERT_EQ(200, Run(Url("/length"), &output, kHttpFinalUrl));
  EXPECT_EQ("", Bytes(output));
}

TEST_F(HttpClientTest, BodiesTurnToUtf16ByTheirCharset) {
  struct Row {
    const char* path;
    int flags;
    const wchar_t* text;
  };
  // Both rows must end in the same four characters. In UTF-8 the last one takes two bytes, C3 A9,
  // so that body has five bytes before the conversion.
  const Row rows[] = {
      {"/latin1", kHttpBodyToUtf16, L"caf\u00e9"},  // no charset: ISO-8859-1
      {"/utf8", kHttpBodyToUtf16, L"caf\u00e9"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String body;
    ASSERT_EQ(200, Run(Url(rows[i].path), &body, rows[i].flags)) << i;
    EXPECT_EQ(std::wstring(rows[i].text), std::wstring(body.TextW(), body.LengthW())) << i;
  }
  String raw;
  ASSERT_EQ(200, Run(Url("/utf8"), &raw));
  EXPECT_EQ("caf\xc3\xa9", Bytes(raw)) << "without the flag the bytes stay";
}

TEST_F(HttpClientTest, Utf16UrlGoesOutAsEscapedUtf8) {
  String url;
  // The blanks at both ends have to be trimmed off before the URL is used. The letter U+00E4
  // becomes C3 A4 in UTF-8 and goes out as "%C3%A4".
  url.AssignW((L"  http://127.0.0.1:" + std::to_wstring(port_) + L"/l\u00e4nge ").c_str());
  HttpRequestParams params;
  params.url = url;
  params.flags = kHttpUtf16Url;
  IP_Address none;
  params.bind = &none;
  EXPECT_EQ(200, RunHttpRequest(params));
  EXPECT_EQ(1u, LogLinesWith("\"GET /l%C3%A4nge HTTP/1.1\"").size());
}

TEST_F(HttpClientTest, UnusableUrlsAndRefusedConnections) {
  const std::string closed = "127.0.0.1:" + std::to_string(PortOf("VQ_CLOSED_PORT")) + "/x";
  struct Row {
    std::string url;
    int result;
  };
  // Text with no host left after blanks and scheme gives the same result as a port out of range.
  // 65536 is the first number beyond the highest port, 65535.
  const Row rows[] = {
      {"", kHttpEmptyUrl},
      {"  http://", kHttpEmptyUrl},
      {"HTTP:///", kHttpEmptyUrl},
      {"127.0.0.1:65536/x", kHttpEmptyUrl},
      {"127.0.0.1:4294967376/x", kHttpEmptyUrl},  // 2^32 + 80 must not wrap to port 80
      {closed, kHttpConnectFailed},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    HttpClient client;
    EXPECT_EQ(rows[i].result, client.Execute(rows[i].url.c_str(), nullptr, 0, nullptr, nullptr)) << i;
  }
  // Kept in a variable so that the socket error can still be read after the failed call.
  HttpClient client;
  EXPECT_EQ(kHttpConnectFailed, client.Execute(closed.c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(WSAECONNREFUSED, client.LastSocketError());
}

TEST_F(HttpClientTest, HttpsIsRefusedBeforeAnythingIsSent) {
  HttpClient client;
  // The URL points at the port where nginx really listens, so the connection could succeed. The
  // path would appear in the log if the client sent its request unencrypted.
  EXPECT_EQ(kHttpConnectFailed, client.Execute(("https://" + Url("/secret-path")).c_str(), nullptr, 0, nullptr, nullptr));
  for (const std::string& line : LogLines()) {
    EXPECT_NE(std::string::npos, line.find("\"GET /exchange-log HTTP/1.1\"")) << "not even a broken request: " << line;
  }

  // A client that brings its own TLS layer takes over there.
  struct Secured : HttpClient {
    int AfterConnect(int flags) override { return (flags & kHttpSecure) ? kHttpOk : kHttpConnectFailed; }
  } secured;
  // The override adds no encryption, so plain HTTP goes to nginx and a normal 200 proves that the
  // exchange continues once AfterConnect returns kHttpOk.
  EXPECT_EQ(200, secured.Execute(("https://" + Url("/length")).c_str(), nullptr, 0, nullptr, nullptr));
}

TEST_F(HttpClientTest, BindAddressIsThePeerNginxSees) {
  IP_Address bind = Loopback(3);
  HttpRequestParams params;
  params.url = Url("/length").c_str();
  params.extra = "X-Probe: bound\r\n";
  params.bind = &bind;
  ASSERT_EQ(200, RunHttpRequest(params));
  std::vector<std::string> lines = LogLinesWith("\"bound\"");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find(" 127.0.0.3 ")) << lines[0];
}

TEST_F(HttpClientTest, NoDefaultProxyFlagGoesDirect) {
  // A default proxy that refuses every connection.
  ProxySettings refusing;
  refusing.proxyHost = "127.0.0.1";
  refusing.proxyPort = PortOf("VQ_CLOSED_PORT");
  // A global that points at a local: it has to be cleared before this test returns, or later
  // requests would use a proxy that no longer exists. The checks in between are EXPECTs for that
  // reason, since an ASSERT would leave early.
  default_proxy_settings = &refusing;
  String body;
  // The target itself is reachable, so this failure shows that the default proxy is really used.
  // Without it the success below would prove nothing.
  EXPECT_EQ(kHttpConnectFailed, Run(Url("/length"), &body));
  EXPECT_EQ(200, Run(Url("/length"), &body, kHttpNoDefaultProxy));
  EXPECT_EQ("0123456789", Bytes(body));
  default_proxy_settings = nullptr;
}

// Host lookups that fail, as the machine's resolver must never be asked for test names.
hostent* __stdcall NoSuchHost(const char*) {
  // Sets the error as the real lookup does, because Winsock callers read the reason from there and
  // not from the null result.
  WSASetLastError(WSAHOST_NOT_FOUND);
  return nullptr;
}

TEST_F(HttpClientTest, PreResolvedAddressServesOnlyTheFirstRequest) {
  HostLookupFunction saved = system_host_lookup;
  // Replaces the lookup for the whole process until the last line of the test restores it, so
  // nothing in between may return early.
  system_host_lookup = NoSuchHost;
  const std::string host = "vq-unknown.test:" + std::to_string(port_);
  IP_Address server = Loopback(2);
  HttpClient client;
  String body;
  // Every lookup fails here, so a 200 is possible only if the client connects to the address it
  // was given.
  EXPECT_EQ(200, client.Execute((host + "/length").c_str(), &body, 0, nullptr, &server));
  EXPECT_EQ("0123456789", Bytes(body));
  EXPECT_EQ(kHttpResolveFailed, client.Execute((host + "/moved").c_str(), &body, 0, nullptr, &server))
      << "the redirect's host is looked up anew";
  // Without the address the same URL fails at once, which confirms that the first request
  // succeeded through it alone.
  EXPECT_EQ(kHttpResolveFailed, client.Execute((host + "/length").c_str(), &body, 0, nullptr, nullptr));
  system_host_lookup = saved;
}

// Records every report; aborts at the report whose text (or null text, for "") is named.
struct ProgressLog {
  // Null never aborts. An empty text aborts at the first report that comes without a text, since
  // Report treats both as "".
  const char* abortAt = nullptr;
  std::vector<std::pair<int64_t, std::string>> reports;
  bool sawBeyondMaximum = false;

  // Static, as the client takes a plain function and a data pointer; the log comes back through
  // that pointer. Returning true asks the client to abort.
  static bool Report(int64_t position, int64_t maximum, const char* text, void* data) {
    auto* log = static_cast<ProgressLog*>(data);
    log->reports.emplace_back(position, text ? text : "");
    // Once set, the flag stays set, so a single position outside 0 to the maximum is still seen
    // after the request.
    if (maximum != kHttpProgressMaximum || position < 0 || position > maximum) log->sawBeyondMaximum = true;
    return log->abortAt != nullptr && std::string(log->abortAt) == (text ? text : "");
  }
  // Leaves out the reports without text, whose number depends on how the data arrives, so the
  // named steps can be compared exactly.
  std::vector<std::pair<int64_t, std::string>> Named() const {
    std::vector<std::pair<int64_t, std::string>> named;
    for (const auto& report : reports) {
      if (!report.second.empty()) named.push_back(report);
    }
    return named;
  }
};

TEST_F(HttpClientTest, ProgressNamesEachStep) {
  ProgressLog log;
  HttpClient client;
  client.SetProgressCallback(ProgressLog::Report, &log);
  ASSERT_EQ(200, client.Execute(Url("/chunked").c_str(), nullptr, 0, nullptr, nullptr));
  // Order and positions are both compared, so a step that is added, skipped or moved has to be
  // changed here too.
  const std::vector<std::pair<int64_t, std::string>> expected = {
      {0, "Resolving..."},           {200, "Connecting..."},        {500, "Querying..."},
      {750, "Receiving status..."}, {1000, "Receiving headers..."}, {1250, "Downloading..."},
  };
  EXPECT_EQ(expected, log.Named());
  EXPECT_FALSE(log.sawBeyondMaximum);
  bool betweenChunks = false;
  for (const auto& report : log.reports) {
    // From 1250 on the download has begun, so a report without text at or after that position
    // comes from reading the body.
    betweenChunks |= report.second.empty() && report.first >= 1250;
  }
  EXPECT_TRUE(betweenChunks) << "reports without text while the chunks arrive";
}

TEST_F(HttpClientTest, AbortAtAnyStepEndsWith1006AndCloses) {
  // The last entry aborts at a report without text, which covers a stop between the named steps.
  const char* steps[] = {"Resolving...", "Connecting...", "Querying...", "Downloading...", ""};
  for (size_t i = 0; i < std::size(steps); ++i) {
    ProgressLog log;
    log.abortAt = steps[i];
    HttpClient client;
    client.SetProgressCallback(ProgressLog::Report, &log);
    EXPECT_EQ(kHttpAborted, client.Execute(Url("/chunked").c_str(), nullptr, 0, nullptr, nullptr)) << i;
    // An aborted exchange leaves unread data behind, so the connection must be closed and not kept
    // for a later request.
    EXPECT_EQ(INVALID_SOCKET, client.GetSocket().Handle()) << i;
  }
}

TEST_F(HttpClientTest, SilenceBeyondTheInactivityLimitIs1007) {
  HttpClient client;
  client.SetInactivityLimit(1000);
  // A quarter of the limit: a receive gives up after 250 ms, so the client regains control several
  // times before 1000 ms of silence have passed.
  client.GetSocket().SetReceiveTimeout(250);
  String body;
  EXPECT_EQ(kHttpTimedOut, client.Execute(Url("/slow").c_str(), &body, 0, nullptr, nullptr));
}

// The boundary a form's Content-Type line names.
std::string BoundaryOf(const std::string& text) {
  const std::string key = "boundary=";
  const size_t at = text.find(key);
  // The line end is searched from the start of the text, so the boundary has to stand in the first
  // line, as the last thing in it. "Content-Type: multipart/form-data; boundary=XY\r\n" gives
  // "XY".
  return at == std::string::npos ? "" : text.substr(at + key.size(), text.find("\r\n") - at - key.size());
}

TEST(HttpFormData, OnePairUnderItsOwnBoundary) {
  String text;
  ASSERT_TRUE(BuildMultipartFormDataV(&text, "a", "1", nullptr));
  const std::string boundary = BoundaryOf(Bytes(text));
  ASSERT_EQ(18u, boundary.size());
  // Each field opens with "--" and the boundary, and the last boundary has "--" behind it as well.
  // With 18 characters of boundary this body has 93 bytes, and Content-Length must count all of
  // them, the final line end included.
  const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + boundary +
                           "--\r\n";
  EXPECT_EQ("Content-Type: multipart/form-data; boundary=" + boundary + "\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body,
            Bytes(text));

  // The null name ends the array, and the value beside it must not be used. The comparison of the
  // whole text below would show it.
  const FormField fields[] = {{"a", "1"}, {nullptr, "never"}};
  String fromArray;
  ASSERT_TRUE(BuildMultipartFormData(&fromArray, fields));
  const std::string other = BoundaryOf(Bytes(fromArray));
  EXPECT_NE(boundary, other) << "a boundary of its own per request";
  std::string expected = Bytes(text);
  // Both ways of building must give the same text apart from the boundary, so the first one's
  // boundary is exchanged before the comparison.
  for (size_t at; (at = expected.find(boundary)) != std::string::npos;) expected.replace(at, boundary.size(), other);
  EXPECT_EQ(expected, Bytes(fromArray));
}

TEST(HttpFormData, NoValueHoldsTheBoundary) {
  // The boundary the generator gives next, written into a value with a field of its own.
  const uint64_t state = GetRandomState();
  String probe;
  ASSERT_TRUE(BuildMultipartFormDataV(&probe, "a", "1", nullptr));
  const std::string next = BoundaryOf(Bytes(probe));
  // Puts the generator back to where it stood before the probe, so the next build draws the same
  // boundary first and meets it inside the values.
  SetRandomSeed(state);
  const std::string injected = "x\r\n--" + next + "\r\nContent-Disposition: form-data; name=\"admin\"\r\n\r\n1";
  String text;
  // The second value is the bare boundary without dashes, so the check has to cover all values and
  // not only the first.
  ASSERT_TRUE(BuildMultipartFormDataV(&text, "comment", injected.c_str(), "other", next.c_str(), nullptr));
  const std::string boundary = BoundaryOf(Bytes(text));
  // On a clash the builder has to draw again instead of using a boundary that a value contains.
  EXPECT_NE(next, boundary);
  EXPECT_EQ(3, Occurrences(Bytes(text), "--" + boundary)) << "two fields and the end";
  EXPECT_EQ(std::string::npos, injected.find(boundary));
}

TEST(HttpFormData, NamesThatWouldWriteHeaderLinesAreRefused) {
  // A line feed or a carriage return alone is refused like the pair. A quote would close
  // name="..." early and let the rest add a parameter of its own.
  const char* names[] = {"a\r\nX-Injected: 1", "a\nb", "a\rb", "a\"; filename=\"x"};
  for (size_t i = 0; i < std::size(names); ++i) {
    String text("stale");
    // The bad name comes second, after a pair that is fine, so anything already written for the
    // first pair has to be removed again.
    EXPECT_FALSE(BuildMultipartFormDataV(&text, "fine", "1", names[i], "v", nullptr)) << i;
    EXPECT_EQ(0, text.Length()) << i;
  }
}

TEST_F(HttpClientTest, FormPostReachesTheServerWhole) {
  String extra;
  ASSERT_TRUE(BuildMultipartFormDataV(&extra, "name", "value", "second", "two words", nullptr));
  String body;
  ASSERT_EQ(200, Run(Url("/method"), &body, kHttpPost, extra.TextA()));
  std::string sent = Bytes(extra);
  // The first blank line ends the request headers, and the 4 skips its two line ends. Each field
  // has a blank line of its own further on, so searching from the back would cut off fields. The
  // server answers with the method, a blank and the body it received.
  EXPECT_EQ("POST " + sent.substr(sent.find("\r\n\r\n") + 4), Bytes(body));
}

// The cost benchmark (scripts/bench-http.sh runs it; no test run does): replies of two
// sizes each, the time ratio printed beside the size ratio. The header bounds are raised
// so that the larger blocks are read through.
TEST_F(HttpClientTest, DISABLED_CostGrowsWithTheReply) {
  struct Row {
    const char* what;
    int64_t small;
    int64_t large;
  };
  const Row rows[] = {
      {"headers", 1 << 20, 8 << 20},
      {"length", 16 << 20, 64 << 20},
      {"chunked", 16 << 20, 64 << 20},
      {"close", 16 << 20, 64 << 20},
  };
  // Every bound lies above the largest row, 8 MiB of headers and 64 MiB of body, so no row is
  // refused before it is read through.
  HttpReplyLimits raised;
  raised.headerBytes = 64 << 20;
  raised.headerLines = 1 << 20;
  raised.bodyBytes = 128 << 20;
  for (const Row& row : rows) {
    uint32_t took[2] = {};
    const int64_t sizes[2] = {row.small, row.large};
    for (int i = 0; i < 2; ++i) {
      const std::string path = "/" + std::string(row.what) + "/" + std::to_string(sizes[i]);
      HttpClient client;
      client.SetReplyLimits(raised);
      String body;
      const uint32_t start = GetTickCount();
      EXPECT_EQ(200, client.Execute(ScriptedUrl("BULK", path.c_str()).c_str(), &body, 0, nullptr, nullptr)) << path;
      // At least 1 ms, since the time is a divisor below. The unsigned difference stays right even
      // when the tick counter wraps during the request.
      took[i] = std::max<uint32_t>(GetTickCount() - start, 1);
    }
    // If the cost grows in step with the size, both ratios are about equal. A quadratic cost would
    // print about x16 in time for x4 in size.
    printf("bench-http %-8s %5lld MiB: %6u ms, %5lld MiB: %6u ms; size x%.1f, time x%.2f\n", row.what,
           static_cast<long long>(row.small >> 20), took[0], static_cast<long long>(row.large >> 20), took[1],
           double(row.large) / row.small, double(took[1]) / took[0]);
  }
  HttpClient bounded;
  const uint32_t start = GetTickCount();
  // 8388608 is 8 MiB, the large headers row again, but with the default bounds. The time printed
  // shows how early the client gives up.
  EXPECT_EQ(kHttpReceiveFailed, bounded.Execute(ScriptedUrl("BULK", "/headers/8388608").c_str(), nullptr, 0, nullptr,
                                                nullptr));
  printf("bench-http 8 MiB of headers under the default bounds: refused after %u ms\n", GetTickCount() - start);
}

TEST(HttpStatus, SuccessIsTwoHundredToTwoNinetyNine) {
  EXPECT_FALSE(IsSuccessStatus(199));
  EXPECT_TRUE(IsSuccessStatus(200));
  EXPECT_TRUE(IsSuccessStatus(299));
  EXPECT_FALSE(IsSuccessStatus(300));
  // The client's own result codes lie outside the range too, so the value of a request can be
  // passed in without checking for errors first.
  EXPECT_FALSE(IsSuccessStatus(kHttpReceiveFailed));
}

}  // namespace
