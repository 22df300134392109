// ShellExecute with the "runas" retry, in a wide body shared by both text forms and the 8-bit form's path rules.
#include "ui/shell_runas.h"

#include "core/code_pages.h"
#include "core/cstring.h"
#include "core/string_buffer.h"
#include "core/text_codecs.h"
#include "system/file_ops.h"
#include "system/outside_call.h"
#include "system/shell_library.h"

namespace {

// Null selects the bound shell call. constinit sets both pointers at compile time, so an opening
// made during static initialisation already reads a valid null.
constinit ShellExecuteCallW wideCall = nullptr;
constinit ShellExecuteCallA narrowCall = nullptr;

ShellExecuteCallW WideCall() { return wideCall != nullptr ? wideCall : ShellExecuteBoundW; }
ShellExecuteCallA NarrowCall() { return narrowCall != nullptr ? narrowCall : ShellExecuteBoundA; }

// A null or empty verb means the default action and counts as "open" for the retry; a verb such as
// "print" gives false, and its refusal is final.
bool IsOpenVerb(const wchar_t* verb) { return verb == nullptr || *verb == 0 || _wcsicmp(verb, L"open") == 0; }
bool IsOpenVerb(const char* verb) { return verb == nullptr || *verb == 0 || _stricmp(verb, "open") == 0; }

// The argument's type alone picks the text width for OpenWithRetry; its value is not read, so a
// null verb is fine.
constexpr const wchar_t* RunasVerb(const wchar_t*) { return L"runas"; }
constexpr const char* RunasVerb(const char*) { return "runas"; }

constexpr INT_PTR kShellAccessDenied = 5;
constexpr INT_PTR kShellFaulted = 8;
constexpr INT_PTR kShellOpened = 32;

template <class Unit, class Call>
INT_PTR OpenGuarded(Call call, const Unit* file, const Unit* parameters, const Unit* folder, const Unit* verb,
                    int show) {
  // Set before the call because a fault skips the assignment in the lambda. The 8 then reads as a
  // failure and does not start the "runas" retry.
  INT_PTR result = kShellFaulted;
  CallGuarded([&] { result = reinterpret_cast<INT_PTR>(call(nullptr, verb, file, parameters, folder, show)); });
  return result;
}

template <class Unit, class Call>
bool OpenWithRetry(Call call, const Unit* file, const Unit* parameters, const Unit* folder, const Unit* verb,
                   int show) {
  // Clears an older error, so that a caller checking after a failure does not read one left from
  // before this call.
  SetLastError(0);
  INT_PTR result = OpenGuarded(call, file, parameters, folder, verb, show);
  if (result == kShellAccessDenied && IsOpenVerb(verb))
    result = OpenGuarded(call, file, parameters, folder, RunasVerb(verb), show);
  // ShellExecute reports success by a value above 32: 33 counts as opened, 32 and 2 as failures.
  if (result <= kShellOpened) return false;
  SetLastError(0);
  return true;
}

String Utf8ToWide(const char* text, bool dropMarker) {
  String wide;
  if (text == nullptr) return wide;
  if (dropMarker && *text == '|') ++text;
  MultiByteToUtf16(text, kMeasureLength, wide, kCodePageUtf8);
  return wide;
}

String AnsiToWide(const char* text) {
  String wide;
  if (text != nullptr) MultiByteToUtf16(text, kMeasureLength, wide, kAnsiCodePage);
  return wide;
}

// Keeps null apart from empty, since conversion turns both into an empty String. The pointer
// belongs to wide, which has to outlive the shell call; callers therefore hold it in a named
// local.
const wchar_t* OrNull(const char* given, const String& wide) { return given != nullptr ? wide.TextW() : nullptr; }

}  // namespace

void SetShellExecuteCalls(ShellExecuteCallW wide, ShellExecuteCallA narrow) {
  wideCall = wide;
  narrowCall = narrow;
}

bool ShellExecuteRunasRetry(const wchar_t* file, const wchar_t* parameters, const wchar_t* folder,
                            const wchar_t* verb, int show) {
  if (file == nullptr || *file == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return OpenWithRetry(WideCall(), file, parameters, folder, verb, show);
}

bool ShellExecuteRunasRetryA(const char* file, const char* parameters, const char* folder, const char* verb,
                             int show) {
  if (file == nullptr || StrIsBlankA(file)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (folder == nullptr) folder = "";
  // One marker on the file or the folder makes all four texts UTF-8, and each loses its own
  // leading "|" if it has one.
  if (*file == '|' || *folder == '|') {
    String wideParameters = Utf8ToWide(parameters, true);
    String wideVerb = Utf8ToWide(verb, true);
    return ShellExecuteRunasRetry(Utf8ToWide(file, true).TextW(), OrNull(parameters, wideParameters),
                                  Utf8ToWide(folder, true).TextW(), OrNull(verb, wideVerb), show);
  }
  String local;
  if (StrStartsWithNoCaseA(file, "file:///")) {
    local = String(file + 8);
    if (!FileExistsA(local.TextA())) {
      UrlDecode(local);
      if (!FileExistsA(local.TextA())) {
        String wideParameters = AnsiToWide(parameters);
        String wideVerb = AnsiToWide(verb);
        return ShellExecuteRunasRetry(Utf8ToWide(local.TextA(), false).TextW(), OrNull(parameters, wideParameters),
                                      AnsiToWide(folder).TextW(), OrNull(verb, wideVerb), show);
      }
    }
    // Points into local, which is declared outside this block so that the text is still alive at
    // the final call.
    file = local.TextA();
  }
  return OpenWithRetry(NarrowCall(), file, parameters, folder, verb, show);
}
