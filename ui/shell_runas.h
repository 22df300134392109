// Opening a file with the shell, once more with "runas" when the plain open was refused.
#pragma once
#include "core/platform.h"

// True when the shell opened the file (last error cleared). An empty file name gives
// false with ERROR_INVALID_NAME. A result of 5 (access denied) with no verb or "open"
// retries with "runas"; a fault inside the shell counts as result 8.
bool ShellExecuteRunasRetry(const wchar_t* file, const wchar_t* parameters, const wchar_t* folder,
                            const wchar_t* verb, int show);
// 8-bit texts: a file or folder beginning with the UTF-8 marker "|" goes to the wide form
// converted from UTF-8; a "file:///" file becomes a local path first.
bool ShellExecuteRunasRetryA(const char* file, const char* parameters, const char* folder, const char* verb,
                             int show);

// The shell's entry points the two forms call, the one seam of every opening in the toolkit
// (ShellExecuteFile, OpenWithShell, the viewer's links); tests put their own in.
using ShellExecuteCallW = HINSTANCE (*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int);
using ShellExecuteCallA = HINSTANCE (*)(HWND, const char*, const char*, const char*, const char*, int);
// Null restores the shell's own.
void SetShellExecuteCalls(ShellExecuteCallW wide, ShellExecuteCallA narrow);
