// The completion of an installation run, step by step on the main thread.
#include "installer/install_completion.h"

#include "core/code_pages.h"
#include "installer/background_window.h"
#include "installer/exit.h"
#include "installer/install_log.h"
#include "installer/install_restore_point.h"
#include "installer/installer_batch.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/page_wait.h"
#include "installer/payload_phases.h"
#include "installer/restart_request.h"
#include "installer/run_state.h"
#include "installer/settings_block.h"
#include "installer/saved_texts.h"
#include "installer/status_line.h"
#include "installer/system_path.h"
#include "installer/uninstall_data.h"
#include "installer/uninstall_key.h"
#include "installer/uninstall_paths.h"
#include "installer/uninstaller_file.h"
#include "installer/wizard_run.h"
#include "installer/wow64_redirection.h"
#include "system/directories.h"
#include "system/error_text.h"
#include "system/file_ops.h"
#include "system/paths.h"
#include "system/process.h"
#include "system/shortcuts.h"

namespace {

constexpr uint32_t kFlagsRebootNeeded = 0x4000;   // L 0x4000
constexpr uint32_t kFlagsAddToPath = 0x1000;      // L 0x1000
constexpr uint32_t kFlagsHAskBeforeAutomaticReboot = 0x200;
constexpr uint32_t kFlagsHRebootMarker = 0x200000;
constexpr int kPathProgress = 99;
constexpr int kDoneProgress = 100;
constexpr int kFinishingMessage = 36;
constexpr int kRebootQuestionMessage = 37;
constexpr int kRebootCaptionMessage = 20;

// reboot.dat lives until Windows restarts: programs of the product look for it to learn
// that the restart the installation asked for has not happened yet.
void WriteRebootMarker() {
  if (!HasFlagH(kFlagsHRebootMarker)) return;
  String path = JoinPathW(InstallDirW, String(L"reboot.dat"));
  if (WriteDataToFileW(path.TextW(), nullptr, 0) == 0) DeleteFileWithOptions(path.TextW(), kDeleteAtReboot);
}

void WriteUninstallDataFile() {
  if (!(ProductFlags & kFlagsUninstallSupport) != 0) return;
  if (!WriteUninstallData()) AppendErrorWithLastError(FailureText, GetUninstallDataPath());
}

// Automatic runs restart without asking unless H 0x200 asks them to; a silent run (which
// clears H 0x200) restarts.
bool RestartChosen() {
  if (!HasFlagL(kFlagsRebootNeeded)) return false;
  if (AutomaticMode && !HasFlagH(kFlagsHAskBeforeAutomaticReboot)) return true;
  return AskYesNo(GetMessageText(kRebootQuestionMessage), GetMessageText(kRebootCaptionMessage));
}

void RemoveIfEmpty(const String& folder) {
  if (folder.LengthW() > 0) RemoveEmptyDirectoryW(folder.TextW(), 0);
}

// The program is the command's first argument as given, relative to the install folder:
// never looked for along the search path (which starts with the installer's own folder),
// and a path with a blank that lacks its quotes is not tried piece by piece, where
// "C:\rev dir\app.exe" would start C:\rev.exe.
void LaunchAfterInstall() {
  if (RunAfterInstall.LengthW() == 0 || FailureText.LengthW() > 0) return;
  String program, commandLine;
  if (ResolveProgramCommandW(RunAfterInstall.TextW(), InstallDirW.TextW(), program, commandLine) &&
      RunProgram(program.TextW(), commandLine.TextW(), kRunInProgramFolder, nullptr, nullptr) != kRunFailed) {
    return;
  }
  String error = LastErrorTextW();
  String line(L"Failed to launch command: ");
  line.AppendW(RunAfterInstall, L"\r\n");
  line.AppendW(error, L"\r\n");
  AppendToFinishedLog(line);
}

}  // namespace

// Install.log is UTF-8 throughout, so the line after it was finished is UTF-8 too; a log
// that did not exist gets its byte-order mark first.
void AppendToFinishedLog(const String& line) {
  String bytes;
  if (!Utf16ToUtf8Replacing(line.TextW(), line.LengthW(), bytes)) return;
  AppendToFileW(GetInstallLogPath().TextW(), bytes, 0, 0, "\xEF\xBB\xBF");
}

bool CompleteInstallRecord() {
  KeepBackgroundPicture();
  SaveReadmeAndLicenceTexts();
  if (HasFlagL(kFlagsAddToPath)) EditSystemPath(true, RunSettings().addToPathSubfolder);
  SetProgressPosition(kPathProgress);
  if ((ProductFlags & kFlagsUninstallSupport) != 0) {
    WriteUninstaller();
    UninstallKeyInputs inputs;
    inputs.requiredSpace = RequiredSpace > 0 ? uint64_t(RequiredSpace) : 0;
    Utf16ToUtf8Replacing(FontList.TextW(), FontList.LengthW(), inputs.productFonts);
    inputs.sharedFiles = SharedFiles;
    WriteUninstallKey(inputs);
  }
  return true;
}

bool CompleteInstallRun() {
  WriteRebootMarker();
  WaitSincePageChange(RunSettings().pageWait);
  ShowStatusMessage(kFinishingMessage);
  SetProgressPosition(kDoneProgress);
  WriteUninstallDataFile();
  RunPostInstallationBatch();
  QueueCompletionNotification();
  NotifyDesktopChanged(RunSettings().shortcutMode == 1);
  CommitInstallRestorePoint();
  WaitSincePageChange(RunSettings().pageWait);
  CloseProgressDialog();
  if (RunAfterInstall.LengthW() > 0) InstallLog::PrintfW(L"Launch on exit: %s\r\n", RunAfterInstall.TextW());
  FinishInstallLog(String(FailureText), ExistingInstallation, true);
  bool restart = RestartChosen();
  RunInstallationExitBatch();
  RemoveIfEmpty(SharedDirW);
  RemoveIfEmpty(UninstallDataDirW);
  RemoveIfEmpty(InstallDirW);
  RestoreRunRedirection();
  if (restart) {
    RestartWindows();
    ExitInstaller(1);
  }
  SetCurrentDirectoryPath(InstallDirW.TextW());
  LaunchAfterInstall();
  RunSummaryActions();
  ExitInstaller(1);
}
