// The crash report's text: cause, product, place, times, system, registers, modules and call stack.
#pragma once
#include "core/ptr_vector.h"
#include "core/stream.h"
#include "core/streng.h"
#include "core/string_buffer.h"
#include "net/crash_handler.h"
#include "net/process_modules.h"

// Who the report speaks for and whom the dialog names; the application fills it before a
// report is built (8-bit texts; an empty one counts as not set).
struct CrashReportProduct {
  String productName;
  String productVersion;
  String edition;
  String makerShortName;
  String supportAddress;
};
extern CrashReportProduct CrashProduct;

// Writes the report through out's stream and cuts out at its cursor. The process's modules
// are collected once and sorted by base address.
void BuildCrashReport(const CrashInfo* info, Streng* out);
// The same over a module list the caller collected (ascending by base address).
void WriteCrashReport(const CrashInfo* info, Vector<ProcessModule>& modules, Streng* out);

// The call-stack lines, through DBGHELP.DLL of the system folder; nothing when a required
// function is missing. Moves the walk's start into the caller after a call through a null
// pointer, so the context's EIP and EBP may change.
void WriteCallStack(CONTEXT* context, OutputStream* out);
// Most frames a call stack lists.
constexpr int kCallStackFrameLimit = 100;
