// The settings' conditional file deletions of the install and the uninstall phase.
#pragma once
#include "core/date_time.h"
#include "installer/settings_block.h"
#include "system/file_find.h"

// Rule flags.
constexpr uint8_t kDeleteOnlyAtReboot = 0x1;
constexpr uint8_t kDeleteAtRebootWhenFailing = 0x2;
constexpr uint8_t kDeletionAtInstall = 0x4;
constexpr uint8_t kDeletionAtUninstall = 0x8;

// Conditions 1 to 3 compare the file's last write with a date; true for a rule whose date
// does not parse (such a rule deletes nothing).
bool HasInvalidDeletionDate(const FileDeletion& rule);
// Whether the file's directory entry meets the rule's condition: 0 and unknown numbers
// always; 1 to 3 last write equal to, not older than, not newer than the date (its time of
// day only when the value has one); 4 to 6 size equal to, at least, at most the number.
bool MeetsDeletionCondition(const FileDeletion& rule, const FileInfoW& file);

// Applies the rules of one phase (flag 4 when installing, 8 when uninstalling) in list
// order. At uninstall the rules that failed nowhere leave Settings.fileDeletions, so that
// the rewritten uninstall data keeps only the failed ones.
void ProcessConditionalDeletes(bool installing);
