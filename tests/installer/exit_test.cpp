// Tests of the installer's orderly end, its fatal handlers and its application record, each
// observed from outside in a child run.
#include "installer/exit.h"

#include <gtest/gtest.h>

#include "core/fatal.h"
#include "installer/app_info.h"
#include "installer/fatal_errors.h"
#include "installer/run_state.h"
#include "tests/support/child_process.h"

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
