// NamedMutex: ownership, a name taken by another kind of object, and a mutex held by another process.
#include "system/vq_thread.h"

#include "core/platform.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Checks NamedMutex alone, against an event that has the name, and against a child process that
// owns the mutex. In the last case one test body plays both roles: the parent passes the name in
// this variable, and the child takes the InChildCase branch. Two events named after the mutex
// order the steps: ready says the child has made its attempt, go lets it end.
const char kNameVariable[] = "VQ_MUTEX_TEST_NAME";

// The process id keeps test programs running at the same time off each other's names.
std::string UniqueName(const char* what) {
  return std::string("vq-test-") + what + "-" + std::to_string(GetCurrentProcessId());
}

TEST(NamedMutex, CreateWaitReleaseAndClose) {
  NamedMutex mutex;
  EXPECT_FALSE(mutex.Create("", true));
  EXPECT_FALSE(mutex.Create(nullptr, true));
  EXPECT_FALSE(mutex.Wait(0));  // no handle

  std::string name = UniqueName("own");
  ASSERT_TRUE(mutex.Create(name.c_str(), true));
  EXPECT_TRUE(mutex.IsHeld());
  mutex.Release();
  EXPECT_FALSE(mutex.IsHeld());
  EXPECT_TRUE(mutex.Wait(0));
  EXPECT_TRUE(mutex.IsHeld());
  // A second Create releases and closes the first, so the name is free again.
  EXPECT_TRUE(mutex.Create(name.c_str(), true));
  mutex.Close();
  EXPECT_FALSE(mutex.IsHeld());
  EXPECT_FALSE(mutex.Wait(0));

  NamedMutex opened;
  EXPECT_TRUE(opened.Create(name.c_str(), false));
  EXPECT_FALSE(opened.IsHeld());
}

TEST(NamedMutex, ANameThatAnEventUsesGivesNoMutex) {
  std::string name = UniqueName("event");
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  NamedMutex mutex;
  // A marker value, so that the code checked below must come from Create.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(mutex.Create(name.c_str(), true));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(mutex.Wait(0));
  CloseHandle(event);
}

TEST(NamedMutex, HeldByAnotherProcess) {
  if (InChildCase()) {
    char name[MAX_PATH];
    GetEnvironmentVariableA(kNameVariable, name, MAX_PATH);
    NamedMutex mutex;
    bool created = mutex.Create(name, true);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(name) + "-ready").c_str());
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (std::string(name) + "-go").c_str());
    SetEvent(ready);
    WaitForSingleObject(go, 60000);
    // Ends still holding the mutex, which the parent then finds abandoned.
    ExitProcess(created ? 0 : 3);
  }
  std::string name = UniqueName("held");
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (name + "-ready").c_str());
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (name + "-go").c_str());
  SetEnvironmentVariableA(kNameVariable, name.c_str());
  ChildOutcome child;
  // The child runs on a thread of its own, which leaves this one free to try the mutex while the
  // child holds it.
  std::thread runner([&] { child = RunCaseInChild(); });
  bool childHolds = WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0;

  NamedMutex mutex;
  SetLastError(0xdeadbeef);
  bool created = mutex.Create(name.c_str(), true);
  DWORD createError = GetLastError();
  bool waited = mutex.Wait(0);
  bool heldWhileChildRuns = mutex.IsHeld();
  SetEvent(go);
  runner.join();
  SetEnvironmentVariableA(kNameVariable, nullptr);

  // Assertions wait until after the join: an ASSERT that returned earlier would destroy a joinable
  // thread and end the program.
  ASSERT_TRUE(childHolds);
  EXPECT_EQ(child.exitCode, 0u);
  EXPECT_FALSE(created);
  EXPECT_EQ(createError, DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(waited);
  EXPECT_FALSE(heldWhileChildRuns);
  // The child ended as owner, so this wait must count an abandoned mutex as acquired.
  EXPECT_TRUE(mutex.Wait(0));
  EXPECT_TRUE(mutex.IsHeld());
  CloseHandle(ready);
  CloseHandle(go);
}

}  // namespace
