// PtrVector: the pointer array's growth, re-centring and gap closing, ownership of element objects, rotations.
#include "core/ptr_vector.h"

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts live objects, so every test can prove the vector deleted what it owned.
struct Owned {
  // Goes up in the three constructors and down in the destructor, so at any moment it is the
  // number of objects in existence, temporaries included.
  static int live;
  // Zero marks an element the vector made by default, so tests give their own elements other
  // values where the difference matters.
  int value = 0;
  Owned() { ++live; }
  Owned(int v) : value(v) { ++live; }
  // Written out because an implicit copy constructor would not count, while the destructor of the
  // copy would still count down.
  Owned(const Owned& other) : value(other.value) { ++live; }
  // Assignment makes no new object, so the count stays as it is.
  Owned& operator=(const Owned& other) = default;
  ~Owned() { --live; }
};
int Owned::live = 0;

class PtrVectorTest : public testing::Test {
protected:
  // The counter is static and shared by the tests of one process; without the reset, a leak in one
  // test would fail the ones after it too.
  void SetUp() override { Owned::live = 0; }
  // Runs after the locals of the test body are destroyed, so the vectors have already released
  // their elements here. A positive count is a leak, a negative one an extra delete.
  void TearDown() override { EXPECT_EQ(Owned::live, 0) << "objects leaked or deleted twice"; }
};

}  // namespace

// The unnamed namespace is closed before this line and reopened after it, so the macro expands at
// global scope, where Owned can still be named without qualification.
VQ_ELEMENT_TYPE_NAME(Owned, "struct Owned")
VQ_ELEMENT_TYPE_NAME(PtrVector<int>, "class PtrVector<int>")

namespace {

// Add stores a copy: the temporary dies at the end of its statement, so afterwards the live count
// has grown by the number of values alone.
void Fill(PtrVector<Owned>& v, std::initializer_list<int> values) {
  for (int value : values) v.Add(Owned(value));
}

// Reads by index from 0, so the result does not depend on where the first element stands in the
// pointer array.
std::vector<int> Values(PtrVector<Owned>& v) {
  std::vector<int> out;
  for (int i = 0; i < v.count; ++i) out.push_back(v.At(i).value);
  return out;
}

// Takes the whole array, including the cells before the first element and behind the last.
// Comparing two snapshots therefore shows a write to any cell, used or not.
std::vector<void*> Cells(const PtrVector<Owned>& v) {
  return std::vector<void*>(v.Slots(), v.Slots() + v.Capacity());
}

using Ints = std::vector<int>;

struct ReserveRow {
  int shrunk;    // the count the vector shrank to from 3000 (4500 cells, first 750)
  int grown;     // the count it then grows to
  int capacity;  // the array afterwards
  int first;
};

// A vector that shrank below a quarter of its array gets a smaller one on its next growth,
// when it still needs more than 500 pointers; the figures are n + n/2 and (n/2)/2.
TEST_F(PtrVectorTest, GrowthAfterAFarShrinkTakesASmallerArray) {
  // The grown count is held against a quarter of 4500, which is 1125: 1124 gets a new array of
  // 1124 + 562 = 1686 cells with first 562 / 2 = 281, while 1125 keeps the old one. Likewise 500
  // keeps it and 501 does not, giving 501 + 250 = 751 and first 125.
  const ReserveRow rows[] = {
      {600, 700, 1050, 175},    {1000, 1124, 1686, 281}, {1000, 1125, 4500, 750},
      {400, 500, 4500, 750},    {400, 501, 751, 125},    {3000, 3001, 4500, 750},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    PtrVector<Owned> v;
    v.Resize(3000);
    ASSERT_EQ(v.Capacity(), 4500);
    ASSERT_EQ(v.FirstIndex(), 750);
    // Marks each element with its index, so that a pointer lost or misplaced on the way to the new
    // array shows up below.
    for (int k = 0; k < v.count; ++k) v.At(k).value = k;
    v.Resize(rows[i].shrunk);
    EXPECT_EQ(v.Capacity(), 4500) << "row " << i << ": shrinking keeps the array";
    v.Resize(rows[i].grown);
    EXPECT_EQ(v.Capacity(), rows[i].capacity) << "row " << i;
    EXPECT_EQ(v.FirstIndex(), rows[i].first) << "row " << i;
    ASSERT_EQ(v.count, rows[i].grown) << "row " << i;
    // The last survivor still carries its own index: the shrink cut from the end, and the growth
    // carried the old pointers over in order.
    EXPECT_EQ(v.At(rows[i].shrunk - 1).value, rows[i].shrunk - 1) << "row " << i;
    // A marked element here would mean that a cell left from before the shrink had been taken for
    // a live one.
    EXPECT_EQ(v.At(rows[i].grown - 1).value, 0) << "row " << i;
  }
}

TEST_F(PtrVectorTest, GrowthByAppendsGivesHalfAgainWithCentredFirst) {
  struct Growth {
    int capacity, first;
  };
  // With n the count that no longer fits, the array gets n + n/2 cells and first is (n/2)/2, both
  // in whole numbers. The growths come at n = 1, 2, 4, 7, 11, 17, 26 and 40; for 11 that is 11 + 5
  // = 16 cells and first 5/2 = 2.
  const Growth expected[] = {{1, 0}, {3, 0}, {6, 1}, {10, 1}, {16, 2}, {25, 4}, {39, 6}, {60, 10}};
  std::vector<Growth> seen;
  PtrVector<Owned> v;
  for (int i = 0; i < 60; ++i) {
    int before = v.Capacity();
    v.Add(Owned(i));
    // First is read straight after the growth, because a later append may re-centre the elements
    // within the same array.
    if (v.Capacity() != before) seen.push_back({v.Capacity(), v.FirstIndex()});
  }
  // Must stop the test on a mismatch, since the loop below uses the same row number in both lists.
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t row = 0; row < seen.size(); ++row) {
    EXPECT_EQ(seen[row].capacity, expected[row].capacity) << "growth " << row;
    EXPECT_EQ(seen[row].first, expected[row].first) << "growth " << row;
  }
  for (int i = 0; i < 60; ++i) EXPECT_EQ(v.At(i).value, i) << "index " << i;
}

TEST_F(PtrVectorTest, AppendWithoutRoomBehindRecentresBeforeGrowing) {
  PtrVector<Owned> v;
  Fill(v, {0, 1, 2, 3, 4});
  ASSERT_EQ(v.Capacity(), 6);
  ASSERT_EQ(v.FirstIndex(), 1);
  void* const* array = v.Slots();
  // The five elements fill cells 1 to 5 of 6, so the only free cell is in front and the pointers
  // have to move down by one.
  v.Add(Owned(5));
  // The address is the real proof that nothing was allocated; a new array could have the same
  // capacity.
  EXPECT_EQ(v.Slots(), array);
  EXPECT_EQ(v.Capacity(), 6);
  EXPECT_EQ(v.FirstIndex(), 0);
  EXPECT_EQ(Values(v), (Ints{0, 1, 2, 3, 4, 5}));
}

TEST_F(PtrVectorTest, RemovingAtEitherEndMovesNoPointer) {
  PtrVector<Owned> v;
  Fill(v, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Holds the pointers of the elements about to be deleted as well. They are compared as plain
  // addresses and must not be followed.
  std::vector<void*> cells = Cells(v);
  int first = v.FirstIndex();

  EXPECT_TRUE(v.RemoveRange(0, 0));
  // Removal at the front only steps first up by one; removal at the back, below, only lowers the
  // count. The vacated cells keep their old contents.
  EXPECT_EQ(v.FirstIndex(), first + 1);
  EXPECT_EQ(Cells(v), cells);

  EXPECT_TRUE(v.RemoveRange(v.count - 1, v.count - 1));
  EXPECT_EQ(v.FirstIndex(), first + 1);
  EXPECT_EQ(Cells(v), cells);
  EXPECT_EQ(Values(v), (Ints{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(PtrVectorTest, RemoveRangeClosesTheGapFromTheShorterSide) {
  struct Case {
    int from, to;
    Ints expected;
    // How far first moves: by the number removed when the gap is closed from the front, by 0 when
    // it is closed from the back.
    int firstShift;
  };
  // Both ends of the range are inclusive, so {1, 2} removes two elements. With equally many on
  // both sides, the back is the side that moves.
  const Case cases[] = {
      {1, 2, {0, 3, 4, 5, 6, 7}, 2},    // one before, five after: the front moves up
      {5, 6, {0, 1, 2, 3, 4, 7}, 0},    // five before, one after: the back moves down
      {2, 5, {0, 1, 6, 7}, 0},          // two before, two after: the back moves down
      {-3, 1, {2, 3, 4, 5, 6, 7}, 2},   // clamped to the front
      {6, 100, {0, 1, 2, 3, 4, 5}, 0},  // clamped to the back
  };
  for (size_t row = 0; row < std::size(cases); ++row) {
    PtrVector<Owned> v;
    Fill(v, {0, 1, 2, 3, 4, 5, 6, 7});
    int first = v.FirstIndex();
    EXPECT_TRUE(v.RemoveRange(cases[row].from, cases[row].to)) << "row " << row;
    EXPECT_EQ(Values(v), cases[row].expected) << "row " << row;
    EXPECT_EQ(v.FirstIndex(), first + cases[row].firstShift) << "row " << row;
    // The removed elements, and no others, were deleted.
    EXPECT_EQ(Owned::live, v.count) << "row " << row;
  }
}

TEST_F(PtrVectorTest, RemoveRangeOfEverythingFreesTheArray) {
  PtrVector<Owned> v;
  Fill(v, {0, 1, 2});
  // A range whose start lies behind its end is refused and leaves the vector as it was.
  EXPECT_FALSE(v.RemoveRange(2, 1));
  EXPECT_EQ(v.count, 3);
  // Clamped to 0 and 2, which covers all three elements. Removing everything gives up the pointer
  // array too, unlike a partial removal.
  EXPECT_TRUE(v.RemoveRange(-3, v.count + 3));
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.Slots(), nullptr);
  EXPECT_EQ(v.Capacity(), 0);
}

TEST_F(PtrVectorTest, InsertionWithRoomMostlyInFrontMovesTheFrontDown) {
  PtrVector<Owned> v;
  Fill(v, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ASSERT_EQ(v.Capacity(), 16);
  // Leaves five elements in cells 8 to 12 of 16: eight free cells in front, three behind.
  v.RemoveFirstN(6);
  ASSERT_EQ(v.FirstIndex(), 8);
  Owned* kept = &v.At(3);
  // The two pointers before the insertion point move from cells 8 and 9 to 7 and 8, and the new
  // element takes cell 9. The three behind it stay in place.
  v.InsertAt(2, Owned(40));
  EXPECT_EQ(v.FirstIndex(), 7);
  EXPECT_EQ(Values(v), (Ints{6, 7, 40, 8, 9, 10}));
  EXPECT_EQ(&v.At(4), kept);
}

TEST_F(PtrVectorTest, InsertionIntoAFullArrayGrowsAndMovesTheTail) {
  PtrVector<Owned> v;
  Fill(v, {0, 1, 2});
  ASSERT_EQ(v.Capacity(), 3);
  // Growth by insertion uses the same figures as by appending: for 4 elements, 4 + 2 = 6 cells and
  // first 1.
  v.InsertAt(1, Owned(10));
  EXPECT_EQ(v.Capacity(), 6);
  EXPECT_EQ(v.FirstIndex(), 1);
  EXPECT_EQ(Values(v), (Ints{0, 10, 1, 2}));
  // An index below 0 inserts at the front and one past the count at the end.
  v.InsertAt(-5, Owned(20));
  v.InsertAt(99, Owned(30));
  EXPECT_EQ(Values(v), (Ints{20, 0, 10, 1, 2, 30}));
}

TEST_F(PtrVectorTest, ElementAddressesSurviveGrowthAndRemovalOfOthers) {
  PtrVector<Owned> v;
  Owned* a = v.Add(Owned(1));
  Owned* b = v.Add(Owned(2));
  for (int i = 0; i < 40; ++i) v.Prepend(Owned(100 + i));
  // Removes 20 of the 40 prepended elements, leaving 20 in front of the first two, so these are
  // now the last two of 22.
  v.RemoveRange(0, 19);
  EXPECT_EQ(v.Last(), b);
  EXPECT_EQ(&v.At(v.count - 2), a);
}

TEST_F(PtrVectorTest, AddOwnedStoresTheObjectItself) {
  PtrVector<Owned> v;
  // A null pointer is handed back and adds no cell.
  EXPECT_EQ(v.AddOwned(nullptr), nullptr);
  EXPECT_EQ(v.PrependOwned(nullptr), nullptr);
  EXPECT_EQ(v.count, 0);
  Owned* back = new Owned(2);
  Owned* front = new Owned(1);
  EXPECT_EQ(v.AddOwned(back), back);
  EXPECT_EQ(v.PrependOwned(front), front);
  EXPECT_EQ(&v.At(0), front);
  EXPECT_EQ(&v.At(1), back);
  // Still two objects, so no copy was made. The vector owns them from here on and the test must
  // not delete them.
  EXPECT_EQ(Owned::live, 2);
}

TEST_F(PtrVectorTest, TakeFirstAndLastPtrHandTheObjectsOver) {
  PtrVector<Owned> v;
  EXPECT_EQ(v.TakeFirstPtr(), nullptr);
  EXPECT_EQ(v.TakeLastPtr(), nullptr);
  Fill(v, {1, 2, 3});
  Owned* a = &v.At(0);
  Owned* c = &v.At(2);
  int first = v.FirstIndex();
  Owned* taken = v.TakeFirstPtr();
  EXPECT_EQ(taken, a);
  EXPECT_EQ(v.FirstIndex(), first + 1);
  EXPECT_EQ(v.TakeLastPtr(), c);
  EXPECT_EQ(Values(v), (Ints{2}));
  // One element is left in the vector, yet three objects live: taking a pointer out passes the
  // duty to delete it to the caller.
  EXPECT_EQ(Owned::live, 3);
  delete a;
  delete c;
}

TEST_F(PtrVectorTest, ResizeShrinkDeletesButKeepsTheArray) {
  PtrVector<Owned> v;
  v.Resize(10);
  EXPECT_EQ(Owned::live, 10);
  void* const* array = v.Slots();
  int capacity = v.Capacity();
  v.Resize(4);
  EXPECT_EQ(Owned::live, 4);
  EXPECT_EQ(v.Slots(), array);
  EXPECT_EQ(v.Capacity(), capacity);
  // Zero is the exception to keeping the array: it is released together with the last elements.
  v.Resize(0);
  EXPECT_EQ(Owned::live, 0);
  EXPECT_EQ(v.Slots(), nullptr);
}

TEST_F(PtrVectorTest, SetCountGivesFreshDefaultElements) {
  PtrVector<Owned> v;
  Fill(v, {5, 6, 7});
  // Unlike Resize, this keeps none of the old elements, even when the new count is smaller: 5 and
  // 6 are replaced by defaults.
  v.SetCount(2);
  EXPECT_EQ(Values(v), (Ints{0, 0}));
  EXPECT_EQ(Owned::live, 2);
}

TEST_F(PtrVectorTest, AddAllAddRepeatedAndPrependAllKeepOrder) {
  PtrVector<Owned> v;
  PtrVector<Owned> other;
  Fill(v, {1});
  Fill(other, {8, 9});
  // The source keeps its own order in front, 8 then 9, not the reverse that prepending one by one
  // would give.
  v.PrependAll(other);
  EXPECT_EQ(Values(v), (Ints{8, 9, 1}));
  v.AddAll(other);
  EXPECT_EQ(Values(v), (Ints{8, 9, 1, 8, 9}));
  v.AddRepeated(Owned(4), 2);
  v.AddRepeated(Owned(5), 0);
  EXPECT_EQ(Values(v), (Ints{8, 9, 1, 8, 9, 4, 4}));
  PtrVector<Owned> empty;
  v.AddAll(empty);
  v.PrependAll(empty);
  EXPECT_EQ(v.count, 7);
}

TEST_F(PtrVectorTest, RotationsRebuildTheArrayCentred) {
  struct Case {
    bool forward;
    int n;
    bool result;
    Ints expected;
  };
  // The count of steps is taken modulo the size, so 6 steps over 4 elements equal 2. A full turn
  // of 4 still returns true, while zero and negative steps return false.
  const Case cases[] = {
      {true, 1, true, {1, 2, 3, 0}},  {false, 1, true, {3, 0, 1, 2}}, {true, 6, true, {2, 3, 0, 1}},
      {true, 4, true, {0, 1, 2, 3}},  {true, 0, false, {0, 1, 2, 3}}, {true, -1, false, {0, 1, 2, 3}},
      {false, -2, false, {0, 1, 2, 3}}, {false, 4, true, {0, 1, 2, 3}},
  };
  for (size_t row = 0; row < std::size(cases); ++row) {
    PtrVector<Owned> v;
    Fill(v, {0, 1, 2, 3});
    const Case& c = cases[row];
    EXPECT_EQ(c.forward ? v.RotateForward(c.n) : v.RotateBackward(c.n), c.result) << "row " << row;
    EXPECT_EQ(Values(v), c.expected) << "row " << row;
    if (c.result) {
      EXPECT_EQ(v.Capacity(), 6) << "row " << row;
      EXPECT_EQ(v.FirstIndex(), 1) << "row " << row;
    }
  }
  // A single element has nothing to rotate with, so even one step returns false.
  PtrVector<Owned> one;
  Fill(one, {7});
  EXPECT_FALSE(one.RotateForward(1));
  EXPECT_FALSE(one.RotateBackward(1));
}

TEST_F(PtrVectorTest, MovesClampTheirEndsAndShiftTheOthers) {
  struct Case {
    bool forward;
    int from, to;
    bool result;
    Ints expected;
  };
  // Forward takes the element at from and puts it at to; backward takes the one at to and puts it
  // at from. Those in between shift by one place. Ends out of range are clamped, -5 and 9 to 0 and
  // 4; without from < to nothing moves.
  const Case cases[] = {
      {true, 1, 3, true, {0, 2, 3, 1, 4}},  {false, 1, 3, true, {0, 3, 1, 2, 4}},
      {true, -5, 9, true, {1, 2, 3, 4, 0}}, {false, -5, 9, true, {4, 0, 1, 2, 3}},
      {true, 2, 2, false, {0, 1, 2, 3, 4}}, {false, 3, 1, false, {0, 1, 2, 3, 4}},
  };
  for (size_t row = 0; row < std::size(cases); ++row) {
    PtrVector<Owned> v;
    Fill(v, {0, 1, 2, 3, 4});
    const Case& c = cases[row];
    EXPECT_EQ(c.forward ? v.MoveForward(c.from, c.to) : v.MoveBackward(c.from, c.to), c.result) << "row " << row;
    EXPECT_EQ(Values(v), c.expected) << "row " << row;
  }
}

TEST_F(PtrVectorTest, SwapAndReverseExchangePointers) {
  PtrVector<Owned> v;
  Fill(v, {0, 1, 2, 3});
  Owned* a = &v.At(0);
  EXPECT_FALSE(v.Swap(1, 1));
  EXPECT_FALSE(v.Swap(-1, 2));
  EXPECT_FALSE(v.Swap(0, 4));
  v.Reverse();
  EXPECT_EQ(Values(v), (Ints{3, 2, 1, 0}));
  // The first object itself is now last, so the pointers changed places and no value was copied.
  EXPECT_EQ(&v.At(3), a);
}

// The comparator of a PtrVector sees the pointer cells, not the elements.
int CompareOwnedPointers(const void* left, const void* right) {
  const Owned* a = *static_cast<Owned* const*>(left);
  const Owned* b = *static_cast<Owned* const*>(right);
  // The difference cannot overflow for the small values used here.
  return a->value - b->value;
}

TEST_F(PtrVectorTest, SortComparatorReceivesPointersToElementPointers) {
  PtrVector<Owned> v;
  Fill(v, {5, 3, 9, 1, 7});
  Owned* nine = &v.At(2);
  // Both ends are inclusive: 3, 9, 1 at indexes 1 to 3 are sorted, while 5 and 7 outside the range
  // stay.
  v.SortRange(CompareOwnedPointers, 1, 3);
  EXPECT_EQ(Values(v), (Ints{5, 1, 3, 9, 7}));
  v.SortRange(CompareOwnedPointers, 3, 1);
  v.Sort(CompareOwnedPointers);
  EXPECT_EQ(Values(v), (Ints{1, 3, 5, 7, 9}));
  EXPECT_EQ(&v.At(4), nine);
}

TEST_F(PtrVectorTest, AssignFromCopiesIntoACentredArray) {
  PtrVector<Owned> source;
  Fill(source, {1, 2, 3, 4});
  PtrVector<Owned> copy;
  copy.AssignFrom(source);
  EXPECT_EQ(Values(copy), (Ints{1, 2, 3, 4}));
  EXPECT_EQ(copy.Capacity(), 6);
  EXPECT_EQ(copy.FirstIndex(), 1);
  // The elements are copies at other addresses, so both vectors can delete their own.
  EXPECT_NE(&copy.At(0), &source.At(0));

  PtrVector<Owned> empty;
  PtrVector<Owned> target;
  target.AssignFrom(empty);
  EXPECT_EQ(target.count, 0);
  EXPECT_EQ(target.Slots(), nullptr);
}

TEST_F(PtrVectorTest, VectorsOfVectorsCopyDeeply) {
  PtrVector<PtrVector<int>> outer;
  outer.AppendDefault()->Add(1);
  outer.AppendDefault()->AddRepeated(2, 3);
  PtrVector<PtrVector<int>> copy(outer);
  // Changed after the copy was made; a copy that shared its inner vectors would show 10 below.
  outer.At(0).At(0) = 10;
  EXPECT_EQ(copy.At(0).At(0), 1);
  EXPECT_EQ(copy.At(1).count, 3);
  copy = outer;
  EXPECT_EQ(copy.At(0).At(0), 10);
  // Makes the next line an assignment to itself, which must not delete the elements before they
  // are copied.
  PtrVector<PtrVector<int>>& same = copy;
  copy = same;
  EXPECT_EQ(copy.count, 2);
  EXPECT_EQ(copy.At(1).At(2), 2);
}

TEST_F(PtrVectorTest, TakeCopiesOutAndRemoves) {
  PtrVector<Owned> v;
  Fill(v, {1, 2, 3});
  EXPECT_EQ(v.TakeAt(1).value, 2);
  // Past the end it returns a default element and removes nothing.
  EXPECT_EQ(v.TakeAt(5).value, 0);
  EXPECT_EQ(Values(v), (Ints{1, 3}));
  EXPECT_EQ(Owned::live, 2);
}

TEST(PtrVectorIndex, TryAtGivesNullOutsideTheRange) {
  PtrVector<int> v;
  v.AddRepeated(7, 3);
  EXPECT_EQ(v.TryAt(-1), nullptr);
  EXPECT_EQ(v.TryAt(3), nullptr);
  EXPECT_EQ(*v.TryAt(2), 7);
}

TEST(PtrVectorIndex, AtOutsideTheRangeIsFatal) {
  // The body runs in two roles: in the child it makes the failing call, otherwise it starts the
  // child and checks how that ended.
  if (InChildCase()) {
    PtrVector<int> v;
    v.AddRepeated(0, 3);
    v.At(5);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  // The largest valid index is the count less one: 2 for three elements.
  EXPECT_EQ(r.fatalText, "Vector<int>[5]\r\nmax_index = 2");
}

TEST(PtrVectorIndex, SecondEntryAndStringElementsReportToo) {
  if (InChildCase()) {
    PtrVector<String> v;
    v.Add(String("a"));
    v.ElementAt(-1);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Vector<class String>[-1]\r\nmax_index = 0");
}

TEST(PtrVectorAssign, FromItselfKeepsTheElements) {
  PtrVector<String> v;
  v.Add(String("a"));
  v.Add(String("b"));
  // Emptying the target first would destroy the source as well, as they are the same vector.
  v.AssignFrom(v);
  ASSERT_EQ(v.count, 2);
  EXPECT_STREQ(v.At(0).TextA(), "a");
  EXPECT_STREQ(v.At(1).TextA(), "b");
}

}  // namespace
