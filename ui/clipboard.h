// The clipboard: opening with retries, placing bytes in a format, text with its locale.
#pragma once
#include "core/platform.h"

#include "core/string_buffer.h"

// Flags of SetClipboardBytes and CopyTextToClipboard.
constexpr int kClipboardKeepOthers = 1;  // no EmptyClipboard
constexpr int kClipboardIsOpen = 2;      // the caller opened it: no open or close here

// OpenClipboard, retried 15 times 10 ms apart (150 ms) until it succeeds.
bool OpenClipboardRetry();
// The bytes plus the format's terminator (1 byte for CF_TEXT and CF_OEMTEXT, 2 for
// CF_UNICODETEXT, none otherwise) in movable global memory; true when placed.
bool SetClipboardBytes(const String& bytes, UINT format, int flags);
// The 4-byte locale id as CF_LOCALE.
bool SetClipboardLocale(DWORD locale, int flags);
// CF_TEXT, then with a locale id CF_LOCALE while the clipboard stays open.
bool CopyTextToClipboard(const String& text, int flags, DWORD locale);
bool CloseClipboardNow();

// The open step and its pause; tests count the attempts. Null restores the real calls.
using ClipboardOpenFn = BOOL(WINAPI*)(HWND owner);
void SetClipboardOpenCall(ClipboardOpenFn open);
