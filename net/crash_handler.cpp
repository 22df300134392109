// The process-wide crash filter: the crash record, the exception descriptions and the callback it hands a crash to.
#include "net/crash_handler.h"

#include "core/thread_registry.h"

namespace {

// Turns an unhandled exception into a CrashInfo record and lets one registered callback decide the
// filter's verdict. CrashFilter first turns away the cases that get no report, then copies the
// exception into process-wide storage and runs the callback, directly or, for a stack overflow, on
// a helper thread. The busy flag is set before that shared storage is written and cleared after
// the callback returns, so the record belongs to one report at a time. InstallCrashHandler has to
// run first, since without a callback exceptions go on to the system.
struct ExceptionDescription {
  uint32_t code;
  const char* text;
};

// Stops the table scan, so a lookup of this very value finds no row and gives null.
constexpr uint32_t kEndOfDescriptions = 0xFFFFFFFF;

constexpr ExceptionDescription kExceptionDescriptions[] = {
    {0xC0000005, "Illegal memory access."},
    {0xC000008C, "Array element is out of bounds."},
    {0x80000003, "Breakpoint encountered."},
    {0x80000002, "Misaligned memory access."},
    {0xC000008D, "One of the operands in a floating-point operation is denormal (too small to represent)."},
    {0xC000008E, "Floating-point division by zero."},
    {0xC000008F, "Floating-point operation cannot be represented exactly as a decimal fraction."},
    {0xC0000090, "Invalid floating point operation."},
    {0xC0000091, "The exponent of a floating-point operation is greater than the magnitude allowed by the corresponding type."},
    {0xC0000092, "The stack overflowed or underflowed as the result of a floating-point operation."},
    {0xC0000093, "The exponent of a floating-point operation is less than the magnitude allowed by the corresponding type."},
    {0xC000001D, "Invalid instruction executed."},
    {0xC0000006, "Failed to load page into physical memory."},
    {0xC0000094, "Integer divide by zero."},
    {0xC0000095, "Integer overflow."},
    {0xC0000026, "An exception handler returned an invalid disposition."},
    {0xC0000025, "Cannot continue after a noncontinuable exception occurred."},
    {0xC0000096, "Attempt to execute a privileged instruction."},
    {0x80000004, "Single step."},
    {0xC00000FD, "Stack overflow."},
    {0xC000013A, "Ctrl+C pressed."},
    {0x80000001, "Memory Allocated as PAGE_GUARD by VirtualAlloc() was accessed."},
    {0xC0000017, "Called by HeapAlloc() if you specify HEAP_GENERATE_EXCEPTIONS and there is no memory or heap corruption."},
    {0xC015000F, "The activation context being deactivated is not the most recently activated one."},
    {0xE06D7363, "An exception object thrown by the C++ runtime's throw statement."},
    {0x8007000E, "Out of memory."},
    {kEndOfDescriptions, nullptr},
};

constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kStackOverflow = 0xC00000FD;
// A stack overflow leaves the faulting thread a few pages at most; the report, the dialog and
// the post need far more, so they run on a thread of their own.
constexpr SIZE_T kReportThreadStack = 1024 * 1024;

// Process-wide, outside any stack frame: a stack overflow leaves the faulting frame no room.
CrashCallback crash_callback = nullptr;
// Stays set while the callback runs: an exception raised by the report itself goes to the system
// instead of starting a second report.
volatile uint8_t crash_report_busy = 0;
int crash_callback_result = 0;
DWORD crash_thread_id = 0;
CrashInfo* crash_info = nullptr;
EXCEPTION_RECORD crash_record;
CONTEXT crash_context;

// These codes go on to the next handler without a report. They have rows in the description table
// all the same, so a row there does not mean that the filter reports the code.
bool BelongsToDebuggerOrRuntime(uint32_t code) {
  return code == 0x80000003 || code == 0x80000004 || code == 0xC0000025 || code == 0xE06D7363;
}

void FillCrashInfo() {
  // Allocated for the first report and kept. Every field is written again below, so nothing of an
  // earlier report remains, and a callback that keeps the pointer sees the next report's values.
  if (crash_info == nullptr) crash_info = new CrashInfo();
  CrashInfo& info = *crash_info;
  info.code = crash_record.ExceptionCode;
  info.address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(crash_record.ExceptionAddress));
  info.text = nullptr;
  info.continuable = (crash_record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) != 0 ? 0 : 1;
  info.writeAccess = 0;
  info.dataAddress = 0;
  if (info.code == kAccessViolation) {
    // The parameters are read only as far as the record says they exist. The first is 0 for a
    // read, the second is the address touched: parameters 1 and 0x10 give writeAccess 1 and
    // dataAddress 0x10.
    if (crash_record.NumberParameters >= 1) info.writeAccess = crash_record.ExceptionInformation[0] != 0 ? 1 : 0;
    if (crash_record.NumberParameters >= 2) info.dataAddress = static_cast<uint32_t>(crash_record.ExceptionInformation[1]);
  }
  info.context = crash_context;
}

void RunCrashCallback() {
  FillCrashInfo();
  crash_callback_result = crash_callback(crash_info);
}

DWORD WINAPI CrashReportThread(void*) {
  RunCrashCallback();
  return 0;
}

// The helper thread is started from what is left of the faulting thread's stack; it needs
// little of it, and the faulting thread only waits.
[[noreturn]] void ReportStackOverflowAndEnd() {
  HANDLE thread = CreateThread(nullptr, kReportThreadStack, CrashReportThread, nullptr, 0, nullptr);
  // If the thread cannot be created, the process ends with the same exit code but without a
  // report. The callback's result does not matter on this path.
  if (thread != nullptr) WaitForSingleObject(thread, INFINITE);
  // Ends the process without running exit handlers or DLL detach code on the exhausted stack.
  TerminateProcess(GetCurrentProcess(), kStackOverflow);
  ExitProcess(kStackOverflow);
}

}  // namespace

LPTOP_LEVEL_EXCEPTION_FILTER InstallCrashHandler(CrashCallback callback) {
  // Stored before the filter goes in, so that a crash right after the installation already finds
  // its callback.
  crash_callback = callback;
  return SetUnhandledExceptionFilter(TopLevelExceptionFilter);
}

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pointers) { return CrashFilter(pointers); }

LONG CrashFilter(EXCEPTION_POINTERS* pointers) {
  if (pointers == nullptr || pointers->ExceptionRecord == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  if (BelongsToDebuggerOrRuntime(pointers->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  // An exempt thread's exception is accepted without a report. The debugger and runtime codes are
  // tested earlier, so they go on to the system even from such a thread.
  if (IsCrashExemptThread()) return EXCEPTION_EXECUTE_HANDLER;
  if (crash_callback == nullptr || crash_report_busy != 0) return EXCEPTION_CONTINUE_SEARCH;
  crash_report_busy = 1;
  crash_thread_id = GetCurrentThreadId();
  // Copied to static storage because the helper thread reads it too, and because a CONTEXT is too
  // large for a stack that has just overflowed.
  crash_record = *pointers->ExceptionRecord;
  crash_context = pointers->ContextRecord != nullptr ? *pointers->ContextRecord : CONTEXT{};
  // Does not return, so the thread id and the busy flag stay set until the process ends.
  if (crash_record.ExceptionCode == kStackOverflow) ReportStackOverflowAndEnd();
  RunCrashCallback();
  crash_thread_id = 0;
  crash_report_busy = 0;
  return crash_callback_result;
}

int LastCrashCallbackResult() { return crash_callback_result; }

DWORD ReportedThreadId() { return crash_thread_id != 0 ? crash_thread_id : GetCurrentThreadId(); }

const char* GetExceptionDescription(uint32_t code) {
  for (const ExceptionDescription* row = kExceptionDescriptions; row->code != kEndOfDescriptions; ++row) {
    if (row->code == code) return row->text;
  }
  return nullptr;
}
