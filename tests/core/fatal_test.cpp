// The fatal path: exit code, handler texts, one handler call per process.
#include "core/fatal.h"

#include "core/platform.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The nested FatalError runs while the fatal path is already calling this handler. Recording comes
// first, so the parent can tell a second entry into the handler from one that was cut off.
void RecordThenFailAgain(const char* text) {
  RecordFatalText(text);
  FatalError("second");
}

// The prefix and the trailing bar make the call order readable in the recorded text: for the text
// "end" this adds "at-fatal:end|", and what the handler records afterwards follows the bar.
void RecordAtFatal(const char* text) { RecordFatalText((std::string("at-fatal:") + text + "|").c_str()); }

// A case runs twice: in the child process InChildCase() is true and the code takes the fatal path,
// while the test runner starts that child and judges its exit code and recorded texts.
TEST(FatalPath, WithoutHandlerExitsWithMinusOne) {
  if (InChildCase()) {
    FatalError("nobody listens");
    // Reached only if FatalError comes back; it keeps the child out of the parent half below,
    // where it would start a child of its own.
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

// The limit counts bytes of the finished text: the 3000 a's fit whole and leave 4095 - 3000 = 1095
// bytes for the b's.
TEST(FatalPath, FormattedTextIsCutTo4095Bytes) {
  if (InChildCase()) FatalErrorF("%s%s", std::string(3000, 'a').c_str(), std::string(3000, 'b').c_str());
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.fatalText, std::string(3000, 'a') + std::string(1095, 'b'));
}

// The handler records "first" and fails again with "second". One call and the lone text "first"
// show that the nested error ended the process without entering the handler again.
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
  // RecordAtFatal and the handler both record through the same counter, so one at-fatal function
  // plus one handler make two calls.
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
    // With the wide handler removed, the wide text has to be converted for the narrow one that is
    // still installed.
    SetFatalErrorHandlerW(nullptr);
    FatalErrorW(L"a\x4e00\x00e9");
  }
  // The expected bytes hold only in this code page: U+00E9 becomes the single byte E9, and U+4E00
  // has no place there and becomes a question mark.
  ASSERT_EQ(GetACP(), 1252u) << "the test prefixes run in the Western code page";
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.handlerKind, 'A');
  EXPECT_EQ(r.fatalText, "a?\xe9");
}

struct NarrowRow {
  unsigned codePage;
  const wchar_t* text;
  const char* narrow;
};

TEST(FatalPath, NarrowFormOfAWideText) {
  const NarrowRow rows[] = {
      {1252, L"a\x4e00\x00e9", "a?\xe9"},
      // UTF-8 takes no default character: with one the conversion fails.
      {CP_UTF8, L"a\x4e00\x00e9", "a\xe4\xb8\x80\xc3\xa9"},
      {1252, L"", ""},
      // A code page that does not exist: an empty text, never what the buffer held.
      {12345, L"abc", ""},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    char buffer[16];
    // The filler makes a conversion that fails without writing visible: the result would then
    // start with BD bytes instead of being an empty string.
    memset(buffer, 0xBD, sizeof buffer);
    char* narrow = NarrowFatalText(rows[i].text, rows[i].codePage, buffer, sizeof buffer);
    EXPECT_EQ(narrow, buffer) << "row " << i;
    EXPECT_STREQ(narrow, rows[i].narrow) << "row " << i;
  }
  // The text needs 17 bytes with its terminator and only 4 are there, so the function must return
  // a block of its own, which the caller releases with free.
  char small[4];
  char* narrow = NarrowFatalText(L"longer than four", 1252, small, sizeof small);
  EXPECT_NE(narrow, small);
  EXPECT_STREQ(narrow, "longer than four");
  // EXPECT_NE does not stop the test, so the pointer is compared again: passing the stack array to
  // free would be undefined.
  if (narrow != small) free(narrow);
}

// The text is recorded before the throw, so the parent can see that the handler did run.
void RecordThenThrow(const char* text) {
  RecordFatalText(text);
  throw 1;
}

void RecordThenThrowW(const wchar_t* text) {
  RecordFatalTextW(text);
  throw 1;
}

// A handler that throws must not carry the exception out of the fatal path: the process ends there.
TEST(FatalPath, AHandlerThatThrowsStillEndsTheProcess) {
  if (InChildCase()) {
    SetFatalErrorHandler(RecordThenThrow);
    try {
      FatalError("thrown");
    } catch (...) {
    }
    // Exit code 7 marks a child that got past the fatal call. The catch above swallows an escaping
    // exception, so such an escape shows up as 7 instead of as an unhandled exception.
    ExitProcess(7);
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.handlerCalls, 1);
  EXPECT_EQ(r.fatalText, "thrown");
}

TEST(FatalPath, AWideHandlerThatThrowsStillEndsTheProcess) {
  if (InChildCase()) {
    SetFatalErrorHandlerW(RecordThenThrowW);
    try {
      FatalErrorW(L"thrown");
    } catch (...) {
    }
    ExitProcess(7);
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.handlerKind, 'W');
  EXPECT_EQ(r.fatalTextW, L"thrown");
}

// Wide counterpart of RecordThenFailAgain; it re-enters through FatalErrorW, so the guard against
// a second fatal error is tested on the wide path too.
void RecordThenFailAgainW(const wchar_t* text) {
  RecordFatalTextW(text);
  FatalErrorW(L"second");
}

TEST(FatalPath, SecondWideFatalInsideHandlerEndsAtOnce) {
  if (InChildCase()) {
    SetFatalErrorHandlerW(RecordThenFailAgainW);
    FatalErrorW(L"first");
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.handlerCalls, 1);
  EXPECT_EQ(r.fatalTextW, L"first");
}

void ThrowAtFatal(const char*) { throw 1; }
// Adds one plus sign per call, so the length of the recorded run tells how many at-fatal functions
// were called.
void MarkAtFatal(const char*) { RecordFatalText("+"); }

// The plus sign shows that one function's exception does not keep the other from running, and
// "end" shows that the handler still gets its turn.
TEST(FatalPath, AtFatalFunctionsThatThrowAreSkippedOver) {
  if (InChildCase()) {
    AddAtFatalFunction(ThrowAtFatal);
    AddAtFatalFunction(MarkAtFatal);
    FatalError("end");
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "+end");
}

TEST(FatalPath, AtMost100AtFatalFunctionsAreCalled) {
  if (InChildCase()) {
    // The same function is registered 150 times. Duplicates count separately, and the calls beyond
    // 100 are dropped without an error of their own.
    for (int i = 0; i < 150; ++i) AddAtFatalFunction(MarkAtFatal);
    FatalError("end");
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, std::string(100, '+') + "end");
}

TEST(FatalPath, SwitchesHaveTheirFixedValues) {
  EXPECT_FALSE(IsWindowCreationDisallowed());
  EXPECT_TRUE(IsThreadRegistryEnabled());
}

}  // namespace
