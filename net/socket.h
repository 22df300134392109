// Socket: an IPv4 TCP or UDP socket over Winsock 2 with its own receive and send loops and an optional SOCKS5 proxy.
#pragma once
#include <winsock2.h>

#include <cstdint>

#include "core/stream.h"
#include "core/string_buffer.h"
#include "net/byte_reader.h"
#include "net/ip_address.h"

// Codes of the socket beyond Winsock's.
constexpr int32_t kSocketErrorUnknown = -1;
constexpr int32_t kSocketErrorProxyFailed = -2;
constexpr int32_t kSocketErrorListenUnbound = -3;
constexpr int32_t kSocketErrorNotCreated = -4;

// Socket flags.
constexpr int32_t kSocketNonBlocking = 0x1;
constexpr int32_t kSocketDatagram = 0x2;
constexpr int32_t kSocketNoDefaultProxy = 0x4;

// Socket state bits.
constexpr int32_t kSocketConnected = 0x1;  // receiving allowed
constexpr int32_t kSocketWritable = 0x2;   // sending allowed
constexpr int32_t kSocketBound = 0x4;

// Flags of Socket::Receive.
constexpr int kReceiveNoWait = 0x1;
constexpr int kReceiveFill = 0x2;        // keep receiving until all n bytes arrived
constexpr int kReceiveIntoString = 0x4;  // the buffer is a String, emptied first
constexpr int kReceiveAppend = 0x8;      // with kReceiveIntoString: after its content
constexpr int kReceivePeek = 0x10;
constexpr int kReceiveOutOfBand = 0x20;

// The most one Socket::Receive takes.
constexpr int kReceiveMaxBytes = 0x100000;
// Socket::Send's length for a NUL-ended text.
constexpr int kSendText = 0x7fffffff;

// One SOCKS5 proxy. Version 0 counts as no proxy.
struct ProxySettings {
  uint8_t version = 5;
  String proxyHost;
  String destinationHost;
  int32_t proxyPort = 0;
  int32_t destinationPort = 0;
  String userName;
  String password;
};

// The process-wide proxy of sockets that have none of their own and lack
// kSocketNoDefaultProxy; null: none. Nothing in the system sets it.
extern ProxySettings* default_proxy_settings;

class Socket : public ByteReader, public OutputStream {
public:
  // A TCP socket; with datagram true a UDP one. Neither has a handle yet.
  Socket();
  explicit Socket(bool datagram);
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() override;

  // Closes any open handle, then makes a new one; false with the Winsock error.
  bool Create();
  // Shuts down and closes the handle: no handle, non-blocking flag and state cleared,
  // cached buffer sizes dropped.
  void Close();
  // Binds to the address and the local port: state bit kSocketBound set or cleared.
  bool Bind(const IP_Address& address);
  // Connects to the address and the remote port, through the proxy when there is one.
  // Proxy failures give kSocketErrorProxyFailed with a sentence in ErrorTextOfProxy.
  bool Connect(const IP_Address& address);
  // Bytes received, with the kReceive flags; a time-out keeps what arrived with 10060,
  // a peer that closed keeps it with 10054.
  int Receive(void* buffer, int n, int flags);
  // Exactly n bytes (kReceiveFill).
  bool Read(void* buffer, int32_t n) override;
  // All n bytes (kSendText: the NUL-ended text); a datagram socket sends to the remote
  // address and port.
  bool Send(const void* data, int n);
  bool SendString(const String& s);
  bool Write(const void* data, int32_t n) override;
  // FIONREAD's count; -1 with the error (connected bit cleared) on failure, or 10057 for a
  // stream socket that is not connected.
  int BytesAvailable();
  bool IsPeerClosed();

  // The cached size, else the socket's option, else 4096; the result is cached.
  int GetReceiveBufferSize();
  int GetSendBufferSize();
  bool SetSendBufferSize(int n);
  // SOL_SOCKET options: 10038 without a handle, else the Winsock error on failure.
  bool GetOption(int option, int32_t* value);
  bool SetOption(int option, int32_t value);

  // The SOCKS5 handshake on the connected socket for the proxy's destination; false with
  // the reason in ErrorTextOfProxy. The receive time-out is 30000 ms meanwhile.
  bool RunSocks5Handshake(const ProxySettings& proxy);

  // WinsockErrorText of the last error.
  String GetErrorText() const;
  const String& ErrorTextOfProxy() const { return error_text_; }

  // The socket's own proxy; owned ones are deleted with the socket or the next proxy.
  void SetProxy(ProxySettings* proxy, bool owned);

  SOCKET Handle() const { return handle_; }
  int32_t Flags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }
  int32_t State() const { return state_; }
  int32_t LastError() const { return last_error_; }
  void SetLastError(int32_t code) { last_error_ = code; }
  const IP_Address& RemoteAddress() const { return remote_address_; }
  void SetRemoteAddress(const IP_Address& address) { remote_address_ = address; }
  const IP_Address& LocalAddress() const { return local_address_; }
  int32_t RemotePort() const { return remote_port_; }
  void SetRemotePort(int32_t port) { remote_port_ = port; }
  int32_t LocalPort() const { return local_port_; }
  void SetLocalPort(int32_t port) { local_port_ = port; }
  int32_t ReceiveTimeout() const { return receive_timeout_; }
  void SetReceiveTimeout(int32_t milliseconds) { receive_timeout_ = milliseconds; }

  // The sender of the last datagram received: a UDP peer need not be the one we sent to,
  // so a caller that expects an answer checks who gave it. Empty and 0 before any.
  const IP_Address& SenderAddress() const { return sender_address_; }
  int32_t SenderPort() const { return sender_port_; }

private:
  bool IsDatagram() const { return (flags_ & kSocketDatagram) != 0; }
  const ProxySettings* EffectiveProxy() const;
  bool ConnectDirect(const IP_Address& address, int32_t port);
  bool ConnectThroughProxy(const ProxySettings& proxy);
  int ReceivePiece(char* target, int count, int flags);
  int SendPiece(const char* data, int count);
  // Ends a failed send: true for a non-blocking socket that finishes later.
  bool FinishFailedSend();
  int CachedOption(int option, int32_t* cache);
  // The handshake's steps; each fills the error text on failure.
  bool SendProxyMessage(const String& message, const char* what);
  bool ReceiveProxyBytes(uint8_t* buffer, int n, const char* what);
  bool NegotiateSocks5(const ProxySettings& proxy);
  bool SendUserAndPassword(const ProxySettings& proxy);
  bool SkipBoundAddress();
  void SetProxyFailure(const char* sentence);

  SOCKET handle_ = INVALID_SOCKET;
  int32_t flags_ = 0;
  int32_t state_ = 0;
  int32_t last_error_ = 0;
  IP_Address remote_address_;
  IP_Address local_address_;
  int32_t remote_port_ = -1;
  int32_t local_port_ = 0;
  int16_t protocol_ = IPPROTO_TCP;
  int16_t family_ = AF_INET;
  int32_t receive_timeout_ = 30000;
  int32_t receive_buffer_size_ = 0;
  int32_t send_buffer_size_ = 0;
  ProxySettings* proxy_ = nullptr;
  bool proxy_owned_ = false;
  String error_text_;
  IP_Address sender_address_;
  int32_t sender_port_ = 0;
};

// The English text of a Winsock or socket code; other codes give the system's text.
String WinsockErrorText(int32_t code);
// A poll of the handle: true for no handle, an orderly close, or a reset, abort or
// invalid-argument error; false while data or nothing is pending.
bool IsSocketClosedByPeer(SOCKET handle);
// The sockaddr_in of an address and port.
sockaddr_in MakeSocketAddress(const IP_Address& address, int32_t port);

// The send call Socket::Send makes (send, or sendto with a destination); tests replace it.
using SocketSendFunction = int (*)(SOCKET handle, const char* data, int n, const sockaddr_in* to);
extern SocketSendFunction socket_send_function;
