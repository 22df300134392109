// Socket's SOCKS5 connection: the proxy's address, then the greeting, the user name and
// password and the CONNECT request with its reply.
#include "net/socket.h"

#include "net/resolver.h"

namespace {

// Reaches the socket's remote address by way of a SOCKS5 proxy. ConnectThroughProxy opens the TCP
// connection, RunSocks5Handshake vets the field lengths and sets the time-out, and NegotiateSocks5
// sends and reads the messages in protocol order. Replies are read to their exact length from the
// same socket that later carries the tunnelled data, so a byte too few or too many would corrupt
// that stream. A failure leaves a sentence in error_text_, and ConnectThroughProxy then sets
// last_error_ to kSocketErrorProxyFailed.
constexpr uint8_t kSocksVersion = 5;
constexpr uint8_t kMethodNone = 0;
constexpr uint8_t kMethodUserPassword = 2;
constexpr uint8_t kMethodsRejected = 255;
constexpr uint8_t kPasswordVersion = 1;
constexpr uint8_t kCommandConnect = 1;
constexpr uint8_t kAddressIPv4 = 1;
constexpr uint8_t kAddressName = 3;
constexpr uint8_t kAddressIPv6 = 4;
constexpr int kLongestField = 255;
constexpr int32_t kHandshakeTimeoutMs = 30000;

// Reply 2 reads as a ruleset refusal when a user name was given, and as a missing login when none
// was. Codes outside 1 to 8 give null, and NegotiateSocks5 then prints the number.
const char* ReplyText(uint8_t reply, bool withUser) {
  switch (reply) {
    case 1: return "general failure.";
    case 2: return withUser ? "connection not allowed by ruleset." : "user name/password required.";
    case 3: return "network unreachable.";
    case 4: return "host unreachable.";
    case 5: return "connection refused.";
    case 6: return "TTL expired.";
    case 7: return "command not supported.";
    case 8: return "address type not supported.";
    default: return nullptr;
  }
}

// Writes one length byte and then the text: "bob" becomes 3, 'b', 'o', 'b', and an empty password
// a single 0. RunSocks5Handshake has to refuse longer fields beforehand, because the cast would
// turn a length of 256 into 0.
void AppendField(String& message, const String& field) {
  message.AppendCharA(static_cast<char>(field.Length()));
  message.Append(field);
}

}  // namespace

bool Socket::ConnectThroughProxy(const ProxySettings& proxy) {
  IP_Address proxyAddress;
  int code = ResolveHostName(proxy.proxyHost.TextA(), &proxyAddress, 0, &local_address_);
  if (code != 0) {
    error_text_.FormatA("Failed to resolve the proxy server, code %d: %s", code, DnsErrorText(code));
    last_error_ = kSocketErrorProxyFailed;
    return false;
  }
  if (!ConnectDirect(proxyAddress, proxy.proxyPort)) {
    error_text_ = "Failed to connect to the proxy server.";
    last_error_ = kSocketErrorProxyFailed;
    return false;
  }
  state_ |= kSocketConnected | kSocketWritable;
  // A copy, since the caller's settings are const and the destination is taken from this socket's
  // remote address and port, whatever the settings held.
  ProxySettings tunnel = proxy;
  tunnel.destinationPort = remote_port_;
  tunnel.destinationHost = remote_address_.ToText();
  if (RunSocks5Handshake(tunnel)) return true;
  last_error_ = kSocketErrorProxyFailed;
  return false;
}

void Socket::SetProxyFailure(const char* sentence) { error_text_ = sentence; }

bool Socket::SendProxyMessage(const String& message, const char* what) {
  if (SendString(message)) return true;
  error_text_.FormatA("Failed to send %s to proxy server, code %d: %s", what, last_error_,
                      WinsockErrorText(last_error_).TextA());
  return false;
}

bool Socket::ReceiveProxyBytes(uint8_t* buffer, int n, const char* what) {
  if (Read(buffer, n)) return true;
  error_text_.FormatA("Failed to receive %s from proxy server, code %d: %s", what, last_error_,
                      WinsockErrorText(last_error_).TextA());
  return false;
}

// Reads the rest of the CONNECT reply, whose first two bytes NegotiateSocks5 has already taken.
// Here head[0] is the reserved byte, which is ignored, and head[1] the address type. The address
// and port are dropped; only their length matters.
bool Socket::SkipBoundAddress() {
  // Room for the longest name: a length byte of 255 plus 2 port bytes makes 257.
  uint8_t bytes[256 + 2];
  uint8_t head[2];
  if (!ReceiveProxyBytes(head, 2, "evaluation")) return false;
  switch (head[1]) {
    case kAddressIPv4:
      return ReceiveProxyBytes(bytes, 6, "IP4");
    case kAddressName:
      // The first read puts the name's length in bytes[0]; the second overwrites it, after its own
      // count has been worked out. A name of 9 characters means 11 more bytes.
      return ReceiveProxyBytes(bytes, 1, "domain") && ReceiveProxyBytes(bytes, bytes[0] + 2, "domain");
    case kAddressIPv6:
      return ReceiveProxyBytes(bytes, 18, "IP6");
    default:
      // Its length is unknown, so where the tunnelled bytes begin is too.
      SetProxyFailure("Proxy server returned an unknown address type.");
      return false;
  }
}

bool Socket::RunSocks5Handshake(const ProxySettings& proxy) {
  error_text_.Free();
  if (proxy.userName.Length() > kLongestField) {
    SetProxyFailure("The user name for the proxy server must not exceed 255 characters.");
    return false;
  }
  if (proxy.password.Length() > kLongestField) {
    SetProxyFailure("The password for the proxy server must not exceed 255 characters.");
    return false;
  }
  if (proxy.destinationHost.Length() == 0) {
    SetProxyFailure("The proxy server's destination is not specified.");
    return false;
  }
  if (proxy.destinationHost.Length() > kLongestField) {
    SetProxyFailure("The proxy server's destination must not exceed 255 characters.");
    return false;
  }
  // NegotiateSocks5 has many early returns; wrapping it in one call restores the previous time-out
  // after each of them.
  int32_t savedTimeout = receive_timeout_;
  receive_timeout_ = kHandshakeTimeoutMs;
  bool done = NegotiateSocks5(proxy);
  receive_timeout_ = savedTimeout;
  return done;
}

bool Socket::NegotiateSocks5(const ProxySettings& proxy) {
  bool withUser = proxy.userName.Length() > 0;
  String greeting;
  greeting.AppendCharA(kSocksVersion);
  // The number of methods that follow: no login alone, or no login and user name/password.
  greeting.AppendCharA(withUser ? 2 : 1);
  greeting.AppendCharA(kMethodNone);
  if (withUser) greeting.AppendCharA(kMethodUserPassword);
  if (!SendProxyMessage(greeting, "greeting")) return false;
  uint8_t answer[2];
  if (!ReceiveProxyBytes(answer, 2, "acknowledgement")) return false;
  if (answer[0] != kSocksVersion) {
    SetProxyFailure("Proxy server returned incorrect version.");
    return false;
  }
  if (answer[1] == kMethodsRejected) {
    SetProxyFailure("Proxy server rejected our authentication methods.");
    return false;
  }
  const bool offered = answer[1] == kMethodNone || (answer[1] == kMethodUserPassword && withUser);
  if (!offered) {
    // A method we cannot speak: whatever followed would be read under rules we don't know.
    SetProxyFailure("Proxy server chose an authentication method that was not offered.");
    Close();
    return false;
  }
  if (answer[1] == kMethodUserPassword && !SendUserAndPassword(proxy)) return false;
  String request;
  request.AppendCharA(kSocksVersion);
  request.AppendCharA(kCommandConnect);
  request.AppendCharA(0);
  IP_Address address;
  // A destination that parses as an address goes out as 4 raw bytes; any other goes as a name,
  // left to the proxy to resolve.
  if (address.Parse(proxy.destinationHost.TextA(), true)) {
    request.AppendCharA(kAddressIPv4);
    request.AppendBytes(address.bytes, 4);
  } else {
    request.AppendCharA(kAddressName);
    AppendField(request, proxy.destinationHost);
  }
  // The port goes high byte first: 8080 is 0x1F90, sent as 0x1F and then 0x90.
  request.AppendCharA(static_cast<char>(proxy.destinationPort >> 8));
  request.AppendCharA(static_cast<char>(proxy.destinationPort));
  if (!SendProxyMessage(request, "connection instructions")) return false;
  if (!ReceiveProxyBytes(answer, 2, "status")) return false;
  if (answer[0] != kSocksVersion) {
    SetProxyFailure("Proxy server returned incorrect version.");
    return false;
  }
  if (answer[1] != 0) {
    const char* text = ReplyText(answer[1], withUser);
    error_text_ = "Proxy server error: ";
    if (text != nullptr) {
      error_text_.Append(String(text));
    } else {
      error_text_.AppendFormatA("code %d", answer[1]);
    }
    return false;
  }
  return SkipBoundAddress();
}

bool Socket::SendUserAndPassword(const ProxySettings& proxy) {
  String message;
  message.AppendCharA(kPasswordVersion);
  AppendField(message, proxy.userName);
  AppendField(message, proxy.password);
  if (!SendProxyMessage(message, "authentication")) return false;
  uint8_t status[2];
  if (!ReceiveProxyBytes(status, 2, "authentication")) return false;
  // The login exchange has a version number of its own, 1, not the 5 of the other messages.
  if (status[0] != kPasswordVersion) {
    SetProxyFailure("Proxy server returned incorrect version of the authentication reply.");
    return false;
  }
  if (status[1] == 0) return true;
  SetProxyFailure("The proxy server rejected the user name/password.");
  return false;
}
