// What the network tests share: the loopback servers' ports from tests/net/with_servers.sh,
// loopback addresses, and a String's bytes for comparisons.
#pragma once
#include "core/platform.h"

#include <cstdlib>
#include <string>

#include "core/string_buffer.h"
#include "net/ip_address.h"

inline std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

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
