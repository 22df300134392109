// Snapshots for the uninstall tests: every key and value of the registry, and every file of a drive.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/platform.h"

// Path -> description. Keys appear as "KEY <path>", values as "VAL <path>\<name>" with their
// type and bytes in hexadecimal.
using Snapshot = std::map<std::wstring, std::wstring>;

// Every key and value below root\subkey (the 64-bit view where there is one, so the 32-bit
// view's keys appear under Wow6432Node), named from label.
void DumpRegistry(HKEY root, const std::wstring& subkey, const std::wstring& label, Snapshot& out);
// HKLM, HKCU and HKU whole.
Snapshot DumpWholeRegistry();

// Every file and folder below the folder ("C:" for the drive) with size and a hash of the
// bytes, leaving out the folders of the list (full paths, compared without case).
Snapshot SnapshotFolder(const std::wstring& folder, const std::vector<std::wstring>& leftOut);

// The lines "- path = description" (only before), "+ ..." (only after) and "~ ..." (changed),
// leaving out paths that start with one of the prefixes (without case).
std::vector<std::wstring> SnapshotDifferences(const Snapshot& before, const Snapshot& after,
                                              const std::vector<std::wstring>& expected);

// One line per entry, for a snapshot kept in a file between two programs; and back.
std::string SnapshotText(const Snapshot& snapshot);
Snapshot SnapshotFromText(const std::string& text);
