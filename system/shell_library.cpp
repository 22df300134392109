// The shell32 and shlwapi functions the program calls, bound at first use.
#include "system/shell_library.h"

#include "system/dynamic_library.h"

namespace {

using PathCanonicalizeFn = BOOL(WINAPI*)(wchar_t*, const wchar_t*);
using PathIsRootFn = BOOL(WINAPI*)(const wchar_t*);
using FileOperationFn = int(WINAPI*)(SHFILEOPSTRUCTW*);
using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int);
using ShellExecuteAFn = HINSTANCE(WINAPI*)(HWND, const char*, const char*, const char*, const char*, int);
using BrowseForFolderFn = PIDLIST_ABSOLUTE(WINAPI*)(BROWSEINFOW*);
using PathFromIdListFn = BOOL(WINAPI*)(PCIDLIST_ABSOLUTE, wchar_t*);
using SpecialFolderLocationFn = HRESULT(WINAPI*)(HWND, int, PIDLIST_ABSOLUTE*);
using GetMallocFn = HRESULT(WINAPI*)(IMalloc**);

// Kept until the process ends: the bound slots point into them.
constinit SystemLibrary shlwapi("shlwapi.dll");
constinit SystemLibrary shell32("shell32.dll");
// Each slot caches the address of one function as a plain pointer. The wrapper that uses it
// supplies the DLL, the export name and the function type, and the three must agree, since the
// cast checks nothing.
constinit void* pathCanonicalizeSlot = nullptr;
constinit void* pathIsRootSlot = nullptr;
constinit void* fileOperationSlot = nullptr;
constinit void* shellExecuteSlot = nullptr;
constinit void* shellExecuteASlot = nullptr;
constinit void* browseForFolderSlot = nullptr;
constinit void* pathFromIdListSlot = nullptr;
constinit void* specialFolderLocationSlot = nullptr;
constinit void* getMallocSlot = nullptr;

}  // namespace

// Gives FALSE when the function cannot be bound, and then out is not written. PathCanonicalizeW
// takes no size, so out needs room for MAX_PATH units.
BOOL ShellPathCanonicalizeW(wchar_t* out, const wchar_t* path) {
  auto call = BoundEntry<PathCanonicalizeFn>(shlwapi, "PathCanonicalizeW", &pathCanonicalizeSlot);
  return call != nullptr && call(out, path);
}

BOOL ShellPathIsRootW(const wchar_t* path) {
  auto call = BoundEntry<PathIsRootFn>(shlwapi, "PathIsRootW", &pathIsRootSlot);
  return call != nullptr && call(path);
}

// Here 0 means success, so an unbound function has to answer with a nonzero code.
int ShellFileOperationW(SHFILEOPSTRUCTW* operation) {
  auto call = BoundEntry<FileOperationFn>(shell32, "SHFileOperationW", &fileOperationSlot);
  return call != nullptr ? call(operation) : ERROR_CALL_NOT_IMPLEMENTED;
}

// ShellExecuteW reports success with a value above 32, so the null for an unbound function reads
// as a failure to callers who test that way.
HINSTANCE ShellExecuteBoundW(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* folder, int show) {
  auto call = BoundEntry<ShellExecuteFn>(shell32, "ShellExecuteW", &shellExecuteSlot);
  return call != nullptr ? call(window, verb, file, parameters, folder, show) : nullptr;
}

// Null also stands for a cancelled dialog, so callers cannot tell the two apart. A returned item
// list is the caller's to free with CoTaskMemFree.
PIDLIST_ABSOLUTE ShellBrowseForFolderW(BROWSEINFOW* info) {
  auto call = BoundEntry<BrowseForFolderFn>(shell32, "SHBrowseForFolderW", &browseForFolderSlot);
  return call != nullptr ? call(info) : nullptr;
}

// path needs room for MAX_PATH units, as the function is told no size; it stays untouched when the
// binding fails.
BOOL ShellGetPathFromIdListW(PCIDLIST_ABSOLUTE item, wchar_t* path) {
  auto call = BoundEntry<PathFromIdListFn>(shell32, "SHGetPathFromIDListW", &pathFromIdListSlot);
  return call != nullptr && call(item, path);
}

// On E_NOTIMPL item is not written, so callers should test the result before they use or free it.
HRESULT ShellGetSpecialFolderLocation(HWND owner, int folder, PIDLIST_ABSOLUTE* item) {
  auto call = BoundEntry<SpecialFolderLocationFn>(shell32, "SHGetSpecialFolderLocation", &specialFolderLocationSlot);
  return call != nullptr ? call(owner, folder, item) : E_NOTIMPL;
}

// A successful call hands out an allocator reference that the caller releases.
HRESULT ShellGetMalloc(IMalloc** allocator) {
  auto call = BoundEntry<GetMallocFn>(shell32, "SHGetMalloc", &getMallocSlot);
  return call != nullptr ? call(allocator) : E_NOTIMPL;
}

// Has a slot separate from the W form because the two exports take different text types.
HINSTANCE ShellExecuteBoundA(HWND window, const char* verb, const char* file, const char* parameters,
                             const char* folder, int show) {
  auto call = BoundEntry<ShellExecuteAFn>(shell32, "ShellExecuteA", &shellExecuteASlot);
  return call != nullptr ? call(window, verb, file, parameters, folder, show) : nullptr;
}
