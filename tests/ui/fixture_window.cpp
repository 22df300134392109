// The fixture program: every control kind in a dialog, and the toolkit's boxes, menus and pickers, driven from outside.
#include "core/platform.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>
#include <initializer_list>

#include <objbase.h>

#include "core/fatal.h"
#include "tests/ui/fixture_ids.h"
#include "ui/clipboard.h"
#include "ui/common_dialogs.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/windows.h"

namespace {

// Nothing here waits for ever: a run nobody answers ends itself.
constexpr UINT kLifetimeMs = 60000;
constexpr UINT_PTR kLifetimeTimer = 1;
// Taken from the WM_APP range so that it cannot collide with the messages of the system's dialog
// and control classes.
constexpr UINT kShowMenuMessage = WM_APP + 1;
constexpr int kFirstMenuId = 201;

// Created on the first call and kept until the process ends: the system goes on using the brush
// that WM_CTLCOLORSTATIC returns, so it may not be deleted after painting. The constant has red on
// top while RGB puts it in the low byte, hence the split into three parts.
HBRUSH PaintBrush() {
  static HBRUSH brush = CreateSolidBrush(RGB((FIXTURE_PAINT_RGB >> 16) & 0xFF, (FIXTURE_PAINT_RGB >> 8) & 0xFF,
                                             FIXTURE_PAINT_RGB & 0xFF));
  return brush;
}

void FillControls(HWND dialog) {
  SetDialogItemTextW(dialog, IDC_FIXTURE_EDIT, L"Edit text");
  SetDialogItemTextW(dialog, IDC_FIXTURE_MEMO, L"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix");
  SetDialogItemCheck(dialog, IDC_FIXTURE_CHECK, true);
  HWND list = GetDialogItem(dialog, IDC_FIXTURE_LIST);
  for (const wchar_t* item : {L"Alpha", L"Beta", L"Gamma"}) ListBoxAddString(list, item);
  HWND combo = GetDialogItem(dialog, IDC_FIXTURE_COMBO);
  for (const wchar_t* item : {L"Red", L"Green"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(item));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendDlgItemMessageW(dialog, IDC_FIXTURE_PROGRESS, PBM_SETPOS, 40, 0);
  // Range 0 to 10, page 3, position 2. With a page set, the furthest position is 10 - 3 + 1 = 8.
  SCROLLINFO info = {sizeof info, SIF_ALL, 0, 10, 3, 2, 0};
  SendDlgItemMessageW(dialog, IDC_FIXTURE_SCROLL, SBM_SETSCROLLINFO, TRUE, LPARAM(&info));
}

void OnCommand(HWND dialog, int id, int code) {
  if (id == IDC_FIXTURE_PUSH && code == BN_CLICKED) SetDialogItemTextW(dialog, IDC_FIXTURE_STATIC, L"Clicked");
  if (id == IDC_FIXTURE_LIST && code == LBN_SELCHANGE) {
    String text = String::FromFormatW(L"Selected %d", ListBoxGetSelection(GetDialogItem(dialog, id)));
    SetDialogItemTextW(dialog, IDC_FIXTURE_STATIC, text.TextW());
  }
  // Escape reaches a dialog as IDCANCEL too, so the window closes without a cancel button.
  if (id == IDCANCEL) EndDialog(dialog, 0);
}

// A scroll bar control only reports what the user did; its owner has to move the thumb. Just the
// two line steps are handled, so paging and dragging leave the position alone.
void OnScroll(HWND bar, int code) {
  int pos = int(SendMessageW(bar, SBM_GETPOS, 0, 0));
  if (code == SB_LINEDOWN) SendMessageW(bar, SBM_SETPOS, pos + 1, TRUE);
  if (code == SB_LINEUP) SendMessageW(bar, SBM_SETPOS, pos - 1, TRUE);
}

int ShowMenu(HWND owner) {
  HMENU menu = CreateMenuOrPopup(true);
  const char* items[] = {"First", "Second", "Third"};
  for (int i = 0; i < 3; ++i) AppendMenuItem(menu, items[i], kFirstMenuId + i, MF_STRING);
  // A popup menu whose owner is not in the foreground does not close when the user clicks
  // elsewhere.
  SetForegroundWindow(owner);
  int chosen = TrackPopupMenuCommand(menu, owner, 50, 50, TPM_LEFTALIGN);
  DestroyMenuSafe(menu);
  return chosen;
}

INT_PTR CALLBACK FixtureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      FillControls(dialog);
      SetTimer(dialog, kLifetimeTimer, kLifetimeMs, nullptr);
      // Posted, not called: the menu runs a message loop of its own, which would hold up
      // WM_INITDIALOG before the dialog is shown.
      if (lParam != 0) PostMessageW(dialog, kShowMenuMessage, 0, 0);
      return TRUE;
    case kShowMenuMessage:
      // The chosen id becomes the dialog's result and from there the program's exit code, which is
      // how a test learns the choice.
      EndDialog(dialog, ShowMenu(dialog));
      return TRUE;
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_VSCROLL:
      // lParam is 0 when the message comes from a window's own scroll bar instead of a control.
      if (lParam != 0) OnScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      // Only the painted panel gets the brush; FALSE gives the other static controls their default
      // colours.
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_FIXTURE_PAINTED) return INT_PTR(PaintBrush());
      return FALSE;
    case WM_TIMER:
      // A menu open at the end is closed first, so that its loop lets the dialog go.
      EndMenu();
      // The result -2 tells a run that timed out from one that was closed, which ends with 0.
      EndDialog(dialog, -2);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

int PickFolder(const wchar_t* initial, const wchar_t* flags, const wchar_t* resultFile) {
  BrowseFolderRequest request;
  request.title = L"Pick a folder";
  request.initialFolder = initial;
  // Base 0 lets the argument be decimal or, with 0x in front, hexadecimal.
  request.flags = uint32_t(wcstoul(flags, nullptr, 0));
  // Exit code 2 means no folder was picked and no result file written; 1 means the path is in the
  // file.
  if (!BrowseForFolder(request)) return 2;
  HANDLE file = CreateFileW(resultFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, request.result.Data(), DWORD(request.result.Length()), &written, nullptr);
  CloseHandle(file);
  return 1;
}

int HoldClipboard(const wchar_t* eventName, const wchar_t* milliseconds) {
  // Wine lets a second opener without window in while the holder has none either.
  HWND owner = CreateWindowW(L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!OpenClipboard(owner)) return 3;
  // Signalled only once the clipboard is open, so whoever waits on the event knows that it is
  // held. An event that cannot be opened is passed over, and the clipboard is held all the same.
  HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
  if (held != nullptr) SetEvent(held);
  Sleep(DWORD(wcstoul(milliseconds, nullptr, 0)));
  CloseClipboard();
  return 0;
}

}  // namespace

// fixture_window.exe [menu | fatal | folder INITIAL FLAGS RESULTFILE | clipboard EVENT MS]
int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  // The first argument is the program's own path, so the mode is at index 1. A mode with too few
  // arguments behind it falls through to the plain dialog.
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  const wchar_t* mode = count > 1 ? args[1] : L"";
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  if (wcscmp(mode, L"fatal") == 0) {
    // The box is the GUI module's own, installed before the program's main function runs.
    SetFatalBoxProgramName("Tarrowind Setup", L"Tarrowind Setup");
    FatalErrorW(L"The fixture's fatal text");
  }
  if (wcscmp(mode, L"folder") == 0 && count > 4) {
    // The shell's folder picker needs COM initialised on the thread that shows it.
    CoInitialize(nullptr);
    return PickFolder(args[2], args[3], args[4]);
  }
  if (wcscmp(mode, L"clipboard") == 0 && count > 3) return HoldClipboard(args[2], args[3]);
  // The last argument arrives as lParam of WM_INITDIALOG, where 1 makes the dialog open its menu
  // at once.
  return int(RunModalDialog("FIXTURE", nullptr, FixtureProc, wcscmp(mode, L"menu") == 0 ? 1 : 0));
}
