// Tests of the catch-all guard around outside code: access violations, raised exceptions and C++ exceptions.
#include "system/outside_call.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>

namespace {

// Runs small functions that fault, raise or throw under RunGuarded and CallGuarded, and checks
// that the guard returns false with the right code and leaves the thread as it was. A normal
// return must give true, run the call once and leave the code alone.
void WriteThroughNull(void*) { *static_cast<volatile int*>(nullptr) = 1; }
void RaiseCustom(void*) { RaiseException(0xE0001234, 0, 0, nullptr); }
void ThrowCpp(void*) { throw std::runtime_error("outside"); }
void Return(void* context) { *static_cast<int*>(context) += 1; }

TEST(OutsideCall, EachFaultIsCaughtAndTheGuardWorksAfterIt) {
  struct Row {
    void (*call)(void*);
    uint32_t code;
  };
  const Row rows[] = {
      {WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
      {RaiseCustom, 0xE0001234},
      {ThrowCpp, kCppExceptionCode},
  };
  // The second round shows that catching every kind of fault once does not wear the guard out.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(rows); ++i) {
      void* headBefore;
      // On 32-bit x86, fs:0 holds the head of the thread's exception handler chain. If it still
      // pointed to the guard's finished frame, the next fault would go through a dead record.
      asm volatile("movl %%fs:0, %0" : "=r"(headBefore));
      uint32_t code = 0;
      EXPECT_FALSE(RunGuarded(rows[i].call, nullptr, &code)) << "row " << i;
      EXPECT_EQ(code, rows[i].code) << "row " << i;
      void* headAfter;
      asm volatile("movl %%fs:0, %0" : "=r"(headAfter));
      EXPECT_EQ(headAfter, headBefore) << "row " << i;
      int calls = 0;
      code = 7;
      EXPECT_TRUE(RunGuarded(Return, &calls, &code)) << "row " << i;
      EXPECT_EQ(calls, 1) << "row " << i;
      EXPECT_EQ(code, 7u) << "row " << i;  // untouched after a normal return
    }
  }
}

TEST(OutsideCall, NestedGuardsAndLambdas) {
  int inner = 0;
  bool outer = CallGuarded([&] {
    inner = CallGuarded([] { WriteThroughNull(nullptr); }) ? 1 : 2;
    // The outer guard still stands after the inner one caught its fault.
    RaiseCustom(nullptr);
  });
  EXPECT_FALSE(outer);
  // 2 means that the inner guard returned false and its lambda went on.
  EXPECT_EQ(inner, 2);
  int value = 0;
  EXPECT_TRUE(CallGuarded([&] { value = 42; }));
  EXPECT_EQ(value, 42);
}

}  // namespace
