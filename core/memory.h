// Memory exhaustion: allocations retry while registered objects give memory back, then end in the fatal report.
#pragma once
#include <cstddef>
#include <cstdint>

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

// Counts and sizes worked out in wider arithmetic saturate: a request past what a 32-bit
// process can hold then fails its allocation, which ends in the out-of-memory path, instead
// of wrapping around to a small block. The count is truncated toward zero.
inline int SaturatedCount(double n) {
  return n >= 2147483647.0 ? INT32_MAX : (n <= -2147483648.0 ? INT32_MIN : static_cast<int>(n));
}
// count elements of unit bytes each; 0 for a count <= 0.
inline size_t SaturatedBytes(int64_t count, size_t unit) {
  if (count <= 0) return 0;
  return static_cast<uint64_t>(count) > SIZE_MAX / unit ? SIZE_MAX : static_cast<size_t>(count) * unit;
}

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
