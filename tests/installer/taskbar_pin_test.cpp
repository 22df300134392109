// The taskbar pin as Wine answers it (the verb tried and failing, the pinned copy listed) and the unpinning of listed pins.
#include "installer/taskbar_pin.h"

#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_list.h"
#include "system/environment.h"
#include "system/os_version.h"
#include "tests/system/test_folder.h"
#include "ui/shell_runas.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }
// Keeps just the low byte of each character, so it is right only for ASCII text such as the test
// folder's path.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A log that cannot be read gives a text of its own, so it is not mistaken for an empty log.
std::string LogBytes() {
  String content;
  if (InstallLog::Stream().ReadAll(content) != kFileOk) return "<unreadable>";
  return Bytes(content);
}

TEST(TaskbarPin, TriedOnWindows7AndListed) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  TestFolder folder(L"pin");
  ASSERT_TRUE(TestFolder::Write(folder / L"app.exe", "MZ"));
  ASSERT_TRUE(InstallLog::Open());
  // Log and uninstall list are shared by the whole program. Both are emptied first, so that what
  // is found afterwards comes from this pin.
  InstallLog::Stream().Rewrite(String());
  ResetUninstallList();
  // A quoted program followed by two spaces and a switch. The log line expected below has the bare
  // path, so quotes and arguments must have been split off.
  Settings.taskbarPinTarget = String((L"\"" + (folder / L"app.exe") + L"\"  /x").c_str());
  Settings.taskbarPinName = String(L"Pinned Tool");
  PinToTaskbar();
  std::string log = LogBytes();
  std::string list = Bytes(UninstallList);
  // An expectation does not end the test, so on a newer system this reports the surprise and the
  // first branch still checks that nothing was logged or listed.
  EXPECT_FALSE(IsWindows10OrLater()) << "the prefixes report Windows 7";
  if (IsWindows10OrLater()) {
    EXPECT_EQ(log, "") << "no pin from Windows 10 on";
    EXPECT_EQ(list.find("User Pinned"), std::string::npos);
  } else {
    // Wine has no "taskbarpin" verb: ShellExecute gives 31.
    std::string line = "Pin to taskbar(" + Narrow(folder / L"app.exe") + "): FAIL\r\n";
    EXPECT_EQ(log.substr(0, line.size()), line);
    // The pinned copy is listed although the verb failed, so the uninstaller will look for it in
    // either case.
    EXPECT_NE(list.find("\\User Pinned\\TaskBar\\Pinned Tool.lnk"), std::string::npos) << list;
    String temp = GetTempDirectory();
    EXPECT_EQ(GetFileAttributesW((std::wstring(temp.TextW()) + L"\\Pinned Tool.LNK").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the temporary shortcut is deleted";
  }
  // The settings are global, so the pin is taken out again for the tests that follow.
  Settings.taskbarPinTarget = String();
  Settings.taskbarPinName = String();
  ResetUninstallList();
  CoUninitialize();
}

// Global because the replacement below is a plain function pointer and cannot carry a place to
// record into.
std::vector<std::string> calls;

HINSTANCE RecordNarrow(HWND, const char* verb, const char* file, const char*, const char*, int) {
  calls.push_back(std::string(verb) + " " + file);
  // ShellExecute reports success with a value above 32, so 42 makes the verb look as if it had
  // worked.
  return reinterpret_cast<HINSTANCE>(42);
}

TEST(TaskbarUnpin, OnlyPinnedEntries) {
  // Only the narrow call is replaced. The recorder notes verb and file and nothing reaches the
  // real shell.
  SetShellExecuteCalls(nullptr, RecordNarrow);
  PtrVector<String> entries;
  entries.Add(String("C:\\Program Files\\Tool\\tool.exe"));
  entries.Add(String("C:\\users\\u\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\T.lnk"));
  UnpinFromTaskbar(entries);
  SetShellExecuteCalls(nullptr, nullptr);
  // Of the two entries only the one below "User Pinned" may be passed on. The assertion on the
  // count also guards the access to the first element.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "taskbarunpin C:\\users\\u\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\User "
                      "Pinned\\TaskBar\\T.lnk");
}

}  // namespace
