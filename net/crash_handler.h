// The process-wide crash filter: the crash record, the exception descriptions and the callback it hands a crash to.
#pragma once
#include <cstdint>

#include "core/platform.h"

// The code of a record that carries a fatal-error text instead of an exception.
constexpr uint32_t kFatalErrorRecordCode = 0xD1EB17CC;

// One static record, filled by the filter for each report and reused.
struct CrashInfo {
  uint32_t code = kFatalErrorRecordCode;
  uint32_t address = 0;      // the faulting instruction
  uint32_t dataAddress = 0;  // an access violation's failed read or write; else 0
  const char* text = nullptr;  // a fatal-error record's text
  uint8_t continuable = 1;
  uint8_t writeAccess = 0;  // an access violation that wrote
  CONTEXT context = {};
};

// Returns the filter's verdict: 1 ends the process quietly, 0 leaves the exception to the system.
using CrashCallback = int (*)(const CrashInfo* info);

// Stores the callback and installs TopLevelExceptionFilter; gives the filter installed before.
LPTOP_LEVEL_EXCEPTION_FILTER InstallCrashHandler(CrashCallback callback);
LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pointers);
// 0 (EXCEPTION_CONTINUE_SEARCH) or 1 (EXCEPTION_EXECUTE_HANDLER). A stack overflow's report
// runs on a helper thread with a stack of its own, and the process then ends with the
// exception's code.
LONG CrashFilter(EXCEPTION_POINTERS* pointers);
// The callback's last result (0 before any).
int LastCrashCallbackResult();
// The thread whose exception is being reported; the current thread outside a report. A stack
// overflow's report runs on another thread than the one that faulted.
DWORD ReportedThreadId();

// The table's text for the code, or null.
const char* GetExceptionDescription(uint32_t code);
