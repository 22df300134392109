// The run's WOW64 file-system redirection: switched off for a 64-bit product, restored at the run's end.
#pragma once

// Switches the redirection off for the rest of the run and keeps what restores it; false
// when Windows refuses (or has no WOW64 switch).
bool TurnOffRunRedirection();

// Restores the redirection when this run switched it off, once; nothing otherwise. The ends
// of the installation and of the uninstall call it.
void RestoreRunRedirection();

// Whether the redirection is switched off by this run now.
bool RunRedirectionIsOff();
