// Removing folders: an empty folder with its shell files, and a whole tree that refuses the system's own folders.
#include "system/directories.h"

#include "core/list.h"
#include "system/environment.h"
#include "system/file_find.h"
#include "system/file_ops.h"
#include "system/paths.h"
#include "system/shell_folders.h"

namespace {

constexpr DWORD kNotEmptyWaitMs = 2000;
constexpr DWORD kNotEmptyPauseMs = 100;

// The only entries of the folder are "thumbs.db" and/or "desktop.ini" (at least one).
bool HoldsOnlyShellFiles(const String& folder) {
  Finder finder;
  FileInfoW entry;
  bool any = false;
  for (bool found = finder.FindFirstW(JoinPathW(folder, String(L"*")).TextW(), &entry); found;
       found = finder.FindNext(&entry)) {
    if (entry.IsFolder() || !(entry.name.EqualsNoCaseW(L"thumbs.db") || entry.name.EqualsNoCaseW(L"desktop.ini"))) {
      return false;
    }
    any = true;
  }
  return any;
}

bool IsSameFolder(const String& folder, const String& path) {
  return folder.LengthW() > 0 && SamePathW(folder.TextW(), path.TextW());
}

}  // namespace

bool IsProtectedFolder(const String& path) {
  if (IsDriveRootW(path.TextW())) return true;
  if (IsSameFolder(GetWindowsDirectoryPathW(), path) || IsSameFolder(GetSystemX86Dir(), path)) return true;
  for (int selector : {kBitness32, kBitness64}) {
    if (IsSameFolder(GetProgramFilesDir(selector), path) || IsSameFolder(GetCommonFilesDir(selector), path)) {
      return true;
    }
  }
  return IsSameFolder(GetProfileDirTrimmed(), path);
}

bool RemoveEmptyDirectoryW(const wchar_t* path, uint32_t options) {
  String folder(path);
  if (folder.LengthW() <= 3) {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  if (folder.EndsWithCharW(L'\\')) folder.RemoveLastW(1);
  // The shell's files go only when nothing else would keep the folder: a folder that
  // stays (a Start-menu folder with other entries) keeps its localised name.
  if (!(options & kRemoveKeepShellFiles) && HoldsOnlyShellFiles(folder)) {
    DeleteFileWithOptions(JoinPathW(folder, String(L"thumbs.db")).TextW(), 0);
    DeleteFileWithOptions(JoinPathW(folder, String(L"desktop.ini")).TextW(), 0);
  }
  if (RemoveDirectoryW(folder.TextW())) return true;
  if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

bool DeleteDirectoryTreeW(const wchar_t* path, uint32_t options) {
  String folder(path);
  CanonicalizePathW(folder);
  if (folder.LengthW() < 2 || !IsValidFolderPathW(folder.TextW())) {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  if (folder.LengthW() > 3 && folder.EndsWithCharW(L'\\')) folder.RemoveLastW(1);
  if (!DirectoryExistsW(folder.TextW())) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return true;
  }
  if (IsProtectedFolder(folder)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  SetLastError(0);
  bool all = true;
  DWORD remembered = 0;
  DWORD attributes = GetFileAttributesW(folder.TextW());
  // A junction or symbolic link is removed as the link it is: what it points to lies
  // outside the tree, its shell files included.
  bool link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  if (!link) {
    Finder finder;
    FileInfoW entry;
    for (bool found = finder.FindFirstW(JoinPathW(folder, String(L"*.*")).TextW(), &entry); found;
         found = finder.FindNext(&entry)) {
      String inner = JoinPathW(folder, entry.name);
      bool deleted = entry.IsFolder() ? DeleteDirectoryTreeW(inner.TextW(), options)
                                      : DeleteFileWithOptions(inner.TextW(), options);
      if (!deleted) {
        all = false;
        remembered = GetLastError();
      }
    }
  }
  DWORD start = GetTickCount();
  bool removed;
  DWORD error;
  for (;;) {
    removed = RemoveEmptyDirectoryW(folder.TextW(), link ? kRemoveKeepShellFiles : 0);
    error = removed ? 0 : GetLastError();
    if (removed || error != ERROR_DIR_NOT_EMPTY || GetTickCount() - start >= kNotEmptyWaitMs) break;
    Sleep(kNotEmptyPauseMs);
  }
  if (removed || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIR_NOT_EMPTY) {
    SetLastError(remembered);
    return all;
  }
  SetLastError(remembered != 0 ? remembered : error);
  return false;
}
