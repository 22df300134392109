// The product's shortcuts: the run's list, each record's places, the desktop folder with its icon, the root shortcut.
#include "installer/shortcut_steps.h"

#include "core/code_pages.h"
#include "installer/file_installation.h"
#include "installer/install_log.h"
#include "installer/message_texts.h"
#include "installer/run_folders.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "installer/taskbar_pin.h"
#include "installer/uninstall_list.h"
#include "installer/uninstall_paths.h"
#include "installer/variables.h"
#include "system/command_line.h"
#include "system/directories.h"
#include "system/error_text.h"
#include "system/file_errors.h"
#include "system/file_names.h"
#include "system/file_ops.h"
#include "system/ini_entry.h"
#include "system/paths.h"
#include "system/shell_folders.h"
#include "system/shortcuts.h"

// Turns shortcut records into shortcuts on the desktop, in the start menu, in the startup folder
// and in a folder of the record's own. Records come from the settings, in narrow text that is
// widened first, and from this list, which file records fill with wide text and which must be
// complete before the shortcuts are made. Each record is worked out once into a job, and the job
// then serves every place the record asks for. Results go to the install log, the uninstall list
// and the failure text. A root shortcut for removable drives and the taskbar pins complete the
// phase.
PtrVector<ShortcutRecord> ShortcutList;

namespace {

constexpr int kUnnamedShortcutMessage = 38;
constexpr int kRegistryStepsMessage = 78;
constexpr uint32_t kKindProgram = 0;
constexpr uint32_t kKindStartup = 5;
// F 0x800: no shortcuts from a removable install drive.
constexpr uint32_t kFlags2NoShortcutsWhenRemovable = 0x800;
constexpr int kTextCodePage = 1252;

String FromCodePage(const String& text) {
  String wide;
  MultiByteToUtf16(text.TextA(), text.Length(), wide, kTextCodePage);
  return wide;
}

String FromNarrowPath(const String& narrow) {
  String wide;
  NarrowPathToWide(narrow, wide, 0);
  return wide;
}

String ToNarrow(const String& wide) {
  String narrow;
  ToNarrowPath(wide, narrow, 0);
  return narrow;
}

// The places of a record, in the order they are made, with the log line of each.
enum Place { kDesktopFolderPlace, kDesktopPlace, kStartMenuPlace, kStartupPlace, kExtraFolderPlace };
// Indexed by Place, so the lines must keep the order of its values. Each takes the shortcut's name
// and then its path.
const wchar_t* const kPlaceLogLines[] = {
    L"Desktop Folder Shortcut(%s) >>> %s\r\n", L"Desktop Shortcut(%s) >>> %s\r\n",
    L"Start Menu Shortcut(%s) >>> %s\r\n", L"Startup Shortcut(%s) >>> %s\r\n", L"Shortcut(%s) >>> %s\r\n"};

// One record with its texts worked out: what every place's shortcut is made of.
struct ShortcutJob {
  // Borrowed, not owned: the record must outlive the job, because the places, the log and the
  // failure entry still read its switches.
  const ShortcutRecord* record = nullptr;
  String target, arguments, startIn, icon, name;
  unsigned flags = 0;
};

// "~" and a double-quoted program at the start of the arguments: the program is the target
// and the rest the arguments.
void TakeTargetFromArguments(ShortcutJob& job) {
  // With arguments ~"C:\Tools\a.exe" /x the target becomes C:\Tools\a.exe, replacing the record's
  // own, and /x remains. The '~' is cut first so that the quoted part starts at index 0, where it
  // is taken from.
  if (!job.arguments.StartsWithW(L"~\"")) return;
  job.arguments.CutRangeW(0, 1);
  job.target = job.arguments.CutDoubleQuotedW(0);
  job.target.TrimAndUnquoteW();
  job.arguments.TrimStartSpaceW();
}

String StartInFolder(const ShortcutRecord& record) {
  String folder = record.startIn;
  ExpandVariables(folder);
  folder.TrimAndUnquoteW();
  // A folder that is named but missing is logged and emptied, so the return line gives the install
  // folder, just as for a record that names none.
  if (folder.LengthW() > 0 && !DirectoryExistsW(folder.TextW())) {
    InstallLog::WriteManyW(L"Shortcut \"Start In\" folder \"", folder.TextW(), L"\" doesn't exist.\r\n", nullptr);
    folder.SetEmpty();
  }
  return folder.LengthW() > 0 ? folder : InstallDirW;
}

ShortcutJob PrepareJob(const ShortcutRecord& record) {
  ShortcutJob job;
  job.record = &record;
  job.target = record.target;
  job.arguments = record.arguments;
  // Expanded before the target is looked for, so the quoted program may itself be given through a
  // variable.
  ExpandVariables(job.arguments);
  TakeTargetFromArguments(job);
  job.icon = record.icon;
  // A relative icon is looked up in the uninstall data folder, unlike a relative target, which
  // belongs to the install folder. An empty icon stays empty.
  if (job.icon.LengthW() > 0 && !IsAbsolutePathW(job.icon.TextW()))
    MakeAbsolutePathW(job.icon, UninstallDataDirW.TextW(), 0);
  job.startIn = StartInFolder(record);
  if (record.expandTarget) ExpandVariables(job.target);
  if (job.target.FindCharW(L':', 0, 0) < 0) MakeAbsolutePathW(job.target, InstallDirW.TextW(), 0);
  job.name = record.name;
  job.name.TrimSpaceW();
  if (job.name.LengthW() == 0)
    job.name = GetFormattedMessage(kUnnamedShortcutMessage, {GetFileNameW(job.target.TextW())});
  job.flags = ShortcutFlagsOf(record);
  return job;
}

bool NamesSubFolder(const String& name) { return name.FindCharW(L'\\', 0, 0) >= 0; }

// What follows each shortcut: its log line and uninstall entries when it was made, the
// failure entry (read from the last error) when not.
void NoteShortcut(const ShortcutJob& job, Place place, bool created, const String& path) {
  // Call this straight after the creation: a call in between could replace the last error that the
  // failure entry reports.
  if (!created) {
    if (!job.record->noFailureEntry) AppendErrorWithLastError(FailureText, path);
    return;
  }
  if (HasFlagL(kFlagsLogEveryFile)) InstallLog::PrintfW(kPlaceLogLines[place], job.name.TextW(), path.TextW());
  if (job.record->notInUninstallList) return;
  AddUninstallEntryW(path, kUninstallFile);
  // "Tools\App" lists the shortcut and then its folder Tools; a plain "App" lists no folder, since
  // that would be the place's own. For "A\B\App" only the inner folder B is listed.
  if (place != kStartupPlace && NamesSubFolder(job.name)) AddUninstallEntryW(GetDirectoryW(path), kUninstallFolder);
}

void MakeAt(const ShortcutJob& job, Place place, String path) {
  bool created = CreateShortcut(path, job.target, job.arguments, job.startIn, job.icon, job.flags);
  NoteShortcut(job, place, created, path);
}

String DesktopFolderPath() {
  // The empty path tells MakeDesktopShortcut that there is no product folder and that shortcuts go
  // on the desktop itself.
  if (Settings.desktopFolder.LengthW() == 0) return String();
  return JoinPathW(Settings.shortcutMode == 1 ? GetCommonDesktopDir() : GetDesktopDir(), Settings.desktopFolder);
}

// The desktop folder, made with its entries and its icon before its first shortcut.
void PrepareDesktopFolder(const String& folder) {
  if (!CreateRunFolderTreeW(folder))
    FailureText.AppendFormatW(L"Failed to create folder %s: %s\r\n\r\n", folder.TextW(), LastErrorTextW().TextW());
  // Listed even when no icon follows, though only SetFolderIcon writes this file here.
  AddUninstallEntryW(JoinPathW(folder, String(L"Desktop.ini")), kUninstallFile);
  AddUninstallEntryW(folder, kUninstallFolder);
  if (Settings.desktopFolderIcon.Length() == 0) return;
  String icon = GetUninstallFolderFile(L"Desktop Icon.ico");
  if (WriteStringToFileW(icon.TextW(), Settings.desktopFolderIcon) != kFileOk) {
    FailureText.AppendFormatW(L"Failed to create Desktop shortcut folder icon \"%s\"\r\n", icon.TextW());
    return;
  }
  SetFolderIcon(ToNarrow(folder), ToNarrow(icon));
}

void MakeDesktopShortcut(const ShortcutJob& job, const String& desktopFolder, bool& folderPrepared) {
  if (desktopFolder.LengthW() == 0) {
    String path;
    bool created = CreateDesktopShortcut(job.name, job.target, job.arguments, job.startIn, &path, job.icon, job.flags);
    NoteShortcut(job, kDesktopPlace, created, path);
    return;
  }
  if (!folderPrepared) PrepareDesktopFolder(desktopFolder);
  // Set whatever the outcome, and shared by all records of the run, so a folder that could not be
  // made is reported once and not for every shortcut.
  folderPrepared = true;
  String path = JoinPathW(desktopFolder, job.name);
  // The extension is added for the status line only; the path handed on to MakeAt goes without it.
  if (!HasFlagH(kFlagsHidePathsInStatus)) ShowStatusPath(String(path, L".lnk").TextW());
  MakeAt(job, kDesktopFolderPlace, path);
}

void MakeStartMenuShortcut(const ShortcutJob& job) {
  String path, second;
  bool created = CreateProgramsShortcut(JoinPathW(StartMenuFolder, job.name), job.target, job.arguments, job.startIn,
                                        &path, &second, job.icon, job.flags);
  NoteShortcut(job, kStartMenuPlace, created, path);
  // The second copy of Windows 95 and 98 tells no answer of its own: its file does.
  if (second.LengthW() > 0 && FileExistsW(second.TextW())) NoteShortcut(job, kStartMenuPlace, true, second);
}

// A name that is not a relative path of plain names would put the shortcut outside its
// place (a "..\" step, a drive) or where Windows makes another name of it: none is made.
bool RefusedName(const ShortcutJob& job) {
  if (IsPlainRelativePathW(job.name, 0)) return false;
  // Nothing has failed in Windows at this point, so the code is set by hand to give the shared
  // failure entry a reason to print.
  SetLastError(ERROR_INVALID_NAME);
  if (!job.record->noFailureEntry) AppendErrorWithLastError(FailureText, job.name);
  return true;
}

void MakeShortcutsOf(const ShortcutJob& job, const String& desktopFolder, bool& desktopFolderPrepared) {
  const ShortcutRecord& record = *job.record;
  // Tested once before any place, so a refused name makes no shortcut at all. The places below are
  // independent, and one record can ask for all four.
  if (RefusedName(job)) return;
  if (record.desktop) MakeDesktopShortcut(job, desktopFolder, desktopFolderPrepared);
  if (record.startMenu) MakeStartMenuShortcut(job);
  if (record.startup)
    MakeAt(job, kStartupPlace,
           JoinPathW(Settings.shortcutMode == 1 ? GetCommonStartupDir() : GetStartupDir(), job.name));
  if (record.otherFolder.LengthW() > 0) {
    // Expanded in a copy, since the record is read-only and the job does not carry this folder.
    String folder = record.otherFolder;
    ExpandVariables(folder);
    MakeAt(job, kExtraFolderPlace, JoinPathW(folder, job.name));
  }
}

// The root shortcut's target text split as a command line: its program and the rest.
void SplitRootTarget(String& target, String& arguments) {
  String text = FromCodePage(Settings.rootShortcutTarget);
  // Expanded before the split, so the split into program and arguments sees the variables' values.
  ExpandVariables(text);
  SplitFirstArgumentW(text, target, arguments);
}

String RootShortcutName() {
  String name = FromCodePage(Settings.rootShortcutName);
  ExpandVariables(name);
  SubstituteProductTags(name);
  // A second pass, for variables that came in with the text put in place of a tag.
  ExpandVariables(name);
  return name;
}

}  // namespace

// Paths and plain texts take different conversions, so each field must keep its own. A field added
// to ShortcutRecord has to be copied here too, or settings shortcuts silently get its default.
ShortcutRecord WideShortcutRecord(const ShortcutRecord& s) {
  ShortcutRecord w;
  w.desktop = s.desktop;
  w.startMenu = s.startMenu;
  w.startup = s.startup;
  w.notInUninstallList = s.notInUninstallList;
  w.expandTarget = s.expandTarget;
  w.noFailureEntry = s.noFailureEntry;
  w.showMode = s.showMode;
  w.target = FromNarrowPath(s.target);
  w.name = FromCodePage(s.name);
  w.icon = FromNarrowPath(s.icon);
  w.arguments = FromCodePage(s.arguments);
  w.startIn = FromNarrowPath(s.startIn);
  w.otherFolder = FromNarrowPath(s.otherFolder);
  return w;
}

void AddFileShortcutRecord(const FileRecord& record, const String& targetW) {
  // Only two kinds give a shortcut: a program with the desktop or start-menu bit, and the startup
  // kind, which needs neither bit but may have them as well.
  bool program = record.kind == kKindProgram && (record.flags & (kRecordDesktopShortcut | kRecordStartMenuShortcut));
  if (!program && record.kind != kKindStartup) return;
  // Fields not set below keep their zero defaults: the target is not expanded, failures are
  // reported and no window mode is asked for.
  ShortcutRecord* s = ShortcutList.AppendDefault();
  s->desktop = (record.flags & kRecordDesktopShortcut) ? 1 : 0;
  s->startMenu = (record.flags & kRecordStartMenuShortcut) ? 1 : 0;
  s->startup = record.kind == kKindStartup ? 1 : 0;
  s->notInUninstallList = (record.flags & kRecordNotInUninstallList) ? 1 : 0;
  s->target = targetW;
  MultiByteToUtf16(record.arguments.TextA(), record.arguments.Length(), s->arguments, kTextCodePage);
  s->startIn = FromNarrowPath(record.startIn);
  // The shortcut's name comes from the record's version field and is UTF-8, while the arguments
  // above are in code page 1252.
  MultiByteToUtf16(record.version.TextA(), record.version.Length(), s->name, kCodePageUtf8);
  s->icon = record.shortcutIcon;
}

unsigned ShortcutFlagsOf(const ShortcutRecord& record) {
  unsigned flags = Settings.shortcutMode == 1 ? kShortcutCommon : 0;
  if (record.showMode == 1) flags |= kShortcutMinimized;
  if (record.showMode == 2) flags |= kShortcutMaximized;
  return flags;
}

bool CreateShortcutsHasWork() {
  if (Settings.shortcuts.count + ShortcutList.count == 0) return false;
  return !(RemovableInstallDrive && HasFlagF(kFlags2NoShortcutsWhenRemovable));
}

// Needs a removable drive, the very case in which the ordinary shortcuts can be switched off.
bool CreateRootShortcutHasWork() { return Settings.rootShortcutTarget.Length() > 0 && RemovableInstallDrive; }

void CreateShortcuts() {
  if (!CreateShortcutsHasWork()) return;
  String desktopFolder = DesktopFolderPath();
  bool desktopFolderPrepared = false;
  for (int i = 0; i < Settings.shortcuts.count; ++i) {
    // Kept in a named variable because the job points to it until all its places are done.
    ShortcutRecord record = WideShortcutRecord(Settings.shortcuts.At(i));
    MakeShortcutsOf(PrepareJob(record), desktopFolder, desktopFolderPrepared);
  }
  // These records are wide already and must not pass through WideShortcutRecord, which would read
  // their UTF-16 bytes as narrow text.
  for (int i = 0; i < ShortcutList.count; ++i)
    MakeShortcutsOf(PrepareJob(ShortcutList.At(i)), desktopFolder, desktopFolderPrepared);
}

void SetFolderIcon(const String& folderA, const String& iconA) {
  if (iconA.Length() == 0) return;
  String ini = JoinPathA(folderA, String("Desktop.ini"));
  WriteIniEntryA(".ShellClassInfo", "IconIndex", "0", ini.TextA());
  WriteIniEntryA(".ShellClassInfo", "IconFile", GetShortPathA(iconA.TextA()).TextA(), ini.TextA());
  AddUninstallEntryA(iconA, kUninstallFile);
  // Windows looks at a folder's Desktop.ini only when the folder has the system or read-only
  // attribute, so without this the icon would not show.
  SetFileAttributeFlagA(folderA.TextA(), FILE_ATTRIBUTE_SYSTEM, true);
  SetFileAttributeFlagA(ini.TextA(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true);
}

void CreateRootShortcut() {
  if (!CreateRootShortcutHasWork()) return;
  String name = RootShortcutName();
  // With the product in E:\App and the name Start, this gives E:\Start.lnk.
  String path = String::FromFormatW(L"%c:\\%s.lnk", GetDriveLetterW(InstallDirW.TextW(), L'C'), name.TextW());
  if (!HasFlagH(kFlagsHidePathsInStatus)) ShowStatusPath(path.TextW());
  String target, arguments;
  SplitRootTarget(target, arguments);
  // On failure the last error decides the text: kShortcutCallRaised gets the crash line, any other
  // code the usual entry with the path.
  if (CreateShortcut(path, target, arguments, InstallDirW, String(), 0)) {
    if (HasFlagL(kFlagsLogEveryFile)) InstallLog::PrintfW(L"Root Shortcut(%s) >>> %s\r\n", name.TextW(), path.TextW());
    AddUninstallEntryW(path, kUninstallFile);
  } else if (GetLastError() == DWORD(kShortcutCallRaised)) {
    FailureText.AppendW(L"Crash while installing root shortcut.\r\n");
  } else {
    AppendErrorWithLastError(FailureText, path);
  }
}

bool ShortcutPhaseHasWork() {
  return CreateShortcutsHasWork() || CreateRootShortcutHasWork() || PinToTaskbarHasWork();
}

// Each step tests for its own work or is simply called, and the status message and position 97
// follow even when nothing was made. The answer is true in every case: a failed shortcut is
// reported in the failure text and does not stop the run.
bool MakeShortcutsAndPins() {
  CreateShortcuts();
  CreateRootShortcut();
  PinToTaskbar();
  ShowStatusMessage(kRegistryStepsMessage);
  SetProgressPosition(97);
  return true;
}
