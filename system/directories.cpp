// Folder existence and creation, path comparison, the current directory and drive facts.
#include "system/directories.h"

#include "core/char_classes.h"
#include "core/code_pages.h"
#include "system/file_ops.h"
#include "system/kernel32_functions.h"
#include "system/paths.h"
#include "system/shell_library.h"

namespace {

// The drive's root "X:\" for the letter at the start of the text; false without one.
bool DriveRoot(const char* text, char root[4]) {
  // Only the first character is looked at, so "C", "C:" and "C:\Temp" all give "C:\"; an empty
  // text fails because its terminator is no letter.
  if (text == nullptr || !IsDriveLetter(text[0])) return false;
  root[0] = text[0];
  root[1] = ':';
  root[2] = '\\';
  root[3] = 0;
  return true;
}

// The form SamePathW compares.
String ComparablePath(const wchar_t* path) {
  String text(path);
  text.TrimSpaceW();
  // Short names are expanded first, so that "C:\PROGRA~1" and "C:\Program Files" can compare
  // equal.
  String longForm = GetLongPathW(text.TextW());
  if (longForm.EndsWithCharW(L'\\')) longForm.RemoveLastW(1);
  CanonicalizePathW(longForm);
  return longForm;
}

}  // namespace

bool DirectoryExistsW(const wchar_t* path) {
  if (IsBlankPathW(path)) return false;
  // The attributes answer the same question as entering the folder would, without
  // changing the process's current directory under other threads.
  DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A folder whose attributes are denied counts as present, so CreateDirectoryTreeW does not try
  // to create it; any other error counts as absent.
  return GetLastError() == ERROR_ACCESS_DENIED;
}

bool CreateDirectoryTreeW(const wchar_t* path, PtrVector<String>& created) {
  if (IsBlankPathW(path)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  if (DirectoryExistsW(path)) return true;
  String self(path);
  String parent = GetDirectoryW(self);
  if (parent.EqualsW(self)) return true;
  // Missing parents are made first, outermost to innermost. A parent of up to three units, such as
  // "C:\", is neither tested nor created. For "C:\a\b" with only the drive present, "C:\a" is made
  // and then "C:\a\b", and created lists them in that order; folders made before a later failure
  // stay listed.
  if (parent.LengthW() >= 4 && !DirectoryExistsW(parent.TextW()) && !CreateDirectoryTreeW(parent.TextW(), created)) {
    return false;
  }
  bool made = CreateDirectoryW(path, nullptr) != FALSE;
  // Saved at once, because DirectoryExistsW makes system calls that can overwrite it; the caller
  // gets the error of CreateDirectoryW.
  DWORD error = GetLastError();
  bool exists = DirectoryExistsW(path);
  if (made) created.Add(self);
  SetLastError(error);
  // Presence decides, not made: a folder that another process created in the meantime gives true,
  // but is left out of created.
  return exists;
}

bool CreateDirectoryTreeW(const wchar_t* path) {
  PtrVector<String> created;
  return CreateDirectoryTreeW(path, created);
}

bool CreateFolderOfFileW(const wchar_t* filePath) {
  return CreateDirectoryTreeW(GetDirectoryW(String(filePath)).TextW());
}

// "C:\a\b" becomes "C:\a", then "C:\"; "\\server\share" becomes "\\server", and a further call
// gives false. A bare drive root gives true unchanged, so a loop over this function needs its own
// test for the root.
bool RemoveLastPathComponentW(String& path) {
  int n = path.LengthW();
  const wchar_t* text = path.TextW();
  bool unc = n >= 2 && text[0] == L'\\' && text[1] == L'\\';
  bool driveRoot = n >= 3 && IsAsciiLetter(text[0]) && text[1] == L':' && text[2] == L'\\';
  if (driveRoot && n == 3) return true;
  // One trailing separator is not a component of its own; the length test spares a lone "\".
  if (n > 1 && path.EndsWithCharW(L'\\')) path.RemoveLastW(1);
  n = path.LengthW();
  text = path.TextW();
  int keep;  // units that always stay
  if (unc) {
    int serverEnd = path.FindCharW(L'\\', 2, 0);
    if (serverEnd < 0) return false;
    keep = serverEnd;
  } else if (driveRoot) {
    keep = 3;
  } else if (n > 0 && text[0] == L'\\') {
    keep = 1;
  } else {
    keep = 0;
  }
  int last = -1;
  for (int i = n - 1; i >= keep; --i) {
    if (text[i] == L'\\') {
      last = i;
      break;
    }
  }
  if (last < 0) {
    // Nothing but the fixed part is left, or a relative path has a single component.
    if (keep == 0 || n <= keep) return false;
    path.KeepRangeW(0, keep);
    return true;
  }
  path.KeepRangeW(0, last < keep ? keep : last);
  return true;
}

// A path that is not absolute: false, unchanged. Otherwise the nearest existing folder
// (or existing drive root) replaces the path: false when that is the path as given, true
// when components were removed; with none found, the path is emptied and true.
bool FindExistingAncestorW(String& path) {
  if (!IsAbsolutePathW(path.TextW())) return false;
  String walk(path);
  for (bool removed = false;; removed = true) {
    if (!IsValidFolderPathW(walk.TextW())) break;
    // At three units or fewer the walk must end here: RemoveLastPathComponentW answers true for
    // "C:\" without shortening it, so the loop would never finish.
    if (walk.LengthW() <= 3) {
      if (walk.LengthW() >= 2 && walk.CharAtW(1) == L':' && DriveExistsW(walk.CharAtW(0))) {
        path.Take(walk);
        return removed;
      }
      break;
    }
    if (DirectoryExistsW(walk.TextW())) {
      path.Take(walk);
      return removed;
    }
    if (!RemoveLastPathComponentW(walk)) break;
  }
  path.SetEmpty();
  return true;
}

bool IsValidFolderPathW(const wchar_t* path) {
  String text(path);
  int n = text.LengthW();
  if (n == 0) return false;
  if (text.CharAtW(n - 1) == L'\\') --n;
  if (n > 0) {
    wchar_t last = text.CharAtW(n - 1);
    // Windows drops trailing dots and spaces from names, so such a folder would end up under
    // another name than the one asked for.
    if (last == L'.' || last == L'\t' || last == L'\n' || last == L'\r' || last == L' ') return false;
  }
  return IsValidPathW(text, kPathAllowTrailingSeparator);
}

bool IsDriveRootW(const wchar_t* path) {
  String text(path);
  return text.EndsWithCharW(L':') || (text.LengthW() > 0 && ShellPathIsRootW(text.TextW()));
}

bool SamePathW(const wchar_t* a, const wchar_t* b) { return ComparablePath(a).EqualsNoCaseW(ComparablePath(b)); }

bool SamePathA(const char* a, const char* b) {
  String wideA, wideB;
  MultiByteToUtf16(a, kMeasureLength, wideA, kAnsiCodePage);
  MultiByteToUtf16(b, kMeasureLength, wideB, kAnsiCodePage);
  return SamePathW(wideA.TextW(), wideB.TextW());
}

bool IsPathInsideW(const wchar_t* folder, const wchar_t* path) {
  if (SamePathW(folder, path)) return true;
  String inner(path), outer(folder);
  // The added separators keep "C:\ab" out of "C:\a": "C:\ab\" does not start with "C:\a\".
  inner.EnsureTrailingCharW(L'\\');
  outer.EnsureTrailingCharW(L'\\');
  return inner.StartsWithNoCaseW(outer);
}

String GetCurrentDirectoryPathW() {
  String out;
  DWORD size = 99;
  for (int round = 0; round < 4; ++round) {
    wchar_t* buffer = out.SetLengthExactW(static_cast<int>(size));
    DWORD n = GetCurrentDirectoryW(size, buffer);
    if (n == 0) break;
    // On success n excludes the terminator and is below size; a short buffer gives the needed size
    // instead. A path of 150 units returns 151 for the first 99, so the second round asks with
    // 152. More rounds can be needed because another thread may change the directory between
    // calls.
    if (n < size) {
      out.SetLengthExactW(static_cast<int>(n));
      return out;
    }
    size = n + 1;
  }
  out.SetEmpty();
  return out;
}

bool SetCurrentDirectoryPath(const wchar_t* path) {
  if (IsBlankPathW(path)) return false;
  return SetCurrentDirectoryW(path) != FALSE;
}

bool IsDriveLetter(char c) { return IsAsciiLetter(static_cast<unsigned char>(c)); }

bool DriveExists(const char* text) {
  char root[4];
  return DriveRoot(text, root) && GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR;
}

bool DriveExistsW(wchar_t letter) {
  // Units from 128 up become an empty text, since a plain cast would keep only the low byte and
  // turn U+0141 into 'A'.
  char text[2] = {letter < 128 ? static_cast<char>(letter) : '\0', 0};
  return DriveExists(text);
}

uint32_t GetDriveTypeFlags(const char* text) {
  char root[4];
  if (!DriveRoot(text, root)) return 0;
  switch (GetDriveTypeA(root)) {
    case DRIVE_REMOVABLE:
      return kDrivePresent | kDriveRemovable;
    case DRIVE_FIXED:
      return kDrivePresent | kDriveFixed;
    case DRIVE_REMOTE:
      return kDrivePresent | kDriveRemote;
    case DRIVE_CDROM:
      return kDrivePresent | kDriveRemovable | kDriveCdRom;
    case DRIVE_RAMDISK:
      return kDrivePresent | kDriveRamDisk;
    // An unknown type gives 0 here, without kDrivePresent, while DriveExists accepts it: that one
    // rules out only DRIVE_NO_ROOT_DIR.
    default:
      return 0;
  }
}

bool IsRemoteDrive(const char* text) { return (GetDriveTypeFlags(text) & kDriveRemote) != 0; }

// A RAM disk counts too, although GetDriveTypeFlags does not mark it with kDriveRemovable.
bool IsRemovableDrive(const char* text) {
  return (GetDriveTypeFlags(text) & (kDriveRemovable | kDriveCdRom | kDriveRamDisk)) != 0;
}

String GetDriveString(const char* text) {
  String out;
  if (text == nullptr || !IsDriveLetter(text[0])) return out;
  out.AppendCharW(static_cast<wchar_t>(static_cast<unsigned char>(text[0])));
  out.AppendCharW(L':');
  return out;
}

int32_t GetClusterSize(const char* text) {
  char root[4];
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
  if (!DriveRoot(text, root) ||
      !GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
    return -1;
  }
  // 8 sectors of 512 bytes give 4096.
  return static_cast<int32_t>(sectorsPerCluster * bytesPerSector);
}

bool GetDiskSpace(const char* text, int64_t* freeBytes, int64_t* totalBytes) {
  char root[4];
  if (!DriveRoot(text, root)) return false;
  using GetDiskFreeSpaceExFn = BOOL(WINAPI*)(const char*, ULARGE_INTEGER*, ULARGE_INTEGER*, ULARGE_INTEGER*);
  auto spaceEx = FindKernel32FunctionAs<GetDiskFreeSpaceExFn>(Kernel32Function::GetDiskFreeSpaceExA);
  if (spaceEx != nullptr) {
    ULARGE_INTEGER available, total, totalFree;
    if (spaceEx(root, &available, &total, &totalFree)) {
      // Free bytes of the whole volume; available can be smaller where the user has a disk quota.
      if (freeBytes) *freeBytes = static_cast<int64_t>(totalFree.QuadPart);
      if (totalBytes) *totalBytes = static_cast<int64_t>(total.QuadPart);
      return true;
    }
    // Only a function that is present but not implemented leads to the older call below; other
    // errors, such as a drive without a disk, are final.
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  }
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
  if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) return false;
  // Widened before multiplying, so the products are formed in 64 bits: 4096 bytes times 2000000
  // clusters is 8192000000, beyond 32 bits.
  int64_t cluster = int64_t{sectorsPerCluster} * bytesPerSector;
  if (freeBytes) *freeBytes = cluster * freeClusters;
  if (totalBytes) *totalBytes = cluster * totalClusters;
  return true;
}

int64_t GetDiskFreeSpace64(const char* text) {
  int64_t freeBytes = -1;
  return GetDiskSpace(text, &freeBytes, nullptr) ? freeBytes : -1;
}

bool VolumeInfo::Query(const char* text) {
  char root[4];
  if (!DriveRoot(text, root)) return false;
  using GetVolumeInformationFn =
      BOOL(WINAPI*)(const wchar_t*, wchar_t*, DWORD, DWORD*, DWORD*, DWORD*, wchar_t*, DWORD);
  auto query = FindKernel32FunctionAs<GetVolumeInformationFn>(Kernel32Function::GetVolumeInformationW);
  if (query == nullptr) return false;
  wchar_t rootW[4] = {static_cast<wchar_t>(static_cast<unsigned char>(root[0])), L':', L'\\', 0};
  serialNumber = 0;
  maxComponentLength = 255;
  fileSystemFlags = 0;
  constexpr int kNameUnits = 1023;
  wchar_t* name = nameW.SetLengthExactW(kNameUnits);
  wchar_t* system = fileSystemW.SetLengthExactW(kNameUnits);
  // Emptied first so that a failed query leaves terminated names for the steps below, which run
  // either way.
  name[0] = system[0] = 0;
  BOOL ok = query(rootW, name, kNameUnits, &serialNumber, &maxComponentLength, &fileSystemFlags, system, kNameUnits);
  nameW.FixLengthW();
  fileSystemW.FixLengthW();
  Utf16StringToMultiByte(nameW, nameA, kAnsiCodePage, "?", 0);
  Utf16StringToMultiByte(fileSystemW, fileSystemA, kAnsiCodePage, "?", 0);
  return ok != FALSE;
}

bool IsReadOnlyVolume(const char* text) {
  VolumeInfo info;
  // A volume that cannot be queried counts as read-only.
  return !info.Query(text) || (info.fileSystemFlags & FILE_READ_ONLY_VOLUME) != 0;
}
