// The progress dialog and the status line: opening and closing the page, the bar's position, the status texts.
#pragma once
#include "core/string_buffer.h"

// Opens the progress page; false when none is shown. Without the show-progress option
// (H 0x80000) or in silent mode there is never a page; a run that would want one is
// refused before anything changes, so this build never creates one.
bool CreateProgressDialog();
// Destroys the page when it is open and forgets it.
void CloseProgressDialog();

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
