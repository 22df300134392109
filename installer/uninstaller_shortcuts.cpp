// The uninstaller's icon file, which the uninstaller also takes as its window icon.
#include "installer/uninstaller_shortcuts.h"

#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/uninstall_list.h"
#include "installer/uninstall_paths.h"
#include "system/file_errors.h"
#include "system/file_ops.h"

String WriteUninstallerIcon() {
  if (Settings.uninstallerIcon.Length() == 0) return String();
  String path = GetUninstallFolderFile(L"uninstall.ico");
  int code = WriteStringToFileW(path.TextW(), Settings.uninstallerIcon);
  if (code != kFileOk) {
    InstallLog::PrintfW(L"Failed to install uninstaller icon to %s\r\n%s\r\n", path.TextW(),
                        GetFileErrorTextW(code).TextW());
    return String();
  }
  AddUninstallEntryW(path, kUninstallFile);
  return path;
}

// The uninstaller's shortcuts themselves come with the shortcut step: until then the
// settings that ask for them are refused before the run starts.
bool AddUninstallerShortcuts() {
  WriteUninstallerIcon();
  return true;
}
