// The installer's orderly end, the user's cancellation and the owner of its boxes.
#include "installer/exit.h"

#include <ole2.h>

#include "core/string_buffer.h"
#include "installer/chunk_decoder.h"
#include "installer/install_log.h"
#include "installer/install_restore_point.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/run_state.h"
#include "system/outside_call.h"

namespace {

constexpr int kInstallCancelledMessage = 98;
constexpr int kUninstallCancelledMessage = 101;
constexpr int kCancelCaptionMessage = 111;
const wchar_t kInstallCancelledText[] = L"Installation cancelled by the user.";
// Enough for what destroying two windows leaves behind; a window that keeps posting to
// itself must not hold the exit up.
constexpr int kMaxPendingMessages = 10000;

void DestroyOwnWindow(HWND& window, bool minimizeFirst) {
  if (window == nullptr) return;
  if (minimizeFirst) ShowWindow(window, SW_MINIMIZE);
  DestroyWindow(window);
  window = nullptr;
}

void DispatchPendingMessages() {
  MSG message;
  for (int i = 0; i < kMaxPendingMessages && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void TearDown() {
  DestroyOwnWindow(ProgressDialog, false);
  DestroyOwnWindow(BackgroundWindow, true);
  DispatchPendingMessages();
  OleUninitialize();
}

}  // namespace

// The teardown calls window procedures and OLE: outside code that may fault. A run that
// ended before its log was finished still leaves no temporary file behind, and one that
// ended in its data phase no decoder thread that ExitProcess would cut off in the heap. A
// restore point that a run ending early left begun is committed, not left open to System
// Restore.
void ExitInstaller(int code) {
  EndBegunRestorePoint();
  StopChunkDecoding();
  DeleteTempLog();
  StopWebNotifications();
  if (!RunGuarded([](void*) { TearDown(); }, nullptr)) TerminateProcess(GetCurrentProcess(), UINT(code));
  ExitProcess(UINT(code));
}

namespace {

String CancelledText() {
  String text = GetMessageText(UninstallMode ? kUninstallCancelledMessage : kInstallCancelledMessage);
  if (text.LengthW() == 0 && !UninstallMode) text = kInstallCancelledText;
  return text;
}

void NoProblemReport(const String&) {}

// Files written before the cancel stay, so Install.log keeps the run's lines and names the
// end. The cancel notification already tells of it: no problem report goes out beside it,
// and no closing dialog stands between the user's answer and the end.
void FinishLogOfCancelledRun(const String& text) {
  if (!InstallLog::IsOpen()) return;
  if (FailureText.LengthW() > 0) FailureText.AppendW(L"\r\n");
  FailureText.Append(text);
  void (*queueProblemReport)(const String&) = InstallLogSeams.queueProblemReport;
  InstallLogSeams.queueProblemReport = NoProblemReport;
  FinishInstallLog(FailureText, ExistingInstallation, false);
  InstallLogSeams.queueProblemReport = queueProblemReport;
}

}  // namespace

// With no text table yet the uninstaller's box would be empty, so it is left out then.
void AbortSetup() {
  QueueCancelNotification();
  String text = CancelledText();
  FinishLogOfCancelledRun(text);
  if (!AutomaticMode && text.LengthW() > 0) {
    ShowMessage(text, GetMessageText(kCancelCaptionMessage), MB_OK | MB_ICONWARNING);
  }
  ExitInstaller(1);
}

HWND GetDialogParent() { return ProgressDialog != nullptr ? ProgressDialog : BackgroundWindow; }
