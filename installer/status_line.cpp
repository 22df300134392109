// The progress dialog's page and the status line, with the pump of pending messages that each of its calls runs.
#include "installer/status_line.h"

#include <commctrl.h>

#include "core/code_pages.h"
#include "installer/button_bar.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/wizard_frame.h"
#include "system/dynamic_library.h"
#include "system/paths.h"
#include "ui/dialogs.h"
#include "ui/gdi_holders.h"
#include "ui/message_pump.h"
#include "ui/windows.h"

uint32_t PageChangeTime = 0;

namespace {

constexpr int kCaptionControl = 1009;
constexpr int kProgressBarControl = 1007;
constexpr int kStatusTextControl = 1011;
constexpr int kCancelControl = 1003;
constexpr uint32_t kShowProgressH = 0x80000;
constexpr uint32_t kWholeScreenBackgroundH = 0x100;
constexpr uint32_t kNoCancelL = 0x200000;
constexpr int kProgressLayoutIndex = 6;
constexpr int kCodePage1252 = 1252;
// Centred both ways: the uninstaller has no settings to say otherwise.
constexpr int kCentredAlignment = 27;
constexpr int kScreenArea = 0;
constexpr int kWorkArea = 1;

constexpr int kInstallTitleMessage = 54;
constexpr int kInstallBannerLayoutTitleMessage = 65;
constexpr int kUninstallTitleMessage = 55;
constexpr int kInstallCaptionMessage = 39;
constexpr int kUninstallCaptionMessage = 71;
constexpr int kCancelMessage = 49;

String StatusText;
HWND ProgressBar = nullptr;
GdiObjectHolder CaptionFont;
bool CancelClosed = false;
bool ProgressBarClassBound = false;

bool CancelAllowed() { return !UninstallMode && !HasFlagL(kNoCancelL) && !CancelClosed; }

// The bar's window class comes from the common controls, which the program does not import:
// bound by name from the system folder, once, before the first page is made.
void RegisterProgressBarClass() {
  if (ProgressBarClassBound) return;
  ProgressBarClassBound = true;
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  HMODULE library = LoadLibraryWithFlags("comctl32.dll", kLoadFromSystemFolder);
  void* entry = nullptr;
  if (!GetProcFromModule(library, "InitCommonControlsEx", &entry)) return;
  INITCOMMONCONTROLSEX classes = {sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  reinterpret_cast<InitFunction>(entry)(&classes);
}

const char* ProgressTemplate(int layout) {
  switch (layout) {
    case kPlainLayout: return "ProgressDlg2";
    case kSidePictureLayout: return "ProgressDlg";
    case kPanelLayout: return "ProgressDlg4";
    default: return "ProgressDlg3";
  }
}

// A background window that covers the whole screen takes the page over the taskbar too.
void PlacePage(HWND window) {
  int alignment = UninstallMode ? kCentredAlignment : int(Settings.progressPosition);
  Rect workArea;
  bool wholeScreen = BackgroundWindow != nullptr && (HasFlagH(kWholeScreenBackgroundH) || !GetWorkArea(workArea));
  AlignWindowInArea(window, alignment, wholeScreen ? kScreenArea : kWorkArea);
}

void SetUpCancel(HWND window, int layout) {
  SetDialogItemTextW(window, kCancelControl, GetMessageText(kCancelMessage).TextW());
  EnableDialogItem(window, kCancelControl, CancelAllowed());
  ButtonBar bar;
  bar.AddButton(window, kCancelControl, &ButtonImageHolder(kCancelButtonImage), kCancelButtonImage);
  bar.Layout(window, IsPlainOrBannerLayout(layout) ? ButtonBar::kCentreRow : 0);
}

// The plain and banner layouts give the caption a line of its own, a little larger than the page's text.
void SetUpCaptionFont(HWND window, int layout) {
  if (!IsPlainOrBannerLayout(layout)) return;
  int height = int(1.1 * DialogBaseUnitY(window));
  CaptionFont.Set(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                              CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg 2"),
                  true);
  if (!CaptionFont.IsEmpty()) SetDialogItemFont(window, kCaptionControl, static_cast<HFONT>(CaptionFont.Get()));
}

// The panel layout's texts are drawn transparent over the white panel: erasing the text
// control itself erases nothing, so the old text would stay unless the panel is painted again
// beneath it, which the page's own area does with its children.
void RepaintPanelUnder(int id) {
  HWND control = GetDialogItem(ProgressDialog, id);
  if (control == nullptr) return;
  RECT area = {};
  GetWindowRect(control, &area);
  MapWindowPoints(nullptr, ProgressDialog, reinterpret_cast<POINT*>(&area), 2);
  RedrawWindow(ProgressDialog, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void InitializePage(HWND window) {
  int layout = ProgressLayout();
  EnableCloseMenuItem(window, false);
  ApplyDialogIconsIfEnabled(window);
  PlacePage(window);
  ProgressBar = GetDialogItem(window, kProgressBarControl);
  SetUpCancel(window, layout);
  SetUpCaptionFont(window, layout);
}

}  // namespace

int ProgressLayout() { return UninstallMode ? kPlainLayout : int(Settings.pageLayouts[kProgressLayoutIndex]); }

INT_PTR CALLBACK ProgressDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitializePage(window);
      return TRUE;
    case WM_COMMAND:
      // A modeless page is never ended as a modal one: its Cancel only asks.
      if (LOWORD(wParam) != kCancelControl) break;
      if (lParam != 0 && CancelAllowed()) ConfirmCancel();
      return 0;
    case WM_QUERYENDSESSION:
      SetWindowLongPtrW(window, DWLP_MSGRESULT, FALSE);
      return TRUE;
    case WM_DESTROY:
      ProgressBar = nullptr;
      CaptionFont.Release();
      return 0;
  }
  return WizardDialogCommonProc(window, message, wParam, lParam, ProgressLayout());
}

void CloseProgressCancel() {
  CancelClosed = true;
  EnableDialogItem(ProgressDialog, kCancelControl, false);
}

void MarkPageTime() {
  PageChangeTime = GetTickCount();
  // 0 means never set.
  if (PageChangeTime == 0) PageChangeTime = 1;
}

bool CreateProgressDialog() {
  if (SilentMode || !HasFlagH(kShowProgressH)) return false;
  int layout = ProgressLayout();
  RegisterProgressBarClass();
  ProgressDialog = CreateModelessDialog(ProgressTemplate(layout), BackgroundWindow, ProgressDlgProc, 0);
  if (ProgressDialog != nullptr) {
    String title = GetMessageText(UninstallMode ? kUninstallTitleMessage : kInstallTitleMessage);
    String bannerLayoutTitle = UninstallMode ? title : GetMessageText(kInstallBannerLayoutTitleMessage);
    SetUpWizardPage(ProgressDialog, layout, title, bannerLayoutTitle, Settings.productTitle);
    SetDialogItemTextW(ProgressDialog, kCaptionControl,
                       GetMessageText(UninstallMode ? kUninstallCaptionMessage : kInstallCaptionMessage).TextW());
    ShowWindow(ProgressDialog, SW_SHOW);
  }
  PumpPendingMessages();
  return ProgressDialog != nullptr;
}

void (*BeforeProgressPageCloses)() = nullptr;

void CloseProgressDialog() {
  if (ProgressDialog == nullptr) return;
  if (BeforeProgressPageCloses != nullptr) BeforeProgressPageCloses();
  DestroyWindow(ProgressDialog);
  ProgressDialog = nullptr;
}

void SetProgressPosition(int percentage) {
  if (ProgressBar != nullptr) PostMessageW(ProgressBar, PBM_SETPOS, WPARAM(percentage), 0);
  PumpPendingMessages();
}

bool ShowStatusText(const wchar_t* text) {
  StatusText = text != nullptr ? text : L"";
  if (ProgressDialog != nullptr) {
    SetDlgItemTextW(ProgressDialog, kStatusTextControl, StatusText.TextW());
    if (ProgressLayout() == kPanelLayout) RepaintPanelUnder(kStatusTextControl);
  }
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
