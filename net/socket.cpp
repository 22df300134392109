// Socket's handle, address, option and proxy members.
#include "net/socket.h"

#include "net/network_startup.h"

ProxySettings* default_proxy_settings = nullptr;

// The port is cut to 16 bits and put in network order: 80 becomes the bytes 0 and 80. The address
// bytes are copied as they stand, first part first, which is already that order.
sockaddr_in MakeSocketAddress(const IP_Address& address, int32_t port) {
  sockaddr_in result = {};
  result.sin_family = AF_INET;
  result.sin_port = htons(static_cast<u_short>(port));
  memcpy(&result.sin_addr, address.bytes, 4);
  return result;
}

// The remote address starts as the local host's, which is empty if NetworkStartup has not run yet.
Socket::Socket() { remote_address_ = LocalNetworkHost().address; }

// The flag picks SOCK_DGRAM in Create, and the protocol has to agree with it.
Socket::Socket(bool datagram) : Socket() {
  if (!datagram) return;
  flags_ |= kSocketDatagram;
  protocol_ = IPPROTO_UDP;
}

Socket::~Socket() {
  Close();
  SetProxy(nullptr, false);
}

// The flags other than non-blocking, the addresses, ports and proxy outlive Close, so one object
// can be given a new handle and connected again.
bool Socket::Create() {
  Close();
  handle_ = socket(family_, IsDatagram() ? SOCK_DGRAM : SOCK_STREAM, protocol_);
  if (handle_ != INVALID_SOCKET) return true;
  last_error_ = WSAGetLastError();
  return false;
}

void Socket::Close() {
  if (handle_ != INVALID_SOCKET) {
    shutdown(handle_, SD_BOTH);
    closesocket(handle_);
  }
  handle_ = INVALID_SOCKET;
  flags_ &= ~kSocketNonBlocking;
  state_ = 0;
  receive_buffer_size_ = 0;
  send_buffer_size_ = 0;
}

// The address is kept even when binding fails. With local port 0 the system picks a port, and
// local_port_ stays 0.
bool Socket::Bind(const IP_Address& address) {
  local_address_ = address;
  if (handle_ == INVALID_SOCKET) {
    last_error_ = WSAENOTSOCK;
    return false;
  }
  sockaddr_in local = MakeSocketAddress(local_address_, local_port_);
  if (bind(handle_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
    state_ |= kSocketBound;
    return true;
  }
  last_error_ = WSAGetLastError();
  state_ &= ~kSocketBound;
  return false;
}

bool Socket::Connect(const IP_Address& address) {
  remote_address_ = address;
  if (handle_ == INVALID_SOCKET) {
    last_error_ = WSAENOTSOCK;
    return false;
  }
  // -1 is the initial value and means that no remote port was set.
  if (remote_port_ == -1) {
    last_error_ = WSAEINVAL;
    return false;
  }
  const ProxySettings* proxy = EffectiveProxy();
  bool connected = proxy ? ConnectThroughProxy(*proxy) : ConnectDirect(remote_address_, remote_port_);
  if (connected) {
    state_ |= kSocketConnected | kSocketWritable;
  } else {
    state_ &= ~(kSocketConnected | kSocketWritable);
  }
  return connected;
}

// The socket's own proxy comes before the default one. An own proxy of version 0 therefore forces
// a direct connection even when a default exists, as the default is not looked at.
const ProxySettings* Socket::EffectiveProxy() const {
  const ProxySettings* proxy = proxy_;
  if (proxy == nullptr && (flags_ & kSocketNoDefaultProxy) == 0) proxy = default_proxy_settings;
  if (proxy != nullptr && proxy->version == 0) return nullptr;
  return proxy;
}

bool Socket::ConnectDirect(const IP_Address& address, int32_t port) {
  sockaddr_in remote = MakeSocketAddress(address, port);
  if (connect(handle_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) return true;
  last_error_ = WSAGetLastError();
  return false;
}

// Setting the same pointer again does not delete it, but the new owned value counts: passing false
// hands an owned proxy back to the caller.
void Socket::SetProxy(ProxySettings* proxy, bool owned) {
  if (proxy_owned_ && proxy_ != proxy) delete proxy_;
  proxy_ = proxy;
  proxy_owned_ = proxy != nullptr && owned;
}

int Socket::GetReceiveBufferSize() { return CachedOption(SO_RCVBUF, &receive_buffer_size_); }

int Socket::GetSendBufferSize() { return CachedOption(SO_SNDBUF, &send_buffer_size_); }

// 0 in the cache means not asked yet. A failed query caches 4096 as well, so the option is not
// asked again until the cache is dropped.
int Socket::CachedOption(int option, int32_t* cache) {
  if (*cache == 0) {
    int32_t value = 0;
    *cache = GetOption(option, &value) && value > 0 ? value : 4096;
  }
  return *cache;
}

bool Socket::SetSendBufferSize(int n) {
  // Dropped first, so that the next GetSendBufferSize asks for the size the system really set,
  // which may differ from n.
  send_buffer_size_ = 0;
  return SetOption(SO_SNDBUF, n);
}

bool Socket::GetOption(int option, int32_t* value) {
  if (handle_ == INVALID_SOCKET) {
    last_error_ = WSAENOTSOCK;
    return false;
  }
  int size = sizeof *value;
  if (getsockopt(handle_, SOL_SOCKET, option, reinterpret_cast<char*>(value), &size) == 0) return true;
  last_error_ = WSAGetLastError();
  return false;
}

bool Socket::SetOption(int option, int32_t value) {
  if (handle_ == INVALID_SOCKET) {
    last_error_ = WSAENOTSOCK;
    return false;
  }
  if (setsockopt(handle_, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) == 0) return true;
  last_error_ = WSAGetLastError();
  return false;
}

String Socket::GetErrorText() const { return WinsockErrorText(last_error_); }
