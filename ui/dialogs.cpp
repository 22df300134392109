// The user-interface gate, dialogs, message boxes, dialog units and dialog items.
#include "ui/dialogs.h"

#include "core/code_pages.h"
#include "core/fatal.h"
#include "core/thread_registry.h"
#include "ui/gui_module.h"

namespace {

// Creates dialogs and message boxes and reads, changes and measures the controls in them. Dialogs
// open only when IsUiAllowed agrees, while message boxes ask just whether window creation is
// disallowed, so they can still appear from another thread or while the interface is suppressed.
// The dialog item functions find their control through GetDialogItem, so a null dialog or an
// unknown id ends in false or an empty text. Sizes come from MapDialogRect and thus follow the
// dialog's own font, with the system's base units as the fallback.
constinit bool uiSuppressed = false;
constinit const char* fatalProgramName = "";
constinit const wchar_t* fatalProgramNameW = L"";

// A large box keeps the rounding of MapDialogRect out of the base units computed from it.
constexpr int kMappingBox = 8192;
constexpr int kLogicalDpi = 120;
constexpr int kPointsPerInch = 72;

// The name is read as text, so a template has to be given by name; a MAKEINTRESOURCE number would
// be read as an address.
String WideName(const char* name) {
  String wide;
  MultiByteToUtf16(name != nullptr ? name : "", kMeasureLength, wide, CP_ACP);
  return wide;
}

template <class Call> bool WideCallMissing(Call result) {
  // A Windows without the wide functions answers them with 0 and this error. The callers clear the
  // last error first: a modal dialog that ends with 0 would otherwise be shown a second time
  // because of an old code.
  return !result && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED;
}

template <class Text> String ItemText(HWND item) {
  String text;
  if (item == nullptr) return text;
  if constexpr (sizeof(Text) == 1) {
    int length = GetWindowTextLengthA(item);
    if (length <= 0) return text;
    char* data = text.SetLength(length);
    // The announced length can be larger than the text, so the string is cut to what was copied.
    // The count passed in includes the NUL, for which the string needs room behind its length.
    text.SetLength(GetWindowTextA(item, data, length + 1));
  } else {
    int length = GetWindowTextLengthW(item);
    if (length <= 0) return text;
    wchar_t* data = reinterpret_cast<wchar_t*>(text.SetLength(length * 2));
    text.SetLength(GetWindowTextW(item, data, length + 1) * 2);
  }
  return text;
}

void ShowFatalBox(const wchar_t* text) {
  if (IsWindowCreationDisallowed()) return;
  // The program may have been showing a wait cursor when it failed.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  MessageBoxW(nullptr, text, FatalBoxCaptionW().TextW(), MB_TOPMOST | MB_TASKMODAL | MB_ICONERROR);
}

}  // namespace

// All three conditions must hold; the answer can change between calls, so it is asked again for
// each dialog.
bool IsUiAllowed() { return !uiSuppressed && !IsWindowCreationDisallowed() && IsMainThread(); }

void SetUiSuppressed(bool suppressed) { uiSuppressed = suppressed; }

HWND CreateModelessDialog(const char* templateName, HWND owner, DLGPROC procedure, LPARAM parameter,
                          HMODULE module) {
  if (!IsUiAllowed()) return nullptr;
  if (module == nullptr) module = GetModuleHandleW(nullptr);
  String wide = WideName(templateName);
  SetLastError(0);
  HWND dialog = CreateDialogParamW(module, wide.TextW(), owner, procedure, parameter);
  if (WideCallMissing(dialog)) dialog = CreateDialogParamA(module, templateName, owner, procedure, parameter);
  return dialog;
}

INT_PTR RunModalDialog(const char* templateName, HWND owner, DLGPROC procedure, LPARAM parameter,
                       HMODULE module) {
  // 0 can also be the dialog's own result, so a procedure whose caller must tell the two apart has
  // to end with another value.
  if (!IsUiAllowed()) return 0;
  if (module == nullptr) module = GetModuleHandleW(nullptr);
  String wide = WideName(templateName);
  SetLastError(0);
  INT_PTR result = DialogBoxParamW(module, wide.TextW(), owner, procedure, parameter);
  if (WideCallMissing(result)) result = DialogBoxParamA(module, templateName, owner, procedure, parameter);
  return result;
}

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  // IDOK whatever the buttons are: a caller asking a yes or no question gets neither IDYES nor
  // IDNO here.
  if (IsWindowCreationDisallowed()) return IDOK;
  return MessageBoxW(owner, text, caption, type);
}

void SetFatalBoxProgramName(const char* name, const wchar_t* nameW) {
  // Only the pointers are kept, so both strings must live as long as a fatal box can appear.
  fatalProgramName = name != nullptr ? name : "";
  fatalProgramNameW = nameW != nullptr ? nameW : L"";
}

String FatalBoxCaptionW() {
  String caption;
  caption.SetConcatW(L"FATAL ERROR - ", fatalProgramNameW);
  return caption;
}

void FatalMessageBoxA(const char* text) {
  if (IsWindowCreationDisallowed()) return;
  String wide;
  MultiByteToUtf16(text != nullptr ? text : "", kMeasureLength, wide, CP_ACP);
  ShowFatalBox(wide.TextW());
}

void FatalMessageBoxW(const wchar_t* text) { ShowFatalBox(text != nullptr ? text : L""); }

bool DialogUnitsToPixels(HWND dialog, int& horizontal, int& vertical) {
  RECT box = {0, 0, kMappingBox, kMappingBox};
  if (dialog == nullptr || !MapDialogRect(dialog, &box)) return false;
  // A base unit is 4 horizontal or 8 vertical dialog units. With a 6 x 13 font the box maps to
  // 12288 x 13312, which gives 6 and 13 again. On failure both outputs stay untouched.
  horizontal = MulDiv(box.right - box.left, 4, kMappingBox);
  vertical = MulDiv(box.bottom - box.top, 8, kMappingBox);
  return true;
}

int DialogBaseUnitX(HWND dialog) {
  int x = 0, y = 0;
  // The fallback describes the system font, which can differ from the font of the dialog.
  return DialogUnitsToPixels(dialog, x, y) ? x : LOWORD(GetDialogBaseUnits());
}

int DialogBaseUnitY(HWND dialog) {
  int x = 0, y = 0;
  return DialogUnitsToPixels(dialog, x, y) ? y : HIWORD(GetDialogBaseUnits());
}

int GetDialogBaseUnitY() { return HIWORD(GetDialogBaseUnits()); }

bool DialogPointToPixels(HWND dialog, Point& point) {
  RECT box = {point.x, point.y, point.x, point.y};
  if (dialog == nullptr || !MapDialogRect(dialog, &box)) return false;
  point.x = box.left;
  point.y = box.top;
  return true;
}

bool DialogRectToPixels(HWND dialog, Rect& rect) {
  // Origin and size each mapped, as the dialog manager maps a template's item: mapping the
  // far corner instead rounds differently and lands a pixel off.
  RECT box = {rect.left, rect.top, rect.Width(), rect.Height()};
  if (dialog == nullptr || !MapDialogRect(dialog, &box)) return false;
  // After the mapping box.right and box.bottom hold a size, and Rect's far edges are inclusive. At
  // base units of 6 x 13 an item at 4, 8 of 40 x 16 becomes 6, 13 with 60 x 26 pixels, so right is
  // 65 and bottom 38.
  rect.Set(box.left, box.top, box.left + box.right - 1, box.top + box.bottom - 1);
  return true;
}

HWND GetDialogItem(HWND dialog, int id) { return dialog != nullptr ? GetDlgItem(dialog, id) : nullptr; }

String GetDialogItemTextA(HWND dialog, int id) { return ItemText<char>(GetDialogItem(dialog, id)); }

String GetDialogItemTextW(HWND dialog, int id) { return ItemText<wchar_t>(GetDialogItem(dialog, id)); }

bool SetDialogItemTextA(HWND dialog, int id, const char* text) {
  return GetDialogItem(dialog, id) != nullptr && SetDlgItemTextA(dialog, id, text != nullptr ? text : "");
}

bool SetDialogItemTextW(HWND dialog, int id, const wchar_t* text) {
  return GetDialogItem(dialog, id) != nullptr && SetDlgItemTextW(dialog, id, text != nullptr ? text : L"");
}

bool SetDialogItemTextInCodePage(HWND dialog, int id, const char* text, int codePage) {
  if (GetDialogItem(dialog, id) == nullptr) return false;
  const char* bytes = text != nullptr ? text : "";
  String wide;
  // A dialog that is not Unicode, a failed conversion or a failed wide call all lead to the 8-bit
  // call below, where the bytes are read in the system's code page instead of the given one.
  if (IsWindowUnicode(dialog) && MultiByteToUtf16(bytes, kMeasureLength, wide, codePage) &&
      SetDlgItemTextW(dialog, id, wide.TextW())) {
    return true;
  }
  return SetDlgItemTextA(dialog, id, bytes);
}

bool IsDialogItemChecked(HWND dialog, int id) {
  HWND item = GetDialogItem(dialog, id);
  // The mask drops the pushed and focus bits that a button may report: 9 is a checked button with
  // the focus. The indeterminate state, 2, counts as not checked.
  return item != nullptr && (SendMessageW(item, BM_GETCHECK, 0, 0) & 3) == BST_CHECKED;
}

bool SetDialogItemCheck(HWND dialog, int id, bool checked) {
  HWND item = GetDialogItem(dialog, id);
  if (item == nullptr) return false;
  SendMessageW(item, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  return true;
}

bool EnableDialogItem(HWND dialog, int id, bool enable) {
  HWND item = GetDialogItem(dialog, id);
  if (item == nullptr) return false;
  EnableWindow(item, enable);
  return true;
}

bool FocusDialogItem(HWND dialog, int id) {
  HWND item = GetDialogItem(dialog, id);
  if (item == nullptr) return false;
  SetFocus(item);
  return true;
}

bool HideDialogItem(HWND dialog, int id, bool hide) {
  HWND item = GetDialogItem(dialog, id);
  if (item == nullptr) return false;
  // SW_SHOWNA shows the control without activating it.
  ShowWindow(item, hide ? SW_HIDE : SW_SHOWNA);
  return true;
}

bool InvalidateDialogItem(HWND dialog, int id) {
  HWND item = GetDialogItem(dialog, id);
  RECT rect;
  if (item == nullptr || !GetWindowRect(item, &rect)) return false;
  // The rectangle is in screen coordinates and is taken as two points into the dialog's client
  // area, because the dialog is what gets invalidated.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return InvalidateRect(dialog, &rect, FALSE);
}

bool MoveDialogItem(HWND dialog, int id, const Rect& dialogUnits) {
  HWND item = GetDialogItem(dialog, id);
  // A copy, since the conversion works in place.
  Rect pixels = dialogUnits;
  if (item == nullptr || !DialogRectToPixels(dialog, pixels)) return false;
  return MoveWindow(item, pixels.left, pixels.top, pixels.Width(), pixels.Height(), TRUE);
}

bool SetDialogItemFont(HWND dialog, int id, HFONT font) {
  HWND item = GetDialogItem(dialog, id);
  if (item == nullptr) return false;
  // The control does not take over the font, which must exist for as long as the control uses it.
  SendMessageW(item, WM_SETFONT, WPARAM(font), TRUE);
  return true;
}

int MonospaceFontHeight(HWND dialog, int points) {
  // A negative height asks for the height of the characters without the internal leading. 9 points
  // give -(9 * 120 / 72) = -15 at the fixed 120 dpi; without a point size the dialog's vertical
  // base unit is used, for example -13.
  return points > 0 ? -MulDiv(points, kLogicalDpi, kPointsPerInch) : -DialogBaseUnitY(dialog);
}

bool SetMonospaceFont(HWND dialog, int id, int points) {
  if (GetDialogItem(dialog, id) == nullptr) return false;
  // One font is shared by all callers: the first one decides its height, and later point sizes
  // have no effect until ReleaseMonospaceFont.
  if (SharedMonospaceFont() == nullptr) {
    SetSharedMonospaceFont(CreateFontW(MonospaceFontHeight(dialog, points), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                       DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                       FIXED_PITCH, L"Courier New"));
  }
  // Read back, because the creation above may have failed.
  HFONT font = SharedMonospaceFont();
  return font != nullptr && SetDialogItemFont(dialog, id, font);
}

// The next SetMonospaceFont creates the font anew, with the height it asks for.
void ReleaseMonospaceFont() { SetSharedMonospaceFont(nullptr); }

bool SetEditMargins(HWND edit, int left, int right) {
  if (edit == nullptr) return false;
  // Only the sides named here are changed, so the 0 passed for a kept margin is ignored.
  WPARAM sides = (left != kKeepMargin ? EC_LEFTMARGIN : 0) | (right != kKeepMargin ? EC_RIGHTMARGIN : 0);
  SendMessageW(edit, EM_SETMARGINS, sides,
               MAKELPARAM(left != kKeepMargin ? left : 0, right != kKeepMargin ? right : 0));
  return true;
}

bool SetEditFormatRect(HWND edit, double left, double top, double right, double bottom) {
  RECT client;
  if (edit == nullptr || !GetClientRect(edit, &client)) return false;
  HWND dialog = GetParent(edit);
  int unitX = DialogBaseUnitX(dialog);
  int unitY = DialogBaseUnitY(dialog);
  // The margins are fractions of the parent's base units, rounded to the nearest pixel: 0.5 of a
  // 13-pixel unit is 6.5 and becomes 7.
  auto pixels = [](double fraction, int unit) { return static_cast<int>(fraction * unit + 0.5); };
  // The client area lies inside the control's border already, so the margins are taken from it.
  RECT format = {client.left + pixels(left, unitX), client.top + pixels(top, unitY),
                 client.right - pixels(right, unitX), client.bottom - pixels(bottom, unitY)};
  // Margins that leave no room for text are refused before the control is touched.
  if (format.right <= format.left || format.bottom <= format.top) return false;
  // Some edit controls add their own border and margins to the rectangle they are given
  // (Wine's does); what they add is taken off again, so the margins are the asked ones.
  SendMessageW(edit, EM_SETRECT, 0, LPARAM(&format));
  // Starts as the asked rectangle, so a control that doesn't answer the query gets no correction.
  RECT applied = format;
  SendMessageW(edit, EM_GETRECT, 0, LPARAM(&applied));
  if (!EqualRect(&applied, &format)) {
    // Asked minus the difference: a left edge asked as 4 and applied as 5 is sent as 3, which the
    // control moves back to 4.
    RECT corrected = {2 * format.left - applied.left, 2 * format.top - applied.top,
                      2 * format.right - applied.right, 2 * format.bottom - applied.bottom};
    SendMessageW(edit, EM_SETRECT, 0, LPARAM(&corrected));
  }
  return true;
}

int ListBoxAddString(HWND list, const wchar_t* text) {
  // The index is the one at insertion; in a sorted list a later string can shift it.
  return list != nullptr ? int(SendMessageW(list, LB_ADDSTRING, 0, LPARAM(text != nullptr ? text : L""))) : LB_ERR;
}

String ListBoxGetText(HWND list, int index) {
  String text;
  if (list == nullptr) return text;
  LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
  // The upper bound keeps the doubled length within an int.
  if (length == LB_ERR || length <= 0 || length > 0x3FFFFFFF) return text;
  wchar_t* data = reinterpret_cast<wchar_t*>(text.SetLength(int(length) * 2));
  LRESULT copied = SendMessageW(list, LB_GETTEXT, index, LPARAM(data));
  // An error or a count beyond the announced length gives an empty text.
  text.SetLength(copied > 0 && copied <= length ? int(copied) * 2 : 0);
  return text;
}

bool ListBoxSetSelection(HWND list, int index) {
  // Index -1 clears the selection, but the list box answers it with LB_ERR too, so the result is
  // false although the selection is gone.
  return list != nullptr && SendMessageW(list, LB_SETCURSEL, index, 0) != LB_ERR;
}

int ListBoxSelectString(HWND list, const wchar_t* prefix) {
  if (list == nullptr) return LB_ERR;
  // -1 searches the whole list from the top. The first string that begins with the prefix, in
  // either case of letters, is selected and its index returned.
  return int(SendMessageW(list, LB_SELECTSTRING, WPARAM(-1), LPARAM(prefix != nullptr ? prefix : L"")));
}

// LB_ERR also means that nothing is selected.
int ListBoxGetSelection(HWND list) { return list != nullptr ? int(SendMessageW(list, LB_GETCURSEL, 0, 0)) : LB_ERR; }
