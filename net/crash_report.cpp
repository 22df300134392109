// The crash report's text: cause, product, place, times, system, registers, modules and call stack.
#include "net/crash_report.h"

#include <cstring>

#include "core/date_time.h"
#include "core/memory.h"
#include "core/thread_registry.h"
#include "system/command_line.h"
#include "system/dynamic_library.h"
#include "system/os_version.h"
#include "system/registry_key.h"
#include "system/ticks.h"

// Writes the crash report as plain text, section by section, into one stream. BuildCrashReport
// collects and sorts the modules, and WriteCrashReport then calls the section writers in the order
// the reader sees, from the cause to the call stack. A fatal-error record has a text instead of an
// exception, so the place and the registers are left out for it. The sections share line breaks:
// some end without one and rely on the next to begin with it, so moving or dropping a section
// changes the layout.
CrashReportProduct CrashProduct;

namespace {

using GetProcessTimesFn = BOOL(WINAPI*)(HANDLE, FILETIME*, FILETIME*, FILETIME*, FILETIME*);

bool IsFatalErrorRecord(const CrashInfo& info) { return info.code == kFatalErrorRecordCode; }

void WriteLine(OutputStream& out, const char* label, const String& value) {
  out.WriteTextA(label);
  out.WriteLineA(value);
}

void WriteHexLine(OutputStream& out, const char* label, uint32_t value) {
  out.WriteTextA(label);
  out.WriteHex32(value);
  out.WriteTextA("\r\n");
}

void WriteCause(const CrashInfo& info, OutputStream& out) {
  if (IsFatalErrorRecord(info)) {
    out.WriteManyA("Fatal error: ", info.text != nullptr ? info.text : "", "\r\n", nullptr);
    return;
  }
  out.WriteTextA("Exception: ");
  const char* description = GetExceptionDescription(info.code);
  // A code without a description leaves the line open; the line break that WriteProduct begins
  // with ends it.
  if (description != nullptr) out.WriteTwoTextsA(description, "\r\n");
}

// The pieces up to the first one that is not set.
void WriteProduct(OutputStream& out) {
  out.WriteTextA("\r\nProduct: ");
  const String* pieces[] = {&CrashProduct.productName, &CrashProduct.productVersion, &CrashProduct.edition};
  // A name and an edition without a version print the name alone, since the loop stops at the
  // empty version.
  for (int i = 0; i < 3 && pieces[i]->Length() > 0; ++i) {
    if (i > 0) out.WriteTextA(" ");
    out.WriteString(*pieces[i]);
  }
  out.WriteTextA("\r\n");
}

void WritePlace(const CrashInfo& info, Vector<ProcessModule>& modules, OutputStream& out) {
  WriteHexLine(out, "Exception code: ", info.code);
  WriteHexLine(out, "Address: ", info.address);
  // No module line appears when no module holds the address, as after a call through a null
  // pointer.
  for (int i = 0; i < modules.count; ++i) {
    if (modules.At(i).Holds(info.address)) WriteLine(out, "Module: ", modules.At(i).name);
  }
  if (info.code != 0xC0000005) return;
  out.WriteManyA("Read/write: ", info.writeAccess != 0 ? "write" : "read", "\r\n", nullptr);
  WriteHexLine(out, "Memory address: ", info.dataAddress);
}

// Joins the two halves into one count of 100-nanosecond units: 10,000,000 make a second and 10,000
// a millisecond, hence the divisors in WriteTimes.
int64_t FileTimeUnits(const FILETIME& time) {
  return static_cast<int64_t>((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

void WriteTimes(OutputStream& out) {
  HMODULE kernel = GetKernel32Handle();
  void* slot = nullptr;
  // Looked up at run time; if the function is missing or fails, the report just lacks this line.
  if (!GetProcFromModule(kernel, "GetProcessTimes", &slot)) return;
  FILETIME created, exited, kernelTime, userTime, now;
  if (!reinterpret_cast<GetProcessTimesFn>(slot)(GetCurrentProcess(), &created, &exited, &kernelTime, &userTime)) return;
  GetSystemTimeAsFileTime(&now);
  int64_t alive = (FileTimeUnits(now) - FileTimeUnits(created)) / 10000000;
  String since;
  // The creation time comes from the system clock, so a clock set back since then would give a
  // negative age; it is shown as zero.
  FormatDuration(since, alive > 0 ? alive : 0, 0);
  // The temporary strings live until the whole call ends, so their TextA pointers stay valid while
  // it writes. A kernel time of 25,000,000 units is passed on as 2500 ms.
  out.WriteManyA("Process/kernel/user time: ", since.TextA(), " / ", FormatDurationMs(FileTimeUnits(kernelTime) / 10000).TextA(),
                 " / ", FormatDurationMs(FileTimeUnits(userTime) / 10000).TextA(), "\r\n", nullptr);
}

void WriteSystem(OutputStream& out) {
  WriteLine(out, "OS: ", GetOsNameA(0));
  String browser;
  GetInternetExplorerVersion(browser);
  WriteLine(out, "IE: ", browser);
  String word, year;
  if (GetWordVersion(word, &year)) out.WriteManyA("Office: ", word.TextA(), " (", year.TextA(), ")\r\n", nullptr);
  char language[128] = {};
  // One byte less than the buffer is offered, so the last zero stays; if the call fails, the
  // language is empty.
  GetLocaleInfoA(GetThreadLocale(), LOCALE_SLANGUAGE, language, sizeof language - 1);
  out.WriteManyA("Language: ", language, "\r\n", nullptr);
  out.PrintfA("Locale: 0x%lX  Codepage: %u\r\n", static_cast<unsigned long>(GetUserDefaultLCID()), GetACP());
}

void WriteHistory(const CrashInfo& info, OutputStream& out) {
  // When this crash is itself the out-of-memory error, the line about a previous one would
  // mislead, so it is held back.
  bool reportsOutOfMemory = IsFatalErrorRecord(info) && info.text != nullptr && strstr(info.text, "Out Of Memory") != nullptr;
  if (IsMemoryExhausted() && !reportsOutOfMemory) out.WriteTextA("A previous out-of-memory condition occurred.\r\n");
  String arguments = GetCommandLineRestA();
  arguments.TrimSpaceA();
  if (arguments.Length() > 0) WriteLine(out, "Command line: ", arguments);
}

// Uses the register fields of the 32-bit x86 CONTEXT, so it compiles for that target only. Each
// register starts its own line and the last is left open for the next section's break.
void WriteRegisters(const CONTEXT& context, OutputStream& out) {
  out.WriteTextA("\r\nCPU Registers:\r\nFlags: ");
  out.WriteHex32(context.EFlags);
  const struct {
    const char* name;
    DWORD value;
  } general[] = {{"EAX", context.Eax}, {"EBX", context.Ebx}, {"ECX", context.Ecx}, {"EDX", context.Edx},
                 {"EDI", context.Edi}, {"ESI", context.Esi}, {"EIP", context.Eip}, {"EBP", context.Ebp},
                 {"ESP", context.Esp}},
    segment[] = {{"CS", context.SegCs}, {"DS", context.SegDs}, {"ES", context.SegEs},
                 {"FS", context.SegFs}, {"GS", context.SegGs}, {"SS", context.SegSs}};
  for (const auto& r : general) {
    out.WriteManyA("\r\n  ", r.name, ": ", nullptr);
    out.WriteHex32(r.value);
  }
  for (const auto& r : segment) {
    // The extra space lines up the two-letter names with the three-letter ones above.
    out.WriteManyA("\r\n   ", r.name, ": ", nullptr);
    out.WriteHex32(r.value);
  }
}

void WriteModules(Vector<ProcessModule>& modules, OutputStream& out) {
  if (modules.count == 0) return;
  out.WriteTextA("\r\n\r\nModules:\r\n");
  for (int i = 0; i < modules.count; ++i) {
    const ProcessModule& module = modules.At(i);
    out.WriteHex32(module.base);
    out.WriteTextA(" ");
    // The address of the module's last byte, not the one after it: base 0x00400000 with size
    // 0x5000 prints 00404FFF.
    out.WriteHex32(static_cast<uint32_t>(uint64_t(module.base) + module.size - 1));
    out.WriteTextA(" ");
    out.WriteLineA(module.path);
  }
}

}  // namespace

void WriteCrashReport(const CrashInfo* info, Vector<ProcessModule>& modules, Streng* out) {
  bool exception = !IsFatalErrorRecord(*info);
  WriteCause(*info, *out);
  WriteProduct(*out);
  if (exception) WritePlace(*info, modules, *out);
  out->PrintfA("Thread ID: %lu  Main Thread: %lu\r\n", static_cast<unsigned long>(ReportedThreadId()),
               static_cast<unsigned long>(GetMainThreadId()));
  WriteTimes(*out);
  WriteSystem(*out);
  WriteHistory(*info, *out);
  if (exception) WriteRegisters(info->context, *out);
  WriteModules(modules, *out);
  out->WriteTextA("\r\nCall Stack:\r\n");
  // WriteCallStack may change EIP and EBP, so it gets a copy and the caller's record stays as it
  // was. Fatal-error records come through here too, so their context matters although their
  // registers are not printed.
  CONTEXT context = info->context;
  WriteCallStack(&context, out);
  // Cuts off what the stream may still hold behind the cursor from a longer earlier text.
  out->TruncateAtCursor();
}

void BuildCrashReport(const CrashInfo* info, Streng* out) {
  PtrVector<ProcessModule> modules;
  // A failed collection only skips the sorting; the report is written either way.
  if (GetProcessModules(&modules, 0, nullptr)) SortProcessModules(&modules, false);
  WriteCrashReport(info, modules, out);
}
