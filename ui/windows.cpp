// Window operations that accept null windows, on inclusive rectangles; scroll bars, system values, icons.
#include "ui/windows.h"

#include <climits>

#include "system/outside_call.h"
#include "ui/monitors.h"

namespace {

constexpr int kDefaultFontHeight = 20;
constexpr int kMaxClassName = 256;
constexpr int kMaxUserName = 256;

// Win32 rectangles exclude the right and bottom edge, Rect includes them: 0, 0, 100, 50 becomes 0,
// 0, 99, 49. ToRect adds the 1 back, so converting there and back changes nothing.
Rect FromRect(const RECT& r) {
  Rect rect;
  rect.Set(r.left, r.top, r.right - 1, r.bottom - 1);
  return rect;
}

RECT ToRect(const Rect& rect) { return RECT{rect.left, rect.top, rect.right + 1, rect.bottom + 1}; }

Rect FailedRect() {
  Rect rect;
  rect.Set(INT_MIN, INT_MIN, INT_MIN, INT_MIN);
  return rect;
}

// Bits inside mask come from value, the others keep their state: old 0xF0, value 0x03, mask 0x33
// gives 0xC3. To clear bits, pass 0 as the value with those bits in the mask. The window is
// written to only when something changes.
bool ChangeLong(HWND window, int index, LONG value, LONG mask) {
  if (window == nullptr) return false;
  LONG old = GetWindowLongW(window, index);
  LONG changed = (old & ~mask) | (value & mask);
  if (changed != old) SetWindowLongW(window, index, changed);
  return true;
}

// The window does not take ownership, so the caller keeps the icon alive while it is in use. The
// previous icon's handle, which WM_SETICON returns, is dropped.
bool SetIcon(HWND window, WPARAM kind, HICON icon) {
  if (window == nullptr) return false;
  return CallGuarded([&] { SendMessageW(window, WM_SETICON, kind, LPARAM(icon)); });
}

// SetLength counts bytes, the window calls count characters: 5 wide characters need 10 bytes. The
// length + 1 covers the terminator, so the buffer must have room for it past its set length. The
// reported length may be larger than the real one, hence the second SetLength to what was copied.
template <class Text> String WindowText(HWND window) {
  String text;
  if (window == nullptr) return text;
  if constexpr (sizeof(Text) == 1) {
    int length = GetWindowTextLengthA(window);
    if (length <= 0) return text;
    text.SetLength(GetWindowTextA(window, text.SetLength(length), length + 1));
  } else {
    int length = GetWindowTextLengthW(window);
    if (length <= 0) return text;
    auto* data = reinterpret_cast<wchar_t*>(text.SetLength(length * 2));
    text.SetLength(GetWindowTextW(window, data, length + 1) * 2);
  }
  return text;
}

}  // namespace

Rect GetWindowRectInclusive(HWND window) {
  if (window == nullptr) return FailedRect();
  // GetWindowRect would give the parking spot of a minimised window, so the normal position is
  // read instead. Windows keeps it in workspace coordinates; the offset turns it into screen
  // coordinates, and MoveWindowToRect subtracts it again when writing.
  if (IsIconic(window)) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement)) return FailedRect();
    RECT normal = placement.rcNormalPosition;
    Point offset = WorkAreaOffset(FromRect(normal));
    OffsetRect(&normal, offset.x, offset.y);
    return FromRect(normal);
  }
  RECT rect;
  return GetWindowRect(window, &rect) ? FromRect(rect) : FailedRect();
}

// An empty client area gives right and bottom -1, because the exclusive edges of 0 are each
// lowered by 1.
Rect GetClientRectInclusive(HWND window) {
  RECT rect;
  return window != nullptr && GetClientRect(window, &rect) ? FromRect(rect) : Rect{};
}

Rect GetChildRect(HWND window) {
  Rect rect = GetWindowRectInclusive(window);
  if (window == nullptr || (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0) return rect;
  // Only the corner is converted, and the rectangle is shifted by the difference, which keeps its
  // size. With the parent's client origin at 250, 150 on screen, a corner at 300, 200 becomes 50,
  // 50, a shift of -250, -150.
  POINT corner = {rect.left, rect.top};
  ScreenToClient(GetParent(window), &corner);
  rect.Offset(corner.x - rect.left, corner.y - rect.top);
  return rect;
}

bool MoveWindowToRect(HWND window, const Rect& rect) {
  if (window == nullptr) return false;
  if (IsIconic(window)) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    // The placement is read first so that its other fields, such as the maximised position, are
    // written back unchanged.
    if (!GetWindowPlacement(window, &placement)) return false;
    RECT normal = ToRect(rect);
    Point offset = WorkAreaOffset(rect);
    OffsetRect(&normal, -offset.x, -offset.y);
    placement.rcNormalPosition = normal;
    // Keeps the window minimised and leaves the activation where it is.
    placement.showCmd = SW_SHOWMINNOACTIVE;
    return SetWindowPlacement(window, &placement);
  }
  return MoveWindow(window, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
}

bool CenterWindowOnScreen(HWND window) {
  if (window == nullptr) return false;
  Rect screen = GetScreenRect();
  Rect rect = GetWindowRectInclusive(window);
  // The size is capped at the screen's, so centring can also shrink a window. On a 1920 by 1080
  // screen an 800 by 600 window goes to 560, 240, while one 2000 wide becomes 1920 wide at left 0.
  Size size{rect.Width() < screen.Width() ? rect.Width() : screen.Width(),
            rect.Height() < screen.Height() ? rect.Height() : screen.Height()};
  rect.Set(0, 0, size.cx - 1, size.cy - 1);
  rect.Offset((screen.Width() - size.cx) / 2, (screen.Height() - size.cy) / 2);
  if (rect.left < 0) rect.Offset(-rect.left, 0);
  if (rect.top < 0) rect.Offset(0, -rect.top);
  return MoveWindowToRect(window, rect);
}

bool AlignWindowInArea(HWND window, int alignment, int area) {
  if (window == nullptr) return false;
  Rect outer = GetScreenRect();
  // The result can be ignored: on failure GetWorkArea fills in the screen rectangle, which outer
  // already holds. An area other than 1 also means the screen.
  if (area == 1) GetWorkArea(outer);
  Rect rect = GetWindowRectInclusive(window);
  rect.AlignIn(outer, alignment);
  return MoveWindowToRect(window, rect);
}

// SPI_GETWORKAREA covers the primary monitor without the taskbar; GetScreenRect measures the same
// monitor whole.
bool GetWorkArea(Rect& area) {
  RECT work;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    area = GetScreenRect();
    return false;
  }
  area = FromRect(work);
  return true;
}

Rect GetScreenRect() {
  Rect rect;
  rect.Set(0, 0, GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  return rect;
}

bool BringWindowToFront(HWND window, int flags) {
  if (window == nullptr) return false;
  // Restoring comes first, so that IsZoomed below sees the restored state and a window that was
  // maximised before is shown maximised again.
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  if ((flags & kFrontNoShow) == 0) {
    ShowWindow(window, IsZoomed(window) ? SW_SHOWMAXIMIZED : SW_SHOW);
    // Sent by hand, so the window procedure gets it even when ShowWindow had nothing to change.
    SendMessageW(window, WM_SHOWWINDOW, TRUE, 0);
  }
  return SetForegroundWindow(window);
}

bool ChangeWindowStyle(HWND window, LONG value, LONG mask) { return ChangeLong(window, GWL_STYLE, value, mask); }

bool ChangeWindowExStyle(HWND window, LONG value, LONG mask) { return ChangeLong(window, GWL_EXSTYLE, value, mask); }

// Returns the previous procedure, which the new one needs for CallWindowProc; null also when the
// change failed.
WNDPROC SubclassWindow(HWND window, WNDPROC procedure) {
  if (window == nullptr) return nullptr;
  return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(procedure)));
}

LRESULT DefWindowProcAuto(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr) return 0;
  // The default procedure must match the window's character set, or text in messages such as
  // WM_SETTEXT would be misread.
  return IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                 : DefWindowProcA(window, message, wParam, lParam);
}

bool PostMessageSafe(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return window != nullptr && PostMessageA(window, message, wParam, lParam);
}

// The id has to fit the low word of wParam. A zero high word and zero lParam make it look like a
// menu choice.
bool PostCommand(HWND window, int id) { return PostMessageSafe(window, WM_COMMAND, WPARAM(id), 0); }

// A broadcast reaches top-level windows, not their children.
bool PostToAllWindows(UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(HWND_BROADCAST, message, wParam, lParam);
}

LRESULT SendMessageSafe(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return window != nullptr ? SendMessageA(window, message, wParam, lParam) : 0;
}

bool SetWindowBigIcon(HWND window, HICON icon) { return SetIcon(window, ICON_BIG, icon); }

bool SetWindowSmallIcon(HWND window, HICON icon) { return SetIcon(window, ICON_SMALL, icon); }

bool EnableCloseMenuItem(HWND window, bool enable) {
  // FALSE gets the window's own copy of the menu for changing; TRUE would reset it to the default.
  // EnableMenuItem returns the previous state, or -1 when the item does not exist.
  HMENU menu = window != nullptr ? GetSystemMenu(window, FALSE) : nullptr;
  if (menu == nullptr) return false;
  return EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED)) != -1;
}

String GetWindowTextStringA(HWND window) { return WindowText<char>(window); }

String GetWindowTextStringW(HWND window) { return WindowText<wchar_t>(window); }

bool SetWindowTextWSafe(HWND window, const wchar_t* text) {
  return window != nullptr && SetWindowTextW(window, text != nullptr ? text : L"");
}

String GetWindowClassName(HWND window) {
  String name;
  if (window == nullptr) return name;
  // Room for 256 characters including the terminator, then cut to the copied count, or to nothing
  // on failure.
  auto* data = reinterpret_cast<wchar_t*>(name.SetLength(kMaxClassName * 2));
  int length = GetClassNameW(window, data, kMaxClassName);
  name.SetLength(length > 0 ? length * 2 : 0);
  return name;
}

bool DestroyWindowSafe(HWND window) { return window != nullptr && DestroyWindow(window); }

// EnableWindow tells whether the window was disabled before, hence the negation.
bool DisableWindowSafe(HWND window) { return window != nullptr && !EnableWindow(window, FALSE); }

bool IsWindowSafe(HWND window) { return window != nullptr && IsWindow(window); }

bool SetFocusTo(HWND window) { return window != nullptr && SetFocus(window) != nullptr; }

bool SetForegroundWindowSafe(HWND window) { return window != nullptr && SetForegroundWindow(window); }

bool SetActiveWindowSafe(HWND window) { return window != nullptr && SetActiveWindow(window) != nullptr; }

// Passes on ShowWindow's result, which is whether the window was visible before, not whether the
// call worked.
bool ShowWindowSafe(HWND window, int show) { return window != nullptr && ShowWindow(window, show); }

HWND GetParentWindow(HWND window) { return window != nullptr ? GetParent(window) : nullptr; }

int GetControlId(HWND window) { return window != nullptr ? GetDlgCtrlID(window) : 0; }

DWORD GetWindowProcessId(HWND window) {
  DWORD process = 0;
  if (window != nullptr) GetWindowThreadProcessId(window, &process);
  return process;
}

bool IsUnicodeWindow(HWND window) { return window != nullptr && IsWindowUnicode(window); }

bool InvalidateWindowRect(HWND window, const Rect& rect, bool erase) {
  if (window == nullptr || !rect.IsNormalised()) return false;
  // Adding 1 to the right and bottom keeps the last column and row in the repainted area.
  RECT r = ToRect(rect);
  return InvalidateRect(window, &r, erase);
}

int WindowFontHeight(HWND window) {
  HDC dc = window != nullptr ? GetDC(window) : nullptr;
  if (dc == nullptr) return kDefaultFontHeight;
  // The font belongs to the window or is a stock object, so it is not deleted here. The old font
  // is selected back before the context is released.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics;
  int height = GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : kDefaultFontHeight;
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return height;
}

// A null window is refused because GetDC would return the whole screen's context for it. Pair each
// context obtained here with ReleaseClientDc on the same window.
HDC GetClientDc(HWND window) {
  HDC dc = window != nullptr ? GetDC(window) : nullptr;
  if (dc == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return dc;
}

bool ReleaseClientDc(HWND window, HDC dc) {
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return ReleaseDC(window, dc) == 1;
}

void GetScrollBarRange(HWND window, int bar, int& minimum, int& maximum) {
  if (window == nullptr || !GetScrollRange(window, bar, &minimum, &maximum)) {
    minimum = 0;
    maximum = 100;
  }
}

int GetScrollBarPos(HWND window, int bar, int* page) {
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  if (window == nullptr || !GetScrollInfo(window, bar, &info)) {
    if (page != nullptr) *page = 1;
    return 0;
  }
  if (page != nullptr) *page = int(info.nPage);
  // During a thumb drag the track position runs ahead of the stored one: track 40 with position 10
  // gives 40.
  return info.nTrackPos > 0 ? info.nTrackPos : info.nPos;
}

int GetIconSize() { return GetSystemMetrics(SM_CXICON); }

int GetSmallIconSize() { return GetSystemMetrics(SM_CXSMICON); }

int DialogFrameWidth() { return GetSystemMetrics(SM_CXDLGFRAME); }

// The colour is a COLORREF, with red in the lowest byte and blue in the third.
uint32_t GetSystemColor(int index) { return GetSysColor(index); }

String GetCurrentUserName() {
  String name;
  // In characters on input, terminator included. On return it is the count written: a name of 5
  // letters gives 6, so 10 bytes are kept.
  DWORD size = kMaxUserName;
  auto* data = reinterpret_cast<wchar_t*>(name.SetLength(kMaxUserName * 2));
  if (!GetUserNameW(data, &size) || size == 0) {
    name.SetLength(0);
    return name;
  }
  // The count includes the terminator.
  name.SetLength(int(size - 1) * 2);
  return name;
}

bool IconHolder::LoadFromFile(const wchar_t* path, int size) {
  if (path == nullptr) return false;
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, path, IMAGE_ICON, size, size, LR_LOADFROMFILE));
  if (icon == nullptr) return false;
  // Released only after the new icon has loaded, which is what lets a failed load keep the old
  // one.
  Release();
  icon_ = icon;
  owned_ = true;
  return true;
}

bool IconHolder::LoadFromResource(int id, HMODULE module, int size) {
  Release();
  if (module == nullptr) module = GetModuleHandleW(nullptr);
  // Loaded without LR_SHARED, so the holder must destroy the icon itself. On failure the holder
  // ends up empty.
  icon_ = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
  owned_ = icon_ != nullptr;
  return icon_ != nullptr;
}

// Clearing both fields makes a repeated call harmless, including the destructor's after an
// explicit Release. Handles obtained from Get are invalid once an owned icon is destroyed.
void IconHolder::Release() {
  if (owned_ && icon_ != nullptr) DestroyIcon(icon_);
  icon_ = nullptr;
  owned_ = false;
}
