// EXCEPTIONDLG: the crash report dialog, its apology, the report, and what the user typed.
#include "net/crash_dialog.h"

#include "core/code_pages.h"
#include "net/crash_report.h"
#include "ui/clipboard.h"
#include "ui/fonts.h"
#include "ui/windows.h"

// Shows a crash report in a modal dialog and turns the user's choice into the dialog's result.
// ShowExceptionDialog hands the report over as the creation parameter, ExceptionDlgProc fills the
// items from it, and the exit and inform commands end the dialog. Only the inform path copies the
// typed texts into the two globals, and it does so before EndDialog, so they are ready when the
// modal call returns.
String CrashDialogEmail;
String CrashDialogComments;

namespace {

constexpr int kReportFontPoints = 10;
// Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off before
// the comparison with SC_CLOSE.
constexpr WPARAM kSystemCommandMask = 0xFFF0;

String ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  int units = GetWindowTextLengthW(item);
  String text;
  if (units <= 0) return text;
  wchar_t* buffer = new wchar_t[units + 1]();
  int got = GetWindowTextW(item, buffer, units + 1);
  // The copied count is used, not the measured one: GetWindowTextLengthW may report more than the
  // text really has.
  text.AssignW(buffer, got);
  delete[] buffer;
  return text;
}

String ItemText1252(HWND dialog, int id) {
  String text = ItemText(dialog, id);
  ConvertFromUtf16InPlace(text, 1252, "?", 0);
  return text;
}

void SetItemText1252(HWND dialog, int id, const char* text) {
  String wide;
  MultiByteToUtf16(text, kMeasureLength, wide, 1252);
  SetDlgItemTextW(dialog, id, wide.TextW());
}

HFONT CreateReportFont(HWND dialog) {
  HDC dc = GetDC(dialog);
  // A negative height asks for the character height without internal leading: 10 points at 96 dots
  // per inch give -13.
  int height = -MulDiv(kReportFontPoints, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(dialog, dc);
  return CreateFontFromStyle("Courier New", height, 0, DEFAULT_CHARSET, -1, 0, 0, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                             CLIP_DEFAULT_PRECIS, OUT_DEFAULT_PRECIS);
}

INT_PTR OnInitDialog(HWND dialog, const char* report) {
  SetItemText1252(dialog, kCrashReportText, report != nullptr ? report : "");
  String apology = String::FromFormatA(
      "We apologize for the inconvenience, but the program has performed an illegal operation and must close.  Please "
      "report this problem to %s by clicking the \"Inform Us\" button below.",
      CrashProduct.makerShortName.TextA());
  SetItemText1252(dialog, kCrashApology, apology.TextA());
  SetWindowTextW(dialog, L"Illegal Operation");
  HFONT font = CreateReportFont(dialog);
  // The control does not own the font it is given, so the handle is kept here for OnDestroy to
  // delete.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(font));
  if (font != nullptr) SendDlgItemMessageW(dialog, kCrashReportText, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EnableWindow(GetDlgItem(dialog, kCrashInformUs), CrashProduct.supportAddress.Length() > 0);
  CenterWindowOnScreen(dialog);
  return TRUE;
}

void OnInformUs(HWND dialog) {
  CrashDialogEmail = ItemText1252(dialog, kCrashEmail);
  CrashDialogComments = ItemText1252(dialog, kCrashComments);
  EndDialog(dialog, kCrashInformUs);
}

void OnCopyReport(HWND dialog) { CopyTextToClipboard(ItemText1252(dialog, kCrashReportText), 0, 0); }

void OnDestroy(HWND dialog) {
  HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrW(dialog, DWLP_USER));
  SetWindowLongPtrW(dialog, DWLP_USER, 0);
  if (font != nullptr) DeleteObject(font);
}

INT_PTR OnCommand(HWND dialog, int id) {
  switch (id) {
    case kCrashInformUs:
      OnInformUs(dialog);
      return TRUE;
    case kCrashExit:
      EndDialog(dialog, kCrashExit);
      return TRUE;
    case kCrashCopyReport:
      OnCopyReport(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK ExceptionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, reinterpret_cast<const char*>(lParam));
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_SYSCOMMAND:
      // The close box counts as the exit button. Other system commands return FALSE and keep their
      // default handling.
      if ((wParam & kSystemCommandMask) != SC_CLOSE) return FALSE;
      EndDialog(dialog, kCrashExit);
      return TRUE;
    case WM_DESTROY:
      OnDestroy(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR ShowExceptionDialog(const char* report) {
  // The call returns only after the dialog has ended, so the report text needs to live no longer
  // than this call.
  return DialogBoxParamW(GetModuleHandleW(nullptr), L"ExceptionDlg", nullptr, ExceptionDlgProc,
                         reinterpret_cast<LPARAM>(report));
}
