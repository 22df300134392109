// Runs an installer with an exact command line, answering its message boxes, for end-to-end tests.
#include "installer_launch.h"

#include "core/platform.h"

#include <set>

namespace {

// Starts an installer, then alternates short waits on its process with a search of the desktop for
// a dialog it owns. A dialog not seen before is read, given the chosen button and added to the
// result. The loop ends when the process does or when the summed waits reach the limit, and the
// exit code is collected after that.
constexpr unsigned long kPollMs = 50;
// The control id of a message box's text (Windows and Wine alike).
constexpr int kMessageBoxTextId = 0xFFFF;

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  // One extra unit for the terminator GetWindowTextW writes; the resize then trims to what was
  // really copied.
  std::wstring text(size_t(length) + 1, L'\0');
  int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(copied > 0 ? size_t(copied) : 0);
  return text;
}

bool IsDialogClass(HWND window) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return wcscmp(name, L"#32770") == 0;
}

struct BoxSearch {
  DWORD processId;
  const std::set<HWND>* answered;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<BoxSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window) || !IsDialogClass(window)) return TRUE;
  // An answered box can still be visible at the next poll, since its answer is only posted;
  // without this it would be recorded twice.
  if (search->answered->count(window)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindUnansweredBox(DWORD processId, const std::set<HWND>& answered) {
  BoxSearch search{processId, &answered, nullptr};
  EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

ShownBox ReadAndAnswer(HWND box, int answer) {
  ShownBox shown;
  shown.caption = WindowText(box);
  if (HWND text = GetDlgItem(box, kMessageBoxTextId)) shown.text = WindowText(text);
  // Comes after both reads because the box may close as soon as it handles this. Posting returns
  // at once, so a stuck installer cannot block the time limit.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), LPARAM(GetDlgItem(box, answer)));
  return shown;
}

}  // namespace

InstallerRun RunInstallerWith(const std::wstring& exe, const std::wstring& arguments, unsigned long timeoutMs,
                              int answer) {
  InstallerRun run;
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return run;
  }
  run.started = true;
  CloseHandle(process.hThread);
  std::set<HWND> answered;
  DWORD waited = 0;
  while (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_TIMEOUT) {
    // Counts only full waits: a limit of 120 ends the run at the third, with waited at 150.
    waited += kPollMs;
    if (waited >= timeoutMs) {
      run.timedOut = true;
      TerminateProcess(process.hProcess, 0xDEAD);
      // TerminateProcess only starts the ending; without this wait the exit code could still read
      // as STILL_ACTIVE.
      WaitForSingleObject(process.hProcess, INFINITE);
      break;
    }
    if (HWND box = FindUnansweredBox(process.dwProcessId, answered)) {
      answered.insert(box);
      run.boxes.push_back(ReadAndAnswer(box, answer));
    }
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hProcess);
  return run;
}

bool WriteProgramFile(const std::wstring& path, const char* data, unsigned long size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, data, size, &written, nullptr);
  CloseHandle(file);
  return ok && written == size;
}
