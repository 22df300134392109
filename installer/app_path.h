// The program's App Paths registration, recorded in [Registry2] for the uninstaller.
#pragma once

// Registers InstallDir joined with the settings' App Paths program under HKLM's App
// Paths key when that entry does not exist yet; each value written and then the key are
// appended to Registry2Text. Nothing without a program name, on a removable drive or when
// the registry steps are skipped; the result is logged.
void RegisterAppPath();
