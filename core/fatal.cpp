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

// An at-fatal function or a handler that comes back, by returning or by throwing, leaves
// the fatal path on its way to the exit.
template <class Char> void CallGuarded(void (*function)(const Char*), const Char* text) {
  if (function == nullptr) return;
  try {
    function(text);
  } catch (...) {
  }
}

void DrainAtFatalFunctions(const char* text) {
  for (int calls = 0; calls < kAtFatalCallLimit; ++calls) {
    AtFatalFunction function = TakeFirstAtFatalFunction();
    if (!function) return;
    CallGuarded(function, text);
  }
}

void CallNarrowHandlerWith(const wchar_t* text) {
  char stack_buffer[kFatalTextSize * 2];
  CallGuarded(narrow_handler, NarrowFatalText(text, GetACP(), stack_buffer, int(sizeof stack_buffer)));
}

}  // namespace

void FatalError(const char* text) {
  if (!fatal_in_progress) {
    fatal_in_progress = true;
    const char* shown = text ? text : "";
    DrainAtFatalFunctions(shown);
    CallGuarded(narrow_handler, shown);
  }
  EndProcess();
}

void FatalErrorW(const wchar_t* text) {
  if (fatal_in_progress) EndProcess();
  fatal_in_progress = true;
  const wchar_t* shown = text ? text : L"";
  if (wide_handler) CallGuarded(wide_handler, shown);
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

// WideCharToMultiByte refuses any default character for UTF-8 and UTF-7, which map every text.
char* NarrowFatalText(const wchar_t* text, unsigned codePage, char* buffer, int size) {
  const char* fallback = (codePage == CP_UTF8 || codePage == CP_UTF7) ? nullptr : "?";
  buffer[0] = 0;
  int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, fallback, nullptr);
  if (needed <= 0) return buffer;
  char* target = needed <= size ? buffer : static_cast<char*>(malloc(needed));
  if (target == nullptr) return buffer;
  if (WideCharToMultiByte(codePage, 0, text, -1, target, needed, fallback, nullptr) == 0) target[0] = 0;
  return target;
}

void InternalFatalError(const char* module, int line) {
  FatalErrorF("Internal Fatal Error\r\nModule: %s\r\nLine: %d", module, line);
}

void SetFatalErrorHandler(FatalHandlerA handler) { narrow_handler = handler; }
void SetFatalErrorHandlerW(FatalHandlerW handler) { wide_handler = handler; }

bool IsWindowCreationDisallowed() { return window_creation_disallowed; }
bool IsThreadRegistryEnabled() { return thread_registry_enabled; }
