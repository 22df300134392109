// Folders and drives: existence, creation and removal of folder trees, path comparison, the current directory, drive facts.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

// Folders (UTF-16 paths).
// False for a blank path; true when the folder can be entered or refuses entry with
// ERROR_ACCESS_DENIED (it exists all the same).
bool DirectoryExistsW(const wchar_t* path);
// True when the folder exists afterwards; a blank path fails with last error 267.
bool CreateDirectoryTreeW(const wchar_t* path);
// The same; each folder that this call made itself is appended to created (outermost
// first), so a caller can tell the folders it owns from those that were there before.
bool CreateDirectoryTreeW(const wchar_t* path, PtrVector<String>& created);
bool CreateFolderOfFileW(const wchar_t* filePath);
bool CreateDirectoryTreeA(const char* path);
bool CreateFolderOfFileA(const char* filePath);
// Option of RemoveEmptyDirectoryW: leave "thumbs.db" and "desktop.ini" alone.
constexpr uint32_t kRemoveKeepShellFiles = 0x1;
// A path of 3 units or fewer fails with last error 161. "thumbs.db" and "desktop.ini"
// are deleted first only when they are the folder's only entries, so a folder that holds
// anything else keeps them. ERROR_FILE_NOT_FOUND is reported as ERROR_PATH_NOT_FOUND.
bool RemoveEmptyDirectoryW(const wchar_t* path, uint32_t options);
bool RemoveEmptyDirectoryA(const char* path, uint32_t options);
// Option of DeleteDirectoryTreeW: pump window messages while deleting.
constexpr uint32_t kDeleteTreePumpMessages = 0x400;
// Deletes the folder with everything in it; the options go on to every file deletion.
// A drive root and the system's own folders are refused (false, last error 5); a missing
// folder gives true with last error 3. A folder that is a junction or symbolic link is
// removed itself, never entered, so nothing outside the tree is touched. A failure inside
// does not stop the walk: false with the last failure's Windows error.
bool DeleteDirectoryTreeW(const wchar_t* path, uint32_t options);
// A drive root, the Windows and 32-bit system folders, either Program Files or Common Files
// folder, the profiles folder: the folders DeleteDirectoryTreeW never deletes, whatever a
// product's uninstall record says, and no grant opens.
bool IsProtectedFolder(const String& path);
// Removes the last component, keeping a UNC server, a leading '\' and a drive root;
// false when nothing can be removed (a drive root alone stays and gives true).
bool RemoveLastPathComponentW(String& path);
// The nearest existing folder of an absolute path; see directories.cpp.
bool FindExistingAncestorW(String& path);
// Not empty, not ending (before one optional '\') in '.' or a blank, and a valid path
// with a trailing '\' allowed.
bool IsValidFolderPathW(const wchar_t* path);
// Ends with ':' or PathIsRootW says it is a root.
bool IsDriveRootW(const wchar_t* path);
// Trimmed, long form, one trailing '\' dropped, canonicalized, compared without case.
bool SamePathW(const wchar_t* a, const wchar_t* b);
// 8-bit paths in the ANSI code page.
bool SamePathA(const char* a, const char* b);
// The path is the folder or lies inside it (whole components, without case).
bool IsPathInsideW(const wchar_t* folder, const wchar_t* path);

// Current directory.
String GetCurrentDirectoryPathW();
// As 8-bit path text: ASCII as it is, anything else '|' and UTF-8.
String GetCurrentDirectoryPathA();
// False for a blank path.
bool SetCurrentDirectoryPath(const wchar_t* path);
bool SetCurrentDirectoryPathA(const char* path);

// Drives: 8-bit text whose first byte is the drive letter.
constexpr uint32_t kDrivePresent = 0x1;
constexpr uint32_t kDriveFixed = 0x2;
constexpr uint32_t kDriveRemovable = 0x4;
constexpr uint32_t kDriveCdRom = 0x8;
constexpr uint32_t kDriveRamDisk = 0x10;
constexpr uint32_t kDriveRemote = 0x20;

bool IsDriveLetter(char c);
bool DriveExists(const char* text);
bool DriveExistsW(wchar_t letter);
// 0 for a missing drive, an unknown type or a text without a letter.
uint32_t GetDriveTypeFlags(const char* text);
bool IsRemoteDrive(const char* text);
bool IsRemovableDrive(const char* text);
// UTF-16 "X:" with the letter as given; empty without a letter.
String GetDriveString(const char* text);
// Bytes per cluster; -1 without a letter or on failure.
int32_t GetClusterSize(const char* text);
// Free and total bytes (either out may be null); false without a letter or on failure.
bool GetDiskSpace(const char* text, int64_t* freeBytes, int64_t* totalBytes);
// -1 when unknown.
int64_t GetDiskFreeSpace64(const char* text);

// GetVolumeInformationW of a drive's root.
struct VolumeInfo {
  String nameA;
  String nameW;
  DWORD serialNumber = 0;
  DWORD maxComponentLength = 100;
  DWORD fileSystemFlags = 0;
  String fileSystemA;
  String fileSystemW;

  // False without a letter, when the function is missing, or when the call fails.
  bool Query(const char* text);
};
// True when the query fails or the volume is read-only.
bool IsReadOnlyVolume(const char* text);
