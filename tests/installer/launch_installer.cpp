// launch_installer.exe INSTALLER [HEX]: runs INSTALLER with the command line whose UTF-8 bytes
// HEX spells (hex digits survive Wine's re-quoting of arguments given from a shell), answers
// its message boxes with OK, prints "box", "caption: ...", "text: ..." for each (UTF-8, CR and
// LF as \r and \n), then "exit <code>", and exits with the installer's exit code.
#include "installer_launch.h"

#include "core/platform.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::wstring FromUtf8(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring text(size_t(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), units);
  return text;
}

bool DecodeHex(const wchar_t* hex, std::string& bytes) {
  auto digit = [](wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
  };
  for (; hex[0] != 0; hex += 2) {
    int high = digit(hex[0]);
    int low = hex[1] ? digit(hex[1]) : -1;
    if (high < 0 || low < 0) return false;
    bytes += char(high * 16 + low);
  }
  return true;
}

void PrintLine(const char* label, const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t unit : text) {
    if (unit == L'\r') escaped += L"\\r";
    else if (unit == L'\n') escaped += L"\\n";
    else escaped += unit;
  }
  std::string shown;
  if (!escaped.empty()) {
    int n = WideCharToMultiByte(CP_UTF8, 0, escaped.data(), int(escaped.size()), nullptr, 0, nullptr, nullptr);
    shown.resize(size_t(n));
    WideCharToMultiByte(CP_UTF8, 0, escaped.data(), int(escaped.size()), shown.data(), n, nullptr, nullptr);
  }
  printf("%s%s\n", label, shown.c_str());
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string bytes;
  if (argc < 2 || argc > 3 || (argc == 3 && !DecodeHex(argv[2], bytes))) {
    fprintf(stderr, "usage: launch_installer INSTALLER [HEX-OF-UTF8-COMMAND-LINE]\n");
    return 2;
  }
  InstallerRun run = RunInstallerWith(argv[1], FromUtf8(bytes));
  if (!run.started) {
    fprintf(stderr, "launch_installer: could not start the installer (error %lu)\n", GetLastError());
    return 2;
  }
  for (const ShownBox& box : run.boxes) {
    printf("box\n");
    PrintLine("caption: ", box.caption);
    PrintLine("text: ", box.text);
  }
  if (run.timedOut) printf("timed out\n");
  printf("exit %ld\n", long(run.exitCode));
  fflush(stdout);
  return int(run.exitCode);
}
