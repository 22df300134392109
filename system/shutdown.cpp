// Ending the Windows session through ExitWindowsEx or SetSuspendState.
#include "system/shutdown.h"

#include "system/dynamic_library.h"
#include "system/security.h"

namespace {

// Ends the session along one of two routes: suspend and hibernate go to a powrprof function bound
// on first need, the other kinds become ExitWindowsEx flags. Both routes call through this one
// table, so replacing a slot redirects the real call.
constinit ShutdownCalls calls = {&ExitWindowsEx, nullptr, false};
// Kept until the process ends: the slot bound from it stays set.
constinit HMODULE powrprofModule = nullptr;

bool Suspend(bool hibernate, int options) {
  if (!calls.suspendBound) {
    // Set before the load, so a failed load is not repeated: the first call keeps the loader's
    // error, and later ones find the empty slot and fail with 120.
    calls.suspendBound = true;
    powrprofModule = LoadLibraryWithFlags("powrprof.dll", kLoadFromSystemFolder);
    if (powrprofModule == nullptr) return false;
    GetProcFromModule(powrprofModule, "SetSuspendState", &calls.setSuspendState);
  }
  auto call = reinterpret_cast<ShutdownCalls::SetSuspendStateFn>(calls.setSuspendState);
  if (call == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  return call(hibernate, (options & kShutdownForce) != 0, (options & kShutdownNoWakeEvents) != 0);
}

}  // namespace

ShutdownCalls& GetShutdownCalls() { return calls; }

UINT ShutdownExitFlags(int kind, int options, const OsVersionInfo& os) {
  UINT base = (options & kShutdownForce) ? EWX_FORCE : EWX_FORCEIFHUNG;
  switch (kind) {
    case kShutDown: return base | EWX_SHUTDOWN;
    case kPowerOff: return base | EWX_POWEROFF;
    case kReboot: return base | EWX_REBOOT;
    // EWX_LOGOFF is 0, so an unforced log-off is EWX_FORCEIFHUNG alone. Because the base is
    // non-zero, a result of 0 can stand for an unknown kind.
    case kLogOff: return base | EWX_LOGOFF;
    case kRestartApps: return base | (IsVistaOrLater(os) ? EWX_RESTARTAPPS : EWX_REBOOT);
    default: return 0;
  }
}

bool ShutDownWindows(int kind, int options, DWORD reason) {
  SetLastError(ERROR_SUCCESS);
  if (kind == kSuspend || kind == kHibernate) return Suspend(kind == kHibernate, options);
  UINT flags = ShutdownExitFlags(kind, options, GetOsVersionInfo());
  if (flags == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  EnablePrivilege("SeShutdownPrivilege", true, nullptr);
  bool done = calls.exitWindows(flags, reason);
  // Taken before the privilege is switched off again, since that call may change the last error.
  DWORD error = GetLastError();
  EnablePrivilege("SeShutdownPrivilege", false, nullptr);
  SetLastError(error);
  return done;
}
