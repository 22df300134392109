// The settings check of an installation run: one table of what this build lacks, one loop.
#include "installer/settings_check.h"

#include <iterator>
#include <vector>

#include "installer/conditional_deletes.h"
#include "installer/fatal_errors.h"
#include "installer/message_texts.h"
#include "installer/payload_phases.h"
#include "installer/run_state.h"
#include "installer/settings_faults.h"
#include "installer/wizard_pages.h"
#include "system/file_names.h"

namespace {

using Input = SettingsCheckInput;

struct LackingRow {
  bool (*asks)(const Input&);
  const wchar_t* words;
};

// A setting that this build cannot carry out joins this table, and the run ends before it
// changes anything; every setting is carried out now.
const std::vector<LackingRow> kLackingRows;

}  // namespace

const wchar_t* FindLackingFeature(const SettingsCheckInput& input) {
  for (const LackingRow& row : kLackingRows) {
    if (row.asks(input)) return row.words;
  }
  return nullptr;
}

bool IsPlainRelativePath(const String& textW, bool oneName) {
  // A folder may be written with its closing '\'.
  return IsPlainRelativePathW(textW, kNamesEmptyAllowed | (oneName ? kNamesOneName : kNamesClosingSeparator));
}

// With uninstall support the uninstaller is written under its name, so there must be one.
bool UninstallNamesStayInside(const InstallerSettings& settings) {
  const String& uninstaller = settings.uninstallerFileName;
  if ((settings.productFlags & kFlagsUninstallSupport) && uninstaller.LengthW() == 0) return false;
  return IsPlainRelativePath(settings.uninstallSubdir, false) && IsPlainRelativePath(uninstaller, true);
}

// The start-menu name meets the page's rule also where no page lets the user mend it; an
// empty one is no group of its own. Without uninstall support there is no shared folder, so
// its name, often the publisher's ("... Inc."), is not looked at.
bool FolderNamesStayInside(const InstallerSettings& settings, const String& startMenuName) {
  if (startMenuName.LengthW() > 0 && !IsValidStartMenuName(startMenuName.TextW())) return false;
  return !(settings.productFlags & kFlagsUninstallSupport) ||
         IsPlainRelativePathW(settings.sharedFolderName, kNamesEmptyAllowed);
}

// A date that does not parse would stop a deletion rule half-way through a run (or the
// uninstaller's, which could then never finish): refused before anything is changed.
void CheckDeletionDates(const InstallerSettings& settings) {
  PtrVector<FileDeletion>& rules = const_cast<PtrVector<FileDeletion>&>(settings.fileDeletions);
  for (int i = 0; i < rules.count; ++i) {
    if (HasInvalidDeletionDate(rules.At(i))) FatalInstallerError(FatalCode::kBadDeletionDate, false);
  }
}

bool ReadAndCheckSettings() {
  ReadSettingsBlock();
  // Faults that a step would meet only after files were placed, found before anything changed.
  if (int fault = FindMidRunSettingsFault(); fault != 0) FatalInstallerError(fault, false);
  const InstallerSettings& settings = RunSettings();
  CheckDeletionDates(settings);
  String startMenuName = settings.startMenuFolder;
  SubstituteProductTags(startMenuName);
  if (!UninstallNamesStayInside(settings) || !FolderNamesStayInside(settings, startMenuName))
    FatalInstallerError(FatalCode::kEmptyFileName, false);
  SettingsCheckInput input;
  input.settings = &settings;
  input.productFlags = ProductFlags;
  input.productFlags2 = ProductFlags2;
  input.automatic = AutomaticMode;
  input.silent = SilentMode;
  for (const String& addition : BatchAdditions) input.batchAdditions |= addition.Length() > 0;
  if (const wchar_t* lacking = FindLackingFeature(input)) EndForMissingPart(lacking);
  return true;
}
