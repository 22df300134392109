// RegistryKey key deletion: subkeys and whole trees, in either WOW64 view, at a root or a parent path.
#include "system/registry_key.h"

#include "core/code_pages.h"
#include "system/dynamic_library.h"
#include "system/registry_entry_points.h"
#include "system/registry_roots.h"

namespace {

using RegDeleteKeyExWFn = LONG(WINAPI*)(HKEY, const wchar_t*, REGSAM, DWORD);

// The slots are filled in place, through the addresses stored in kEntryRows.
RegistryEntryPoints entryPoints;
bool entryPointsBound = false;

const ProcTableRow kEntryRows[] = {
    {"RegDeleteKeyExW", &entryPoints.regDeleteKeyExW, true},
    {nullptr, nullptr, false},
};

// RegDeleteKeyW deletes in the caller's own view only; reaching the other view takes
// RegDeleteKeyExW (XP x64, Vista and later), so it is bound by name.
LONG DeleteKeyInView(HKEY parent, const wchar_t* subkey, int wow64Bits) {
  auto deleteEx = reinterpret_cast<RegDeleteKeyExWFn>(GetRegistryEntryPoints().regDeleteKeyExW);
  // The mask lets only the view bits through, so other option bits can't turn up as access rights.
  if (deleteEx != nullptr) return deleteEx(parent, subkey, static_cast<REGSAM>(wow64Bits & kRegWow64Bits), 0);
  return RegDeleteKeyW(parent, subkey);
}

String WideText(const char* text) {
  String wide;
  if (text != nullptr) MultiByteToUtf16(text, kMeasureLength, wide, kAnsiCodePage);
  return wide;
}

}  // namespace

RegistryEntryPoints& GetRegistryEntryPoints() {
  if (!entryPointsBound) {
    // Set before the lookup, so the lookup runs once: a missing function is not searched for
    // again, and a slot that a test emptied is not refilled.
    entryPointsBound = true;
    ResolveProcTable(GetModuleHandleByName("advapi32.dll"), kEntryRows);
  }
  return entryPoints;
}

// Windows refuses to delete a key that still has subkeys, so this method and DeleteAllSubkeys call
// each other to clear the tree from the bottom: for A\B\C first C goes, then B, then A.
int RegistryKey::DeleteSubkeyW(const wchar_t* subkey, int options, int wow64Bits) {
  if (current_ == nullptr || subkey == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return current_ == nullptr ? kRegNotFound : kRegBadPath;
  }
  wow64Bits &= kRegWow64Bits;
  if ((options & kRegDeleteOnlyEmpty) == 0) {
    // The block ends the child's life, so its handle is closed before the key itself is deleted. A
    // failed open isn't reported here, because the deletion below meets the same key and gives the
    // result.
    RegistryKey child;
    if (child.Open(current_, subkey, kRegOpenOnly | wow64Bits, kRegAccessDelete) != kRegOpenFailed) {
      // The result can be ignored: a subkey that stays behind makes the deletion below fail.
      // Without kRegShowError the nested failures show no message boxes of their own.
      child.DeleteAllSubkeys(options & ~kRegShowError, wow64Bits);
    }
  } else if (!IsSubkeyEmpty(subkey, wow64Bits)) {
    SetLastError(ERROR_DIR_NOT_EMPTY);
    return kRegNotEmpty;
  }
  LONG error = DeleteKeyInView(current_, subkey, wow64Bits);
  // Registry functions return their error instead of setting the last error, and ShowRegistryError
  // reads the last error.
  SetLastError(error);
  if (error == ERROR_SUCCESS) return kRegDeleted;
  if (error == ERROR_FILE_NOT_FOUND) return kRegNotFound;
  ShowRegistryError(options);
  return kRegDeleteFailed;
}

int RegistryKey::DeleteSubkeyA(const char* subkey, int options, int wow64Bits) {
  // WideText would turn null into empty text, and the null test in DeleteSubkeyW would then miss
  // it.
  if (subkey == nullptr) return DeleteSubkeyW(nullptr, options, wow64Bits);
  return DeleteSubkeyW(WideText(subkey).TextW(), options, wow64Bits);
}

int RegistryKey::DeleteAllSubkeys(int options, int wow64Bits) {
  // All names are collected before the first deletion, because deleting shifts the enumeration
  // index: with a, b and c, once a is gone index 1 is c, and b would be skipped.
  List<String> names;
  if (EnumSubkeyNamesW(names) == 0) return kRegNotFound;
  int result = kRegDeleted;
  Enumerator<String> walk;
  for (walk.Start(names); walk.MoveNext();) {
    // The loop goes on after a failure, so one locked subkey doesn't keep its siblings; the result
    // is then kRegDeleteFailed.
    if (DeleteSubkeyW(walk.current->TextW(), options, wow64Bits) != kRegDeleted) result = kRegDeleteFailed;
  }
  return result;
}

int RegistryKey::DeleteSubkeyAt(HKEY root, const wchar_t* parent, const wchar_t* subkey, int options, int wow64Bits) {
  RegistryKey key;
  if (key.Open(root, parent, kRegOpenOnly | (wow64Bits & kRegWow64Bits), kRegAccessDelete) == kRegOpenFailed) {
    return kRegNotFound;
  }
  return key.DeleteSubkeyW(subkey, options, wow64Bits);
}

int RegistryKey::DeleteSubkeyAtA(HKEY root, const char* parent, const char* subkey, int options, int wow64Bits) {
  String wideSubkey = WideText(subkey);
  return DeleteSubkeyAt(root, WideText(parent).TextW(), subkey != nullptr ? wideSubkey.TextW() : nullptr, options,
                        wow64Bits);
}

int RegistryKey::DeleteKeyPathAt(HKEY root, const wchar_t* path, int options, int wow64Bits) {
  String parent, name;
  if (path == nullptr || !String(path).SplitAtLastCharW(L'\\', parent, name)) return kRegNotFound;
  return DeleteSubkeyAt(root, parent.TextW(), name.TextW(), options, wow64Bits);
}

int RegistryKey::DeleteKeyPathAtA(HKEY root, const char* path, int options, int wow64Bits) {
  if (path == nullptr) return kRegNotFound;
  return DeleteKeyPathAt(root, WideText(path).TextW(), options, wow64Bits);
}
