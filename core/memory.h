// Memory exhaustion: allocations retry while registered objects give memory back, then end in the fatal report.
#pragma once
#include <cstddef>

// Called by operator new after a failed allocation: 1 = try again; anything else
// makes the allocation throw std::bad_alloc.
using AllocationFailureHandler = int (*)(size_t requested);

// First step of the core library's start-up: the out-of-memory handler, new mode 0,
// the default advice, the optional user32 character functions.
void CoreLibraryInit();

void InstallOutOfMemoryHandler();
// Returns the handler it replaces; null removes the handler (allocations then throw at once).
AllocationFailureHandler SetAllocationFailureHandler(AllocationFailureHandler handler);
// 1 after a release pass freed something; otherwise reports "Out Of Memory" and ends the process.
int OutOfMemoryHandler(size_t requested);

void SetDefaultMemoryAdvice();
// The text is not copied: it must live as long as the process.
void SetMemoryAdvice(const char* text);
const char* GetMemoryAdvice();

bool IsMemoryExhausted();
void SetMemoryExhausted(bool exhausted);

// Reallocation that never returns null: up to 100 attempts with the failure
// handler between them, then ThrowBadAlloc. A size of 0 is taken as 1.
void* ReallocOrDie(void* block, size_t size);
// Up to 100 attempts while release passes free memory; null after that, the block untouched.
void* ReallocOrNull(void* block, size_t size);
// Empties the release registry, calls the failure handler once more, then throws std::bad_alloc.
[[noreturn]] void ThrowBadAlloc(size_t size);

// One pass over the release registry; true when a member freed something.
bool ReleaseMemoryOnDemand();
// Makes the registry forget its members without freeing anything.
void EmergencyRelease();
// Calls of ReleaseMemoryOnDemand so far; after 50000 the members are no longer asked.
int ReleasePassCount();

// An object that can give memory back on demand; it is registered while it lives.
class MemoryReleaser {
public:
  MemoryReleaser();
  virtual ~MemoryReleaser();
  MemoryReleaser(const MemoryReleaser&) = delete;
  MemoryReleaser& operator=(const MemoryReleaser&) = delete;
  // True when it freed something. Every member overrides it.
  virtual bool ReleaseMemory();
};

void RegisterMemoryReleaser(MemoryReleaser* member);
void UnregisterMemoryReleaser(MemoryReleaser* member);
