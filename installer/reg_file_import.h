// The settings' .reg text merged into the registry by regedit.
#pragma once

// Writes the settings' .reg text to a new temporary .reg file and starts "regedit /s" on
// it without waiting; logged, failures also in FailureText. The file is deleted at the next
// reboot, since regedit may still be reading it when the run ends. Nothing without a text
// or when the registry steps are skipped.
void ImportRegFile();
