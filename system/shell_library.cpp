// The shell32 and shlwapi functions the program calls, bound at first use.
#include "system/shell_library.h"

#include "system/dynamic_library.h"

namespace {

using PathCanonicalizeFn = BOOL(WINAPI*)(wchar_t*, const wchar_t*);
using PathIsRootFn = BOOL(WINAPI*)(const wchar_t*);
using FileOperationFn = int(WINAPI*)(SHFILEOPSTRUCTW*);
using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int);
using ShellExecuteAFn = HINSTANCE(WINAPI*)(HWND, const char*, const char*, const char*, const char*, int);

struct ShellSlots {
  void* pathCanonicalize = nullptr;
  void* pathIsRoot = nullptr;
  void* fileOperation = nullptr;
  void* shellExecute = nullptr;
  void* shellExecuteA = nullptr;
};

constinit ShellSlots slots;
constinit bool slotsBound = false;
// Kept until the process ends: the bound slots point into them.
constinit HMODULE shlwapiModule = nullptr;
constinit HMODULE shell32Module = nullptr;

const ShellSlots& Slots() {
  if (!slotsBound) {
    slotsBound = true;
    const ProcTableRow shlwapiRows[] = {
        {"PathCanonicalizeW", &slots.pathCanonicalize, true},
        {"PathIsRootW", &slots.pathIsRoot, true},
        {nullptr, nullptr, false},
    };
    const ProcTableRow shell32Rows[] = {
        {"SHFileOperationW", &slots.fileOperation, true},
        {"ShellExecuteW", &slots.shellExecute, true},
        {"ShellExecuteA", &slots.shellExecuteA, true},
        {nullptr, nullptr, false},
    };
    shlwapiModule = LoadLibraryWithFlags("shlwapi.dll", kLoadFromSystemFolder);
    ResolveProcTable(shlwapiModule, shlwapiRows);
    shell32Module = LoadLibraryWithFlags("shell32.dll", kLoadFromSystemFolder);
    ResolveProcTable(shell32Module, shell32Rows);
  }
  return slots;
}

template <class Fn>
Fn Bound(void* slot) {
  if (slot == nullptr) SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return reinterpret_cast<Fn>(slot);
}

}  // namespace

BOOL ShellPathCanonicalizeW(wchar_t* out, const wchar_t* path) {
  auto call = Bound<PathCanonicalizeFn>(Slots().pathCanonicalize);
  return call != nullptr && call(out, path);
}

BOOL ShellPathIsRootW(const wchar_t* path) {
  auto call = Bound<PathIsRootFn>(Slots().pathIsRoot);
  return call != nullptr && call(path);
}

int ShellFileOperationW(SHFILEOPSTRUCTW* operation) {
  auto call = Bound<FileOperationFn>(Slots().fileOperation);
  return call != nullptr ? call(operation) : ERROR_CALL_NOT_IMPLEMENTED;
}

HINSTANCE ShellExecuteBoundW(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* folder, int show) {
  auto call = Bound<ShellExecuteFn>(Slots().shellExecute);
  return call != nullptr ? call(window, verb, file, parameters, folder, show) : nullptr;
}

HINSTANCE ShellExecuteBoundA(HWND window, const char* verb, const char* file, const char* parameters,
                             const char* folder, int show) {
  auto call = Bound<ShellExecuteAFn>(Slots().shellExecuteA);
  return call != nullptr ? call(window, verb, file, parameters, folder, show) : nullptr;
}
