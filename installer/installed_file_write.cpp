// One product file written in place, or registered to replace its target at the next reboot.
#include "installer/installed_file_write.h"

#include "installer/fatal_errors.h"
#include "installer/install_log.h"
#include "installer/message_texts.h"
#include "installer/run_state.h"
#include "system/directories.h"
#include "system/error_text.h"
#include "system/file_find.h"
#include "system/file_ops.h"
#include "system/file_stream.h"
#include "system/paths.h"
#include "system/reboot_ops.h"

void (*WriteRetryPause)(DWORD milliseconds) = [](DWORD milliseconds) { Sleep(milliseconds); };
void (*AfterInstalledFileWrite)(const String& targetW) = nullptr;

namespace {

constexpr int kFileNotWrittenMessage = 31;
constexpr DWORD kSettableAttributes = 0x1127;  // read-only, hidden, system, archive, temporary, offline
constexpr DWORD kBlockingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

struct Attempt {
  bool written = false;
  bool opened = false;  // the target was created or truncated
  DWORD error = 0;
};

// The times go on through the open handle, so the read-back that follows sees the file
// as it stays.
Attempt WriteOnce(const String& pathW, const String& data, int32_t size, const DateTime& time) {
  Attempt attempt;
  FileStream file;
  if (file.OpenW(pathW.TextW(), kOpenCreateAlways | kOpenNoRead | kOpenNoSharingRetries) != kFileOk) {
    attempt.error = GetLastError();
    return attempt;
  }
  attempt.opened = true;
  bool ok = size == 0 || file.Write(data.Data(), size);
  if (ok && RecordTimeHasDate(time)) {
    FILETIME local;
    StampOfRecordTime(time).ToFileTime(local);
    file.SetCreationTimeLocal(local);
    file.SetWriteTimeLocal(local);
  }
  DWORD error = ok ? 0 : GetLastError();
  if (!file.Close() && ok) {
    ok = false;
    error = GetLastError();
  }
  attempt.written = ok;
  attempt.error = error;
  return attempt;
}

bool ReadsBackAs(const String& pathW, const String& data, int32_t size) {
  if (AfterInstalledFileWrite != nullptr) AfterInstalledFileWrite(pathW);
  return FileEqualsBytesW(pathW.TextW(), data.Data(), size);
}

String NotWrittenEntry(const String& targetW) {
  return String::FromManyW(L"\r\n", GetMessageText(kFileNotWrittenMessage).TextW(), L" ", targetW.TextW(), L"\r\n",
                           nullptr);
}

// The partial file goes, so that neither the user nor a later run takes it for the product's.
void DeletePartialFile(const String& targetW, String& entry) {
  DWORD error = GetLastError();
  SetFileAttributesW(targetW.TextW(), FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileW(targetW.TextW()))
    entry.AppendW(L"The incomplete file that the failed write left was deleted.\r\n");
  else
    entry.AppendW(L"The incomplete file that the failed write left could not be deleted.\r\n");
  SetLastError(error);
}

// Written beside the target, so that the move at the reboot stays on one volume. The
// temporary file keeps the security it inherits from the target's folder.
bool RegisterReplacement(const String& targetW, const String& data, int32_t size, const DateTime& time, String& text) {
  String folder = GetDirectoryW(targetW);
  String temp = CreateTempFileName(folder.TextW(), nullptr, kTempNoFallback);
  if (temp.LengthW() > 0 && !WriteOnce(temp, data, size, time).written) {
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

void FinishWrittenFile(const String& targetW, uint32_t attributes) {
  if (attributes != 0xFFFFFFFF) SetAttributeBitsW(targetW.TextW(), attributes, kSettableAttributes);
}

}  // namespace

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

bool WriteInstalledFile(const String& targetA, const String& data, int64_t size, const DateTime& time,
                        String& failureText, uint32_t attributes, bool targetExisted, bool& replacedAtReboot) {
  if (size < 0) FatalInstallerError(FatalCode::kNegativeWriteSize, false);
  replacedAtReboot = false;
  // The record's data holds exactly the header's size; nothing beyond it is written.
  int32_t length = size > data.Length() ? data.Length() : static_cast<int32_t>(size);
  String targetW;
  NarrowPathToWide(targetA, targetW, 0);
  bool partial = false;
  DWORD error = 0;
  for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
    Attempt result = WriteOnce(targetW, data, length, time);
    if (result.opened) partial = true;
    if (result.written) {
      if (!HasFlagL(kFlagsReadBackWrittenFiles) || ReadsBackAs(targetW, data, length)) {
        FinishWrittenFile(targetW, attributes);
        return true;
      }
      // A mismatch has no Windows error of its own; it is retried at once.
      if (attempt < kWriteAttempts) continue;
      ClearLastError();
      String entry = NotWrittenEntry(targetW);
      DeletePartialFile(targetW, entry);
      failureText.Append(entry);
      return false;
    }
    error = result.error;
    if (attempt == 1) {
      if (error == ERROR_PATH_NOT_FOUND) CreateFolderOfFileW(targetW.TextW());
      if (HasFlagL(kFlagsClearTargetAttributes)) SetAttributeBitsW(targetW.TextW(), 0, kBlockingAttributes);
    }
    if (attempt < kWriteAttempts) WriteRetryPause(kWriteRetryPauseMs);
  }
  String entry = NotWrittenEntry(targetW);
  SetLastError(error);
  if (partial) DeletePartialFile(targetW, entry);
  wchar_t drive = GetDriveLetterW(targetW.TextW(), 0);
  if (drive != 0 && !DriveExistsW(drive)) {
    entry.AppendFormatW(L"Drive %c: is not present.\r\n", drive);
    failureText.Append(entry);
    return false;
  }
  entry.AppendW(ErrorTextW(error).TextW(), L"\r\n\r\n");
  // Only a file in use is replaced at the reboot: a file new to the system has nothing to
  // wait for, and a bad name would fail again then.
  if (!HasFlagL(kFlagsReplaceInUseAtReboot) || !targetExisted || error == ERROR_INVALID_NAME) {
    failureText.Append(entry);
    return false;
  }
  if (RegisterReplacement(targetW, data, length, time, entry)) {
    replacedAtReboot = true;
    InstallLog::WriteW(entry);
  } else {
    failureText.Append(entry);
  }
  return false;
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
