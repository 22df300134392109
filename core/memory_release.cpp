// The memory-release registry: objects that give memory back when an allocation fails.
#include "core/memory.h"

#include "core/critical_section.h"
#include "core/fatal.h"
#include "core/hash_table.h"

namespace {

constexpr int kReleasePassLimit = 50000;
constexpr int kRegistrySize = 500;
constexpr double kCrowdedRatio = 4.0;
constexpr double kGrowthFactor = 2.5;
// The allocating thread waits on a release pass, so the pass waits this long for the lock at most.
constexpr unsigned kReleaseLockWait = 5;

int release_passes = 0;
// Outlives the registry, so that a member destroyed after it at exit finds it absent.
bool registry_destroyed = false;

// The members, keyed by address. Built on first use, which may come from another
// static object's constructor, so it can't be an ordinary static of this file.
class ReleaseRegistry {
public:
  ~ReleaseRegistry() { registry_destroyed = true; }
  HashTable<bool, void*> members;
  CriticalSection lock;
};

ReleaseRegistry* Registry() {
  static ReleaseRegistry registry;
  return registry_destroyed ? nullptr : &registry;
}

// Every member is asked, oldest first, also after one has freed something.
bool AskMembers(HashTable<bool, void*>& members) {
  bool freed = false;
  try {
    for (Bucket<bool, void*>* entry = members.Oldest(); entry != nullptr;) {
      Bucket<bool, void*>* newer = entry->newer;
      if (static_cast<MemoryReleaser*>(entry->key)->ReleaseMemory()) freed = true;
      entry = newer;
    }
  } catch (...) {
  }
  return freed;
}

}  // namespace

// A pass that can't have the lock in time frees nothing: walking the members while another
// thread registers one could follow a half-linked entry.
bool ReleaseMemoryOnDemand() {
  SetMemoryExhausted(true);
  if (++release_passes > kReleasePassLimit) return false;
  ReleaseRegistry* registry = Registry();
  if (registry == nullptr || !registry->lock.TryEnterFor(kReleaseLockWait)) return false;
  bool freed = AskMembers(registry->members);
  registry->lock.Leave();
  return freed;
}

void EmergencyRelease() {
  ReleaseRegistry* registry = Registry();
  if (registry == nullptr || !registry->lock.TryEnterFor(kReleaseLockWait)) return;
  registry->members.ForgetBuckets();
  registry->lock.Leave();
}

int ReleasePassCount() { return release_passes; }

MemoryReleaser::MemoryReleaser() { RegisterMemoryReleaser(this); }
MemoryReleaser::~MemoryReleaser() { UnregisterMemoryReleaser(this); }
bool MemoryReleaser::ReleaseMemory() { InternalFatalError(VQ_MODULE_THREAD, ThreadLines::kReleaseMemoryOfTheBase); }

void RegisterMemoryReleaser(MemoryReleaser* member) {
  ReleaseRegistry* registry = Registry();
  if (registry == nullptr) return;
  CriticalSectionLock hold(registry->lock);
  registry->members.SizeIfNoBuckets(kRegistrySize);
  registry->members.Set(member, true);
  registry->members.GrowIfCrowded(kCrowdedRatio, kGrowthFactor);
}

void UnregisterMemoryReleaser(MemoryReleaser* member) {
  ReleaseRegistry* registry = Registry();
  if (registry == nullptr) return;
  CriticalSectionLock hold(registry->lock);
  registry->members.RemoveEntry(registry->members.Find(member));
}
