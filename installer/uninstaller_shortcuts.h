// The uninstaller's entries of the install run: its icon file in the uninstall-data folder.
#pragma once
#include "core/string_buffer.h"

// Writes the settings' uninstaller icon bytes to "uninstall.ico" in the uninstall-data
// folder and lists the file; gives its path, or an empty String without icon bytes or when
// the write failed (the install log then says why).
String WriteUninstallerIcon();
// The step of the run for a product with an uninstaller; always true.
bool AddUninstallerShortcuts();
