// The uninstall runs' shared helpers: a product's Uninstall key read, its command split as Windows runs it, files awaited, a temporary folder of a test's own.
#pragma once
#include "core/platform.h"

#include <string>

#include "tests/system/test_folder.h"

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const wchar_t kSharedDlls[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// The self-deleting batch retries for about a minute before it gives up on the uninstaller.
constexpr DWORD kBatchLimitMs = 120000;
constexpr DWORD kPollMs = 100;

inline std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

inline std::wstring ProductKey(const std::wstring& product) { return std::wstring(kUninstallRoot) + L"\\" + product; }

inline bool KeyExists(const std::wstring& path, HKEY root = HKEY_LOCAL_MACHINE) {
  HKEY key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A key with everything below it.
inline void DeleteKeyTree(HKEY root, const std::wstring& path) {
  RegDeleteTreeW(root, path.c_str());
  RegDeleteKeyW(root, path.c_str());
}

// A text value below HKLM; "<absent>" when there is none.
inline std::wstring ReadText(const std::wstring& path, const wchar_t* name) {
  wchar_t text[2048] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
    return L"<absent>";
  }
  return text;
}

// An HKLM path of a 32-bit program's view as the registry dump (of the 64-bit view where there
// is one) names it: below Wow6432Node under WOW64.
inline std::wstring DumpViewPath(const std::wstring& path) {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  const std::wstring software = L"Software\\";
  if (!wow64 || path.compare(0, software.size(), software) != 0) return path;
  return software + L"Wow6432Node\\" + path.substr(software.size());
}

inline std::wstring TempPath(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + name;
}

// Until the path is gone (or, with gone false, there), within the limit.
inline bool WaitFor(const std::wstring& path, bool gone, DWORD limitMs = kBatchLimitMs) {
  for (DWORD waited = 0; waited < limitMs; waited += kPollMs) {
    if (TestFolder::Exists(path) != gone) return true;
    Sleep(kPollMs);
  }
  return false;
}

// The quoted program of an uninstall command and the rest after one blank.
inline bool SplitCommand(const std::wstring& command, std::wstring& exe, std::wstring& arguments) {
  if (command.size() < 2 || command[0] != L'"') return false;
  size_t close = command.find(L'"', 1);
  if (close == std::wstring::npos) return false;
  exe = command.substr(1, close - 1);
  arguments = close + 2 <= command.size() ? command.substr(close + 2) : std::wstring();
  return true;
}

// TMP and TEMP, which the programs started meanwhile inherit, name the folder (made here when
// missing) until the end of the scope: the uninstaller's delunins.bat is then not the one of
// other uninstall runs, which a second uninstaller would overwrite while the first's batch runs.
class TemporaryFolderOverride {
public:
  explicit TemporaryFolderOverride(const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    GetEnvironmentVariableW(L"TMP", tmp_, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", temp_, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    SetEnvironmentVariableW(L"TEMP", folder.c_str());
  }
  ~TemporaryFolderOverride() {
    SetEnvironmentVariableW(L"TMP", tmp_);
    SetEnvironmentVariableW(L"TEMP", temp_);
  }
  TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
  TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
  wchar_t tmp_[MAX_PATH] = {};
  wchar_t temp_[MAX_PATH] = {};
};
