// The registry phase's record of the settings' [Registry2] entries for the uninstaller.
#include "installer/registry_steps.h"

#include "installer/registry_entries.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "tests/system/registry_sandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// The settings' last record lacks its line break: the records the run appends after it stay
// records of their own, and the uninstaller's undo reads each.
TEST(RegistryPhase, SettingsRecordsLeadTheUninstallersRecords) {
  RegistrySandbox box;
  ASSERT_NE(box.Key(), nullptr);
  const std::wstring key = L"\\HKCU\\" + box.Subkey() + L"\\Made";
  Settings.registry2Entries = String(key.c_str());
  FailureText = String();
  Registry2Text = String();
  AddRegistryEntriesAndExceptions();
  EXPECT_TRUE(box.Exists(L"Made"));
  EXPECT_EQ(Wide(Registry2Text), key + L"\r\n");

  const std::wstring value = L"\\HKCU\\" + box.Subkey() + L",Level,0,,2\r\n";
  Registry2Text.AppendW(value.c_str());
  RegSetKeyValueW(box.Key(), nullptr, L"Level", REG_SZ, L"1", 4);
  UndoRegistryEntries(Registry2Text);
  EXPECT_FALSE(box.Exists(L"Made"));
  EXPECT_EQ(RegQueryValueExW(box.Key(), L"Level", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  Settings.registry2Entries = String();
  Registry2Text = String();
}

}  // namespace
