// File error codes: texts, Windows equivalents and the mapping of CreateFileW's failures.
#include "system/file_errors.h"

#include "core/code_pages.h"
#include "system/directories.h"
#include "system/paths.h"

namespace {

// Translates between the program's own file codes, their texts and Windows error numbers. One
// table serves the first direction: the code is the row index, and RowOf guards each lookup. The
// other direction is a switch over the error of a failed open, which looks at the path again where
// one Windows error can have several causes. Those extra looks may change the last error, so the
// two branches that test for folders set it back.
struct FileErrorRow {
  const char* text;
  DWORD windowsError;
};

constexpr DWORD kEFail = 0x80004005;

// The position of a row is its code, so a row may not be moved or removed without changing the
// FileError values. Several rows share a Windows error (8, 11 and 24 all give 4), so the number
// cannot be turned back into the code.
const FileErrorRow kFileErrors[] = {
    {"Success.", 0},
    {"An unknown error occurred.", kEFail},
    {"The filename is invalid.", 123},
    {"The file was not found.", 2},
    {"The directory does not exist.", 3},
    {"The file is locked by another application.", 32},
    {"Failed to read the file into memory.", 30},
    {"Failed to write data to the file.", 29},
    {"Too many files are already open.", 4},
    {"An invalid parameter was used.", 87},
    {"The file already exists.", 80},
    {"Too many indexed files exist.", 4},
    {"Access denied.", 5},
    {"The file's Read-Only attribute is set.", 5},
    {"The file's contents are corrupted.", 1392},
    {"Deletion failed.", 8398},
    {"The file is too large to load into memory.", 8},
    {"Aborted by the user.", 1235},
    {"Failed to create the directory.", 267},
    {"The network path is not valid.", 1203},
    {"The device is not ready (usually because no disk is inserted).", 21},
    {"The drive does not exist.", 15},
    {"Erasure verification failed.", 13915},
    {"The filepath points to a folder, not a file.", kEFail},
    {"Too many tabs are open.", 4},
    {"No change was necessary.", 1252},
    {"The file is not open.", 6},
    {"The file has changed.", kEFail},
};

const FileErrorRow& RowOf(int code) {
  constexpr int kCount = static_cast<int>(sizeof(kFileErrors) / sizeof(kFileErrors[0]));
  // A negative code or one past the table falls back to row 1, so the callers need no range check.
  return kFileErrors[code >= 0 && code < kCount ? code : kFileUnknown];
}

bool NamesFolder(const String& path) { return DirectoryExistsW(path.TextW()); }

}  // namespace

const char* GetFileErrorText(int code) { return RowOf(code).text; }

String GetFileErrorTextW(int code) {
  String out;
  MultiByteToUtf16(GetFileErrorText(code), kMeasureLength, out, kAnsiCodePage);
  return out;
}

DWORD FileErrorToWindowsError(int code) { return RowOf(code).windowsError; }

int FileErrorFromOpenError(DWORD error, const String& path, bool wantWrite) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      // Windows can report a badly formed name as a missing file, so the path's form decides
      // between the two codes.
      return IsValidPathW(path, 0) ? kFileNotFound : kFileInvalidName;
    case ERROR_PATH_NOT_FOUND: {
      int code = kFileNoDirectory;
      if (NamesFolder(path)) {
        code = kFileIsFolder;
      } else if (path.LengthW() >= 2 && path.CharAtW(1) == L':' && !DriveExistsW(path.CharAtW(0))) {
        code = kFileNoDrive;
      }
      SetLastError(ERROR_PATH_NOT_FOUND);
      return code;
    }
    case ERROR_TOO_MANY_OPEN_FILES:
      return kFileTooManyOpen;
    case ERROR_ACCESS_DENIED: {
      int code = kFileAccessDenied;
      // CreateFileW also answers access denied when the path is a folder opened like a file.
      if (NamesFolder(path)) {
        code = kFileIsFolder;
      } else if (wantWrite && IsReadOnlyFileW(path.TextW())) {
        // The attribute explains a refusal just for writing, as it does not stop a file from being
        // read.
        code = kFileReadOnly;
      }
      SetLastError(ERROR_ACCESS_DENIED);
      return code;
    }
    case ERROR_INVALID_DRIVE:
      return kFileNoDrive;
    case ERROR_NOT_READY:
      return kFileNotReady;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kFileLocked;
    case ERROR_REM_NOT_LIST:
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_NET_OR_BAD_PATH:
      return kFileNetworkPath;
    case ERROR_FILE_EXISTS:
      return kFileExists;
    case ERROR_INVALID_PARAMETER:
      return kFileInvalidParameter;
    case ERROR_INVALID_NAME:
      return kFileInvalidName;
    // Error 0 lands here too, so a failed open is not reported as success when no error was
    // recorded.
    default:
      return kFileUnknown;
  }
}

bool IsReadOnlyFileW(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would look
  // read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}
