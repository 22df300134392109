// The optional system functions that the OS-information family binds by name. Kernel32's
// GetProductInfo, GetNativeSystemInfo, GetProcessTimes and the WOW64 redirection switches
// are looked up through system/kernel32_functions.h, like every other optional kernel32 function.
#pragma once
#include "core/platform.h"

// Each slot is null while its function is missing. The table is bound once, by a
// static object at start-up or by the first use before it, on the start-up thread.
struct OsEntryPoints {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  using WineGetVersionFn = const char*(CDECL*)();
  using SetThreadExecutionStateFn = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
  using GetModuleFileNameExFn = DWORD(WINAPI*)(HANDLE, HMODULE, wchar_t*, DWORD);

  void* rtlGetVersion = nullptr;               // ntdll
  void* wineGetVersion = nullptr;              // ntdll, only under Wine
  void* setThreadExecutionState = nullptr;     // kernel32
  void* getModuleFileNameEx = nullptr;         // kernel32, else psapi
};

// The process-wide table, bound on the first call. Tests may empty a slot and restore it.
OsEntryPoints& GetOsEntryPoints();
