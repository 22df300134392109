// The destination phases: the install folder's three sources, the start-menu folder, the start of the
// installation (grant, progress dialog, temporary log, admin line) and the folders the data phase needs.
#include "installer/destination.h"

#include "core/code_pages.h"
#include "core/numbers.h"
#include "core/text_search.h"
#include "installer/exit.h"
#include "installer/fatal_errors.h"
#include "installer/folder_checks.h"
#include "installer/install_log.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/payload_phases.h"
#include "installer/required_space.h"
#include "installer/run_folders.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "installer/variables.h"
#include "installer/wizard_pages.h"
#include "installer/wizard_run.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/error_text.h"
#include "system/file_names.h"
#include "system/outside_call.h"
#include "system/paths.h"
#include "system/registry_key.h"
#include "system/security.h"
#include "system/shell_folders.h"

namespace {

// Settles where the installation goes and readies its folders, in four phases that each yield a
// StepEnd. The folder comes from a registry reference, else from an existing installation, else
// from the command line, the settings or the folder page. The phases work on shared run state and
// must run in order: the first fixes InstallDirW and RemovableInstallDrive, which the start-menu,
// start and data-folder phases build on. The Decide and Prepare functions only report how they
// ended; the bool wrappers pass that to EndStep, which acts on it.
constexpr uint32_t kMustUninstallL = 0x1;
constexpr uint32_t kUninstallSupportL = 0x4;
constexpr uint32_t kFolderPageL = 0x80;
constexpr uint32_t kNoExistingQuestionL = 0x10000000;
constexpr uint32_t kStartMenuPageH = 0x4;
constexpr uint32_t kCompareVersionsH = 0x10;
constexpr uint32_t kOldVersionQuestionH = 0x1000;
constexpr uint32_t kGrantRightsH = 0x40000;
constexpr uint32_t kNoPortableUninstallH = 0x1000000;
constexpr uint32_t kGrantSharedFolderH = 0x40000000;
constexpr uint32_t kNoStartMenuOnRemovableF = 0x800;

constexpr int kExistingCaptionMessage = 2;
constexpr int kExistingClosingMessage = 7;
constexpr int kNoUninstallCommandMessage = 9;
constexpr int kQuestionCaptionMessage = 20;
constexpr int kOldVersionMessage = 72;
constexpr int kDowngradeMessage = 106;
constexpr int kPreparingMessage = 113;
constexpr int kFirstProgress = 1;

// Values of Settings.sharedFolderBase; any other value takes the default branch of
// SharedFolderBase.
constexpr int kSharedBaseCommonAppData = 1;
constexpr int kSharedBaseCommonFiles32 = 2;
constexpr int kSharedBaseCommonFiles64 = 3;
constexpr int kSettingsBitness64Only = 1;

bool ProcessIsElevated() { return IsProcessElevated(nullptr, true); }
// Never null, like Ask and Grant below: their setters put the default back when given null, so the
// calls need no test.
ElevationQuery Elevation = ProcessIsElevated;

String UninstallKeyPath() { return JoinPathW(String(GetUninstallKeyPathW()), Settings.uninstallKeyName); }

bool AskWithBox(const String& text, int captionId, QuestionButtons buttons) {
  String caption = GetMessageText(captionId);
  return buttons == QuestionButtons::kYesNo ? AskYesNo(text, caption) : AskOkCancel(text, caption);
}
DestinationQuestion Ask = AskWithBox;

FolderGrant Grant = GrantEveryoneFullAccessToOwnFolder;

// A folder from the command line or the registry (HKCU is any user's to write) meets the
// checks even a run without the folder page makes; the install folder is its full form.
StepEnd TakeCheckedFolder(const String& folder) {
  FolderRefusal refusal;
  // InstallDirW is written only after the check has passed, so a refused folder leaves its earlier
  // value in place.
  if (CheckAutomaticFolder(folder, refusal) != 0) return StepEnd::Refuse(refusal.text);
  InstallDirW = CanonicalFolderW(folder);
  return StepEnd::GoOn();
}

// Both prefixes are five characters long, which RegistryGivenDestination counts on when it skips
// them.
bool IsRegistryReference(const String& folder) {
  return folder.StartsWithNoCaseW(L"HKLM\\") || folder.StartsWithNoCaseW(L"HKCU\\");
}

StepEnd RegistryGivenDestination() {
  const String& reference = Settings.defaultInstallFolder;
  HKEY root = reference.StartsWithNoCaseW(L"HKLM\\") ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  String folder;
  // The text behind the root prefix goes in as the path: "HKCU\Acme\Dir" is read as "Acme\Dir"
  // under HKEY_CURRENT_USER. An empty result is refused next.
  RegistryKey::ReadStringByPathW(folder, root, reference.CharPtrW(5), String(), 0);
  if (folder.LengthW() == 0)
    return StepEnd::Refuse(FormatMessageText(String(L"Failed to obtain installation path from \"%s\""), {reference}));
  // Expanded before the existence test, which needs the real path. A folder named by the registry
  // must already be there; unlike the one in ChosenDestination it is not created.
  ExpandVariables(folder);
  if (!DirectoryExistsW(folder.TextW())) {
    return StepEnd::Refuse(FormatMessageText(String(L"Installation path \"%s\" obtained from \"%s\" does not exist."),
                                             {folder, reference}));
  }
  return TakeCheckedFolder(folder);
}

// Strictly older: a version equal to the limit does not count.
bool IsOlderThan(const String& version, const String& limit) {
  return CompareVersionsA(version.TextA(), limit.TextA()) < 0;
}

// An installed version that must go first: its uninstaller is started from the page that
// asks the user, so the run ends here either way.
StepEnd MustUninstallFirst(RegistryKey& key, bool open) {
  // From here the run needs the user, for a refusal or for the page that offers the uninstall, so
  // it no longer counts as automatic.
  AutomaticMode = false;
  String command;
  // The quiet command is preferred and the plain one is read only when that is missing. The test
  // of open comes first so that a key that failed to open is never read.
  if (!open || (!key.TryReadStringW(L"QuietUninstallString", command, 0) &&
                !key.TryReadStringW(L"UninstallString", command, 0))) {
    return StepEnd::Refuse(GetMessageText(kNoUninstallCommandMessage));
  }
  AskToUninstallFirst(command);
  return StepEnd::Of(StepEnd::kQuit);
}

// With 1.0 installed and 1.5 in the settings the order is negative, an upgrade; with 2.0 installed
// it is positive, a downgrade. If either version is blank or comparing is not enabled, the neutral
// type stays.
int ComparedInstallType() {
  if (!HasFlagH(kCompareVersionsH) || OldVersionA.IsBlankA() || Settings.version.IsBlankA())
    return kInstallTypeExisting;
  int order = CompareVersionsA(OldVersionA.TextA(), Settings.version.TextA());
  if (order == 0) return kInstallTypeSame;
  return order > 0 ? kInstallTypeDowngrade : kInstallTypeUpgrade;
}

// The outright refusals come before the questions, so the user is not asked about a run that could
// not go on anyway.
StepEnd ExistingDestination() {
  StepEnd checked = TakeCheckedFolder(ExistingLocationW);
  if (checked.kind != StepEnd::kGoOn) return checked;
  RegistryKey key;
  // A key that does not open is no failure in itself: only the uninstall command depends on it,
  // and no downgrade limit applies then.
  bool open = key.Open(HKEY_LOCAL_MACHINE, UninstallKeyPath().TextW(), kRegOpenOnly, kRegAccessRead) != kRegOpenFailed;
  // A blank threshold makes any installed version go first. With a threshold of 3.0, an installed
  // 2.5 must be removed while 3.0 may stay.
  if (HasFlagL(kMustUninstallL) &&
      (Settings.mustUninstallThreshold.IsBlankA() || IsOlderThan(OldVersionA, Settings.mustUninstallThreshold))) {
    return MustUninstallFirst(key, open);
  }
  String limit;
  // The limit is kept in the uninstall key of the installed product: with "2.0" there, a setup of
  // version 1.9 is refused and one of 2.0 goes on. A missing or blank value sets no limit.
  if (open) key.ReadString(limit, "NoDowngradeBelow", String(), 0);
  limit.TrimSpaceA();
  if (limit.Length() > 0 && IsOlderThan(Settings.version, limit))
    return StepEnd::Refuse(GetFormattedMessage(kDowngradeMessage, {AnsiToUtf16(limit)}));
  InstallType = ComparedInstallType();
  if (!AutomaticMode && !HasFlagL(kNoExistingQuestionL)) {
    // The install type doubles as the number of the message that describes it, so the kInstallType
    // values and the message numbers must stay in step.
    String text = GetMessageText(InstallType);
    text.AppendW(L"\r\n", ExistingLocationW);
    text.AppendW(L"\r\n\r\n", GetMessageText(kExistingClosingMessage));
    if (!Ask(text, kExistingCaptionMessage, QuestionButtons::kYesNo)) return StepEnd::Of(StepEnd::kAbort);
  }
  // A blank installed version raises no question here; a blank threshold raises it for every
  // version that is known.
  if (HasFlagH(kOldVersionQuestionH) && !OldVersionA.IsBlankA() &&
      (Settings.oldVersionThreshold.IsBlankA() || IsOlderThan(OldVersionA, Settings.oldVersionThreshold))) {
    if (!Ask(GetMessageText(kOldVersionMessage), kQuestionCaptionMessage, QuestionButtons::kOkCancel)) {
      // The cancel is queued here because kQuit leads to ExitInstaller and not to AbortSetup.
      QueueCancelNotification();
      return StepEnd::Of(StepEnd::kQuit);
    }
  }
  return StepEnd::GoOn();
}

// A drive root keeps its backslash: "C:" alone names the current folder of drive C.
void DropTrailingSeparator(String& folder) {
  // "C:\Apps\" becomes "C:\Apps", while "C:\" is left alone by the length and root test. The
  // second line completes a bare "C:", whether it came in that way or was left by the removal.
  if (folder.LengthW() > 3 || !IsDriveRootW(folder.TextW())) folder.RemoveTrailingCharW(L'\\');
  if (folder.LengthW() == 2 && folder.CharAtW(1) == L':') folder.AppendCharW(L'\\');
}

// A relative folder would be stored as a relative InstallLocation, which the uninstaller
// resolves against whatever folder it runs in.
void MakeFolderAbsolute(String& folder) {
  folder.TrimSpaceW();
  DropTrailingSeparator(folder);
  if (!IsAbsolutePathW(folder.TextW())) {
    // Only folders given from outside get resolved against the current directory;
    // DefaultInstallFolder has already placed a relative default elsewhere. The separator rule is
    // applied again because the path was rebuilt.
    MakeAbsolutePathW(folder, GetCurrentDirectoryPathW().TextW(), 0);
    DropTrailingSeparator(folder);
  }
}

String DefaultInstallFolder() {
  String folder = Settings.defaultInstallFolder;
  // Replaced before the test for an absolute path, so that "<os>\Tools" counts as the absolute
  // folder it stands for and is not put below the programs folder.
  if (folder.FindTextW(L"<os>", kMeasureLength, 0, kSearchNoCase) >= 0)
    folder.ReplaceTextW(L"<os>", GetWindowsDirectoryPathW(), kSearchNoCase);
  ExpandVariables(folder);
  if (!IsAbsolutePathW(folder.TextW())) {
    // A relative default such as "Acme\App" lands below whatever %ProgramsDir% expands to.
    String programs(L"%ProgramsDir%");
    ExpandVariables(programs);
    MakeAbsolutePathW(folder, programs.TextW(), 0);
  }
  return folder;
}

bool StartMenuPageWanted() {
  return !AutomaticMode && HasFlagH(kStartMenuPageH) && !(RemovableInstallDrive && HasFlagF(kNoStartMenuOnRemovableF));
}

// Fits the question to the callback form CheckInstallFolder takes; the context pointer is not
// needed, so null is passed for it.
bool AskFolderQuestion(const String& text, int captionId, void*) { return AskYesNo(text, GetMessageText(captionId)); }

// What the user typed, as the checks take it: trimmed, unquoted, without a trailing '\' (a drive
// root keeps its own).
String TypedFolder(const String& typed) {
  String folder = typed;
  folder.TrimSpaceW();
  // Quotes go only as a pair, and the length test keeps a lone quote from counting as both. "D:\My
  // App\" in quotes loses them first and its last backslash after, giving D:\My App; blanks just
  // inside the quotes are trimmed too.
  if (folder.LengthW() >= 2 && folder.CharAtW(0) == L'"' && folder.CharAtW(folder.LengthW() - 1) == L'"') {
    folder = String(folder.TextW() + 1);
    folder.RemoveTrailingCharW(L'"');
    folder.TrimSpaceW();
  }
  DropTrailingSeparator(folder);
  return folder;
}

void ShowFolderRefusal(const FolderRefusal& refusal) {
  if (refusal.errorBox) ShowErrorBox(refusal.text);
  // A question answered No was its own message.
  else if (refusal.text.LengthW() > 0) ShowMessage(refusal.text, String(), MB_OK | MB_ICONWARNING);
}

// Besides returning the size it leaves it in RequiredSpace, which spares PrepareDataFolders the
// computation. A letter outside ASCII cannot be a drive and is passed on as 0.
int64_t FolderRequiredSpace(const String& folder) {
  wchar_t letter = GetDriveLetterW(folder.TextW(), 0);
  RequiredSpace = ComputeRequiredSpace(letter < 0x80 ? char(letter) : 0, PayloadFileSizes());
  return RequiredSpace;
}

// The page comes back with what was typed until a folder passes every check; a refusal never
// ends the run, only the page's Cancel does.
StepEnd ChooseFolderOnPage(const String& folder) {
  // InstallDirW carries the text both ways: the page starts with it and leaves the user's entry in
  // it.
  InstallDirW = folder;
  for (;;) {
    // The wait comes before each page and MarkPageTime after it, also on Cancel; the start-menu
    // page keeps the same pair.
    WaitBeforePageChange();
    bool chosen = ShowChooseDirDialog(StartMenuPageWanted());
    MarkPageTime();
    if (!chosen) return StepEnd::Of(StepEnd::kAbort);
    String typed = TypedFolder(InstallDirW);
    InstallDirW = typed;
    // An empty entry brings the page back without a message.
    if (typed.LengthW() == 0) continue;
    FolderRefusal refusal;
    // The space is worked out anew for each entry, since another folder may lie on another drive.
    if (CheckInstallFolder(typed, FolderRequiredSpace(typed), AskFolderQuestion, nullptr, refusal) == 0) {
      InstallDirW = CanonicalFolderW(typed);
      return StepEnd::GoOn();
    }
    ShowFolderRefusal(refusal);
  }
}

StepEnd ChosenDestination() {
  // A folder already in InstallDirW wins over the default from the settings.
  String folder = InstallDirW.LengthW() > 0 ? InstallDirW : DefaultInstallFolder();
  MakeFolderAbsolute(folder);
  // The page runs its own checks, so the steps below are for runs without it.
  if (!AutomaticMode && HasFlagL(kFolderPageL)) return ChooseFolderOnPage(folder);
  StepEnd checked = TakeCheckedFolder(folder);
  if (checked.kind != StepEnd::kGoOn) return checked;
  // Without a folder the data phase would fail file by file; say so once instead.
  if (!CreateRunFolderTreeW(InstallDirW)) return StepEnd::Refuse(CannotCreateFolderText(InstallDirW, GetLastError()));
  return StepEnd::GoOn();
}

void FinishInstallFolder() {
  DropTrailingSeparator(InstallDirW);
  // When a narrow form exists, the wide path is rebuilt from it, so that both name the folder in
  // the same way; otherwise InstallDirW stays as it was.
  if (ToNarrowPath(InstallDirW, InstallDirA, kNarrowPathAsciiOnly)) NarrowPathToWide(InstallDirA, InstallDirW, 0);
  wchar_t letter = GetDriveLetterW(InstallDirW.TextW(), 0);
  const char drive[] = {char(letter), ':', '\\', 0};
  // A folder without a drive letter, or with one outside ASCII, counts as not removable.
  RemovableInstallDrive = letter != 0 && letter < 0x80 && IsRemovableDrive(drive);
}


// Only a folder of the product's own inside a Programs folder: the start-menu text is the
// builder's, and a grant on anything else would open a folder of the user's to everyone.
void GrantStartMenuFolder() {
  if (!HasFlagH(kGrantRightsH) || !IsValidStartMenuName(StartMenuFolder.TextW())) return;
  String path = GetStartMenuChosenPath();
  if (!DirectoryExistsW(path.TextW())) return;
  // The user's Programs folder is tried first, then the one for all users. The folder must lie
  // strictly below: Programs itself, which an empty remainder would name, is ruled out by
  // SamePathW. The return keeps one folder from being granted twice.
  for (String programs : {GetProgramsDir(), GetCommonProgramsDir()}) {
    if (programs.LengthW() > 0 && !SamePathW(programs.TextW(), path.TextW()) &&
        IsPathInsideW(programs.TextW(), path.TextW())) {
      GrantDirectoryRights(path);
      return;
    }
  }
}

// The text in what must end with an opening quote, which is closed here behind the folder.
// Failures reported this way are only logged and the run goes on.
void LogFolderFailure(const wchar_t* what, const String& folder, DWORD error) {
  String line(what);
  line.AppendW(folder.TextW(), L"\": ");
  line.AppendW(ErrorTextW(error).TextW(), L"\r\n");
  InstallLog::WriteW(line);
}

void CreateUninstallDataFolder() {
  UninstallDataDirW = JoinPathW(InstallDirW, Settings.uninstallSubdir);
  // The settings check refused a sub-folder that leaves; this keeps the uninstaller's
  // deletions inside the install folder whatever reached here.
  if (!LiesInsideW(InstallDirW, UninstallDataDirW)) FatalInstallerError(FatalCode::kEmptyFileName, false);
  ToNarrowPath(UninstallDataDirW, UninstallDataDirA, kNarrowPathAsciiOnly);
  GrantDirectoryRights(InstallDirW);
  // Without a sub-folder in the settings there is nothing to create.
  if (Settings.uninstallSubdir.LengthW() > 0 && !CreateRunFolderTreeW(UninstallDataDirW))
    LogFolderFailure(L"Failed to create uninstall data folder \"", UninstallDataDirW, GetLastError());
}

String SharedFolderBase() {
  switch (Settings.sharedFolderBase) {
    case kSharedBaseCommonAppData: return GetCommonAppDataDir();
    case kSharedBaseCommonFiles32: return GetCommonFilesDir(kBitness32);
    case kSharedBaseCommonFiles64: return GetCommonFilesDir(kBitness64);
    // A product that is 64-bit only shares its files in the 64-bit Common Files folder, any other
    // in the one of this process's own bitness.
    default: return GetCommonFilesDir(Settings.bitness == kSettingsBitness64Only ? kBitness64 : kBitnessOwn);
  }
}

// An empty result means that there is no shared folder, and CreateSharedFolder then does nothing.
String ResolveSharedFolder() {
  if (!HasFlagL(kUninstallSupportL)) return String();
  // On a removable drive the shared files stay with the installation, so that they travel with it.
  if (RemovableInstallDrive && Settings.portableSubpath.LengthW() > 0)
    return JoinPathW(InstallDirW, Settings.portableSubpath);
  String folder = Settings.sharedFolderName;
  String base = SharedFolderBase();
  // A name that climbs out of the base, such as "..\Other", or that is an absolute path elsewhere
  // gives no shared folder at all.
  if (!MakeAbsolutePathW(folder, base.TextW(), 0) || !LiesInsideW(base, folder)) return String();
  return folder;
}

void CreateSharedFolder() {
  SharedDirW = ResolveSharedFolder();
  if (SharedDirW.LengthW() == 0) return;
  if (!CreateRunFolderTreeW(SharedDirW))
    LogFolderFailure(L"Failed to create shared folder \"", SharedDirW, GetLastError());
  if (HasFlagH(kGrantSharedFolderH)) GrantDirectoryRights(SharedDirW);
}

bool EndStep(const StepEnd& end) {
  // The cases have no break because the calls behind them are relied on to end the run: one that
  // returned would fall into the next case.
  switch (end.kind) {
    case StepEnd::kGoOn: return true;
    case StepEnd::kRefuse: EndWithRefusal(end.text);
    case StepEnd::kLacks: EndForMissingPart(end.lacking);
    case StepEnd::kAbort: AbortSetup();
    case StepEnd::kQuit: ExitInstaller(1);
  }
  return false;
}

}  // namespace

StepEnd StepEnd::Refuse(const String& text) {
  StepEnd end;
  end.kind = kRefuse;
  end.text = text;
  return end;
}

StepEnd StepEnd::Lacks(const wchar_t* what) {
  StepEnd end;
  end.kind = kLacks;
  end.lacking = what;
  return end;
}

// For ends that carry nothing more, such as kAbort and kQuit; Refuse and Lacks also fill in what
// EndStep shows.
StepEnd StepEnd::Of(Kind kind) {
  StepEnd end;
  end.kind = kind;
  return end;
}

StepEnd DecideDestination() {
  StepEnd end;
  // A registry reference in the settings takes precedence even over an existing installation.
  if (IsRegistryReference(Settings.defaultInstallFolder)) end = RegistryGivenDestination();
  else if (HasFlagL(kUninstallSupportL) && ExistingInstallation) end = ExistingDestination();
  else end = ChosenDestination();
  // Only a folder that was accepted is brought into its final form; on any other end the run does
  // not use it.
  if (end.kind == StepEnd::kGoOn) FinishInstallFolder();
  return end;
}

StepEnd DecideStartMenuFolder() {
  // The registry's name is taken only when it is one the settings could have given.
  if (ExistingInstallation && OldStartMenuFolder.LengthW() > 0 && IsValidStartMenuName(OldStartMenuFolder.TextW())) {
    StartMenuFolder = OldStartMenuFolder;
    return StepEnd::GoOn();
  }
  // The tags are replaced before the page is shown, so the user sees and edits the final name.
  // Without the page this name is taken as it is.
  StartMenuFolder = Settings.startMenuFolder;
  SubstituteProductTags(StartMenuFolder);
  if (!StartMenuPageWanted()) return StepEnd::GoOn();
  WaitBeforePageChange();
  bool chosen = ShowStartMenuDialog();
  MarkPageTime();
  return chosen ? StepEnd::GoOn() : StepEnd::Of(StepEnd::kAbort);
}

StepEnd PrepareInstallStart() {
  CreateProgressDialog();
  QueueSettingsNotification(NotificationUrl::kInstalling);
  // Opened before the next two steps, since both the grant and the admin warning write to the log.
  InstallLog::Open();
  GrantStartMenuFolder();
  // Missing rights are only noted; the installation still goes on.
  if (!Elevation()) InstallLog::WriteW(String(L"Warning: the installer does not have admin rights.\r\n\r\n"));
  return StepEnd::GoOn();
}

StepEnd PrepareDataFolders() {
  ShowStatusMessage(kPreparingMessage);
  SetProgressPosition(kFirstProgress);
  CreateUninstallDataFolder();
  // Must come before the uninstall flag is cleared below: ResolveSharedFolder tests that flag and
  // would give no folder for a portable installation.
  CreateSharedFolder();
  // Still negative when no folder page has worked it out, as in an automatic run.
  if (RequiredSpace < 0) {
    wchar_t letter = GetDriveLetterW(InstallDirW.TextW(), 0);
    RequiredSpace = ComputeRequiredSpace(letter < 0x80 ? char(letter) : 0, PayloadFileSizes());
  }
  // A portable installation leaves nothing behind on the machine it ran on.
  if (HasFlagH(kNoPortableUninstallH) && RemovableInstallDrive) ProductFlags &= ~uint64_t(kUninstallSupportL);
  return StepEnd::GoOn();
}

// True lets the run go on to the next phase; for any other end EndStep takes the matching way out.
bool ChooseDestination() { return EndStep(DecideDestination()); }
bool ChooseStartMenuFolder() { return EndStep(DecideStartMenuFolder()); }
bool StartInstallation() { return EndStep(PrepareInstallStart()); }
bool CreateDataFolders() { return EndStep(PrepareDataFolders()); }

// Only a folder this run made is opened to everyone: a folder that was there (the user's,
// the system's, or one a link put in its place) keeps the rights it had.
void GrantDirectoryRights(const String& path) {
  if (!HasFlagH(kGrantRightsH) || path.LengthW() == 0) return;
  if (!IsFolderCreatedByRun(path)) {
    InstallLog::WriteW(String::FromManyW(L"Not granting rights to directory \"", path.TextW(),
                                         L"\": it existed before the installation.\r\n", nullptr));
    return;
  }
  String line(L"Granting rights to directory \"");
  // The line is left open: the outcome, OK or FAILED, is written behind it once the call is done.
  line.AppendW(path.TextW(), L"\"...");
  InstallLog::WriteW(line);
  // Preset to a failure, so that a call that raises before giving a code is logged as failed and
  // not taken for 0.
  DWORD code = kSecurityCallRaised;
  CallGuarded([&] { code = Grant(path.TextW()); });
  if (code == 0) {
    InstallLog::WriteW(String(L"OK\r\n"));
    return;
  }
  InstallLog::WriteW(FormatMessageText(String(L"FAILED code %d: %s\r\n\r\n"), {int(code), ErrorTextW(code)}));
}

// Null brings the built-in grant back, as it does for the question and the elevation query below.
void SetFolderGrant(FolderGrant grant) { Grant = grant != nullptr ? grant : GrantEveryoneFullAccessToOwnFolder; }

void SetDestinationQuestion(DestinationQuestion question) { Ask = question != nullptr ? question : AskWithBox; }

void SetElevationQuery(ElevationQuery query) { Elevation = query != nullptr ? query : ProcessIsElevated; }
