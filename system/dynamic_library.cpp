// Libraries loaded at run time, their entry tables, module handles and resources by numeric id.
#include "system/dynamic_library.h"

#include "core/cstring.h"

namespace {

// Loading, binding and resource lookup are plain functions over a module handle, and
// DynamicLibrary is a thin holder that adds ownership of one handle and lazy loading. A load
// passes from the holder to LoadLibraryWithFlags, which turns a bare name into a full system path
// when asked. Both table and single-name lookups end in BindEntryPoints, which writes addresses
// into the callers' slots. The last error is part of the result, so the order of calls around
// SetLastError matters.
constexpr int kSystemPathSize = 1024;

int CountRows(const ProcTableRow* table) {
  int count = 0;
  // A null table counts as no rows, so ResolveProcTable can pass it on without a test of its own.
  if (table == nullptr) return 0;
  while (table[count].slot != nullptr) ++count;
  return count;
}

// The system folder, a backslash and the name, when all of it and a zero fit.
bool BuildSystemPath(const char* name, char (&path)[kSystemPathSize]) {
  UINT folder = GetSystemDirectoryA(path, kSystemPathSize);
  // On success the length excludes the terminator; with too small a buffer it is the size needed,
  // so a value of 1024 or more means that path holds no usable text.
  if (folder == 0 || folder >= kSystemPathSize) return false;
  int used = static_cast<int>(folder);
  bool needsSeparator = path[used - 1] != '\\';
  // Counts folder, separator, name and terminator: "C:\Windows\system32" (19) with "version.dll"
  // (11) needs 19 + 1 + 11 + 1 = 32. The sum is 64-bit, so it cannot wrap before the comparison.
  int64_t total = static_cast<int64_t>(used) + (needsSeparator ? 1 : 0) + StrLenA(name) + 1;
  if (total > kSystemPathSize) return false;
  if (needsSeparator) path[used++] = '\\';
  StrCopyNA(path + used, name, kSystemPathSize - 1 - used);
  return true;
}

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFunction = BOOL(WINAPI*)(const wchar_t*);

bool IsNotFound(DWORD error) {
  return error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_DLL_NOT_FOUND;
}

}  // namespace

bool ResolveProcTable(HMODULE module, const ProcTableRow* table) {
  return BindEntryPoints(module, table, CountRows(table)) >= 0;
}

bool GetProcFromModule(HMODULE module, const char* name, void** out) {
  if (out == nullptr) return false;
  // The row is marked optional, so a missing export is no failure to the binder; the count of 1 is
  // what tells found from missing.
  const ProcTableRow row = {name, out, true};
  return BindEntryPoints(module, &row, 1) == 1;
}

HMODULE LoadLibraryWithFlags(const char* name, uint32_t flags) {
  if (name == nullptr) return nullptr;
  char path[kSystemPathSize];
  if (flags & kLoadFromSystemFolder) {
    // A library asked for from the system folder never falls back to the search path,
    // which starts with the program's own folder (often a downloads folder).
    if (!BuildSystemPath(name, path)) {
      // Set here because a path that is too long fails without any Windows call having set an
      // error.
      SetLastError(ERROR_DLL_NOT_FOUND);
      return nullptr;
    }
    name = path;
  }
  // The AddDllDirectory lookup runs before the load, so after a failure the last error is the
  // loader's and not that of the lookup.
  return LoadLibraryExA(name, nullptr, LoadLibraryExFlags(flags, LibrarySearchFlagsKnown()));
}

DWORD LoadLibraryExFlags(uint32_t flags, bool searchFlagsKnown) {
  // With both load flags set (0x1 | 0x4) on a system that knows the search flags, the result is
  // 0x20 | 0x800 = 0x820. kLoadKeepHeld concerns only the holder and adds nothing here.
  DWORD exFlags = (flags & kLoadAsImageResource) ? LOAD_LIBRARY_AS_IMAGE_RESOURCE : 0;
  // The full path keeps the library itself in the system folder; the search flag keeps
  // the libraries it imports there as well, which the loader would otherwise look for in
  // the program's folder first.
  if ((flags & kLoadFromSystemFolder) && searchFlagsKnown) exFlags |= LOAD_LIBRARY_SEARCH_SYSTEM32;
  return exFlags;
}

bool LibrarySearchFlagsKnown() {
  void* addDllDirectory = nullptr;
  return GetProcFromModule(GetKernel32Handle(), "AddDllDirectory", &addDllDirectory);
}

bool RestrictLibrarySearchToSystemFolder() {
  void* entry = nullptr;
  if (GetProcFromModule(GetKernel32Handle(), "SetDefaultDllDirectories", &entry) &&
      reinterpret_cast<SetDefaultDllDirectoriesFunction>(entry)(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return true;
  }
  // Reached when the newer function is absent and also when it is there but returns FALSE.
  if (!GetProcFromModule(GetKernel32Handle(), "SetDllDirectoryW", &entry)) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  return reinterpret_cast<SetDllDirectoryFunction>(entry)(L"") != FALSE;
}

bool FreeModuleHandle(HMODULE module) { return module != nullptr && FreeLibrary(module); }

const char* DynamicLibrary::LibraryName() const { return nullptr; }

bool DynamicLibrary::Load(const char* name, uint32_t flags) {
  // This tests the flags of the call, not flags_; the call's flags are not stored, and GetProcLazy
  // goes on using those from the constructor.
  if ((flags & kLoadKeepHeld) && module_ != nullptr) return true;
  Unload();
  // Set after Unload, which may change the last error, and before the load, because a null name
  // returns null without setting one.
  SetLastError(ERROR_DLL_NOT_FOUND);
  module_ = LoadLibraryWithFlags(name, flags);
  if (module_ != nullptr) return true;
  // Brings the several "not found" codes to one: 126 becomes 1157, while a wrong image format
  // (193) stays as it is.
  if (IsNotFound(GetLastError())) SetLastError(ERROR_DLL_NOT_FOUND);
  return false;
}

bool DynamicLibrary::Unload() {
  HMODULE module = module_;
  // Cleared whatever FreeLibrary returns, so a second Unload cannot release the same reference
  // twice.
  module_ = nullptr;
  return FreeModuleHandle(module);
}

bool DynamicLibrary::GetProc(const char* name, void** out) const { return GetProcFromModule(module_, name, out); }

bool DynamicLibrary::GetProcLazy(const char* name, void** slot) {
  // A filled slot is accepted without a look at module_. Unload clears no slots, so the module
  // must stay held for as long as they are used.
  if (slot != nullptr && *slot != nullptr) return true;
  if (module_ == nullptr && !Load(LibraryName(), flags_)) return false;
  return GetProc(name, slot);
}

bool DynamicLibrary::ResolveTable(const ProcTableRow* table) const { return ResolveProcTable(module_, table); }

HMODULE GetExeModuleHandle() { return GetModuleHandleA(nullptr); }

// The handle carries no reference of its own, so it must not go to FreeModuleHandle. A null name
// gives the program's module.
HMODULE GetModuleHandleByName(const char* name) { return GetModuleHandleA(name); }

HMODULE GetKernel32Handle() { return GetModuleHandleA("kernel32.dll"); }

HMODULE GetUser32Handle() { return GetModuleHandleA("user32.dll"); }

int GetModulePath(HMODULE module, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // A path that does not fit is cut and the result equals size, so callers must take that value as
  // truncation.
  return static_cast<int>(GetModuleFileNameW(module, buffer, static_cast<DWORD>(size)));
}

HRSRC FindResourceById(HMODULE module, const char* id, const char* type) {
  if (!IS_INTRESOURCE(id)) return nullptr;
  return FindResourceA(module, id, type);
}

const void* LoadResourceData(HMODULE module, const char* id, const char* type, DWORD* size) {
  HRSRC resource = FindResourceById(module, id, type);
  if (resource == nullptr) return nullptr;
  // Written before the data is locked, so it can be set although the function then returns null;
  // it is untouched when the resource is not found.
  if (size != nullptr) *size = GetResourceSize(module, resource);
  return LockResourceData(module, resource);
}

const void* LockResourceData(HMODULE module, HRSRC resource) {
  if (resource == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  // The pointer leads into the loaded module: nothing is to be freed, and it is valid only while
  // the module stays loaded.
  return loaded != nullptr ? LockResource(loaded) : nullptr;
}

DWORD GetResourceSize(HMODULE module, HRSRC resource) { return SizeofResource(module, resource); }

int ReturnZero() { return 0; }
