// The handle owners: closing when they go, moving, handing over, keeping the last error.
#include "core/handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Asks the system whether the value still names an open handle. Windows may reuse a closed value,
// so call it before another handle is created.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(KernelHandle, ClosesItsHandleWhenItGoes) {
  HANDLE raw = NewEvent();
  ASSERT_TRUE(IsOpen(raw));
  {
    KernelHandle owner(raw);
    EXPECT_TRUE(owner.IsValid());
    EXPECT_EQ(owner.Get(), raw);
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST(KernelHandle, MovingHandsOverWithoutClosing) {
  HANDLE raw = NewEvent();
  KernelHandle first(raw);
  KernelHandle second(std::move(first));
  // The source must give up the handle, or both owners would close it.
  EXPECT_FALSE(first.IsValid());
  EXPECT_EQ(second.Get(), raw);
  KernelHandle third;
  third = std::move(second);
  EXPECT_EQ(third.Get(), raw);
  EXPECT_TRUE(IsOpen(raw));

  HANDLE other = NewEvent();
  // Assigning over an owner closes what it held, then takes the new handle from the temporary.
  third = KernelHandle(other);
  EXPECT_FALSE(IsOpen(raw)) << "the replaced handle is closed";
  EXPECT_EQ(third.Get(), other);
}

TEST(KernelHandle, TakeLeavesTheHandleOpenForTheCaller) {
  HANDLE raw = NewEvent();
  HANDLE taken = nullptr;
  {
    KernelHandle owner(raw);
    taken = owner.Take();
    EXPECT_FALSE(owner.IsValid());
  }
  EXPECT_EQ(taken, raw);
  EXPECT_TRUE(IsOpen(raw));
  // After Take no owner is left to close the handle, so the caller must.
  CloseHandle(raw);
}

TEST(KernelHandle, ClosingKeepsTheLastError) {
  KernelHandle owner(NewEvent());
  // Set after the event is created and read right after Reset, since other system calls may
  // overwrite the last error.
  SetLastError(0xdeadbeef);
  owner.Reset();
  EXPECT_EQ(GetLastError(), 0xdeadbeefu);
  EXPECT_FALSE(owner.IsValid());
}

TEST(KernelHandle, NeitherFailureValueIsAHandle) {
  // CreateEvent reports failure with null, CreateFile with INVALID_HANDLE_VALUE; the owner must
  // treat both as empty.
  const HANDLE failures[] = {nullptr, INVALID_HANDLE_VALUE};
  for (size_t i = 0; i < 2; ++i) {
    KernelHandle owner(failures[i]);
    EXPECT_FALSE(owner.IsValid()) << "row " << i;
    SetLastError(0xdeadbeef);
    owner.Reset();
    EXPECT_EQ(GetLastError(), 0xdeadbeefu) << "row " << i << ": nothing was closed";
  }
}

}  // namespace
