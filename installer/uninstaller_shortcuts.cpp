// The uninstaller's icon file (also its window icon) and the shortcut records to the uninstaller and Install.log.
#include "installer/uninstaller_shortcuts.h"

#include "installer/install_log.h"
#include "installer/message_texts.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/shortcut_steps.h"
#include "installer/uninstall_list.h"
#include "installer/uninstall_paths.h"
#include "installer/uninstaller_file.h"
#include "system/file_errors.h"
#include "system/file_ops.h"

// Puts shortcut records into ShortcutList and creates no shortcut itself. The icon file comes
// first, because its path goes into every uninstaller record; a failed write is logged and leaves
// that path empty, and the records are still added. AddUninstallerShortcuts has two independent
// halves, each behind one flag, and WithUninstallerShortcuts tests the same two flags, so a new
// condition belongs in both.
String WriteUninstallerIcon() {
  if (Settings.uninstallerIcon.Length() == 0) return String();
  String path = GetUninstallFolderFile(L"uninstall.ico");
  int code = WriteStringToFileW(path.TextW(), Settings.uninstallerIcon);
  if (code != kFileOk) {
    InstallLog::PrintfW(L"Failed to install uninstaller icon to %s\r\n%s\r\n", path.TextW(),
                        GetFileErrorTextW(code).TextW());
    return String();
  }
  // Reached after a successful write, so a failed icon is not listed for removal.
  AddUninstallEntryW(path, kUninstallFile);
  return path;
}

namespace {

constexpr uint32_t kUninstallerL = 0x4;
constexpr int kUninstallShortcutMessage = 33;
constexpr int kInstallLogShortcutMessage = 86;
constexpr uint32_t kStartMenuUninstallerL = 0x2;
constexpr uint32_t kDesktopUninstallerH = 0x2;
constexpr uint32_t kUninstallFolderUninstallerH = 0x40;
constexpr uint32_t kInstallFolderUninstallerF = 0x200000;
constexpr uint32_t kInstallLogShortcutH = 0x8000000;

// Fills what the uninstaller records share. The caller sets the one field that places the shortcut
// through the returned pointer, before the next record is appended.
ShortcutRecord* AddUninstallerRecord(const String& icon) {
  ShortcutRecord* record = ShortcutList.AppendDefault();
  record->target = UninstallerPath();
  // The quotes keep a key name with spaces in one argument: My App gives /u:"My App". The nullptr
  // ends the argument list.
  record->arguments = String::FromManyW(L"/u:\"", Settings.uninstallKeyName.TextW(), L"\"", nullptr);
  record->name = GetMessageText(kUninstallShortcutMessage);
  record->icon = icon;
  record->noFailureEntry = 1;
  return record;
}

void AddUninstallerRecords() {
  String icon = WriteUninstallerIcon();
  // The four tests do not exclude each other: with H 0x42 both the desktop and the uninstall-data
  // folder get a record of their own.
  if (HasFlagL(kStartMenuUninstallerL)) AddUninstallerRecord(icon)->startMenu = 1;
  if (HasFlagH(kDesktopUninstallerH)) AddUninstallerRecord(icon)->desktop = 1;
  if (HasFlagH(kUninstallFolderUninstallerH)) AddUninstallerRecord(icon)->otherFolder = UninstallDataDirW;
  if (HasFlagF(kInstallFolderUninstallerF)) AddUninstallerRecord(icon)->otherFolder = InstallDirW;
}

}  // namespace

bool WithUninstallerShortcuts() { return HasFlagL(kUninstallerL) || HasFlagH(kInstallLogShortcutH); }

bool AddUninstallerShortcuts() {
  if (HasFlagL(kUninstallerL)) AddUninstallerRecords();
  if (HasFlagH(kInstallLogShortcutH)) {
    ShortcutRecord* record = ShortcutList.AppendDefault();
    record->target = GetInstallLogPath();
    record->name = GetMessageText(kInstallLogShortcutMessage);
    record->startMenu = 1;
  }
  return true;
}
