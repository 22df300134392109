// Interactive runs of attached installers driven from outside: the run's pages and boxes found
// one after the other, its controls read and pressed, its Uninstall key read and cleared.
#pragma once

#include <string>

#include "core/platform.h"
#include "attached_runs.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"
#include "tests/system/test_folder.h"

// Each test program names the folder under C:\vq-screenshots its pictures go to.
extern const wchar_t kScreenshotFolder[];

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr DWORD kRunEndMs = 60000;
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr int kNext = 1001;
constexpr int kCancel = 1003;
constexpr int kText = 1009;
constexpr int kTextView = 1005;
constexpr int kFolderEdit = 1015;
constexpr int kViewLogBox = 1027;
constexpr int kPasswordEdit = 1019;

inline std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Screenshots stay in the prefix after the run, for a person to look at.
inline std::wstring ScreenshotPath(const std::wstring& name) {
  std::wstring folder = L"C:\\vq-screenshots";
  CreateDirectoryW(folder.c_str(), nullptr);
  folder += L"\\" + std::wstring(kScreenshotFolder);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\" + name;
}

inline void SaveScreenshot(HWND window, const std::wstring& name) {
  Screenshot shot;
  ASSERT_TRUE(CaptureWindow(window, shot)) << Narrow(name);
  EXPECT_TRUE(WritePngFile(shot, ScreenshotPath(name))) << Narrow(name);
}

inline std::wstring ItemText(HWND dialog, int id) { return ReadControl(GetDlgItem(dialog, id)).text; }
inline bool ItemEnabled(HWND dialog, int id) { return ReadControl(GetDlgItem(dialog, id)).enabled; }

inline std::wstring ReadUninstallValue(const std::wstring& product, const wchar_t* name) {
  std::wstring path = std::wstring(kUninstallRoot) + L"\\" + product;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return L"(no key)";
  wchar_t value[1024] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  LONG result = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::wstring(value) : std::wstring(L"(none)");
}

// An empty name (a run that makes no key of its own) deletes nothing: with an empty subkey the
// call would be aimed at the Uninstall key itself.
inline void DeleteUninstallKey(const std::wstring& key) {
  if (key.empty()) return;
  HKEY parent;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) != ERROR_SUCCESS)
    return;
  RegDeleteKeyExW(parent, key.c_str(), KEY_WOW64_32KEY, 0);
  RegCloseKey(parent);
}

// One interactive run of an attached payload, ended at the close of the test whatever happened.
class WizardRun {
public:
  WizardRun(const TestFolder& folder, const char* payload, const std::wstring& key,
            const std::wstring& arguments = std::wstring())
      : key_(key) {
    DeleteUninstallKey(key_);
    exe_ = WriteAttachedInstaller(folder.Path(), payload);
    if (!exe_.empty()) processId_ = StartProgram(L"\"" + exe_ + L"\" " + arguments, &process_);
  }
  // A run of an installer the test made itself.
  WizardRun(const std::wstring& exe, const std::wstring& key, const std::wstring& arguments)
      : key_(key), exe_(exe) {
    DeleteUninstallKey(key_);
    processId_ = StartProgram(L"\"" + exe_ + L"\" " + arguments, &process_);
  }
  ~WizardRun() {
    if (process_ != nullptr) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 0xDEAD);
      WaitForSingleObject(process_, kRunEndMs);
      CloseHandle(process_);
    }
    DeleteUninstallKey(key_);
  }
  WizardRun(const WizardRun&) = delete;
  WizardRun& operator=(const WizardRun&) = delete;

  bool Started() const { return processId_ != 0; }
  const std::wstring& Program() const { return exe_; }
  DWORD ProcessId() const { return processId_; }
  // The page titled with the message, once the page before it has gone.
  HWND Page(const wchar_t* title, int controlId) {
    for (int i = 0; i < 200 && last_ != nullptr && IsWindow(last_); ++i) Sleep(50);
    HWND page = WaitForWindow(WindowQuery{processId_, L"#32770", title, controlId});
    last_ = page;
    if (page != nullptr) Sleep(200);  // the page's posted start-up commands
    return page;
  }
  // A message box of the run, once the page or box before it has gone; null when none came.
  HWND Box(DWORD timeoutMs = kDriverWaitMs) {
    for (int i = 0; i < 200 && last_ != nullptr && IsWindow(last_); ++i) Sleep(50);
    HWND box = WaitForWindow(WindowQuery{processId_, L"#32770", L"", kMessageBoxTextId}, timeoutMs);
    last_ = box;
    if (box != nullptr) Sleep(200);  // the box's hook relabels it as it is activated
    return box;
  }
  void Press(HWND window, int id) { EXPECT_TRUE(ClickButton(GetDlgItem(window, id))) << id; }
  unsigned long WaitForEnd() {
    if (WaitForSingleObject(process_, kRunEndMs) != WAIT_OBJECT_0) return 0xDEAD;
    DWORD code = 0xDEAD;
    GetExitCodeProcess(process_, &code);
    return code;
  }

private:
  std::wstring key_;
  std::wstring exe_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HWND last_ = nullptr;
};

