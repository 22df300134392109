// The uninstaller's entries of the install run: its icon file and its shortcuts, and the Install.log shortcut.
#pragma once
#include "core/string_buffer.h"

// Writes the settings' uninstaller icon bytes to "uninstall.ico" in the uninstall-data
// folder and lists the file; gives its path, or an empty String without icon bytes or when
// the write failed (the install log then says why).
String WriteUninstallerIcon();
// The step of the run: with an uninstaller (L 0x4) its icon and the shortcut records to it
// that the flags ask for, Start menu (L 0x2), desktop (H 0x2), the uninstall-data folder
// (H 0x40), the install folder (F 0x200000), none with a failure entry; with H 0x8000000,
// uninstaller or not, a Start-menu record to Install.log. The records join ShortcutList
// for the shortcut step. Always true.
bool AddUninstallerShortcuts();
// Whether that step has anything to do.
bool WithUninstallerShortcuts();
