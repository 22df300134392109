// Tests of the AutoClose records against a real program's window: actions, patterns, phases, own windows.
#include "installer/application_closing.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/platform.h"
#include "installer_launch.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "tests/system/test_folder.h"

// The target program (tests/installer/autoclose_target.cpp), carried by this test.
extern "C" const char binary_vq_autoclose_target_image_bin_start[];
extern "C" const char binary_vq_autoclose_target_image_bin_end[];

namespace {

constexpr DWORD kClosedExitCode = 7;
constexpr DWORD kQuitExitCode = 0;
constexpr DWORD kTerminatedExitCode = 1;
constexpr DWORD kStillRunning = STILL_ACTIVE;
// Each test process's targets have a class of their own: a record that names only the class
// must not reach the targets of the cases running beside it.
const std::wstring TargetClassText = L"VqAutoCloseTarget" + std::to_wstring(GetCurrentProcessId());
const wchar_t* const kTargetClass = TargetClassText.c_str();

struct Target {
  PROCESS_INFORMATION process = {};
  HWND window = nullptr;
};

class ApplicationClosing : public ::testing::Test {
protected:
  void SetUp() override {
    program_ = folder_ / L"autoclose_target.exe";
    ASSERT_TRUE(WriteProgramFile(program_, binary_vq_autoclose_target_image_bin_start,
                                 unsigned(binary_vq_autoclose_target_image_bin_end - binary_vq_autoclose_target_image_bin_start)));
  }
  void TearDown() override {
    Settings.autoClose.Clear();
    SilentMode = false;
  }

  // The program with its window up, its title unique to the test process.
  Target Start(const std::wstring& title) {
    Target target;
    std::wstring command = L"\"" + program_ + L"\" " + kTargetClass + L" \"" + title + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(program_.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &target.process)) {
      ADD_FAILURE() << "cannot start the target";
      return target;
    }
    for (int i = 0; i < 200 && target.window == nullptr; ++i) {
      target.window = FindWindowW(kTargetClass, title.c_str());
      if (target.window == nullptr) Sleep(50);
    }
    EXPECT_NE(target.window, nullptr);
    return target;
  }

  // How the target ended within a few seconds, or STILL_ACTIVE (then it is ended here).
  static DWORD Outcome(Target& target, DWORD waitMs) {
    DWORD code = kStillRunning;
    if (WaitForSingleObject(target.process.hProcess, waitMs) == WAIT_OBJECT_0) {
      GetExitCodeProcess(target.process.hProcess, &code);
    } else {
      TerminateProcess(target.process.hProcess, 99);
      WaitForSingleObject(target.process.hProcess, 5000);
    }
    CloseHandle(target.process.hProcess);
    CloseHandle(target.process.hThread);
    return code;
  }

  static void AddRecord(const wchar_t* windowClass, const wchar_t* title, int action, int phases) {
    AutoCloseRecord* record = Settings.autoClose.AppendDefault();
    record->windowClass = String(windowClass);
    record->title = String(title);
    record->application = String(L"Target");
    record->action = uint8_t(action);
    record->phases = uint8_t(phases);
  }

  TestFolder folder_{L"autoclose"};
  std::wstring program_;
};

std::wstring UniqueTitle(const wchar_t* word) {
  return std::wstring(L"Vq Target ") + word + L" " + std::to_wstring(GetCurrentProcessId());
}

TEST_F(ApplicationClosing, RecordsActOnTheMatchingWindow) {
  const std::wstring title = UniqueTitle(L"Rows");
  const std::wstring starTail = L"*" + title.substr(3);
  std::wstring lowerClass = TargetClassText;
  for (wchar_t& c : lowerClass) c = towlower(c);
  const struct {
    const wchar_t* windowClass;
    const wchar_t* title;
    int action;
    int phases;
    int mask;
    DWORD outcome;
  } rows[] = {
      {kTargetClass, L"", kAutoClosePostClose, 1, 1, kClosedExitCode},
      {L"", title.c_str(), kAutoClosePostQuit, 1, 1, kQuitExitCode},
      {kTargetClass, title.c_str(), kAutoCloseTerminate, 1, 1, kTerminatedExitCode},
      // "*" and a word: the text contains the word.
      {L"*AutoClose", title.c_str(), kAutoClosePostClose, 1, 1, kClosedExitCode},
      {L"", starTail.c_str(), kAutoClosePostClose, 1, 1, kClosedExitCode},
      {L"*", title.c_str(), kAutoClosePostClose, 1, 1, kClosedExitCode},
      // A whole pattern is compared with the whole text, case counting.
      {L"VqAutoClose", L"", kAutoClosePostClose, 1, 1, kStillRunning},
      {lowerClass.c_str(), L"", kAutoClosePostClose, 1, 1, kStillRunning},
      {kTargetClass, L"Another title", kAutoClosePostClose, 1, 1, kStillRunning},
      // Both patterns empty match no window.
      {L"", L"", kAutoCloseTerminate, 1, 1, kStillRunning},
      // A record of other phases is not looked at.
      {kTargetClass, L"", kAutoClosePostClose, 2 | 4, 1, kStillRunning},
      {kTargetClass, L"", kAutoClosePostClose, 2 | 4, 2, kClosedExitCode},
      // An unknown action does nothing; a silent ask does nothing.
      {kTargetClass, L"", 9, 1, 1, kStillRunning},
      {kTargetClass, L"", kAutoCloseAsk, 1, 1, kStillRunning},
  };
  SilentMode = true;
  for (size_t i = 0; i < std::size(rows); ++i) {
    Settings.autoClose.Clear();
    AddRecord(rows[i].windowClass, rows[i].title, rows[i].action, rows[i].phases);
    Target target = Start(title);
    CloseRunningApplications(rows[i].mask);
    DWORD waitMs = rows[i].outcome == kStillRunning ? 1000 : 10000;
    EXPECT_EQ(Outcome(target, waitMs), rows[i].outcome) << "row " << i;
  }
}

// The first matching record acts and the later ones are not looked at for that window.
TEST_F(ApplicationClosing, OnlyTheFirstMatchingRecordActs) {
  const std::wstring title = UniqueTitle(L"First");
  AddRecord(L"", L"No such title", kAutoCloseTerminate, 1);
  AddRecord(kTargetClass, title.c_str(), kAutoClosePostQuit, 1);
  AddRecord(kTargetClass, L"", kAutoCloseTerminate, 1);
  Target target = Start(title);
  CloseRunningApplications(1);
  EXPECT_EQ(Outcome(target, 10000), kQuitExitCode);
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return 0;  // kept, so that only the check below tells
  return DefWindowProcW(window, message, wParam, lParam);
}

// A window of this process is never closed, whatever matches it.
TEST_F(ApplicationClosing, OwnWindowsAreSkipped) {
  const wchar_t kOwnClass[] = L"VqAutoCloseOwn";
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kOwnClass;
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  HWND own = CreateWindowExW(0, kOwnClass, L"Own", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(own, nullptr);
  AddRecord(kOwnClass, L"", kAutoClosePostClose, 1);
  AddRecord(kOwnClass, L"", kAutoCloseTerminate, 1);
  CloseRunningApplications(1);
  MSG message;
  bool closeQueued = false;
  while (PeekMessageW(&message, own, 0, 0, PM_REMOVE)) closeQueued |= message.message == WM_CLOSE;
  EXPECT_FALSE(closeQueued);
  EXPECT_TRUE(IsWindow(own));
  DestroyWindow(own);
  UnregisterClassW(kOwnClass, GetModuleHandleW(nullptr));
}

}  // namespace
