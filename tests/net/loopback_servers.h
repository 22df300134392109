// What the network tests share about the loopback servers their wrappers start: ports from
// the environment, loopback addresses, counts in server logs.
#pragma once
#include <cstdlib>
#include <string>

#include "core/platform.h"
#include "net/ip_address.h"

// The port in the environment variable; 0 when it is not set.
inline int PortOf(const char* name) {
  char value[16] = {};
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? atoi(value) : 0;
}

inline IP_Address Loopback(uint8_t last) {
  IP_Address address;
  address.Set(127, 0, 0, last);
  return address;
}

// How often the part stands in the text, overlapping ones included.
inline int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}
