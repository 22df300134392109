// CriticalSection's tries against a holder on another thread, and the process's thread facts.
#include "core/critical_section.h"
#include "core/thread_registry.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Windows sections are recursive, so only another thread can make one busy. This one holds
// the section from construction until Finish (or, given a hold, until that many ms passed).
class HoldingThread {
public:
  explicit HoldingThread(CriticalSection& section, DWORD hold = INFINITE)
      : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), go_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    worker_ = std::thread([this, &section, hold] {
      section.Enter();
      SetEvent(ready_);
      WaitForSingleObject(go_, hold);
      section.Leave();
    });
    WaitForSingleObject(ready_, INFINITE);
  }
  ~HoldingThread() {
    Finish();
    CloseHandle(ready_);
    CloseHandle(go_);
  }
  void Finish() {
    SetEvent(go_);
    if (worker_.joinable()) worker_.join();
  }

private:
  HANDLE ready_;
  HANDLE go_;
  std::thread worker_;
};

TEST(CriticalSection, TriesFailWhileAnotherThreadHoldsIt) {
  CriticalSection section;
  HoldingThread holder(section);
  EXPECT_FALSE(section.TryEnter());
  EXPECT_FALSE(section.TryEnterFor(0));
  EXPECT_FALSE(section.TryEnterFor(20));
  holder.Finish();
  ASSERT_TRUE(section.TryEnterFor(0));
  // The owner enters again, and leaves as often.
  EXPECT_TRUE(section.TryEnter());
  section.Leave();
  section.Leave();
}

TEST(CriticalSection, TryEnterForEntersOnceTheHolderLeaves) {
  CriticalSection section;
  HoldingThread holder(section, 30);
  EXPECT_TRUE(section.TryEnterFor(60000));
  section.Leave();
}

TEST(CriticalSection, WithoutTryEnterCriticalSectionTheTriesFailAtOnce) {
  CriticalSection section;
  UnbindTryEnterCriticalSection();
  bool tried = section.TryEnter();
  bool timed = section.TryEnterFor(60000);
  BindTryEnterCriticalSection();
  EXPECT_FALSE(tried);
  EXPECT_FALSE(timed);
  ASSERT_TRUE(section.TryEnter());
  section.Leave();
}

TEST(CriticalSection, InitAndDeleteAreIdempotent) {
  CriticalSection section;
  section.Init();
  section.Enter();
  section.Leave();
  section.Delete();
  section.Delete();
  section.Init();
  EXPECT_TRUE(section.TryEnterFor(0));
  section.Leave();
}

TEST(ThreadFacts, TheMainThreadIsTheOneThatRanTheStartUp) {
  EXPECT_EQ(GetMainThreadId(), GetCurrentThreadId());
  EXPECT_TRUE(IsMainThread());
  bool elsewhere = true;
  std::thread([&] { elsewhere = IsMainThread(); }).join();
  EXPECT_FALSE(elsewhere);
}

TEST(ThreadFacts, CrashExemptionFollowsTheSet) {
  DWORD self = GetCurrentThreadId();
  EXPECT_FALSE(IsCrashExemptThread());
  CrashExemptThreads().Add(self);
  EXPECT_TRUE(IsCrashExemptThread());
  bool other = true;
  std::thread([&] { other = IsCrashExemptThread(); }).join();
  EXPECT_FALSE(other);
  CrashExemptThreads().Remove(self);
  EXPECT_FALSE(IsCrashExemptThread());
}

}  // namespace
