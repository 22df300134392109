// Deque: the ring's growth around start, reuse of popped objects, removal by assignment, the unsupported operations.
#include "core/deque.h"

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {


// Counts live objects, so the tests can show that the ring recycles and finally deletes them.
struct Message {
  // Constructors add one and the destructor takes one away. Copy assignment leaves the count alone
  // because it creates no object, which is how the tests tell moved values from new objects.
  static int live;
  int value = 0;
  Message() { ++live; }
  Message(int v) : value(v) { ++live; }
  Message(const Message& other) : value(other.value) { ++live; }
  Message& operator=(const Message& other) = default;
  ~Message() { --live; }
};
int Message::live = 0;

class DequeTest : public testing::Test {
protected:
  // Starts from zero so that a failure in one test does not carry over into the next.
  void SetUp() override { Message::live = 0; }
  // Runs after the test body, when its local deques have been destroyed, so no Message may be
  // left. A count above zero is a leak, one below zero a second deletion.
  void TearDown() override { EXPECT_EQ(Message::live, 0) << "ring objects leaked or deleted twice"; }
};

}  // namespace

VQ_ELEMENT_TYPE_NAME(Message, "struct Message")

namespace {

using Ints = std::vector<int>;

// Appending fills ring cells freed by earlier pops before the ring grows; the helpers below depend
// on this to make a queue wrap.
void Push(Deque<Message>& d, std::initializer_list<int> values) {
  for (int value : values) d.Append(Message(value));
}

// The values in queue order, front first, whatever cell they lie in.
Ints Queue(Deque<Message>& d) {
  Ints out;
  for (int i = 0; i < d.count; ++i) out.push_back(d.At(i).value);
  return out;
}

// The values in cell order, including cells that hold popped objects outside the queue. Comparing
// this with Queue shows where the ring put something.
Ints Ring(const Deque<Message>& d) {
  const PtrVector<Message>& ring = d.Ring();
  Ints out;
  for (int i = 0; i < ring.count; ++i) {
    out.push_back(static_cast<const Message*>(ring.Slots()[ring.FirstIndex() + i])->value);
  }
  return out;
}

// Ring [a, b, c] holding the queue c, a, b from start 2 (a = 1, b = 2, c = 3).
void MakeFullRingFromStart2(Deque<Message>& d) {
  // The 7 and 8 only take up room: popping them moves start to 2, and the next two values go into
  // their cells.
  Push(d, {7, 8, 3});
  d.PopFront();
  d.PopFront();
  Push(d, {1, 2});
}

// The queue 0..n-1 in a full ring that wraps: start n/2, the last n/2 values in the ring's first cells.
void FillWrapped(Deque<Message>& d, int n) {
  int start = n / 2;
  // For n = 5, start is 2: two fillers and 0, 1, 2 fill five cells, the fillers are popped, and 3
  // and 4 take their place, giving the ring [3, 4, 0, 1, 2]. At least one real value is in the
  // queue before the pops when n is above 0, so the queue never empties on the way, which would
  // set start back to 0.
  for (int i = 0; i < start; ++i) d.Append(Message(-1));
  for (int v = 0; v < n - start; ++v) d.Append(Message(v));
  for (int i = 0; i < start; ++i) d.PopFront();
  for (int v = n - start; v < n; ++v) d.Append(Message(v));
}

// Half-open: to itself is not included, and equal bounds give an empty list.
Ints Range(int from, int to) {
  Ints out;
  for (int v = from; v < to; ++v) out.push_back(v);
  return out;
}

TEST_F(DequeTest, WalksOverAWrappedRingAtEverySize) {
  for (int n = 0; n <= 9; ++n) {
    Deque<Message> d;
    FillWrapped(d, n);
    ASSERT_EQ(d.Start(), n / 2) << "size " << n;
    // The later values must have reused the fillers' cells; a grown ring would not be the wrapped
    // one under test.
    ASSERT_EQ(d.Ring().count, n) << "size " << n;
    Ints forward, backward;
    Iterator it;
    for (Message* m = d.Begin(it); m != nullptr; m = d.Next(it)) forward.push_back(m->value);
    // End gives the last element itself, not a place past it, so the backward walk starts with a
    // usable pointer.
    for (Message* m = d.End(it); m != nullptr; m = d.Prev(it)) backward.push_back(m->value);
    EXPECT_EQ(forward, Range(0, n)) << "size " << n;
    EXPECT_EQ(backward, Ints(forward.rbegin(), forward.rend())) << "size " << n;
  }
}

TEST_F(DequeTest, RemovingEverySecondDuringAWalkOfAWrappedRing) {
  for (int n = 0; n <= 9; ++n) {
    Deque<Message> d;
    FillWrapped(d, n);
    Enumerator<Message> walk;
    walk.Start(d);
    Ints visited, kept;
    while (walk.MoveNext()) {
      // The value is read before the removal, because removal assigns other values into the ring's
      // objects and current may then hold a neighbour's value.
      int v = walk.current->value;
      visited.push_back(v);
      if (v % 2 == 0) EXPECT_TRUE(walk.RemoveCurrent()) << "size " << n;
      else kept.push_back(v);
    }
    // A removal may neither skip the element after it nor show one twice.
    EXPECT_EQ(visited, Range(0, n)) << "size " << n;
    EXPECT_EQ(Queue(d), kept) << "size " << n;
    EXPECT_EQ(d.Ring().count, n) << "size " << n << ": no ring object is freed";
    EXPECT_EQ(Message::live, n) << "size " << n;
  }
}

TEST_F(DequeTest, PopFrontOfEmptyIsFalseAndPoppingTheLastResetsStart) {
  Deque<Message> d;
  EXPECT_FALSE(d.PopFront());
  Push(d, {1, 2});
  EXPECT_TRUE(d.PopFront());
  EXPECT_EQ(d.Start(), 1);
  EXPECT_TRUE(d.PopFront());
  EXPECT_EQ(d.count, 0);
  // Start moves on with each pop but returns to 0 once the queue is empty. Both objects stay in
  // the ring for reuse.
  EXPECT_EQ(d.Start(), 0);
  EXPECT_FALSE(d.PopFront());
  EXPECT_EQ(d.Ring().count, 2);
}

TEST_F(DequeTest, PushAfterPopReusesThePoppedObject) {
  Deque<Message> d;
  Push(d, {1, 2, 3});
  Message* first = &d.At(0);
  d.PopFront();
  // The queue ends at the ring's last cell, so the push wraps to the cell just popped. The object
  // comes back without being reset, so callers of PushBack must set every field they rely on.
  Message* pushed = d.PushBack();
  EXPECT_EQ(pushed, first);
  EXPECT_EQ(pushed->value, 1);  // the recycled object still holds its former values
  pushed->value = 4;
  EXPECT_EQ(d.Ring().count, 3);
  EXPECT_EQ(Message::live, 3);
  EXPECT_EQ(Queue(d), (Ints{2, 3, 4}));
}

TEST_F(DequeTest, FullRingGrowsAfterStartWhenStartIsPastTheMiddle) {
  Deque<Message> d;
  MakeFullRingFromStart2(d);
  ASSERT_EQ(Ring(d), (Ints{1, 2, 3}));
  ASSERT_EQ(d.Start(), 2);
  ASSERT_EQ(Queue(d), (Ints{3, 1, 2}));
  // The new cell goes between the queue's last value in cell 1 and its first in cell 2. The 3
  // moves up one cell and start moves with it, so the queue order holds.
  d.Append(Message(9));
  EXPECT_EQ(Ring(d), (Ints{1, 2, 9, 3}));
  EXPECT_EQ(d.Start(), 3);
  EXPECT_EQ(Queue(d), (Ints{3, 1, 2, 9}));
}

TEST_F(DequeTest, FullRingGrowsBeforeStartWhenStartIsNearTheFront) {
  Deque<Message> d;
  Push(d, {0, 2, 3, 4});
  // Popping the 0 frees cell 0 and the 1 takes it, which makes the ring full with start at 1.
  d.PopFront();
  Push(d, {1});
  ASSERT_EQ(Ring(d), (Ints{1, 2, 3, 4}));
  ASSERT_EQ(d.Start(), 1);
  d.Append(Message(9));
  // The new cell again lies between the queue's end and its front: 1 stays in cell 0, 9 enters
  // cell 1, and start goes from 1 to 2.
  EXPECT_EQ(Ring(d), (Ints{1, 9, 2, 3, 4}));
  EXPECT_EQ(d.Start(), 2);
  EXPECT_EQ(Queue(d), (Ints{2, 3, 4, 1, 9}));
}

TEST_F(DequeTest, RemoveFirstAdvancesStartAndRemoveLastOnlyShortens) {
  Deque<Message> d;
  Push(d, {1, 2, 3, 4});
  EXPECT_TRUE(d.RemoveFirst());
  EXPECT_EQ(d.Start(), 1);
  EXPECT_TRUE(d.RemoveLast());
  EXPECT_EQ(d.Start(), 1);
  EXPECT_EQ(Queue(d), (Ints{2, 3}));
  EXPECT_EQ(d.Ring().count, 4);
  // Asking for more than the queue holds removes what is there and returns that number, here 2.
  // The queue is then empty, so start is 0 again.
  EXPECT_EQ(d.RemoveFirstN(5), 2);
  EXPECT_EQ(d.Start(), 0);
  EXPECT_FALSE(d.RemoveFirst());
  EXPECT_FALSE(d.RemoveLast());
}

TEST_F(DequeTest, RemoveRangeMovesValuesFromTheShorterSide) {
  struct Case {
    // Both ends are included and are cut to the queue's bounds: -1 to 1 removes the first two
    // values, 4 to 9 the last two.
    int from, to;
    Ints queue;
    int start;
  };
  // The queue 3..8 in the ring [6, 7, 8, 3, 4, 5] from start 3.
  const Case cases[] = {
      {1, 2, {3, 6, 7, 8}, 5},          // one before, three after: 3 moves back, start advances
      {3, 4, {3, 4, 5, 8}, 3},          // three before, one after: 8 moves forward
      {-1, 1, {5, 6, 7, 8}, 5},         // the front: start advances
      {4, 9, {3, 4, 5, 6}, 3},          // the back: nothing moves
      {0, 5, {}, 0},                    // everything: start back to 0
  };
  for (size_t row = 0; row < std::size(cases); ++row) {
    const Case& c = cases[row];
    Deque<Message> d;
    Push(d, {0, 1, 2, 3, 4, 5});
    // Start is now 3, so the next three values wrap into cells 0 to 2. In the first case 3 then
    // moves from cell 3 to cell 5; in the second, 8 moves from cell 2 to cell 0.
    d.RemoveFirstN(3);
    Push(d, {6, 7, 8});
    ASSERT_EQ(Ring(d), (Ints{6, 7, 8, 3, 4, 5}));
    EXPECT_TRUE(d.RemoveRange(c.from, c.to)) << "row " << row;
    EXPECT_EQ(Queue(d), c.queue) << "row " << row;
    EXPECT_EQ(d.Start(), c.start) << "row " << row;
    EXPECT_EQ(d.Ring().count, 6) << "row " << row;
  }
}

TEST_F(DequeTest, ReverseWorksAcrossTheWrap) {
  Deque<Message> d;
  MakeFullRingFromStart2(d);
  d.Append(Message(9));
  d.Reverse();
  // Values are exchanged between cells on both sides of the wrap while start stays where it was.
  EXPECT_EQ(Queue(d), (Ints{9, 2, 1, 3}));
  EXPECT_EQ(d.Start(), 3);
}

TEST_F(DequeTest, WalksTakesAndIndexAnswersFollowTheQueue) {
  Deque<Message> d;
  MakeFullRingFromStart2(d);
  Iterator it;
  EXPECT_EQ(d.Begin(it)->value, 3);
  EXPECT_EQ(d.Next(it)->value, 1);
  // Takes the element the walk stands on. The walk goes on with the one after it, so 2 is neither
  // skipped nor repeated.
  EXPECT_EQ(d.Take(it).value, 1);
  EXPECT_EQ(d.Next(it)->value, 2);
  EXPECT_EQ(d.Next(it), nullptr);
  EXPECT_EQ(d.Last()->value, 2);
  EXPECT_EQ(d.TryAt(2), nullptr);
  // An index outside the queue gives a default Message with value 0 here and does not end the
  // program as At does.
  EXPECT_EQ(d.TakeAt(7).value, 0);
  EXPECT_FALSE(d.MoveForward(0, 1));
  EXPECT_FALSE(d.MoveBackward(0, 1));
  EXPECT_EQ(Queue(d), (Ints{3, 2}));
}

TEST_F(DequeTest, OperationsThatAddNothingStayQuiet) {
  Deque<Message> d;
  Push(d, {1, 2});
  PtrVector<Message> empty;
  // AddAll, PrependAll, AddRepeated, AddOwned and KeepFirst end the program when they have work to
  // do, as the table below shows. With nothing to add or remove they must return first.
  d.AddAll(empty);
  d.PrependAll(empty);
  d.AddRepeated(Message(5), 0);
  EXPECT_EQ(d.AddOwned(nullptr), nullptr);
  EXPECT_EQ(d.KeepFirst(2), 0);
  // KeepLast does work on a deque: it drops values from the front and returns how many went.
  EXPECT_EQ(d.KeepLast(1), 1);
  EXPECT_EQ(Queue(d), (Ints{2}));
}

TEST_F(DequeTest, ClearDeletesTheRingAndForgetStorageLeavesIt) {
  Deque<Message> d;
  Push(d, {1, 2, 3});
  d.ForgetStorage();
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(d.Ring().count, 3);
  // The forgotten objects are still in the ring, so the push hands back the first one with its old
  // value. Clear, by contrast, deletes them.
  EXPECT_EQ(d.PushBack()->value, 1);
  d.Clear();
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(d.Ring().count, 0);
  EXPECT_EQ(Message::live, 0);
}

TEST(DequeIndex, AtChecksTheQueueCountNotTheRing) {
  // The test body runs twice: the parent starts a child, and in the child this branch makes the
  // call that should end the process. Coming back from it would miss the expected exit code.
  if (InChildCase()) {
    Deque<int> d;
    d.Append(1);
    d.Append(2);
    d.Append(3);
    d.PopFront();
    d.PopFront();
    // One value is left in a ring of three cells. Index 1 would pass a check against the ring, so
    // the reported max_index of 0 proves that the queue's count is used.
    d.At(1);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Vector<int>[1]\r\nmax_index = 0");
}

int CompareInts(const void* left, const void* right) {
  return *static_cast<const int*>(left) - *static_cast<const int*>(right);
}

struct Unsupported {
  // Also becomes the test's name, so it must be unique in the table and consist of letters and
  // digits.
  const char* name;
  void (*call)(Deque<int>&);
  // The number expected in the fatal text. Operations with the same number end at the same
  // reported place.
  int line;
};

// The arguments give each operation something to do on a queue of two. The lists for AddAll and
// PrependAll hold an element for that reason, since empty ones return quietly.
const Unsupported kUnsupported[] = {
    {"RotateForward", [](Deque<int>& d) { d.RotateForward(1); }, 4319},
    {"RotateBackward", [](Deque<int>& d) { d.RotateBackward(1); }, 4320},
    {"SetCount", [](Deque<int>& d) { d.SetCount(1); }, 4719},
    {"InsertDefault", [](Deque<int>& d) { d.InsertDefault(0); }, 4760},
    {"AppendDefault", [](Deque<int>& d) { d.AppendDefault(); }, 4760},
    {"Add", [](Deque<int>& d) { d.Add(1); }, 4760},
    {"AddPtr", [](Deque<int>& d) { d.AddPtr(nullptr); }, 4760},
    {"AddOwned", [](Deque<int>& d) { d.AddOwned(new int(1)); }, 4760},
    {"PrependOwned", [](Deque<int>& d) { d.PrependOwned(new int(1)); }, 4760},
    {"InsertAt", [](Deque<int>& d) { d.InsertAt(1, 1); }, 4760},
    {"InsertAtPtr", [](Deque<int>& d) { d.InsertAtPtr(1, nullptr); }, 4760},
    {"Prepend", [](Deque<int>& d) { d.Prepend(1); }, 4760},
    {"PrependPtr", [](Deque<int>& d) { d.PrependPtr(nullptr); }, 4760},
    {"AddAll", [](Deque<int>& d) { PtrVector<int> other; other.Add(1); d.AddAll(other); }, 4760},
    {"PrependAll", [](Deque<int>& d) { PtrVector<int> other; other.Add(1); d.PrependAll(other); }, 4760},
    {"TakeFirstPtr", [](Deque<int>& d) { d.TakeFirstPtr(); }, 4764},
    {"TakeLastPtr", [](Deque<int>& d) { d.TakeLastPtr(); }, 4765},
    {"Resize", [](Deque<int>& d) { d.Resize(5); }, 4786},
    {"TryResize", [](Deque<int>& d) { d.TryResize(5); }, 4786},
    {"AddRepeated", [](Deque<int>& d) { d.AddRepeated(1, 1); }, 4786},
    {"KeepFirst", [](Deque<int>& d) { d.KeepFirst(1); }, 4786},
    {"Sort", [](Deque<int>& d) { d.Sort(CompareInts); }, 4792},
    {"SortRange", [](Deque<int>& d) { d.SortRange(CompareInts, 0, 1); }, 4793},
    {"Swap", [](Deque<int>& d) { d.Swap(0, 1); }, 4794},
};

class DequeUnsupported : public testing::TestWithParam<Unsupported> {};

TEST_P(DequeUnsupported, EndsTheProgramWithItsLine) {
  if (InChildCase()) {
    Deque<int> d;
    d.Append(1);
    d.Append(2);
    // Expected not to return; the parent compares the exit code and the whole fatal text.
    GetParam().call(d);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_core\r\nLine: " + std::to_string(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(Queue, DequeUnsupported, testing::ValuesIn(kUnsupported),
                         [](const testing::TestParamInfo<Unsupported>& info) { return std::string(info.param.name); });

}  // namespace
