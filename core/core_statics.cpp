// The core library's static objects, built in this order before the program's main function.
#include "core/core_statics.h"

#include "core/init_order.h"
#include "core/memory.h"

#include "core/platform.h"
#include "core/char_classes.h"
#include "core/entry_points.h"
#include "core/list.h"
#include "core/thread_registry.h"

namespace {

// msvcrt exports _set_new_mode, but mingw-w64's import library lacks it.
void* crt_set_new_mode = nullptr;
const EntryPoint kCrtEntryPoints[] = {{"_set_new_mode", &crt_set_new_mode, true}};

void SetCrtNewMode(int mode) {
  BindEntryPoints(GetModuleHandleW(L"msvcrt.dll"), kCrtEntryPoints, 1);
  if (crt_set_new_mode) reinterpret_cast<int(__cdecl*)(int)>(crt_set_new_mode)(mode);
}

struct CoreStartup {
  CoreStartup() { CoreLibraryInit(); }
};

__attribute__((init_priority(VQ_INIT_CORE))) CoreStartup core_startup;
__attribute__((init_priority(VQ_INIT_CORE))) List<AtFatalFunction> at_fatal_functions;

// Threads: the crash-exempt thread ids with their lock, then the main thread's id and the
// optional TryEnterCriticalSection.
__attribute__((init_priority(VQ_INIT_CORE))) ThreadIdSet crash_exempt_threads;

struct ThreadStartup {
  ThreadStartup() {
    RecordMainThreadId();
    BindTryEnterCriticalSection();
  }
};

__attribute__((init_priority(VQ_INIT_CORE))) ThreadStartup thread_startup;

}  // namespace

void CoreLibraryInit() {
  InstallOutOfMemoryHandler();
  // The C allocation functions report failure as null; only operator new calls the handler.
  SetCrtNewMode(0);
  SetDefaultMemoryAdvice();
  BindUser32CharFunctions();
}

void AddAtFatalFunction(AtFatalFunction function) { at_fatal_functions.Add(function); }

AtFatalFunction TakeFirstAtFatalFunction() {
  AtFatalFunction* first = at_fatal_functions.First();
  if (first == nullptr) return nullptr;
  AtFatalFunction function = *first;
  at_fatal_functions.RemoveFirst();
  return function;
}

ThreadIdSet& CrashExemptThreads() { return crash_exempt_threads; }
