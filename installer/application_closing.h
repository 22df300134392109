// Closing the product's running windows before its files are replaced or removed.
#pragma once
#include "core/platform.h"

// Phase bits: 1 install start, 2 uninstall before the confirmation question, 4 after it.
constexpr int kCloseAtInstall = 1;
constexpr int kCloseBeforeUninstallQuestion = 2;
constexpr int kCloseAfterUninstallQuestion = 4;

// Actions of an AutoClose record.
constexpr int kAutoClosePostClose = 0;
constexpr int kAutoClosePostQuit = 1;
constexpr int kAutoCloseAsk = 2;
constexpr int kAutoCloseTerminate = 3;

// Acts on every top-level window that an AutoClose record of the phases matches; nothing
// when the settings hold no record.
void CloseRunningApplications(int phaseMask);
// The enumeration's callback, the phase mask in lParam: the window's first matching record
// of those phases acts on it; this process's own windows are never touched. Always goes on
// with the next window, unless the user cancelled the run.
BOOL CALLBACK AutoCloseWindowProc(HWND window, LPARAM phaseMask);

// Phase 17 of an installation run: the records of the install phase.
bool CloseApplicationsAtInstall();
