// The system's list of reboot-time moves and deletions as raw text, for tests that schedule
// operations and must leave the list as they found it.
#pragma once
#include <string>

#include "core/platform.h"

inline constexpr wchar_t kSessionManagerKey[] = L"System\\CurrentControlSet\\Control\\Session Manager";
inline constexpr wchar_t kPendingOperationsValue[] = L"PendingFileRenameOperations";

// The value's UTF-16 strings with their NULs; empty when it is absent.
inline std::wstring PendingOperations() {
  HKEY key;
  std::wstring out;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return out;
  DWORD size = 0;
  if (RegQueryValueExW(key, kPendingOperationsValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    out.resize(size / 2 + 1);
    RegQueryValueExW(key, kPendingOperationsValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&out[0]), &size);
    out.resize(size / 2);
  }
  RegCloseKey(key);
  return out;
}

// Puts back what PendingOperations gave before; an empty text removes the value.
inline void RestorePendingOperations(const std::wstring& saved) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  if (saved.empty()) {
    RegDeleteValueW(key, kPendingOperationsValue);
  } else {
    RegSetValueExW(key, kPendingOperationsValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(saved.data()),
                   DWORD(saved.size() * 2));
  }
  RegCloseKey(key);
}

inline std::wstring LowerCase(std::wstring s) {
  for (wchar_t& c : s) c = towlower(c);
  return s;
}
