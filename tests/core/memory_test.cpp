// Exhausted memory: the retrying reallocators, operator new and the out-of-memory report.
#include "core/memory.h"

#include "core/platform.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <regex>
#include <string>
#include <thread>

namespace {

// No 32-bit process without large-address awareness can get a block this large.
const size_t kImpossible = 0x7FF00000;

// A new-expression whose result is only deleted may be left out by the compiler.
char* volatile sink = nullptr;
void AllocateImpossible() {
  sink = new char[kImpossible];
  delete[] sink;
}

int handler_calls = 0;
// A nonzero result asks for another attempt, 0 gives up; handler_calls records how often the
// allocator asked.
int CountAndRetry(size_t) { return ++handler_calls, 1; }
int CountAndGiveUp(size_t) { return ++handler_calls, 0; }

// Installs a handler for one scope. The setter returns the handler it replaces, which the
// destructor puts back even when a test leaves early, and the shared counter restarts at 0 with
// each swap.
class HandlerSwap {
public:
  explicit HandlerSwap(AllocationFailureHandler handler) : old_(SetAllocationFailureHandler(handler)) {
    handler_calls = 0;
  }
  ~HandlerSwap() { SetAllocationFailureHandler(old_); }

private:
  AllocationFailureHandler old_;
};

TEST(MemoryAdvice, DefaultAndReplacement) {
  EXPECT_STREQ(GetMemoryAdvice(), "Make sure the hard drive is not full.");
  static const char other[] = "Close other programs.";
  SetMemoryAdvice(other);
  // EXPECT_EQ on char pointers compares addresses: the advice is held by pointer and not copied,
  // so its text must outlive its use.
  EXPECT_EQ(GetMemoryAdvice(), other);
  SetDefaultMemoryAdvice();
  EXPECT_STREQ(GetMemoryAdvice(), "Make sure the hard drive is not full.");
}

TEST(ReallocOrDie, MakesAtMost100AttemptsThenThrows) {
  HandlerSwap swap(CountAndRetry);
  void* block = malloc(16);
  EXPECT_THROW(ReallocOrDie(block, kImpossible), std::bad_alloc);
  // One handler call after each of the 100 failed attempts, one more before the throw.
  EXPECT_EQ(handler_calls, 101);
  // The throw left the old block allocated, as a failed realloc does, so the caller frees it.
  free(block);
}

TEST(ReallocOrDie, StopsWhenTheHandlerGivesUp) {
  HandlerSwap swap(CountAndGiveUp);
  EXPECT_THROW(ReallocOrDie(nullptr, kImpossible), std::bad_alloc);
  // One call after the first failed attempt, which returns 0, and one more before the throw.
  EXPECT_EQ(handler_calls, 2);
}

TEST(ReallocOrDie, GrowsAndKeepsTheBytes) {
  char* block = static_cast<char*>(ReallocOrDie(nullptr, 4));
  memcpy(block, "abc", 4);
  block = static_cast<char*>(ReallocOrDie(block, 100000));
  EXPECT_STREQ(block, "abc");
  free(block);
}

TEST(ReallocOrNull, GivesNullAtOnceWhenNothingIsFreed) {
  SetMemoryExhausted(false);
  int passes = ReleasePassCount();
  void* block = malloc(16);
  EXPECT_EQ(ReallocOrNull(block, kImpossible), nullptr);
  EXPECT_EQ(ReleasePassCount(), passes + 1);
  EXPECT_TRUE(IsMemoryExhausted());
  free(block);  // the block is still the caller's
  SetMemoryExhausted(false);
}

TEST(OperatorNew, ThrowsBadAllocWhenTheHandlerGivesUp) {
  HandlerSwap swap(CountAndGiveUp);
  EXPECT_THROW(AllocateImpossible(), std::bad_alloc);
  EXPECT_EQ(handler_calls, 1);
  sink = new (std::nothrow) char[kImpossible];
  EXPECT_EQ(sink, nullptr);
}

struct alignas(64) Wide {
  char bytes[64];
};
Wide* volatile wide_sink = nullptr;

// Over-aligned objects have operator new forms of their own; they end in the handler too.
TEST(OperatorNew, OverAlignedAllocationsGoThroughTheHandler) {
  HandlerSwap swap(CountAndGiveUp);
  // 64 exceeds the default alignment of operator new, which selects the align_val_t forms.
  // kImpossible divides evenly by 64, so the request is still 0x7FF00000 bytes.
  EXPECT_THROW(wide_sink = new Wide[kImpossible / sizeof(Wide)], std::bad_alloc);
  EXPECT_EQ(handler_calls, 1);
  wide_sink = new (std::nothrow) Wide[kImpossible / sizeof(Wide)];
  EXPECT_EQ(wide_sink, nullptr);
  EXPECT_EQ(handler_calls, 2);
  for (int n = 1; n <= 3; ++n) {
    Wide* one = new Wide;
    Wide* some = new Wide[n];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 64, 0u) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(some) % 64, 0u) << n;
    delete one;
    delete[] some;
  }
}

TEST(OperatorNew, HandlerReceivesTheRequestedSize) {
  static size_t seen = 0;
  // A static variable needs no capture, which keeps the lambda convertible to a plain function
  // pointer; the 0 after the comma gives up.
  HandlerSwap swap([](size_t size) { return seen = size, 0; });
  EXPECT_THROW(AllocateImpossible(), std::bad_alloc);
  EXPECT_EQ(seen, kImpossible);
}

// The report's words are separated by a space, every group of eight begun by a CR alone.
const char kReportPattern[] =
    "Out Of Memory\\.\r\nAdvice: Make sure the hard drive is not full\\.\r\n"
    "Requested size = %s\r\n\r\nStack contents:"
    "\r11223344 55667788( [0-9A-F]{8}){6}(\r[0-9A-F]{8}( [0-9A-F]{8}){7}){9}";

// Fills the one %s of the pattern. The result is a regular expression, so callers escape the
// parentheses around the hexadecimal size; regex_match then requires the whole report to fit.
std::string ReportPattern(const char* size) {
  char pattern[512];
  snprintf(pattern, sizeof pattern, kReportPattern, size);
  return pattern;
}

TEST(OutOfMemoryReport, HasTheAdviceSizeAndTenLinesOfStackWords) {
  // The case runs twice: the child enters the handler, which ends the process, and the parent goes
  // on to start that child and judge its exit code and text.
  if (InChildCase()) OutOfMemoryHandler(4096);
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_TRUE(std::regex_match(r.fatalText, std::regex(ReportPattern("4096 \\(0x00001000\\)")))) << r.fatalText;
}

TEST(OutOfMemoryReport, ExhaustedOperatorNewEndsInTheReport) {
  // No handler is swapped in here, so the one in place by default receives the failure. 0x7FF00000
  // is 2146435072 in decimal.
  if (InChildCase()) AllocateImpossible();
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_TRUE(std::regex_match(r.fatalText, std::regex(ReportPattern("2146435072 \\(0x7FF00000\\)")))) << r.fatalText;
}

// A member that frees something on its first `frees` calls.
class CountingReleaser : public MemoryReleaser {
public:
  explicit CountingReleaser(int frees) : frees_(frees) {}
  // With frees 1 the first call gives 1 <= 1, true, and the second 2 <= 1, false. Counting goes on
  // after that.
  bool ReleaseMemory() override { return ++calls <= frees_; }
  int calls = 0;

private:
  int frees_;
};

TEST(ReleaseRegistry, EveryMemberIsAskedAndAnyFreeingCounts) {
  // Constructing a member registers it. The first one frees, yet the second must be asked too, so
  // the pass may not stop at the first success.
  CountingReleaser first(1), second(0);
  EXPECT_TRUE(ReleaseMemoryOnDemand());
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_FALSE(ReleaseMemoryOnDemand());
  EXPECT_EQ(second.calls, 2);
  SetMemoryExhausted(false);
}

TEST(ReleaseRegistry, ReallocOrNullRetriesWhileMembersFree) {
  CountingReleaser member(3);
  EXPECT_EQ(ReallocOrNull(nullptr, kImpossible), nullptr);
  // Three passes freed something and led to another attempt; the fourth freed nothing.
  EXPECT_EQ(member.calls, 4);
  SetMemoryExhausted(false);
}

TEST(ReleaseRegistry, DestroyedMembersAreNoLongerAsked) {
  auto* gone = new CountingReleaser(1);
  // A member left registered would be called after its deletion.
  delete gone;
  CountingReleaser kept(0);
  EXPECT_FALSE(ReleaseMemoryOnDemand());
  EXPECT_EQ(kept.calls, 1);
  SetMemoryExhausted(false);
}

TEST(ReleaseRegistry, EmergencyReleaseForgetsTheMembersUntilOneRegisters) {
  CountingReleaser forgotten(5);
  // The members are dropped without being asked. The dropped one is still destroyed normally at
  // the end, so its destructor must cope with no longer being registered.
  EmergencyRelease();
  EXPECT_FALSE(ReleaseMemoryOnDemand());
  EXPECT_EQ(forgotten.calls, 0);
  CountingReleaser newcomer(1);
  EXPECT_TRUE(ReleaseMemoryOnDemand());
  EXPECT_EQ(newcomer.calls, 1);
  EXPECT_EQ(forgotten.calls, 0);
  SetMemoryExhausted(false);
}

TEST(ReleaseRegistry, PassesBeyond50000AskNobody) {
  // The limit counts passes for the whole process and would silence the tests after this one, so
  // it is reached in a child.
  if (InChildCase()) {
    CountingReleaser member(1 << 30);
    bool all_freed = true;
    while (ReleasePassCount() < 50000) all_freed = ReleaseMemoryOnDemand() && all_freed;
    bool last = ReleaseMemoryOnDemand();
    RecordFatalText((std::string(all_freed ? "freed" : "not freed") + " " + std::to_string(member.calls) +
                     (last ? " then true" : " then false")).c_str());
    // Returning here keeps the child from starting a child of its own.
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.fatalText, "freed 50000 then false");
}

// Its first release call holds that pass, and with it the registry lock, until Proceed.
class HoldingReleaser : public MemoryReleaser {
public:
  HoldingReleaser()
      : inside(CreateEventW(nullptr, TRUE, FALSE, nullptr)), go_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~HoldingReleaser() override {
    CloseHandle(inside);
    CloseHandle(go_);
  }
  bool ReleaseMemory() override {
    // Two threads may get here, hence the interlocked count. The first call signals and waits,
    // later ones return true at once; both events are manual-reset and stay set.
    if (InterlockedIncrement(&calls) == 1) {
      SetEvent(inside);
      WaitForSingleObject(go_, INFINITE);
    }
    return true;
  }
  void Proceed() { SetEvent(go_); }
  HANDLE inside;
  volatile LONG calls = 0;

private:
  HANDLE go_;
};

TEST(ReleaseRegistry, APassReturnsWhileAnotherThreadHoldsTheLock) {
  HoldingReleaser member;
  std::thread pass([] { ReleaseMemoryOnDemand(); });
  WaitForSingleObject(member.inside, INFINITE);
  // Neither this pass nor the emergency release may wait for the lock: Proceed comes later, so
  // waiting here would deadlock the test.
  bool freed = ReleaseMemoryOnDemand();
  EmergencyRelease();
  LONG callsWhileHeld = member.calls;
  member.Proceed();
  pass.join();
  EXPECT_FALSE(freed);
  EXPECT_EQ(callsWhileHeld, 1);
  // The emergency release found the lock taken and forgot nobody.
  EXPECT_TRUE(ReleaseMemoryOnDemand());
  EXPECT_EQ(member.calls, 2);
  SetMemoryExhausted(false);
}

class ThrowingReleaser : public MemoryReleaser {
public:
  bool ReleaseMemory() override {
    ++calls;
    throw 1;
  }
  int calls = 0;
};

// The pass gives what was gathered before the exception; the members after it are not asked.
TEST(ReleaseRegistry, AnExceptionFromAMemberEndsThePass) {
  // Members are asked in the order of construction, so these three declarations fix who comes
  // before and after the exception.
  CountingReleaser freeing(1);
  ThrowingReleaser throwing;
  CountingReleaser after(1);
  EXPECT_TRUE(ReleaseMemoryOnDemand());
  EXPECT_EQ(freeing.calls, 1);
  EXPECT_EQ(throwing.calls, 1);
  EXPECT_EQ(after.calls, 0);
  SetMemoryExhausted(false);
}

// The member's calls as the handler saw them after the 99th and the 100th failed attempt.
CountingReleaser* watched = nullptr;
int asked_after_99 = -1;
int asked_after_100 = -1;
// Probes the registry from inside the handler at calls 99 and 100 and stores the increase alone,
// since the member may have been asked before. Returning 1 keeps the attempts going to the limit.
int AskTheRegistryAndRetry(size_t) {
  ++handler_calls;
  if (handler_calls == 99 || handler_calls == 100) {
    int before = watched->calls;
    ReleaseMemoryOnDemand();
    (handler_calls == 99 ? asked_after_99 : asked_after_100) = watched->calls - before;
  }
  return 1;
}

TEST(ReallocOrDie, TheLastAttemptForgetsTheRegistryFirst) {
  CountingReleaser member(0);
  watched = &member;
  HandlerSwap swap(AskTheRegistryAndRetry);
  EXPECT_THROW(ReallocOrDie(nullptr, kImpossible), std::bad_alloc);
  EXPECT_EQ(asked_after_99, 1) << "the registry still held the member";
  EXPECT_EQ(asked_after_100, 0) << "EmergencyRelease came before the handler";
  watched = nullptr;
  SetMemoryExhausted(false);
}

// Leaves ReleaseMemory to the base class, whose version ends the process with the fatal text
// below.
class BaseReleaser : public MemoryReleaser {};

TEST(ReleaseRegistry, TheBaseReleaseIsAnInternalError) {
  if (InChildCase()) {
    BaseReleaser member;
    ReleaseMemoryOnDemand();
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_thread\r\nLine: 728");
}

}  // namespace
