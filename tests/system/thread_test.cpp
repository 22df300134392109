// Threads and their command queues: posters and a worker, the stop sequence, references, priorities.
#include "system/vq_thread.h"

#include "core/platform.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Runs small Thread subclasses and checks what they recorded once they have ended. One worker
// empties its queue until it meets kStop; another stays inside Run until an event is set, which
// lets a test choose who lets go of the object first. Results kept in a worker are read after
// WaitForEnd and before Release, because Release may delete the object. The fatal cases end their
// process, so they run in a child whose exit code and message are compared.
constexpr uint32_t kStop = 1;

// Manual reset and initially unset: once set it stays set, so a wait that begins late still
// passes.
HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Counts deletions of both worker classes, so a test that checks it sets it to 0 first.
int destroyed_workers = 0;

// The worker loop of this system's notification thread: take, or wait when the queue is empty.
class RecordingWorker : public Thread {
public:
  ~RecordingWorker() override { ++destroyed_workers; }
  void Run() override {
    GenericCommand command;
    for (;;) {
      if (!TryTake(command)) {
        // Wait hands over no command; it just ends the sleep, so the loop goes back to TryTake.
        Commands().Wait();
        continue;
      }
      // The stop command is not recorded, and the loop ends without looking at anything queued
      // behind it.
      if (command.command == kStop) break;
      taken.push_back(command);
    }
    // Lets a test compare the exit code with the number of commands taken.
    SetExitCode(uint32_t(taken.size()));
  }
  std::vector<GenericCommand> taken;
};

// Runs until its gate opens, then ends with exit code 42.
class GatedWorker : public Thread {
public:
  // The worker owns running and closes it. The gate belongs to the test, which must keep it open
  // until the thread has ended.
  explicit GatedWorker(HANDLE gate) : running(NewEvent()), gate_(gate) {}
  ~GatedWorker() override {
    ++destroyed_workers;
    CloseHandle(running);
  }
  void Run() override {
    SetEvent(running);
    WaitForSingleObject(gate_, INFINITE);
    SetExitCode(42);
  }
  HANDLE running;  // set once Run has begun

private:
  HANDLE gate_;
};

// Gives a handle that stays valid after the worker object, and the handle it holds, are gone.
HANDLE Duplicate(HANDLE handle) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return copy;
}

DWORD ThreadExitCode(HANDLE thread) {
  DWORD code = 0xdeadbeef;
  GetExitCodeThread(thread, &code);
  return code;
}

std::string TextOf(int poster, int sequence) { return std::to_string(poster) + ":" + std::to_string(sequence); }

// Each poster uses another of the post forms.
void PostFrom(Thread& worker, int poster, int count) {
  for (int i = 0; i < count; ++i) {
    String text(TextOf(poster, i).c_str());
    // Made afresh on each pass, since PostMove may empty the command it is given.
    GenericCommand command;
    command.flag = poster;
    command.third = i;
    command.fourth = 9;
    command.text = text;
    // PostValues has no argument for the fourth field, so commands from poster 2 are expected to
    // arrive with 0 there, and the others with 9.
    if (poster == 0) worker.Post(command);
    else if (poster == 1) worker.Commands().PostMove(command);
    else worker.Commands().PostValues(0, poster, i, text);
  }
}

TEST(ThreadQueue, ThreePostersAndOneWorkerLoseNothingAndKeepEachPostersOrder) {
  const int kPosters = 3, kEach = 3000;
  // Thread objects count references, so the test ends with Release and not delete.
  auto* worker = new RecordingWorker;
  ASSERT_TRUE(worker->Start(kThreadPriorityNormal));
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) posters.emplace_back(PostFrom, std::ref(*worker), p, kEach);
  for (std::thread& poster : posters) poster.join();
  // Posted after the posters have been joined, so it stands behind all 9000 commands and none of
  // them can be cut off.
  worker->PostText(kStop, nullptr);
  worker->WaitForEnd();

  ASSERT_EQ(worker->taken.size(), size_t(kPosters * kEach));
  EXPECT_EQ(worker->ExitCode(), uint32_t(kPosters * kEach));
  // The next number due from each poster. Commands of different posters may mix freely: 0:0, 1:0,
  // 0:1 passes, but 0:1 ahead of 0:0 fails.
  int next[kPosters] = {};
  for (const GenericCommand& command : worker->taken) {
    // Must come before the value is used as an index into next.
    ASSERT_LT(command.flag, uint32_t(kPosters));
    int poster = int(command.flag);
    ASSERT_EQ(command.third, uint32_t(next[poster])) << "poster " << poster;
    ASSERT_EQ(std::string(command.text.TextA()), TextOf(poster, next[poster]));
    ASSERT_EQ(command.fourth, poster == 2 ? 0u : 9u);
    ++next[poster];
  }
  worker->Release();
}

TEST(ThreadQueue, APostAfterAnEmptyTryTakeLetsWaitReturn) {
  MessageQueue queue;
  GenericCommand out;
  // A failed take must leave the caller's command as it was, so 77 has to survive.
  out.command = 77;
  EXPECT_FALSE(queue.TryTake(out));
  EXPECT_EQ(out.command, 77u);

  HANDLE woke = NewEvent();
  std::thread waiter([&] {
    queue.Wait();
    SetEvent(woke);
  });
  // The empty take cleared the event, so the waiter sleeps until the post.
  EXPECT_EQ(WaitForSingleObject(woke, 50), WAIT_TIMEOUT);
  queue.PostText(5, "x");
  EXPECT_EQ(WaitForSingleObject(woke, 30000), WAIT_OBJECT_0);
  // Frees the waiter even if the post failed to wake it; otherwise join would hang instead of
  // letting the test report.
  queue.Signal();
  waiter.join();
  CloseHandle(woke);

  // Wait leaves the queue signalled: this returns at once.
  queue.Wait();
  // The waiter slept on the queue without taking anything, so the posted command is still there.
  ASSERT_TRUE(queue.TryTake(out));
  EXPECT_EQ(out.command, 5u);
  EXPECT_STREQ(out.text.TextA(), "x");
  EXPECT_FALSE(queue.TryTake(out));
}

TEST(ThreadLife, TheStopSequenceDeletesTheObject) {
  destroyed_workers = 0;
  auto* worker = new RecordingWorker;
  worker->Name() = "notifier";
  ASSERT_TRUE(worker->Start(kThreadPriorityBelowNormal));
  worker->PostText(0, "first");
  worker->PostText(0, "second");
  worker->PostText(kStop, nullptr);
  worker->WaitForEnd();
  EXPECT_TRUE(worker->IsFinished());
  EXPECT_EQ(worker->ExitCode(), 2u);
  // WaitForEnd does not give up the creator's reference, so the object outlives its thread until
  // Release.
  EXPECT_EQ(destroyed_workers, 0);
  worker->Release();
  EXPECT_EQ(destroyed_workers, 1);
}

TEST(ThreadLife, WaitForEndReturnsAfterTheWorkerHasEnded) {
  HANDLE gate = NewEvent();
  // Opened before the start, so Run passes straight through.
  SetEvent(gate);
  auto* worker = new GatedWorker(gate);
  ASSERT_TRUE(worker->Start(kThreadPriorityNormal));
  worker->WaitForEnd();
  // The thread is gone by now: a second wait must not block.
  worker->WaitForEnd();
  EXPECT_TRUE(worker->IsFinished());
  EXPECT_EQ(worker->ExitCode(), 42u);
  // The code kept in the object and the one Windows holds for the thread must agree.
  EXPECT_EQ(ThreadExitCode(worker->Handle()), 42u);
  worker->Release();
  CloseHandle(gate);
}

TEST(ThreadLife, TheCreatorReleasingFirstKeepsRunsExitCode) {
  destroyed_workers = 0;
  HANDLE gate = NewEvent();
  auto* worker = new GatedWorker(gate);
  ASSERT_TRUE(worker->Start(kThreadPriorityNormal));
  // Taken before Release, after which the worker must not be touched.
  HANDLE thread = Duplicate(worker->Handle());
  worker->Release();
  // The worker drops the last reference itself and must not end itself while destroying the object.
  SetEvent(gate);
  EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  // Shows that Run's own code survived the deletion. A thread ended by the destructor gives 0
  // instead, as the next test expects.
  EXPECT_EQ(ThreadExitCode(thread), 42u);
  EXPECT_EQ(destroyed_workers, 1);
  CloseHandle(thread);
  CloseHandle(gate);
}

TEST(ThreadLife, DestroyingARunningThreadEndsIt) {
  HANDLE gate = NewEvent();
  auto* worker = new GatedWorker(gate);
  ASSERT_TRUE(worker->Start(kThreadPriorityNormal));
  HANDLE thread = Duplicate(worker->Handle());
  // Inside Run: before that, the half-destroyed object could still dispatch to the base Run.
  WaitForSingleObject(worker->running, INFINITE);
  // Deletes directly, passing over the reference count. The gate is still closed, so Run cannot
  // reach its exit code of 42 and the thread has to be ended from outside.
  delete worker;
  EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(ThreadExitCode(thread), 0u);
  CloseHandle(thread);
  CloseHandle(gate);
}

// Asks for the priority from inside the thread. The initial 99 is none of the expected values, so
// it would reveal that Run did not execute.
class PriorityProbe : public Thread {
public:
  void Run() override { seen = GetThreadPriority(GetCurrentThread()); }
  int seen = 99;
};

TEST(ThreadLife, StartSetsThePriorityOfTheTable) {
  // Levels 0 to 6 rise from idle to time critical; 7 and -1 lie outside the table and fall back to
  // normal.
  const struct {
    int priority;
    int windows;
  } rows[] = {
      {0, THREAD_PRIORITY_IDLE},    {1, THREAD_PRIORITY_LOWEST},        {2, THREAD_PRIORITY_BELOW_NORMAL},
      {3, THREAD_PRIORITY_NORMAL},  {4, THREAD_PRIORITY_ABOVE_NORMAL},  {5, THREAD_PRIORITY_HIGHEST},
      {6, THREAD_PRIORITY_TIME_CRITICAL}, {7, THREAD_PRIORITY_NORMAL},  {-1, THREAD_PRIORITY_NORMAL},
  };
  for (const auto& row : rows) {
    auto* probe = new PriorityProbe;
    ASSERT_TRUE(probe->Start(row.priority)) << row.priority;
    probe->WaitForEnd();
    EXPECT_EQ(probe->seen, row.windows) << "priority " << row.priority;
    probe->Release();
  }
}

TEST(ThreadLife, ANeverStartedThreadHasNothingToWaitFor) {
  auto* thread = new Thread;
  // Must return at once, since there is no thread whose end it could wait for.
  thread->WaitForEnd();
  EXPECT_EQ(thread->Handle(), nullptr);
  EXPECT_FALSE(thread->IsFinished());
  thread->Release();
}

TEST(ThreadFatal, TheUnsupportedSlotIsAnInternalError) {
  // The test body runs in both processes. In the child this call is expected not to return, so the
  // lines below are for the parent.
  if (InChildCase()) (new Thread)->Unsupported();
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_thread\r\nLine: 463");
}

TEST(ThreadFatal, TheBaseRunIsAnInternalErrorOnTheThread) {
  if (InChildCase()) {
    auto* thread = new Thread;
    thread->Start(kThreadPriorityNormal);
    // Keeps the child alive until the fatal error is raised on the other thread. If none comes,
    // the child returns normally and the parent sees a different exit code.
    thread->WaitForEnd();
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_thread\r\nLine: 491");
}

}  // namespace
