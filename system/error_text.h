// Windows error texts in the user's language, error numbers as text, and the last-error setters.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"

// UTF-16 text of a Windows error: "" for 0; "Incorrect password." for 86 in every
// language; else the system's message in the thread's language (the default language
// when it has none there), trimmed; "Error 0x%08X" when the system has no text.
String ErrorTextW(DWORD code);
String LastErrorTextW();
// ErrorTextW in the ANSI code page, "?" for what it lacks.
String ErrorTextA(DWORD code);
String LastErrorTextA();
// ErrorTextW, then CR LF and the US-English message when the system has one that differs.
String ErrorTextWithEnglish(DWORD code);
String LastErrorTextWithEnglish();
// HRESULTs of the Win32 facility (0x8007xxxx) use their low 16 bits; the fallback text
// shows the code as given.
String HResultTextW(HRESULT code);
// "0x" and 8 upper-case hex digits for negative codes, else decimal.
String ErrorNumberTextA(int32_t code);
String ErrorNumberTextW(int32_t code);

void ClearLastError();
void SetLastErrorCode(DWORD code);
// Last error 87.
void SetInvalidParameter();
