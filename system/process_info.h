// Times of a process, ending the process at once, and readable-memory tests.
#pragma once
#include <cstdint>

#include "core/platform.h"

struct ProcessTimes {
  FILETIME creation = {};
  FILETIME exit = {};       // zero while the process runs
  uint64_t kernelMs = 0;
  uint64_t userMs = 0;
};

// GetProcessTimes of the process (the current one for null); false with last error 120
// when the system lacks the function, and out untouched on every failure.
bool GetProcessTimes(HANDLE process, ProcessTimes& out);
// ExitProcess without any clean-up of this program's own.
[[noreturn]] void ExitProcessNow(UINT code);
// True when size is positive, the pointer not null and the whole range readable.
bool IsReadableMemory(const void* pointer, int size);
