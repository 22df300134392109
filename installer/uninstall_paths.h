// Where the uninstall record lives: files of the uninstall-data folder inside the installation folder.
#pragma once
#include "core/string_buffer.h"

// InstallDirW, the settings' uninstall sub-folder and the name, joined (UTF-16); an empty
// part is skipped, so an empty sub-folder puts the file in the installation folder itself.
String GetUninstallFolderFile(const wchar_t* name);
// The uninstall-data folder's Install.log; the narrow form is 8-bit path text (the ANSI
// code page, or '|' and UTF-8 when the path has characters outside it).
String GetInstallLogPath();
String GetInstallLogPathA();
// The uninstall-data folder's Uninstall.DAT.
String GetUninstallDataPath();
