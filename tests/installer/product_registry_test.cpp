// The product key's name rule and its creation under the user's hive and HKLM.
#include "installer/product_registry.h"

#include "installer/run_settings.h"
#include "installer/run_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProductRegistryName, KeyNamesJoinedBySingleBackslashes) {
  const struct {
    const wchar_t* name;
    bool valid;
  } rows[] = {
      {L"", true},          {L"Vendor", true},      {L"Vendor\\Product", true}, {L"\\", false},
      {L"\\Vendor", false}, {L"Vendor\\", false},   {L"Vendor\\\\Product", false}, {L" ", false},
      {L"Vendor\\ \\X", false}, {L"My Vendor\\P 2", true},
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(IsProductRegistryNameValid(String(rows[i].name)), rows[i].valid) << "row " << i;
}

bool KeyExists(HKEY root, const std::wstring& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(ProductRegistryKey, MadeForTheUserAndTheMachine) {
  // The process id gives each run a key of its own, so runs side by side neither find nor delete
  // each other's.
  std::wstring name = L"VexamoTests\\Product." + std::to_wstring(GetCurrentProcessId());
  Settings.productRegistry = String(name.c_str());
  FailureText = String();
  WriteProductRegistryKey();
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\" + name));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\" + name));
  EXPECT_EQ(FailureText.LengthW(), 0);
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    RegDeleteTreeW(root, (L"Software\\" + name).c_str());
    // RegDeleteKeyW refuses a key that still has subkeys, so the shared parent stays while another
    // process has its product key there.
    RegDeleteKeyW(root, L"Software\\VexamoTests");
  }
  Settings.productRegistry = String();
}

}  // namespace
