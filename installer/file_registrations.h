// The file loop's per-kind work around a write: the version check, fonts, MSI packages and control-panel applets, and their undo.
#pragma once
#include <cstdint>

#include "core/ptr_vector.h"
#include "core/string_buffer.h"
#include "installer/file_record.h"

// Empties what the file loop gathers here (the INF list, the note that fonts changed).
void ResetFileRegistrations();

// Kinds 6 to 9 over an existing target: with a record version and a version text of the
// target (its FileVersion, without zero pad), a record version not above the target's
// logs "<target> was not installed because its version (%s) is not newer than %s" and gives
// false (a kind 9 file not kept out of the uninstall list gets its entry); a newer one puts
// "its version (%s) is newer than %s" into reason.
bool VersionAllowsWrite(const FileRecord& record, const String& targetW, String& reason);

// Before anything of a kind 12 record is written: a blank name (the record's version text,
// else the target's file name) ends the run with fatal 78, a CLSID that is not one key name
// (blank, or holding '\') with fatal 79.
void CheckControlPanelApplet(const FileRecord& record, const String& targetW);

// After the write: kind 4 registers the font (fileNameW: the installed file's name), kind 10
// joins the INF list, kind 11 installs the package, kind 12 registers the applet. written
// tells whether the file is in place; replacedAtReboot that it waits for the reboot, which
// only the applet still registers for.
void RegisterInstalledFile(const FileRecord& record, const String& targetW, const String& fileNameW, bool written,
                           bool replacedAtReboot);

// After the loop: WM_FONTCHANGE once when a font was registered.
void BroadcastFontChangeIfRegistered();

// The applet's registration: the CLSID key and its NameSpace key in the 64-bit view, both in
// the uninstall list; one log line. name and clsid as CheckControlPanelApplet takes them.
void RegisterControlPanelApplet(const FileRecord& record, const String& targetW, const String& nameW,
                                const String& clsidW);
// The package through the Windows Installer ("REBOOT=R", UI level 2 when silent, else the
// record's option); its log line, the [MSI] line with flag 0x80, FailureText on failure.
void InstallMsiPackage(const FileRecord& record, const String& targetW);
// The font's Fonts value and resource. The value and the resource name the file alone when
// it lies in the Fonts folder, else its whole path.
void RegisterFont(const FileRecord& record, const String& targetW, const String& fileNameW);

// The uninstaller's side.
// Whether one font of the product goes: the question of font mode 1 (name in UTF-16).
using FontQuestion = bool (*)(const String& fontNameW);
// ProductFonts' pairs of double-quoted tokens (font name in UTF-8, file name): mode 0 keeps
// them; mode 2, or mode 1 in automatic mode or with ask's yes, deletes the Fonts value, the
// font resource and the file of the Fonts folder. A file name that is not one plain name is
// never deleted. WM_FONTCHANGE once when any went; true then.
bool RemoveProductFonts(const String& productFonts, uint32_t mode, bool automatic, FontQuestion ask);
// Each [MSI] line through RemoveMsiProduct ("REBOOT=R", UI level 2 when silent, else the
// line's option); a failure appends "Failed to uninstall %s, code %d: %s\r\n" to FailureText
// and keeps its line (with CR LF) in keptLines. Malformed lines are skipped.
void UninstallMsiPackages(const PtrVector<String>& msiLines, String& keptLines);
