// Winsock bound at run time from the system folder: the import slots of the functions net/ calls.
//
// The callers are compiled against the SDK's declarations, which call through the import
// slots "__imp__name@bytes". Defining those slots here keeps WS2_32 out of a program's import
// table (the loader would look for it beside the program before the program can restrict
// the search): each slot starts at a stub that binds every slot on the first call, then
// goes on through its own. A Winsock that cannot be bound leaves every slot at a stub that
// fails as Winsock fails when it is not started.
#include "core/platform.h"

#include <winsock2.h>

#include "system/dynamic_library.h"

namespace {

// Holds one function pointer per Winsock call and moves it from a forwarding stub in lazy to its
// final target, either the library's entry or a failing function from unbound. The first call
// through a stub goes to Resolved, which runs BindWinsock and then reads the slot again, so that
// same call already reaches the final target. BindWinsock fills all nineteen bindable slots from
// one name table or hands them all to LeaveUnbound, so real and failing functions are not mixed.
// The two byte-order slots take no part in this.
void BindWinsock();

// The slot comes in by reference and is read after BindWinsock has replaced its value. Taken by
// value it would still hold the lazy stub that is calling, and that stub would call itself without
// end.
template <class Function> Function Resolved(Function& slot) {
  BindWinsock();
  return slot;
}

// Serves both htons and ntohs, because swapping two bytes twice gives the value back. Port 8080 is
// 0x1F90: the shifts give 0x1F and 0x1F9000, their union is 0x1F901F, and the cast keeps the low
// 16 bits, 0x901F. It needs no library, so it works whether or not Winsock can be bound.
u_short WSAAPI SwapShort(u_short value) { return u_short((value >> 8) | (value << 8)); }

}  // namespace

// The stubs each slot starts at; their bodies follow the slots.
namespace lazy {
int WSAAPI WSAStartup(WORD version, LPWSADATA data);
int WSAAPI WSACleanup();
int WSAAPI WSAGetLastError();
void WSAAPI WSASetLastError(int error);
int WSAAPI bind(SOCKET s, const sockaddr* name, int length);
int WSAAPI closesocket(SOCKET s);
int WSAAPI connect(SOCKET s, const sockaddr* name, int length);
hostent* WSAAPI gethostbyname(const char* name);
int WSAAPI gethostname(char* name, int length);
int WSAAPI getsockopt(SOCKET s, int level, int option, char* value, int* length);
int WSAAPI ioctlsocket(SOCKET s, __LONG32 command, u_long* argument);
int WSAAPI recv(SOCKET s, char* buffer, int length, int flags);
int WSAAPI recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
int WSAAPI select(int count, fd_set* read, fd_set* write, fd_set* except, const PTIMEVAL timeout);
int WSAAPI send(SOCKET s, const char* buffer, int length, int flags);
int WSAAPI sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
int WSAAPI setsockopt(SOCKET s, int level, int option, const char* value, int length);
int WSAAPI shutdown(SOCKET s, int how);
SOCKET WSAAPI socket(int family, int type, int protocol);
}  // namespace lazy

extern "C" {
// The asm label gives the variable the exact symbol name of a 32-bit stdcall import; the number
// after @ is the bytes of arguments, here a WORD widened to 4 plus a 4-byte pointer. decltype ties
// each slot to the SDK's signature, so a stub that differs does not compile. A function's address
// is a constant, so the slots are filled before any constructor runs.
decltype(&::WSAStartup) winsockStartup __asm__("__imp__WSAStartup@8") = lazy::WSAStartup;
decltype(&::WSACleanup) winsockCleanup __asm__("__imp__WSACleanup@0") = lazy::WSACleanup;
decltype(&::WSAGetLastError) winsockGetLastError __asm__("__imp__WSAGetLastError@0") = lazy::WSAGetLastError;
decltype(&::WSASetLastError) winsockSetLastError __asm__("__imp__WSASetLastError@4") = lazy::WSASetLastError;
decltype(&::bind) winsockBind __asm__("__imp__bind@12") = lazy::bind;
decltype(&::closesocket) winsockCloseSocket __asm__("__imp__closesocket@4") = lazy::closesocket;
decltype(&::connect) winsockConnect __asm__("__imp__connect@12") = lazy::connect;
decltype(&::gethostbyname) winsockGetHostByName __asm__("__imp__gethostbyname@4") = lazy::gethostbyname;
decltype(&::gethostname) winsockGetHostName __asm__("__imp__gethostname@8") = lazy::gethostname;
decltype(&::getsockopt) winsockGetSockOpt __asm__("__imp__getsockopt@20") = lazy::getsockopt;
// Points at the swap from the start and is absent from kWinsockSlots, so binding never touches it;
// the same holds for ntohs.
decltype(&::htons) winsockHtons __asm__("__imp__htons@4") = SwapShort;
decltype(&::ioctlsocket) winsockIoctlSocket __asm__("__imp__ioctlsocket@12") = lazy::ioctlsocket;
decltype(&::ntohs) winsockNtohs __asm__("__imp__ntohs@4") = SwapShort;
decltype(&::recv) winsockRecv __asm__("__imp__recv@16") = lazy::recv;
decltype(&::recvfrom) winsockRecvFrom __asm__("__imp__recvfrom@24") = lazy::recvfrom;
decltype(&::select) winsockSelect __asm__("__imp__select@20") = lazy::select;
decltype(&::send) winsockSend __asm__("__imp__send@16") = lazy::send;
decltype(&::sendto) winsockSendTo __asm__("__imp__sendto@24") = lazy::sendto;
decltype(&::setsockopt) winsockSetSockOpt __asm__("__imp__setsockopt@20") = lazy::setsockopt;
decltype(&::shutdown) winsockShutdown __asm__("__imp__shutdown@8") = lazy::shutdown;
decltype(&::socket) winsockSocket __asm__("__imp__socket@12") = lazy::socket;
}

namespace lazy {
// Each stub here passes its arguments on unchanged to whatever its slot holds after binding. Later
// calls go through the slot directly and skip the stub, unless the caller had read the slot before
// it was replaced.
int WSAAPI WSAStartup(WORD version, LPWSADATA data) { return Resolved(winsockStartup)(version, data); }
int WSAAPI WSACleanup() { return Resolved(winsockCleanup)(); }
int WSAAPI WSAGetLastError() { return Resolved(winsockGetLastError)(); }
void WSAAPI WSASetLastError(int error) { Resolved(winsockSetLastError)(error); }
int WSAAPI bind(SOCKET s, const sockaddr* name, int length) { return Resolved(winsockBind)(s, name, length); }
int WSAAPI closesocket(SOCKET s) { return Resolved(winsockCloseSocket)(s); }
int WSAAPI connect(SOCKET s, const sockaddr* name, int length) { return Resolved(winsockConnect)(s, name, length); }
hostent* WSAAPI gethostbyname(const char* name) { return Resolved(winsockGetHostByName)(name); }
int WSAAPI gethostname(char* name, int length) { return Resolved(winsockGetHostName)(name, length); }
int WSAAPI getsockopt(SOCKET s, int level, int option, char* value, int* length) {
  return Resolved(winsockGetSockOpt)(s, level, option, value, length);
}
int WSAAPI ioctlsocket(SOCKET s, __LONG32 command, u_long* argument) {
  return Resolved(winsockIoctlSocket)(s, command, argument);
}
int WSAAPI recv(SOCKET s, char* buffer, int length, int flags) { return Resolved(winsockRecv)(s, buffer, length, flags); }
int WSAAPI recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
  return Resolved(winsockRecvFrom)(s, buffer, length, flags, from, fromLength);
}
int WSAAPI select(int count, fd_set* read, fd_set* write, fd_set* except, const PTIMEVAL timeout) {
  return Resolved(winsockSelect)(count, read, write, except, timeout);
}
int WSAAPI send(SOCKET s, const char* buffer, int length, int flags) { return Resolved(winsockSend)(s, buffer, length, flags); }
int WSAAPI sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
  return Resolved(winsockSendTo)(s, buffer, length, flags, to, toLength);
}
int WSAAPI setsockopt(SOCKET s, int level, int option, const char* value, int length) {
  return Resolved(winsockSetSockOpt)(s, level, option, value, length);
}
int WSAAPI shutdown(SOCKET s, int how) { return Resolved(winsockShutdown)(s, how); }
SOCKET WSAAPI socket(int family, int type, int protocol) { return Resolved(winsockSocket)(family, type, protocol); }
}  // namespace lazy

// What an unbound Winsock answers: every call fails with WSASYSNOTREADY.
namespace unbound {
// Returns the code itself, as WSAStartup reports failure by its result and not through
// WSAGetLastError; data is left unwritten.
int WSAAPI WSAStartup(WORD, LPWSADATA) { return WSASYSNOTREADY; }
int WSAAPI WSAGetLastError() { return WSASYSNOTREADY; }
// Drops the value, so WSAGetLastError goes on answering WSASYSNOTREADY even after a caller has set
// another code.
void WSAAPI WSASetLastError(int) {}
// The digit is the number of parameters. Under stdcall the callee removes the arguments from the
// stack, so a slot needs a function with the same argument size; bind and connect can share
// Failed3 because their signatures are equal.
int WSAAPI Failed0() { return SOCKET_ERROR; }
int WSAAPI Failed1(SOCKET) { return SOCKET_ERROR; }
int WSAAPI Failed3(SOCKET, const sockaddr*, int) { return SOCKET_ERROR; }
hostent* WSAAPI gethostbyname(const char*) { return nullptr; }
int WSAAPI gethostname(char*, int) { return SOCKET_ERROR; }
int WSAAPI getsockopt(SOCKET, int, int, char*, int*) { return SOCKET_ERROR; }
int WSAAPI ioctlsocket(SOCKET, __LONG32, u_long*) { return SOCKET_ERROR; }
// Not 0, which a caller would read as the peer closing the connection in order.
int WSAAPI recv(SOCKET, char*, int, int) { return SOCKET_ERROR; }
int WSAAPI recvfrom(SOCKET, char*, int, int, sockaddr*, int*) { return SOCKET_ERROR; }
// Not 0, which would mean that the timeout ran out; the three sets stay as the caller filled them.
int WSAAPI select(int, fd_set*, fd_set*, fd_set*, const PTIMEVAL) { return SOCKET_ERROR; }
int WSAAPI send(SOCKET, const char*, int, int) { return SOCKET_ERROR; }
int WSAAPI sendto(SOCKET, const char*, int, int, const sockaddr*, int) { return SOCKET_ERROR; }
int WSAAPI setsockopt(SOCKET, int, int, const char*, int) { return SOCKET_ERROR; }
int WSAAPI shutdown(SOCKET, int) { return SOCKET_ERROR; }
SOCKET WSAAPI socket(int, int, int) { return INVALID_SOCKET; }
}  // namespace unbound

namespace {

// Must cover each slot that has a lazy stub. One left out would keep that stub, and since
// BindWinsock returns at once when bound is set, Resolved would hand the stub back to itself and
// the call would recurse without end.
void LeaveUnbound() {
  winsockStartup = unbound::WSAStartup;
  winsockCleanup = unbound::Failed0;
  winsockGetLastError = unbound::WSAGetLastError;
  winsockSetLastError = unbound::WSASetLastError;
  winsockBind = unbound::Failed3;
  winsockCloseSocket = unbound::Failed1;
  winsockConnect = unbound::Failed3;
  winsockGetHostByName = unbound::gethostbyname;
  winsockGetHostName = unbound::gethostname;
  winsockGetSockOpt = unbound::getsockopt;
  winsockIoctlSocket = unbound::ioctlsocket;
  winsockRecv = unbound::recv;
  winsockRecvFrom = unbound::recvfrom;
  winsockSelect = unbound::select;
  winsockSend = unbound::send;
  winsockSendTo = unbound::sendto;
  winsockSetSockOpt = unbound::setsockopt;
  winsockShutdown = unbound::shutdown;
  winsockSocket = unbound::socket;
}

// The slots in the order of kWinsockExports.
void** const kWinsockSlots[] = {
    reinterpret_cast<void**>(&winsockStartup),      reinterpret_cast<void**>(&winsockCleanup),
    reinterpret_cast<void**>(&winsockGetLastError), reinterpret_cast<void**>(&winsockSetLastError),
    reinterpret_cast<void**>(&winsockBind),         reinterpret_cast<void**>(&winsockCloseSocket),
    reinterpret_cast<void**>(&winsockConnect),      reinterpret_cast<void**>(&winsockGetHostByName),
    reinterpret_cast<void**>(&winsockGetHostName),  reinterpret_cast<void**>(&winsockGetSockOpt),
    reinterpret_cast<void**>(&winsockIoctlSocket),  reinterpret_cast<void**>(&winsockRecv),
    reinterpret_cast<void**>(&winsockRecvFrom),     reinterpret_cast<void**>(&winsockSelect),
    reinterpret_cast<void**>(&winsockSend),         reinterpret_cast<void**>(&winsockSendTo),
    reinterpret_cast<void**>(&winsockSetSockOpt),   reinterpret_cast<void**>(&winsockShutdown),
    reinterpret_cast<void**>(&winsockSocket),
};
// Name i is stored into slot i, so the two lists must be changed together: index 4 is "bind" here
// and winsockBind there.
const char* const kWinsockExports[] = {
    "WSAStartup", "WSACleanup", "WSAGetLastError", "WSASetLastError", "bind",     "closesocket", "connect",
    "gethostbyname", "gethostname", "getsockopt", "ioctlsocket", "recv", "recvfrom", "select", "send",
    "sendto", "setsockopt", "shutdown", "socket",
};
constexpr int kWinsockExportCount = int(sizeof kWinsockExports / sizeof kWinsockExports[0]);
// Compares only the counts, 19 and 19. Two names in swapped places would still compile and send
// calls to the wrong function.
static_assert(sizeof kWinsockSlots / sizeof kWinsockSlots[0] == kWinsockExportCount);

// The entries are found first and stored together, so that no slot is ever empty. Two
// threads that both make a first call bind alike: each slot is one aligned word, and every
// writer writes the same entry into it.
void BindWinsock() {
  static constinit bool bound = false;
  if (bound) return;
  void* found[kWinsockExportCount] = {};
  ProcTableRow rows[kWinsockExportCount + 1] = {};
  for (int i = 0; i < kWinsockExportCount; ++i) rows[i] = {kWinsockExports[i], &found[i], false};
  // On success the library is not freed, because the slots point into its code from then on.
  HMODULE module = LoadLibraryWithFlags("ws2_32.dll", kLoadFromSystemFolder);
  if (module != nullptr && ResolveProcTable(module, rows)) {
    for (int i = 0; i < kWinsockExportCount; ++i) *kWinsockSlots[i] = found[i];
  } else {
    LeaveUnbound();
  }
  // Set last, and after failure as well: a library that could not be loaded is not tried again by
  // later calls.
  bound = true;
}

}  // namespace
