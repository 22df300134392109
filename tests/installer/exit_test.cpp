// Tests of the installer's orderly end, its fatal handlers and its application record, each
// observed from outside in a child run.
#include "installer/exit.h"

#include <gtest/gtest.h>

#include "core/fatal.h"
#include "installer/app_info.h"
#include "installer/fatal_errors.h"
#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "tests/support/child_process.h"
#include "tests/system/test_folder.h"

namespace {

HWND CreateTestWindow() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VqExitTestWindow";
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, L"VqExitTestWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         windowClass.hInstance, nullptr);
}

TEST(ExitInstaller, EndsWithTheGivenCodeAfterTheWindows) {
  if (InChildCase()) {
    BackgroundWindow = CreateTestWindow();
    ExitInstaller(7);
  }
  ChildOutcome r = RunCaseInChild();
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 7u);
}

// An automatic run shows no cancel box; every cancellation ends with 1.
TEST(AbortSetup, EndsWithOneWithoutABoxWhenAutomatic) {
  if (InChildCase()) {
    AutomaticMode = true;
    AbortSetup();
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1u);
}

// A cancel once files may have been written: Install.log keeps the run's lines and names the
// cancel (the built-in text when message 98 is empty), and no problem report goes out beside
// the cancel notification, although the run counts as failed and has an address for one.
TEST(AbortSetup, FinishesTheLogWithoutAProblemReport) {
  const wchar_t* const texts[] = {L"Cancelled here.", L""};
  const char* const ends[] = {"Cancelled here.", "Installation cancelled by the user."};
  if (InChildCase()) {
    wchar_t folder[MAX_PATH] = {}, row[8] = {};
    GetEnvironmentVariableW(L"VQ_ABORT_FOLDER", folder, MAX_PATH);
    GetEnvironmentVariableW(L"VQ_ABORT_ROW", row, 8);
    InstallDirW = folder;
    AutomaticMode = true;
    Settings.texts.Reset(1, 120);
    *Settings.texts.At(98, 0) = texts[row[0] == L'1'];
    Settings.summaryAndUrls[12] = "http://127.0.0.1/problem";
    InstallLogSeams.queueProblemReport = [](const String&) { RecordFatalText("problem report queued"); };
    if (InstallLog::Open()) InstallLog::WriteCStringA("C:\\app\\one.txt\r\n");
    AbortSetup();
  }
  for (int i = 0; i < 2; ++i) {
    TestFolder folder(L"abort-setup-log");
    SetEnvironmentVariableW(L"VQ_ABORT_FOLDER", folder.Path().c_str());
    SetEnvironmentVariableW(L"VQ_ABORT_ROW", std::to_wstring(i).c_str());
    ChildOutcome r = RunCaseInChild();
    SetEnvironmentVariableW(L"VQ_ABORT_FOLDER", nullptr);
    SetEnvironmentVariableW(L"VQ_ABORT_ROW", nullptr);
    EXPECT_EQ(r.exitCode, 1u) << i;
    EXPECT_EQ(r.fatalText, "") << i;
    std::string log = TestFolder::Read(folder / L"Install.log");
    const std::string end = std::string("C:\\app\\one.txt\r\n\r\n*** FAILURE SUMMARY ***\r\n") + ends[i];
    ASSERT_GE(log.size(), end.size()) << i << log;
    EXPECT_EQ(log.substr(log.size() - end.size()), end) << i << log;
  }
}

void SilentFatalInChild(bool wide) {
  SilentMode = true;
  SetFatalErrorHandler(FatalErrorExit);
  SetFatalErrorHandlerW(FatalErrorExitW);
  if (wide) FatalErrorW(L"wide");
  FatalError("narrow");
}

// A box would hold the child up until the run's time is out.
TEST(FatalHandlers, SilentNarrowFatalEndsWithOneAndNoBox) {
  if (InChildCase()) SilentFatalInChild(false);
  ChildOutcome r = RunCaseInChild();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1u);
}

TEST(FatalHandlers, SilentWideFatalEndsWithOneAndNoBox) {
  if (InChildCase()) SilentFatalInChild(true);
  ChildOutcome r = RunCaseInChild();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1u);
}

TEST(FatalInstallerError, TakesTheWidePathWithTheFormattedText) {
  if (InChildCase()) FatalInstallerError(FatalCode::kBadSettingsEnd, false);
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.handlerKind, 'W');
  EXPECT_EQ(r.handlerCalls, 1);
  const std::wstring end = L"viruses.\r\n\r\nError code: 32";
  ASSERT_GT(r.fatalTextW.size(), end.size());
  EXPECT_EQ(r.fatalTextW.substr(r.fatalTextW.size() - end.size()), end);
}

// The deployment's own addresses come from the build; the test build sets none.
TEST(AppInfo, NamesTheMakerAndHoldsNoBuiltInAddress) {
  SetAppInfoProductName();
  EXPECT_STREQ(AppInfo.productName.TextA(), "Tarrowind Setup");
  EXPECT_STREQ(AppInfo.productNameW.TextW(), L"Tarrowind Setup");
  EXPECT_STREQ(AppInfo.edition.TextA(), "Standard Edition");
  EXPECT_STREQ(AppInfo.internalHeaderLine.TextA(), "X-Corvenith-Internal: 2");
  EXPECT_EQ(AppInfo.supportAddress.Length(), 0);
  EXPECT_EQ(AppInfo.crashReportEndpoint.Length(), 0);
}

}  // namespace
