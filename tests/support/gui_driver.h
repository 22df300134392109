// Test driver: finds another program's windows, reads their controls' states and acts on them from outside.
#pragma once
#include "core/platform.h"

#include <string>
#include <vector>

struct ControlState {
  HWND window = nullptr;
  int id = 0;
  std::wstring className;
  std::wstring text;
  bool visible = false;
  bool enabled = false;
  int checked = 0;                   // BM_GETCHECK of buttons, else 0
  RECT rect = {};                    // in the parent's client coordinates, exclusive
  std::vector<std::wstring> items;   // list and combo boxes
  int selection = -1;                // LB_GETCURSEL / CB_GETCURSEL
  int progress = -1;                 // PBM_GETPOS of progress bars
  SCROLLINFO scroll = {};            // scroll-bar controls (SBM_GETSCROLLINFO), nMax < nMin when none
};

struct WindowQuery {
  DWORD processId = 0;
  std::wstring className;  // empty: any
  std::wstring title;      // empty: any
  int controlId = 0;       // 0: any; else the window must hold a child of that id
};

constexpr DWORD kDriverWaitMs = 20000;

// Starts the exact command line; the process id, 0 when it could not start. The process
// handle goes to *process when given (the caller closes it), else it is closed.
DWORD StartProgram(const std::wstring& commandLine, HANDLE* process = nullptr);
// A visible top-level window of the process that matches, waited for in 50 ms steps.
HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs = kDriverWaitMs);
// The window's own state and then each child's, in z order.
ControlState ReadControl(HWND window);
std::vector<ControlState> ReadControls(HWND window);
// The client rectangle of the window.
RECT ClientRect(HWND window);

// Actions; each is posted or sent with a time limit, so that a box the action opens can't hold the driver.
bool SetControlText(HWND control, const std::wstring& text);
// LB_SETCURSEL (CB_SETCURSEL for a combo box), then LBN_SELCHANGE (CBN_SELCHANGE) to the parent.
bool SelectListItem(HWND control, int index);
bool ClickButton(HWND button);
bool ScrollVertically(HWND window, int code, HWND scrollBar = nullptr);
bool CloseWindowFromOutside(HWND window);
// WM_LBUTTONDOWN and the other mouse messages at a point of the window's client area.
bool MouseMessageAt(HWND window, UINT message, int x, int y);
// Waits for the process's popup menu ("#32768") and picks its n-th item (from 0) with keys.
bool ChooseMenuItem(DWORD processId, int n, DWORD timeoutMs = kDriverWaitMs);
// The clipboard's CF_UNICODETEXT; false when it can't be opened or holds none.
bool ReadClipboardText(std::wstring& text);

// The rectangle in dialog units (exclusive, as a template's x, y, x + cx, y + cy) mapped to
// pixels by a dialog of the driver's own in the font, origin and size each as the dialog
// manager maps a template's item.
bool MapDialogUnits(const std::wstring& face, int points, RECT& rect);

// One tab-separated line per observation: tabs, line breaks and backslashes escaped, UTF-8.
std::string FormatControlLine(const ControlState& state);
std::string EscapeField(const std::wstring& text);
// What a script's commands work on: the process, and the window that the last "wait" found.
struct DriverSession {
  DWORD processId = 0;
  HWND window = nullptr;
};
// Runs one command, its words split at tabs ("start", "attach", "wait", "controls", "settext",
// "select", "click", "vscroll", "close", "mouse", "menu", "clipboard", "dlu", "screenshot",
// "pixel"), appending its lines; an "error" line and false when it fails.
bool RunDriverCommand(DriverSession& session, const std::vector<std::wstring>& words, std::string& out);
std::vector<std::wstring> SplitCommandLine(const std::wstring& line);
