// What the tests of the data phase share: record times and the system's pending renames.
#pragma once
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/platform.h"

inline DateTime Time(int year, int month, int day, int hour, int minute, int second) {
  DateTime t;
  t.SetDateExact(year, month, day);
  t.time.hour = hour;
  t.time.minute = minute;
  t.time.second = second;
  return t;
}

// The time the records carry unless a case gives another (local time).
const DateTime kRecordTime = Time(2025, 6, 7, 8, 9, 10);

// The system's pending renames as their strings, in order.
inline const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
inline std::vector<std::wstring> PendingRenames() {
  std::vector<std::wstring> items;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS) return items;
  DWORD size = 0, type = 0;
  std::wstring text;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_MULTI_SZ) {
    text.resize(size / 2 + 1);
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &size);
    text.resize(size / 2);
  }
  RegCloseKey(key);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(L'\0', at);
    if (end == std::wstring::npos) end = text.size();
    items.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  while (!items.empty() && items.back().empty()) items.pop_back();
  return items;
}

// Drops the pair whose source names the file, leaving every other pair as it was.
inline void DropPendingRename(const std::wstring& sourceName) {
  std::vector<std::wstring> items = PendingRenames();
  std::wstring kept;
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    if (items[i].find(sourceName) != std::wstring::npos) continue;
    kept += items[i] + L'\0' + items[i + 1] + L'\0';
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  if (kept.empty()) {
    RegDeleteValueW(key, L"PendingFileRenameOperations");
  } else {
    kept += L'\0';
    RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                   DWORD(kept.size() * 2));
  }
  RegCloseKey(key);
}
