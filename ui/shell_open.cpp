// Opening documents with the shell's associated program: the default verb over the one shell call with its retry.
#include "ui/shell_open.h"

#include "ui/shell_runas.h"

bool ShellExecuteFile(const wchar_t* file, const wchar_t* folder, int show) {
  return ShellExecuteRunasRetry(file, nullptr, folder, nullptr, show);
}

bool ShellExecuteFileA(const char* file, const char* folder, int show) {
  return ShellExecuteRunasRetryA(file, nullptr, folder, nullptr, show);
}

bool OpenWithShell(const wchar_t* file) { return ShellExecuteFile(file, nullptr, SW_SHOWNORMAL); }

bool OpenWithShellA(const char* file) { return ShellExecuteFileA(file, nullptr, SW_SHOWNORMAL); }
