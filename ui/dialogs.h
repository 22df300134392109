// The user-interface gate, dialogs from templates, message boxes, dialog units and the null-tolerant dialog items.
#pragma once
#include "core/platform.h"

#include "core/geometry.h"
#include "core/string_buffer.h"

// True only when no host has suppressed user interface, window creation is allowed and the
// caller runs on the main thread.
bool IsUiAllowed();
// The suppression flag a host may set; clear unless set.
void SetUiSuppressed(bool suppressed);

// Null, creating nothing, when IsUiAllowed is false. The wide call first; the narrow one only
// when the wide one is not implemented. A null module is the program.
HWND CreateModelessDialog(const char* templateName, HWND owner, DLGPROC procedure, LPARAM parameter,
                          HMODULE module = nullptr);
// 0 without showing anything when IsUiAllowed is false; else the dialog's result (-1 when
// Windows could not create it).
INT_PTR RunModalDialog(const char* templateName, HWND owner, DLGPROC procedure, LPARAM parameter,
                       HMODULE module = nullptr);

// MessageBoxW; IDOK without a box when window creation is disallowed.
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// The name in the fatal boxes' caption "FATAL ERROR - <name>"; the run flow sets it at start-up.
void SetFatalBoxProgramName(const char* name, const wchar_t* nameW);
// The core fatal path's handlers: a top-most, task-modal error box without owner.
void FatalMessageBoxA(const char* text);
void FatalMessageBoxW(const wchar_t* text);
// The caption the fatal boxes show.
String FatalBoxCaptionW();

// Pixels of one horizontal and one vertical dialog base unit of the dialog (MapDialogRect of
// an 8192-unit box); false, the outputs untouched, when the mapping fails.
bool DialogUnitsToPixels(HWND dialog, int& horizontal, int& vertical);
// Those values, else the low / high word of GetDialogBaseUnits.
int DialogBaseUnitX(HWND dialog);
int DialogBaseUnitY(HWND dialog);
int GetDialogBaseUnitY();
// MapDialogRect of a point; the point untouched on failure.
bool DialogPointToPixels(HWND dialog, Point& point);
// An inclusive rectangle given in dialog units, mapped to pixels; false when the mapping fails.
bool DialogRectToPixels(HWND dialog, Rect& rect);

// Dialog items: a null dialog or a missing item gives false, 0 or an empty String.
HWND GetDialogItem(HWND dialog, int id);
String GetDialogItemTextA(HWND dialog, int id);
String GetDialogItemTextW(HWND dialog, int id);
bool SetDialogItemTextA(HWND dialog, int id, const char* text);
bool SetDialogItemTextW(HWND dialog, int id, const wchar_t* text);
// 8-bit text of a code page: the W call on a Unicode dialog, else (or when that fails) the bytes.
bool SetDialogItemTextInCodePage(HWND dialog, int id, const char* text, int codePage);
bool IsDialogItemChecked(HWND dialog, int id);
bool SetDialogItemCheck(HWND dialog, int id, bool checked);
bool EnableDialogItem(HWND dialog, int id, bool enable);
bool FocusDialogItem(HWND dialog, int id);
bool HideDialogItem(HWND dialog, int id, bool hide);
bool InvalidateDialogItem(HWND dialog, int id);
// The rectangle in dialog units.
bool MoveDialogItem(HWND dialog, int id, const Rect& dialogUnits);
bool SetDialogItemFont(HWND dialog, int id, HFONT font);
// One shared "Courier New" of the size in points (at 120 dots per inch), or of the dialog's
// vertical base unit for a size of 0 or less; kept until ReleaseMonospaceFont.
bool SetMonospaceFont(HWND dialog, int id, int points);
void ReleaseMonospaceFont();
// The font's height as SetMonospaceFont asks for it: negative, a character height.
int MonospaceFontHeight(HWND dialog, int points);

// Edit controls. A side given as kKeepMargin stays as it is.
constexpr int kKeepMargin = static_cast<int>(0x80000000u);
bool SetEditMargins(HWND edit, int left, int right);
// Inner margins of the given fractions of the dialog base units, through the formatting
// rectangle inside the client area.
bool SetEditFormatRect(HWND edit, double left, double top, double right, double bottom);

// List boxes (UTF-16 messages); LB_ERR where the message fails.
int ListBoxAddString(HWND list, const wchar_t* text);
String ListBoxGetText(HWND list, int index);
bool ListBoxSetSelection(HWND list, int index);
int ListBoxSelectString(HWND list, const wchar_t* prefix);
int ListBoxGetSelection(HWND list);
