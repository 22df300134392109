// Kernel32 functions that some Windows versions lack, looked up by name on first use.
#pragma once

#include "core/platform.h"

// The kernel32 functions bound by name instead of through the import table.
enum class Kernel32Function {
  GetTimeZoneInformationForYear,
  GetProductInfo,
  GetNativeSystemInfo,
  GetProcessTimes,
  Wow64DisableWow64FsRedirection,
  Wow64RevertWow64FsRedirection,
  TryEnterCriticalSection,
  BeginUpdateResourceW,
  UpdateResourceA,
  EndUpdateResourceA,
  MoveFileExW,
  GetFinalPathNameByHandleW,
  GetVolumeInformationW,
  GetFileInformationByHandleEx,
  GetDiskFreeSpaceExA,
};

// The function's address. A found address is kept for later calls (GetDiskFreeSpaceExA
// is looked up on every call); a missing one gives null with the last error 120 (not
// implemented) and is looked up again at the next call, so the caller takes its fallback.
void* FindKernel32Function(Kernel32Function function);

template <typename Function>
Function FindKernel32FunctionAs(Kernel32Function function) {
  return reinterpret_cast<Function>(FindKernel32Function(function));
}

// While held empty, the function reads as missing: for exercising the callers' fallbacks
// on a Windows that has it.
void HoldKernel32FunctionEmpty(Kernel32Function function, bool empty);
