// The check right after the settings are read: what this build cannot do ends the run before
// anything outside the process has changed, and uninstall names that would leave the install
// folder are refused as a corrupt payload.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"
#include "installer/settings_block.h"

// What the check reads besides the settings: the option words and modes after the settings
// applied theirs, and whether the command line added to a batch.
struct SettingsCheckInput {
  const InstallerSettings* settings = nullptr;
  uint64_t productFlags = 0;
  uint32_t productFlags2 = 0;
  bool automatic = false;
  bool silent = false;
  bool batchAdditions = false;
};

// The feature the settings or the command line ask for that this build lacks, in plain
// words for "This installer build lacks ..."; null when the run can go on.
const wchar_t* FindLackingFeature(const SettingsCheckInput& input);

// A relative path of the plain names of file_names.h joined by '\' (a folder may end in
// one); with oneName it must be a single name. The empty text is plain (it names the
// folder itself).
bool IsPlainRelativePath(const String& textW, bool oneName);

// The uninstall sub-folder and the uninstaller's file name become paths inside the install
// folder, and the uninstaller later deletes there: true when both stay inside it, and,
// with uninstall support (L 0x4), the uninstaller has a name.
bool UninstallNamesStayInside(const InstallerSettings& settings);

// The start-menu name (its tags replaced) and, with uninstall support (L 0x4), the shared
// folder's name are folders below the Programs folder and the shared folders' base, and get
// the Everyone grants: true when both are relative paths of plain names (or empty), the
// start-menu name by the Start-menu page's own rule (IsValidStartMenuName).
bool FolderNamesStayInside(const InstallerSettings& settings, const String& startMenuName);

// Phase 3: the settings read (payload_phases.h), then both checks over the run state; a
// name leaving the folder is FatalCode::kEmptyFileName, a lacking feature EndForMissingPart.
bool ReadAndCheckSettings();
