// PodVector: block growth, the placement of values by insertion, removal, resizing and rotation, zeroed new values.
#include "core/pod_vector.h"

#include "core/memory.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

using Ints = std::vector<int>;

// Each value equals the index it was added at, so a later order shows where every value came from.
// The number of adds also fixes the layout: 5 leave first index 1 with no room behind, while 6
// fill the six cells from first index 0.
void AddCount(PodVector<int>& v, int n) {
  for (int i = 0; i < n; ++i) v.Add(i);
}

// Reads through At from index 0 to count - 1, so the result is the same wherever the values sit in
// the block; the tests check FirstIndex and Capacity separately.
Ints Values(PodVector<int>& v) {
  Ints out;
  for (int i = 0; i < v.count; ++i) out.push_back(v.At(i));
  return out;
}

// Half-open: to is left out, and from >= to gives an empty list.
Ints Range(int from, int to) {
  Ints out;
  for (int i = from; i < to; ++i) out.push_back(i);
  return out;
}

// The rows straddle each change of rule for four-byte ints. 4 + 2 is the minimum of 6, and 5 + 2
// is the first to pass it. 1365 + 682 = 2047 cells still fit 8 KiB; 1366 + 683 = 2049 would not,
// so a fixed 2048 cells are added instead, giving 3414.
TEST(PodVectorGrow, HalfAgainAtLeastSixAndFixedStepsPast8KiB) {
  const struct {
    int n, cells;
  } cases[] = {{0, 6}, {1, 6}, {4, 6}, {5, 7}, {10, 15}, {1000, 1500}, {1365, 2047}, {1366, 3414}, {5000, 7048}};
  for (size_t row = 0; row < std::size(cases); ++row) {
    EXPECT_EQ(PodVector<int>::Grow(cases[row].n), cases[row].cells) << "row " << row;
  }
}

TEST(PodVectorLayout, AppendsFillTheBlockThenRecentreThenGrow) {
  PodVector<int> v;
  v.Add(0);
  EXPECT_EQ(v.Capacity(), 6);
  EXPECT_EQ(v.FirstIndex(), 1);
  for (int i = 1; i < 5; ++i) v.Add(i);
  EXPECT_EQ(v.FirstIndex(), 1);
  // Data is the start of the block, not the first value: it stays the same below although the
  // first index goes from 1 to 0.
  const int* block = v.Data();
  // Cells 1 to 5 are taken, so the sixth value fits only after the others move down into cell 0.
  // The seventh finds all six cells full and gets Grow(7) = 7 + 3 = 10.
  v.Add(5);
  EXPECT_EQ(v.Data(), block);
  EXPECT_EQ(v.Capacity(), 6);
  EXPECT_EQ(v.FirstIndex(), 0);
  v.Add(6);
  EXPECT_EQ(v.Capacity(), 10);
  EXPECT_EQ(v.FirstIndex(), 0);
  EXPECT_EQ(Values(v), Range(0, 7));
}

TEST(PodVectorLayout, InsertionPicksTheSideToMove) {
  // The adds and the removals at the back set up the free cells before the insertion. Five adds
  // leave one cell free in front; six adds and one removal leave one free behind, with first index
  // 0.
  struct Case {
    int adds, removedAtBack, index;
    Ints expected;
    int first, capacity;
  };
  const Case cases[] = {
      {5, 0, 3, {0, 1, 2, 9, 3, 4}, 0, 6},     // no room behind: the front moves down
      {5, 0, 1, {0, 9, 1, 2, 3, 4}, 0, 6},     // before the middle: the front moves down
      {3, 0, 2, {0, 1, 9, 2}, 1, 6},           // past the middle with room behind: the tail moves up
      {6, 1, 2, {0, 1, 9, 2, 3, 4}, 0, 6},     // no room in front: the tail moves up
      {6, 1, 0, {9, 0, 1, 2, 3, 4}, 0, 6},     // front without room: re-centred first
      {1, 0, -4, {9, 0}, 0, 6},                // front with room
      {6, 0, 3, {0, 1, 2, 9, 3, 4, 5}, 0, 10}, // full: the block grows at the back
      {0, 0, 7, {9}, 1, 6},                    // empty: appended
  };
  for (size_t row = 0; row < std::size(cases); ++row) {
    const Case& c = cases[row];
    PodVector<int> v;
    AddCount(v, c.adds);
    v.RemoveLastN(c.removedAtBack);
    // Indexes outside the range are accepted: -4 inserts in front and 7 on an empty vector
    // appends. The returned pointer must lead to the new value at its final place, after any move
    // or growth.
    EXPECT_EQ(*v.InsertAt(c.index, 9), 9) << "row " << row;
    EXPECT_EQ(Values(v), c.expected) << "row " << row;
    EXPECT_EQ(v.FirstIndex(), c.first) << "row " << row;
    EXPECT_EQ(v.Capacity(), c.capacity) << "row " << row;
  }
}

TEST(PodVectorLayout, FrontInsertionRecentresByAQuarterOfTheSpareCells) {
  PodVector<int> v;
  ASSERT_TRUE(v.TryResize(20));
  ASSERT_EQ(v.Capacity(), 30);
  ASSERT_EQ(v.FirstIndex(), 0);
  // No cell is free in front, so the 20 values move first. The spare is what remains once the new
  // value is counted: 30 - 20 - 1 = 9. They move to cell 3 and the new value takes cell 2.
  v.Prepend(9);
  EXPECT_EQ(v.FirstIndex(), 2);  // spare 9: 9 / 4 + 1, then one cell for the new value
  EXPECT_EQ(v.At(0), 9);
  EXPECT_EQ(v.At(20), 0);
}

TEST(PodVectorLayout, NewValuesAreZeroEvenInReusedCells) {
  PodVector<int> v;
  for (int i = 1; i <= 6; ++i) v.Add(-i);
  // Removal lowers the count but keeps the block, so the cells behind still hold old negative
  // values that the default insertions must overwrite.
  v.RemoveLastN(3);
  EXPECT_EQ(*v.AppendDefault(), 0);
  EXPECT_EQ(*v.InsertDefault(1), 0);
  // A null pointer still adds a value, a zero one, and the result points to it.
  EXPECT_NE(v.AddPtr(nullptr), nullptr);
  EXPECT_EQ(Values(v), (Ints{-1, 0, -2, -3, 0, 0}));
}

// Each argument is a cell of the vector itself, so its value must be taken before the block is
// replaced or its values move. In the Prepend, the values move up one cell to make room, and a
// late read of At(5) would find 55 instead of 66.
TEST(PodVectorLayout, AddingItsOwnValueAcrossGrowthStoresTheValue) {
  PodVector<int> v;
  for (int i = 1; i <= 6; ++i) v.Add(i * 11);
  ASSERT_EQ(v.count, v.Capacity());
  v.Add(v.At(0));
  v.Prepend(v.At(5));
  v.InsertAt(3, v.At(1));
  EXPECT_EQ(Values(v), (Ints{66, 11, 22, 11, 33, 44, 55, 66, 11}));
}

// Both ends of a range are inclusive, so {1, 1} removes one value. The first index tells which
// side moved: it rises when the front closed the gap and stays at 0 when the tail did.
TEST(PodVectorRemove, RangesMoveTheShorterSide) {
  struct Case {
    int from, to;
    Ints expected;
    int first;
  };
  const Case cases[] = {
      {1, 1, {0, 2, 3, 4, 5}, 1},    // one before, four after: the front moves up
      {4, 4, {0, 1, 2, 3, 5}, 0},    // four before, one after: the tail moves down
      {2, 2, {0, 1, 3, 4, 5}, 1},    // two before, three after: a + 1 < b fails, the front moves up
      {-2, 1, {2, 3, 4, 5}, 2},      // clamped range at the front advances first
      {4, 9, {0, 1, 2, 3}, 0},       // clamped range at the back moves nothing
  };
  for (size_t row = 0; row < std::size(cases); ++row) {
    const Case& c = cases[row];
    PodVector<int> v;
    AddCount(v, 6);
    ASSERT_EQ(v.FirstIndex(), 0);
    EXPECT_TRUE(v.RemoveRange(c.from, c.to)) << "row " << row;
    EXPECT_EQ(Values(v), c.expected) << "row " << row;
    EXPECT_EQ(v.FirstIndex(), c.first) << "row " << row;
  }
}

TEST(PodVectorRemove, EmptyRangeIsFalseAndEverythingClears) {
  PodVector<int> v;
  AddCount(v, 4);
  // A start past the end is an empty range, which changes nothing. The next call is clamped to
  // 0..3, which is the whole vector, and so gives up the block as well.
  EXPECT_FALSE(v.RemoveRange(3, 2));
  EXPECT_EQ(v.count, 4);
  EXPECT_TRUE(v.RemoveRange(-3, 7));
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.Data(), nullptr);
  EXPECT_EQ(v.Capacity(), 0);
  EXPECT_FALSE(v.RemoveFirst());
  EXPECT_FALSE(v.RemoveLast());
}

TEST(PodVectorSetCount, PlacesTheValuesInTheMiddleAndZeroesThem) {
  PodVector<int> v;
  v.Add(7);
  v.Add(8);
  // Old values are not kept: 7 and 8 are gone afterwards. The new block has twice the count, and
  // the values start at half of the spare cells, (20 - 10) / 2 = 5.
  v.SetCount(10);
  EXPECT_EQ(v.Capacity(), 20);
  EXPECT_EQ(v.FirstIndex(), 5);
  EXPECT_EQ(Values(v), Ints(10, 0));
  for (int i = 0; i < 10; ++i) v.At(i) = i + 1;
  // A smaller count reuses the 20 cells but places the values anew, at (20 - 4) / 2 = 8, and
  // clears them although those cells were just written.
  v.SetCount(4);
  EXPECT_EQ(v.Capacity(), 20);
  EXPECT_EQ(v.FirstIndex(), 8);
  EXPECT_EQ(Values(v), Ints(4, 0));
  v.SetCount(0);
  EXPECT_EQ(v.Data(), nullptr);
}

TEST(PodVectorResize, ShrinkingFarReleasesTheBlock) {
  PodVector<int> v;
  ASSERT_TRUE(v.TryResize(10000));
  EXPECT_EQ(v.Capacity(), 12048);
  for (int i = 0; i < 10; ++i) v.At(i) = i;
  // The ten kept values move to a block of Grow(10) = 15 cells and start at a quarter of the
  // spare, (15 - 10) / 4 = 1.
  ASSERT_TRUE(v.TryResize(10));
  EXPECT_EQ(v.Capacity(), 15);
  EXPECT_EQ(v.FirstIndex(), 1);
  EXPECT_EQ(Values(v), Range(0, 10));
}

// The released block is a new one, so the values past the kept ones would be whatever the
// heap left there: freed blocks of that size are first filled with 0xBD.
TEST(PodVectorResize, GrowingIntoAReleasedBlockZeroesTheNewValues) {
  PodVector<int> v;
  ASSERT_TRUE(v.TryResize(10000));
  for (int i = 0; i < 10; ++i) v.At(i) = i + 1;
  // Removing the values leaves the 12048-cell block in place, so it is the TryResize below that
  // moves to a small block while the count grows from 10 to 20.
  ASSERT_TRUE(v.RemoveRange(10, 9999));
  const size_t newBlockBytes = size_t(PodVector<int>::Grow(20)) * sizeof(int);
  void* dirty[16];
  // All the blocks are allocated before one is freed; freeing inside this loop could hand back the
  // same block each time and leave a single dirty one.
  for (void*& block : dirty) block = memset(malloc(newBlockBytes), 0xBD, newBlockBytes);
  for (void* block : dirty) free(block);
  ASSERT_TRUE(v.TryResize(20));
  ASSERT_EQ(v.Capacity(), PodVector<int>::Grow(20)) << "the slack was released";
  Ints expected = Range(1, 11);
  expected.resize(20, 0);
  EXPECT_EQ(Values(v), expected);
}

TEST(PodVectorResize, ShrinkingNearKeepsTheBlock) {
  PodVector<int> v;
  ASSERT_TRUE(v.TryResize(3000));
  int capacity = v.Capacity();
  const int* block = v.Data();
  // Grow(2000) is 4048 cells against the 5048 held, so the slack is too small to be worth a new
  // block, unlike the fall from 10000 to 10 above.
  ASSERT_TRUE(v.TryResize(2000));
  EXPECT_EQ(v.Capacity(), capacity);
  EXPECT_EQ(v.Data(), block);
  EXPECT_EQ(v.count, 2000);
}

TEST(PodVectorResize, GrowthInsideTheBlockZeroesTheNewValues) {
  PodVector<int> v;
  for (int i = 1; i <= 6; ++i) v.Add(-i);
  v.RemoveLastN(3);
  // The two values gained land on cells that still hold -4 and -5.
  ASSERT_TRUE(v.TryResize(5));
  EXPECT_EQ(Values(v), (Ints{-1, -2, -3, 0, 0}));
}

// The block grows but first + n would still pass its end: the values must move.
TEST(PodVectorResize, GrowthBeyondTheBlockMovesTheValuesAndZeroesTheRest) {
  PodVector<int> v;
  ASSERT_TRUE(v.TryResize(150));
  // Fills the 225 cells exactly. Removing 215 at the front then leaves ten values at the very end
  // of the block.
  ASSERT_TRUE(v.TryResize(225));
  ASSERT_EQ(v.Capacity(), 225);
  v.RemoveFirstN(215);
  ASSERT_EQ(v.FirstIndex(), 215);
  for (int i = 0; i < 10; ++i) v.At(i) = i + 100;
  // Grow(300) is 450 cells, but 215 + 300 = 515 passes that. The values go to a quarter of the
  // spare instead, (450 - 300) / 4 = 37.
  ASSERT_TRUE(v.TryResize(300));
  EXPECT_EQ(v.Capacity(), 450);
  EXPECT_EQ(v.FirstIndex(), 37);
  Ints expected = Range(100, 110);
  expected.resize(300, 0);
  EXPECT_EQ(Values(v), expected);
}

// The bytes no 32-bit process can have: both the roomy and the exact block are refused.
const int kImpossibleCount = 0x40000000;

TEST(PodVectorResize, TryResizeWithoutMemoryIsFalseAndKeepsTheVector) {
  PodVector<int> v;
  AddCount(v, 3);
  const int* block = v.Data();
  EXPECT_FALSE(v.TryResize(kImpossibleCount));
  EXPECT_EQ(v.count, 3);
  EXPECT_EQ(v.Data(), block);
  EXPECT_EQ(Values(v), Range(0, 3));
  // The exhausted state lives outside the vector, so it is cleared here to keep it from reaching
  // later tests in the same process.
  SetMemoryExhausted(false);
}

TEST(PodVectorResize, ResizeWithoutMemoryTakesTheOutOfMemoryPath) {
  // With no handler installed, Resize reports the failure by throwing, where TryResize returns
  // false. The handler is shared state and is put back below; EXPECT_THROW does not leave the test
  // on failure, so that line is reached.
  AllocationFailureHandler old = SetAllocationFailureHandler(nullptr);
  PodVector<int> v;
  EXPECT_THROW(v.Resize(kImpossibleCount), std::bad_alloc);
  SetAllocationFailureHandler(old);
  SetMemoryExhausted(false);
}

TEST(PodVectorRotate, RulesAndLayouts) {
  // The amount is taken modulo the count, and a negative one turns the other way: 7 acts as 2, and
  // 5 acts as 0 and returns false. INT_MIN has no positive int counterpart; its size, 2147483648,
  // leaves 3 modulo 5, so forward by INT_MIN is backward by 3. Without room in place, forward
  // rebuilds with Grow(5) = 7 cells and backward with 10, twice the count.
  struct Case {
    bool forward;
    int n;
    bool result;
    Ints expected;
    int first, capacity;
  };
  // Five values from five appends: six cells, first 1, no room behind, one cell in front.
  const Case cases[] = {
      {true, 5, false, {0, 1, 2, 3, 4}, 1, 6},    {true, 0, false, {0, 1, 2, 3, 4}, 1, 6},
      {true, 2, true, {2, 3, 4, 0, 1}, 0, 7},     {true, 7, true, {2, 3, 4, 0, 1}, 0, 7},
      {false, -2, true, {2, 3, 4, 0, 1}, 0, 7},   {false, 1, true, {4, 0, 1, 2, 3}, 0, 6},
      {true, -1, true, {4, 0, 1, 2, 3}, 0, 6},    {false, 2, true, {3, 4, 0, 1, 2}, 1, 10},
      {true, INT_MIN, true, {2, 3, 4, 0, 1}, 1, 10}, {false, INT_MIN, true, {3, 4, 0, 1, 2}, 0, 7},
  };
  for (size_t row = 0; row < std::size(cases); ++row) {
    const Case& c = cases[row];
    PodVector<int> v;
    AddCount(v, 5);
    EXPECT_EQ(c.forward ? v.RotateForward(c.n) : v.RotateBackward(c.n), c.result) << "row " << row;
    EXPECT_EQ(Values(v), c.expected) << "row " << row;
    EXPECT_EQ(v.FirstIndex(), c.first) << "row " << row;
    EXPECT_EQ(v.Capacity(), c.capacity) << "row " << row;
  }
}

TEST(PodVectorRotate, RoomBehindCopiesTheFrontValuesThere) {
  PodVector<int> v;
  AddCount(v, 3);
  const int* block = v.Data();
  // The values are in cells 1 to 3 with cells 4 and 5 free. 0 and 1 are copied there and the first
  // index advances by 2, so the value 2 never moves.
  EXPECT_TRUE(v.RotateForward(2));
  EXPECT_EQ(v.Data(), block);
  EXPECT_EQ(v.FirstIndex(), 3);
  EXPECT_EQ(Values(v), (Ints{2, 0, 1}));
}

TEST(PodVectorRotate, EmptyIsFalseAndOneValueIsTrue) {
  PodVector<int> v;
  EXPECT_FALSE(v.RotateForward(1));
  EXPECT_FALSE(v.RotateBackward(1));
  v.Add(4);
  // A single value returns true even for 0, although a longer vector returns false when the amount
  // comes to nothing.
  EXPECT_TRUE(v.RotateForward(0));
  EXPECT_TRUE(v.RotateBackward(3));
  EXPECT_EQ(Values(v), (Ints{4}));
}

// A vector that shrank inside a large block: the new block is far smaller than the old
// one, so its layout must come from its own size.
TEST(PodVectorRotate, RebuiltBlockIsLaidOutByItsOwnCapacity) {
  PodVector<int> back;
  ASSERT_TRUE(back.TryResize(1000));
  back.RemoveLastN(990);
  ASSERT_EQ(back.Capacity(), 1500);
  for (int i = 0; i < 10; ++i) back.At(i) = i;
  // First index 0 leaves no room in front, so a block of 20 cells is built and the values start at
  // (20 - 10) / 4 = 2. The same quarter taken from the old 1500 cells would be 372, far outside
  // the new block.
  EXPECT_TRUE(back.RotateBackward(1));
  EXPECT_EQ(back.Capacity(), 20);
  EXPECT_EQ(back.FirstIndex(), 2);
  EXPECT_EQ(Values(back), (Ints{9, 0, 1, 2, 3, 4, 5, 6, 7, 8}));

  PodVector<int> front;
  ASSERT_TRUE(front.TryResize(1000));
  ASSERT_TRUE(front.TryResize(1500));
  front.RemoveFirstN(1490);
  ASSERT_EQ(front.Capacity(), 1500);
  ASSERT_EQ(front.FirstIndex(), 1490);
  for (int i = 0; i < 10; ++i) front.At(i) = i;
  // The ten values end at cell 1499, so nothing is free behind them. The new block has Grow(10) =
  // 15 cells, with the first value at (15 - 10) / 4 = 1.
  EXPECT_TRUE(front.RotateForward(1));
  EXPECT_EQ(front.Capacity(), 15);
  EXPECT_EQ(front.FirstIndex(), 1);
  EXPECT_EQ(Values(front), (Ints{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
}

TEST(PodVectorMove, NoClampingAndTheValuesBetweenShift) {
  // MoveForward carries the value at from to position to, and MoveBackward carries the one at to
  // back to from; the values between shift by one to close the gap. An index outside the vector,
  // or equal indexes, returns false and changes nothing.
  struct Case {
    bool forward;
    int from, to;
    bool result;
    Ints expected;
  };
  const Case cases[] = {
      {true, 1, 3, true, {0, 2, 3, 1, 4}},   {false, 1, 3, true, {0, 3, 1, 2, 4}},
      {true, 0, 4, true, {1, 2, 3, 4, 0}},   {true, -1, 3, false, {0, 1, 2, 3, 4}},
      {false, 1, 5, false, {0, 1, 2, 3, 4}}, {true, 3, 3, false, {0, 1, 2, 3, 4}},
  };
  for (size_t row = 0; row < std::size(cases); ++row) {
    const Case& c = cases[row];
    PodVector<int> v;
    AddCount(v, 5);
    // With a free cell in front, index -1 names a real cell of the block, so a range check made
    // against the block and not the values would show up in the results.
    ASSERT_GT(v.FirstIndex(), 0);
    EXPECT_EQ(c.forward ? v.MoveForward(c.from, c.to) : v.MoveBackward(c.from, c.to), c.result) << "row " << row;
    EXPECT_EQ(Values(v), c.expected) << "row " << row;
  }
  PodVector<int> one;
  one.Add(1);
  EXPECT_FALSE(one.MoveForward(0, 0));
}

// The sign of the difference gives the order. The subtraction needs values close enough for the
// result to fit an int, as the small ones sorted here are.
int CompareInts(const void* left, const void* right) {
  return *static_cast<const int*>(left) - *static_cast<const int*>(right);
}

TEST(PodVectorValues, SortSwapReverseAndCopyOut) {
  PodVector<int> v;
  for (int value : {5, 3, 9, 1, 7}) v.Add(value);
  // Both bounds are inclusive: 3, 9, 1 become 1, 3, 9 while 5 and 7 stay put.
  v.SortRange(CompareInts, 1, 3);
  EXPECT_EQ(Values(v), (Ints{5, 1, 3, 9, 7}));
  v.Sort(CompareInts);
  EXPECT_EQ(Values(v), (Ints{1, 3, 5, 7, 9}));
  EXPECT_FALSE(v.Swap(2, 2));
  EXPECT_FALSE(v.Swap(0, 5));
  v.Reverse();
  EXPECT_EQ(Values(v), (Ints{9, 7, 5, 3, 1}));

  int cells[7];
  // The array is longer than the vector, and the fill marks the cells past the fifth so that a
  // copy running over the count would be seen.
  memset(cells, 0xbd, sizeof cells);
  v.CopyToArray(cells);
  EXPECT_EQ(Ints(cells, cells + 5), (Ints{9, 7, 5, 3, 1}));
  EXPECT_EQ(cells[5], int(0xbdbdbdbd));
}

TEST(PodVectorValues, TakeGivesZeroOutsideAndOwnedObjectsAreCopied) {
  PodVector<int> v;
  EXPECT_EQ(v.TakeRandom(), 0);
  // A null object adds nothing and returns null, unlike AddPtr, which adds a zero value.
  EXPECT_EQ(v.AddOwned(nullptr), nullptr);
  // The vector takes over the heap object and stores a copy of its value, so the test does not
  // delete it; the returned pointer is to the stored copy.
  EXPECT_EQ(*v.AddOwned(new int(4)), 4);
  EXPECT_EQ(*v.PrependOwned(new int(3)), 3);
  // Two values are held, so index 2 is just past the end: the result is 0 and nothing is removed.
  EXPECT_EQ(v.TakeAt(2), 0);
  EXPECT_EQ(v.TakeAt(1), 4);
  EXPECT_EQ(Values(v), (Ints{3}));
}

TEST(PodVectorValues, ForgetStorageLeavesTheBlockToItsNewOwner) {
  PodVector<int> v;
  AddCount(v, 3);
  const int* block = v.Data();
  v.ForgetStorage();
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.Data(), nullptr);
  EXPECT_EQ(v.Capacity(), 0);
  // The vector no longer knows the block, so the test must free it. This works because Data gave
  // the start of the allocation and not the first value in cell 1.
  free(const_cast<int*>(block));
}

TEST(PodVectorFatal, AtOutsideTheRangeNamesTheElementType) {
  // The test runs twice: the parent starts a child that enters this branch, then checks its exit
  // code and text. The return keeps a child whose call came back from starting a child of its own.
  if (InChildCase()) {
    PodVector<int> v;
    AddCount(v, 3);
    v.At(5);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Vector<int>[5]\r\nmax_index = 2");
}

TEST(PodVectorFatal, TakeFirstPtrIsUnsupported) {
  if (InChildCase()) {
    PodVector<int> v;
    v.TakeFirstPtr();
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_core\r\nLine: 4764");
}

TEST(PodVectorFatal, TakeLastPtrIsUnsupported) {
  if (InChildCase()) {
    PodVector<int> v;
    v.TakeLastPtr();
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_core\r\nLine: 4765");
}

TEST(PodVectorAdd, RepeatedOwnValueSurvivesRecentringAndGrowth) {
  PodVector<int> recentred;
  for (int value : {7, 8, 9, 10, 11}) recentred.Add(value);  // six cells, first 1: the next add re-centres
  // The value must be taken before the first move: once the others go down one cell, the cell that
  // held 7 holds 8.
  recentred.AddRepeated(recentred.At(0), 2);
  EXPECT_EQ(Values(recentred), (Ints{7, 8, 9, 10, 11, 7, 7}));

  PodVector<int> full;
  AddCount(full, 6);
  full.AddRepeated(full.At(5), 3);  // the block grows under the value
  EXPECT_EQ(Values(full), (Ints{0, 1, 2, 3, 4, 5, 5, 5, 5}));
}

TEST(PodVectorAdd, AddAllAndPrependAllOfItself) {
  PodVector<int> v;
  AddCount(v, 3);
  // The source grows as it is read, so the number to copy must be fixed at the start; a loop up to
  // the current count would not end.
  v.AddAll(v);
  EXPECT_EQ(Values(v), (Ints{0, 1, 2, 0, 1, 2}));
  PodVector<int> w;
  AddCount(w, 2);
  // Every value put in front also shifts the indexes of those still to be copied, yet the pair
  // must arrive in its original order.
  w.PrependAll(w);
  EXPECT_EQ(Values(w), (Ints{0, 1, 0, 1}));
}

}  // namespace
