// Opening a file, folder or address with its associated program through the shell.
#pragma once
#include "core/platform.h"

// The default verb, no parameters; true when the shell's result is above 32.
bool ShellExecuteFile(const wchar_t* file, const wchar_t* folder, int show);
// 8-bit path text: "|" and UTF-8, else the ANSI code page.
bool ShellExecuteFileA(const char* file, const char* folder, int show);
// The default verb, no folder, SW_SHOWNORMAL.
bool OpenWithShell(const wchar_t* file);
bool OpenWithShellA(const char* file);

// The shell call every opening goes through; tests record it. Null restores ShellExecuteW.
using ShellExecuteSeam = HINSTANCE (*)(HWND window, const wchar_t* verb, const wchar_t* file,
                                       const wchar_t* parameters, const wchar_t* folder, int show);
void SetShellExecuteCall(ShellExecuteSeam call);
// The call as the seam holds it (ShellExecuteW by default), under the catch-all guard: an
// exception from the shell counts as result 8 (out of memory).
INT_PTR CallShellExecute(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                         const wchar_t* folder, int show);
