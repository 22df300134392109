// The run's phase of registry entries, associations and firewall exceptions.
#include "installer/registry_steps.h"

#include "installer/app_path.h"
#include "installer/file_associations.h"
#include "installer/firewall_exceptions.h"
#include "installer/product_registry.h"
#include "installer/reg_file_import.h"
#include "installer/registry_entries.h"
#include "installer/run_settings.h"
#include "installer/status_line.h"
#include "installer/uninstall_data.h"

namespace {

constexpr int kFirewallDoneMessage = 32;
constexpr int kFirewallDoneProgress = 98;

// The settings' records are the uninstaller's too, ahead of those the run appends; a last
// record without its line break would otherwise take the next one into its last field.
void RecordSettingsRegistryEntries() {
  String records = Settings.registry2Entries;
  if (records.LengthW() > 0 && !records.EndsWithCharW(L'\n')) records.AppendW(L"\r\n");
  records.Append(Registry2Text);
  Registry2Text.Take(records);
}

}  // namespace

bool AddRegistryEntriesAndExceptions() {
  RecordSettingsRegistryEntries();
  WriteProductRegistryKey();
  ApplyRegistryEntries();
  ImportRegFile();
  RegisterAppPath();
  WriteFileAssociations();
  AddFirewallExceptions();
  ShowStatusMessage(kFirewallDoneMessage);
  SetProgressPosition(kFirewallDoneProgress);
  return true;
}
