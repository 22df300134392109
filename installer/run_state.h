// The installer's run state: process-wide flags, paths and texts that the command line, the
// settings and the run's phases set, and that every installer function reads directly.
#pragma once
#include <cstdint>

#include "core/hash_table.h"
#include "core/platform.h"
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

// No wizard pages; every question takes its default.
extern bool AutomaticMode;
// No message boxes, no progress dialog, no background window; implies AutomaticMode.
extern bool SilentMode;
// Run the uninstaller for UninstallKeyName instead of an installation.
extern bool UninstallMode;
// The background window starts minimized.
extern bool MinimizedMode;

// The installation folder; the narrow copy is in the 8-bit path form.
extern String InstallDirW;
extern String InstallDirA;
extern String ProductName;
// The product's key under the Uninstall registry key.
extern String UninstallKeyName;
// UTF-16; launched after an installation that left no failure text.
extern String RunAfterInstall;
// ANSI code page; appended to the Pre-Installation, Post-Installation and Installation-Exit batches.
constexpr int kBatchAdditionCount = 3;
extern String BatchAdditions[kBatchAdditionCount];

// Non-negative; reported by notifications and kept with the uninstall record.
extern uint64_t SessionNumber;

// The option words of the settings. L and H name the low and high 32 bits of ProductFlags,
// F names ProductFlags2.
extern uint64_t ProductFlags;
extern uint32_t ProductFlags2;
bool HasFlagL(uint32_t bits);
bool HasFlagH(uint32_t bits);
bool HasFlagF(uint32_t bits);

// The UTF-16 failure summary that failing steps extend.
extern String FailureText;

// The kind of an existing installation; kInstallTypeUnset while none was found.
constexpr int kInstallTypeUnset = 0;
constexpr int kInstallTypeExisting = 3;   // no version comparison
constexpr int kInstallTypeSame = 4;
constexpr int kInstallTypeUpgrade = 5;
constexpr int kInstallTypeDowngrade = 6;
extern int InstallType;

extern HINSTANCE InstanceHandle;
// The program's icon at the small and the large system-metric sizes; null when it has none.
extern HICON SmallProgramIcon;
extern HICON LargeProgramIcon;
// The progress dialog and the full-screen background window while they exist.
extern HWND ProgressDialog;
extern HWND BackgroundWindow;

// The silent-mode changes of ProductFlags: the payload reader calls this as soon as it has
// read the word, before anything else looks at it. Nothing without SilentMode.
void ApplySilentModeFlags();
// The same changes of a given word, whatever the mode.
uint64_t ApplySilentMode(uint64_t productFlags);
// The settings byte "automatic": 1 sets AutomaticMode, 2 clears it unless SilentMode, any
// other value leaves the command line's choice.
void ApplyAutomaticSetting(int value);

// What the start-up checks and the destination choice decide, for the steps after them.
// The existing installation's folder names an existing folder.
extern bool ExistingInstallation;
// DisplayVersion of the product's Uninstall key: 8-bit, and its UTF-16 copy; empty when none.
extern String OldVersionA;
extern String OldVersionW;
// The chosen start-menu folder (UTF-16), relative to the programs folder.
extern String StartMenuFolder;
// The uninstall-data folder and the shared folder (UTF-16); the shared folder is empty
// without uninstall support.
extern String UninstallDataDirW;
extern String SharedDirW;

// The destination and what the steps before the data phase prepare.
// The existing installation's folder: InstallLocation of the product's Uninstall key, else
// the value named by the install-folder registry path (UTF-16).
extern String ExistingLocationW;
// The existing installation's ProductStartMenu value (UTF-16); empty when none.
extern String OldStartMenuFolder;
// The uninstall-data folder as 8-bit path text.
extern String UninstallDataDirA;
// The install folder's drive is removable, a CD drive or a RAM disk.
extern bool RemovableInstallDrive;
// The bytes the installation needs on the install folder's drive; -1 until computed.
extern int64_t RequiredSpace;

// What the data phase leaves for the registrations, the uninstall record and the completion.
// Narrow paths are in the 8-bit path form (ASCII as it is, else '|' and UTF-8).
// Shared files with their marks: "" kind 1, " " kind 6 or never removed, "^" a COM server,
// the byte 0xA9 a type library.
extern PtrVector<String> SharedFileList;
extern PtrVector<String> ComServerList;
extern PtrVector<String> TypeLibraryList;
// Every file written in place (not waiting for the reboot), keyed by its lower-cased UTF-16
// target, so that the pending reboot operations naming one of them can be dropped.
extern HashTable<bool, String> InstalledFileSet;
// Per font: "\"display name\" \"file name\" " (UTF-16).
extern String FontList;
// The previous installation's SharedFiles value, then with this run's entries appended:
// quoted narrow paths with their marks, separated by ';'.
extern String SharedFiles;
