// The uninstaller's last steps: registry, firewall and drivers, the install folder, the key itself, the outcome.
#include "installer/uninstaller_state.h"

#include "core/code_pages.h"
#include "installer/firewall_exceptions.h"
#include "installer/inf_drivers.h"
#include "installer/installer_batch.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/page_wait.h"
#include "installer/registry_entries.h"
#include "installer/registry_pruning.h"
#include "installer/restart_request.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "installer/system_path.h"
#include "installer/uninstall_paths.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/file_ops.h"
#include "system/firewall.h"
#include "system/process.h"
#include "system/shortcuts.h"

namespace {

// Carries out the closing steps: product registry, firewall and driver entries, the install folder
// tree, then the Uninstall key itself. The steps share UninstallerState, whose key must stay open
// until FinishWithoutFailures has read its last value, closed it and deleted it. FailureText
// decides the ending: while it is empty the record goes, otherwise the key and the rewritten
// Uninstall.DAT stay for another run. The WOW64 redirection is restored before ReportOutcome turns
// FailureText into the run's result.
constexpr REGSAM kAccess64 = 0x2010F;
constexpr uint32_t kShowProgressH = 0x80000;
constexpr uint32_t kRebootAfterUninstallH = 0x2000;
constexpr uint32_t kCompletionMessageF = 0x40000;
constexpr int kFailureMessage = 10;
// Also the caption of the reboot question in ReportOutcome, so a change here alters both boxes.
constexpr int kFailureCaptionMessage = 20;
constexpr int kRebootQuestionMessage = 74;
constexpr int kCompletionMessage = 34;
constexpr int kCompletionCaptionMessage = 15;

// Bitness 1 is the same value for which ReadValues turned the WOW64 redirection off, so files and
// registry are handled in the matching view.
REGSAM RegistryAccessOf(const UninstallerState& state) {
  return state.bitness == 1 ? kAccess64 : kRegAccessReadWrite;
}

// The program of /r:, started from its own folder, not waited for: as the install run does,
// the program is the command's first argument as given, never searched for.
void RunProgramAfterUninstall() {
  if (RunAfterInstall.LengthW() == 0) return;
  String program, commandLine;
  // A command that cannot be resolved is skipped without an entry in FailureText; the uninstall
  // has already succeeded by then.
  if (ResolveProgramCommandW(RunAfterInstall.TextW(), InstallDirW.TextW(), program, commandLine)) {
    RunProgram(program.TextW(), commandLine.TextW(), kRunInProgramFolder, nullptr, nullptr);
  }
}

}  // namespace

void RemoveProductRegistry(UninstallerState& state) {
  if (state.productRegistry.LengthW() == 0) return;
  REGSAM access = RegistryAccessOf(state);
  PruneEmptyRegistryKeys(state.productRegistry, false, access);
  PruneEmptyRegistryKeysForAllUsers(state.productRegistry, access);
  // When failures keep the Uninstall key, the next run reads an empty ProductRegistry and does not
  // prune again.
  state.key.DeleteValueW(L"ProductRegistry");
}

void UndoRegistry2(UninstallerState& state) {
  if (state.lists.registry2.Length() == 0) return;
  String records;
  // The section is kept as UTF-8 bytes, while the undo works on UTF-16 records.
  MultiByteStringToUtf16(state.lists.registry2, records, kCodePageUtf8);
  UndoRegistryEntries(records);
}

void RemoveFirewallEntries(UninstallerState& state) {
  SetProgressPosition(96);
  if (state.lists.firewallLines.count == 0) return;
  String lines;
  for (int i = 0; i < state.lists.firewallLines.count; ++i) lines.AppendLineA(state.lists.firewallLines.At(i));
  FirewallProfile firewall;
  RemoveFirewallExceptions(firewall, lines);
}

void RemoveDrivers(UninstallerState& state) {
  SetProgressPosition(97);
  if (state.lists.infLines.count > 0) UninstallInfDrivers(state.lists.infLines);
}

// A product installed into a folder of the shell's (Documents, the desktop) takes only what
// it listed, never the folder with the user's files.
void RemoveInstallFolderTree() {
  if (HasFlagL(0x400) && !IsKeptFolder(InstallDirW)) DeleteDirectoryTreeW(InstallDirW.TextW(), 0);
  SetProgressPosition(98);
  // Unlike the install folder, the shared folder goes only when empty, since other products may
  // still have files in it.
  if (SharedDirW.LengthW() > 0) RemoveEmptyDirectoryW(SharedDirW.TextW(), 0);
}

void FinishWithoutFailures(UninstallerState& state) {
  if (FailureText.LengthW() > 0) return;
  DeleteFileWithOptions(GetUninstallDataPath().TextW(), 0);
  if (HasFlagL(0x1000)) EditSystemPath(false, state.addToPath);
  String batch;
  state.key.ReadString(batch, "UninstallBatch2", String(), 0);
  // Runs only after a clean removal, so after a failed run UninstallBatch2 is still there for the
  // next one. It has to be read before the key is closed below.
  if (!batch.IsBlankA()) RunInstallerBatch(batch, HasFlagL(0x8000000), nullptr);
  state.key.DeleteValueW(L"UninstallBatch2");
  state.key.Close();
  RegistryKey::DeleteKeyPathAt(HKEY_LOCAL_MACHINE, state.keyPath.TextW(), 0, 0);
}

// Clearing the flag makes a second call harmless; savedRedirection is used only if the redirection
// was really turned off.
void RestoreRedirection(UninstallerState& state) {
  if (state.redirectionOff) RevertWow64Redirection(state.savedRedirection);
  state.redirectionOff = false;
}

void NotifyAndRestoreRedirection(UninstallerState& state) {
  NotifyDesktopChanged(Settings.shortcutMode == 1);
  SetProgressPosition(100);
  RestoreRedirection(state);
  if (!HasFlagH(kShowProgressH)) return;
  WaitSincePageChange(kStatusHoldMs);
  CloseProgressDialog();
}

// Automatic runs show nothing here and restart without the question.
bool ReportOutcome() {
  if (FailureText.LengthW() > 0) {
    if (!AutomaticMode) {
      ShowMessage(GetFormattedMessage(kFailureMessage, {FailureText}), GetMessageText(kFailureCaptionMessage),
                  MB_OK | MB_ICONWARNING);
    }
    // Leaving here means that neither the restart nor the program of /r: follows a run with
    // failures.
    return false;
  }
  if (!AutomaticMode && HasFlagF(kCompletionMessageF)) {
    ShowMessage(GetMessageText(kCompletionMessage), GetMessageText(kCompletionCaptionMessage),
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  }
  if (HasFlagH(kRebootAfterUninstallH) &&
      (AutomaticMode || AskYesNo(GetMessageText(kRebootQuestionMessage), GetMessageText(kFailureCaptionMessage)))) {
    RestartWindows();
  }
  RunProgramAfterUninstall();
  return true;
}
