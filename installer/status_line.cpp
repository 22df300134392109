// The progress dialog's calls and the status line, with the pump of pending messages that each of them runs.
#include "installer/status_line.h"

#include "core/platform.h"

#include <commctrl.h>

#include "core/code_pages.h"
#include "installer/message_texts.h"
#include "installer/run_state.h"
#include "system/paths.h"
#include "ui/message_pump.h"

uint32_t PageChangeTime = 0;

namespace {

constexpr int kProgressBarControl = 1007;
constexpr int kStatusTextControl = 1011;
constexpr uint32_t kShowProgressH = 0x80000;
constexpr int kCodePage1252 = 1252;

String StatusText;

}  // namespace

void MarkPageTime() {
  PageChangeTime = GetTickCount();
  // 0 means never set.
  if (PageChangeTime == 0) PageChangeTime = 1;
}

bool CreateProgressDialog() {
  if (SilentMode || !HasFlagH(kShowProgressH)) return false;
  PumpPendingMessages();
  return ProgressDialog != nullptr;
}

void CloseProgressDialog() {
  if (ProgressDialog == nullptr) return;
  DestroyWindow(ProgressDialog);
  ProgressDialog = nullptr;
}

void SetProgressPosition(int percentage) {
  if (ProgressDialog != nullptr) {
    HWND bar = GetDlgItem(ProgressDialog, kProgressBarControl);
    if (bar != nullptr) PostMessageW(bar, PBM_SETPOS, WPARAM(percentage), 0);
  }
  PumpPendingMessages();
}

bool ShowStatusText(const wchar_t* text) {
  StatusText = text != nullptr ? text : L"";
  if (ProgressDialog != nullptr) SetDlgItemTextW(ProgressDialog, kStatusTextControl, StatusText.TextW());
  return PumpPendingMessages();
}

bool ShowStatusTextA(const char* text) {
  String wide;
  MultiByteToUtf16(text != nullptr ? text : "", kMeasureLength, wide, kCodePage1252);
  return ShowStatusText(wide.TextW());
}

bool ShowStatusPath(const wchar_t* path) { return ShowStatusText(path); }

bool ShowStatusFile(const char* path) {
  String wide;
  NarrowPathToWide(String(path != nullptr ? path : ""), wide, 0);
  return ShowStatusText(wide.TextW());
}

bool ShowStatusMessage(int messageId) {
  MarkPageTime();
  return ShowStatusText(GetMessageText(messageId).TextW());
}

const String& CurrentStatusText() { return StatusText; }
