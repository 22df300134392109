// Tests of tick distances, duration texts, process times, readable memory and global memory blocks.
#include "system/global_memory.h"
#include "system/kernel32_functions.h"
#include "system/process_info.h"
#include "system/ticks.h"

#include "core/platform.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Checks small system helpers: tick distances, duration texts, process times and exit, memory
// probing and global memory blocks. Pure functions run over tables, the others through short
// scenarios. The process-time test empties a shared kernel32 slot and fills it again, and the exit
// test runs its own case a second time in a child process.
TEST(Ticks, DistanceIsAbsolute) {
  struct Row {
    uint32_t a, b, distance;
  };
  const Row rows[] = {{5, 9, 4}, {9, 5, 4}, {7, 7, 0}, {0, 0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFF0, 0x10, 0xFFFFFFE0}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(TickDistance(rows[i].a, rows[i].b), rows[i].distance) << "row " << i;
  }
  EXPECT_LT(TicksSince(GetTickCount()), 60000u);
}

TEST(Ticks, DurationTexts) {
  struct Row {
    int64_t ms;
    const char* text;
  };
  // Below 100 seconds the text has one rounded decimal, so 99999 becomes "100.0 seconds". From
  // 100000 on, two units are shown and the remainder is cut: 3599999 stays at 59 seconds. Only the
  // first unit has a singular, hence "2 hours, 1 minutes".
  const Row rows[] = {
      {0, "0 milliseconds"},
      {1, "1 millisecond"},
      {999, "999 milliseconds"},
      {1000, "1.0 seconds"},
      {1250, "1.3 seconds"},
      {90000, "90.0 seconds"},
      {99999, "100.0 seconds"},
      {100000, "1 minute, 40 seconds"},
      {125000, "2 minutes, 5 seconds"},
      {3599999, "59 minutes, 59 seconds"},
      {3600000, "1 hour, 0 minutes"},
      {7260000, "2 hours, 1 minutes"},
      {86399999, "23 hours, 59 minutes"},
      {86400000, "1 day, 0 hours"},
      {5 * 86400000LL + 3 * 3600000LL, "5 days, 3 hours"},
      {400LL * 86400000LL, "400 days, 0 hours"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(FormatDurationMs(rows[i].ms).TextA(), rows[i].text) << "row " << i;
  }
}

TEST(ProcessTimes, CurrentProcessAndMissingFunction) {
  ProcessTimes times;
  ASSERT_TRUE(GetProcessTimes(nullptr, times));
  // A null process means the current one. Its creation time is filled in, and its exit time is
  // zero because it still runs.
  EXPECT_NE(times.creation.dwHighDateTime, 0u);
  EXPECT_EQ(times.exit.dwHighDateTime, 0u);

  HoldKernel32FunctionEmpty(Kernel32Function::GetProcessTimes, true);
  ProcessTimes untouched;
  // The marker must survive: a refused call leaves the caller's structure alone.
  untouched.kernelMs = 77;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetProcessTimes(nullptr, untouched));
  EXPECT_EQ(GetLastError(), 120u);
  EXPECT_EQ(untouched.kernelMs, 77u);
  // The slot is shared by the whole process, so later callers would fail if it stayed empty.
  HoldKernel32FunctionEmpty(Kernel32Function::GetProcessTimes, false);
}

// No clean-up of the program's own runs: the child ends inside the case, with the code given.
TEST(ProcessTimes, ExitProcessNowEndsWithTheCode) {
  // The child enters here and never returns; the lines below run in the parent.
  if (InChildCase()) ExitProcessNow(7);
  ChildOutcome outcome = RunCaseInChild();
  ASSERT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exitCode, 7u);
  EXPECT_EQ(outcome.handlerCalls, 0);
}

TEST(Memory, ReadableRanges) {
  int value = 7;
  struct Row {
    const void* pointer;
    int size;
    bool readable;
  };
  // A size of zero or less is refused even for a valid pointer. Address 0x10 lies in the lowest
  // region, which Windows keeps unmapped.
  const Row rows[] = {
      {&value, sizeof value, true},
      {&value, 0, false},
      {&value, -4, false},
      {nullptr, 4, false},
      {reinterpret_cast<const void*>(0x10), 4, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(IsReadableMemory(rows[i].pointer, rows[i].size), rows[i].readable) << "row " << i;
  }
}

TEST(Memory, GlobalCopyOfAString) {
  EXPECT_EQ(CopyToGlobalMemory(String()), nullptr);
  HGLOBAL block = CopyToGlobalMemory(String("abc"));
  ASSERT_NE(block, nullptr);
  // Three characters and two zero bytes make 5; GlobalSize may report more, since blocks can be
  // rounded up.
  EXPECT_GE(GlobalSize(block), 5u);
  const char* data = static_cast<const char*>(GlobalLockBlock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(memcmp(data, "abc\0\0", 5), 0);
  GlobalUnlockBlock(block);
  GlobalFreeIfAny(block);
  GlobalFreeIfAny(nullptr);
  EXPECT_EQ(GlobalLockBlock(nullptr), nullptr);
}

}  // namespace
