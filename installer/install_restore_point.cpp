// The run's one RestorePoint, begun by phase 21 and ended by the completion or the orderly end.
#include "installer/install_restore_point.h"

#include "installer/install_log.h"
#include "installer/payload_phases.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "system/restore_point.h"

namespace {

// Brackets the run with a restore point whose failure does not stop it: the begin step leaves flag
// 0x2 set only on success, the commit step obeys that flag, and the orderly end passes it by and
// asks the shared object directly.
constexpr uint32_t kFlags2RestorePoint = 0x2;  // F 0x2
constexpr int kRestorePointMessage = 97;

RestorePoint InstallRestorePoint;

// With version 2.1 the description is the product name, a blank and 2.1; without a version the
// name stands alone, with no blank after it.
String RestorePointDescription() {
  const String& version = RunSettings().versionW;
  if (version.LengthW() == 0) return String(ProductName);
  String description(ProductName);
  description.AppendW(L" ", version);
  return description;
}

}  // namespace

bool BeginInstallRestorePoint() {
  ShowStatusMessage(kRestorePointMessage);
  InstallLog::WriteCStringW(L"Creating restore point...");
  String error;
  if (InstallRestorePoint.Begin(RestorePointDescription().TextW(), &error)) {
    InstallLog::WriteCStringW(L"OK\r\n");
  } else {
    InstallLog::WriteManyW(L"FAILED\r\n", error.TextW(), L"\r\n\r\n", nullptr);
    ProductFlags2 &= ~kFlags2RestorePoint;
  }
  ShowStatusText(L"");
  return true;
}

void CommitInstallRestorePoint() {
  if (!HasFlagF(kFlags2RestorePoint)) return;
  if (!InstallRestorePoint.End()) InstallLog::WriteCStringW(L"Failed to commit restore point.\r\n");
}

void EndBegunRestorePoint() { InstallRestorePoint.End(); }
