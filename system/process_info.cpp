// Times of a process, ending the process at once, and readable-memory tests.
#include "system/process_info.h"

#include "system/kernel32_functions.h"

namespace {

using GetProcessTimesFunction = BOOL(WINAPI*)(HANDLE, FILETIME*, FILETIME*, FILETIME*, FILETIME*);

// FILETIME counts 100-nanosecond steps.
uint64_t Milliseconds(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 10000;
}

}  // namespace

bool GetProcessTimes(HANDLE process, ProcessTimes& out) {
  auto getProcessTimes = FindKernel32FunctionAs<GetProcessTimesFunction>(Kernel32Function::GetProcessTimes);
  if (getProcessTimes == nullptr) return false;
  FILETIME creation, exit, kernel, user;
  if (!getProcessTimes(process ? process : GetCurrentProcess(), &creation, &exit, &kernel, &user)) return false;
  out.creation = creation;
  out.exit = exit;
  out.kernelMs = Milliseconds(kernel);
  out.userMs = Milliseconds(user);
  return true;
}

void ExitProcessNow(UINT code) { ExitProcess(code); }

// IsBadReadPtr probes the range under its own exception handler and answers for it.
bool IsReadableMemory(const void* pointer, int size) {
  return size > 0 && pointer != nullptr && !IsBadReadPtr(pointer, static_cast<UINT_PTR>(size));
}
