// Tests of sockets and SOCKS5 connections against the loopback servers that
// tests/net/with_servers.sh starts beside the program (nginx, microsocks, danted and
// scripted peers), plus the send loop's error paths through its send seam.
#include "net/socket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "net/network_startup.h"
#include "net/resolver.h"
#include "system/error_text.h"

namespace {

std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

int PortOf(const char* name) {
  char value[16] = {};
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? atoi(value) : 0;
}

IP_Address Loopback(uint8_t last) {
  IP_Address address;
  address.Set(127, 0, 0, last);
  return address;
}

class SocketTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(kNetworkStarted, NetworkStartup());
    http_port_ = PortOf("VQ_HTTP_PORT");
    ASSERT_NE(0, http_port_) << "run through tests/net/with_servers.sh";
  }

  // A connected TCP socket to 127.0.0.<last> at the port.
  void ConnectTo(Socket& socket, uint8_t last, int port) {
    ASSERT_TRUE(socket.Create());
    socket.SetRemotePort(port);
    ASSERT_TRUE(socket.Connect(Loopback(last))) << socket.LastError();
  }

  // Sends an HTTP/1.0 request for the path, so that nginx closes after its answer.
  void Request(Socket& socket, const char* path, const char* probe = "-") {
    String request = String::FromFormatA("GET %s HTTP/1.0\r\nX-Probe: %s\r\n\r\n", path, probe);
    ASSERT_TRUE(socket.SendString(request)) << socket.LastError();
  }

  // Everything until nginx closes: the peer's close ends the receive with 10054.
  std::string ReceiveAll(Socket& socket) {
    String answer;
    socket.Receive(&answer, kReceiveMaxBytes, kReceiveIntoString | kReceiveFill);
    EXPECT_EQ(WSAECONNRESET, socket.LastError());
    return Bytes(answer);
  }

  int http_port_ = 0;
};

TEST(SocketErrors, Texts) {
  struct Row {
    int32_t code;
    const char* text;
  };
  const Row rows[] = {
      {8, "out of memory"},
      {10036, "an operation is already in progress"},
      {10037, "an operation is already in progress"},
      {10051, "no route to remote host"},
      {10059, "too many references to kernal object: cannot splice"},
      {10065, "no route to remote host"},
      {11004, "host found, but no DNS record of the specified type exists"},
      {-1, "unknown"},
      {-2, "the proxy server failed"},
      {-3, "cannot listen on unbound socket"},
      {-4, "socket not created"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].text, Bytes(WinsockErrorText(rows[i].code))) << "row " << i;
  }
  // Codes outside the table read as the system's own text.
  EXPECT_EQ(Bytes(ErrorTextA(2)), Bytes(WinsockErrorText(2)));
  EXPECT_STREQ("Success", DnsErrorText(0));
  EXPECT_STREQ("There is no Internet connection", DnsErrorText(33));
  EXPECT_STREQ("Unknown", DnsErrorText(34));
  EXPECT_STREQ("Unknown", DnsErrorText(-1));
}

TEST_F(SocketTest, StartupKeepsItsResult) {
  EXPECT_EQ(kNetworkStarted, NetworkStartup());
  EXPECT_GT(LocalNetworkHost().name.Length(), 0);
  EXPECT_EQ(LocalNetworkHost().name.Length(), LocalNetworkHost().nameW.LengthW());
  EXPECT_FALSE(LocalNetworkHost().address.IsEmpty());
  Socket socket;
  EXPECT_EQ(Bytes(LocalNetworkHost().address.ToText()), Bytes(socket.RemoteAddress().ToText()))
      << "a new socket's remote address is the local host's";
}

TEST_F(SocketTest, RefusesWhatItCannotDo) {
  Socket socket;
  EXPECT_FALSE(socket.Connect(Loopback(1)));
  EXPECT_EQ(WSAENOTSOCK, socket.LastError());
  EXPECT_FALSE(socket.Bind(Loopback(1)));
  EXPECT_EQ(WSAENOTSOCK, socket.LastError());
  int32_t value = 0;
  EXPECT_FALSE(socket.GetOption(SO_RCVBUF, &value));
  EXPECT_EQ(WSAENOTSOCK, socket.LastError());
  EXPECT_TRUE(socket.IsPeerClosed());

  ASSERT_TRUE(socket.Create());
  EXPECT_FALSE(socket.Connect(Loopback(1))) << "no remote port";
  EXPECT_EQ(WSAEINVAL, socket.LastError());
  char buffer[8];
  EXPECT_EQ(0, socket.Receive(buffer, 8, 0));
  EXPECT_EQ(WSAENOTCONN, socket.LastError());
  EXPECT_EQ(-1, socket.BytesAvailable());
  EXPECT_EQ(WSAENOTCONN, socket.LastError());
  EXPECT_FALSE(socket.Send("x", 1));
  EXPECT_EQ(WSAENOTCONN, socket.LastError());

  socket.SetRemotePort(PortOf("VQ_CLOSED_PORT"));
  EXPECT_FALSE(socket.Connect(Loopback(1)));
  EXPECT_EQ(WSAECONNREFUSED, socket.LastError()) << "a direct connect keeps the Winsock error";
  EXPECT_EQ(0, socket.State());
}

TEST_F(SocketTest, ReceiveCountsOutsideTheirRangeReceiveNothing) {
  Socket socket;
  ConnectTo(socket, 1, http_port_);
  EXPECT_EQ(kSocketConnected | kSocketWritable, socket.State());
  Request(socket, "/fill");
  std::vector<char> buffer(kReceiveMaxBytes + 1);
  const int counts[] = {0, -1, kReceiveMaxBytes + 1};
  for (int n : counts) {
    socket.SetLastError(0);
    EXPECT_EQ(0, socket.Receive(buffer.data(), n, kReceiveFill)) << n;
    EXPECT_EQ(WSAEINVAL, socket.LastError()) << n;
  }
  EXPECT_EQ(0, socket.Receive(nullptr, 8, 0));
  EXPECT_EQ(WSAEINVAL, socket.LastError());
  int got = socket.Receive(buffer.data(), kReceiveMaxBytes, kReceiveFill);
  EXPECT_EQ(WSAECONNRESET, socket.LastError()) << "the answer is still all there";
  EXPECT_EQ("0123456789", std::string(buffer.data() + got - 10, 10));
}

TEST_F(SocketTest, FillReceivesExactlyTheCountAsked) {
  Socket first;
  ConnectTo(first, 1, http_port_);
  Request(first, "/fill");
  std::string whole = ReceiveAll(first);
  ASSERT_GT(whole.size(), 10000u);
  EXPECT_EQ(std::string(1000 * 10, '0').size(), whole.size() - whole.find("\r\n\r\n") - 4);
  EXPECT_TRUE(first.IsPeerClosed());

  // The same answer again, asked for by its exact size: no error, every byte.
  Socket second;
  ConnectTo(second, 1, http_port_);
  Request(second, "/fill");
  std::vector<char> buffer(whole.size());
  EXPECT_EQ(static_cast<int>(whole.size()), second.Receive(buffer.data(), buffer.size(), kReceiveFill));
  EXPECT_EQ(0, second.LastError());
  EXPECT_EQ(whole, std::string(buffer.data(), buffer.size()));

  // The appending form adds to what the String holds; ReadCount reads through Read.
  Socket third;
  ConnectTo(third, 2, http_port_);
  Request(third, "/fill");
  char head[4];
  EXPECT_EQ(4, third.ReadCount(head, 4));
  String rest("HTTP");
  EXPECT_EQ(static_cast<int>(whole.size()) - 4,
            third.Receive(&rest, whole.size() - 4, kReceiveIntoString | kReceiveAppend | kReceiveFill));
  EXPECT_EQ("HTTP", std::string(head, 4));
  EXPECT_EQ(whole, Bytes(rest));
}

TEST_F(SocketTest, WithoutFillAReceiveEndsOnceItDrainedWhatWasPending) {
  Socket socket;
  ConnectTo(socket, 1, http_port_);
  Request(socket, "/pieces");
  String answer;
  // nginx sends "first" and pauses before "second".
  for (int pass = 0; pass < 50 && Bytes(answer).find("first") == std::string::npos; ++pass) {
    ASSERT_GT(socket.Receive(&answer, kReceiveMaxBytes, kReceiveIntoString | kReceiveAppend), 0);
    ASSERT_EQ(0, socket.LastError());
  }
  EXPECT_EQ(std::string::npos, Bytes(answer).find("second"));
  EXPECT_EQ(0, socket.Receive(&answer, kReceiveMaxBytes, kReceiveIntoString | kReceiveAppend | kReceiveNoWait))
      << "nothing pending and told not to wait";
  socket.Receive(&answer, kReceiveMaxBytes, kReceiveIntoString | kReceiveAppend | kReceiveFill);
  EXPECT_EQ(WSAECONNRESET, socket.LastError());
  EXPECT_NE(std::string::npos, Bytes(answer).find("first\nsecond\n"));
}

TEST_F(SocketTest, ATimeOutKeepsTheBytesSoFar) {
  Socket socket;
  ConnectTo(socket, 1, http_port_);
  socket.SetReceiveTimeout(300);
  Request(socket, "/slow");
  String answer;
  int got = socket.Receive(&answer, kReceiveMaxBytes, kReceiveIntoString | kReceiveFill);
  EXPECT_EQ(WSAETIMEDOUT, socket.LastError());
  EXPECT_EQ("timeout error waiting for response", Bytes(socket.GetErrorText()));
  EXPECT_EQ(answer.Length(), got);
  EXPECT_NE(std::string::npos, Bytes(answer).find("\r\n\r\npart\n"));
  EXPECT_EQ(std::string::npos, Bytes(answer).find("rest"));
}

TEST_F(SocketTest, BindsToTheGivenAddressAndSendsTheExactRequest) {
  Socket socket;
  ASSERT_TRUE(socket.Create());
  ASSERT_TRUE(socket.Bind(Loopback(3)));
  EXPECT_EQ(kSocketBound, socket.State());
  socket.SetRemotePort(http_port_);
  ASSERT_TRUE(socket.Connect(Loopback(1)));
  sockaddr_in local = {};
  int size = sizeof local;
  ASSERT_EQ(0, getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&local), &size));
  EXPECT_EQ(0, memcmp(&local.sin_addr, Loopback(3).bytes, 4));
  const char request[] = "GET /bound HTTP/1.0\r\nX-Probe: bound-1\r\n\r\n";
  ASSERT_TRUE(socket.Send(request, kSendText));
  ReceiveAll(socket);

  Socket reader;
  ConnectTo(reader, 1, http_port_);
  Request(reader, "/log");
  std::string log = ReceiveAll(reader);
  std::string line = "127.0.0.3 " + std::to_string(sizeof request - 1) + " \"GET /bound HTTP/1.0\" \"bound-1\"\n";
  EXPECT_NE(std::string::npos, log.find(line)) << log;
}

// The send seam: a script of results for the calls, then every call sends it all.
struct SendScript {
  std::vector<int> errors;  // 0: the call succeeds
  std::vector<int> pieces;  // the count each call was given
};
SendScript* send_script = nullptr;

int ScriptedSend(SOCKET, const char*, int n, const sockaddr_in* to) {
  size_t call = send_script->pieces.size();
  send_script->pieces.push_back(n);
  if (call < send_script->errors.size() && send_script->errors[call] != 0) {
    WSASetLastError(send_script->errors[call]);
    return SOCKET_ERROR;
  }
  return n;
}

TEST_F(SocketTest, SendRetriesAndStopsByTheError) {
  struct Row {
    std::vector<int> errors;
    bool result;
    int32_t lastError;
    bool closed;
    bool writable;
    std::vector<int> pieces;
  };
  const Row rows[] = {
      {{}, true, 0, false, true, {8192, 1808}},
      // No buffer space: once with 4096-byte pieces, and only once.
      {{WSAENOBUFS}, true, WSAENOBUFS, false, true, {8192, 4096, 4096, 1808}},
      {{WSAENOBUFS, WSAENOBUFS}, false, WSAENOBUFS, false, false, {8192, 4096}},
      // Would block on a blocking socket: a pause and the same piece again.
      {{WSAEWOULDBLOCK}, true, WSAEWOULDBLOCK, false, true, {8192, 8192, 1808}},
      {{0, WSAECONNRESET}, false, WSAECONNRESET, true, false, {8192, 1808}},
      {{WSAENETDOWN}, false, WSAENETDOWN, true, false, {8192}},
      {{WSAEHOSTUNREACH}, false, WSAEHOSTUNREACH, true, false, {8192}},
      {{WSAEOPNOTSUPP}, false, WSAEOPNOTSUPP, false, false, {8192}},
  };
  std::vector<char> data(10000, 'x');
  SocketSendFunction real = socket_send_function;
  for (size_t i = 0; i < std::size(rows); ++i) {
    Socket socket;
    ConnectTo(socket, 1, http_port_);
    ASSERT_TRUE(socket.SetSendBufferSize(8192));
    SendScript script{rows[i].errors, {}};
    send_script = &script;
    socket_send_function = ScriptedSend;
    socket.SetLastError(0);
    bool sent = socket.Send(data.data(), data.size());
    socket_send_function = real;
    EXPECT_EQ(rows[i].result, sent) << "row " << i;
    EXPECT_EQ(rows[i].lastError, socket.LastError()) << "row " << i;
    EXPECT_EQ(rows[i].closed, socket.Handle() == INVALID_SOCKET) << "row " << i;
    EXPECT_EQ(rows[i].writable, (socket.State() & kSocketWritable) != 0) << "row " << i;
    EXPECT_EQ(rows[i].pieces, script.pieces) << "row " << i;
    if (rows[i].pieces.size() > 3 && !rows[i].closed) {
      EXPECT_EQ(4096, socket.GetSendBufferSize()) << "row " << i << ": the smaller buffer is set";
    }
  }
  Socket socket;
  ConnectTo(socket, 1, http_port_);
  EXPECT_FALSE(socket.Send(nullptr, 4));
  EXPECT_EQ(WSAEINVAL, socket.LastError());
  EXPECT_FALSE(socket.Send("", kSendText));
  EXPECT_EQ(WSAEINVAL, socket.LastError());
}

}  // namespace
