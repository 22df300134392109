// Tests of sockets and SOCKS5 connections against the loopback servers that
// tests/net/with_servers.sh starts beside the program (nginx, microsocks, danted and
// scripted peers), plus the send loop's error paths through its send seam.
#include "net/socket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "net/network_startup.h"
#include "net/resolver.h"
#include "system/error_text.h"
#include "tests/net/loopback_servers.h"

namespace {

// The answer without its Date line, which differs between two answers a second apart.
std::string WithoutDate(std::string answer) {
  // The search for the line's end starts at date + 2 to step over the line break in front of
  // "Date: ", which would otherwise be found at once and erase nothing. The erased part takes that
  // leading break along and leaves the following one, so the neighbouring headers stay properly
  // separated. An answer without the header comes back unchanged.
  size_t date = answer.find("\r\nDate: ");
  if (date != std::string::npos) answer.erase(date, answer.find("\r\n", date + 2) - date);
  return answer;
}

// ConnectTo, Request and ReceiveAll, called in this order, make one HTTP exchange. Their ASSERT
// macros leave just the helper, not the test that called it, so a failed connect is followed by
// further failures from the later steps.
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
    // Connect takes only the address, so the port has to be set first; without one it fails with
    // WSAEINVAL.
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
    // kReceiveFill keeps reading until the maximum is reached or an error ends it. The answers
    // here are shorter than the maximum, so the close is the normal end and the bytes that came
    // before it stay in the String.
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
  // The negative codes are the socket code's own, beside the positive Winsock numbers. Different
  // codes may share a text, as 10036 and 10037 do.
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
  // 33 is the last code with a text of its own; 34 and -1 check that both sides of the range fall
  // back to "Unknown" instead of reading past a table.
  EXPECT_STREQ("There is no Internet connection", DnsErrorText(33));
  EXPECT_STREQ("Unknown", DnsErrorText(34));
  EXPECT_STREQ("Unknown", DnsErrorText(-1));
}

TEST_F(SocketTest, StartupKeepsItsResult) {
  // SetUp has called NetworkStartup already, so this is a repeated call, and it must report the
  // same success.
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
  // Without a handle the peer counts as closed, so a loop that runs until the peer closes also
  // ends for a socket that was never created.
  EXPECT_TRUE(socket.IsPeerClosed());

  ASSERT_TRUE(socket.Create());
  EXPECT_FALSE(socket.Connect(Loopback(1))) << "no remote port";
  EXPECT_EQ(WSAEINVAL, socket.LastError());
  char buffer[8];
  // A failed Receive returns 0, so the caller has to look at LastError to learn why nothing came.
  // BytesAvailable returns -1 instead, because 0 is its valid answer when nothing is pending.
  EXPECT_EQ(0, socket.Receive(buffer, 8, 0));
  EXPECT_EQ(WSAENOTCONN, socket.LastError());
  EXPECT_EQ(-1, socket.BytesAvailable());
  EXPECT_EQ(WSAENOTCONN, socket.LastError());
  EXPECT_FALSE(socket.Send("x", 1));
  EXPECT_EQ(WSAENOTCONN, socket.LastError());

  // The same socket is used again after the refusals above, now with a port where nothing listens.
  // The failed connect must leave no state flag behind.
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
  // One byte more than the maximum, so that even the largest count refused below is backed by real
  // memory.
  std::vector<char> buffer(kReceiveMaxBytes + 1);
  const int counts[] = {0, -1, kReceiveMaxBytes + 1};
  for (int n : counts) {
    // Cleared on each pass, so that the WSAEINVAL checked next comes from this call and not from
    // the one before.
    socket.SetLastError(0);
    EXPECT_EQ(0, socket.Receive(buffer.data(), n, kReceiveFill)) << n;
    EXPECT_EQ(WSAEINVAL, socket.LastError()) << n;
  }
  EXPECT_EQ(0, socket.Receive(nullptr, 8, 0));
  EXPECT_EQ(WSAEINVAL, socket.LastError());
  // The largest count allowed is accepted. The refused calls must not have taken anything from the
  // stream; the body's last ten digits show that its end arrived.
  int got = socket.Receive(buffer.data(), kReceiveMaxBytes, kReceiveFill);
  EXPECT_EQ(WSAECONNRESET, socket.LastError()) << "the answer is still all there";
  EXPECT_EQ("0123456789", std::string(buffer.data() + got - 10, 10));
}

TEST_F(SocketTest, FillReceivesExactlyTheCountAsked) {
  Socket first;
  ConnectTo(first, 1, http_port_);
  Request(first, "/fill");
  // The first exchange measures the whole answer, because the length of nginx's headers is not
  // fixed here. The later receives derive their counts from it.
  std::string whole = ReceiveAll(first);
  ASSERT_GT(whole.size(), 10000u);
  // The body starts 4 bytes after the position of the blank line's "\r\n\r\n", and it must be
  // 10000 bytes long.
  EXPECT_EQ(std::string(1000 * 10, '0').size(), whole.size() - whole.find("\r\n\r\n") - 4);
  EXPECT_TRUE(first.IsPeerClosed());

  // The same answer again, asked for by its exact size: no error, every byte.
  Socket second;
  ConnectTo(second, 1, http_port_);
  Request(second, "/fill");
  std::vector<char> buffer(whole.size());
  // With the exact size asked for, the count is reached before the close has to be noticed, so the
  // error stays 0 here while ReceiveAll ends with WSAECONNRESET.
  EXPECT_EQ(static_cast<int>(whole.size()), second.Receive(buffer.data(), buffer.size(), kReceiveFill));
  EXPECT_EQ(0, second.LastError());
  EXPECT_EQ(WithoutDate(whole), WithoutDate(std::string(buffer.data(), buffer.size())));

  // The appending form adds to what the String holds; ReadCount reads through Read.
  Socket third;
  ConnectTo(third, 2, http_port_);
  Request(third, "/fill");
  char head[4];
  EXPECT_EQ(4, third.ReadCount(head, 4));
  // The String starts with the same four letters that ReadCount took off the stream, so after
  // appending it can be compared with the whole answer. The return value counts only the bytes
  // received now, size minus 4, not the String's length.
  String rest("HTTP");
  EXPECT_EQ(static_cast<int>(whole.size()) - 4,
            third.Receive(&rest, whole.size() - 4, kReceiveIntoString | kReceiveAppend | kReceiveFill));
  EXPECT_EQ("HTTP", std::string(head, 4));
  EXPECT_EQ(WithoutDate(whole), WithoutDate(Bytes(rest)));
}

TEST_F(SocketTest, WithoutFillAReceiveEndsOnceItDrainedWhatWasPending) {
  Socket socket;
  ConnectTo(socket, 1, http_port_);
  Request(socket, "/pieces");
  String answer;
  // nginx sends "first" and pauses before "second".
  for (int pass = 0; pass < 50 && Bytes(answer).find("first") == std::string::npos; ++pass) {
    // The headers and "first" may arrive in separate pieces, so each pass appends what is there
    // and looks again. A pass that brings nothing, or an error, ends the test at once.
    ASSERT_GT(socket.Receive(&answer, kReceiveMaxBytes, kReceiveIntoString | kReceiveAppend), 0);
    ASSERT_EQ(0, socket.LastError());
  }
  EXPECT_EQ(std::string::npos, Bytes(answer).find("second"));
  EXPECT_EQ(0, socket.Receive(&answer, kReceiveMaxBytes, kReceiveIntoString | kReceiveAppend | kReceiveNoWait))
      << "nothing pending and told not to wait";
  // With kReceiveFill the call sits through the pause, takes "second" and ends at the close.
  // Appending keeps the earlier pieces, so both words stand together in the String.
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
  // The page pauses for longer than the 300 milliseconds allowed, so the fill is cut short. The
  // count returned matches the bytes kept, and a caller can use the part that came although
  // LastError reports the time-out.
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
  // The local address has to be chosen after Create, which makes the handle, and before Connect.
  // Binding alone sets kSocketBound and neither of the connected and writable flags.
  ASSERT_TRUE(socket.Bind(Loopback(3)));
  EXPECT_EQ(kSocketBound, socket.State());
  socket.SetRemotePort(http_port_);
  ASSERT_TRUE(socket.Connect(Loopback(1)));
  sockaddr_in local = {};
  int size = sizeof local;
  // The system is asked directly, so the check does not depend on what the Socket object believes
  // about itself. The address is compared as four bytes in network order, which is how the
  // loopback address holds them.
  ASSERT_EQ(0, getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&local), &size));
  EXPECT_EQ(0, memcmp(&local.sin_addr, Loopback(3).bytes, 4));
  const char request[] = "GET /bound HTTP/1.0\r\nX-Probe: bound-1\r\n\r\n";
  // kSendText stands in for a length, and Send then measures the text itself.
  ASSERT_TRUE(socket.Send(request, kSendText));
  // The answer is read to its end before the log is requested on another connection, so the first
  // request has been served by then.
  ReceiveAll(socket);

  Socket reader;
  ConnectTo(reader, 1, http_port_);
  Request(reader, "/log");
  std::string log = ReceiveAll(reader);
  // The log line holds the client's address, the length of the request, the request line and the
  // probe header. The length is sizeof request without its terminating zero, 41 bytes here, so one
  // byte too many or too few would show.
  std::string line = "127.0.0.3 " + std::to_string(sizeof request - 1) + " \"GET /bound HTTP/1.0\" \"bound-1\"\n";
  EXPECT_NE(std::string::npos, log.find(line)) << log;
}

TEST_F(SocketTest, DatagramsGoToTheRemoteAddressAndPort) {
  // A DNS question for vq.test, whose answer dnsmasq holds as 127.0.0.9.
  const char query[] = "\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x02vq\x04test\x00\x00\x01\x00\x01";
  // The argument makes this a datagram socket. It needs no Connect: Send uses the remote address
  // and port set below, and IsPeerClosed is false as soon as the socket is created.
  Socket socket(true);
  ASSERT_TRUE(socket.Create());
  EXPECT_FALSE(socket.IsPeerClosed());
  socket.SetRemoteAddress(Loopback(1));
  socket.SetRemotePort(PortOf("VQ_DNS_PORT"));
  // The question contains zero bytes, so its length is passed explicitly; kSendText would stop at
  // the first of them.
  ASSERT_TRUE(socket.Send(query, sizeof query - 1)) << socket.LastError();
  char peeked[512];
  // Peeking copies the datagram and leaves it queued, so the next Receive has to return the same
  // size and bytes. After that one BytesAvailable is 0.
  int size = socket.Receive(peeked, sizeof peeked, kReceivePeek);
  ASSERT_GT(size, 16) << socket.LastError();
  EXPECT_EQ(size, socket.BytesAvailable()) << "peeking leaves the datagram";
  char answer[512];
  ASSERT_EQ(size, socket.Receive(answer, sizeof answer, 0));
  EXPECT_EQ(0, memcmp(peeked, answer, size));
  EXPECT_EQ("\x12\x34\x85\x80", std::string(answer, 4)) << "the id and a response";
  EXPECT_EQ(std::string("\x7f\x00\x00\x09", 4), std::string(answer + size - 4, 4));
  EXPECT_EQ(0, socket.BytesAvailable());
  socket.SetReceiveTimeout(200);
  // A datagram socket sees no close from its peer, so waiting for a second answer can end only by
  // the time-out.
  EXPECT_EQ(0, socket.Receive(answer, sizeof answer, 0));
  EXPECT_EQ(WSAETIMEDOUT, socket.LastError());
}

// The send seam: a script of results for the calls, then every call sends it all.
struct SendScript {
  std::vector<int> errors;  // 0: the call succeeds
  std::vector<int> pieces;  // the count each call was given
};
// The seam is a plain function pointer and cannot carry data, so the script is reached through
// this global. It points to a local of the running row and must be set before Send is called with
// ScriptedSend in place.
SendScript* send_script = nullptr;

int ScriptedSend(SOCKET, const char*, int n, const sockaddr_in* to) {
  // The number of pieces recorded so far is the index of this call, so it has to be read before
  // the new piece is added. The error is left where Winsock leaves its own, and success claims the
  // full count without sending anything.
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
  // With a buffer of 8192 the 10000 bytes go as 8192 and 1808. After one WSAENOBUFS nothing of the
  // first piece counts as sent, so 4096, 4096 and 1808 follow. The error of a retried call stays
  // in LastError although the send succeeds, so the result and not LastError tells whether the
  // data went out.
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
    // The send buffer's size determines the length of the pieces, so it is fixed here instead of
    // depending on the system's default.
    ASSERT_TRUE(socket.SetSendBufferSize(8192));
    SendScript script{rows[i].errors, {}};
    send_script = &script;
    socket_send_function = ScriptedSend;
    socket.SetLastError(0);
    bool sent = socket.Send(data.data(), data.size());
    // Put back before the checks, so that the next row and the later tests send through the real
    // function again.
    socket_send_function = real;
    EXPECT_EQ(rows[i].result, sent) << "row " << i;
    EXPECT_EQ(rows[i].lastError, socket.LastError()) << "row " << i;
    EXPECT_EQ(rows[i].closed, socket.Handle() == INVALID_SOCKET) << "row " << i;
    EXPECT_EQ(rows[i].writable, (socket.State() & kSocketWritable) != 0) << "row " << i;
    EXPECT_EQ(rows[i].pieces, script.pieces) << "row " << i;
    // More than three pieces occur only in the row that recovers from WSAENOBUFS, the one that
    // continues with the smaller buffer.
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

// SOCKS5 through real proxies: each row connects to a loopback destination through one.
class Socks5Test : public SocketTest {
protected:
  // Returns a new object that the caller has to place: the tests either hold it in a unique_ptr or
  // pass it to SetProxy with true. Without a password given, the one the authenticating proxy
  // accepts is used.
  ProxySettings* Proxy(const char* port, bool withUser, const char* password = nullptr) {
    auto* proxy = new ProxySettings;
    proxy->proxyHost = "127.0.0.1";
    proxy->proxyPort = PortOf(port);
    if (withUser) {
      proxy->userName = "vq-user";
      proxy->password = password ? password : "vq-secret";
    }
    return proxy;
  }

  // Connects through the proxy to 127.0.0.<last> at the port; on success asks nginx for a page.
  bool Tunnel(Socket& socket, ProxySettings* proxy, uint8_t last, int port, std::string* page) {
    // The function returns a value, so ASSERT cannot be used here and a failed Create is only
    // recorded. The proxy and the port must both be set before Connect, which runs the whole
    // SOCKS5 exchange. On failure the page stays as it was.
    EXPECT_TRUE(socket.Create());
    socket.SetProxy(proxy, true);
    socket.SetRemotePort(port);
    if (!socket.Connect(Loopback(last))) return false;
    Request(socket, "/tunnel");
    *page = ReceiveAll(socket);
    return true;
  }
};

TEST_F(Socks5Test, ConnectsThroughRealProxies) {
  struct Row {
    const char* port;
    bool withUser;
    const char* password;
    uint8_t destination;
    bool closedPort;
    const char* error;  // null: the tunnel works
  };
  // Two rows use the closed port in different places. With closedPort the proxy is reached and
  // reports that the destination refused; with VQ_CLOSED_PORT as the proxy's own port the
  // connection never gets as far as a SOCKS5 exchange. Their texts must differ accordingly.
  const Row rows[] = {
      {"VQ_SOCKS_PORT", false, nullptr, 2, false, nullptr},
      {"VQ_SOCKS_AUTH_PORT", true, nullptr, 2, false, nullptr},
      {"VQ_SOCKS_AUTH_PORT", true, "wrong", 2, false, "The proxy server rejected the user name/password."},
      {"VQ_SOCKS_AUTH_PORT", false, nullptr, 2, false, "Proxy server rejected our authentication methods."},
      {"VQ_SOCKS_PORT", false, nullptr, 1, true, "Proxy server error: connection refused."},
      {"VQ_DANTE_PORT", false, nullptr, 2, false, nullptr},
      // danted's block rule; it takes no authentication even when the user name is offered.
      {"VQ_DANTE_PORT", false, nullptr, 5, false, "Proxy server error: user name/password required."},
      {"VQ_DANTE_PORT", true, nullptr, 5, false, "Proxy server error: connection not allowed by ruleset."},
      {"VQ_CLOSED_PORT", false, nullptr, 2, false, "Failed to connect to the proxy server."},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Socket socket;
    std::string page;
    int port = rows[i].closedPort ? PortOf("VQ_CLOSED_PORT") : http_port_;
    bool connected = Tunnel(socket, Proxy(rows[i].port, rows[i].withUser, rows[i].password), rows[i].destination,
                            port, &page);
    if (rows[i].error == nullptr) {
      EXPECT_TRUE(connected) << "row " << i << ": " << Bytes(socket.ErrorTextOfProxy());
      EXPECT_EQ(0u, page.find("HTTP/1.1 200 OK\r\n")) << "row " << i;
      // The last 14 bytes are the 4 of the blank line and the 10 of the body, so nothing may stand
      // before or after the page's text.
      EXPECT_EQ("\r\n\r\ntunnelled\n", page.substr(page.size() - 14)) << "row " << i;
    } else {
      EXPECT_FALSE(connected) << "row " << i;
      // A failure on the way through a proxy has this one code, even when the cause was a refused
      // connection. The reason is found only in ErrorTextOfProxy.
      EXPECT_EQ(kSocketErrorProxyFailed, socket.LastError()) << "row " << i;
      EXPECT_EQ(rows[i].error, Bytes(socket.ErrorTextOfProxy())) << "row " << i;
      EXPECT_EQ(0, socket.State() & (kSocketConnected | kSocketWritable)) << "row " << i;
    }
  }
}

TEST_F(Socks5Test, TheDefaultProxyServesSocketsWithoutTheirOwn) {
  std::unique_ptr<ProxySettings> proxy(Proxy("VQ_SOCKS_AUTH_PORT", false));
  // The global holds a plain pointer to an object this test owns. It has to be cleared before the
  // unique_ptr goes, or later sockets would use freed settings.
  default_proxy_settings = proxy.get();
  Socket through;
  ASSERT_TRUE(through.Create());
  through.SetRemotePort(http_port_);
  EXPECT_FALSE(through.Connect(Loopback(1))) << "the proxy wants a password";
  EXPECT_EQ("Proxy server rejected our authentication methods.", Bytes(through.ErrorTextOfProxy()));

  Socket direct;
  // The same default that has just rejected a connection is still set, so this connect succeeds
  // only because the flag bypasses it.
  direct.SetFlags(kSocketNoDefaultProxy);
  ConnectTo(direct, 1, http_port_);
  // Version 0 switches the proxy settings off: a socket without the flag now connects directly as
  // well.
  proxy->version = 0;
  Socket noProxy;
  ConnectTo(noProxy, 1, http_port_);
  default_proxy_settings = nullptr;

  Socket unresolved;
  ProxySettings* nameless = Proxy("VQ_SOCKS_PORT", false);
  // Without a host name the failure comes while resolving, before any connection to the proxy, and
  // the resolver's code and text become part of the message.
  nameless->proxyHost.Free();
  std::string page;
  EXPECT_FALSE(Tunnel(unresolved, nameless, 1, http_port_, &page));
  EXPECT_EQ(kSocketErrorProxyFailed, unresolved.LastError());
  EXPECT_EQ("Failed to resolve the proxy server, code 4: No information available for the domain",
            Bytes(unresolved.ErrorTextOfProxy()));
}

TEST_F(Socks5Test, ScriptedRepliesRealProxiesNeverSend) {
  struct Row {
    const char* port;
    const char* error;  // null: connected, and the bytes after the reply come next
  };
  // The address in a reply has a different length for each type. A reply read too short or too
  // long would shift the stream, and the text expected after it would not match.
  const Row rows[] = {
      {"VQ_SCRIPTED_BAD_VERSION", "Proxy server returned incorrect version."},
      {"VQ_SCRIPTED_BOUND_NAME", nullptr},
      {"VQ_SCRIPTED_BOUND_IPV6", nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Socket socket;
    ASSERT_TRUE(socket.Create());
    socket.SetProxy(Proxy(rows[i].port, false), true);
    socket.SetRemotePort(http_port_);
    bool connected = socket.Connect(Loopback(1));
    if (rows[i].error) {
      EXPECT_FALSE(connected) << "row " << i;
      EXPECT_EQ(rows[i].error, Bytes(socket.ErrorTextOfProxy())) << "row " << i;
      continue;
    }
    ASSERT_TRUE(connected) << "row " << i << ": " << Bytes(socket.ErrorTextOfProxy());
    // Exactly the 15 characters of "after the reply", without room for a terminating zero.
    char after[15];
    EXPECT_TRUE(socket.Read(after, sizeof after)) << "row " << i;
    EXPECT_EQ("after the reply", std::string(after, sizeof after)) << "row " << i;
  }
}

// What the recording peer received on the connection before this one, in hex.
std::string Recorded(int port) {
  Socket socket;
  EXPECT_TRUE(socket.Create());
  socket.SetRemotePort(port);
  EXPECT_TRUE(socket.Connect(Loopback(1)));
  // The byte prompts the peer to report. The hex text is then read until the connection ends or
  // the receive times out.
  EXPECT_TRUE(socket.Send("?", 1));
  String hex;
  socket.Receive(&hex, kReceiveMaxBytes, kReceiveIntoString | kReceiveFill);
  return Bytes(hex);
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  // The bytes are taken as unsigned, since a negative char would give a negative index into the
  // digits. The high half comes first: 0x1f becomes "1f".
  for (unsigned char c : bytes) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}

TEST_F(Socks5Test, AReplyOutsideTheProtocolEndsTheConnection) {
  struct Row {
    const char* port;
    bool withUser;
    const char* error;
    // An empty text and null differ: "" demands that nothing more was sent, while null skips both
    // the question to the peer and the check for a closed handle.
    const char* sentAfter;  // what the peer got after its method choice, in hex; null: not asked
  };
  const Row rows[] = {
      // A method we did not offer is answered with a close: no CONNECT, no password.
      {"VQ_SCRIPTED_GSSAPI", false, "Proxy server chose an authentication method that was not offered.", ""},
      {"VQ_SCRIPTED_GSSAPI", true, "Proxy server chose an authentication method that was not offered.", ""},
      {"VQ_SCRIPTED_PASSWORD_UNASKED", false, "Proxy server chose an authentication method that was not offered.", ""},
      // RFC 1929's reply starts with its own version, 1.
      {"VQ_SCRIPTED_AUTH_VERSION", true, "Proxy server returned incorrect version of the authentication reply.",
       nullptr},
      {"VQ_SCRIPTED_UNKNOWN_TYPE", false, "Proxy server returned an unknown address type.", nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    {
      // The inner block destroys this socket before Recorded connects, so that the peer has seen
      // this connection end when it is asked about it.
      Socket socket;
      ASSERT_TRUE(socket.Create());
      socket.SetProxy(Proxy(rows[i].port, rows[i].withUser), true);
      socket.SetRemotePort(http_port_);
      EXPECT_FALSE(socket.Connect(Loopback(1))) << "row " << i;
      EXPECT_EQ(kSocketErrorProxyFailed, socket.LastError()) << "row " << i;
      EXPECT_EQ(rows[i].error, Bytes(socket.ErrorTextOfProxy())) << "row " << i;
      EXPECT_EQ(0, socket.State() & (kSocketConnected | kSocketWritable)) << "row " << i;
      if (rows[i].sentAfter != nullptr) {
        EXPECT_EQ(INVALID_SOCKET, socket.Handle()) << "row " << i << ": closed at once";
      }
    }
    if (rows[i].sentAfter != nullptr) {
      EXPECT_EQ(rows[i].sentAfter, Recorded(PortOf(rows[i].port))) << "row " << i;
    }
  }
}

TEST_F(Socks5Test, TheHandshakeChecksItsFieldsBeforeSendingAnything) {
  int recorder = PortOf("VQ_SCRIPTED_RECORDER");
  // SOCKS5 gives lengths in one byte, so 255 is the longest name that fits, and the rows use 256
  // as the first that does not.
  const std::string name255(255, 'n');
  struct Row {
    int userLength;
    int passwordLength;
    std::string destination;
    const char* error;
  };
  const Row rows[] = {
      {256, 1, "127.0.0.1", "The user name for the proxy server must not exceed 255 characters."},
      {1, 256, "127.0.0.1", "The password for the proxy server must not exceed 255 characters."},
      {0, 0, "", "The proxy server's destination is not specified."},
      {0, 0, std::string(256, 'n'), "The proxy server's destination must not exceed 255 characters."},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    {
      Socket socket;
      // The socket is connected to the recorder directly and the handshake is called by hand,
      // which lets the test set destinationHost itself, even to an empty or overlong text.
      ConnectTo(socket, 1, recorder);
      ProxySettings proxy;
      proxy.userName.SetBytesA(std::string(rows[i].userLength, 'u').c_str());
      proxy.password.SetBytesA(std::string(rows[i].passwordLength, 'p').c_str());
      proxy.destinationHost.SetBytesA(rows[i].destination.c_str());
      proxy.destinationPort = 80;
      EXPECT_FALSE(socket.RunSocks5Handshake(proxy)) << "row " << i;
      EXPECT_EQ(rows[i].error, Bytes(socket.ErrorTextOfProxy())) << "row " << i;
      // A refused handshake must leave the receive time-out at its default of 30000.
      EXPECT_EQ(30000, socket.ReceiveTimeout()) << "row " << i;
    }
    EXPECT_EQ("", Recorded(recorder)) << "row " << i << ": nothing was sent";
  }

  // A name of 255 characters goes as address type 3; the user name and password as RFC 1929 has them.
  {
    Socket socket;
    ConnectTo(socket, 1, recorder);
    // A value other than the default, so that a handshake that put back 30000 instead of the
    // caller's own setting would be noticed.
    socket.SetReceiveTimeout(700);
    ProxySettings proxy;
    proxy.userName = "ab";
    proxy.password = "xyz";
    proxy.destinationHost.SetBytesA(name255.c_str());
    // The port goes high byte first: 0x1F90 is 8080 and must appear as "1f90" at the end of the
    // request.
    proxy.destinationPort = 0x1F90;
    EXPECT_TRUE(socket.RunSocks5Handshake(proxy)) << Bytes(socket.ErrorTextOfProxy());
    EXPECT_EQ(700, socket.ReceiveTimeout()) << "restored after the handshake";
  }
  // The greeting offers two methods, 0 and 2, because a user name is set. The request follows with
  // command 1, address type 3, the length byte ff, the name and the port.
  EXPECT_EQ("05020002" "050100" "03ff" + Hex(name255) + "1f90", Recorded(recorder))
      << "the recorder answers method 0, so no user name goes";
}

}  // namespace
