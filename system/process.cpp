// Starting programs (RunProcess), opening and ending processes.
#include "system/process.h"

#include <algorithm>
#include <new>

#include "system/command_line.h"
#include "system/directories.h"
#include "system/error_text.h"
#include "system/paths.h"
#include "system/vq_thread.h"

namespace {

// RunProcess and RunProgram both lead to StartProcess, which copies the command line, picks the
// start folder, calls CreateProcessW and, with kRunWait, waits and returns the exit code.
// RunProgram is the guard in front of it: it refuses an empty command and turns an exception into
// kRunFailed plus a last error. ResolveProgramCommandW builds a program path and quoted command
// line in the form RunProgram takes.
constexpr int kMinCommandBufferUnits = 512;
constexpr DWORD kDispatchStepMs = 75;

// Without one of the three flags STARTF_USESHOWWINDOW stays clear, so Windows ignores wShowWindow
// and the program chooses its own first show state.
void SetShowState(uint32_t flags, STARTUPINFOW& startup) {
  if (!(flags & (kRunHidden | kRunMaximized | kRunMinimized))) return;
  startup.dwFlags |= STARTF_USESHOWWINDOW;
  if (flags & kRunMaximized) startup.wShowWindow = SW_SHOWMAXIMIZED;
  else if (flags & kRunMinimized) startup.wShowWindow = SW_MINIMIZE;
  else startup.wShowWindow = SW_HIDE;
}

bool IsInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// The user's clicks and keys while a program runs are dropped, not delivered later.
void DispatchPendingMessagesWithoutInput() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (IsInputMessage(message.message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WaitForProcess(HANDLE process, uint32_t flags) {
  // A plain wait blocks this thread, so its windows stand still. The other wait runs in 75 ms
  // slices and handles messages after each timeout; a wait result other than WAIT_TIMEOUT, even a
  // failed wait, ends it.
  if (!(flags & kRunDispatchMessages)) {
    WaitWithoutLimit(process);
    return;
  }
  while (WaitForSingleObject(process, kDispatchStepMs) == WAIT_TIMEOUT) DispatchPendingMessagesWithoutInput();
}

uint32_t StartProcess(const wchar_t* programPath, const wchar_t* commandLine, uint32_t flags,
                      const wchar_t* workingFolder, DWORD* processId) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  SetShowState(flags, startup);

  String folder(workingFolder);
  // Only null asks for the program's own folder. An empty string skips this step and, like a
  // lookup that finds nothing, reaches CreateProcessW as a null folder.
  if (workingFolder == nullptr && (flags & kRunInProgramFolder)) folder = StartFolderOfCommandW(commandLine);

  // CreateProcessW may write into the command line.
  const int units = StrLenW(commandLine);
  String buffer;
  // Room for the text and its terminating null, with a floor of 512 units: a 600-unit command gets
  // 601, a 20-unit one 512.
  wchar_t* writable = buffer.SetLengthExactW(std::max(units + 1, kMinCommandBufferUnits));
  StrCopyNW(writable, commandLine, units);

  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(programPath, writable, nullptr, nullptr, (flags & kRunInheritHandles) ? TRUE : FALSE,
                      ProcessCreationFlags(flags),
                      nullptr, folder.Length() > 0 ? folder.TextW() : nullptr, &startup, &process)) {
    // Saved at once, because building the text and showing the box can change the last error; it
    // is put back before returning.
    const DWORD error = GetLastError();
    if (flags & kRunErrorBox) {
      MessageBoxW(nullptr, RunProcessErrorText(commandLine, error).TextW(), L"Error", MB_OK | MB_ICONERROR);
    }
    SetLastError(error);
    return kRunFailed;
  }
  // Set before the wait, so code that runs during the wait can already see the id.
  if (processId != nullptr) *processId = process.dwProcessId;
  uint32_t result = kRunStarted;
  if (flags & kRunWait) {
    WaitForProcess(process.hProcess, flags);
    DWORD code = 0;
    // When the exit code cannot be read, the result stays kRunStarted.
    if (GetExitCodeProcess(process.hProcess, &code)) result = code;
  }
  // Closing both handles gives up this side's hold only; a program not waited for keeps running.
  CloseHandleQuietly(process.hThread);
  CloseHandleQuietly(process.hProcess);
  return result;
}

}  // namespace

uint32_t RunProcess(const wchar_t* commandLine, uint32_t flags, const wchar_t* workingFolder, DWORD* processId) {
  return RunProgram(nullptr, commandLine, flags, workingFolder, processId);
}

uint32_t RunProgram(const wchar_t* programPath, const wchar_t* commandLine, uint32_t flags,
                    const wchar_t* workingFolder, DWORD* processId) {
  if (commandLine == nullptr || commandLine[0] == 0) {
    SetInvalidParameter();
    return kRunFailed;
  }
  try {
    return StartProcess(programPath, commandLine, flags, workingFolder, processId);
  } catch (...) {
    SetLastErrorCode(static_cast<DWORD>(E_UNEXPECTED));
    return kRunFailed;
  }
}

bool ResolveProgramCommandW(const wchar_t* command, const wchar_t* baseFolder, String& program, String& commandLine) {
  String rest;
  SplitFirstArgumentW(String(command), program, rest);
  MakeAbsolutePathW(program, baseFolder, 0);
  // The outcome is tested on the text itself, since MakeAbsolutePathW's result only says whether
  // it changed the path: false is normal for one already absolute.
  if (program.LengthW() == 0 || !IsAbsolutePathW(program.TextW())) {
    program.Free();
    commandLine.Free();
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // The quotes keep a path with blanks together as one argument. With base C:\App, the command
  // tool.exe /s gives the program C:\App\tool.exe and the line "C:\App\tool.exe" /s.
  commandLine = String(L"\"");
  commandLine.AppendW(program, L"\"");
  if (rest.LengthW() > 0) commandLine.AppendW(L" ", rest);
  return true;
}

DWORD ProcessCreationFlags(uint32_t flags) {
  // Named explicitly because, with no class given, a child of an idle or below-normal process
  // would take over that lower class.
  DWORD priority = NORMAL_PRIORITY_CLASS;
  if (flags & kRunHighPriority) priority = HIGH_PRIORITY_CLASS;
  else if (flags & kRunIdlePriority) priority = IDLE_PRIORITY_CLASS;
  return priority | ((flags & kRunNewConsole) ? CREATE_NEW_CONSOLE : 0);
}

String StartFolderOfCommandW(const wchar_t* commandLine) {
  String program;
  String rest;
  SplitFirstArgumentW(String(commandLine), program, rest);
  String folder = GetDirectoryW(program);
  // A program quoted only in part ("C:\App\x.exe"/s) keeps its opening quote.
  folder.RemoveLeadingCharW(L'"');
  // A bare name such as tool.exe has no folder part and ends here. A folder that does not exist is
  // dropped too, as CreateProcessW would fail with it.
  if (folder.Length() == 0 || !DirectoryExistsW(folder.TextW())) return String();
  return folder;
}

String RunProcessErrorText(const wchar_t* commandLine, DWORD error) {
  String text(L"Unable to create process:\r\n");
  text.AppendW(commandLine, L"\r\n\r\n");
  text.Append(ErrorTextW(error));
  return text;
}

bool TerminateProcessOrSelf(HANDLE process, UINT exitCode) {
  return TerminateProcess(process != nullptr ? process : GetCurrentProcess(), exitCode) != FALSE;
}

// The caller owns the handle and must close it. An inheritable one reaches only children started
// with handle inheritance on, as kRunInheritHandles does.
HANDLE OpenProcessById(DWORD processId, bool inherit, DWORD access) {
  return OpenProcess(access, inherit ? TRUE : FALSE, processId);
}
