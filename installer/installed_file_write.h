// WriteInstalledFile and IsNewerThanExisting: one product file put in place with retries,
// read-back, its time and attributes, or registered to replace the target at the next reboot.
#pragma once
#include <cstdint>

#include "core/date_time.h"
#include "core/platform.h"
#include "core/string_buffer.h"
#include "system/file_replace.h"
#include "system/file_stamp.h"

// Bits of the low word of ProductFlags that the write reads or sets.
constexpr uint32_t kFlagsReplaceInUseAtReboot = 0x800;     // L 0x800
constexpr uint32_t kFlagsRebootNeeded = 0x4000;            // L 0x4000, set here
constexpr uint32_t kFlagsReadBackWrittenFiles = 0x40000;   // L 0x40000
constexpr uint32_t kFlagsClearTargetAttributes = 0x80000;  // L 0x80000

constexpr int kWriteAttempts = 3;
constexpr DWORD kWriteRetryPauseMs = 50;

// Writes size bytes of data as the target (8-bit path form) in up to kWriteAttempts
// attempts, kWriteRetryPauseMs apart, each through the whole-file replacement
// (system/file_replace.h): an existing target is replaced only by a complete, read-back
// (L 0x40000) copy and otherwise keeps its bytes; a new one is written in place and removed
// again when the write fails; a link at the target, or a folder link between the install
// folder and it, refuses the write. Success sets the record time (local time, when it has
// a date) as creation and modification time and, unless attributes is 0xFFFFFFFF, the
// read-only, hidden, system, archive, temporary and offline bits: true.
// Failure appends the file's entry (message 31, the target, the system's reason) to
// failureText and gives false. With L 0x800 and a target that existed before this run
// wrote it, a file in use is instead written beside the target under a "VQT" name and
// registered to replace it at the next reboot: then replacedAtReboot is set, L gains
// 0x4000, and the text goes to the install log (false all the same: the target itself was
// not written). replacedAtReboot is false after every other outcome. A negative size is
// fatal 5.
bool WriteInstalledFile(const String& targetA, const String& data, int64_t size, const DateTime& time,
                        String& failureText, uint32_t attributes, bool targetExisted, bool& replacedAtReboot);
// The same for a file given in pieces, never held whole. While no piece has been given, an
// attempt can start again; once they have, only a complete replacement that could not be
// moved onto the target is tried again (and registered for the reboot) from the copy kept
// beside it, and any other failure is the file's last. When the pieces themselves fail,
// nothing of the file stays and no entry is made: the caller ends the run over its data.
bool WriteInstalledPieces(const String& targetA, PieceSource& pieces, const DateTime& time, String& failureText,
                          uint32_t attributes, bool targetExisted, bool& replacedAtReboot);

// Whether the target was there before the write. Unknown (known false) is left to the
// write's first attempt, which creates a new file without looking first and looks only at a
// name that could not be created; existed then holds the answer, and lineIfExisted, when the
// target was there, is logged before anything else the write logs: the caller's line that
// waits on the answer. Where the attempt cannot tell, the target is looked up by name.
struct TargetPresence {
  bool known = true;
  bool existed = false;
  String lineIfExisted;
};
bool WriteInstalledFile(const String& targetA, const String& data, int64_t size, const DateTime& time,
                        String& failureText, uint32_t attributes, TargetPresence& target, bool& replacedAtReboot);
bool WriteInstalledPieces(const String& targetA, PieceSource& pieces, const DateTime& time, String& failureText,
                          uint32_t attributes, TargetPresence& target, bool& replacedAtReboot);

// True when the time has no date, when the file's modification time cannot be read, or
// when that time (local) is earlier than the given local time; times less than two
// seconds apart count as equal, as FAT keeps them.
bool IsNewerThanExisting(const String& pathA, const DateTime& time);
bool IsNewerThanExistingW(const String& pathW, const DateTime& time);

// The record's local time as a stamp (no date when it has none).
FileStamp StampOfRecordTime(const DateTime& time);
bool RecordTimeHasDate(const DateTime& time);

// The folder a file of the run must turn out to lie in: the install folder for a file inside
// it, so that no folder link below it leads a write elsewhere; empty (the file's own folder)
// for any other file.
String RunBaseFolderOf(const String& targetW);

// Seam for tests, a plain Windows call unless a test replaces it: the pause between two attempts.
extern void (*WriteRetryPause)(DWORD milliseconds);
