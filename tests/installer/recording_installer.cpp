// installer.exe with its restart recorded instead of made: the end-to-end runs that end in a
// reboot use this build, so that no test ends the Wine session it runs in. The request goes
// to "restart-request.txt" beside the program: kind, options and reason.
#include <cstdio>

#include "core/platform.h"
#include "installer/restart_request.h"
#include "installer/run_phases.h"

namespace {

bool RecordRestart(int kind, int options, DWORD reason) {
  wchar_t path[MAX_PATH + 32];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  wchar_t* name = path;
  for (wchar_t* p = path; *p != 0; ++p) {
    if (*p == L'\\') name = p + 1;
  }
  wcscpy(name, L"restart-request.txt");
  FILE* f = _wfopen(path, L"wb");
  if (f == nullptr) return false;
  fprintf(f, "kind=%d options=%d reason=0x%08lX\r\n", kind, options, static_cast<unsigned long>(reason));
  return fclose(f) == 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RestartWindowsCall = RecordRestart;
  RunInstaller(instance);
}
