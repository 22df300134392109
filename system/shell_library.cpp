// The shell32 and shlwapi functions the program calls, bound at first use.
#include "system/shell_library.h"

#include "system/dynamic_library.h"

namespace {

using PathCanonicalizeFn = BOOL(WINAPI*)(wchar_t*, const wchar_t*);
using PathIsRootFn = BOOL(WINAPI*)(const wchar_t*);
using FileOperationFn = int(WINAPI*)(SHFILEOPSTRUCTW*);
using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int);

// Kept until the process ends: the bound slots point into them.
constinit SystemLibrary shlwapi("shlwapi.dll");
constinit SystemLibrary shell32("shell32.dll");
constinit void* pathCanonicalizeSlot = nullptr;
constinit void* pathIsRootSlot = nullptr;
constinit void* fileOperationSlot = nullptr;
constinit void* shellExecuteSlot = nullptr;

}  // namespace

BOOL ShellPathCanonicalizeW(wchar_t* out, const wchar_t* path) {
  auto call = BoundEntry<PathCanonicalizeFn>(shlwapi, "PathCanonicalizeW", &pathCanonicalizeSlot);
  return call != nullptr && call(out, path);
}

BOOL ShellPathIsRootW(const wchar_t* path) {
  auto call = BoundEntry<PathIsRootFn>(shlwapi, "PathIsRootW", &pathIsRootSlot);
  return call != nullptr && call(path);
}

int ShellFileOperationW(SHFILEOPSTRUCTW* operation) {
  auto call = BoundEntry<FileOperationFn>(shell32, "SHFileOperationW", &fileOperationSlot);
  return call != nullptr ? call(operation) : ERROR_CALL_NOT_IMPLEMENTED;
}

HINSTANCE ShellExecuteBoundW(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* folder, int show) {
  auto call = BoundEntry<ShellExecuteFn>(shell32, "ShellExecuteW", &shellExecuteSlot);
  return call != nullptr ? call(window, verb, file, parameters, folder, show) : nullptr;
}
