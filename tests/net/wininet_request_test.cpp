// Tests of the WinInet path against the nginx that tests/net/with_servers.sh starts on loopback.
// WinInet's state lives for the whole process, so the cases that need it unstarted come first.
#include "net/wininet_request.h"

#include <gtest/gtest.h>

#include "core/platform.h"

#include <wininet.h>

#include <iterator>
#include <string>

#include "tests/net/loopback_servers.h"

namespace {

TEST(WinInetUnstarted, RequestWithoutInitIsNotImplemented) {
  String output("stale");
  WinInetRequestParams params;
  params.host = "127.0.0.1";
  params.objectPath = "/length";
  params.output = &output;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(kWinInetRequestFailed, WinInetHttpRequest(params));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
  EXPECT_EQ(0, output.Length()) << "the output is emptied first";
}

TEST(WinInetStart, RunsOnceWithTheDialUpFunctions) {
  EXPECT_EQ(kWinInetReadyWithDialUp, InitWinInet("Vexamo test"));
  EXPECT_EQ(kWinInetAlreadyStarted, InitWinInet("Vexamo test"));
  EXPECT_EQ(kWinInetAlreadyStarted, InitWinInet(nullptr));
}

class WinInetTest : public testing::Test {
protected:
  void SetUp() override {
    const int started = InitWinInet("Vexamo test");
    ASSERT_TRUE(started == kWinInetReadyWithDialUp || started == kWinInetAlreadyStarted) << started;
    port_ = PortOf("VQ_HTTP_PORT");
    ASSERT_NE(0, port_) << "run through tests/net/with_servers.sh";
  }

  WinInetRequestParams Params(const char* path, String* output) const {
    WinInetRequestParams params;
    params.host = "127.0.0.1";
    params.objectPath = path;
    params.output = output;
    params.port = port_;
    params.timeLimitMs = 30000;
    return params;
  }

  int port_ = 0;
};

TEST_F(WinInetTest, GetAndPost) {
  String body;
  EXPECT_EQ(200, WinInetHttpRequest(Params("/length", &body)));
  EXPECT_EQ("0123456789", Bytes(body));

  WinInetRequestParams post = Params("/method", &body);
  post.verb = "POST";
  post.extraHeaders = "Content-Type: text/plain\r\n";
  post.data = "a=1&b=2";
  post.dataLength = 7;
  EXPECT_EQ(200, WinInetHttpRequest(post));
  EXPECT_EQ("POST a=1&b=2", Bytes(body));

  WinInetRequestParams head = Params("/chunked", &body);
  head.flags = kWinInetNoBody | kWinInetReload | kWinInetNoCacheWrite;
  EXPECT_EQ(200, WinInetHttpRequest(head));
  EXPECT_EQ("", Bytes(body));
}

TEST_F(WinInetTest, StatusOtherThan200KeepsNoBody) {
  String body("stale");
  EXPECT_EQ(500, WinInetHttpRequest(Params("/fails", &body)));
  EXPECT_EQ("", Bytes(body));
}

TEST_F(WinInetTest, RefusedConnectionIsMinusOne) {
  String body;
  WinInetRequestParams params = Params("/length", &body);
  params.port = PortOf("VQ_CLOSED_PORT");
  EXPECT_EQ(kWinInetRequestFailed, WinInetHttpRequest(params));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT), GetLastError());
}

TEST_F(WinInetTest, PortsOutside16BitsAreRefused) {
  // 65616 is 80 in 16 bits; the low bits of each are nginx's own port.
  const int32_t ports[] = {65536 + port_, -1, 0x10000 * 3 + port_};
  for (size_t i = 0; i < std::size(ports); ++i) {
    String body("stale");
    WinInetRequestParams params = Params("/length", &body);
    params.port = ports[i];
    SetLastError(0xdeadbeef);
    EXPECT_EQ(kWinInetRequestFailed, WinInetHttpRequest(params)) << i;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << i;
    EXPECT_EQ("", Bytes(body)) << i;
  }
}

TEST_F(WinInetTest, SecureFlagSpeaksTlsToThePort) {
  // nginx's plain port cannot answer a TLS greeting.
  String body;
  WinInetRequestParams params = Params("/length", &body);
  params.flags = kWinInetSecure;
  EXPECT_EQ(kWinInetRequestFailed, WinInetHttpRequest(params));
  // Its TLS port shows a certificate that no authority signed: the handshake ran and the
  // certificate was checked.
  params.port = PortOf("VQ_HTTPS_PORT");
  ASSERT_NE(0, params.port);
  EXPECT_EQ(kWinInetRequestFailed, WinInetHttpRequest(params));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INVALID_CA), GetLastError());
  params.flags = 0;
  EXPECT_EQ(400, WinInetHttpRequest(params)) << "clear text to the TLS port";
}

// Under Wine 8 WinInet's own receive time-out never ends a wait for an answer: a peer that
// reads the request and keeps silent holds the request as long as it stays.
TEST_F(WinInetTest, ExchangeTimeoutEndsTheWaitForAnAnswerThatNeverComes) {
  String body("stale");
  WinInetRequestParams params = Params("/", &body);
  params.port = PortOf("VQ_HTTP_SILENT");
  ASSERT_NE(0, params.port);
  params.exchangeTimeoutMs = 1000;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(kWinInetRequestFailed, WinInetHttpRequest(params));
  // Windows reports the time-out; Wine 8 reports the connection it gave up as aborted.
  const DWORD error = GetLastError();
  EXPECT_TRUE(error == ERROR_INTERNET_TIMEOUT || error == ERROR_INTERNET_CONNECTION_ABORTED) << error;
  EXPECT_EQ("", Bytes(body));
}

TEST_F(WinInetTest, BodyBeyondTheTimeLimitIsMinusTwo) {
  // WinInet hands over the first 8192 bytes at once and waits for the next piece, which
  // only comes after the server's pause.
  String body;
  WinInetRequestParams params = Params("/big-then-pause", &body);
  params.timeLimitMs = 500;
  EXPECT_EQ(kWinInetReadFailed, WinInetHttpRequest(params));
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());
  EXPECT_EQ("", Bytes(body));
}

}  // namespace
