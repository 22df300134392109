// The installer's one way to restart Windows.
#include "installer/restart_request.h"

#include "system/shutdown.h"

namespace {

// SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION.
constexpr DWORD kInstallationRestartReason = 0x80040002;

}  // namespace

RestartCall RestartWindowsCall = ShutDownWindows;

bool RestartWindows() { return RestartWindowsCall(kReboot, 0, kInstallationRestartReason); }
