// The crash report's call stack, walked by DBGHELP.DLL of the system folder.
#include "net/crash_report.h"

#include <dbghelp.h>

#include "system/dynamic_library.h"
#include "system/outside_call.h"

namespace {

using SymFromAddrFn = BOOL(WINAPI*)(HANDLE, DWORD64, DWORD64*, SYMBOL_INFO*);
using SymInitializeFn = BOOL(WINAPI*)(HANDLE, const char*, BOOL);
using StackWalk64Fn = BOOL(WINAPI*)(DWORD, HANDLE, HANDLE, STACKFRAME64*, void*, PREAD_PROCESS_MEMORY_ROUTINE64,
                                    PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64,
                                    PTRANSLATE_ADDRESS_ROUTINE64);
using SymSetOptionsFn = DWORD(WINAPI*)(DWORD);
using SymCleanupFn = BOOL(WINAPI*)(HANDLE);

// Entry points looked up in DBGHELP.DLL. They are valid only while the library stays loaded, so
// WriteCallStack makes its last call through them before Unload.
struct DbgHelpCalls {
  SymFromAddrFn symFromAddr = nullptr;
  SymInitializeFn symInitialize = nullptr;
  StackWalk64Fn stackWalk = nullptr;
  PFUNCTION_TABLE_ACCESS_ROUTINE64 functionTableAccess = nullptr;
  PGET_MODULE_BASE_ROUTINE64 moduleBase = nullptr;
  SymSetOptionsFn symSetOptions = nullptr;
  SymCleanupFn symCleanup = nullptr;
};

constexpr DWORD kSymbolOptions = 0x2006;  // SYMOPT_UNDNAME, SYMOPT_DEFERRED_LOADS, SYMOPT_INCLUDE_32BIT_MODULES
constexpr DWORD kMachineI386 = 0x14C;
constexpr int kSymbolNameLimit = 2000;

template <class Function> Function Bound(const DynamicLibrary& library, const char* name) {
  // The slot starts null, so an entry that GetProc does not fill comes back as null, which
  // BindDbgHelp tests for.
  void* slot = nullptr;
  library.GetProc(name, &slot);
  return reinterpret_cast<Function>(slot);
}

bool BindDbgHelp(const DynamicLibrary& library, DbgHelpCalls& calls) {
  calls.symFromAddr = Bound<SymFromAddrFn>(library, "SymFromAddr");
  calls.symInitialize = Bound<SymInitializeFn>(library, "SymInitialize");
  calls.stackWalk = Bound<StackWalk64Fn>(library, "StackWalk64");
  calls.functionTableAccess = Bound<PFUNCTION_TABLE_ACCESS_ROUTINE64>(library, "SymFunctionTableAccess64");
  calls.moduleBase = Bound<PGET_MODULE_BASE_ROUTINE64>(library, "SymGetModuleBase64");
  calls.symSetOptions = Bound<SymSetOptionsFn>(library, "SymSetOptions");
  calls.symCleanup = Bound<SymCleanupFn>(library, "SymCleanup");
  // Five entries are required for a walk. SymSetOptions and SymCleanup may be missing, so
  // WriteCallStack checks each of them before calling it.
  return calls.symFromAddr != nullptr && calls.symInitialize != nullptr && calls.stackWalk != nullptr &&
         calls.functionTableAccess != nullptr && calls.moduleBase != nullptr;
}

// A call through a null pointer stands at EIP 0 with the caller's frame still in EBP.
void StartInCallerAfterNullCall(CONTEXT* context) {
  if (context->Eip != 0) return;
  const DWORD* frame = reinterpret_cast<const DWORD*>(static_cast<uintptr_t>(context->Ebp));
  // Eight bytes cover the two values read below: in an x86 EBP frame the saved EBP lies at offset
  // 0 and the return address at offset 4. If they cannot be read, the context stays as it was.
  if (IsBadReadPtr(frame, 8)) return;
  context->Eip = frame[1];
  context->Ebp = frame[0];
}

// The upper-cased name of the first listed module that holds the address, then the symbol's
// name when DBGHELP finds one.
String FrameText(const DbgHelpCalls& calls, Vector<ProcessModule>& modules, uint32_t pc) {
  String text;
  for (int i = 0; i < modules.count; ++i) {
    if (!modules.At(i).Holds(pc)) continue;
    text = modules.At(i).name;
    text.MakeUpperA();
    break;
  }
  // SYMBOL_INFO ends in a one-character name array, so the name runs on into the extra 2000 bytes.
  // A plain char array has no alignment of its own, and the structure holds 64-bit fields.
  alignas(8) char buffer[sizeof(SYMBOL_INFO) + kSymbolNameLimit] = {};
  SYMBOL_INFO* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = kSymbolNameLimit;
  DWORD64 displacement = 0;
  BOOL found = FALSE;
  if (!CallGuarded([&] { found = calls.symFromAddr(GetCurrentProcess(), pc, &displacement, symbol); }) || !found) return text;
  if (IsBadReadPtr(symbol->Name, 1)) return text;
  // The length is bounded twice: a NameLen of 2500 is cut to 2000, and a NUL after 12 characters
  // then leaves 12 bytes to append.
  int length = static_cast<int>(symbol->NameLen < kSymbolNameLimit ? symbol->NameLen : kSymbolNameLimit);
  int ended = static_cast<int>(strnlen(symbol->Name, length));
  text.AppendCharA(' ');
  text.AppendBytes(symbol->Name, ended);
  return text;
}

void WalkFrames(const DbgHelpCalls& calls, CONTEXT* context, OutputStream* out) {
  // The walk is seeded with the program counter, frame and stack registers as flat addresses;
  // StackWalk64 then updates this same structure at each step.
  STACKFRAME64 frame = {};
  frame.AddrPC.Offset = context->Eip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context->Ebp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context->Esp;
  frame.AddrStack.Mode = AddrModeFlat;
  PtrVector<ProcessModule> modules;
  // The modules are listed once, before the loop, and every frame is looked up in that list.
  GetProcessModules(&modules, 0, nullptr);
  // The limit also ends a walk over a corrupt stack whose frames lead back to each other.
  for (int n = 0; n < kCallStackFrameLimit; ++n) {
    // A damaged stack can lead the walk astray inside DBGHELP: that ends the list, not the report.
    BOOL walked = FALSE;
    if (!CallGuarded([&] {
          walked = calls.stackWalk(kMachineI386, GetCurrentProcess(), GetCurrentThread(), &frame, context, nullptr,
                                   calls.functionTableAccess, calls.moduleBase, nullptr);
        }) ||
        !walked) {
      break;
    }
    if (frame.AddrPC.Offset == 0 || frame.AddrFrame.Offset == 0) break;
    uint32_t pc = static_cast<uint32_t>(frame.AddrPC.Offset);
    // Each line holds the frame address, the code address, and then the module and symbol text,
    // which may be empty.
    out->WriteHex32(static_cast<uint32_t>(frame.AddrFrame.Offset));
    out->WriteTextA(" ");
    out->WriteHex32(pc);
    out->WriteTextA(" ");
    out->WriteLineA(FrameText(calls, modules, pc));
  }
}

}  // namespace

// Writes nothing when DBGHELP or a required entry is missing. The context may be changed here, so
// it no longer reliably describes the crash afterwards.
void WriteCallStack(CONTEXT* context, OutputStream* out) {
  DynamicLibrary library;
  if (!library.Load("DBGHELP.DLL", kLoadFromSystemFolder)) return;
  DbgHelpCalls calls;
  if (BindDbgHelp(library, calls)) {
    // Options come before SymInitialize, because its TRUE argument enumerates the loaded modules
    // at once and deferred loading has to be in force by then.
    if (calls.symSetOptions != nullptr) calls.symSetOptions(kSymbolOptions);
    calls.symInitialize(GetCurrentProcess(), nullptr, TRUE);
    StartInCallerAfterNullCall(context);
    WalkFrames(calls, context, out);
    // Releases the symbol handler while its code is still loaded.
    if (calls.symCleanup != nullptr) calls.symCleanup(GetCurrentProcess());
  }
  library.Unload();
}
