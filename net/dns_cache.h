// The process-wide DNS caches: host names to addresses (the one filled), names to texts and
// addresses to names, each behind its own lock and emptied when memory runs short.
#pragma once
#include <cstdint>

#include "core/collection.h"
#include "net/ip_address.h"

// A cached value with the GetTickCount time it was stored.
template <class T> struct DNS_Cache_Data {
  uint32_t stamp = 0;
  T value{};
};

// Entries are fresh for an hour; the name-to-address cache keeps the newest 2500.
constexpr uint32_t kDnsCacheFreshMs = 3600000;
constexpr int kDnsCacheMaxEntries = 2500;
// Names of 1 to this many characters are cached; longer ones are not.
constexpr int kDnsCacheLongestName = 98;

// The address stored for the name (without case), moved to the newest end; without anyAge
// only an entry younger than an hour answers. False, out untouched, otherwise.
bool DnsCacheLookup(const char* name, IP_Address* out, bool anyAge);
// Stores or renews the name's address, then drops all but the newest 2500 entries.
void DnsCacheStore(const char* name, const IP_Address& address);
// Empties each cache whose lock can be had at once; true when any held entries.
bool ClearDnsCaches();
