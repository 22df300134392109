// Array: the exact-size block, its rebuilds, the element exchange and the index report.
#include "core/array.h"

#include "core/list.h"
#include "core/memory.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Checks Array through three things it exposes: its elements, its count and the address of its
// block. Comparing block addresses before and after a call shows whether the array rebuilt, kept
// or handed over its storage, which the element values alone cannot show. Small helpers copy the
// contents into standard vectors so that one comparison covers both order and length. Accesses
// that end the program are listed in a table, and each is run in a child process whose exit code
// and report text the parent checks.
VQ_ELEMENT_TYPE_NAME(double, "double")

namespace {

// An empty array gives a null pointer and a count of 0, which is an empty range and so an empty
// vector.
std::vector<int> Values(Array<int>& a) { return std::vector<int>(a.Data(), a.Data() + a.count); }

Array<int> ArrayOf(std::initializer_list<int> values) {
  Array<int> a;
  for (int v : values) a.Add(v);
  return a;
}

std::vector<std::string> Texts(Array<String>& a) {
  std::vector<std::string> texts;
  for (int i = 0; i < a.count; ++i) texts.push_back(a.At(i).TextA());
  return texts;
}

TEST(Array, TheBlockExistsExactlyWhenThereAreElements) {
  Array<int> a = ArrayOf({1, 2, 3, 4});
  // Both arguments are indexes and the last one is included: 1 to 2 takes 2 and 3 out of {1, 2, 3,
  // 4}. The next call, 0 to count - 1 = 1, therefore removes both remaining elements.
  EXPECT_TRUE(a.RemoveRange(1, 2));
  EXPECT_EQ(Values(a), (std::vector<int>{1, 4}));
  EXPECT_TRUE(a.RemoveRange(0, a.count - 1));
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.Data(), nullptr);
  a.Add(1);
  a.Resize(0);
  EXPECT_EQ(a.Data(), nullptr);
  // A negative count acts as zero: there is no block afterwards.
  a.SetCount(-2);
  EXPECT_EQ(a.Data(), nullptr);
}

TEST(Array, ResizeToTheCountKeepsTheBlock) {
  Array<int> a = ArrayOf({1, 2, 3});
  int* block = a.Data();
  // Asking for the count it already has must not rebuild, so pointers into the block stay valid.
  a.Resize(3);
  EXPECT_EQ(a.Data(), block);
  EXPECT_EQ(a.KeepFirst(3), 0);
  EXPECT_EQ(a.Data(), block);
}

TEST(Array, SetCountGivesDefaultElements) {
  Array<bool> marks;
  marks.SetCount(3);
  ASSERT_EQ(marks.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(marks.At(i)) << "index " << i;
  Array<String> texts;
  texts.Add(String("old"));
  texts.SetCount(2);
  EXPECT_EQ(Texts(texts), (std::vector<std::string>{"", ""})) << "the former elements are not kept";
}

TEST(Array, NewPlainElementsAreZero) {
  // Heap blocks come back dirty; a grown array must still read zeros.
  void* dirty = malloc(64 * sizeof(int));
  // The freed block has the size of the array's later block, 64 ints, so the heap is likely to
  // hand the same dirty memory back.
  memset(dirty, 0xbd, 64 * sizeof(int));
  free(dirty);
  Array<int> a;
  a.Resize(64);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(a.At(i), 0) << "index " << i;
  EXPECT_EQ(*a.InsertDefault(5), 0);
}

TEST(Array, AddingItsOwnElementReadsItAfterTheRebuild) {
  Array<String> a;
  a.Add(String("first"));
  a.Add(String("second"));
  // Each argument refers into the block that the call replaces, so its value must survive the
  // rebuild. After the first call the array is first, second, first; InsertAt puts "second" in
  // front; InsertAtPtr puts "first" at index 2; then two more "first" and a final "second" follow,
  // eight in all.
  a.Add(a.At(0));
  a.InsertAt(0, a.At(1));
  a.InsertAtPtr(2, &a.At(3));
  a.AddRepeated(a.At(1), 2);
  a.AddPtr(&a.At(0));
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"second", "first", "first", "second", "first", "first",
                                                "first", "second"}));
}

TEST(Array, AddAllAndPrependAllOfItself) {
  Array<int> a = ArrayOf({1, 2});
  // The source is also the target, so its count grows during the call; just the two original
  // elements may be copied.
  a.AddAll(a);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 1, 2}));
  Array<int> b = ArrayOf({1, 2});
  b.PrependAll(b);
  EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 1, 2}));
}

TEST(Array, SwapExchangesStringBuffers) {
  Array<String> a;
  a.Add(String("one"));
  a.Add(String("two"));
  // The buffer addresses are noted because a swap that copied characters would give the same texts
  // but not exchanged addresses.
  const char* first = a.At(0).Data();
  const char* second = a.At(1).Data();
  EXPECT_TRUE(a.Swap(0, 1));
  EXPECT_EQ(a.At(0).Data(), second);
  EXPECT_EQ(a.At(1).Data(), first);
}

TEST(Array, SwapOfListsExchangesTheirElements) {
  Array<List<int>> chains;
  chains.SetCount(2);
  chains.At(0).Add(1);
  chains.At(1).Add(2);
  chains.At(1).Add(3);
  // The lists differ in length, so count, first and last element all have to move together.
  EXPECT_TRUE(chains.Swap(0, 1));
  EXPECT_EQ(chains.At(0).count, 2);
  EXPECT_EQ(*chains.At(0).Last(), 3);
  EXPECT_EQ(*chains.At(1).First(), 1);
}

TEST(Array, AssignmentAndAssignFromACollection) {
  Array<String> a;
  a.Add(String("x"));
  a.Add(String("y"));
  Array<String> b;
  b = a;
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"x", "y"}));
  EXPECT_NE(b.At(0).Data(), a.At(0).Data()) << "a copy, not a shared buffer";
  List<String> list;
  list.Add(String("p"));
  list.Add(String("q"));
  list.Add(String("r"));
  b.AssignFrom(list);
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"p", "q", "r"}));
  Array<String> copy(b);
  EXPECT_EQ(Texts(copy), (std::vector<std::string>{"p", "q", "r"}));
}

TEST(Array, AdoptTakesTheOtherBlock) {
  Array<int> a = ArrayOf({1});
  Array<int> b = ArrayOf({4, 5, 6});
  int* block = b.Data();
  // The block changes hands without a copy, and b ends up empty, so just one array is left to free
  // it.
  a.Adopt(b);
  EXPECT_EQ(a.Data(), block);
  EXPECT_EQ(Values(a), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(b.count, 0);
  EXPECT_EQ(b.Data(), nullptr);
}

TEST(Array, ForgetStorageLeavesTheBlockToItsNewOwner) {
  Array<int> a = ArrayOf({7, 8});
  int* block = a.Data();
  // The array drops its pointer without freeing, which is why the block can still be read below
  // and has to be released here by hand.
  a.ForgetStorage();
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(block[1], 8) << "nothing was freed";
  free(block);
}

TEST(Array, RotationsRebuildInTheNewOrder) {
  Array<int> a = ArrayOf({1, 2, 3, 4, 5});
  // The first two elements move to the end; RotateBackward by the same number undoes it.
  EXPECT_TRUE(a.RotateForward(2));
  EXPECT_EQ(Values(a), (std::vector<int>{3, 4, 5, 1, 2}));
  EXPECT_TRUE(a.RotateBackward(2));
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 5}));
  // A negative step and a step equal to the count, 5, are refused and leave the order alone.
  EXPECT_FALSE(a.RotateForward(-1));
  EXPECT_FALSE(a.RotateForward(5));
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Restores the allocation failure handler of the test program.
class NoFailureHandler {
public:
  // The setter returns the handler it replaces, which the destructor puts back even when an
  // assertion leaves the test early.
  NoFailureHandler() : old_(SetAllocationFailureHandler(nullptr)) {}
  ~NoFailureHandler() { SetAllocationFailureHandler(old_); }

private:
  AllocationFailureHandler old_;
};

TEST(Array, AnOversizedBlockIsTheOutOfMemoryPath) {
  NoFailureHandler quiet;
  Array<double> a;
  // One element is stored first, to show that the failed Resize leaves the count and the value as
  // they were.
  a.Add(1.5);
  // 0x20000000 doubles are 4 GB, which wraps to 0 in a 32-bit size without the overflow check.
  EXPECT_THROW(a.Resize(0x20000000), std::bad_alloc);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.At(0), 1.5);
  // 0x7FFFFFFF doubles need 0x3FFFFFFF8 bytes, which a 32-bit size would cut to 0xFFFFFFF8.
  EXPECT_THROW(a.SetCount(0x7FFFFFFF), std::bad_alloc);
}

TEST(Array, ReportNames) {
  EXPECT_STREQ(ElementTypeName<Array<String>>::value, "class Array<class String>");
  // A nested name has a blank between its closing brackets, while the fatal report for
  // Array<Array<String>> has none, since it puts its own bracket after the element's name.
  EXPECT_STREQ(ElementTypeName<Array<Array<String>>>::value, "class Array<class Array<class String> >");
  EXPECT_STREQ(ElementTypeName<List<int>>::value, "class List<int>");
}

// The action is a plain function pointer, so the lambdas in the table must not capture anything.
struct FatalRow {
  const char* name;
  void (*act)();
  const char* text;
};

// In the range reports max_index is the count minus one, so an empty array gives -1.
const FatalRow kFatalRows[] = {
    {"IntPastTheEnd",
     [] {
       Array<int> a = ArrayOf({1, 2, 3});
       a.At(5);
     },
     "Vector<int>[5]\r\nmax_index = 2"},
    {"BoolBelowZero",
     [] {
       Array<bool> a;
       a.SetCount(2);
       a.ElementAt(-1);
     },
     "Vector<bool>[-1]\r\nmax_index = 1"},
    {"StringOfEmpty",
     [] {
       Array<String> a;
       a.At(0);
     },
     "Vector<class String>[0]\r\nmax_index = -1"},
    {"NestedArray",
     [] {
       Array<Array<String>> a;
       a.SetCount(1);
       a.At(1);
     },
     "Vector<class Array<class String>>[1]\r\nmax_index = 0"},
    {"TakeFirstPtr", [] { ArrayOf({1}).TakeFirstPtr(); }, "Internal Fatal Error\r\nModule: vq_core\r\nLine: 4764"},
    {"TakeLastPtr", [] { ArrayOf({1}).TakeLastPtr(); }, "Internal Fatal Error\r\nModule: vq_core\r\nLine: 4765"},
};

class ArrayFatal : public testing::TestWithParam<FatalRow> {};

TEST_P(ArrayFatal, EndsTheProgram) {
  // The same test body runs twice: the parent starts a child for this case, and the child takes
  // this branch and performs the fatal access. Should the access return, the child ends normally
  // and the parent's exit code check fails.
  if (InChildCase()) {
    GetParam().act();
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, GetParam().text);
  EXPECT_EQ(r.handlerCalls, 1);
}

// Each row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, ArrayFatal, testing::ValuesIn(kFatalRows),
                         [](const testing::TestParamInfo<FatalRow>& info) { return info.param.name; });

}  // namespace
