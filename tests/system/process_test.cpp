// Tests of RunProcess, its working folder, flags and results, the command line a child sees, and ending processes.
#include "system/process.h"

#include "core/platform.h"
#include "system/command_line.h"
#include "system/environment.h"
#include "system/error_text.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Tests starting processes by having this program start itself. RunProbe puts its orders into
// environment variables and starts a child that runs the same case; there ServeAsProbe writes what
// the child sees to a report file and ends it, and the parent reads the report back. A case that
// uses RunProbe therefore calls ServeAsProbe first, or its child would run the case's body and
// start children of its own. The error box case has a second thread close the box, because the box
// holds up the thread that called RunProcess.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// An unset, an empty and an overlong variable all come back as empty text. When the buffer is too
// small, the call returns the size it needs, which is 4096 or more, and the test on n turns that
// away.
std::wstring Variable(const wchar_t* name) {
  wchar_t value[4096];
  DWORD n = ::GetEnvironmentVariableW(name, value, 4096);
  return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

std::wstring ProgramPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  return folder;
}

// A probe is this program started again by a case with the exact command line under
// test: it runs only that case (GTEST_FILTER), which reports what the child sees and
// ends the child with the exit code asked for ("wait": it waits to be ended; "event:"
// and a name: it exits with 5 once that event is set, with 6 after 30 s without it).
const wchar_t kProbeReport[] = L"VQ_PROBE_REPORT";
const wchar_t kProbeExit[] = L"VQ_PROBE_EXIT";
// Carries a handle's value as a decimal number, which the child turns back into a handle to
// signal.
const wchar_t kProbeHandle[] = L"VQ_PROBE_HANDLE";
// A control character, which Windows file names cannot contain, so blanks, quotes and backslashes
// in the reported texts do not split a field.
const wchar_t kFieldSeparator = L'\x1f';

// The order is that of the fields array in ServeAsProbe, and ReadReport returns the texts in the
// same order. A new field has to be added in both places, before kFieldCount.
enum ProbeField { kRestW, kRestA, kFolder, kShowWindow, kFieldCount };

// The show value counts only when its flag is set. "none" keeps a start without a show state apart
// from a hidden one, which reports 0.
std::wstring ShowWindowOfStart() {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) ? std::to_wstring(startup.wShowWindow) : L"none";
}

// The case's first statement: in a probe it reports and ends the process.
void ServeAsProbe() {
  // Empty in the parent, where the case simply goes on. In a child it is set, and no path from
  // here on returns.
  const std::wstring report = Variable(kProbeReport);
  if (report.empty()) return;
  const std::wstring exitCode = Variable(kProbeExit);
  // The sleep has an end, so a child that nobody terminates does not stay for good. Its exit code
  // 0 differs from the 7 that the terminating case expects.
  if (exitCode == L"wait") {
    Sleep(60000);
    ExitProcess(0);
  }
  if (exitCode.rfind(L"event:", 0) == 0) {
    // The text after the six characters of "event:" is the event's name. Opening it by name needs
    // no inherited handle. An event that cannot be opened gives 6, like one that is not set in
    // time.
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, exitCode.substr(6).c_str());
    ExitProcess(event != nullptr && WaitForSingleObject(event, 30000) == WAIT_OBJECT_0 ? 5 : 6);
  }
  const std::wstring handle = Variable(kProbeHandle);
  // An inherited handle has the same value in the child as in the parent. Without inheritance the
  // number does not refer to the parent's event here, so that event stays unset.
  if (!handle.empty()) SetEvent(reinterpret_cast<HANDLE>(std::stoul(handle)));
  const String restA = GetCommandLineRestA();
  std::wstring widenedA;
  // Each byte becomes one wide unit of the same value, E9 becoming U+00E9. The step through
  // unsigned char is needed because a negative char would be widened to FFE9.
  for (int i = 0; i < restA.Length(); ++i) widenedA += static_cast<wchar_t>(static_cast<unsigned char>(restA.TextA()[i]));
  const std::wstring fields[kFieldCount] = {Wide(GetCommandLineRestW()), widenedA, CurrentFolder(),
                                            ShowWindowOfStart()};
  std::wstring text;
  // The separator closes each field, the last one too, so an empty field still counts and
  // ReadReport can tell a complete report by its number of fields.
  for (const std::wstring& field : fields) text += field + kFieldSeparator;
  HANDLE file = CreateFileW(report.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  // The size is in bytes, and a wchar_t has two on Windows.
  WriteFile(file, text.data(), DWORD(text.size() * 2), &written, nullptr);
  CloseHandle(file);
  // Leaves from inside the case, so neither the rest of its body nor gtest's own result decides
  // the exit code.
  ExitProcess(std::stoul(exitCode));
}

// What one run gave back. The process id starts with a value of the test's own, which shows
// whether the call wrote one.
struct ProbeRun {
  uint32_t result = 0;
  DWORD error = 0;
  DWORD processId = 0xdeadbeef;
  std::vector<std::wstring> fields;
};

// Gives no fields when the file is missing or still empty, so the callers check the number of
// fields before they index them.
std::vector<std::wstring> ReadReport(const std::wstring& path) {
  std::vector<std::wstring> fields;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fields;
  std::wstring text(32768, L'\0');
  DWORD got = 0;
  ReadFile(file, &text[0], DWORD(text.size() * 2), &got, nullptr);
  CloseHandle(file);
  // The count read is in bytes, and halving it gives the characters.
  text.resize(got / 2);
  // Takes the text up to each separator and goes on behind it: "a", separator, "b", separator
  // gives two fields. Text after the last separator is dropped as incomplete.
  for (size_t start = 0, end; (end = text.find(kFieldSeparator, start)) != std::wstring::npos; start = end + 1) {
    fields.push_back(text.substr(start, end - start));
  }
  return fields;
}

// In the form "Suite.Case" that GTEST_FILTER takes, so the child runs this one case. The names are
// ASCII, which makes the plain widening correct.
std::wstring CurrentCaseName() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  return std::wstring(name.begin(), name.end());
}

// Starts the probe with RunProcess; the report is read when the run was waited for.
// With a program path it is started with RunProgram.
ProbeRun RunProbe(const std::wstring& command, uint32_t flags, const wchar_t* folder, const wchar_t* exitCode = L"0",
                  HANDLE handle = nullptr, const wchar_t* program = nullptr) {
  wchar_t tempFolder[MAX_PATH], report[MAX_PATH];
  GetTempPathW(MAX_PATH, tempFolder);
  // With 0 as its number the call picks an unused name and creates the empty file. The child
  // writes over it, and if it does not, ReadReport finds no fields.
  GetTempFileNameW(tempFolder, L"vqp", 0, report);
  // The child gets a copy of this process's environment when it is created, so the variables must
  // be in place before the start.
  SetEnvironmentVariableW(L"GTEST_FILTER", CurrentCaseName().c_str());
  SetEnvironmentVariableW(kProbeReport, report);
  SetEnvironmentVariableW(kProbeExit, exitCode);
  // A null value removes the variable, so a run without a handle does not show the child one.
  SetEnvironmentVariableW(kProbeHandle, handle ? std::to_wstring(reinterpret_cast<uintptr_t>(handle)).c_str() : nullptr);
  ProbeRun run;
  SetLastError(0xdeadbeef);
  run.result = program != nullptr ? RunProgram(program, command.c_str(), flags, folder, &run.processId)
                                   : RunProcess(command.c_str(), flags, folder, &run.processId);
  // Read at once after the start, because the calls that follow may set the last error themselves.
  run.error = GetLastError();
  // Must happen before the next case: if the report variable were still set, that case's
  // ServeAsProbe would take the parent for a probe and end it. A child still running is not
  // affected, as it has its own copy.
  for (const wchar_t* name : {L"GTEST_FILTER", kProbeReport, kProbeExit, kProbeHandle}) SetEnvironmentVariableW(name, nullptr);
  // Without the wait the child may not have written its report yet, so the fields stay empty.
  if (flags & kRunWait) run.fields = ReadReport(report);
  DeleteFileW(report);
  return run;
}

// A copy of this program in a folder of its own, removed afterwards.
class ProgramCopy {
public:
  // Copies made at the same time share the root folder, which carries the process id, and differ
  // in the subfolder. For the second one the root exists already, so that result is not looked at;
  // Copied() tells whether the program itself arrived.
  explicit ProgramCopy(const wchar_t* subfolder) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"vq-process-" + std::to_wstring(GetCurrentProcessId());
    folder_ = root_ + L"\\" + subfolder;
    CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW(folder_.c_str(), nullptr);
    path_ = folder_ + L"\\process_test.exe";
    copied_ = CopyFileW(ProgramPath().c_str(), path_.c_str(), FALSE) != FALSE;
  }
  // The root goes away with the last copy. While another copy still has its folder there, removing
  // the root fails and does no harm.
  ~ProgramCopy() {
    DeleteFileW(path_.c_str());
    RemoveDirectoryW(folder_.c_str());
    RemoveDirectoryW(root_.c_str());
  }
  bool Copied() const { return copied_; }
  const std::wstring& Folder() const { return folder_; }
  const std::wstring& Path() const { return path_; }

private:
  std::wstring root_, folder_, path_;
  bool copied_ = false;
};

// With kRunWait the result is the child's exit code; without it the result is kRunStarted, and the
// code has to be fetched through a handle opened from the process id. The child's codes 3 and 4
// differ, so the runs cannot be mistaken for each other.
TEST(RunProcess, ResultsAndErrors) {
  ServeAsProbe();
  const std::wstring program = L"\"" + ProgramPath() + L"\"";
  ProbeRun waited = RunProbe(program, kRunWait, nullptr, L"3");
  EXPECT_EQ(waited.result, 3u);
  EXPECT_NE(waited.processId, 0xdeadbeefu);
  EXPECT_EQ(RunProbe(program, kRunWait | kRunDispatchMessages | kRunHidden, nullptr, L"3").result, 3u);

  ProbeRun started = RunProbe(program, 0, nullptr, L"4");
  EXPECT_EQ(started.result, kRunStarted);
  HANDLE child = OpenProcessById(started.processId, false, SYNCHRONIZE | PROCESS_QUERY_INFORMATION);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  // Asked for after the wait, since a process that is still running has no final exit code to
  // give.
  EXPECT_TRUE(GetExitCodeProcess(child, &code));
  EXPECT_EQ(code, 4u);
  CloseHandle(child);

  struct Row {
    const wchar_t* command;
    DWORD error;
  };
  const std::wstring missing = L"\"" + Wide(GetWindowsDirectoryPathW()) + L"\\vq-no-such-program.exe\" /a";
  const Row rows[] = {{missing.c_str(), ERROR_FILE_NOT_FOUND}, {L"", ERROR_INVALID_PARAMETER}, {nullptr, ERROR_INVALID_PARAMETER}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    // A failed start must leave the caller's process id alone, and the preset value shows that it
    // does.
    DWORD processId = 0xdeadbeef;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(RunProcess(rows[i].command, kRunWait, nullptr, &processId), kRunFailed) << "row " << i;
    EXPECT_EQ(GetLastError(), rows[i].error) << "row " << i;
    EXPECT_EQ(processId, 0xdeadbeefu) << "row " << i;
  }
}

// The child sees exactly the command line it was given, less its program.
TEST(RunProcess, TheChildSeesTheExactCommandLine) {
  ServeAsProbe();
  const std::wstring path = ProgramPath();
  // The rest begins at the first argument: the blanks and tabs after the program go, but those
  // between and after the arguments stay, as in the row that ends in "-a " with its blank.
  struct Row {
    std::wstring command;
    std::wstring rest;
  };
  const Row rows[] = {
      {L"\"" + path + L"\" x \"y z\"", L"x \"y z\""},
      {path + L"    /d:\"C:\\Program Files\\A\"  -a ", L"/d:\"C:\\Program Files\\A\"  -a "},
      {L"\"" + path + L"\"", L""},
      {L"\"" + path + L"\"\t\t\"\"", L"\"\""},
      {L"\"" + path + L"\" /n:\"caf\u00e9\"", L"/n:\"caf\u00e9\""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    ProbeRun run = RunProbe(rows[i].command, kRunWait, nullptr);
    // Ends the case when the report is incomplete, because the lines below index the fields.
    ASSERT_EQ(run.fields.size(), size_t(kFieldCount)) << "row " << i << ", result " << run.result;
    EXPECT_EQ(run.fields[kRestW], rows[i].rest) << "row " << i;
    // The 8-bit twin in the ANSI code page, here 1252: each character one byte.
    EXPECT_EQ(run.fields[kRestA], rows[i].rest) << "row " << i;
  }
}

TEST(RunProcess, WorkingFolder) {
  ServeAsProbe();
  // One folder with a blank, for a quoted program, and one without, so that the program can also
  // stand unquoted in the command.
  ProgramCopy spaced(L"sub dir");
  ProgramCopy plain(L"plain");
  ASSERT_TRUE(spaced.Copied() && plain.Copied());
  const std::wstring windows = Wide(GetWindowsDirectoryPathW());
  const std::wstring logArgument = L" /log " + windows + L"\\a.txt";
  const std::wstring here = CurrentFolder();
  // An explicit folder wins over kRunInProgramFolder. Null with that flag means the program's
  // folder, while an empty text means the parent's current folder even with the flag set.
  struct Row {
    std::wstring command;
    uint32_t flags;
    const wchar_t* folder;
    std::wstring expected;
  };
  const Row rows[] = {
      // The program's folder, not the folder of an argument that holds a path.
      {L"\"" + spaced.Path() + L"\"" + logArgument, kRunWait | kRunInProgramFolder, nullptr, spaced.Folder()},
      {plain.Path() + logArgument, kRunWait | kRunInProgramFolder, nullptr, plain.Folder()},
      {L"\"" + spaced.Path() + L"\"", kRunWait | kRunInProgramFolder, windows.c_str(), windows},
      {L"\"" + spaced.Path() + L"\"", kRunWait | kRunInProgramFolder, L"", here},
      {L"\"" + spaced.Path() + L"\"" + logArgument, kRunWait, nullptr, here},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    ProbeRun run = RunProbe(rows[i].command, rows[i].flags, rows[i].folder);
    ASSERT_EQ(run.fields.size(), size_t(kFieldCount)) << "row " << i;
    // Compared without regard to case, since Windows may spell the same folder in another case.
    EXPECT_EQ(_wcsicmp(run.fields[kFolder].c_str(), rows[i].expected.c_str()), 0)
        << "row " << i << ": " << std::string(run.fields[kFolder].begin(), run.fields[kFolder].end());
  }
}

// Reads the folder off the command text without starting anything. The program file need not
// exist, but its folder must: "C:\vq-no-such-folder" gives empty text. So does a bare "x.exe",
// even though its argument holds a full path. For a program in the root the backslash stays,
// giving "C:\".
TEST(RunProcess, StartFolderOfCommand) {
  const std::wstring windows = Wide(GetWindowsDirectoryPathW());
  struct Row {
    std::wstring command;
    std::wstring folder;
  };
  const Row rows[] = {
      {L"\"" + windows + L"\\x.exe\" /a", windows},
      {windows + L"\\x.exe", windows},
      {L"\"" + windows + L"\\x.exe\"/s", windows},
      {L"x.exe /log " + windows + L"\\a.txt", L""},
      {L"\"C:\\vq-no-such-folder\\x.exe\"", L""},
      {L"\"C:\\x.exe\"", L"C:\\"},
      {L"", L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(Wide(StartFolderOfCommandW(rows[i].command.c_str())), rows[i].folder) << "row " << i;
  }
}

// Links the window procedure to the case: its address is stored in the window, and its event is
// the one the child waits for.
struct DispatchRecord {
  HANDLE event = nullptr;
  bool sawPosted = false;
  bool sawInput = false;
};

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for the messages that arrive while the window is being created, before the case has
  // stored the record; hence the checks below.
  auto* record = reinterpret_cast<DispatchRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (record != nullptr && message == WM_APP) {
    record->sawPosted = true;
    SetEvent(record->event);
  }
  if (record != nullptr && message == WM_KEYDOWN) record->sawInput = true;
  return DefWindowProcW(window, message, wParam, lParam);
}

// The child ends only when a message posted before the wait has been dispatched.
TEST(RunProcess, WaitingDispatchesMessagesButDropsInput) {
  ServeAsProbe();
  const std::wstring name = L"vq-probe-dispatch-" + std::to_wstring(GetCurrentProcessId());
  DispatchRecord record;
  // The process id in the name keeps runs at the same time apart. The event is a manual reset one,
  // so it stays set even if the child opens it after the message was dispatched.
  record.event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(record.event, nullptr);
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = RecordingWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VqDispatchRecorder";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  // A message-only window: it has a queue to post to but is not shown.
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&record));
  // Posted before WM_APP, so the key message is ahead of the one that lets the child end.
  PostMessageW(window, WM_KEYDOWN, 'A', 0);
  PostMessageW(window, WM_APP, 0, 0);

  ProbeRun run = RunProbe(L"\"" + ProgramPath() + L"\"", kRunWait | kRunDispatchMessages, nullptr,
                          (L"event:" + name).c_str());
  // 5 means that the event was set while RunProcess was waiting. A wait that dispatched nothing
  // would end with 6 after the child's 30 seconds.
  EXPECT_EQ(run.result, 5u);
  EXPECT_TRUE(record.sawPosted);
  EXPECT_FALSE(record.sawInput);
  MSG message;
  // The key message must be gone from the queue, not just undelivered; otherwise the window would
  // get the input after the wait.
  EXPECT_FALSE(PeekMessageW(&message, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  // The window goes before its class, which cannot be unregistered while a window of it exists,
  // and before the record it points to.
  DestroyWindow(window);
  UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
  CloseHandle(record.event);
}

// Wine starts every child at the normal class whatever the creation flags say, so the
// class is checked on the flags CreateProcessW gets.
TEST(RunProcess, CreationFlags) {
  // High priority wins when both priorities are asked for, a new console adds to the priority
  // class, and the wait, hidden and inherit flags leave the value as it is.
  struct Row {
    uint32_t flags;
    DWORD creation;
  };
  const Row rows[] = {
      {0, NORMAL_PRIORITY_CLASS},
      {kRunWait | kRunHidden | kRunInheritHandles, NORMAL_PRIORITY_CLASS},
      {kRunIdlePriority, IDLE_PRIORITY_CLASS},
      {kRunHighPriority, HIGH_PRIORITY_CLASS},
      {kRunHighPriority | kRunIdlePriority, HIGH_PRIORITY_CLASS},
      {kRunNewConsole, NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE},
      {kRunNewConsole | kRunIdlePriority, IDLE_PRIORITY_CLASS | CREATE_NEW_CONSOLE},
  };
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(ProcessCreationFlags(rows[i].flags), rows[i].creation) << "row " << i;
}

// The child reports the number it was started with: 0 is hidden, 3 maximized and 6 minimized. When
// several are asked for, maximized wins over minimized and minimized over hidden; with none of
// them no show state is passed at all.
TEST(RunProcess, ShowState) {
  ServeAsProbe();
  struct Row {
    uint32_t flags;
    const wchar_t* show;
  };
  const Row rows[] = {
      {0, L"none"},
      {kRunHidden, L"0"},
      {kRunMaximized, L"3"},
      {kRunMinimized, L"6"},
      {kRunHidden | kRunMinimized, L"6"},
      {kRunHidden | kRunMaximized | kRunMinimized, L"3"},
  };
  const std::wstring program = L"\"" + ProgramPath() + L"\"";
  for (size_t i = 0; i < std::size(rows); ++i) {
    ProbeRun run = RunProbe(program, kRunWait | rows[i].flags, nullptr);
    ASSERT_EQ(run.fields.size(), size_t(kFieldCount)) << "row " << i;
    EXPECT_EQ(run.fields[kShowWindow], rows[i].show) << "row " << i;
  }
}

TEST(RunProcess, HandlesAreInheritedOnlyWhenAsked) {
  ServeAsProbe();
  // The event itself must be inheritable, or the second run could not pass it on whatever the
  // flags say.
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const std::wstring program = L"\"" + ProgramPath() + L"\"";
  // The run without inheritance has to come first: the event is not reset by a wait, so once the
  // other run had set it this check could not tell the two apart.
  RunProbe(program, kRunWait, nullptr, L"0", event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  RunProbe(program, kRunWait | kRunInheritHandles, nullptr, L"0", event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
}

// Shared by the case and its watching thread. The thread fills in the texts, and the case reads
// them after it has waited for the thread to end.
struct BoxWatch {
  DWORD threadId = 0;
  HANDLE done = nullptr;  // set once RunProcess has returned
  bool closed = false;
  std::wstring caption;
  std::wstring text;
};

// The box is read once it shows, when its texts are in place; the thread's other windows
// (such as an IME window) are passed over.
BOOL CALLBACK ReadAndCloseBox(HWND window, LPARAM context) {
  BoxWatch& watch = *reinterpret_cast<BoxWatch*>(context);
  wchar_t text[2048] = {};
  GetClassNameW(window, text, 2048);
  // "#32770" is the window class of standard dialogs, which message boxes use. TRUE lets the
  // enumeration go on to the next window, FALSE at the end stops it.
  if (wcscmp(text, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  GetWindowTextW(window, text, 2048);
  watch.caption = text;
  // Cleared so that a failed read gives empty text instead of the caption a second time.
  text[0] = 0;
  GetDlgItemTextW(window, 0xFFFF, text, 2048);
  watch.text = text;
  // Tells that the click on OK was posted, not that the box is gone. If posting fails it stays
  // false, and the next step tries again.
  watch.closed = PostMessageW(window, WM_COMMAND, IDOK, 0) != FALSE;
  return FALSE;
}

// A box nobody closes would hold the case until CTest's timeout, so a box that has not been
// closed after a minute ends the program with a failure instead.
constexpr DWORD kBoxWatchStepMs = 25;
// 2400 steps of 25 ms make 60000 ms, the minute named above.
constexpr int kBoxWatchSteps = 2400;
constexpr UINT kNoBoxExitCode = 99;

DWORD WINAPI WatchForBox(void* context) {
  BoxWatch& watch = *static_cast<BoxWatch*>(context);
  for (int step = 0; step < kBoxWatchSteps; ++step) {
    // Doubles as the pause between two looks: it returns at once when the case is done and
    // otherwise after 25 ms.
    if (WaitForSingleObject(watch.done, kBoxWatchStepMs) == WAIT_OBJECT_0) return 0;
    // Skipped once a box has been answered, so its texts are not overwritten; the loop then just
    // waits for RunProcess to return.
    if (!watch.closed) EnumThreadWindows(watch.threadId, ReadAndCloseBox, reinterpret_cast<LPARAM>(&watch));
  }
  fprintf(stderr, "The error box was %s within %lu ms; the program ends.\n", watch.closed ? "not closed" : "not found",
          static_cast<unsigned long>(kBoxWatchStepMs * kBoxWatchSteps));
  fflush(stderr);
  // Ends the whole process, because the thread that runs the case is held inside the box and
  // cannot report a failure itself.
  ExitProcess(kNoBoxExitCode);
}

TEST(RunProcess, ErrorBoxNamesTheCommandAndTheError) {
  const std::wstring command = L"\"" + Wide(GetWindowsDirectoryPathW()) + L"\\vq-no-such-program.exe\" /a";
  // The command appears exactly as given, quotes and arguments included, and a blank line parts it
  // from the system's text for the error.
  const std::wstring expected = L"Unable to create process:\r\n" + command + L"\r\n\r\n" + Wide(ErrorTextW(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Wide(RunProcessErrorText(command.c_str(), ERROR_FILE_NOT_FOUND)), expected);

  BoxWatch watch;
  // The box is opened on the thread that calls RunProcess, so that is the thread whose windows are
  // searched.
  watch.threadId = GetCurrentThreadId();
  watch.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(watch.done, nullptr);
  // Started before RunProcess, which does not return until the box is closed.
  HANDLE watcher = CreateThread(nullptr, 0, WatchForBox, &watch, 0, nullptr);
  ASSERT_NE(watcher, nullptr);
  SetLastError(0xdeadbeef);
  const uint32_t result = RunProcess(command.c_str(), kRunWait | kRunErrorBox, nullptr, nullptr);
  // Showing and closing the box must not disturb the error code of the failed start. It is read
  // before SetEvent can change it.
  const DWORD error = GetLastError();
  SetEvent(watch.done);
  // The thread uses watch, which lives on this stack, and the event handle, so it must have ended
  // before either goes away and before the texts are read.
  WaitForSingleObject(watcher, INFINITE);
  CloseHandle(watcher);
  CloseHandle(watch.done);
  EXPECT_EQ(result, kRunFailed);
  EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(watch.closed);
  EXPECT_EQ(watch.caption, L"Error");
  EXPECT_EQ(watch.text, expected);
}

// The program of a command as given: its first argument, relative to the base folder, quoted
// in the command line; never a piece of an unquoted path before its blank taken for more.
TEST(ResolveProgramCommand, TheFirstArgumentAsGivenAgainstTheBase) {
  // The program ends at the first blank outside quotes: unquoted "C:\rev dir\app.exe" gives the
  // program "C:\rev" and leaves "dir\app.exe" as an argument. The new command line quotes the full
  // program, so the same split comes out when it is read again.
  const struct {
    const wchar_t* command;
    const wchar_t* program;      // null: refused
    const wchar_t* commandLine;
  } rows[] = {
      {L"app.exe", L"C:\\Base\\app.exe", L"\"C:\\Base\\app.exe\""},
      {L"bin\\app.exe /q x", L"C:\\Base\\bin\\app.exe", L"\"C:\\Base\\bin\\app.exe\" /q x"},
      {L"..\\app.exe", L"C:\\app.exe", L"\"C:\\app.exe\""},
      {L"C:\\rev dir\\app.exe", L"C:\\rev", L"\"C:\\rev\" dir\\app.exe"},
      {L"\"C:\\rev dir\\app.exe\" /x", L"C:\\rev dir\\app.exe", L"\"C:\\rev dir\\app.exe\" /x"},
      {L"\\\\server\\share\\app.exe", L"\\\\server\\share\\app.exe", L"\"\\\\server\\share\\app.exe\""},
      {L"\\app.exe", L"C:\\app.exe", L"\"C:\\app.exe\""},
      {L"", nullptr, nullptr},
      {L"\"\" /x", nullptr, nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String program(L"sentinel"), commandLine(L"sentinel");
    SetLastError(0xdeadbeef);
    bool resolved = ResolveProgramCommandW(rows[i].command, L"C:\\Base", program, commandLine);
    EXPECT_EQ(resolved, rows[i].program != nullptr) << "row " << i;
    if (!resolved) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME)) << "row " << i;
      // A refusal empties both outputs, so a caller cannot go on with a program from an earlier
      // call.
      EXPECT_EQ(program.LengthW(), 0) << "row " << i;
      EXPECT_EQ(commandLine.LengthW(), 0) << "row " << i;
      continue;
    }
    EXPECT_EQ(Wide(program), rows[i].program) << "row " << i;
    EXPECT_EQ(Wide(commandLine), rows[i].commandLine) << "row " << i;
  }
  // Without a full base a relative program has no full path.
  String program, commandLine;
  EXPECT_FALSE(ResolveProgramCommandW(L"app.exe", L"", program, commandLine));
}

// The program named as the application is started as it is: a command line whose unquoted
// start names another program does not start that one.
TEST(RunProgram, StartsTheNamedProgramOnly) {
  ServeAsProbe();
  const std::wstring path = ProgramPath();
  // The child's code 5 and its report prove that this program ran, although the command line names
  // one that does not exist. The child still sees that command line and drops its first word,
  // which leaves "x".
  ProbeRun run = RunProbe(L"C:\\vq-no-such-program.exe x", kRunWait, nullptr, L"5", nullptr, path.c_str());
  EXPECT_EQ(run.result, 5u);
  ASSERT_EQ(run.fields.size(), size_t(kFieldCount));
  EXPECT_EQ(run.fields[kRestW], L"x");
  // Named as the application, a program missing under its name is not looked for elsewhere,
  // even when the command line starts with one that exists.
  const std::wstring missing = Wide(GetWindowsDirectoryPathW()) + L"\\vq-no-such-program";
  // If the command line decided, the child would start and the result would be 5.
  ProbeRun refused = RunProbe(L"\"" + path + L"\" x", kRunWait, nullptr, L"5", nullptr, missing.c_str());
  EXPECT_EQ(refused.result, kRunFailed);
  EXPECT_EQ(refused.error, DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(TerminateProcessOrSelf, EndsAnotherProcess) {
  ServeAsProbe();
  // Started without waiting, as the child sleeps until it is ended from here.
  ProbeRun run = RunProbe(L"\"" + ProgramPath() + L"\"", 0, nullptr, L"wait");
  ASSERT_EQ(run.result, kRunStarted);
  // Asks for the rights that the next steps need: to end the process, to wait for it and to read
  // its exit code.
  HANDLE child = OpenProcessById(run.processId, false, PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(TerminateProcessOrSelf(child, 7));
  // Ending a process is only set in motion by the call, so the exit code is read after the wait.
  EXPECT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(child, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(child);
  // Id 0 belongs to the system's idle process, which cannot be opened, so the answer is a null
  // handle.
  EXPECT_EQ(OpenProcessById(0, false, SYNCHRONIZE), nullptr);
}

// Runs twice: the parent starts the case again in a child, and the child ends itself with code 5.
// The text is recorded only if the call returns, which the exit code then shows as well.
TEST(TerminateProcessOrSelf, WithoutHandleEndsItself) {
  if (InChildCase()) {
    TerminateProcessOrSelf(nullptr, 5);
    RecordFatalText("still running");
    return;
  }
  ChildOutcome outcome = RunCaseInChild();
  ASSERT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exitCode, 5u);
  EXPECT_EQ(outcome.handlerCalls, 0);
}

}  // namespace
