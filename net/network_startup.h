// NetworkStartup: Winsock started once per process, with the local host's names and address.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"
#include "net/ip_address.h"

// Results of NetworkStartup.
constexpr int kNetworkStarted = 0;
constexpr int kNetworkStartupFailed = 1;
constexpr int kNetworkNoHostEntry = 3;
constexpr int kNetworkNotIPv4 = 4;
constexpr int kNetworkBadAddressLength = 5;
constexpr int kNetworkNotTried = 6;

// Starts Winsock 2.2 on the first call and learns the host names and the local address;
// WSACleanup is registered for process exit. Later calls give the first call's result.
int NetworkStartup();

// What NetworkStartup learnt (empty before it ran).
struct NetworkHost {
  String name;           // gethostname's 8-bit name
  String nameW;          // UTF-16: GetHostNameW when present, else the 8-bit name widened
  String canonicalName;  // the host entry's name, trimmed, blanks as '.'
  IP_Address address;    // the first address of the host entry
};
const NetworkHost& LocalNetworkHost();
