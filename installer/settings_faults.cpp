// Settings faults that would otherwise stop the run after files were placed without an uninstall record.
#include "installer/settings_faults.h"

#include "installer/fatal_errors.h"
#include "installer/firewall_exceptions.h"
#include "installer/product_registry.h"
#include "installer/run_settings.h"

namespace {

// The code the issue decided for this fault, which it shares with an empty file name.
constexpr int kBadProductRegistryName = 70;

bool UninstallValueTypesValid() {
  for (int i = 0; i < Settings.uninstallValues.count; ++i) {
    int type = Settings.uninstallValues.At(i).type;
    if (type != 1 && type != 2 && type != 4) return false;
  }
  return true;
}

}  // namespace

int FindMidRunSettingsFault() {
  if (!FirewallLinesWellFormed(Settings.firewallEntries)) return FatalCode::kBadFirewallRecord;
  if (!UninstallValueTypesValid()) return FatalCode::kBadUninstallValueType;
  if (!IsProductRegistryNameValid(Settings.productRegistry)) return kBadProductRegistryName;
  return 0;
}
