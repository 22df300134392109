// Closing the product's running windows before its files are replaced or removed.
#include "installer/application_closing.h"

#include "installer/exit.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/window_matcher.h"
#include "system/process.h"
#include "ui/windows.h"

namespace {

constexpr int kAskInstallMessage = 99;
constexpr int kAskInstallCaption = 65;
constexpr int kAskUninstallMessage = 107;
constexpr int kAskUninstallCaption = 55;

bool IsOwnWindow(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return processId == GetCurrentProcessId();
}

// A process that cannot be opened stays running.
void TerminateWindowProcess(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == 0) return;
  HANDLE process = OpenProcessById(processId, false, PROCESS_ALL_ACCESS);
  // A null handle would end this process instead.
  if (process == nullptr) return;
  TerminateProcessOrSelf(process, 1);
  CloseHandle(process);
}

// Retry asks again for as long as the window is there; Cancel ends the whole run.
void AskUntilClosed(HWND window, const AutoCloseRecord& record) {
  const bool uninstalling = UninstallMode;
  String text = GetFormattedMessage(uninstalling ? kAskUninstallMessage : kAskInstallMessage, {record.application});
  String caption = GetMessageText(uninstalling ? kAskUninstallCaption : kAskInstallCaption);
  while (IsWindow(window)) {
    // Only Retry asks again: a box that could not be shown answers otherwise, and must not
    // be asked for without end.
    if (ShowMessage(text, caption, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) AbortSetup();
  }
}

void ActOnWindow(HWND window, const AutoCloseRecord& record) {
  switch (record.action) {
    case kAutoClosePostClose:
    case kAutoClosePostQuit:
      BringWindowToFront(window, 0);
      PostMessageW(window, record.action == kAutoClosePostClose ? WM_CLOSE : WM_QUIT, 0, 0);
      break;
    case kAutoCloseAsk:
      if (!SilentMode) AskUntilClosed(window, record);
      break;
    case kAutoCloseTerminate:
      TerminateWindowProcess(window);
      break;
    default:
      break;
  }
}

}  // namespace

BOOL CALLBACK AutoCloseWindowProc(HWND window, LPARAM phaseMask) {
  PtrVector<AutoCloseRecord>& records = Settings.autoClose;
  for (int i = 0; i < records.count; ++i) {
    const AutoCloseRecord& record = records.At(i);
    if ((record.phases & int(phaseMask)) == 0) continue;
    if (!WindowMatcher(record.windowClass, record.title).Matches(window) || IsOwnWindow(window)) continue;
    ActOnWindow(window, record);
    break;
  }
  return TRUE;
}

void CloseRunningApplications(int phaseMask) {
  if (Settings.autoClose.count == 0) return;
  EnumWindows(AutoCloseWindowProc, LPARAM(phaseMask));
}

bool CloseApplicationsAtInstall() {
  CloseRunningApplications(kCloseAtInstall);
  return true;
}
