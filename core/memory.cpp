// Out-of-memory handling: the failure handler, the retrying reallocators, operator new, the release registry.
#include "core/memory.h"

#include "core/platform.h"
#include "core/fatal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <cstring>
#include <new>

namespace {

AllocationFailureHandler failure_handler = nullptr;
const char* memory_advice = nullptr;
bool memory_exhausted = false;

constexpr int kReallocAttempts = 100;
constexpr int kReportSize = 2048;
constexpr int kStackWords = 80;
const char kDefaultAdvice[] = "Make sure the hard drive is not full.";

// msvcrt's realloc frees the block and gives null for a size of 0.
size_t NonZero(size_t size) { return size ? size : 1; }

// Word i upward from the first marker: the markers, then the older frames of this thread's
// stack. It is copied by ReadProcessMemory and only inside the stack's committed region (which
// ends at the stack's base), so that words past the stack read as 0 instead of faulting, and
// no object is read past its end.
DWORD StackWord(const volatile DWORD* first, uintptr_t end, int i) {
  uintptr_t at = reinterpret_cast<uintptr_t>(first) + uintptr_t(i) * sizeof(DWORD);
  DWORD word = 0;
  if (at + sizeof word > end) return 0;
  if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(at), &word, sizeof word, nullptr)) return 0;
  return word;
}

void AppendStackWords(char* report, int size) {
  volatile DWORD markers[2] = {0x11223344, 0x55667788};
  MEMORY_BASIC_INFORMATION region = {};
  uintptr_t end = 0;
  if (VirtualQuery(const_cast<DWORD*>(markers), &region, sizeof region) == sizeof region) {
    end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
  }
  int used = int(strlen(report));
  for (int i = 0; i < kStackWords && used < size - 10; ++i) {
    report[used++] = (i % 8 == 0) ? '\r' : ' ';
    used += _snprintf(report + used, size - used, "%08lX", static_cast<unsigned long>(StackWord(markers, end, i)));
  }
  report[used < size ? used : size - 1] = 0;
}

// One loop for every form of operator new: the failure handler decides between another try
// and std::bad_alloc. An alignment of 0 is the allocator's own.
void* AllocateObject(size_t size, size_t alignment) {
  for (;;) {
    void* block = alignment == 0 ? malloc(NonZero(size)) : _aligned_malloc(NonZero(size), alignment);
    if (block) return block;
    if (!failure_handler || failure_handler(size) != 1) throw std::bad_alloc();
  }
}

void* AllocateObjectOrNull(size_t size, size_t alignment) noexcept {
  try {
    return AllocateObject(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void InstallOutOfMemoryHandler() { failure_handler = OutOfMemoryHandler; }

AllocationFailureHandler SetAllocationFailureHandler(AllocationFailureHandler handler) {
  AllocationFailureHandler old = failure_handler;
  failure_handler = handler;
  return old;
}

int OutOfMemoryHandler(size_t requested) {
  if (ReleaseMemoryOnDemand()) return 1;
  char report[kReportSize];
  // size_t is 32 bits here, and msvcrt has no "z" size prefix.
  _snprintf(report, kReportSize, "%s.\r\nAdvice: %s\r\nRequested size = %u (0x%08X)\r\n\r\nStack contents:",
            "Out Of Memory", memory_advice ? memory_advice : "", unsigned(requested), unsigned(requested));
  report[kReportSize - 1] = 0;
  AppendStackWords(report, kReportSize);
  FatalError(report);
}

void SetDefaultMemoryAdvice() { memory_advice = kDefaultAdvice; }
void SetMemoryAdvice(const char* text) { memory_advice = text; }
const char* GetMemoryAdvice() { return memory_advice; }

bool IsMemoryExhausted() { return memory_exhausted; }
void SetMemoryExhausted(bool exhausted) { memory_exhausted = exhausted; }

void* ReallocOrDie(void* block, size_t size) {
  for (int attempt = 1; attempt <= kReallocAttempts; ++attempt) {
    void* result = realloc(block, NonZero(size));
    if (result) return result;
    if (attempt == kReallocAttempts) EmergencyRelease();
    if (!failure_handler || failure_handler(size) == 0) break;
  }
  ThrowBadAlloc(size);
}

void* ReallocOrNull(void* block, size_t size) {
  for (int attempt = 1; attempt <= kReallocAttempts; ++attempt) {
    void* result = realloc(block, NonZero(size));
    if (result) return result;
    if (attempt == kReallocAttempts || !ReleaseMemoryOnDemand()) break;
  }
  return nullptr;
}

void ThrowBadAlloc(size_t size) {
  EmergencyRelease();
  if (failure_handler) failure_handler(size);
  throw std::bad_alloc();
}

// Allocation of objects, over-aligned ones included, all through AllocateObject.
void* operator new(size_t size) { return AllocateObject(size, 0); }
void* operator new[](size_t size) { return AllocateObject(size, 0); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateObjectOrNull(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateObjectOrNull(size, 0); }

void* operator new(size_t size, std::align_val_t alignment) { return AllocateObject(size, size_t(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateObject(size, size_t(alignment)); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateObjectOrNull(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateObjectOrNull(size, size_t(alignment));
}

void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }

// Over-aligned blocks come from _aligned_malloc, which only _aligned_free may free.
void operator delete(void* block, std::align_val_t) noexcept { _aligned_free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { _aligned_free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { _aligned_free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { _aligned_free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(block); }
