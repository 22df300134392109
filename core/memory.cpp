// Out-of-memory handling: the failure handler, the retrying reallocators, operator new, the release registry.
#include "core/memory.h"

#include "core/platform.h"
#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>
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

void AppendStackWords(char* report, int size) {
  volatile DWORD markers[2] = {0x11223344, 0x55667788};
  const volatile DWORD* word = markers;
  // The words above the markers are the older frames of this thread's stack.
  asm volatile("" : "+r"(word));
  int used = int(strlen(report));
  for (int i = 0; i < kStackWords && used < size - 10; ++i) {
    report[used++] = (i % 8 == 0) ? '\r' : ' ';
    used += _snprintf(report + used, size - used, "%08lX", static_cast<unsigned long>(word[i]));
  }
  report[used < size ? used : size - 1] = 0;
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

// Allocation of objects: the failure handler decides between another try and std::bad_alloc.
void* operator new(size_t size) {
  for (;;) {
    void* block = malloc(NonZero(size));
    if (block) return block;
    if (!failure_handler || failure_handler(size) != 1) throw std::bad_alloc();
  }
}

void* operator new[](size_t size) { return operator new(size); }

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}

void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
