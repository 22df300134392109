// RegisterAppPath under a sandboxed HKLM: the new key, its records and their undo; an existing registration kept.
#include "installer/app_path.h"

#include "installer/install_log.h"
#include "installer/registry_entries.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "tests/system/registry_sandbox.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the length from the String itself, so the text is compared in full and not just up to a
// zero byte.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Returns the log and empties it, so each call gives only what was written since the one before. A
// log that cannot be read gives a marker that matches none of the expected lines.
std::string TakeLog() {
  String content;
  if (InstallLog::Stream().ReadAll(content) != kFileOk) return "<unreadable>";
  InstallLog::Stream().Rewrite(String());
  return Bytes(content);
}

// The buffer starts as "<missing>" and the result of the read is not looked at: a value that is
// absent leaves the marker in place. A null name reads the key's default value.
std::wstring ReadText(HKEY root, const std::wstring& subkey, const wchar_t* name) {
  wchar_t text[512] = L"<missing>";
  DWORD size = sizeof text;
  RegGetValueW(root, subkey.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size);
  return text;
}

constexpr const wchar_t* kAppPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe";

TEST(AppPath, NewRegistrationRecordedAndUndone) {
  TestFolder folder(L"apppath");
  ASSERT_TRUE(TestFolder::Write(folder / L"tool.exe", "MZ"));
  RegistrySandbox sandbox;
  ASSERT_TRUE(InstallLog::Open());
  // Whatever the log held before must go, or the first TakeLog would return it as well.
  InstallLog::Stream().Rewrite(String());
  InstallDirW = String(folder.Path().c_str());
  Settings.appPathsProgram = String(L"tool.exe");
  Registry2Text = String();
  {
    RootOverride machine(HKEY_LOCAL_MACHINE, sandbox.Key());
    ASSERT_TRUE(machine.Ok());
    RegisterAppPath();
    EXPECT_EQ(TakeLog(), "Registering exe path...OK\r\n");
    EXPECT_EQ(ReadText(sandbox.Key(), kAppPaths, nullptr), folder / L"tool.exe");
    EXPECT_EQ(ReadText(sandbox.Key(), kAppPaths, L"Path"), folder.Path() + L"\\");

    // The key now exists, so the same call must leave it alone and only log the fact.
    RegisterAppPath();
    EXPECT_EQ(TakeLog(), "Registering exe path...a registration already exists\r\n");

    UndoRegistryEntries(Registry2Text);
    EXPECT_TRUE(sandbox.Exists(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths"));
    EXPECT_FALSE(sandbox.Exists(kAppPaths)) << "the values and then the emptied key went";

    // This program was never written to the folder, so the log must name the full path that was
    // looked for.
    Settings.appPathsProgram = String(L"absent.exe");
    RegisterAppPath();
    EXPECT_EQ(TakeLog(), "Registering exe path...FAILED, \"" + Narrow(folder / L"absent.exe") + "\" does not exist.\r\n");
  }
  // These globals outlive the test and are emptied for the tests after it.
  Settings.appPathsProgram = String();
  Registry2Text = String();
}

}  // namespace
