// Null-tolerant window operations on inclusive rectangles, scroll bars, system values and IconHolder.
#pragma once
#include "core/platform.h"

#include "core/geometry.h"
#include "core/string_buffer.h"

// Every operation takes a null window and then does nothing and gives false, 0 or null.

// The window rectangle; a minimised window's normal position in screen coordinates. All four
// values INT_MIN on failure.
Rect GetWindowRectInclusive(HWND window);
Rect GetClientRectInclusive(HWND window);
// A child's rectangle in its parent's client coordinates, else the window rectangle.
Rect GetChildRect(HWND window);
// A minimised window gets the rectangle as its normal position and stays minimised.
bool MoveWindowToRect(HWND window, const Rect& rect);
bool CenterWindowOnScreen(HWND window);
// Area 0 the screen, 1 the work area; the alignment flags of Rect::AlignIn.
bool AlignWindowInArea(HWND window, int alignment, int area);
// The work area; the screen rectangle and false when it can't be read.
bool GetWorkArea(Rect& area);
Rect GetScreenRect();
// Flag 1: restore only, without showing.
constexpr int kFrontNoShow = 1;
bool BringWindowToFront(HWND window, int flags);
bool ChangeWindowStyle(HWND window, LONG value, LONG mask);
bool ChangeWindowExStyle(HWND window, LONG value, LONG mask);
WNDPROC SubclassWindow(HWND window, WNDPROC procedure);
LRESULT DefWindowProcAuto(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PostMessageSafe(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PostCommand(HWND window, int id);
bool PostToAllWindows(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageSafe(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool SetWindowBigIcon(HWND window, HICON icon);
bool SetWindowSmallIcon(HWND window, HICON icon);
bool EnableCloseMenuItem(HWND window, bool enable);
String GetWindowTextStringA(HWND window);
String GetWindowTextStringW(HWND window);
bool SetWindowTextWSafe(HWND window, const wchar_t* text);
// At most 255 characters.
String GetWindowClassName(HWND window);
bool DestroyWindowSafe(HWND window);
// True when the window was enabled.
bool DisableWindowSafe(HWND window);
bool IsWindowSafe(HWND window);
bool SetFocusTo(HWND window);
bool SetForegroundWindowSafe(HWND window);
bool SetActiveWindowSafe(HWND window);
bool ShowWindowSafe(HWND window, int show);
HWND GetParentWindow(HWND window);
int GetControlId(HWND window);
DWORD GetWindowProcessId(HWND window);
bool IsUnicodeWindow(HWND window);
// A rectangle that is not normalised invalidates nothing.
bool InvalidateWindowRect(HWND window, const Rect& rect, bool erase);
// The text height of the window's font (else DEFAULT_GUI_FONT); 20 without font or context.
int WindowFontHeight(HWND window);
HDC GetClientDc(HWND window);
bool ReleaseClientDc(HWND window, HDC dc);

// GetScrollRange, 0..100 when it fails.
void GetScrollBarRange(HWND window, int bar, int& minimum, int& maximum);
// The track position when above 0, else the position; page 1 and position 0 on failure.
int GetScrollBarPos(HWND window, int bar, int* page = nullptr);

int GetIconSize();
int GetSmallIconSize();
int DialogFrameWidth();
uint32_t GetSystemColor(int index);
// At most 255 characters; empty on failure.
String GetCurrentUserName();

// An icon handle that destroys its icon when owned.
class IconHolder {
public:
  IconHolder() = default;
  ~IconHolder() { Release(); }
  IconHolder(const IconHolder&) = delete;
  IconHolder& operator=(const IconHolder&) = delete;

  // An .ico file at the size; the old icon stays when loading fails.
  bool LoadFromFile(const wchar_t* path, int size);
  // An icon resource (null module: the program); the old icon is released first.
  bool LoadFromResource(int id, HMODULE module, int size);
  void Release();
  HICON Get() const { return icon_; }
  bool Owned() const { return owned_; }

private:
  HICON icon_ = nullptr;
  bool owned_ = false;
};
