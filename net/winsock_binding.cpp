// Winsock bound at its first call: the import slots of the network client's Winsock calls, filled from the system folder.
//
// The client's calls go through the import slots (__imp__name@bytes) that winsock2.h's
// declarations name. These slots are the program's own: each starts at a stub that binds
// every slot from ws2_32.dll of the system folder and then jumps on through its own slot. So
// the program's import table does not name ws2_32, which would otherwise be found by the
// loader's search before the program could restrict it.
#include "core/platform.h"

#include "core/fatal.h"
#include "system/dynamic_library.h"

namespace {

void BindWinsock();

// Jumps on through the slot once the binding has filled it; the caller's arguments and
// return address are untouched, so one stub serves every signature.
template <void** Slot> __attribute__((naked)) void BindingStub() {
  asm volatile("call %P0\n\tjmp *%P1" : : "i"(BindWinsock), "i"(Slot));
}

}  // namespace

// Each slot under its import name, starting at its stub; and the function's own name as a
// jump through the slot, for the code that takes the function's address.
#define VQ_WINSOCK_SLOT(name, bytes)                                                         \
  extern "C" void* winsock_slot_##name asm("__imp__" #name "@" #bytes);                      \
  void* winsock_slot_##name = reinterpret_cast<void*>(&BindingStub<&winsock_slot_##name>);   \
  asm(".text\n.globl _" #name "@" #bytes "\n_" #name "@" #bytes ":\n\tjmp *__imp__" #name "@" #bytes);
VQ_WINSOCK_SLOT(WSACleanup, 0)
VQ_WINSOCK_SLOT(WSAGetLastError, 0)
VQ_WINSOCK_SLOT(WSASetLastError, 4)
VQ_WINSOCK_SLOT(WSAStartup, 8)
VQ_WINSOCK_SLOT(bind, 12)
VQ_WINSOCK_SLOT(closesocket, 4)
VQ_WINSOCK_SLOT(connect, 12)
VQ_WINSOCK_SLOT(gethostbyname, 4)
VQ_WINSOCK_SLOT(gethostname, 8)
VQ_WINSOCK_SLOT(getsockopt, 20)
VQ_WINSOCK_SLOT(htons, 4)
VQ_WINSOCK_SLOT(ioctlsocket, 12)
VQ_WINSOCK_SLOT(ntohs, 4)
VQ_WINSOCK_SLOT(recv, 16)
VQ_WINSOCK_SLOT(recvfrom, 24)
VQ_WINSOCK_SLOT(select, 20)
VQ_WINSOCK_SLOT(send, 16)
VQ_WINSOCK_SLOT(sendto, 24)
VQ_WINSOCK_SLOT(setsockopt, 20)
VQ_WINSOCK_SLOT(shutdown, 8)
VQ_WINSOCK_SLOT(socket, 12)
#undef VQ_WINSOCK_SLOT

namespace {

struct WinsockSlot {
  const char* name;
  void** slot;
};

const WinsockSlot kWinsockSlots[] = {
    {"WSACleanup", &winsock_slot_WSACleanup},   {"WSAGetLastError", &winsock_slot_WSAGetLastError},
    {"WSASetLastError", &winsock_slot_WSASetLastError}, {"WSAStartup", &winsock_slot_WSAStartup},
    {"bind", &winsock_slot_bind},               {"closesocket", &winsock_slot_closesocket},
    {"connect", &winsock_slot_connect},         {"gethostbyname", &winsock_slot_gethostbyname},
    {"gethostname", &winsock_slot_gethostname}, {"getsockopt", &winsock_slot_getsockopt},
    {"htons", &winsock_slot_htons},             {"ioctlsocket", &winsock_slot_ioctlsocket},
    {"ntohs", &winsock_slot_ntohs},             {"recv", &winsock_slot_recv},
    {"recvfrom", &winsock_slot_recvfrom},       {"select", &winsock_slot_select},
    {"send", &winsock_slot_send},               {"sendto", &winsock_slot_sendto},
    {"setsockopt", &winsock_slot_setsockopt},   {"shutdown", &winsock_slot_shutdown},
    {"socket", &winsock_slot_socket},
};

// Two threads that bind at once write the same addresses. The last error is the caller's:
// WSAGetLastError's first call must still report the failure before it.
void BindWinsock() {
  DWORD lastError = GetLastError();
  HMODULE library = LoadLibraryWithFlags("ws2_32.dll", kLoadFromSystemFolder);
  for (const WinsockSlot& entry : kWinsockSlots) {
    void* address = nullptr;
    // Every Windows has these; a system without them leaves the program no network and
    // no way to go on with the call it was making.
    if (!GetProcFromModule(library, entry.name, &address)) FatalError("Winsock (ws2_32.dll) is not usable.");
    *entry.slot = address;
  }
  SetLastError(lastError);
}

}  // namespace
