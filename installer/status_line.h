// The progress dialog and the status line: opening and closing the page, the bar's position, the status texts.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// Opens the progress page of the run (installation or uninstallation) in the template of the
// settings' progress layout, owned by the background window; false when none is shown.
// Without the show-progress option (H 0x80000) or in silent mode there is never a page.
bool CreateProgressDialog();
// Destroys the page when it is open and forgets it.
void CloseProgressDialog();
// Called while the page is still open, just before CloseProgressDialog destroys it: nothing
// unless a test build puts a hook here, to look at the finished page.
extern void (*BeforeProgressPageCloses)();
// The page's procedure: placement, Cancel, the caption font, a refused end of session.
INT_PTR CALLBACK ProgressDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// From here on the run can no longer be cancelled: the page's Cancel is disabled and its
// command ignored. Also before the page exists.
void CloseProgressCancel();
// The progress layout of the run: the settings' for an installation, 0 for an uninstallation.
int ProgressLayout();

// Each of these pumps the thread's pending window messages, also without a page, so the
// windows of the run stay responsive while the work runs on the same thread.
// Posts the percentage to the bar when there is one.
void SetProgressPosition(int percentage);
// Set the status line; true when the pump dispatched a WM_QUIT or WM_DESTROY.
bool ShowStatusText(const wchar_t* text);
// 8-bit text in code page 1252.
bool ShowStatusTextA(const char* text);
bool ShowStatusPath(const wchar_t* path);
// An 8-bit path in the narrow path form (ASCII, or '|' and UTF-8).
bool ShowStatusFile(const char* path);
// Marks the page-change time and shows the message's text.
bool ShowStatusMessage(int messageId);

// The status line's text as last set (UTF-16), kept also without a page: what the run
// showed, for tests and for a page opened later.
const String& CurrentStatusText();

// The page-change time: the tick count of the last page change or status message, 0 while
// never set. Pages are paced by it.
extern uint32_t PageChangeTime;
void MarkPageTime();
