// The process's thread facts: the main thread's id and the set of thread ids exempt from crash reports.
#pragma once
#include "core/critical_section.h"
#include "core/hash_table.h"

// Thread ids under their own lock. Sized on first use; nothing in this program adds an id,
// and every thread that the Thread class starts is taken out as it is created, so that a
// recycled id is not exempt.
class ThreadIdSet {
public:
  // False also when the lock is not to be had at once: the crash filter asks on a faulting
  // thread and must not wait.
  bool Contains(DWORD id);
  void Add(DWORD id);
  void Remove(DWORD id);

private:
  CriticalSection lock_;
  HashTable<bool, unsigned int> ids_;
};

// The process's one set, a static object of the core library.
ThreadIdSet& CrashExemptThreads();
// The current thread's id is in the set.
bool IsCrashExemptThread();

// The id of the thread that ran the core library's static initializers.
DWORD GetMainThreadId();
bool IsMainThread();
// Called once by the start-up, on the thread that runs the static initializers.
void RecordMainThreadId();
