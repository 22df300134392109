// Ending the Windows session: shut down, power off, reboot, log off, suspend, hibernate.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "system/os_version.h"

// Kinds of ShutDownWindows.
constexpr int kShutDown = 0;
constexpr int kPowerOff = 1;
constexpr int kReboot = 2;
constexpr int kLogOff = 3;
constexpr int kSuspend = 4;
constexpr int kHibernate = 5;
constexpr int kRestartApps = 6;
// Options of ShutDownWindows.
constexpr int kShutdownForce = 0x1;          // EWX_FORCE (suspend: force) instead of EWX_FORCEIFHUNG
constexpr int kShutdownNoWakeEvents = 0x2;   // suspend and hibernate: disable wake events

// The two calls that end the session. The process-wide table is what ShutDownWindows
// calls; tests put recorders in both slots so that nothing ends.
struct ShutdownCalls {
  using ExitWindowsFn = BOOL(WINAPI*)(UINT, DWORD);
  using SetSuspendStateFn = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);

  ExitWindowsFn exitWindows = nullptr;  // ExitWindowsEx of user32
  void* setSuspendState = nullptr;      // powrprof.dll, loaded from the system folder on first need
  bool suspendBound = false;            // powrprof was asked once: the slot is final
};
ShutdownCalls& GetShutdownCalls();

// The ExitWindowsEx flags for kinds 0 to 3 and 6; 0 for the others. Kind 6 restarts the
// registered applications only from Vista on, and is a plain reboot before.
UINT ShutdownExitFlags(int kind, int options, const OsVersionInfo& os);
// Clears the last error. Kinds 0 to 3 and 6: ExitWindowsEx with the flags above and the
// reason, with "SeShutdownPrivilege" enabled around the call. Kinds 4 and 5:
// SetSuspendState's answer; false when powrprof can't be loaded, and with 120 when it
// lacks the function. Any other kind: false with 87.
bool ShutDownWindows(int kind, int options, DWORD reason);
