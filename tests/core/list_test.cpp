// List and KeepLastList: the node operations, links, copies and what only a linked list promises.
#include "core/list.h"

#include "core/random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks both ways and checks every link against its neighbour and the count.
template <class T> std::string LinkFault(const List<T>& list) {
  // An empty result means the links are sound; otherwise the text names the first fault, so a
  // failing test prints it.
  int n = 0;
  const ListNode<T>* prev = nullptr;
  for (const ListNode<T>* node = list.Head(); node != nullptr; node = node->next, ++n) {
    if (node->prev != prev) return "prev link of node " + std::to_string(n);
    prev = node;
  }
  if (prev != list.Tail()) return "tail is not the last node";
  if (n != list.count) return "count " + std::to_string(list.count) + " for " + std::to_string(n) + " nodes";
  if ((list.count == 0) != (list.Head() == nullptr)) return "head and count disagree";
  return "";
}

std::vector<int> Values(List<int>& list) {
  std::vector<int> values;
  for (ListNode<int>* node = list.Head(); node != nullptr; node = node->next) values.push_back(node->element);
  return values;
}

List<int> ListOf(std::initializer_list<int> values) {
  List<int> list;
  for (int v : values) list.Add(v);
  return list;
}

TEST(List, RemovingTheOnlyElement) {
  List<int> list;
  list.Add(1);
  EXPECT_TRUE(list.RemoveFirst());
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
  // Adding to the emptied list shows that head and tail were both reset: a tail left behind would
  // hang the new node on the deleted one.
  list.Add(2);
  EXPECT_EQ(list.Head(), list.Tail());
  EXPECT_EQ(list.Head()->prev, nullptr);
  EXPECT_EQ(list.Head()->next, nullptr);
  EXPECT_EQ(LinkFault(list), "");
}

TEST(List, NewNodesAreDefaultAndLinkedAtTheirEnd) {
  List<int> list;
  ListNode<int>* node = nullptr;
  int* tail = list.AppendNew(&node);
  EXPECT_EQ(*tail, 0);
  EXPECT_EQ(&node->element, tail);
  *tail = 5;
  *list.PrependNew() = 4;
  *list.AppendNew() = 6;
  EXPECT_EQ(Values(list), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(LinkFault(list), "");
}

TEST(List, UnlinkAndLinkAtTailMoveANodeWithoutCopying) {
  List<int> list = ListOf({1, 2, 3});
  ListNode<int>* middle = list.Head()->next;
  list.Unlink(middle);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(LinkFault(list), "");
  List<int> other;
  // Between Unlink and LinkAtTail the node belongs to no list. The second list's head has the same
  // address, so the node moved and no element was copied.
  other.LinkAtTail(middle);
  EXPECT_EQ(other.Head(), middle);
  EXPECT_EQ(Values(other), (std::vector<int>{2}));
  list.Unlink(nullptr);
  EXPECT_EQ(list.count, 2);
  EXPECT_FALSE(list.FreeNode(nullptr));
}

TEST(List, UnlinkNodeOfFindsTheNodeByTheElementAddress) {
  List<int> list = ListOf({1, 2, 3});
  int* last = list.Last();
  ListNode<int>* node = list.UnlinkNodeOf(last);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(&node->element, last);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(LinkFault(list), "");
  // Equal to an element still in the list, so a search by value would find a node here.
  int stranger = 2;
  EXPECT_EQ(list.UnlinkNodeOf(&stranger), nullptr) << "an equal value elsewhere is not an element";
  EXPECT_EQ(list.UnlinkNodeOf(nullptr), nullptr);
  EXPECT_EQ(list.count, 2);
  // Unlinking gave the node to the caller, so the list will not delete it.
  delete node;
}

TEST(List, ElementAddressesSurviveAddsAndRotations) {
  List<int> list = ListOf({1, 2, 3});
  int* two = &list.Head()->next->element;
  for (int i = 0; i < 20; ++i) list.Prepend(i);
  list.RotateForward(7);
  list.RotateBackward(3);
  EXPECT_EQ(*two, 2);
  EXPECT_EQ(list.NodeOf(two)->element, 2);
  EXPECT_EQ(LinkFault(list), "");
}

TEST(List, AFailedStepLeavesTheIteratorAlone) {
  List<int> list = ListOf({1, 2});
  Iterator it;
  list.End(it);
  // End stands on the 2. The failing Next must not change cur or prev, or the Prev after it would
  // not reach the 1; the failing Prev then leaves the walk on that 1.
  Iterator before = it;
  EXPECT_EQ(list.Next(it), nullptr);
  EXPECT_EQ(it.cur, before.cur);
  EXPECT_EQ(it.prev, before.prev);
  EXPECT_EQ(*list.Prev(it), 1);
  EXPECT_EQ(list.Prev(it), nullptr);
  EXPECT_EQ(*list.Current(it), 1);
}

TEST(List, RemoveKeepsTheNeighboursOfTheWalk) {
  List<int> list = ListOf({1, 2, 3});
  Iterator it;
  list.Begin(it);
  // The walk now stands on the 2. Removing it clears cur but keeps prev, so Prev can step to the
  // 1, whose next node is by then the 3.
  list.Next(it);
  EXPECT_TRUE(list.Remove(it));
  EXPECT_EQ(it.cur, 0);
  EXPECT_EQ(*list.Prev(it), 1) << "prev still names the node before the removed one";
  EXPECT_EQ(*list.Next(it), 3);
}

TEST(List, AssignmentMakesNewNodesInOrder) {
  List<int> source = ListOf({1, 2});
  List<int> target = ListOf({7, 8, 9});
  target = source;
  EXPECT_EQ(Values(target), (std::vector<int>{1, 2}));
  EXPECT_NE(target.Head(), source.Head());
  EXPECT_EQ(LinkFault(target), "");
  List<int> empty;
  target = empty;
  EXPECT_EQ(target.count, 0);
  EXPECT_EQ(target.Head(), nullptr);
  List<int> copy(source);
  EXPECT_EQ(Values(copy), (std::vector<int>{1, 2}));
  // An assignment that cleared the target before reading the source would empty the list here.
  List<int>& alias = copy;
  copy = alias;
  EXPECT_EQ(Values(copy), (std::vector<int>{1, 2})) << "self-assignment keeps the list";
}

TEST(List, AddPtrOfNullAddsAnEmptyString) {
  List<String> list;
  list.Add(String("a"));
  String* added = list.AddPtr(nullptr);
  EXPECT_EQ(added->Length(), 0);
  EXPECT_EQ(added->Data(), nullptr);
  EXPECT_EQ(list.count, 2);
  String* front = list.PrependPtr(nullptr);
  EXPECT_EQ(front, list.First());
  EXPECT_EQ(front->Length(), 0);
}

TEST(List, EnumeratorCopiesTheCurrentString) {
  List<String> list;
  list.Add(String("first"));
  Enumerator<String> walk;
  EXPECT_EQ(walk.CopyCurrentString().Length(), 0) << "unbound";
  walk.Start(list);
  EXPECT_EQ(walk.CopyCurrentString().Length(), 0) << "before the first step";
  ASSERT_TRUE(walk.MoveNext());
  String copy = walk.CopyCurrentString();
  EXPECT_STREQ(copy.TextA(), "first");
  EXPECT_NE(copy.Data(), list.First()->Data());
  EXPECT_TRUE(walk.RemoveCurrent());
  EXPECT_EQ(walk.current, nullptr) << "no pointer to the removed element is kept";
  EXPECT_EQ(walk.CopyCurrentString().Length(), 0);
}

TEST(List, KeepFirstOfBothListKinds) {
  List<int> list = ListOf({1, 2, 3, 4});
  KeepLastList<int> keepLast;
  for (int v : {1, 2, 3, 4}) keepLast.Add(v);
  // The result is the number removed, 4 - 2 = 2 in both lists, but the KeepLastList drops from the
  // front and retains the 3 and 4.
  EXPECT_EQ(list.KeepFirst(2), 2);
  EXPECT_EQ(keepLast.KeepFirst(2), 2);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(Values(keepLast), (std::vector<int>{3, 4}));
  // Of 3 and 4 the 4 remains, so the call through the base reference reached the KeepLastList
  // behaviour.
  Collection<int>& asCollection = keepLast;
  EXPECT_EQ(asCollection.KeepFirst(1), 1) << "through the interface as well";
  EXPECT_EQ(*keepLast.First(), 4);
}

TEST(List, NegativeKeepCountsRemoveEverything) {
  List<int> list = ListOf({1, 2, 3});
  // A negative count works as 0: three elements go and the result is 3, not 3 + 1.
  EXPECT_EQ(list.KeepFirst(-1), 3);
  EXPECT_EQ(list.count, 0);
  List<int> other = ListOf({1, 2, 3});
  EXPECT_EQ(other.KeepLast(-5), 3);
  EXPECT_EQ(other.count, 0);
}

TEST(List, TakeRandomCopiesOutTheDrawnElement) {
  List<String> list;
  for (const char* text : {"a", "b", "c", "d", "e"}) list.Add(String(text));
  uint64_t saved = SetRandomSeed(3);
  // Draws the index in advance. Seeding again with 3 makes TakeRandom repeat the draw, provided it
  // takes one number below the count of 5; the previous seed is put back before the checks.
  int index = RandomBelow(5);
  SetRandomSeed(3);
  String taken = list.TakeRandom();
  SetRandomSeed(saved);
  EXPECT_EQ(taken.TextA()[0], "abcde"[index]);
  EXPECT_EQ(list.count, 4);
}

TEST(List, AddAllAndPrependAllOfItself) {
  List<int> list = ListOf({1, 2});
  // The source grows while it is read, so the copying must stop after the two elements it began
  // with instead of chasing the new end.
  list.AddAll(list);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 1, 2}));
  List<int> front = ListOf({1, 2});
  front.PrependAll(front);
  EXPECT_EQ(Values(front), (std::vector<int>{1, 2, 1, 2}));
  List<int> repeated = ListOf({3});
  // The argument refers to an element inside the same list and must stay valid while two copies
  // are added: 1 + 2 = 3.
  repeated.AddRepeated(*repeated.First(), 2);
  EXPECT_EQ(Values(repeated), (std::vector<int>{3, 3, 3}));
}

}  // namespace
