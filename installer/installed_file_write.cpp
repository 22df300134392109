// One product file written in place, or registered to replace its target at the next reboot.
#include "installer/installed_file_write.h"

#include "installer/fatal_errors.h"
#include "installer/install_log.h"
#include "installer/message_texts.h"
#include "installer/run_state.h"
#include "system/directories.h"
#include "system/error_text.h"
#include "system/file_find.h"
#include "system/file_replace.h"
#include "system/file_ops.h"
#include "system/file_stream.h"
#include "system/paths.h"
#include "system/reboot_ops.h"

void (*WriteRetryPause)(DWORD milliseconds) = [](DWORD milliseconds) { Sleep(milliseconds); };

namespace {

constexpr int kFileNotWrittenMessage = 31;
const wchar_t kLinkRefusedText[] =
    L"The file, or a folder on its way, is a link to another place; nothing was written through it.\r\n";
constexpr DWORD kSettableAttributes = 0x1127;  // read-only, hidden, system, archive, temporary, offline
constexpr DWORD kBlockingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

struct Attempt {
  bool written = false;
  bool mismatch = false;
  bool partialRemoved = false;
  bool partialLeft = false;
  bool sourceFailed = false;
  bool presenceKnown = false;
  bool targetExisted = false;
  String keptW;
  DWORD error = 0;
};

// The bytes of one file: held whole, or pieces that may not be given twice. A replacement
// written from such pieces and complete, though not moved onto the target, takes their place
// for the attempts that follow, so nothing has to be read twice from the data.
class InstalledBytes {
public:
  InstalledBytes(const String& data, int32_t length) : data_(data.Data()), length_(length) {}
  explicit InstalledBytes(PieceSource& pieces) : pieces_(&pieces) {}
  InstalledBytes(const InstalledBytes&) = delete;
  InstalledBytes& operator=(const InstalledBytes&) = delete;
  ~InstalledBytes() { DropKept(); }

  void Into(WholeFileWrite& write) {
    write.data = data_;
    write.length = length_;
    write.pieces = pieces_;
    write.keepCompleteReplacement = pieces_ != nullptr && kept_.LengthW() == 0;
  }
  // Ready to give every byte again: false when they are gone.
  bool Again() { return pieces_ == nullptr || pieces_->Rewind(); }
  // The complete replacement an attempt kept becomes the source.
  void TakeKept(const String& keptW) {
    if (keptW.LengthW() == 0) return;
    DropKept();
    kept_ = keptW;
    if (keptPieces_.Open(kept_)) pieces_ = &keptPieces_;
  }

private:
  void DropKept() {
    if (kept_.LengthW() == 0) return;
    keptPieces_.Close();
    SetFileAttributesW(kept_.TextW(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(kept_.TextW());
    kept_.SetEmpty();
  }

  const void* data_ = nullptr;
  int32_t length_ = 0;
  PieceSource* pieces_ = nullptr;
  String kept_;
  FilePieces keptPieces_;
};

// One write through the replacement: the times go on through the open handle and the bytes
// are read back before the file takes the target's place, so a bad copy never replaces a
// good one.
Attempt WriteOnce(const String& pathW, InstalledBytes& bytes, const DateTime& time, uint32_t attributes,
                  bool readBack) {
  WholeFileWrite write;
  bytes.Into(write);
  write.baseW = RunBaseFolderOf(pathW);
  FILETIME local;
  if (RecordTimeHasDate(time)) {
    StampOfRecordTime(time).ToFileTime(local);
    write.localTime = &local;
  }
  if (attributes != 0xFFFFFFFF) {
    write.attributes = attributes;
    write.attributeMask = kSettableAttributes;
  }
  write.readBack = readBack;
  WholeFileOutcome outcome;
  Attempt attempt;
  attempt.written = WriteWholeFileW(pathW.TextW(), write, &outcome) == kFileOk;
  attempt.error = attempt.written ? 0 : GetLastError();
  attempt.mismatch = outcome.mismatch;
  attempt.partialRemoved = outcome.partialRemoved;
  attempt.partialLeft = outcome.partialLeft;
  attempt.sourceFailed = outcome.sourceFailed;
  attempt.presenceKnown = outcome.presenceKnown;
  attempt.targetExisted = outcome.targetExisted;
  attempt.keptW.Take(outcome.keptW);
  return attempt;
}

String NotWrittenEntry(const String& targetW) {
  return String::FromManyW(L"\r\n", GetMessageText(kFileNotWrittenMessage).TextW(), L" ", targetW.TextW(), L"\r\n",
                           nullptr);
}

// What became of a new file that the failed write had begun: it goes, so that neither the
// user nor a later run takes it for the product's. An existing target was never touched.
void NotePartialFile(const Attempt& attempt, String& entry) {
  if (attempt.partialRemoved)
    entry.AppendW(L"The incomplete file that the failed write left was deleted.\r\n");
  else if (attempt.partialLeft)
    entry.AppendW(L"The incomplete file that the failed write left could not be deleted.\r\n");
}

// Written beside the target, so that the move at the reboot stays on one volume. The
// temporary file keeps the security it inherits from the target's folder.
bool RegisterReplacement(const String& targetW, InstalledBytes& bytes, const DateTime& time, String& text) {
  String folder = GetDirectoryW(targetW);
  String temp = CreateTempFileName(folder.TextW(), nullptr, kTempNoFallback);
  Attempt written;
  if (temp.LengthW() > 0) written = WriteOnce(temp, bytes, time, 0xFFFFFFFF, false);
  if (written.keptW.LengthW() > 0) DeleteFileW(written.keptW.TextW());
  if (temp.LengthW() > 0 && !written.written) {
    DWORD error = GetLastError();
    DeleteFileW(temp.TextW());
    SetLastError(error);
    temp.SetEmpty();
  }
  if (temp.LengthW() == 0) {
    text.AppendFormatW(
        L"Failed to register '%s' for replacement because no temporary file could be created.\r\n%s\r\n\r\n",
        targetW.TextW(), LastErrorTextWithEnglish().TextW());
    return false;
  }
  String shortTemp = GetShortPathW(temp.TextW());
  if (!ScheduleMoveAtReboot(shortTemp, targetW)) {
    text.AppendFormatW(L"Failed to register '%s' for replacement with temporary file '%s'\r\n%s\r\n\r\n",
                       targetW.TextW(), temp.TextW(), LastErrorTextW().TextW());
    DeleteFileW(temp.TextW());
    return false;
  }
  ProductFlags |= kFlagsRebootNeeded;
  text.AppendFormatW(
      L"\"%s\" was successfully registered for replacement.\r\nTemporary file is \"%s\"\r\n"
      L"Reboot will be required.\r\n\r\n",
      targetW.TextW(), temp.TextW());
  return true;
}

}  // namespace

String RunBaseFolderOf(const String& targetW) {
  if (IsInsideFolderTextW(InstallDirW, targetW)) return InstallDirW;
  return String();
}

bool RecordTimeHasDate(const DateTime& time) { return time.month != 0 && time.year >= 0; }

FileStamp StampOfRecordTime(const DateTime& time) {
  FileStamp stamp;
  if (!RecordTimeHasDate(time)) return stamp;
  stamp.year = time.year;
  stamp.month = time.month;
  stamp.day = time.day;
  if (time.time.IsInvalid()) {
    stamp.hour = 0;
  } else {
    stamp.hour = time.time.hour;
    stamp.minute = time.time.minute;
    stamp.second = time.time.second;
  }
  return stamp;
}

namespace {

// What the first attempt found at the target, when the caller left it open. An attempt that
// could not tell wrote nothing that stays, so the name shows what was there before it.
void SettlePresence(TargetPresence& target, const Attempt& first, const String& targetW) {
  if (target.known) return;
  target.known = true;
  target.existed = first.presenceKnown ? first.targetExisted : FileExistsW(targetW.TextW());
  if (target.existed && target.lineIfExisted.LengthW() > 0) InstallLog::WriteW(target.lineIfExisted);
}

// The attempts, then the failure entry or the replacement at the next reboot.
bool WriteInstalled(const String& targetA, InstalledBytes& bytes, const DateTime& time, String& failureText,
                    uint32_t attributes, TargetPresence& target, bool& replacedAtReboot) {
  replacedAtReboot = false;
  String targetW;
  NarrowPathToWide(targetA, targetW, 0);
  DWORD error = 0;
  Attempt result;
  const bool readBack = HasFlagL(kFlagsReadBackWrittenFiles);
  for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
    result = WriteOnce(targetW, bytes, time, attributes, readBack);
    if (attempt == 1) SettlePresence(target, result, targetW);
    if (result.written) return true;
    // The data itself failed: the run ends over it, and nothing of this file stays.
    if (result.sourceFailed) return false;
    bytes.TakeKept(result.keptW);
    // Pieces already given, with no complete copy of them kept, cannot be tried again.
    const bool again = attempt < kWriteAttempts && bytes.Again();
    // A mismatch has no Windows error of its own; it is retried at once, and an existing
    // target keeps its bytes.
    if (result.mismatch) {
      if (again) continue;
      ClearLastError();
      String entry = NotWrittenEntry(targetW);
      NotePartialFile(result, entry);
      failureText.Append(entry);
      return false;
    }
    error = result.error;
    if (!again) break;
    if (attempt == 1) {
      if (error == ERROR_PATH_NOT_FOUND) CreateFolderOfFileW(targetW.TextW());
      if (HasFlagL(kFlagsClearTargetAttributes)) SetAttributeBitsW(targetW.TextW(), 0, kBlockingAttributes);
    }
    WriteRetryPause(kWriteRetryPauseMs);
  }
  String entry = NotWrittenEntry(targetW);
  NotePartialFile(result, entry);
  SetLastError(error);
  wchar_t drive = GetDriveLetterW(targetW.TextW(), 0);
  if (drive != 0 && !DriveExistsW(drive)) {
    entry.AppendFormatW(L"Drive %c: is not present.\r\n", drive);
    failureText.Append(entry);
    return false;
  }
  entry.AppendW(ErrorTextW(error).TextW(), L"\r\n");
  if (error == kErrorLinkRefused) entry.AppendW(kLinkRefusedText);
  entry.AppendW(L"\r\n");
  // Only a file in use is replaced at the reboot: a file new to the system has nothing to
  // wait for, a bad name would fail again then, and a link must not be replaced at all.
  // Pieces that are gone leave nothing to write beside it.
  if (!HasFlagL(kFlagsReplaceInUseAtReboot) || !target.existed || error == ERROR_INVALID_NAME ||
      error == kErrorLinkRefused || !bytes.Again()) {
    failureText.Append(entry);
    return false;
  }
  if (RegisterReplacement(targetW, bytes, time, entry)) {
    replacedAtReboot = true;
    InstallLog::WriteW(entry);
  } else {
    failureText.Append(entry);
  }
  return false;
}

}  // namespace

bool WriteInstalledFile(const String& targetA, const String& data, int64_t size, const DateTime& time,
                        String& failureText, uint32_t attributes, TargetPresence& target, bool& replacedAtReboot) {
  if (size < 0) FatalInstallerError(FatalCode::kNegativeWriteSize, false);
  // The record's data holds exactly the header's size; nothing beyond it is written.
  int32_t length = size > data.Length() ? data.Length() : static_cast<int32_t>(size);
  InstalledBytes bytes(data, length);
  return WriteInstalled(targetA, bytes, time, failureText, attributes, target, replacedAtReboot);
}

bool WriteInstalledPieces(const String& targetA, PieceSource& pieces, const DateTime& time, String& failureText,
                          uint32_t attributes, TargetPresence& target, bool& replacedAtReboot) {
  InstalledBytes bytes(pieces);
  return WriteInstalled(targetA, bytes, time, failureText, attributes, target, replacedAtReboot);
}

bool WriteInstalledFile(const String& targetA, const String& data, int64_t size, const DateTime& time,
                        String& failureText, uint32_t attributes, bool targetExisted, bool& replacedAtReboot) {
  TargetPresence target;
  target.existed = targetExisted;
  return WriteInstalledFile(targetA, data, size, time, failureText, attributes, target, replacedAtReboot);
}

bool WriteInstalledPieces(const String& targetA, PieceSource& pieces, const DateTime& time, String& failureText,
                          uint32_t attributes, bool targetExisted, bool& replacedAtReboot) {
  TargetPresence target;
  target.existed = targetExisted;
  return WriteInstalledPieces(targetA, pieces, time, failureText, attributes, target, replacedAtReboot);
}

bool IsNewerThanExistingW(const String& pathW, const DateTime& time) {
  if (!RecordTimeHasDate(time)) return true;
  FileStamp existing;
  if (!GetWriteStampW(pathW.TextW(), existing, kTimeLocal)) return true;
  return existing.Compare(StampOfRecordTime(time)) < 0;
}

bool IsNewerThanExisting(const String& pathA, const DateTime& time) {
  String pathW;
  NarrowPathToWide(pathA, pathW, 0);
  return IsNewerThanExistingW(pathW, time);
}
