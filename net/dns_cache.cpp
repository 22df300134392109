// The DNS caches, their keys and their release when memory runs short.
#include "net/dns_cache.h"

#include "core/critical_section.h"
#include "core/hash_table.h"
#include "core/init_order.h"
#include "core/memory.h"
#include "core/platform.h"
#include "system/ticks.h"

VQ_ELEMENT_TYPE_NAME(DNS_Cache_Data<IP_Address>, "struct DNS_Cache_Data<struct IP_Address>")
VQ_ELEMENT_TYPE_NAME(DNS_Cache_Data<String>, "struct DNS_Cache_Data<class String>")

namespace {

template <class V, class K> struct DnsCache {
  CriticalSection lock;
  HashTable<DNS_Cache_Data<V>, K> table;

  // Empties the table when its lock is free at once; true when it held entries.
  bool TryEmpty() {
    if (!lock.TryEnter()) return false;
    bool held = table.count > 0;
    table.Clear();
    lock.Leave();
    return held;
  }
};

// Out of memory, the caches are emptied before the allocation is tried again.
class DnsCacheReleaser : public MemoryReleaser {
public:
  bool ReleaseMemory() override { return ClearDnsCaches(); }
};

__attribute__((init_priority(VQ_INIT_NET))) DnsCache<IP_Address, String> address_cache;
__attribute__((init_priority(VQ_INIT_NET))) DnsCache<String, String> text_cache;
__attribute__((init_priority(VQ_INIT_NET))) DnsCache<String, String> name_text_cache;
__attribute__((init_priority(VQ_INIT_NET))) DnsCache<String, IP_Address> reverse_cache;
__attribute__((init_priority(VQ_INIT_NET))) DnsCacheReleaser dns_cache_releaser;

// The lower-cased name; false for names the caches do not keep.
bool CacheKey(const char* name, String& key) {
  key = name;
  if (key.Length() < 1 || key.Length() > kDnsCacheLongestName) return false;
  key.MakeLowerA();
  return true;
}

}  // namespace

bool DnsCacheLookup(const char* name, IP_Address* out, bool anyAge) {
  String key;
  if (!CacheKey(name, key)) return false;
  CriticalSectionLock hold(address_cache.lock);
  DNS_Cache_Data<IP_Address>* entry = address_cache.table.FindAndTouch(key);
  if (entry == nullptr || (!anyAge && TicksSince(entry->stamp) >= kDnsCacheFreshMs)) return false;
  *out = entry->value;
  return true;
}

void DnsCacheStore(const char* name, const IP_Address& address) {
  String key;
  if (!CacheKey(name, key)) return;
  CriticalSectionLock hold(address_cache.lock);
  HashTable<DNS_Cache_Data<IP_Address>, String>& table = address_cache.table;
  table.SizeIfNoBuckets(kDnsCacheMaxEntries);
  auto* entry = table.FindOrAdd(key);
  if (entry == nullptr) return;
  table.MoveToNewest(entry);
  entry->value.value = address;
  entry->value.stamp = GetTickCount();
  if (table.count > kDnsCacheMaxEntries) table.RemoveFirstN(table.count - kDnsCacheMaxEntries);
}

bool ClearDnsCaches() {
  bool held = address_cache.TryEmpty();
  held = text_cache.TryEmpty() || held;
  held = name_text_cache.TryEmpty() || held;
  held = reverse_cache.TryEmpty() || held;
  return held;
}
