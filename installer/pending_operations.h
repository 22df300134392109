// Pruning Windows' list of reboot-time file operations, so that a reboot does not undo what this run installed or removed.
#pragma once
#include "core/hash_table.h"
#include "core/string_buffer.h"

// Removes from PendingFileRenameOperations every pending move onto a path of the set (its
// source file is deleted too) and every pending deletion of a path of the set, or with an
// empty source. The set holds lower-cased UTF-16 paths; a destination is compared without
// its object-path prefix and replace mark. The installation run logs each removal; the
// value is written back only when a pair went, and nothing happens without the key.
void RemovePendingFileOperations(HashTable<bool, String>& paths);
// The form a path takes in that set.
String PendingSetKey(const String& pathW);

// The source of a removed move is a leftover temporary file: it goes to the Recycle Bin.
// Tests replace the deletion (the Recycle Bin under Wine lies outside the prefix).
using PendingSourceDeleter = bool (*)(const String& path);
void SetPendingSourceDeleter(PendingSourceDeleter deleter);
