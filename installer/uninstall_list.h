// The uninstall list: the lines of installed items that the uninstaller removes, with the set of folders already listed.
#pragma once
#include "core/hash_table.h"
#include "core/string_buffer.h"

// The entry types and the mark each puts before its path.
constexpr int kUninstallFile = 0;             // no mark: a file to delete
constexpr int kUninstallFolder = 1;           // "~": a folder removed when empty
constexpr int kUninstallRegistryValue = 2;    // "!": a registry path ending in the value name
constexpr int kUninstallRegistryKey = 3;      // "^": a key deleted with its subkeys
constexpr int kUninstallRegistryKey64 = 4;    // "*": the same in the 64-bit registry view

// One line per entry: the mark, the path in the 8-bit path form, CR LF. The first part of
// Uninstall.DAT, byte for byte.
extern String UninstallList;
// The folders listed so far, keyed by their UTF-16 path lower-cased (the value is unused).
extern HashTable<bool, String> UninstallFolderSet;

// Adds one line; false, nothing added, for a path of 3 bytes or fewer (a drive root
// never goes), for a path holding CR or LF (it would split into lines of its own), and
// for a folder that is listed already in any letter case. Any type outside 1 to 4 lists
// a file.
bool AddUninstallEntryA(const String& path, int type);
// The path in the 8-bit path form of the ANSI code page, then AddUninstallEntryA.
bool AddUninstallEntryW(const String& path, int type);
// Empties the list and gives the folder set 40 empty buckets.
void ResetUninstallList();

// Whether an installed file of the payload kind goes at uninstall: kinds 0, 5, 9, 10, 11
// and 12 always, a shared file (kind 1) only from a removable installation drive, where
// nothing else counts its users.
bool IsRemovedAtUninstall(int fileKind, bool removableInstallDrive);
