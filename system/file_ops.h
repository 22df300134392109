// Whole-file operations by path: write, read, append, compare, attributes, time stamps, copy, move, delete, temporary files.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"
#include "system/file_stamp.h"

// Null, empty, or only spaces, tabs, CR and LF.
bool IsBlankPathW(const wchar_t* path);

// Whole files. The int results are file error codes (system/file_errors.h).
// Creates or truncates; length 0x7fffffff measures the NUL-ended 8-bit text; a null
// buffer or a length <= 0 leaves the file empty. A blank path gives 2 with last error 123.
int WriteDataToFileW(const wchar_t* path, const void* data, int32_t length);
int WriteStringToFileW(const wchar_t* path, const String& data);
int WriteDataToFileA(const char* path, const void* data, int32_t length);
int WriteStringToFileA(const char* path, const String& data);
// out is emptied when the file cannot be opened.
int ReadFileToStringW(const wchar_t* path, String& out);
bool FileEqualsBytesW(const wchar_t* path, const void* data, int32_t length);
int ReadFileToString(const char* path, String& out);
bool FileEqualsBytesA(const char* path, const void* data, int32_t length);

// AppendToFileW options.
constexpr uint32_t kAppendNoRetries = 0x1;
constexpr uint32_t kAppendMustExist = 0x2;
constexpr uint32_t kAppendLineBreakA = 0x4;
constexpr uint32_t kAppendLineBreakW16 = 0x8;
constexpr uint32_t kAppendLineBreakW16BE = 0x10;
constexpr uint32_t kAppendUtf16 = 0x20;  // the file is UTF-16LE text; an 8-bit file is converted first
// Appends the data; a header (8-bit, may be null) goes first into an empty file; a size
// limit above 0 that the file already exceeds leaves it unchanged (true). A locked file or
// a failed write is retried every 10 ms, 100 attempts in all, unless kAppendNoRetries.
bool AppendToFileW(const wchar_t* path, const String& data, uint32_t options, int64_t sizeLimit,
                   const char* header);
// False as well when the 8-bit path does not convert.
bool AppendToFileA(const char* path, const String& data, uint32_t options, int64_t sizeLimit, const char* header);

// From the first directory entry matching the path; -1 when there is none.
int64_t GetFileSize64W(const wchar_t* path);
// An entry matches and is not a folder.
bool FileExistsW(const wchar_t* path);
bool FileExistsA(const char* path);
// Equal texts, or the same volume, file index and low size word.
bool IsSameFile(const wchar_t* a, const wchar_t* b);

// Attributes. -1 for an empty path or a failure.
DWORD GetFileAttributesSafeW(const wchar_t* path);
bool SetFileAttributesSafeW(const wchar_t* path, DWORD attributes);
// new = (value & mask) | (old & ~mask); no call when nothing changes.
bool SetAttributeBitsW(const wchar_t* path, DWORD value, DWORD mask);
bool SetFileAttributeFlagW(const wchar_t* path, DWORD bits, bool on);
bool SetAttributeBitsA(const char* path, DWORD value, DWORD mask);
bool SetFileAttributeFlagA(const char* path, DWORD bits, bool on);
bool SetReadOnlyW(const wchar_t* path, bool on);

// Time stamps by path; time mode kTimeLocal (0) or kTimeUtc (1); any other mode makes
// the setters fail.
bool GetAccessStampW(const wchar_t* path, FileStamp& out, int timeMode);
bool SetAccessStampW(const wchar_t* path, const FileStamp& stamp, int timeMode);
bool GetCreationStampW(const wchar_t* path, FileStamp& out, int timeMode);
bool SetCreationStampW(const wchar_t* path, const FileStamp& stamp, int timeMode);
bool GetWriteStampW(const wchar_t* path, FileStamp& out, int timeMode);
bool GetWriteStampA(const char* path, FileStamp& out, int timeMode);
bool SetWriteStampW(const wchar_t* path, const FileStamp& stamp, int timeMode);
// Skip bits of CopyFileTimes.
constexpr uint32_t kSkipAccessTime = 0x1;
constexpr uint32_t kSkipCreationTime = 0x2;
constexpr uint32_t kSkipWriteTime = 0x4;
// True when every stamp not skipped was read and set.
bool CopyFileTimes(const wchar_t* source, const wchar_t* target, uint32_t skip);

// CopyFileWithOptions options.
constexpr uint32_t kCopyFailIfExists = 0x1;
constexpr uint32_t kCopyCreateFolder = 0x2;
constexpr uint32_t kCopyRetry = 0x4;
constexpr uint32_t kCopyIntoFolder = 0x20;
constexpr uint32_t kCopyFreeName = 0x40;
constexpr uint32_t kCopySecurity = 0x80;
constexpr uint32_t kCopyUnlessTargetHasData = 0x100;
constexpr uint32_t kCopyCreationTime = 0x200;
bool CopyFileWithOptions(const wchar_t* source, const wchar_t* target, uint32_t options);
bool CopyFileWithOptionsA(const char* source, const char* target, uint32_t options);
// The next free name after an existing target: the number ending the base name raised by
// one (keeping its width: a09 -> a10), else 2 appended (a.txt -> a2.txt).
String NextFreeFileName(const String& target);

// MoveFileWithOptions options.
constexpr uint32_t kMoveTargetMustExist = 0x1;
constexpr uint32_t kMoveTargetMustNotExist = 0x2;
constexpr uint32_t kMoveCreateFolder = 0x4;
constexpr uint32_t kMoveAtReboot = 0x8;
constexpr uint32_t kMoveRefuseReadOnlyTarget = 0x40;
constexpr uint32_t kMoveIntoFolder = 0x80;
constexpr uint32_t kMoveRelativeToSource = 0x200;
// An existing target is replaced by MoveFileExW on NT, so a failed move keeps it; at the
// reboot the move is scheduled (true with last error 170).
bool MoveFileWithOptions(const wchar_t* source, const wchar_t* target, uint32_t options);
bool MoveFileWithOptionsA(const char* source, const char* target, uint32_t options);

// DeleteFileWithOptions options.
constexpr uint32_t kDeleteKeepReadOnly = 0x1;
constexpr uint32_t kDeleteAtReboot = 0x2;
constexpr uint32_t kDeleteAtRebootOnFailure = 0x10;
constexpr uint32_t kDeleteToRecycleBin = 0x80;
constexpr uint32_t kDeleteOnlyEmpty = 0x100;
constexpr uint32_t kDeleteMissingIsDone = 0x800;
bool DeleteFileWithOptions(const wchar_t* path, uint32_t options);
bool DeleteFileWithOptionsA(const char* path, uint32_t options);

// Reboot-time operations through the Windows folder's wininit.ini "[rename]" section
// (the target "NUL" deletes the source); the To form edits the given file.
bool AddWininitRename(const char* target, const char* source);
bool AddWininitRenameTo(const wchar_t* iniPath, const char* target, const char* source);

// Temporary files. Flag of CreateTempFileName: never fall back to other folders.
constexpr uint32_t kTempNoFallback = 0x1;
// A new file's path ("" on failure): without an extension the system's unique name with
// the prefix "VQT", else "VQT%4X.<extension>" (the number padded with spaces), created
// so that no other caller can take the same name.
String CreateTempFileName(const wchar_t* folder, const wchar_t* extension, uint32_t flags);
String CreateTempFileNameWithExtension(const wchar_t* extension);
// 8-bit folder and extension; the name as 8-bit path text (ASCII as it is, else '|' and UTF-8).
String CreateTempFileNameA(const char* folder, const char* extension, uint32_t flags);
// The 400 tries of "VQT%4X.%s" names alone (an empty extension gives "tmp"), each created
// new; after the 200th the folder becomes the temporary folder, unless kTempNoFallback
// (with no temporary folder the tries end there, last error 3).
String CreateTempFileByTries(const String& folder, const wchar_t* extension, uint32_t flags);
// A new temporary file holding the bytes; "" (and no file) when that fails.
String CreateTempFileWithData(const String& data, const wchar_t* extension);
String CreateTempFileWithDataW(const void* data, int32_t length, const wchar_t* extension);
