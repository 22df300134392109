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

TEST_F(RandomTest, Random31IsTheMaskedLowWord) {
  SetRandomSeed(1);
  EXPECT_EQ(Random31(), 0x096CDD1D);
  SetRandomSeed(1);
  RandomNext64();
  uint64_t second = RandomNext64();
  SetRandomSeed(1);
  Random31();
  EXPECT_EQ(Random31(), static_cast<int32_t>(second & 0x7FFFFFFF));
}

TEST_F(RandomTest, BelowIsTheRemainderOfRandom31) {
  const int32_t bounds[] = {2, 3, 10, 1000, 0x7FFFFFFF};
  for (size_t i = 0; i < sizeof bounds / sizeof bounds[0]; ++i) {
    SetRandomSeed(12345);
    int32_t expected = Random31() % bounds[i];
    SetRandomSeed(12345);
    EXPECT_EQ(RandomBelow(bounds[i]), expected) << "row " << i;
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
