// The system restore point around an installation run: begun before the first file, committed at its end.
#pragma once

// Phase 21 (F 0x2): status message 97 and "Creating restore point..." with its outcome in the
// install log, under the product's name and version. A restore point that could not be begun
// clears F 0x2, so that the run's end does not try to commit it. True: the run goes on.
bool BeginInstallRestorePoint();

// Completion step 11 (F 0x2): commits the restore point; a failure logs "Failed to commit
// restore point.".
void CommitInstallRestorePoint();

// Commits a restore point that is still begun; nothing when none is. The orderly end calls it:
// ExitProcess runs no destructor of the run's holder.
void EndBegunRestorePoint();
