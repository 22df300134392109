// Socket's receive and send loops, the pending-byte count and the peer-close poll.
#include "net/socket.h"

#include <algorithm>
#include <cstring>

#include "core/cstring.h"
#include "system/ticks.h"

namespace {

int SendOrSendTo(SOCKET handle, const char* data, int n, const sockaddr_in* to) {
  if (to == nullptr) return send(handle, data, n, 0);
  return sendto(handle, data, n, 0, reinterpret_cast<const sockaddr*>(to), sizeof *to);
}

// A send that cannot go on: the connection is gone and the socket is closed.
bool IsConnectionLost(int error) {
  switch (error) {
    case WSAENETDOWN:
    case WSAENETRESET:
    case WSAECONNABORTED:
    case WSAECONNRESET:
    case WSAETIMEDOUT:
    case WSAEHOSTUNREACH:
      return true;
    default:
      return false;
  }
}

// Receive's pauses while nothing arrives: 10, 15, 20 ms and so on, reaching 60 with the eleventh
// and staying there.
constexpr int kFirstWaitMs = 10;
constexpr int kWaitStepMs = 5;
constexpr int kLongestWaitMs = 60;
constexpr int kSmallSendPiece = 4096;

}  // namespace

SocketSendFunction socket_send_function = SendOrSendTo;

namespace {

enum class PeerEnd { kOpen, kClosed, kReset };

// How the peer ended the stream, seen without waiting. A reset is reported only to the
// first look (Linux, under Wine, clears it), so the caller keeps what it saw.
PeerEnd PollPeerEnd(SOCKET handle) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(handle, &readable);
  timeval poll = {0, 0};
  // A zero timeval makes select return at once. Readable means data or an ended stream, and the
  // peek below tells which without taking the byte from the queue.
  if (select(0, &readable, nullptr, nullptr, &poll) != 1) return PeerEnd::kOpen;
  char byte;
  int got = recv(handle, &byte, 1, MSG_PEEK);
  if (got > 0) return PeerEnd::kOpen;
  if (got == 0) return PeerEnd::kClosed;
  int error = WSAGetLastError();
  const bool reset = error == WSAENETRESET || error == WSAECONNABORTED || error == WSAECONNRESET || error == WSAEINVAL;
  return reset ? PeerEnd::kReset : PeerEnd::kOpen;
}

}  // namespace

bool IsSocketClosedByPeer(SOCKET handle) {
  return handle == INVALID_SOCKET || PollPeerEnd(handle) != PeerEnd::kOpen;
}

// A datagram socket has no stream that a peer could end, so only a missing handle counts.
bool Socket::IsPeerClosed() {
  if (IsDatagram()) return handle_ == INVALID_SOCKET;
  return IsSocketClosedByPeer(handle_);
}

int Socket::BytesAvailable() {
  if (!IsDatagram() && (state_ & kSocketConnected) == 0) {
    last_error_ = WSAENOTCONN;
    return -1;
  }
  u_long pending = 0;
  if (ioctlsocket(handle_, FIONREAD, &pending) != 0) {
    last_error_ = WSAGetLastError();
    // Later receives on a stream socket are then refused at once instead of failing here again.
    state_ &= ~kSocketConnected;
    return -1;
  }
  return static_cast<int>(std::min<u_long>(pending, 0x7fffffff));
}

// One recvfrom. The sender is recorded for datagram sockets only, and only on success, so a
// failure keeps the previous one; an empty datagram returns 0 but still updates it.
int Socket::ReceivePiece(char* target, int count, int flags) {
  int receiveFlags = ((flags & kReceivePeek) ? MSG_PEEK : 0) | ((flags & kReceiveOutOfBand) ? MSG_OOB : 0);
  sockaddr_in from = {};
  int fromSize = sizeof from;
  bool datagram = IsDatagram();
  int got = recvfrom(handle_, target, count, receiveFlags, datagram ? reinterpret_cast<sockaddr*>(&from) : nullptr,
                     datagram ? &fromSize : nullptr);
  if (got < 0) {
    last_error_ = WSAGetLastError();
  } else if (datagram) {
    memcpy(sender_address_.bytes, &from.sin_addr, 4);
    sender_port_ = ntohs(from.sin_port);
  }
  return got;
}

int Socket::Receive(void* buffer, int n, int flags) {
  if (buffer == nullptr || n < 1 || n > kReceiveMaxBytes) {
    last_error_ = WSAEINVAL;
    return 0;
  }
  String* text = (flags & kReceiveIntoString) ? static_cast<String*>(buffer) : nullptr;
  // The String is emptied before the connection is checked, so it is also empty after a refusal
  // with WSAENOTCONN.
  if (text != nullptr && (flags & kReceiveAppend) == 0) text->Free();
  if (!IsDatagram() && (state_ & kSocketConnected) == 0) {
    last_error_ = WSAENOTCONN;
    return 0;
  }
  // Cleared so that a short count with error 0 means an ordinary stop, not a failure.
  last_error_ = 0;
  uint32_t start = GetTickCount();
  int piece = GetReceiveBufferSize();
  int wait = kFirstWaitMs;
  int total = 0;
  for (;;) {
    // Asking first keeps recvfrom from blocking, which is what lets this loop keep its own
    // time-out on a blocking socket.
    int pending = BytesAvailable();
    if (pending < 0) break;
    if (pending > 0) {
      // With 10000 bytes pending, n = 6000 and a piece of 4096, the first round takes 4096 and the
      // second the remaining 1904.
      int count = std::min({pending, n, piece});
      char* target = text ? text->TryGrowBy(count) : static_cast<char*>(buffer) + total;
      if (target == nullptr) {
        last_error_ = ERROR_NOT_ENOUGH_MEMORY;
        break;
      }
      int got = ReceivePiece(target, count, flags);
      // TryGrowBy lengthened the text by count; this takes back what did not arrive. Length 100
      // grown by 50 with 20 received gives 150 - 50 + 20 = 120, and an error gives 100 again.
      if (text != nullptr) text->SetLength(text->Length() - count + std::max(got, 0));
      if (got <= 0) break;
      total += got;
      // Windows' FIONREAD counts every queued datagram, but one recvfrom takes one: without
      // fill a datagram socket stops after it, so two datagrams never run together.
      if ((flags & kReceiveFill) == 0 && (got >= pending || IsDatagram())) break;
      n -= got;
      if (n == 0) break;
      wait = kFirstWaitMs;
      continue;
    }
    if (flags & kReceiveNoWait) break;
    // Looked at only when nothing is pending, and counted from the start of the call, not from the
    // last byte. A time-out of 0 gives up at the first empty look; a negative one becomes a huge
    // unsigned wait.
    if (TicksSince(start) >= static_cast<uint32_t>(receive_timeout_)) {
      last_error_ = WSAETIMEDOUT;
      break;
    }
    if (!IsDatagram() && (state_ & kSocketConnected) == 0) {
      if (last_error_ == 0) last_error_ = WSAENOTCONN;
      break;
    }
    // Polled only after nothing was pending, and a byte that arrived meanwhile counts as open, so
    // queued data is read before the end is reported.
    const PeerEnd end = handle_ == INVALID_SOCKET ? PeerEnd::kClosed
                        : IsDatagram()            ? PeerEnd::kOpen
                                                  : PollPeerEnd(handle_);
    if (end != PeerEnd::kOpen) {
      // Both ends give 10054; after a reset nothing more can be received, and the state
      // says so, so that a reader can tell a cut stream from a finished one.
      last_error_ = WSAECONNRESET;
      if (end == PeerEnd::kReset) state_ &= ~kSocketConnected;
      break;
    }
    SleepMs(wait);
    wait = std::min(wait + kWaitStepMs, kLongestWaitMs);
  }
  return total;
}

// After false, the bytes that did arrive are in the buffer and gone from the stream, but their
// number is lost. More than kReceiveMaxBytes gives false without receiving.
bool Socket::Read(void* buffer, int32_t n) { return Receive(buffer, n, kReceiveFill) == n; }

// Loops until all bytes are handed over, as one send may take only part of them. A length of 0 is
// refused, so SendString gives false for an empty String.
bool Socket::Send(const void* data, int n) {
  if (data != nullptr && n == kSendText) n = StrLenA(static_cast<const char*>(data));
  if (data == nullptr || n <= 0) {
    last_error_ = WSAEINVAL;
    return false;
  }
  if (!IsDatagram() && (state_ & kSocketWritable) == 0) {
    last_error_ = WSAENOTCONN;
    return false;
  }
  int piece = GetSendBufferSize();
  bool shrunk = false;
  const char* next = static_cast<const char*>(data);
  sockaddr_in remote = MakeSocketAddress(remote_address_, remote_port_);
  const sockaddr_in* to = IsDatagram() ? &remote : nullptr;
  for (;;) {
    int sent = socket_send_function(handle_, next, std::min(piece, n), to);
    if (sent > 0) {
      next += sent;
      n -= sent;
      if (n == 0) return true;
      continue;
    }
    last_error_ = sent == 0 ? kSocketErrorUnknown : WSAGetLastError();
    // A full buffer on a socket not flagged non-blocking is waited out here; a non-blocking one
    // leaves the loop for FinishFailedSend.
    if (last_error_ == WSAEWOULDBLOCK && (flags_ & kSocketNonBlocking) == 0) {
      SleepMs(kFirstWaitMs);
      continue;
    }
    // Short of buffer space, the send is retried once with pieces of 4096 bytes and a send buffer
    // to match. A second WSAENOBUFS ends it, and if the option cannot be set, FinishFailedSend
    // judges that error instead.
    if (last_error_ == WSAENOBUFS && piece > kSmallSendPiece && !shrunk) {
      shrunk = true;
      piece = kSmallSendPiece;
      if (!SetSendBufferSize(kSmallSendPiece)) break;
      last_error_ = WSAENOBUFS;
      continue;
    }
    break;
  }
  return FinishFailedSend();
}

// A lost connection closes the handle, so Create is needed before the next use. Other errors clear
// only the writable bit: the handle stays open and data can still be received.
bool Socket::FinishFailedSend() {
  if (last_error_ == WSAEWOULDBLOCK) return true;
  if (IsConnectionLost(last_error_)) {
    int32_t error = last_error_;
    Close();
    last_error_ = error;
    return false;
  }
  state_ &= ~kSocketWritable;
  return false;
}

bool Socket::SendString(const String& s) { return Send(s.Data(), s.Length()); }

bool Socket::Write(const void* data, int32_t n) { return Send(data, n); }
