// The crash-exempt thread set and the main thread's id.
#include "core/thread_registry.h"

namespace {

constexpr int kThreadIdBuckets = 50;

// Zero, which Windows gives to no thread, until RecordMainThreadId runs; before that IsMainThread
// is false on every thread.
DWORD main_thread_id = 0;

}  // namespace

bool ThreadIdSet::Contains(DWORD id) {
  if (!lock_.TryEnter()) return false;
  // Presence of the id is what counts; the stored bool is not read.
  bool found = ids_.Find(id) != nullptr;
  lock_.Leave();
  return found;
}

void ThreadIdSet::Add(DWORD id) {
  CriticalSectionLock hold(lock_);
  ids_.SizeIfNoBuckets(kThreadIdBuckets);
  ids_.Set(id, true);
}

void ThreadIdSet::Remove(DWORD id) {
  CriticalSectionLock hold(lock_);
  // For an id not in the set, Find's null goes to RemoveEntry.
  ids_.RemoveEntry(ids_.Find(id));
}

bool IsCrashExemptThread() { return CrashExemptThreads().Contains(GetCurrentThreadId()); }

DWORD GetMainThreadId() { return main_thread_id; }

bool IsMainThread() { return GetCurrentThreadId() == main_thread_id; }

void RecordMainThreadId() { main_thread_id = GetCurrentThreadId(); }
