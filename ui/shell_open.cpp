// Opening documents with the shell's associated program, through one guarded seam.
#include "ui/shell_open.h"

#include "core/string_buffer.h"
#include "system/outside_call.h"
#include "system/paths.h"
#include "system/shell_library.h"

namespace {

constinit ShellExecuteSeam shellExecuteCall = nullptr;

constexpr INT_PTR kShellCrashedResult = 8;
constexpr INT_PTR kShellSuccessAbove = 32;

String WidePath(const char* text) {
  String wide;
  NarrowPathToWide(String(text != nullptr ? text : ""), wide, CP_ACP);
  return wide;
}

}  // namespace

void SetShellExecuteCall(ShellExecuteSeam call) { shellExecuteCall = call; }

INT_PTR CallShellExecute(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                         const wchar_t* folder, int show) {
  ShellExecuteSeam call = shellExecuteCall != nullptr ? shellExecuteCall : ShellExecuteBoundW;
  INT_PTR result = kShellCrashedResult;
  if (!CallGuarded([&] { result = INT_PTR(call(window, verb, file, parameters, folder, show)); })) {
    return kShellCrashedResult;
  }
  return result;
}

bool ShellExecuteFile(const wchar_t* file, const wchar_t* folder, int show) {
  if (file == nullptr || *file == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  SetLastError(0);
  if (CallShellExecute(nullptr, nullptr, file, nullptr, folder != nullptr && *folder ? folder : nullptr, show) <=
      kShellSuccessAbove) {
    return false;
  }
  SetLastError(0);
  return true;
}

bool ShellExecuteFileA(const char* file, const char* folder, int show) {
  String wideFile = WidePath(file);
  String wideFolder = WidePath(folder);
  return ShellExecuteFile(wideFile.TextW(), wideFolder.TextW(), show);
}

bool OpenWithShell(const wchar_t* file) { return ShellExecuteFile(file, nullptr, SW_SHOWNORMAL); }

bool OpenWithShellA(const char* file) { return ShellExecuteFileA(file, nullptr, SW_SHOWNORMAL); }
