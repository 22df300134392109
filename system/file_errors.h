// File error codes: their fixed English texts, the Windows errors they stand for, and the open-failure mapping.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"

// The codes every file operation returns; 0 is success.
enum FileError : int {
  kFileOk = 0,
  kFileUnknown = 1,
  kFileInvalidName = 2,
  kFileNotFound = 3,
  kFileNoDirectory = 4,
  kFileLocked = 5,
  kFileReadFailed = 6,
  kFileWriteFailed = 7,
  kFileTooManyOpen = 8,
  kFileInvalidParameter = 9,
  kFileExists = 10,
  kFileAccessDenied = 12,
  kFileReadOnly = 13,
  kFileTooLarge = 16,
  kFileAborted = 17,
  kFileNetworkPath = 19,
  kFileNotReady = 20,
  kFileNoDrive = 21,
  kFileIsFolder = 23,
  kFileNotOpen = 26,
};

// "Success." ... "The file has changed."; "An unknown error occurred." for 1 and any code
// outside 0 to 27.
const char* GetFileErrorText(int code);
// The same text converted from the ANSI code page.
String GetFileErrorTextW(int code);
// The Windows error that stands for the code; 0x80004005 (E_FAIL) for the unknown ones.
DWORD FileErrorToWindowsError(int code);

// The file error code for CreateFileW's Windows error on the path; wantWrite says whether
// write access was asked for. The errors 3 and 5 are set back as the last error, as the
// folder and drive checks made here may change it.
int FileErrorFromOpenError(DWORD error, const String& path, bool wantWrite);

// GetFileAttributesW succeeds and FILE_ATTRIBUTE_READONLY is set.
bool IsReadOnlyFileW(const wchar_t* path);
