// The name servers of this machine, discovered from the registry and kept for an hour.
#pragma once
#include "core/pod_vector.h"
#include "net/ip_address.h"

// The servers named under HKEY_LOCAL_MACHINE: the VxD MSTCP "NameServer" (when
// "EnableDNS" is "1"), the VxD DHCP options, Tcpip\Parameters "DhcpNameServer", and only
// when these name none, the "NameServer" and "DhcpNameServer" of every Tcpip interface.
// Texts split at blanks, ',' and ';', duplicates and 0.0.0.0 dropped. The list is
// emptied first; true when any server was found. Unless forced, a discovery younger than
// an hour answers with its list.
bool DiscoverNameServers(PodVector<IP_Address>* list, bool force);
