// The viewer fixture: a dialog that hosts the rich-text viewer, for tests that drive its menu, links and save dialog.
#include "core/platform.h"

#include <shellapi.h>

#include <cwchar>

#include "core/string_buffer.h"
#include "system/file_ops.h"
#include "tests/ui/viewer_ids.h"
#include "ui/dialogs.h"
#include "ui/rich_text_viewer.h"
#include "ui/shell_runas.h"

namespace {

// Nothing here waits for ever: a run nobody answers ends itself.
constexpr UINT kLifetimeMs = 90000;
constexpr UINT_PTR kLifetimeTimer = 1;

// A link on the first line, at the left edge, and enough lines below to scroll.
const char kViewerRtf[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 https://example.test/page\\par "
    "Second line of the licence\\par Third line\\par Fourth line\\par Fifth line\\par Sixth line\\par "
    "Seventh line\\par Eighth line\\par Ninth line\\par Tenth line\\par Eleventh line\\par Twelfth line\\par "
    "Thirteenth line\\par Fourteenth line\\par Fifteenth line\\par Sixteenth line\\par Last line}";

struct Options {
  int flags = 0;
  const wchar_t* streamedFile = nullptr;
};

// A printer that is not ready: the dialog hands out a context, and the job can't start.
BOOL WINAPI PrinterChosen(PRINTDLGA* dialog) {
  dialog->hDC = CreateCompatibleDC(nullptr);
  return dialog->hDC != nullptr;
}

int WINAPI PrinterNotReady(HDC, const DOCINFOW*) {
  SetLastError(ERROR_NOT_READY);
  return 0;
}

Options options;
HWND statusLine = nullptr;

// The one shell call of the toolkit, recorded instead of made: the dialog's line shows it.
HINSTANCE RecordOpen(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, int show) {
  String line = String::FromFormatW(L"opened\t%ls\t%ls\t%d", verb != nullptr ? verb : L"", file, show);
  SetWindowTextW(statusLine, line.TextW());
  return reinterpret_cast<HINSTANCE>(INT_PTR(42));
}

void CreateViewer(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  Rect area;
  area.Set(10, 30, client.right - 11, client.bottom - 11);
  HWND viewer = CreateRichTextViewer(dialog, area, options.flags);
  RichTextViewer::AutoUrlDetect(viewer, true);
  RichTextViewer::EnableLinkEvents(viewer);
  RichTextViewer::LoadRtf(viewer, String(kViewerRtf));
  String streamed;
  RichTextViewer::SaveRtfToString(viewer, streamed);
  if (options.streamedFile != nullptr) WriteStringToFileW(options.streamedFile, streamed);
  // The tests find the dialog by this id: given last, it tells them the text is in.
  SetWindowLongPtrW(viewer, GWLP_ID, IDC_VIEWER_CONTROL);
}

INT_PTR CALLBACK ViewerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      statusLine = GetDlgItem(dialog, IDC_VIEWER_STATUS);
      CreateViewer(dialog);
      SetTimer(dialog, kLifetimeTimer, kLifetimeMs, nullptr);
      return TRUE;
    case WM_NOTIFY:
      RichTextViewer::OnLink(GetDlgItem(dialog, IDC_VIEWER_CONTROL), reinterpret_cast<const ENLINK*>(lParam));
      return TRUE;
    case WM_TIMER:
      EndMenu();
      EndDialog(dialog, -2);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// viewer_window.exe STREAMEDFILE [editable | unready-printer]: the viewer's streamed RTF goes to
// STREAMEDFILE at the start.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (count > 1) options.streamedFile = args[1];
  if (count > 2 && wcscmp(args[2], L"editable") == 0) options.flags = kViewerEditable;
  if (count > 2 && wcscmp(args[2], L"unready-printer") == 0) {
    ViewerPrintCalls calls;
    calls.printDialog = PrinterChosen;
    calls.startDoc = PrinterNotReady;
    SetViewerPrintCalls(calls);
  }
  SetShellExecuteCalls(RecordOpen, nullptr);
  return int(RunModalDialog("VIEWER", nullptr, ViewerProc, 0));
}
