// The data phase: the file loop over the payload's records and what follows it.
#include "installer/file_installation.h"

#include <cstring>

#include "core/char_classes.h"
#include "core/code_pages.h"
#include "installer/conditional_deletes.h"
#include "installer/data_chunks.h"
#include "installer/fatal_errors.h"
#include "installer/file_registrations.h"
#include "installer/install_log.h"
#include "installer/installed_file_write.h"
#include "installer/message_texts.h"
#include "installer/payload_phases.h"
#include "installer/payload_section.h"
#include "installer/pending_operations.h"
#include "installer/run_folders.h"
#include "installer/run_state.h"
#include "installer/shared_file_counts.h"
#include "installer/shortcut_steps.h"
#include "installer/status_line.h"
#include "installer/uninstall_list.h"
#include "installer/variables.h"
#include "system/directories.h"
#include "system/error_text.h"
#include "system/file_find.h"
#include "system/file_ops.h"
#include "system/file_replace.h"
#include "system/paths.h"
#include "system/shell_folders.h"
#include "system/system_folder.h"

namespace {

constexpr int kProcessingFilesMessage = 54;
constexpr int kReadingChunkMessage = 29;
constexpr int kFolderNotCreatedMessage = 25;
constexpr int kFileNotWrittenMessage = 31;
// The builder's name of a file whose path is never shown.
constexpr const char* kHiddenFileName = "b/0@+";
// Under Wine every pump of the window messages is a round trip to the wineserver: a status
// text and a pump per file cost a product of small files more than writing them did.
constexpr DWORD kStatusIntervalMs = 100;

enum FileKind : uint32_t {
  kKindProgram = 0,
  kKindShared = 1,
  kKindFont = 4,
  kKindStartup = 5,
  kKindSystem = 6,
  kKindComServer = 7,
  kKindTypeLibrary = 8,
  kKindVersioned = 9,
  kKindInf = 10,
  kKindMsi = 11,
  kKindApplet = 12,
};

// Where one record goes, worked out before anything of it is done.
struct FilePlacement {
  String nameW;
  String destination;
  String targetW;
  String targetA;
  bool createFolder = false;
  bool removable = false;
};

// Without uninstall support there is no shared folder; a shared file then stays with the
// product rather than landing in whatever the current folder is.
const String& SharedFolderW() { return SharedDirW.LengthW() > 0 ? SharedDirW : InstallDirW; }

String ToNarrow(const String& wide) {
  String narrow;
  ToNarrowPath(wide, narrow, kNarrowPathAsciiOnly);
  return narrow;
}

String Utf8ToWide(const String& text) {
  String wide;
  MultiByteToUtf16(text.TextA(), text.Length(), wide, kCodePageUtf8);
  return wide;
}

bool IsKindChecked(uint32_t kind) { return kind >= kKindSystem && kind <= kKindVersioned; }
bool CreatesKindFolder(uint32_t kind) { return kind == kKindProgram || kind == kKindStartup || kind >= kKindVersioned; }

// Kind 1 on a removable drive keeps its files with the portable installation.
void ApplyPortableSubpath(const FileRecord& record, FilePlacement& place) {
  if (record.kind != kKindShared || !place.removable) return;
  const String& subpath = RunSettings().portableSubpath;
  if (subpath.LengthW() == 0) return;
  String& destination = place.destination;
  if (destination.ContainsCharW(L'\\') && !IsAbsolutePathW(destination.TextW()) && !destination.StartsWithCharW(L'%')) {
    MakeAbsolutePathW(destination, subpath.TextW(), 0);
  } else {
    destination.SetEmpty();
  }
}

void PlaceFile(const FileRecord& record, FilePlacement& place) {
  place.removable = RemovableInstallDrive;
  NarrowPathToWide(record.name, place.nameW, 0);
  place.destination = record.destination;
  if (place.destination.LengthW() > 0 && !place.destination.ContainsCharW(L'\\')) {
    place.nameW.Take(place.destination);
    place.destination.SetEmpty();
  }
  if (!IsContainedRecordName(place.nameW)) FatalInstallerError(FatalCode::kEmptyFileName, false);
  ApplyPortableSubpath(record, place);
  String& target = place.targetW;
  if (place.destination.LengthW() > 0) {
    target = place.destination;
    ExpandVariables(target);
    if (target.EndsWithW(L"\\\\")) target.RemoveLastW(1);
    MakeAbsolutePathW(target, (record.kind == kKindShared ? SharedFolderW() : InstallDirW).TextW(), 0);
    if (target.EndsWithCharW(L'\\')) target.Append(place.nameW);
    place.createFolder = true;
  } else if (record.flags & kRecordIntoUninstallData) {
    target = JoinPathW(UninstallDataDirW, place.nameW);
  } else {
    target = JoinPathW(KindFolderW(record.kind), place.nameW);
    place.createFolder = CreatesKindFolder(record.kind);
  }
  // One spelling of the target for the log, the uninstall list and the installed set.
  CanonicalizePathW(target);
  place.targetA = ToNarrow(target);
}

}  // namespace

bool IsContainedRecordName(const String& nameW) { return IsContainedRecordNameW(nameW); }

String KindFolderW(uint32_t kind) {
  switch (kind) {
    case kKindProgram:
    case kKindStartup:
    case kKindVersioned:
    case kKindInf:
    case kKindMsi:
    case kKindApplet: return InstallDirW;
    case kKindShared: return SharedFolderW();
    case kKindFont: return GetFontsDir();
    case kKindSystem:
    case kKindComServer:
    case kKindTypeLibrary: return GetSystemDirectoryPath();
    default: return String();
  }
}

const char* SharedFileMark(uint32_t kind, uint32_t flags) {
  if (kind == kKindSystem || (flags & kRecordNotInUninstallList)) return " ";
  if (kind == kKindComServer) return "^";
  if (kind == kKindTypeLibrary) return "\xA9";
  return "";
}

namespace {

// The record's decision so far: whether its file is written, and the reason the log gives.
struct FileDecision {
  bool exists = false;
  String reason;
};

bool MayEnterInUninstallList(const FileRecord& record, const FilePlacement& place) {
  return !(record.flags & kRecordNotInUninstallList) && IsRemovedAtUninstall(int(record.kind), place.removable);
}

void LogTargetText(const FilePlacement& place, const wchar_t* text) {
  InstallLog::WriteW(String::FromManyW(place.targetW.TextW(), text, nullptr));
}

// A font renamed by a bare-name destination still goes to the Fonts folder, so it is listed.
void JoinRunLists(const FileRecord& record, const FilePlacement& place) {
  bool shared = record.kind == kKindSystem || record.kind == kKindTypeLibrary ||
                ((record.kind == kKindShared || record.kind == kKindComServer) && !place.removable);
  if (shared) {
    String entry = place.targetA;
    const char* mark = SharedFileMark(record.kind, record.flags);
    entry.AppendBytes(mark, int(strlen(mark)));
    SharedFileList.Add(entry);
  }
  if (record.kind == kKindComServer) ComServerList.Add(place.targetA);
  if (record.kind == kKindTypeLibrary) TypeLibraryList.Add(place.targetA);
  if (record.kind == kKindFont && place.destination.LengthW() == 0 && !(record.flags & kRecordNotInUninstallList)) {
    FontList.AppendManyW(L"\"", Utf8ToWide(record.version).TextW(), L"\" \"", GetFileNameW(place.nameW.TextW()).TextW(),
                         L"\" ", nullptr);
  }
}

// False when the rule keeps the file from being written.
bool RuleAllowsWrite(const FileRecord& record, const FilePlacement& place, const FileDecision& decision) {
  switch (record.flags & kRecordRuleMask) {
    case kRuleNever:
    case kRuleNeverToo: return false;
    case kRuleOnlyIfExists:
      if (decision.exists) return true;
      LogTargetText(place, L" was not installed because it does not already exist.\r\n");
      return false;
    case kRuleOnlyIfMissing:
      if (!decision.exists) return true;
      if (MayEnterInUninstallList(record, place)) AddUninstallEntryW(place.targetW, kUninstallFile);
      LogTargetText(place, L" was not installed because it already exists.\r\n");
      return false;
    case kRuleUnlessExistingNewer: {
      FileStamp existing;
      if (!decision.exists || !RecordTimeHasDate(record.time) ||
          !GetWriteStampW(place.targetW.TextW(), existing, kTimeLocal) ||
          existing.Compare(StampOfRecordTime(record.time)) <= 0) {
        return true;
      }
      if (MayEnterInUninstallList(record, place)) AddUninstallEntryW(place.targetW, kUninstallFile);
      LogTargetText(place, L" was not installed because the existing file is newer.\r\n");
      return false;
    }
    default: return true;
  }
}

String StampText(const FileStamp& stamp) {
  String narrow, wide;
  stamp.Format(narrow);
  wide.SetWidenedA(narrow);
  return wide;
}

// Kinds 6 to 9: a record time not later than the existing file's keeps the file.
bool DateAllowsWrite(const FileRecord& record, const FilePlacement& place, FileDecision& decision) {
  FileStamp existing;
  if (!GetWriteStampW(place.targetW.TextW(), existing, kTimeLocal)) return true;
  FileStamp ours = StampOfRecordTime(record.time);
  String oursText = StampText(ours), existingText = StampText(existing);
  if (ours.Compare(existing) <= 0) {
    String line;
    line.FormatW(L"%s was not installed because its date (%s) is not newer than %s.\r\n", place.targetW.TextW(),
                 oursText.TextW(), existingText.TextW());
    InstallLog::WriteW(line);
    if (record.kind == kKindVersioned && !(record.flags & kRecordNotInUninstallList))
      AddUninstallEntryW(place.targetW, kUninstallFile);
    return false;
  }
  if (decision.reason.LengthW() > 0) decision.reason.AppendW(L" and ");
  decision.reason.AppendFormatW(L"its date (%s) is newer than %s", oursText.TextW(), existingText.TextW());
  return true;
}

const wchar_t kOutOfDateText[] = L" is out of date and will be replaced.\r\n";

// Only an existing target is checked.
bool KindAllowsWrite(const FileRecord& record, const FilePlacement& place, FileDecision& decision) {
  if (!decision.exists) return true;
  if (IsKindChecked(record.kind)) {
    if (!VersionAllowsWrite(record, place.targetW, decision.reason)) return false;
    if (!DateAllowsWrite(record, place, decision)) return false;
  } else if ((record.kind == kKindShared || record.kind == kKindFont) &&
             !IsNewerThanExistingW(place.targetW, record.time)) {
    LogTargetText(place, L" is up to date.\r\n");
    if (record.kind == kKindShared && place.removable && !(record.flags & kRecordNotInUninstallList))
      AddUninstallEntryW(place.targetW, kUninstallFile);
    return false;
  }
  if (decision.reason.LengthW() == 0) {
    LogTargetText(place, kOutOfDateText);
  } else {
    InstallLog::WriteW(String::FromManyW(place.targetW.TextW(), L" needs replacement because ", decision.reason.TextW(),
                                         L"\r\n", nullptr));
  }
  return true;
}

// A folder that was there before the run and is a link (a junction, or a symbolic link as
// Wine makes them) would lead the file wherever the link points: the target's folder, and
// for a folder inside the install folder every folder between them, must not be one. The
// install folder and what lies above it are the folder checks' own.
bool LeadsThroughLink(const String& folder) {
  const bool inside = IsInsideFolderTextW(InstallDirW, folder);
  String at = folder;
  while (at.LengthW() > 0 && !(inside && IsInsideFolderTextW(at, InstallDirW))) {
    if (IsReparsePointW(at.TextW())) return true;
    if (!inside) return false;
    String up = GetDirectoryW(at);
    if (up.LengthW() >= at.LengthW()) return false;
    at.Take(up);
  }
  return false;
}

void AppendLinkedFolderEntry(const String& folder, const FilePlacement& place) {
  FailureText.AppendFormatW(L"%s %s\r\nThe folder %s is a link to another place, so it cannot be used.\r\n\r\n",
                            GetMessageText(kFileNotWrittenMessage).TextW(), place.targetW.TextW(), folder.TextW());
}

// The folders have their uninstall entries: the record's and its kind's choice.
// The shared kinds' files go by their counts, but a folder the run made for one of them is
// the product's, and goes at uninstall once empty.
bool ListsFolders(const FileRecord& record, const FilePlacement& place) {
  bool sharedKind = record.kind == kKindShared || (record.kind >= kKindSystem && record.kind <= kKindTypeLibrary);
  return !(record.flags & kRecordNotInUninstallList) &&
         (IsRemovedAtUninstall(int(record.kind), place.removable) || sharedKind);
}

// The folders the file loop prepared lately, as the files that follow mostly lie in them (a
// product's files may take turns between folders): folder checks and creation per file cost
// a product of small files more than writing them. The write itself still refuses a folder
// that has become a link since.
struct PreparedFolder {
  static constexpr int kRemembered = 64;
  struct Entry {
    String folder;
    bool createFolder = false;
    bool listsFolders = false;
  };

  bool active = false;
  Entry entries[kRemembered];
  int used = 0;
  int next = 0;

  bool Matches(const String& at, const FileRecord& record, const FilePlacement& place) const {
    if (!active) return false;
    for (int i = 0; i < used; ++i) {
      const Entry& entry = entries[i];
      if (entry.createFolder == place.createFolder && entry.listsFolders == ListsFolders(record, place) &&
          entry.folder.EqualsW(at))
        return true;
    }
    return false;
  }
  void Remember(const String& at, const FileRecord& record, const FilePlacement& place) {
    if (!active) return;
    Entry& entry = entries[next];
    entry.folder = at;
    entry.createFolder = place.createFolder;
    entry.listsFolders = ListsFolders(record, place);
    next = (next + 1) % kRemembered;
    if (used < kRemembered) ++used;
  }
  void Start() {
    active = true;
    used = 0;
    next = 0;
  }
  void Stop() { active = false; }
};

PreparedFolder LastPreparedFolder;

// A record whose rule and kind look at an existing target only to say so in the log: a file
// this run has not written yet is created new without a look before it (under Wine each look
// is a search of the folder for the name without regard to case, and the create searches
// again), and the write tells whether it was there. Every other record looks first.
bool WriteFindsPresence(const FileRecord& record, const FilePlacement& place) {
  uint32_t rule = record.flags & kRecordRuleMask;
  bool kindDecides = rule == 0 || rule == 24 || rule == 28;
  bool ruleOnlyKind = record.kind == kKindProgram || record.kind == kKindStartup || record.kind == kKindInf ||
                      record.kind == kKindMsi;
  return kindDecides && ruleOnlyKind && InstalledFileSet.Find(PendingSetKey(place.targetW)) == nullptr;
}

// The line a write that goes on gives an existing target of such a record.
String OutOfDateLine(const FilePlacement& place) {
  return String::FromManyW(place.targetW.TextW(), kOutOfDateText, nullptr);
}

bool PrepareFolderOnce(const FileRecord& record, const FilePlacement& place, const String& folder);

// False when the folder could not be made or must not be used; the failure entry names it.
bool PrepareFolder(const FileRecord& record, const FilePlacement& place) {
  String folder = GetDirectoryW(place.targetW);
  if (LastPreparedFolder.Matches(folder, record, place)) return true;
  if (!PrepareFolderOnce(record, place, folder)) return false;
  LastPreparedFolder.Remember(folder, record, place);
  return true;
}

bool PrepareFolderOnce(const FileRecord& record, const FilePlacement& place, const String& folder) {
  if (folder.LengthW() > 0 && LeadsThroughLink(folder)) {
    AppendLinkedFolderEntry(folder, place);
    return false;
  }
  if (!place.createFolder) return true;
  if (folder.LengthW() == 0 || SamePathW(folder.TextW(), InstallDirW.TextW())) return true;
  PtrVector<String> made;
  if (!CreateRunFolderTreeW(folder, &made)) {
    DWORD error = GetLastError();
    String reason = FileExistsW(folder.TextW())
                        ? String(L"Cannot create folder because there is a file with the same name.")
                        : ErrorTextW(error);
    FailureText.AppendFormatW(L"%s %s\r\n%s\r\n\r\nNot installed: %s\r\n\r\n",
                              GetMessageText(kFolderNotCreatedMessage).TextW(), folder.TextW(), reason.TextW(),
                              place.targetW.TextW());
    return false;
  }
  if (ListsFolders(record, place)) {
    // Only folders this run made are removed at uninstall: a folder of the user's that a
    // record installs into (the Desktop, the public Documents) stays, empty or not. A
    // reinstall finds the product's own sub-folders made by the run before it, and its
    // uninstaller must still remove them.
    for (int i = 0; i < made.count; ++i) AddUninstallEntryW(made.At(i), kUninstallFolder);
    if (made.count == 0 && ExistingInstallation && IsPathInsideW(InstallDirW.TextW(), folder.TextW()))
      AddUninstallEntryW(folder, kUninstallFolder);
  }
  return true;
}

// The file loop's pace of status texts, progress and pumps: one file's worth when the
// interval has passed since the last. Outside the loop every file shows its status.
struct StatusPace {
  bool pacing = false;
  bool due = true;
  DWORD last = 0;

  void Start() {
    pacing = true;
    last = GetTickCount() - kStatusIntervalMs;
  }
  void NextFile() {
    DWORD now = GetTickCount();
    due = !pacing || now - last >= kStatusIntervalMs;
    if (due) last = now;
  }
  void Stop() {
    pacing = false;
    due = true;
  }
};

StatusPace FileLoopPace;

void ShowFileStatus(const FileRecord& record, const FilePlacement& place) {
  if (!FileLoopPace.due) return;
  if (HasFlagH(kFlagsHidePathsInStatus) || record.name.EqualsA(kHiddenFileName))
    ShowStatusMessage(kProcessingFilesMessage);
  else
    ShowStatusPath(place.targetW.TextW());
}

}  // namespace

void ResetFileLists(int count) {
  SharedFileList.Clear();
  ComServerList.Clear();
  TypeLibraryList.Clear();
  FontList.SetEmpty();
  ResetFileRegistrations();
  InstalledFileSet.Clear();
  InstalledFileSet.SizeFor(count);
}

void InstallFileRecord(const FileRecord& record, PieceSource* pieces) {
  FilePlacement place;
  PlaceFile(record, place);
  String logPrefix = String::FromManyW(place.nameW.TextW(), L" >>> ", place.targetW.TextW(), nullptr);
  ShowFileStatus(record, place);
  JoinRunLists(record, place);
  FileDecision decision;
  TargetPresence target;
  target.known = !WriteFindsPresence(record, place);
  if (target.known) decision.exists = target.existed = FileExistsW(place.targetW.TextW());
  if (!RuleAllowsWrite(record, place, decision) || !KindAllowsWrite(record, place, decision)) return;
  if (!target.known) target.lineIfExisted = OutOfDateLine(place);
  AddFileShortcutRecord(record, place.targetW);
  if (record.kind == kKindApplet) CheckControlPanelApplet(record, place.targetW);
  if (!PrepareFolder(record, place)) {
    if (!target.known && FileExistsW(place.targetW.TextW())) InstallLog::WriteW(target.lineIfExisted);
    return;
  }
  if (MayEnterInUninstallList(record, place)) AddUninstallEntryW(place.targetW, kUninstallFile);
  bool replacedAtReboot = false;
  bool written = pieces != nullptr
                     ? WriteInstalledPieces(place.targetA, *pieces, record.time, FailureText, record.attributes,
                                            target, replacedAtReboot)
                     : WriteInstalledFile(place.targetA, record.data, record.data.Length(), record.time, FailureText,
                                          record.attributes, target, replacedAtReboot);
  if (written && HasFlagL(kFlagsLogEveryFile))
    InstallLog::WriteW(String::FromManyW(logPrefix.TextW(), L"\r\n", nullptr));
  RegisterInstalledFile(record, place.targetW, GetFileNameW(place.nameW.TextW()), written, replacedAtReboot);
  if (written) InstalledFileSet.Set(PendingSetKey(place.targetW), true);
}

namespace {

// A record of this much data or less is taken whole, its CRC checked before anything of it
// happens; a larger one is written as its chunks arrive, so that no file is held whole.
constexpr uint32_t kMostHeldData = 1 << 20;

void InstallNextRecord(DataChunks& data, uint32_t size, int progress) {
  FileRecord record;
  RecordPieces pieces(data);
  const bool inPieces = size > kMostHeldData;
  if (inPieces) {
    EndOnDataFailure(data, pieces.Begin(size, record));
  } else {
    String bytes;
    EndOnDataFailure(data, data.NextRecord(bytes));
    // The record's data takes over the framed bytes' block instead of a copy of them.
    EndOnPayloadFailure(ParseFileRecordTaking(bytes, size, record));
  }
  MarkPageTime();
  // The progress call dispatches the window messages waiting meanwhile.
  if (FileLoopPace.due) SetProgressPosition(progress);
  InstallFileRecord(record, inPieces ? &pieces : nullptr);
  // A file skipped or not written still has its data read and checked.
  if (inPieces) EndOnDataFailure(data, pieces.Finish());
}

}  // namespace

void (*AfterDataFile)(int recordsDone) = nullptr;

void InstallFiles(DataChunks& data, PodVector<uint32_t>& fileSizes) {
  ShowStatusMessage(kProcessingFilesMessage);
  SetProgressPosition(26);
  ProcessConditionalDeletes(true);
  SetProgressPosition(27);
  int count = fileSizes.count;
  ResetFileLists(count);
  FileLoopPace.Start();
  LastPreparedFolder.Start();
  for (int i = 0; i < count; ++i) {
    FileLoopPace.NextFile();
    if (FileLoopPace.due && data.NeedsChunk()) ShowStatusMessage(kReadingChunkMessage);
    InstallNextRecord(data, fileSizes.At(i), 28 + int(62LL * i / count));
    if (AfterDataFile != nullptr) AfterDataFile(i + 1);
  }
  FileLoopPace.Stop();
  LastPreparedFolder.Stop();
  EndOnPayloadFailure(data.CheckAllConsumed());
  SetProgressPosition(91);
  ShowStatusMessage(kProcessingFilesMessage);
  BroadcastFontChangeIfRegistered();
  RemovePendingFileOperations(InstalledFileSet);
  SetProgressPosition(92);
  if (HasFlagL(kFlagsUninstallSupport) && !RemovableInstallDrive)
    IncrementSharedFileCounts(SharedFileList, SharedFiles, FailureText);
  SetProgressPosition(93);
}
