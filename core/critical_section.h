// CriticalSection: the process's one lock type, a thin wrapper with a try-enter and a timed try-enter.
#pragma once
#include "core/platform.h"

// Recursive, as Windows critical sections are: the owning thread may enter again and
// must leave as often. Built initialised; deleted with the object.
class CriticalSection {
public:
  CriticalSection() { Init(); }
  ~CriticalSection() { Delete(); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // Init of an initialised section and Delete of a deleted one do nothing.
  void Init();
  void Delete();
  void Enter();
  void Leave();
  // False when TryEnterCriticalSection is not bound or another thread holds the section.
  bool TryEnter();
  // False at once when TryEnterCriticalSection is not bound. Otherwise tries, with a 1 ms
  // sleep between tries, until it enters (true) or at least the given milliseconds have
  // passed since the first try (false); 0 tries once.
  bool TryEnterFor(unsigned milliseconds);

private:
  CRITICAL_SECTION section_;
  bool initialised_ = false;
};

// Holds a section from construction to the end of the scope.
class CriticalSectionLock {
public:
  explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~CriticalSectionLock() { section_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
  CriticalSection& section_;
};

// Binds TryEnterCriticalSection from kernel32 (absent on old Windows); the start-up does it once.
void BindTryEnterCriticalSection();
// Empties the slot: TryEnter and TryEnterFor then give false.
void UnbindTryEnterCriticalSection();
