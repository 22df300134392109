// Opening a file, folder or address with its associated program through the shell.
#pragma once
#include "core/platform.h"

// The default verb, no parameters, over ShellExecuteRunasRetry: true when the shell opened it;
// a refused open is tried once more as administrator.
bool ShellExecuteFile(const wchar_t* file, const wchar_t* folder, int show);
// 8-bit path text: "|" and UTF-8, a "file:///" address, else the ANSI code page.
bool ShellExecuteFileA(const char* file, const char* folder, int show);
// The default verb, no folder, SW_SHOWNORMAL.
bool OpenWithShell(const wchar_t* file);
bool OpenWithShellA(const char* file);
