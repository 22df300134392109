// Winsock's one start per process and the local host's names and address.
#include "net/network_startup.h"

#include <winsock2.h>

#include <cstdlib>

#include "system/dynamic_library.h"

namespace {

// Starts Winsock at the first call and records the local host's names and IPv4 address. The
// outcome is kept in network_status, and later calls return it without a new attempt, even after a
// failure. Names are read before the address because the lookup uses the host name.
// LocalNetworkHost hands out the shared record itself, which is filled only once NetworkStartup
// has run.
int network_status = kNetworkNotTried;
NetworkHost network_host;

void StopNetwork() {
  WSACleanup();
  network_host.name.Free();
  network_host.nameW.Free();
  network_host.canonicalName.Free();
}

void ReadHostNames() {
  char name[256] = {};
  // One byte less than the buffer is offered, so the zero-filled array stays terminated.
  if (gethostname(name, sizeof name - 1) == 0) network_host.name = name;
  // GetHostNameW exists from Windows 8 on.
  using GetHostNameWFunction = int(WSAAPI*)(wchar_t*, int);
  void* entry = nullptr;
  wchar_t wide[256] = {};
  // The function is looked up at run time, so its absence does not keep the program from loading.
  // If it is absent or fails, the narrow name is converted instead.
  if (GetProcFromModule(GetModuleHandleByName("ws2_32.dll"), "GetHostNameW", &entry) &&
      reinterpret_cast<GetHostNameWFunction>(entry)(wide, 255) == 0) {
    network_host.nameW.SetBytesW(wide);
  } else {
    int units = MultiByteToWideChar(CP_ACP, 0, network_host.name.TextA(), -1, wide, 256);
    // With length -1 the count includes the terminator: "host" converts to 5 units and 4 are
    // stored. A failed conversion returns 0 and stores an empty name.
    network_host.nameW.SetBytesW(wide, units > 0 ? units - 1 : 0);
  }
}

void KeepCanonicalName(const char* name) {
  String canonical(name);
  canonical.TrimSpaceA();
  for (int i = 0; i < canonical.Length(); ++i) {
    if (canonical.At(i) == ' ') canonical.At(i) = '.';
  }
  network_host.canonicalName.Take(canonical);
}

int ReadLocalAddress() {
  hostent* entry = gethostbyname(network_host.name.TextA());
  if (entry == nullptr) return kNetworkNoHostEntry;
  // Done before the address checks, so the canonical name is kept even when the address is then
  // refused.
  if (entry->h_name != nullptr) KeepCanonicalName(entry->h_name);
  if (entry->h_addrtype != AF_INET) return kNetworkNotIPv4;
  if (entry->h_length != 4) return kNetworkBadAddressLength;
  if (entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) return kNetworkNoHostEntry;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(entry->h_addr_list[0]);
  network_host.address.Set(bytes[0], bytes[1], bytes[2], bytes[3]);
  return kNetworkStarted;
}

}  // namespace

int NetworkStartup() {
  if (network_status != kNetworkNotTried) return network_status;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    network_status = kNetworkStartupFailed;
    return network_status;
  }
  // Registered only after a successful start, so the cleanup at exit matches exactly one
  // WSAStartup.
  atexit(StopNetwork);
  ReadHostNames();
  // A failure from here concerns the host entry only; Winsock stays started.
  network_status = ReadLocalAddress();
  return network_status;
}

const NetworkHost& LocalNetworkHost() { return network_host; }
