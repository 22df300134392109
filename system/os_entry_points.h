// The optional system functions that the OS-information family binds by name.
#pragma once
#include "core/platform.h"

// Each slot is null while its function is missing. The table is bound once, by a
// static object at start-up or by the first use before it, on the start-up thread.
struct OsEntryPoints {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  using WineGetVersionFn = const char*(CDECL*)();
  using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);
  using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
  using Wow64DisableFn = BOOL(WINAPI*)(void**);
  using Wow64RevertFn = BOOL(WINAPI*)(void*);
  using GetProcessTimesFn = BOOL(WINAPI*)(HANDLE, FILETIME*, FILETIME*, FILETIME*, FILETIME*);
  using SetThreadExecutionStateFn = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
  using GetModuleFileNameExFn = DWORD(WINAPI*)(HANDLE, HMODULE, wchar_t*, DWORD);

  void* rtlGetVersion = nullptr;               // ntdll
  void* wineGetVersion = nullptr;              // ntdll, only under Wine
  void* getProductInfo = nullptr;              // kernel32, Vista and later
  void* getNativeSystemInfo = nullptr;         // kernel32, XP and later
  void* wow64DisableFsRedirection = nullptr;   // kernel32, 64-bit capable systems
  void* wow64RevertFsRedirection = nullptr;    // kernel32
  void* getProcessTimes = nullptr;             // kernel32, NT only
  void* setThreadExecutionState = nullptr;     // kernel32
  void* getModuleFileNameEx = nullptr;         // kernel32, else psapi
};

// The process-wide table, bound on the first call. Tests may empty a slot and restore it.
OsEntryPoints& GetOsEntryPoints();
