// FindMidRunSettingsFault: a three-field firewall line (90), a custom Uninstall value of type 3 (200), ProductRegistry "\" (70).
#include "installer/settings_faults.h"

#include "installer/run_settings.h"

#include <gtest/gtest.h>

namespace {

// Each faulty row breaks one rule only, so the code identifies the check that found it. The first
// two rows return 0: a fourth field may be empty, and so may a line or the product key. An empty
// part in the key's path, as in "\" or a doubled backslash, gives 70.
TEST(MidRunSettingsFaults, EachFaultItsCode) {
  const struct {
    const char* firewall;
    int valueType;
    const wchar_t* productRegistry;
    int expected;
  } rows[] = {
      {"app.exe;Tool;0;\r\n", 1, L"Vendor\\Product", 0},
      {"app.exe;Tool;0;\r\n\r\n", 4, L"", 0},
      {"app.exe;Tool;0\r\n", 1, L"Vendor", 90},
      {"", 3, L"Vendor", 200},
      {"", 2, L"\\", 70},
      {"", 2, L"Vendor\\\\Product", 70},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Settings.firewallEntries = String(rows[i].firewall);
    // Leaves each row with just its own value to be judged.
    Settings.uninstallValues.Clear();
    UninstallData* value = Settings.uninstallValues.AppendDefault();
    value->name = String(L"Custom");
    value->type = static_cast<uint8_t>(rows[i].valueType);
    Settings.productRegistry = String(rows[i].productRegistry);
    EXPECT_EQ(FindMidRunSettingsFault(), rows[i].expected) << "row " << i;
  }
  Settings.firewallEntries = String();
  Settings.uninstallValues.Clear();
  Settings.productRegistry = String();
}

}  // namespace
