// The xorshift64* generator: its steps, the bounded draw and the seed rules.
#include "core/random.h"

#include <gtest/gtest.h>

namespace {

// Puts the state back, so that the cases don't depend on each other's draws.
class RandomTest : public testing::Test {
protected:
  void SetUp() override { saved_ = GetRandomState(); }
  void TearDown() override { SetRandomSeed(saved_); }

private:
  uint64_t saved_ = 0;
};

// First in the file: no case has drawn yet.
TEST_F(RandomTest, StartsFromItsFixedState) {
  EXPECT_EQ(GetRandomState(), kInitialRandomState);
  EXPECT_NE(kInitialRandomState, 0u);
}

TEST_F(RandomTest, OneStepFromStateOne) {
  SetRandomSeed(1);
  EXPECT_EQ(RandomNext64(), 0x47E4CE4B896CDD1DULL);
  EXPECT_EQ(GetRandomState(), 0x2000001u);
}

// The figures are worked by hand from the generator's steps (shifts 12, 25, 27, the multiplier
// 0x2545F4914F6CDD1D), not by the code under test.
TEST_F(RandomTest, Random31IsTheMaskedLowWord) {
  SetRandomSeed(1);
  EXPECT_EQ(Random31(), 0x096CDD1D);
  EXPECT_EQ(Random31(), 0x6079651D) << "the second step from state 1";
}

struct BelowRow {
  int32_t bound;
  int32_t drawn;
};

// From state 12345 the first step gives 0x9857FB32C9EFB5E4, so Random31 is 0x49EFB5E4.
TEST_F(RandomTest, BelowIsTheRemainderOfRandom31) {
  const BelowRow rows[] = {{2, 0}, {3, 1}, {10, 6}, {1000, 436}, {0x7FFFFFFF, 0x49EFB5E4}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SetRandomSeed(12345);
    EXPECT_EQ(RandomBelow(rows[i].bound), rows[i].drawn) << "row " << i;
  }
}

TEST_F(RandomTest, BelowTwoGivesZeroWithoutAStep) {
  const int32_t bounds[] = {1, 0, -1, INT32_MIN};
  SetRandomSeed(99);
  for (size_t i = 0; i < sizeof bounds / sizeof bounds[0]; ++i) {
    EXPECT_EQ(RandomBelow(bounds[i]), 0) << "row " << i;
    EXPECT_EQ(GetRandomState(), 99u) << "row " << i;
  }
}

TEST_F(RandomTest, DrawsStayBelowTheBound) {
  SetRandomSeed(7);
  for (int i = 0; i < 1000; ++i) {
    int32_t r = RandomBelow(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
  }
}

TEST_F(RandomTest, SeedGivesThePreviousStateAndRefusesZero) {
  SetRandomSeed(5);
  EXPECT_EQ(SetRandomSeed(0), 5u);
  EXPECT_EQ(GetRandomState(), kDefaultRandomSeed);
  EXPECT_NE(kDefaultRandomSeed, 0u);
  EXPECT_EQ(SetRandomSeed(8), kDefaultRandomSeed);
  EXPECT_EQ(GetRandomState(), 8u);
}

}  // namespace
