// The Collection and Vector contracts, run over every container kind with a counting element type.
#include "core/collection.h"

#include "core/array.h"
#include "core/deque.h"
#include "core/hash_table.h"
#include "core/list.h"
#include "core/pod_vector.h"
#include "core/ptr_vector.h"
#include "core/random.h"
#include "core/string_collections.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Counts its constructions and destructions and marks itself dead when destroyed, so that
// a container that copies, owns or destroys an element more or less than once shows up.
struct Counted {
  // Objects constructed and not yet destroyed. A second destruction of the same object pushes it
  // below the true number.
  static int live;
  static int constructed;
  static int destroyed;
  // Uses of an object that was destroyed or never constructed.
  static int faults;

  // An object is usable only while state equals kAlive exactly. Memory that was never constructed
  // is most unlikely to hold this pattern, so Check can tell it from a real object.
  static constexpr uint32_t kAlive = 0xA11CE5ED;
  static constexpr uint32_t kDead = 0xDEADDEAD;

  // Zero is also the value of a default element, and many tests rely on that: a Take that finds
  // nothing, or an add from a null pointer, is recognised by 0.
  int value = 0;
  uint32_t state = kAlive;

  Counted() { Born(); }
  Counted(int v) : value(v) { Born(); }
  // The source is checked, but its state is not copied; the new object starts as alive by its own
  // initializer. Declaring this constructor also suppresses an implicit move constructor, so moves
  // arrive here and count as copies.
  Counted(const Counted& other) : value(other.value) {
    Check(other);
    Born();
  }
  // The target must already be alive, so a container that assigns into raw storage instead of
  // constructing there raises faults. Assignment changes no other count, since no object begins or
  // ends.
  Counted& operator=(const Counted& other) {
    Check(*this);
    Check(other);
    value = other.value;
    return *this;
  }
  // The check comes before the state is marked dead. On a second destruction state is kDead, so
  // faults grows and live falls once too often.
  ~Counted() {
    Check(*this);
    state = kDead;
    --live;
    ++destroyed;
  }

  static void Reset() { live = constructed = destroyed = faults = 0; }

private:
  void Born() {
    ++live;
    ++constructed;
  }
  static void Check(const Counted& c) {
    if (c.state != kAlive) ++faults;
  }
};
int Counted::live = 0;
int Counted::constructed = 0;
int Counted::destroyed = 0;
int Counted::faults = 0;

VQ_ELEMENT_TYPE_NAME(Counted, "struct Counted")

namespace {

int ValueOf(const Counted& c) { return c.value; }
[[maybe_unused]] int ValueOf(int v) { return v; }
template <class E> E Make(int v) { return E(v); }

enum class Turn { Forward, Backward };

// One rotation case: a collection of 0..size-1, the rotation, its result and the order afterwards.
struct RotationRow {
  int size;
  Turn turn;
  int n;
  // The value the call returns, which is not the same as a changed order: a List turned 3 steps at
  // size 3 reports true though the order is as before.
  bool rotated;
  std::vector<int> order;
};

// Which end KeepFirst keeps.
enum class KeepFirstKeeps { Front, Back };

// How MoveForward and MoveBackward treat their indices.
enum class MoveRule { Clamped, Unclamped, Never };

// The element type comes from what First() returns, with the pointer removed. decltype leaves the
// expression unevaluated, so no container is built, and a kind need not publish a type name.
template <class C> struct ContainerOf {
  using Element = std::remove_pointer_t<decltype(std::declval<C&>().First())>;
};

// What a kind needs to say about itself; each kind below specialises KindTraits with:
//   kKeepFirst      the end that KeepFirst keeps
//   kResizable      Resize and what goes through it (TryResize, KeepFirst below count) are supported
//   Append(c, v)    puts the value v at the back
//   ObjectsHeld(c)  the element objects the collection keeps alive (more than count in a ring that recycles them)
//   Rotations()     its table of rotation cases (the kinds that rotate)
// and, for the indexed kinds:
//   kMoves            how MoveForward and MoveBackward treat their indices
//   Ascending         the Sort comparator of a sortable kind (a PtrVector's receives pointers to element pointers)
template <class C> struct KindTraits;

// A kind filled through Add, with the plain rules.
template <class C> struct AddableKind {
  static constexpr KeepFirstKeeps kKeepFirst = KeepFirstKeeps::Front;
  static constexpr bool kResizable = true;
  // The argument is a temporary that dies at the end of the statement, so the container must hold
  // a copy of its own.
  static void Append(C& c, int v) { c.Add(Make<typename ContainerOf<C>::Element>(v)); }
  static int ObjectsHeld(C& c) { return c.count; }
};

template <> struct KindTraits<List<Counted>> : AddableKind<List<Counted>> {
  // Steps are taken modulo the size, and a negative count turns the other way. INT_MIN means
  // 2147483648 steps backwards, which leaves 2 at size 3, and 2 steps back equal 1 step forward:
  // {1, 2, 0}. It cannot be negated as an int first, because INT_MIN has no positive counterpart.
  // A full turn still returns true; zero steps or fewer than two elements return false.
  static std::vector<RotationRow> Rotations() {
    return {
        {3, Turn::Forward, 1, true, {1, 2, 0}},   {3, Turn::Backward, 1, true, {2, 0, 1}},
        {3, Turn::Forward, 4, true, {1, 2, 0}},   {3, Turn::Forward, 3, true, {0, 1, 2}},
        {3, Turn::Forward, -1, true, {2, 0, 1}},  {3, Turn::Backward, -1, true, {1, 2, 0}},
        {3, Turn::Forward, -3, true, {0, 1, 2}},  {3, Turn::Forward, INT_MIN, true, {1, 2, 0}},
        {3, Turn::Backward, INT_MIN, true, {2, 0, 1}}, {5, Turn::Backward, 7, true, {3, 4, 0, 1, 2}},
        {3, Turn::Forward, 0, false, {0, 1, 2}},  {3, Turn::Backward, 0, false, {0, 1, 2}},
        {1, Turn::Forward, 1, false, {0}},        {1, Turn::Backward, 1, false, {0}},
        {0, Turn::Forward, 1, false, {}},
    };
  }
};

// Rotation cases and filling are inherited from List; the constant declared here hides the
// inherited one, so KeepFirst is expected to leave the last elements.
template <> struct KindTraits<KeepLastList<Counted>> : KindTraits<List<Counted>> {
  static constexpr KeepFirstKeeps kKeepFirst = KeepFirstKeeps::Back;
};

template <> struct KindTraits<Array<Counted>> : AddableKind<Array<Counted>> {
  static constexpr MoveRule kMoves = MoveRule::Clamped;
  static int Ascending(const void* a, const void* b) {
    return static_cast<const Counted*>(a)->value - static_cast<const Counted*>(b)->value;
  }
  // Stricter than a List: negative counts are refused, and a full turn returns false because
  // nothing would move. Counts above the size still wrap, so 4 at size 3 acts as 1.
  static std::vector<RotationRow> Rotations() {
    return {
        {3, Turn::Forward, 1, true, {1, 2, 0}},    {3, Turn::Backward, 1, true, {2, 0, 1}},
        {3, Turn::Forward, 4, true, {1, 2, 0}},    {5, Turn::Backward, 7, true, {3, 4, 0, 1, 2}},
        {3, Turn::Forward, 3, false, {0, 1, 2}},   {3, Turn::Forward, -1, false, {0, 1, 2}},
        {3, Turn::Backward, -1, false, {0, 1, 2}}, {3, Turn::Forward, 0, false, {0, 1, 2}},
        {1, Turn::Forward, 1, false, {0}},         {1, Turn::Backward, 1, false, {0}},
        {0, Turn::Forward, 1, false, {}},
    };
  }
};

template <> struct KindTraits<HashTable<Counted, int>> {
  static constexpr KeepFirstKeeps kKeepFirst = KeepFirstKeeps::Back;
  static constexpr bool kResizable = true;
  // The value doubles as its key, so distinct values get entries of their own. SizeIfNoBuckets
  // runs before each Set, and so has to leave a table that is already filled as it is.
  static void Append(HashTable<Counted, int>& c, int v) {
    c.SizeIfNoBuckets(20);
    c.Set(v, Counted(v));
  }
  static int ObjectsHeld(HashTable<Counted, int>& c) { return c.count; }
};

template <> struct KindTraits<PtrVector<Counted>> : AddableKind<PtrVector<Counted>> {
  static constexpr MoveRule kMoves = MoveRule::Clamped;
  static int Ascending(const void* a, const void* b) {
    return (*static_cast<Counted* const*>(a))->value - (*static_cast<Counted* const*>(b))->value;
  }
  // Negative counts are refused as in an Array, but a full turn reports true.
  static std::vector<RotationRow> Rotations() {
    return {
        {3, Turn::Forward, 1, true, {1, 2, 0}},   {3, Turn::Backward, 1, true, {2, 0, 1}},
        {3, Turn::Forward, 4, true, {1, 2, 0}},   {5, Turn::Backward, 7, true, {3, 4, 0, 1, 2}},
        {3, Turn::Forward, 3, true, {0, 1, 2}},   {3, Turn::Backward, 3, true, {0, 1, 2}},
        {3, Turn::Forward, -1, false, {0, 1, 2}}, {3, Turn::Backward, -1, false, {0, 1, 2}},
        {3, Turn::Forward, 0, false, {0, 1, 2}},  {1, Turn::Forward, 1, false, {0}},
        {1, Turn::Backward, 1, false, {0}},       {0, Turn::Forward, 1, false, {}},
    };
  }
};

template <> struct KindTraits<PodVector<int>> : AddableKind<PodVector<int>> {
  static constexpr MoveRule kMoves = MoveRule::Unclamped;
  static int Ascending(const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); }
  // Negative counts work here, including INT_MIN, while a multiple of the size in either direction
  // returns false. A single element is the exception: it reports true even for 0 steps.
  static std::vector<RotationRow> Rotations() {
    return {
        {3, Turn::Forward, 1, true, {1, 2, 0}},       {3, Turn::Backward, 1, true, {2, 0, 1}},
        {3, Turn::Forward, 4, true, {1, 2, 0}},       {5, Turn::Backward, 7, true, {3, 4, 0, 1, 2}},
        {3, Turn::Forward, -1, true, {2, 0, 1}},      {3, Turn::Backward, -1, true, {1, 2, 0}},
        {3, Turn::Forward, INT_MIN, true, {1, 2, 0}}, {3, Turn::Backward, INT_MIN, true, {2, 0, 1}},
        {3, Turn::Forward, 3, false, {0, 1, 2}},      {3, Turn::Forward, -3, false, {0, 1, 2}},
        {3, Turn::Forward, 0, false, {0, 1, 2}},      {1, Turn::Forward, 1, true, {0}},
        {1, Turn::Backward, 0, true, {0}},            {0, Turn::Forward, 1, false, {}},
    };
  }
};

// A queue: filled only at the back, everything that adds through InsertDefault or Resize is
// fatal, and popped objects stay in the ring for reuse until the deque is destroyed.
template <> struct KindTraits<Deque<Counted>> {
  // KeepFirst works only when it keeps everything.
  static constexpr KeepFirstKeeps kKeepFirst = KeepFirstKeeps::Front;
  // The typed tests read this to skip the KeepFirst cases that would have to shrink the deque.
  static constexpr bool kResizable = false;
  static constexpr MoveRule kMoves = MoveRule::Never;
  // Both ways in: odd values by Append, even ones filled into the object PushBack hands out.
  static void Append(Deque<Counted>& c, int v) {
    // A range alternates even and odd, so FillRange mixes both ways. The object from PushBack may
    // be a reused cell with an old value, so it has to be written.
    if (v % 2 != 0) c.Append(Counted(v));
    else c.PushBack()->value = v;
  }
  static int ObjectsHeld(Deque<Counted>& c) { return c.Ring().count; }
};

// Sizes on both sides of every kind's growth boundaries.
constexpr int kLargestSize = 13;

template <class E> std::vector<int> Forward(Collection<E>& c) {
  std::vector<int> values;
  Iterator it;
  for (E* e = c.Begin(it); e != nullptr; e = c.Next(it)) values.push_back(ValueOf(*e));
  return values;
}

template <class E> std::vector<int> Backward(Collection<E>& c) {
  std::vector<int> values;
  Iterator it;
  for (E* e = c.End(it); e != nullptr; e = c.Prev(it)) values.push_back(ValueOf(*e));
  return values;
}

std::vector<int> Range(int first, int end) {
  std::vector<int> values;
  for (int v = first; v < end; ++v) values.push_back(v);
  return values;
}

std::vector<int> Reversed(std::vector<int> values) { return {values.rbegin(), values.rend()}; }

template <class C> class CollectionContract : public testing::Test {
protected:
  using Traits = KindTraits<C>;
  using Element = typename ContainerOf<C>::Element;
  // False for PodVector<int>, whose elements carry no counters; the ownership checks are then left
  // out at compile time.
  static constexpr bool kCounted = std::is_same_v<Element, Counted>;

  void SetUp() override {
    Counted::Reset();
    // The tests seed the shared random generator, so its state is kept here and put back in
    // TearDown; otherwise a seed set in one test would carry over into the next.
    savedSeed_ = GetRandomState();
  }
  // The containers local to the test body are gone by now, so every counted object must be gone
  // too. A double destruction can cancel out a leak in the totals, but it still adds to faults,
  // which is why all three are compared.
  void TearDown() override {
    SetRandomSeed(savedSeed_);
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(Counted::constructed, Counted::destroyed);
    EXPECT_EQ(Counted::faults, 0);
  }

  static void FillValues(C& c, const std::vector<int>& values) {
    for (int v : values) Traits::Append(c, v);
  }
  static void FillRange(C& c, int n) { FillValues(c, Range(0, n)); }

  // Every element object is held once: as many live objects as the collection keeps (its
  // elements, and in a ring the spare cells), besides the test's own locals.
  static void ExpectOwnsItsElements(C& c, const std::string& where, int locals = 0) {
    // ObjectsHeld rather than count is the measure, because a ring keeps popped objects. locals is
    // subtracted for Counted objects that the test body itself still holds.
    if constexpr (kCounted) {
      EXPECT_GE(Traits::ObjectsHeld(c), c.count) << where;
      EXPECT_EQ(Counted::live - locals, Traits::ObjectsHeld(c)) << where;
    }
  }

private:
  uint64_t savedSeed_ = 0;
};

using CollectionKinds = testing::Types<List<Counted>, KeepLastList<Counted>, Array<Counted>, HashTable<Counted, int>,
                                       PtrVector<Counted>, PodVector<int>, Deque<Counted>>;
TYPED_TEST_SUITE(CollectionContract, CollectionKinds);

TYPED_TEST(CollectionContract, EmptyAnswers) {
  TypeParam c;
  Iterator it;
  EXPECT_EQ(c.First(), nullptr);
  EXPECT_EQ(c.Last(), nullptr);
  EXPECT_EQ(c.Random(), nullptr);
  EXPECT_EQ(c.Begin(it), nullptr);
  EXPECT_EQ(c.End(it), nullptr);
  EXPECT_FALSE(c.StartForward(it));
  EXPECT_EQ(c.Next(it), nullptr);
  EXPECT_FALSE(c.StartBackward(it));
  EXPECT_EQ(c.Prev(it), nullptr);
  EXPECT_FALSE(c.Remove(it));
  EXPECT_FALSE(c.RemoveFirst());
  EXPECT_FALSE(c.RemoveLast());
  EXPECT_EQ(c.RemoveFirstN(3), 0);
  EXPECT_EQ(c.RemoveLastN(3), 0);
  EXPECT_EQ(c.KeepFirst(2), 0);
  EXPECT_EQ(c.KeepLast(2), 0);
  // With nothing to take, Take and TakeRandom hand back a default element, so the result alone
  // cannot tell an empty collection from an element 0.
  EXPECT_EQ(ValueOf(c.TakeRandom()), 0);
  EXPECT_EQ(ValueOf(c.Take(it)), 0);
  EXPECT_EQ(c.count, 0);
}

TYPED_TEST(CollectionContract, WalksBothWaysAtEverySize) {
  for (int n = 0; n <= kLargestSize; ++n) {
    std::string where = "size " + std::to_string(n);
    TypeParam c;
    this->FillRange(c, n);
    EXPECT_EQ(c.count, n) << where;
    this->ExpectOwnsItsElements(c, where);
    EXPECT_EQ(Forward(c), Range(0, n)) << where;
    EXPECT_EQ(Backward(c), Reversed(Range(0, n))) << where;

    Enumerator<typename TestFixture::Element> forward;
    forward.Start(c);
    std::vector<int> seen;
    while (forward.MoveNext()) {
      seen.push_back(ValueOf(*forward.current));
      // IsAtLast must be true on the last element and on no earlier one: at n = 3 it reads false,
      // false, true.
      EXPECT_EQ(forward.IsAtLast(), static_cast<int>(seen.size()) == n) << where;
    }
    EXPECT_EQ(seen, Range(0, n)) << where;
    EXPECT_FALSE(forward.MoveNext()) << where << ": past the end stays there";

    auto backward = c.EnumerateBackward();
    seen.clear();
    while (backward.MovePrev()) seen.push_back(ValueOf(*backward.current));
    EXPECT_EQ(seen, Reversed(Range(0, n))) << where;

    if (n == 0) continue;
    EXPECT_EQ(ValueOf(*c.First()), 0) << where;
    EXPECT_EQ(ValueOf(*c.Last()), n - 1) << where;
  }
}

TYPED_TEST(CollectionContract, PeeksAndCurrentFollowTheWalk) {
  TypeParam c;
  this->FillRange(c, 4);
  Iterator it;
  // StartForward stands before the first element, unlike Begin, which already lands on it. So
  // Current is null while PeekNext sees 0.
  ASSERT_TRUE(c.StartForward(it));
  EXPECT_EQ(c.Current(it), nullptr);
  EXPECT_EQ(ValueOf(*c.PeekNext(it)), 0);
  EXPECT_EQ(c.PeekPrev(it), nullptr);
  c.Next(it);
  c.Next(it);
  EXPECT_EQ(ValueOf(*c.Current(it)), 1);
  EXPECT_EQ(ValueOf(*c.PeekNext(it)), 2);
  EXPECT_EQ(ValueOf(*c.PeekPrev(it)), 0);
  EXPECT_EQ(ValueOf(*c.Prev(it)), 0);
  EXPECT_EQ(c.Prev(it), nullptr);

  Iterator copy;
  c.End(it);
  copy = it;
  EXPECT_EQ(ValueOf(*c.Prev(copy)), 2) << "a copied iterator walks on its own";
  EXPECT_EQ(ValueOf(*c.Current(it)), 3);
  EXPECT_EQ(c.PeekNext(it), nullptr);
}

TYPED_TEST(CollectionContract, RemovingEverySecondDuringAWalkVisitsEachOnce) {
  for (int n = 0; n <= kLargestSize; ++n) {
    std::string where = "size " + std::to_string(n);
    TypeParam c;
    this->FillRange(c, n);
    Enumerator<typename TestFixture::Element> walk;
    walk.Start(c);
    std::vector<int> visited;
    std::vector<int> kept;
    // Removing the current element must leave the walk knowing its successor. At n = 5 the
    // elements 0, 2 and 4 are removed, yet all five are visited and {1, 3} stays.
    while (walk.MoveNext()) {
      int v = ValueOf(*walk.current);
      visited.push_back(v);
      if (v % 2 == 0) EXPECT_TRUE(walk.RemoveCurrent()) << where;
      else kept.push_back(v);
    }
    EXPECT_EQ(visited, Range(0, n)) << where;
    EXPECT_EQ(Forward(c), kept) << where;
    EXPECT_EQ(c.count, static_cast<int>(kept.size())) << where;
    this->ExpectOwnsItsElements(c, where);
  }
}

TYPED_TEST(CollectionContract, RemovingDuringABackwardWalk) {
  TypeParam c;
  this->FillRange(c, 7);
  auto walk = c.EnumerateBackward();
  std::vector<int> visited;
  while (walk.MovePrev()) {
    visited.push_back(ValueOf(*walk.current));
    // 6, 3 and 0 are removed, which covers the last, a middle and the first element in one
    // backward walk.
    if (ValueOf(*walk.current) % 3 == 0) {
      EXPECT_TRUE(walk.RemoveCurrent());
    }
  }
  EXPECT_EQ(visited, Reversed(Range(0, 7)));
  EXPECT_EQ(Forward(c), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_FALSE(walk.RemoveCurrent()) << "no current element after the walk";
}

TYPED_TEST(CollectionContract, TakeDuringAWalkBehavesAsRemove) {
  TypeParam c;
  this->FillRange(c, 5);
  Iterator it;
  c.Begin(it);
  c.Next(it);
  c.Next(it);
  // Take returns the element itself and removes it. The iterator then has no current element but
  // keeps its place between 1 and 3, so Next gives 3.
  auto taken = c.Take(it);
  EXPECT_EQ(ValueOf(taken), 2);
  EXPECT_EQ(c.Current(it), nullptr);
  EXPECT_EQ(ValueOf(*c.Next(it)), 3);
  EXPECT_EQ(Forward(c), (std::vector<int>{0, 1, 3, 4}));
}

TYPED_TEST(CollectionContract, RemoveWithoutCurrentIsFalse) {
  TypeParam c;
  this->FillRange(c, 3);
  Iterator it;
  c.StartForward(it);
  EXPECT_FALSE(c.Remove(it));
  c.Next(it);
  EXPECT_TRUE(c.Remove(it));
  EXPECT_FALSE(c.Remove(it)) << "the current element is gone";
  // This 0 is the default element, not the old first element, which the Remove above already took;
  // the remaining {1, 2} shows that nothing further went.
  EXPECT_EQ(ValueOf(c.Take(it)), 0);
  EXPECT_EQ(Forward(c), (std::vector<int>{1, 2}));
}

TYPED_TEST(CollectionContract, RemovalsAtBothEnds) {
  TypeParam c;
  this->FillRange(c, 8);
  EXPECT_TRUE(c.RemoveFirst());
  EXPECT_TRUE(c.RemoveLast());
  // The results are numbers removed. From 0 to 7, the single removals take 0 and 7, these two
  // calls take 1, 2 and then 6, which leaves 3, 4, 5.
  EXPECT_EQ(c.RemoveFirstN(2), 2);
  EXPECT_EQ(c.RemoveLastN(1), 1);
  EXPECT_EQ(Forward(c), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(c.RemoveFirstN(0), 0);
  EXPECT_EQ(c.RemoveFirstN(-2), 0);
  EXPECT_EQ(c.RemoveLastN(-2), 0);
  EXPECT_EQ(c.RemoveLastN(10), 3);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.First(), nullptr);
}

struct KeepRow {
  bool first;  // KeepFirst, else KeepLast
  int n;
  int removed;
  std::vector<int> front;  // what is left when the front is kept
  std::vector<int> back;   // what is left when the back is kept (both the same for KeepLast)
};

TYPED_TEST(CollectionContract, KeepFirstAndKeepLast) {
  const KeepRow rows[] = {
      {true, 2, 3, {0, 1}, {3, 4}},
      {true, 5, 0, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
      {true, 9, 0, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
      {true, 0, 5, {}, {}},
      {false, 2, 3, {3, 4}, {3, 4}},
      {false, 7, 0, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
      {false, 0, 5, {}, {}},
  };
  const int filled = 5;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    // KeepFirst below count goes through Resize.
    if (!TestFixture::Traits::kResizable && rows[i].first && rows[i].n < filled) continue;
    TypeParam c;
    this->FillRange(c, filled);
    int removed = rows[i].first ? c.KeepFirst(rows[i].n) : c.KeepLast(rows[i].n);
    EXPECT_EQ(removed, rows[i].removed) << "row " << i;
    // KeepFirst does not keep the front in every kind: KeepLastList and HashTable expect the back,
    // so keeping 2 leaves {0, 1} in an Array but {3, 4} in a HashTable. KeepLast is expected to
    // keep the back everywhere.
    bool front = rows[i].first && TestFixture::Traits::kKeepFirst == KeepFirstKeeps::Front;
    EXPECT_EQ(Forward(c), front ? rows[i].front : rows[i].back) << "row " << i;
    this->ExpectOwnsItsElements(c, "row " + std::to_string(i));
  }
}

TYPED_TEST(CollectionContract, CopyToArrayStopsAtCount) {
  using Element = typename TestFixture::Element;
  TypeParam c;
  this->FillRange(c, 4);
  // The cells already hold live objects before the copy; the two extra ones with -1 show whether
  // it writes past count.
  std::vector<Element> cells(6, Make<Element>(-1));
  c.CopyToArray(cells.data());
  std::vector<int> values;
  for (const Element& e : cells) values.push_back(ValueOf(e));
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, -1, -1}));
}

TYPED_TEST(CollectionContract, RandomPicksTheDrawnIndex) {
  TypeParam c;
  this->FillRange(c, 9);
  for (uint64_t seed = 1; seed < 40; ++seed) {
    // Drawing once by hand and reseeding predicts the element. Random must therefore make the same
    // draw below count and use it as an index in walk order.
    SetRandomSeed(seed);
    int drawn = RandomBelow(9);
    SetRandomSeed(seed);
    EXPECT_EQ(ValueOf(*c.Random()), drawn) << "seed " << seed;
  }
  SetRandomSeed(77);
  int index = RandomBelow(9);
  SetRandomSeed(77);
  EXPECT_EQ(ValueOf(c.TakeRandom()), index);
  std::vector<int> rest = Range(0, 9);
  rest.erase(rest.begin() + index);
  EXPECT_EQ(Forward(c), rest);
  this->ExpectOwnsItsElements(c, "after TakeRandom");
}

TYPED_TEST(CollectionContract, RandomOfOneElementDoesNotDraw) {
  TypeParam c;
  this->FillRange(c, 1);
  SetRandomSeed(5);
  EXPECT_EQ(c.Random(), c.First());
  EXPECT_EQ(ValueOf(c.TakeRandom()), 0);
  // The state still equals the seed 5, so picking from a single element used no random number, in
  // Random or in TakeRandom.
  EXPECT_EQ(GetRandomState(), 5u);
  EXPECT_EQ(c.count, 0);
}

// The kinds filled through Add and its family; they are also the kinds that rotate.
template <class C> class AddContract : public CollectionContract<C> {};
template <class C> class RotationContract : public CollectionContract<C> {};
using AddableKinds =
    testing::Types<List<Counted>, KeepLastList<Counted>, Array<Counted>, PtrVector<Counted>, PodVector<int>>;
TYPED_TEST_SUITE(AddContract, AddableKinds);
TYPED_TEST_SUITE(RotationContract, AddableKinds);

TYPED_TEST(AddContract, AddFamily) {
  using Element = typename TestFixture::Element;
  TypeParam c;
  Element one = Make<Element>(1);
  EXPECT_EQ(ValueOf(*c.Add(one)), 1);
  EXPECT_EQ(ValueOf(*c.AddPtr(nullptr)), 0) << "a null pointer adds a default element";
  EXPECT_EQ(c.AddOwned(nullptr), nullptr);
  // The collection takes over the new object and has to delete it; the test does not, and the live
  // count afterwards would show it.
  EXPECT_EQ(ValueOf(*c.AddOwned(new Element(Make<Element>(2)))), 2);
  c.AddRepeated(one, 0);
  c.AddRepeated(one, -1);
  c.AddRepeated(Make<Element>(3), 2);
  EXPECT_EQ(ValueOf(*c.Prepend(Make<Element>(4))), 4);
  EXPECT_EQ(ValueOf(*c.PrependPtr(nullptr)), 0);
  EXPECT_EQ(c.PrependOwned(nullptr), nullptr);
  EXPECT_EQ(ValueOf(*c.PrependOwned(new Element(Make<Element>(5)))), 5);
  EXPECT_EQ(Forward(c), (std::vector<int>{5, 0, 4, 1, 0, 2, 3, 3}));
  // The 1 stands for the local named one, which is alive alongside the eight elements.
  this->ExpectOwnsItsElements(c, "after the adds", 1);
}

TYPED_TEST(AddContract, AddAllAndPrependAllKeepTheOtherOrder) {
  using Element = typename TestFixture::Element;
  TypeParam c;
  this->FillValues(c, {3});
  TypeParam same;
  this->FillValues(same, {1, 2});
  // The other collection goes in as a block: adding its elements one at a time at the front would
  // give {2, 1, 3}.
  c.PrependAll(same);
  EXPECT_EQ(Forward(c), (std::vector<int>{1, 2, 3}));
  List<Element> list;
  list.Add(Make<Element>(4));
  list.Add(Make<Element>(5));
  c.AddAll(list);
  c.PrependAll(list);
  EXPECT_EQ(Forward(c), (std::vector<int>{4, 5, 1, 2, 3, 4, 5}));
  TypeParam empty;
  c.AddAll(empty);
  c.PrependAll(empty);
  EXPECT_EQ(c.count, 7);
  EXPECT_EQ(Forward(same), (std::vector<int>{1, 2})) << "the other collection is only read";
}

TYPED_TEST(RotationContract, Rotations) {
  std::vector<RotationRow> rows = TestFixture::Traits::Rotations();
  for (size_t i = 0; i < rows.size(); ++i) {
    TypeParam c;
    this->FillRange(c, rows[i].size);
    bool rotated = rows[i].turn == Turn::Forward ? c.RotateForward(rows[i].n) : c.RotateBackward(rows[i].n);
    EXPECT_EQ(rotated, rows[i].rotated) << "row " << i;
    EXPECT_EQ(Forward(c), rows[i].order) << "row " << i;
    // A walk backwards uses the other links of a list, so a rotation that mends one direction
    // alone is caught here.
    EXPECT_EQ(Backward(c), Reversed(rows[i].order)) << "row " << i << ": the links agree";
    this->ExpectOwnsItsElements(c, "row " + std::to_string(i));
  }
}

TYPED_TEST(CollectionContract, ClearDestroysEverything) {
  TypeParam c;
  this->FillRange(c, kLargestSize);
  c.Clear();
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.First(), nullptr);
  // A deque may still hold spare cells after Clear, so live objects are compared with ObjectsHeld
  // rather than with zero; destroying the deque has to release them.
  this->ExpectOwnsItsElements(c, "after Clear");
}

// A linked kind's walk position is a node or entry address, no index to measure.
template <class C> class LinkedContract : public CollectionContract<C> {};
using LinkedKinds = testing::Types<List<Counted>, KeepLastList<Counted>, HashTable<Counted, int>>;
TYPED_TEST_SUITE(LinkedContract, LinkedKinds);

TYPED_TEST(LinkedContract, ProgressIsZero) {
  TypeParam c;
  this->FillRange(c, 3);
  Enumerator<typename TestFixture::Element> walk;
  walk.Start(c);
  EXPECT_EQ(walk.Progress(), 0.0);
  while (walk.MoveNext()) EXPECT_EQ(walk.Progress(), 0.0) << ValueOf(*walk.current);
}

// The indexed kinds.
template <class C> class VectorContract : public CollectionContract<C> {};

using VectorKinds = testing::Types<Array<Counted>, PtrVector<Counted>, PodVector<int>, Deque<Counted>>;
TYPED_TEST_SUITE(VectorContract, VectorKinds);

std::string IteratorText(const Iterator& it) {
  return std::to_string(it.cur) + "," + std::to_string(it.next) + "," + std::to_string(it.prev);
}

TYPED_TEST(VectorContract, IteratorPositions) {
  TypeParam c;
  this->FillRange(c, 4);
  Iterator it;
  c.StartForward(it);
  EXPECT_EQ(IteratorText(it), "-1,0,-1");
  c.StartBackward(it);
  // A backward start has no current element; prev names the last index, 3, and next the count, 4.
  EXPECT_EQ(IteratorText(it), "-1,4,3");
  c.Begin(it);
  EXPECT_EQ(IteratorText(it), "0,1,-1");
  c.End(it);
  // On the last index next is INT_MAX, marking that there is no following element; stepping there
  // makes it cur and sets both neighbours to -1.
  EXPECT_EQ(IteratorText(it), "3,2147483647,2");
  EXPECT_EQ(c.Next(it), nullptr);
  EXPECT_EQ(IteratorText(it), "2147483647,-1,-1") << "past the end no step leads back";
  c.Begin(it);
  c.Next(it);
  EXPECT_EQ(IteratorText(it), "1,2,0");
  EXPECT_TRUE(c.Remove(it));
  // After the removal the following element slides into index 1, so next must be 1 rather than 2,
  // or the walk would miss it. The Take below reads 2 there and leaves the same positions.
  EXPECT_EQ(IteratorText(it), "-1,1,0");
  c.Next(it);
  EXPECT_EQ(ValueOf(c.Take(it)), 2);
  EXPECT_EQ(IteratorText(it), "-1,1,0");
}

// Past an end, further steps either way give null; they used to step back past the last element.
TYPED_TEST(VectorContract, PastAnEndEveryStepIsNull) {
  TypeParam c;
  this->FillRange(c, 4);
  Iterator it;
  c.End(it);
  EXPECT_EQ(c.Next(it), nullptr);
  EXPECT_EQ(c.Prev(it), nullptr);
  EXPECT_EQ(c.Next(it), nullptr);
  EXPECT_EQ(c.Current(it), nullptr);
  c.Begin(it);
  EXPECT_EQ(c.Prev(it), nullptr);
  EXPECT_EQ(c.Next(it), nullptr);
  EXPECT_EQ(c.Prev(it), nullptr);
  Enumerator<typename TestFixture::Element> walk;
  walk.Start(c);
  while (walk.MoveNext()) {
  }
  EXPECT_FALSE(walk.MovePrev());
  EXPECT_FALSE(walk.MoveNext());
  EXPECT_EQ(Forward(c), Range(0, 4));
}

TYPED_TEST(VectorContract, TryAtAndTakeAtOutsideTheRange) {
  TypeParam c;
  this->FillRange(c, 3);
  const int outside[] = {-1, 3, INT_MIN, INT_MAX};
  for (size_t i = 0; i < sizeof outside / sizeof outside[0]; ++i) {
    EXPECT_EQ(c.TryAt(outside[i]), nullptr) << "row " << i;
    EXPECT_EQ(ValueOf(c.TakeAt(outside[i])), 0) << "row " << i;
    EXPECT_FALSE(c.RemoveAt(outside[i])) << "row " << i;
  }
  EXPECT_EQ(c.count, 3);
  EXPECT_EQ(ValueOf(c.At(2)), 2);
  EXPECT_EQ(&c.ElementAt(1), &c.At(1));
  EXPECT_EQ(ValueOf(c.TakeAt(1)), 1);
  EXPECT_EQ(Forward(c), (std::vector<int>{0, 2}));
}

struct RangeRow {
  int first;
  // Inclusive, so {1, 2} removes two elements and {3, 3} removes one.
  int last;
  bool removed;
  std::vector<int> order;
};

TYPED_TEST(VectorContract, RemoveRange) {
  const RangeRow rows[] = {
      {5, 2, false, {0, 1, 2, 3, 4, 5}}, {-3, 9, true, {}},           {0, 5, true, {}},
      {1, 2, true, {0, 3, 4, 5}},        {-3, 0, true, {1, 2, 3, 4, 5}}, {4, 99, true, {0, 1, 2, 3}},
      {6, 8, false, {0, 1, 2, 3, 4, 5}}, {-5, -1, false, {0, 1, 2, 3, 4, 5}}, {3, 3, true, {0, 1, 2, 4, 5}},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    TypeParam c;
    this->FillRange(c, 6);
    // Bounds are clamped before removal: -3 to 0 takes index 0 alone and 4 to 99 takes 4 and 5. A
    // range with no index inside, or with first behind last, returns false.
    EXPECT_EQ(c.RemoveRange(rows[i].first, rows[i].last), rows[i].removed) << "row " << i;
    EXPECT_EQ(Forward(c), rows[i].order) << "row " << i;
    this->ExpectOwnsItsElements(c, "row " + std::to_string(i));
  }
}

// The indexed kinds that insert, sort, swap, resize and set their count: all but the queue.
template <class C> class ReshapeContract : public CollectionContract<C> {};
using ReshapeableKinds = testing::Types<Array<Counted>, PtrVector<Counted>, PodVector<int>>;
TYPED_TEST_SUITE(ReshapeContract, ReshapeableKinds);

struct InsertRow {
  int at;
  std::vector<int> order;
};

TYPED_TEST(ReshapeContract, InsertClampsItsIndex) {
  using Element = typename TestFixture::Element;
  const InsertRow rows[] = {
      {0, {9, 0, 1, 2}}, {1, {0, 9, 1, 2}}, {3, {0, 1, 2, 9}}, {8, {0, 1, 2, 9}}, {-2, {9, 0, 1, 2}},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    TypeParam c;
    this->FillRange(c, 3);
    // Indices outside are clamped: 8 inserts at the end and -2 at the front.
    EXPECT_EQ(ValueOf(*c.InsertAt(rows[i].at, Make<Element>(9))), 9) << "row " << i;
    EXPECT_EQ(Forward(c), rows[i].order) << "row " << i;
    TypeParam d;
    this->FillRange(d, 3);
    EXPECT_EQ(ValueOf(*d.InsertDefault(rows[i].at)), 0) << "row " << i;
    EXPECT_EQ(ValueOf(*d.InsertAtPtr(rows[i].at, nullptr)), 0) << "row " << i;
    // InsertDefault and the null InsertAtPtr add one default element each, so 3 becomes 5 at any
    // index.
    EXPECT_EQ(d.count, 5) << "row " << i;
  }
  TypeParam e;
  EXPECT_EQ(ValueOf(*e.AppendDefault()), 0);
  EXPECT_EQ(e.count, 1);
}

TYPED_TEST(VectorContract, Reverse) {
  for (int n = 0; n <= 6; ++n) {
    TypeParam c;
    this->FillRange(c, n);
    c.Reverse();
    EXPECT_EQ(Forward(c), Reversed(Range(0, n))) << "size " << n;
    this->ExpectOwnsItsElements(c, "size " + std::to_string(n));
  }
}

TYPED_TEST(ReshapeContract, Swap) {
  TypeParam c;
  this->FillRange(c, 4);
  // Equal indices, a negative one and one equal to count return false. The final order differs by
  // a single exchange, so the refused calls changed nothing.
  EXPECT_FALSE(c.Swap(1, 1));
  EXPECT_FALSE(c.Swap(-1, 2));
  EXPECT_FALSE(c.Swap(0, 4));
  EXPECT_TRUE(c.Swap(0, 2));
  EXPECT_EQ(Forward(c), (std::vector<int>{2, 1, 0, 3}));
}

struct MoveRow {
  int from;
  int to;
  bool clampedMoved;  // the result when the indices are clamped
  // Result of MoveForward: the element at from goes to to and those between close up, so 1 to 3
  // gives {0, 2, 3, 1, 4}.
  std::vector<int> forward;
  // MoveBackward uses the same pair the other way, the element at to going to from: {0, 3, 1, 2,
  // 4}.
  std::vector<int> backward;
};

TYPED_TEST(VectorContract, MoveForwardAndBackward) {
  const std::vector<int> unchanged = {0, 1, 2, 3, 4};
  const MoveRow rows[] = {
      {1, 3, true, {0, 2, 3, 1, 4}, {0, 3, 1, 2, 4}},
      {0, 4, true, {1, 2, 3, 4, 0}, {4, 0, 1, 2, 3}},
      {-2, 1, true, {1, 0, 2, 3, 4}, {1, 0, 2, 3, 4}},
      {3, 9, true, {0, 1, 2, 4, 3}, {0, 1, 2, 4, 3}},
      {2, 2, false, unchanged, unchanged},
      {3, 1, false, unchanged, unchanged},
  };
  MoveRule rule = TestFixture::Traits::kMoves;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    // Matters to unclamped kinds, where a pair such as {3, 9} must be refused; a clamping kind
    // treats it as {3, 4}. A deque moves nothing for any pair.
    bool inside = rows[i].from >= 0 && rows[i].to <= 4;
    bool moved = rule == MoveRule::Clamped ? rows[i].clampedMoved
                 : rule == MoveRule::Unclamped ? rows[i].clampedMoved && inside
                                               : false;
    TypeParam c;
    this->FillRange(c, 5);
    EXPECT_EQ(c.MoveForward(rows[i].from, rows[i].to), moved) << "row " << i;
    EXPECT_EQ(Forward(c), moved ? rows[i].forward : unchanged) << "row " << i;
    TypeParam d;
    this->FillRange(d, 5);
    EXPECT_EQ(d.MoveBackward(rows[i].from, rows[i].to), moved) << "row " << i;
    EXPECT_EQ(Forward(d), moved ? rows[i].backward : unchanged) << "row " << i;
  }
}

TYPED_TEST(ReshapeContract, SortAndSortRange) {
  TypeParam c;
  this->FillValues(c, {5, 3, 8, 1, 9, 0, 4});
  // Both ends are included: indices 1 to 4 hold 3, 8, 1, 9 and become 1, 3, 8, 9, while the rest
  // keeps its place.
  c.SortRange(TestFixture::Traits::Ascending, 1, 4);
  EXPECT_EQ(Forward(c), (std::vector<int>{5, 1, 3, 8, 9, 0, 4}));
  // Reversed bounds sort nothing, and 6 to 99 is cut down to the single index 6, so neither call
  // changes the order.
  c.SortRange(TestFixture::Traits::Ascending, 5, 2);
  c.SortRange(TestFixture::Traits::Ascending, 6, 99);
  EXPECT_EQ(Forward(c), (std::vector<int>{5, 1, 3, 8, 9, 0, 4}));
  c.SortRange(TestFixture::Traits::Ascending, -4, 1);
  EXPECT_EQ(Forward(c), (std::vector<int>{1, 5, 3, 8, 9, 0, 4}));
  c.Sort(TestFixture::Traits::Ascending);
  EXPECT_EQ(Forward(c), (std::vector<int>{0, 1, 3, 4, 5, 8, 9}));
  this->ExpectOwnsItsElements(c, "after sorting");
}

TYPED_TEST(ReshapeContract, ResizeKeepsTheFrontAndAddsDefaults) {
  for (int n = 0; n <= kLargestSize; ++n) {
    TypeParam c;
    this->FillRange(c, 5);
    c.Resize(n);
    // At n = 7 the five old values stay and two zeros follow; at n = 3 the front three remain.
    std::vector<int> expected = Range(0, n < 5 ? n : 5);
    expected.resize(n, 0);
    EXPECT_EQ(Forward(c), expected) << "size " << n;
    EXPECT_TRUE(c.TryResize(n + 1)) << "size " << n;
    EXPECT_EQ(c.count, n + 1) << "size " << n;
    this->ExpectOwnsItsElements(c, "size " + std::to_string(n));
  }
  TypeParam c;
  this->FillRange(c, 3);
  c.Resize(-1);
  EXPECT_EQ(c.count, 0);
}

TYPED_TEST(ReshapeContract, SetCountGivesFreshElements) {
  TypeParam c;
  this->FillRange(c, 4);
  // The values are left unchecked here; the count and the number of live objects must agree after
  // growing in this way.
  c.SetCount(6);
  EXPECT_EQ(c.count, 6);
  this->ExpectOwnsItsElements(c, "after SetCount(6)");
  c.SetCount(0);
  EXPECT_EQ(c.count, 0);
}

TYPED_TEST(VectorContract, ProgressFollowsTheIndex) {
  TypeParam c;
  Enumerator<typename TestFixture::Element> walk;
  EXPECT_EQ(walk.Progress(), 0.0) << "unbound";
  walk.Start(c);
  EXPECT_EQ(walk.Progress(), 0.0) << "empty";
  this->FillRange(c, 4);
  walk.Start(c);
  EXPECT_EQ(walk.Progress(), 0.0) << "before the first step";
  // Progress is the index divided by the count: 0, 0.25, 0.5, 0.75. These fractions are exact in
  // binary, so the doubles can be compared for equality.
  for (int i = 0; walk.MoveNext(); ++i) EXPECT_EQ(walk.Progress(), i / 4.0) << "index " << i;
  EXPECT_EQ(walk.Progress(), 1.0) << "past the end";
}

// maxIndex is count - 1, so an empty vector reports -1. The whole text is compared, line break
// included.
std::string IndexReport(const char* typeName, int index, int maxIndex) {
  return std::string("Vector<") + typeName + ">[" + std::to_string(index) + "]\r\nmax_index = " +
         std::to_string(maxIndex);
}

TYPED_TEST(VectorContract, AtBelowZeroIsFatal) {
  // The test body runs twice. The parent skips this branch and starts the same case in a child
  // process, where the branch makes the fatal call; the failure therefore ends the child, and the
  // parent reads its exit code and text. If At returned normally, the child would have no fatal
  // text to report.
  if (InChildCase()) {
    TypeParam c;
    this->FillRange(c, 3);
    c.At(-1);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, 0xFFFFFFFFu);
  EXPECT_EQ(r.fatalText, IndexReport(ElementTypeName<typename TestFixture::Element>::value, -1, 2));
}

TYPED_TEST(VectorContract, AtCountIsFatal) {
  if (InChildCase()) {
    TypeParam c;
    this->FillRange(c, 3);
    c.At(3);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, 0xFFFFFFFFu);
  EXPECT_EQ(r.fatalText, IndexReport(ElementTypeName<typename TestFixture::Element>::value, 3, 2));
}

TYPED_TEST(VectorContract, ElementAtOfAnEmptyVectorIsFatal) {
  if (InChildCase()) {
    TypeParam c;
    c.ElementAt(0);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, 0xFFFFFFFFu);
  EXPECT_EQ(r.fatalText, IndexReport(ElementTypeName<typename TestFixture::Element>::value, 0, -1));
}

// The indexed kinds that hold no element objects of their own to hand out.
template <class C> class ObjectlessContract : public CollectionContract<C> {};
using ObjectlessKinds = testing::Types<Array<Counted>, PodVector<int>, Deque<Counted>>;
TYPED_TEST_SUITE(ObjectlessContract, ObjectlessKinds);

TYPED_TEST(ObjectlessContract, TakeFirstPtrUnsupported) {
  if (InChildCase()) {
    TypeParam c;
    // Two elements are present, so the failure comes from the call being unsupported, not from
    // having nothing to take.
    this->FillRange(c, 2);
    c.TakeFirstPtr();
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, 0xFFFFFFFFu);
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_core\r\nLine: 4764");
}

TYPED_TEST(ObjectlessContract, TakeLastPtrUnsupported) {
  if (InChildCase()) {
    TypeParam c;
    c.TakeLastPtr();
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, 0xFFFFFFFFu);
  // The line differs by one from the TakeFirstPtr report, which tells the two unsupported calls
  // apart.
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_core\r\nLine: 4765");
}

// The duplicate remover over every kind of String collection.
template <class C> class DuplicateRemoval : public testing::Test {
protected:
  static void Append(C& c, const String& text) {
    // Kinds with a keyed Set are recognised at compile time; the others go through Add. count
    // serves as a fresh key as long as nothing is removed between appends.
    if constexpr (requires { c.Set(0, text); }) {
      c.SizeIfNoBuckets(20);
      c.Set(c.count, text);
    } else {
      c.Add(text);
    }
  }
  static std::vector<std::string> Texts(C& c) {
    std::vector<std::string> texts;
    Iterator it;
    for (String* s = c.Begin(it); s != nullptr; s = c.Next(it)) {
      texts.push_back(std::string(s->TextA(), s->Length()));
    }
    return texts;
  }
};

using StringKinds = testing::Types<List<String>, Array<String>, HashTable<String, int>, PtrVector<String>>;
TYPED_TEST_SUITE(DuplicateRemoval, StringKinds);

struct DuplicateRow {
  std::vector<std::string> texts;
  int removed;
  std::vector<std::string> kept;
};

TYPED_TEST(DuplicateRemoval, KeepsTheFirstOfEachGroup) {
  const DuplicateRow rows[] = {
      {{"a", "b", "a", "c", "b", "a"}, 3, {"a", "b", "c"}},
      {{}, 0, {}},
      {{"x", "y", "z"}, 0, {"x", "y", "z"}},
      {{"same", "same", "same", "same"}, 3, {"same"}},
      {{"", "x", ""}, 1, {"", "x"}},
      {{"ab", std::string("ab\0", 3), "AB", "ab"}, 1, {"ab", std::string("ab\0", 3), "AB"}},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    TypeParam c;
    for (const std::string& text : rows[i].texts) {
      this->Append(c, String(text.data(), static_cast<int>(text.size())));
    }
    // The return value is the number removed, and the survivors keep their order: six texts with
    // three distinct ones give 3. Comparison heeds case and full length, so "ab", "AB" and "ab"
    // with a trailing NUL remain apart.
    EXPECT_EQ(RemoveDuplicateStrings(c), rows[i].removed) << "row " << i;
    EXPECT_EQ(this->Texts(c), rows[i].kept) << "row " << i;
  }
}

// Adding an empty String stores one without a buffer, so the element is emptied in place.
TYPED_TEST(DuplicateRemoval, AnEmptyBufferEqualsNoBuffer) {
  TypeParam c;
  this->Append(c, String());
  this->Append(c, String("x"));
  c.Last()->SetEmpty();
  // Both asserts pin the starting point: one element without a buffer and one with an empty
  // buffer. Without them the test could end up comparing two elements of the same form.
  ASSERT_EQ(c.First()->Data(), nullptr);
  ASSERT_NE(c.Last()->Data(), nullptr);
  EXPECT_EQ(RemoveDuplicateStrings(c), 1);
  EXPECT_EQ(c.count, 1);
}

}  // namespace
