// The install run's shortcut steps: the shortcut list, each place's shortcuts, the desktop folder, the root shortcut.
#pragma once
#include "core/ptr_vector.h"
#include "core/string_buffer.h"
#include "installer/file_record.h"
#include "installer/settings_block.h"

// The records the run adds behind the settings' own, every text UTF-16: the file loop's,
// then the uninstaller's.
extern PtrVector<ShortcutRecord> ShortcutList;

// A settings record (8-bit texts of the ANSI code page, the extra folder in the narrow path
// form) with every text in UTF-16.
ShortcutRecord WideShortcutRecord(const ShortcutRecord& settingsRecord);
// The file loop's shortcut of a record about to be written: kind 0 with flag bit 0 or 1
// (desktop, Start menu) and every kind 5 (Startup) get one to the target; other records none.
void AddFileShortcutRecord(const FileRecord& record, const String& targetW);

// The shortcut flags of a record: common folders for shortcut mode 1, show mode 1
// minimized, 2 maximized.
unsigned ShortcutFlagsOf(const ShortcutRecord& record);

// Each step's own condition: shortcuts to make (not on a removable drive with F 0x800), a
// root shortcut on a removable drive.
bool CreateShortcutsHasWork();
bool CreateRootShortcutHasWork();
// The shortcuts of the settings and of ShortcutList, in that order, at each place a record
// names; log lines, uninstall entries and failure entries as each one went.
void CreateShortcuts();
// Desktop.ini of the folder names the icon file (short path) with index 0; the folder gets
// the system attribute, Desktop.ini hidden and system, and the icon an uninstall entry.
// Both 8-bit paths (narrow path form); nothing for an empty icon name.
void SetFolderIcon(const String& folderA, const String& iconA);
// The settings' root shortcut in the root of the removable install drive.
void CreateRootShortcut();

// The run's phase of shortcuts: every step that has work, then the status of the registry
// steps (message 78) and progress 97. Always true.
bool MakeShortcutsAndPins();
// Whether that phase has any work.
bool ShortcutPhaseHasWork();
