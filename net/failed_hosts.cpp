// The failed-host cache behind its own lock.
#include "net/failed_hosts.h"

#include "core/critical_section.h"
#include "core/date_time.h"
#include "core/hash_table.h"
#include "core/init_order.h"

// Remembers host names that failed, each with the time of its failure, in one table that every
// function here uses under one lock. Recording a name moves it to the newest end, so the table
// stays in order of failure time. The purge relies on that order to stop at the first young entry.
VQ_ELEMENT_TYPE_NAME(DateTime, "class DateTime")

namespace {

constexpr int kFirstSize = 25;
constexpr double kCrowdedRatio = 4.0;
constexpr double kGrowthFactor = 2.5;

struct FailedHosts {
  CriticalSection lock;
  HashTable<DateTime, String> table;
};

__attribute__((init_priority(VQ_INIT_NET))) FailedHosts failed_hosts;

// A failure exactly 60 minutes old has expired.
bool IsExpired(const DateTime& failed) { return failed.MinutesBeforeNow() >= kFailedHostMinutes; }

}  // namespace

bool IsRecentFailedHost(const String& key) {
  CriticalSectionLock hold(failed_hosts.lock);
  if (failed_hosts.table.count == 0) return false;
  auto* entry = failed_hosts.table.Find(key);
  if (entry == nullptr) return false;
  if (!IsExpired(entry->value)) return true;
  failed_hosts.table.RemoveEntry(entry);
  return false;
}

void RecordFailedHost(const String& key) {
  CriticalSectionLock hold(failed_hosts.lock);
  HashTable<DateTime, String>& table = failed_hosts.table;
  table.SizeIfNoBuckets(kFirstSize);
  // Oldest first, up to the first entry that is still young.
  while (table.Oldest() != nullptr && IsExpired(table.Oldest()->value)) table.RemoveFirst();
  table.GrowIfCrowded(kCrowdedRatio, kGrowthFactor);
  auto* entry = table.FindOrAdd(key);
  if (entry == nullptr) return;
  // A name that failed before is found at its old place; without the move, its new time would stop
  // the purge ahead of older entries.
  table.MoveToNewest(entry);
  entry->value = DateTime::NowLocal();
}

void ClearFailedHosts() {
  CriticalSectionLock hold(failed_hosts.lock);
  failed_hosts.table.Clear();
}
