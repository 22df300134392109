// The data phase of an installation run: every file record of the payload, one at a time,
// placed, decided, written and entered in the run's lists.
#pragma once
#include <cstdint>

#include "core/pod_vector.h"
#include "core/string_buffer.h"
#include "installer/file_record.h"

class DataChunks;
class PieceSource;

// Bits of a record's flags.
constexpr uint32_t kRecordDesktopShortcut = 0x1;
constexpr uint32_t kRecordStartMenuShortcut = 0x2;
constexpr uint32_t kRecordRuleMask = 0x1C;
constexpr uint32_t kRecordNotInUninstallList = 0x20;
constexpr uint32_t kRecordIntoUninstallData = 0x40;

// The overwrite rules (flags & kRecordRuleMask); 0, 24 and 28 leave it to the kind's checks.
constexpr uint32_t kRuleNever = 4;
constexpr uint32_t kRuleNeverToo = 20;
constexpr uint32_t kRuleOnlyIfExists = 8;
constexpr uint32_t kRuleOnlyIfMissing = 12;
constexpr uint32_t kRuleUnlessExistingNewer = 16;

// L 0x100000: a line in the install log for every file written.
constexpr uint32_t kFlagsLogEveryFile = 0x100000;
// H 0x20000: the status line never shows a target path.
constexpr uint32_t kFlagsHidePathsInStatus = 0x20000;

// The whole loop over an opened and checked data area, file i taking fileSizes[i] bytes
// of data: the lists emptied, each record taken when it is next, then the checks that
// nothing is left (80, 83), the pruning of pending reboot operations and the SharedDLLs
// counts. Every payload fault ends the run through the fatal path, with the files before
// it complete and nothing of the faulty record written.
void InstallFiles(DataChunks& data, PodVector<uint32_t>& fileSizes);
// Called with the count of records done after each one: nothing unless a test build puts a
// hook here, to hold a run between two files.
extern void (*AfterDataFile)(int recordsDone);

// The lists emptied, the installed set sized for count files.
void ResetFileLists(int count);
// One record, already parsed and checked: named, placed, decided, written, listed.
// A name that would leave its folder is fatal 70 before anything of it happens; what this
// build cannot install ends the run, before its file is written, through the lacks path.
// With pieces, the record's data is taken from them as it is written (record.data is empty).
void InstallFileRecord(const FileRecord& record, PieceSource* pieces = nullptr);

// A record's name (after a bare-name destination renamed it) stays inside the folder it
// is joined to: IsContainedRecordNameW of file_record.h.
bool IsContainedRecordName(const String& nameW);
// The folder of a kind when the record gives no destination; empty for an unknown kind.
// Kind 1 takes the install folder when there is no shared folder (no uninstall support).
String KindFolderW(uint32_t kind);
// The mark a file carries in the shared-file list: " " for kind 6 and for a file kept out
// of the uninstall list, "^" kind 7, the byte 0xA9 kind 8, "" kind 1.
const char* SharedFileMark(uint32_t kind, uint32_t flags);
