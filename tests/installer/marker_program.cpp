// A program that tells it was started: it writes "<its own file name>.started" beside itself,
// holding its command line in UTF-8, and ends. Tests plant it where a program must not be
// started from, or where one must be started with given arguments.
#include "core/platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  wchar_t path[MAX_PATH + 16];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 2;
  lstrcatW(path, L".started");
  HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return 1;
  const wchar_t* line = GetCommandLineW();
  char bytes[4096];
  int count = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof bytes, nullptr, nullptr);
  DWORD written = 0;
  if (count > 1) WriteFile(marker, bytes, DWORD(count - 1), &written, nullptr);
  CloseHandle(marker);
  return 0;
}
