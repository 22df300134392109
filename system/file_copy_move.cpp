// Copying, moving and deleting files with their option words, and the free-name rule of copies.
#include "system/file_ops.h"

#include "system/directories.h"
#include "system/file_errors.h"
#include "system/kernel32_functions.h"
#include "system/os_version.h"
#include "system/paths.h"
#include "system/reboot_ops.h"
#include "system/security.h"
#include "system/shell_library.h"

namespace {

// Works out the final paths from the option bits, checks them, and then lets Windows or the shell
// do the work. Copying settles its target name first, retries if asked, and adds security and
// times last. Moving uses the delete routine to clear an existing target when no replacing call is
// available. Moves and deletes can also be handed to the reboot scheduler. Failure is reported as
// false, with details in the thread's last error where one is set.
constexpr int kCopyAttempts = 10;
constexpr DWORD kCopyPauseMs = 100;


}  // namespace

// Counts up the digits that end the base name, or appends 2 when there are none: report.txt gives
// report2.txt, then report3.txt. It does not look at the disk, so CopyFileWithOptions calls it
// again until the name is free.
String NextFreeFileName(const String& target) {
  String base, extension;
  SplitExtensionW(target.TextW(), base, extension);
  int end = base.LengthW();
  int start = end;
  while (start > 0 && base.CharAtW(start - 1) >= L'0' && base.CharAtW(start - 1) <= L'9') --start;
  if (start == end) {
    base.AppendCharW(L'2');
  } else {
    // Decimal increment in place keeps the width: a09 -> a10, a99 -> a100.
    int i = end - 1;
    for (; i >= start && base.CharAtW(i) == L'9'; --i) base.SetCharW(i, L'0');
    if (i >= start) {
      base.SetCharW(i, static_cast<wchar_t>(base.CharAtW(i) + 1));
    } else {
      // Reached when the digits were all nines and are now zeros, so a 1 goes in front of them:
      // a99 became a00 and now a100.
      base.InsertCharW(L'1', start);
    }
  }
  if (extension.LengthW() > 0) {
    base.AppendCharW(L'.');
    base.Append(extension);
  }
  return base;
}

bool CopyFileWithOptions(const wchar_t* source, const wchar_t* target, uint32_t options) {
  if (IsBlankPathW(source) || IsBlankPathW(target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  SetLastError(0);
  String to(target);
  // The order matters: the file name must be joined before the free-name search and the size
  // check, as both look at the final target.
  if (options & kCopyIntoFolder) AppendPathW(to, GetFileNameW(source).TextW());
  if (options & kCopyFreeName) {
    while (FileExistsW(to.TextW())) to = NextFreeFileName(to);
  }
  if ((options & kCopyUnlessTargetHasData) && GetFileSize64W(to.TextW()) > 0) return false;
  if (options & kCopyCreateFolder) CreateFolderOfFileW(to.TextW());
  for (int attempt = 1;; ++attempt) {
    if (CopyFileW(source, to.TextW(), (options & kCopyFailIfExists) ? TRUE : FALSE)) break;
    // The tenth failure returns before the pause, so a retried copy waits at most nine times 100
    // ms. Nothing runs after the failed CopyFileW, which leaves its error for the caller.
    if (!(options & kCopyRetry) || attempt >= kCopyAttempts) return false;
    Sleep(kCopyPauseMs);
  }
  // Neither result is checked: the copy itself is made.
  if (options & kCopySecurity) CopyFileDacl(source, to.TextW());
  if (options & kCopyCreationTime) CopyFileTimes(source, to.TextW(), kSkipAccessTime | kSkipWriteTime);
  return true;
}

bool MoveFileWithOptions(const wchar_t* source, const wchar_t* target, uint32_t options) {
  if (IsBlankPathW(source) || IsBlankPathW(target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!FileExistsW(source)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  String from(source), to(target);
  if (to.EqualsW(from)) return true;
  if (options & kMoveIntoFolder) AppendPathW(to, GetFileNameW(source).TextW());
  if (options & kMoveRelativeToSource) MakeAbsolutePathW(to, GetDirectoryW(from).TextW(), 0);
  // This has to come before the target is replaced or deleted, because DeleteFileWithOptions
  // clears the read-only attribute by default.
  if ((options & kMoveRefuseReadOnlyTarget) && IsReadOnlyFileW(to.TextW())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  MoveFileExFn moveEx = IsWindowsNT() ? FindMoveFileEx() : nullptr;
  bool replace = false;
  // A change of case, such as a.txt to A.txt, or another path to the same file must not count as a
  // collision: the branch below could delete the source itself.
  if (!from.EqualsNoCaseW(to) && !IsSameFile(from.TextW(), to.TextW())) {
    bool exists = FileExistsW(to.TextW());
    if ((options & kMoveTargetMustExist) && !exists) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    if ((options & kMoveTargetMustNotExist) && exists) {
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    if (exists && !(options & kMoveAtReboot)) {
      // Deleting first would lose the old file whenever the move then fails; NT
      // replaces it in the one call instead.
      if (moveEx != nullptr) {
        replace = true;
      } else if (!DeleteFileWithOptions(to.TextW(), kDeleteMissingIsDone)) {
        return false;
      }
    }
  }
  if (options & kMoveCreateFolder) CreateFolderOfFileW(to.TextW());
  if (!(options & kMoveAtReboot)) {
    // MOVEFILE_COPY_ALLOWED lets the replacement also work between volumes, where a plain rename
    // fails.
    if (replace) return moveEx(from.TextW(), to.TextW(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
    return MoveFileW(from.TextW(), to.TextW()) != FALSE;
  }
  return ScheduleMoveAtReboot(from, to);
}

// The loop runs at most twice. A failed deletion may add kDeleteAtReboot, and the second pass then
// repeats the checks and ends at the scheduler.
bool DeleteFileWithOptions(const wchar_t* path, uint32_t options) {
  for (;;) {
    if (path == nullptr || path[0] == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    if ((options & kDeleteOnlyEmpty) && GetFileSize64W(path) != 0) return false;
    // DeleteFileW refuses read-only files, so the attribute goes first unless the caller wants
    // such files kept.
    if (!(options & kDeleteKeepReadOnly)) SetReadOnlyW(path, false);
    if (options & kDeleteAtReboot) return ScheduleDeleteAtReboot(String(path));
    if (options & kDeleteToRecycleBin) {
      String list(path);
      list.AppendCharW(0);  // the list ends with a second NUL
      SHFILEOPSTRUCTW operation = {};
      operation.wFunc = FO_DELETE;
      operation.pFrom = list.TextW();
      operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
      return ShellFileOperationW(&operation) == 0;
    }
    if (DeleteFileW(path)) return true;
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (missing && (options & kDeleteMissingIsDone)) return true;
    // A missing file is not scheduled for the reboot, since there is nothing left to delete.
    if (missing || !(options & kDeleteAtRebootOnFailure)) {
      SetLastError(error);
      return false;
    }
    options |= kDeleteAtReboot;
  }
}
