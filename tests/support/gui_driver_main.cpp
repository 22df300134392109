// gui_driver.exe: driver commands from standard input, one tab-separated line per observation on standard output.
#include "tests/support/gui_driver.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Wide(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
  return out;
}

}  // namespace

// Exit code 0 when every command succeeded, else 1.
int main() {
  // Scripts split at "\n": no CR added to the lines.
  _setmode(_fileno(stdout), _O_BINARY);
  DriverSession session;
  bool allDone = true;
  char buffer[8192];
  while (fgets(buffer, sizeof buffer, stdin) != nullptr) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    std::string out;
    allDone = RunDriverCommand(session, SplitCommandLine(Wide(line)), out) && allDone;
    out += "done\n";
    fputs(out.c_str(), stdout);
    fflush(stdout);
  }
  return allDone ? 0 : 1;
}
