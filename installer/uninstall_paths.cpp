// Where the uninstall record lives: files of the uninstall-data folder inside the installation folder.
#include "installer/uninstall_paths.h"

#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "system/paths.h"

String GetUninstallFolderFile(const wchar_t* name) {
  return JoinPath3W(InstallDirW, Settings.uninstallSubdir, String(name));
}

String GetInstallLogPath() { return GetUninstallFolderFile(L"Install.log"); }

String GetInstallLogPathA() {
  String narrow;
  ToNarrowPath(GetInstallLogPath(), narrow, 0);
  return narrow;
}

String GetUninstallDataPath() { return GetUninstallFolderFile(L"Uninstall.DAT"); }
