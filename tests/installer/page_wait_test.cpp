// WaitSincePageChange: nothing in automatic mode, the first call marks the time, the wait ends
// at its time, at a WM_QUIT, or at once when the clock went back.
#include "installer/page_wait.h"

#include <gtest/gtest.h>

#include "installer/run_state.h"
#include "installer/status_line.h"

namespace {

class PageWait : public ::testing::Test {
protected:
  void SetUp() override {
    AutomaticMode = false;
    PageChangeTime = 0;
  }
  void TearDown() override {
    AutomaticMode = false;
    PageChangeTime = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
};

bool QueueIsEmpty() {
  MSG message;
  return !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

TEST_F(PageWait, AutomaticRunsNeitherWaitNorMark) {
  AutomaticMode = true;
  PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
  WaitSincePageChange(9999);
  EXPECT_EQ(PageChangeTime, 0u);
  EXPECT_FALSE(QueueIsEmpty()) << "nothing was pumped";
}

TEST_F(PageWait, TheFirstCallOnlyMarksTheTime) {
  DWORD before = GetTickCount();
  WaitSincePageChange(9999);
  EXPECT_NE(PageChangeTime, 0u);
  EXPECT_LT(PageChangeTime - before, 5000u);
}

// A page shown long ago has had its time: one pass pumps the queue and the wait ends.
TEST_F(PageWait, APastPageIsPumpedOnceAndLeft) {
  PageChangeTime = GetTickCount() - 20000;
  PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
  DWORD start = GetTickCount();
  WaitSincePageChange(9999);
  EXPECT_TRUE(QueueIsEmpty());
  EXPECT_LT(GetTickCount() - start, 5000u);
}

TEST_F(PageWait, ThePageStaysAtLeastTheWait) {
  MarkPageTime();
  DWORD start = PageChangeTime;
  WaitSincePageChange(300);
  EXPECT_GE(GetTickCount() - start, 300u);
}

TEST_F(PageWait, AQuitMessageOrAClockThatWentBackEndsTheWait) {
  const struct {
    const char* what;
    bool quit;
    DWORD ahead;  // how far the page time lies ahead of now
  } rows[] = {{"WM_QUIT", true, 0}, {"clock went back", false, 100000}};
  for (const auto& row : rows) {
    PageChangeTime = GetTickCount() + row.ahead;
    if (row.quit) PostQuitMessage(0);
    DWORD start = GetTickCount();
    WaitSincePageChange(9999);
    EXPECT_LT(GetTickCount() - start, 5000u) << row.what;
    EXPECT_TRUE(QueueIsEmpty()) << row.what;
  }
}

}  // namespace
