// The uninstall list and its folder set.
#include "installer/uninstall_list.h"

#include "system/paths.h"

String UninstallList;
// Holds the folders already in UninstallList as lower-case wide paths, so each is listed once
// however its letters are cased.
HashTable<bool, String> UninstallFolderSet;

namespace {

constexpr int kFolderSetBuckets = 40;

// The folder set never grows by itself, and an installation may list thousands of folders.
void KeepFolderSetShort() { UninstallFolderSet.Rehash(0); }

// True when the folder was not in the set yet.
bool AddToFolderSet(const String& path) {
  String key;
  if (!NarrowPathToWide(path, key, 0)) return false;
  key.MakeLowerW();
  // The set starts without buckets, so the first folder creates them even if ResetUninstallList
  // was never called.
  if (UninstallFolderSet.BucketCount() == 0) UninstallFolderSet.SetBuckets(kFolderSetBuckets);
  if (!UninstallFolderSet.Set(key, true)) return false;
  KeepFolderSetShort();
  return true;
}

char MarkOf(int type) {
  switch (type) {
    case kUninstallFolder: return '~';
    case kUninstallRegistryValue: return '!';
    case kUninstallRegistryKey: return '^';
    case kUninstallRegistryKey64: return '*';
    default: return 0;
  }
}

}  // namespace

bool AddUninstallEntryA(const String& path, int type) {
  // Three characters or fewer can be no more than a drive root such as "C:\", which must not be
  // listed for removal.
  if (path.Length() <= 3) return false;
  // The list holds one path per line; a break inside a path would turn it into two entries.
  if (path.ContainsCharA('\r') || path.ContainsCharA('\n')) return false;
  // Only folders are checked for duplicates, and this must precede the append. Files and registry
  // entries may appear repeatedly.
  if (type == kUninstallFolder && !AddToFolderSet(path)) return false;
  char mark = MarkOf(type);
  if (mark != 0) UninstallList.AppendCharA(mark);
  UninstallList.AppendLineA(path);
  return true;
}

bool AddUninstallEntryW(const String& path, int type) {
  String narrow;
  if (!ToNarrowPath(path, narrow, 0)) return false;
  return AddUninstallEntryA(narrow, type);
}

void ResetUninstallList() {
  // List and set are reset together: a folder remembered from the old list would be refused
  // although the new one lacks it.
  UninstallList.Free();
  UninstallFolderSet.SetBuckets(kFolderSetBuckets);
}

bool IsRemovedAtUninstall(int fileKind, bool removableInstallDrive) {
  switch (fileKind) {
    case 0: case 5: case 9: case 10: case 11: case 12: return true;
    case 1: return removableInstallDrive;
    default: return false;
  }
}
