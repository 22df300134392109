// The start-up order of the static objects: the installer's first, then the core library's.
#include "core/core_statics.h"

#include "core/fatal.h"
#include "core/init_order.h"
#include "core/memory.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

namespace {

void RecordAtFatal(const char* text) { RecordFatalText("at-fatal|"); }

// What the core's start-up had done when a static object of a layer was built.
struct StartupProbe {
  StartupProbe() : coreWasUp(GetMemoryAdvice() != nullptr) {}
  explicit StartupProbe(AtFatalFunction function) : StartupProbe() { AddAtFatalFunction(function); }
  bool coreWasUp;
};

__attribute__((init_priority(VQ_INIT_INSTALLER))) StartupProbe installer_object;
// Built after the core's objects, so what it adds to the at-fatal list stays on it.
__attribute__((init_priority(VQ_INIT_CORE + 1))) StartupProbe object_after_core(RecordAtFatal);

TEST(CoreStatics, TheInstallersObjectsComeBeforeTheCores) {
  EXPECT_FALSE(installer_object.coreWasUp);
  EXPECT_TRUE(object_after_core.coreWasUp);
}

TEST(CoreStatics, TheOutOfMemoryHandlerIsInstalledAtStartUp) {
  AllocationFailureHandler installed = SetAllocationFailureHandler(nullptr);
  SetAllocationFailureHandler(installed);
  EXPECT_EQ(installed, &OutOfMemoryHandler);
  EXPECT_STREQ(GetMemoryAdvice(), "Make sure the hard drive is not full.");
}

TEST(CoreStatics, AnAtFatalFunctionAddedAfterTheCoreIsKept) {
  if (InChildCase()) FatalError("end");
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "at-fatal|end");
}

}  // namespace
