// The fatal path: exit code, handler texts, one handler call per process.
#include "core/fatal.h"

#include "core/platform.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {


void RecordThenFailAgain(const char* text) {
  RecordFatalText(text);
  FatalError("second");
}

void RecordAtFatal(const char* text) { RecordFatalText((std::string("at-fatal:") + text + "|").c_str()); }

TEST(FatalPath, WithoutHandlerExitsWithMinusOne) {
  if (InChildCase()) {
    FatalError("nobody listens");
    return;
  }
  ChildOutcome r = RunCaseInChild(ChildHandler::None);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.handlerCalls, 0);
}

TEST(FatalPath, HandlerReceivesTheExactTextAndProcessStillEnds) {
  if (InChildCase()) {
    FatalError("Disk on fire\r\nline two");
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.handlerKind, 'A');
  EXPECT_EQ(r.handlerCalls, 1);
  EXPECT_EQ(r.fatalText, "Disk on fire\r\nline two");
}

TEST(FatalPath, InternalFatalErrorNamesModuleAndLine) {
  if (InChildCase()) InternalFatalError(VQ_MODULE_THREAD, 728);
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_thread\r\nLine: 728");
}

TEST(FatalPath, FormattedTextIsCutTo4095Bytes) {
  if (InChildCase()) FatalErrorF("%s%s", std::string(3000, 'a').c_str(), std::string(3000, 'b').c_str());
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.fatalText, std::string(3000, 'a') + std::string(1095, 'b'));
}

TEST(FatalPath, SecondFatalInsideHandlerEndsAtOnce) {
  if (InChildCase()) {
    SetFatalErrorHandler(RecordThenFailAgain);
    FatalError("first");
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.handlerCalls, 1);
  EXPECT_EQ(r.fatalText, "first");
}

TEST(FatalPath, AtFatalFunctionsRunBeforeTheHandler) {
  if (InChildCase()) {
    AddAtFatalFunction(RecordAtFatal);
    FatalError("end");
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.handlerCalls, 2);
  EXPECT_EQ(r.fatalText, "at-fatal:end|end");
}

TEST(FatalPath, WideTextGoesToTheWideHandler) {
  if (InChildCase()) FatalErrorFW(L"%s %d", L"w\x4e00", 7);
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.handlerKind, 'W');
  EXPECT_EQ(r.fatalTextW, L"w\x4e00 7");
}

TEST(FatalPath, WideTextReachesANarrowHandlerInTheAnsiCodePage) {
  if (InChildCase()) {
    SetFatalErrorHandlerW(nullptr);
    FatalErrorW(L"a\x4e00\x00e9");
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.handlerKind, 'A');
  char expected[8];
  BOOL unused = FALSE;
  WideCharToMultiByte(CP_ACP, 0, L"a\x4e00\x00e9", -1, expected, sizeof expected, "?", &unused);
  EXPECT_EQ(r.fatalText, expected);
  EXPECT_EQ(r.fatalText.substr(0, 2), "a?");
}

TEST(FatalPath, SwitchesHaveTheirFixedValues) {
  EXPECT_FALSE(IsWindowCreationDisallowed());
  EXPECT_TRUE(IsThreadRegistryEnabled());
}

}  // namespace
