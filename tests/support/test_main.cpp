// Entry of every test program: GoogleTest, plus the set-up of a child-process case run.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  PrepareChildCase();
  return RUN_ALL_TESTS();
}
