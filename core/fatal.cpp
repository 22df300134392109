// The core fatal path: one text, at most one handler call per process, exit code -1.
#include "core/fatal.h"

#include "core/platform.h"
#include "core/core_statics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

bool fatal_in_progress = false;
FatalHandlerA narrow_handler = nullptr;
FatalHandlerW wide_handler = nullptr;
const bool window_creation_disallowed = false;
const bool thread_registry_enabled = true;

constexpr int kFatalTextSize = 4096;
constexpr int kAtFatalCallLimit = 100;

[[noreturn]] void EndProcess() { ExitProcess(UINT(-1)); }

void DrainAtFatalFunctions(const char* text) {
  for (int calls = 0; calls < kAtFatalCallLimit; ++calls) {
    AtFatalFunction function = TakeFirstAtFatalFunction();
    if (!function) return;
    try {
      function(text);
    } catch (...) {
    }
  }
}

// The narrow handler gets the ANSI code page's form, unmappable characters as "?".
void CallNarrowHandlerWith(const wchar_t* text) {
  char stack_buffer[kFatalTextSize * 2];
  int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, "?", nullptr);
  char* buffer = needed <= int(sizeof stack_buffer) ? stack_buffer : static_cast<char*>(malloc(needed));
  int size = buffer == stack_buffer ? int(sizeof stack_buffer) : needed;
  if (!buffer) {
    buffer = stack_buffer;
    size = int(sizeof stack_buffer);
  }
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, size, "?", nullptr) == 0) buffer[size - 1] = 0;
  narrow_handler(buffer);
}

}  // namespace

void FatalError(const char* text) {
  if (!fatal_in_progress) {
    fatal_in_progress = true;
    const char* shown = text ? text : "";
    DrainAtFatalFunctions(shown);
    if (narrow_handler) narrow_handler(shown);
  }
  EndProcess();
}

void FatalErrorW(const wchar_t* text) {
  if (fatal_in_progress) EndProcess();
  fatal_in_progress = true;
  const wchar_t* shown = text ? text : L"";
  if (wide_handler) wide_handler(shown);
  else if (narrow_handler) CallNarrowHandlerWith(shown);
  EndProcess();
}

// msvcrt's _vsnprintf leaves a truncated text without its terminator, hence the last cell.
void FatalErrorF(const char* format, ...) {
  char text[kFatalTextSize];
  va_list args;
  va_start(args, format);
  _vsnprintf(text, kFatalTextSize, format, args);
  va_end(args);
  text[kFatalTextSize - 1] = 0;
  FatalError(text);
}

void FatalErrorFW(const wchar_t* format, ...) {
  wchar_t text[kFatalTextSize];
  va_list args;
  va_start(args, format);
  _vsnwprintf(text, kFatalTextSize, format, args);
  va_end(args);
  text[kFatalTextSize - 1] = 0;
  FatalErrorW(text);
}

void InternalFatalError(const char* module, int line) {
  FatalErrorF("Internal Fatal Error\r\nModule: %s\r\nLine: %d", module, line);
}

void SetFatalErrorHandler(FatalHandlerA handler) { narrow_handler = handler; }
void SetFatalErrorHandlerW(FatalHandlerW handler) { wide_handler = handler; }

bool IsWindowCreationDisallowed() { return window_creation_disallowed; }
bool IsThreadRegistryEnabled() { return thread_registry_enabled; }
