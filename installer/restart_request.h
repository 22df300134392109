// The installer's one way to restart Windows at the end of a run that needs a reboot.
#pragma once
#include "core/platform.h"

// What restarting Windows calls: ShutDownWindows unless a test build puts a recorder here,
// since a test run must never end the Wine session (or the machine) it runs in.
using RestartCall = bool (*)(int kind, int options, DWORD reason);
extern RestartCall RestartWindowsCall;

// A restart (no force) with the reason "application: installation, planned", through
// RestartWindowsCall; true when the request was made.
bool RestartWindows();
