// Tests of the String buffer: growth rules, terminators, edits, conversions, formatting and hashing.
#include "core/string_buffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace {

// A String with a block keeps two zero bytes behind its text; one without has no length.
testing::AssertionResult IsTerminated(const String& s) {
  if (!s.Data()) {
    if (s.Length() == 0 && s.Capacity() == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no block, length " << s.Length() << ", capacity " << s.Capacity();
  }
  // Checked before the terminator is read, because a length above Capacity() - 2 would put those
  // reads outside the block.
  if (s.Length() < 0 || s.Length() > s.Capacity() - 2)
    return testing::AssertionFailure() << "length " << s.Length() << " for capacity " << s.Capacity();
  if (s.Data()[s.Length()] != 0 || s.Data()[s.Length() + 1] != 0)
    return testing::AssertionFailure() << "no 16-bit zero at " << s.Length();
  return testing::AssertionSuccess();
}

std::string Bytes(const String& s) { return s.Data() ? std::string(s.Data(), s.Length()) : std::string(); }

// TextW gives an empty text when there is no block, so no null check is needed. LengthW counts
// whole 16-bit units; an odd last byte is left out.
std::wstring Units(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// A String whose capacity is exactly its length + 2, so that any growth reallocates.
String Exact(const std::string& bytes) {
  String s;
  s.SetBytesExact(bytes.data(), static_cast<int>(bytes.size()));
  return s;
}

TEST(StringBuffer, DefaultStringReadsAsEmptyText) {
  String s;
  EXPECT_EQ(nullptr, s.Data());
  EXPECT_EQ(0, s.Length());
  EXPECT_EQ(0, s.Capacity());
  EXPECT_EQ(0, s.CharAtA(0));
  EXPECT_STREQ("", s.TextA());
  EXPECT_STREQ(L"", s.TextW());
}

// The joining constructors put raw bytes together and convert nothing: String(abc, L"d") holds a,
// b, c, d and a zero byte, five bytes in all.
TEST(StringBuffer, ConstructorsCopyTheirSources) {
  const String abc("abc");
  struct Row {
    String s;
    std::string expected;
  } rows[] = {
      {String("abc"), "abc"},
      {String("a\0b", 3), std::string("a\0b", 3)},
      {String("xyz", kMeasureLength), "xyz"},
      {String('q'), "q"},
      {String(L"ab"), std::string("a\0b\0", 4)},
      {String(abc), "abc"},
      {String(abc, "de"), "abcde"},
      {String("de", abc), "deabc"},
      {String(abc, L"d"), std::string("abcd\0", 5)},
      {String(L"d", abc), std::string("d\0abc", 5)},
      {String(static_cast<const char*>(nullptr)), ""},
      {String(""), ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].expected, Bytes(rows[i].s)) << "row " << i;
    EXPECT_TRUE(IsTerminated(rows[i].s)) << "row " << i;
  }
  // Row 10 is the null source. A row inserted before it shifts this index.
  EXPECT_EQ(nullptr, rows[10].s.Data());
}

// The rows sit on both sides of each step: n + 2 up to 63, n + 40 from 64, n + 1024 from 16384.
// The two terminator bytes are part of these extras, so 64 gives 104 and not 106.
TEST(StringBuffer, SizeRuleGivesTheCapacityForALength) {
  struct Row {
    int n;
    int capacity;
  } rows[] = {{1, 3}, {63, 65}, {64, 104}, {16383, 16423}, {16384, 17408}, {100000, 101024}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s;
    EXPECT_EQ(s.Data(), s.SetLength(rows[i].n)) << "row " << i;
    EXPECT_EQ(rows[i].n, s.Length()) << "row " << i;
    EXPECT_EQ(rows[i].capacity, s.Capacity()) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;
  }
}

// A block stays while n + 2 fits and capacity - n is at most 1024. Otherwise the new one follows
// the size rule: 975 + 40 = 1015 when too much is spare, 999 + 40 = 1039 when the block is too
// small.
TEST(StringBuffer, SetLengthReallocatesOnlyOutsideTheWindow) {
  struct Row {
    int capacity;
    int n;
    int expectedCapacity;
  } rows[] = {
      {2000, 100, 140},   // more than 1024 bytes would be spare
      {1000, 100, 1000},  // within the window
      {2000, 976, 2000},  // exactly 1024 spare
      {2000, 975, 1015},
      {1000, 998, 1000},  // fills the block
      {1000, 999, 1039},  // too small
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s;
    s.SetLengthExact(rows[i].capacity - 2);
    memset(s.Data(), 'k', s.Length());
    s.SetLength(rows[i].n);
    EXPECT_EQ(rows[i].expectedCapacity, s.Capacity()) << "row " << i;
    EXPECT_EQ(rows[i].n, s.Length()) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;
    // After a cut only n bytes remain; after growth only the old capacity - 2 bytes were written
    // by the test, and the new ones behind them are not compared. For 1000 and 999 that makes 998.
    int kept = std::min(rows[i].n, rows[i].capacity - 2);
    EXPECT_EQ(std::string(kept, 'k'), Bytes(s).substr(0, kept)) << "row " << i;
  }
}

TEST(StringBuffer, SetLengthKeepsBytesAndTerminates) {
  String s("abc");
  EXPECT_EQ(0, s.Data()[3]);
  EXPECT_EQ(0, s.Data()[4]);
  s.SetLength(10);
  EXPECT_EQ("abc", Bytes(s).substr(0, 3));
  EXPECT_TRUE(IsTerminated(s));
  char* before = s.Data();
  int capacity = s.Capacity();
  EXPECT_EQ(before, s.SetLength(10));
  EXPECT_EQ(capacity, s.Capacity());
  // A length of zero or less releases the block, so the null result here means an empty String and
  // not a failure.
  EXPECT_EQ(nullptr, s.SetLength(0));
  EXPECT_TRUE(IsTerminated(s));
  EXPECT_EQ(nullptr, s.Data());
  s = "abc";
  EXPECT_EQ(nullptr, s.SetLength(-5));
  EXPECT_EQ(nullptr, s.Data());
}

// Length 1 gets 1 + 14 = 15 bytes, which hold up to 13 characters and two zeroes. The 14th needs
// 16 and gets 14 + 14 = 28, good up to 26; the 27th gets 27 + 14 = 41.
TEST(StringBuffer, AppendingByteByByteFollowsTheEditSlack) {
  String s;
  int reallocatedAt[3] = {};
  int capacities[3] = {};
  int found = 0;
  int capacity = 0;
  // The found < 3 condition keeps the writes below inside the two arrays.
  for (int length = 1; length <= 27 && found < 3; ++length) {
    s.AppendCharA('a');
    ASSERT_TRUE(IsTerminated(s)) << "length " << length;
    if (s.Capacity() != capacity) {
      capacity = s.Capacity();
      reallocatedAt[found] = length;
      capacities[found++] = capacity;
    }
  }
  EXPECT_EQ(1, reallocatedAt[0]);
  EXPECT_EQ(15, capacities[0]);
  EXPECT_EQ(14, reallocatedAt[1]);
  EXPECT_EQ(28, capacities[1]);
  EXPECT_EQ(27, reallocatedAt[2]);
  EXPECT_EQ(41, capacities[2]);
}

// Edits use larger extras than SetLength: 14 below 128, 48 from 128, 96 from 4096 and 2048 from
// 16384, terminators included. The extra depends on the length after the edit, not on the number
// of bytes added.
TEST(StringBuffer, EditSlackDependsOnTheNewLength) {
  struct Row {
    int n;
    int capacity;
  } rows[] = {{127, 141}, {128, 176}, {4095, 4143}, {4096, 4192}, {16383, 16479}, {16384, 18432}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string text(rows[i].n, 'e');
    String s;
    s.AppendBytes(text.data(), rows[i].n);
    EXPECT_EQ(rows[i].capacity, s.Capacity()) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;
  }
  String middle = Exact("abcdef");
  middle.Splice(3, 0, "XY", 2);
  EXPECT_EQ("abcXYdef", Bytes(middle));
  // The block had 8 bytes and the new text needs 8 + 2, so it is replaced with the extra for
  // length 8.
  EXPECT_EQ(8 + 14, middle.Capacity());
  EXPECT_TRUE(IsTerminated(middle));
}

TEST(StringBuffer, ListAppendsUseTheirSlack) {
  const char* partsA[] = {"ab", "cd", nullptr};
  const wchar_t* partsW[] = {L"ab", L"cd", nullptr};
  String a;
  a.AppendManyA(partsA);
  EXPECT_EQ("abcd", Bytes(a));
  EXPECT_EQ(4 + 1024, a.Capacity());
  EXPECT_TRUE(IsTerminated(a));
  String w;
  w.AppendManyW(partsW);
  EXPECT_EQ(L"abcd", Units(w));
  // The wide form leaves room for 1024 units, which is 2048 bytes; Capacity always counts bytes.
  EXPECT_EQ(8 + 2048, w.Capacity());
  EXPECT_TRUE(IsTerminated(w));

  // The array form of SetMany empties the String and keeps a block that is large enough.
  String big;
  // With 4 bytes of text, 4996 bytes are spare, far beyond the 1024 at which SetLength would move
  // to a smaller block.
  big.SetLengthExact(4998);
  big.SetManyA(partsA);
  EXPECT_EQ("abcd", Bytes(big));
  EXPECT_EQ(5000, big.Capacity());
  EXPECT_TRUE(IsTerminated(big));
}

// A null pointer ends each argument list. Appending and setting follow the size rule, as in 101 +
// 40, while the FromMany functions allocate exactly length + 2.
TEST(StringBuffer, ArgumentListsAreSizedByTheirRule) {
  std::string fifty(50, 'f');
  String appended("x");
  appended.AppendManyA(fifty.c_str(), fifty.c_str(), nullptr);
  EXPECT_EQ("x" + fifty + fifty, Bytes(appended));
  EXPECT_EQ(101 + 40, appended.Capacity());
  String set("old");
  set.SetManyA(fifty.c_str(), fifty.c_str(), nullptr);
  EXPECT_EQ(fifty + fifty, Bytes(set));
  EXPECT_EQ(100 + 40, set.Capacity());
  // An empty part adds nothing and does not end the list; only the null does.
  String from = String::FromManyA(fifty.c_str(), "", fifty.c_str(), nullptr);
  EXPECT_EQ(fifty + fifty, Bytes(from));
  EXPECT_EQ(102, from.Capacity());
  String fromW = String::FromManyW(L"ab", L"c", nullptr);
  EXPECT_EQ(L"abc", Units(fromW));
  EXPECT_EQ(8, fromW.Capacity());
  String setW;
  setW.SetManyW(L"a", L"b", nullptr);
  EXPECT_EQ(L"ab", Units(setW));
  for (const String* s : {&appended, &set, &from, &fromW, &setW}) EXPECT_TRUE(IsTerminated(*s));
}

TEST(StringBuffer, ListPartsMayLieInsideTheString) {
  String s = Exact("abc");
  // The pointers are taken before the call and the append must move the 5-byte block, so the old
  // bytes have to stay readable until all parts are copied. Each part is the text as it was before
  // the call: abc, then abc, a dash and bc.
  s.AppendManyA(s.Data(), "-", s.Data() + 1, nullptr);
  EXPECT_EQ("abcabc-bc", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));
  String set = Exact("xyz");
  // The part is the very text being replaced, so it must be read before it is overwritten.
  set.SetManyA("<", set.Data(), ">", nullptr);
  EXPECT_EQ("<xyz>", Bytes(set));
  String w(L"ab");
  const wchar_t* parts[] = {w.TextW(), L"!", nullptr};
  w.AppendManyW(parts);
  EXPECT_EQ(L"abab!", Units(w));
  EXPECT_TRUE(IsTerminated(w));
}

// The second argument counts the terminators: 11 + 100 gives 111. With 0 the block still gets its
// two extra bytes, hence 12. A smaller length keeps the larger block, except 0, which releases it.
TEST(StringBuffer, SetLengthSlackGrowsButNeverShrinks) {
  String s;
  s.SetLengthSlack(10, 0);
  EXPECT_EQ(12, s.Capacity());
  s.SetLengthSlack(11, 100);
  EXPECT_EQ(111, s.Capacity());
  s.SetLengthSlack(3, 100);
  EXPECT_EQ(111, s.Capacity());
  EXPECT_EQ(3, s.Length());
  EXPECT_TRUE(IsTerminated(s));
  EXPECT_EQ(nullptr, s.SetLengthSlack(0, 100));
  EXPECT_EQ(nullptr, s.Data());
}

TEST(StringBuffer, ExactLengthsDropSpareCapacity) {
  String s("abc");
  // The constructor leaves the edit extra of 14, which Compact then cuts down to the two
  // terminator bytes.
  EXPECT_EQ(3 + 14, s.Capacity());
  s.Compact();
  EXPECT_EQ(5, s.Capacity());
  EXPECT_EQ("abc", Bytes(s));
  s.SetLengthExactW(4);
  EXPECT_EQ(8, s.Length());
  EXPECT_EQ(10, s.Capacity());
  EXPECT_TRUE(IsTerminated(s));
  s.SetLengthExact(0);
  EXPECT_EQ(nullptr, s.Data());

  // The Try form stays inside the reallocation window like SetLength.
  String t;
  t.SetLengthExact(998);
  // Only 1000 - 500 = 500 bytes would be spare, so the block stays despite the name; growth to
  // 2000 is what gives exactly 2002.
  EXPECT_NE(nullptr, t.TrySetLengthExact(500));
  EXPECT_EQ(1000, t.Capacity());
  EXPECT_NE(nullptr, t.TrySetLengthExact(2000));
  EXPECT_EQ(2002, t.Capacity());
  EXPECT_TRUE(IsTerminated(t));
  EXPECT_EQ(nullptr, t.TrySetLengthExact(0));
  EXPECT_EQ(nullptr, t.Data());
}

TEST(StringBuffer, FailedTryOperationsLeaveTheStringUnchanged) {
  String s("payload");
  char* data = s.Data();
  int capacity = s.Capacity();
  // 2 GB cannot be had by a 32-bit process.
  EXPECT_EQ(nullptr, s.TrySetLength(0x7ff00000));
  EXPECT_EQ(nullptr, s.TrySetLengthExact(0x7ff00000));
  EXPECT_EQ(nullptr, s.TryGrowBy(0x7ff00000));
  // 7 + INT_MAX does not fit an int, so the sum has to be refused before it is used as a length.
  EXPECT_EQ(nullptr, s.TryGrowBy(INT_MAX));
  EXPECT_EQ(nullptr, s.TryGrowBy(-1));
  // The same pointer, capacity and text show that a failed attempt neither freed nor moved the old
  // block.
  EXPECT_EQ(data, s.Data());
  EXPECT_EQ(capacity, s.Capacity());
  EXPECT_EQ("payload", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));

  char* end = s.TryGrowBy(3);
  ASSERT_NE(nullptr, end);
  EXPECT_EQ(s.Data() + 7, end);
  EXPECT_EQ(10, s.Length());
  EXPECT_TRUE(IsTerminated(s));
}

// In these calls the result tells whether the block was replaced, not whether the length changed:
// going from 4 to 6 fits in 10 bytes and gives false, going to 9 needs 11 and gives true with 9 +
// 50 bytes.
TEST(StringBuffer, GrowLengthToNeverShortens) {
  String s;
  s.SetLengthExact(8);
  EXPECT_FALSE(s.GrowLengthTo(4, 50));
  EXPECT_EQ(8, s.Length());
  s.SetLength(4);
  EXPECT_FALSE(s.GrowLengthTo(6, 50));
  EXPECT_EQ(6, s.Length());
  EXPECT_EQ(10, s.Capacity());
  EXPECT_TRUE(IsTerminated(s));
  EXPECT_TRUE(s.GrowLengthTo(9, 50));
  EXPECT_EQ(9, s.Length());
  EXPECT_EQ(59, s.Capacity());
  EXPECT_TRUE(IsTerminated(s));
}

TEST(StringBuffer, ReserveKeepsTheTextAndTerminatesAnEmptyString) {
  // A freed block of the same size is likely to be handed out again, dirty.
  void* dirty = malloc(64);
  // With these bytes in a reused block, the two zeroes checked below must have been written by
  // Reserve itself.
  memset(dirty, 0xbd, 64);
  free(dirty);
  String empty;
  char* data = empty.Reserve(64);
  ASSERT_NE(nullptr, data);
  // Reserve takes the size of the whole block, terminators included, whereas ClearReserve adds two
  // bytes to its argument.
  EXPECT_EQ(64, empty.Capacity());
  EXPECT_EQ(0, data[0]);
  EXPECT_EQ(0, data[1]);
  EXPECT_TRUE(IsTerminated(empty));

  String s("abc");
  // Asking for less than the 17 bytes present changes nothing.
  s.Reserve(1);
  EXPECT_EQ(17, s.Capacity());
  s.Reserve(100);
  EXPECT_EQ(100, s.Capacity());
  EXPECT_EQ("abc", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));
  String units;
  EXPECT_NE(nullptr, units.ReserveW(10));
  EXPECT_EQ(20, units.Capacity());
  EXPECT_TRUE(IsTerminated(units));
}

TEST(StringBuffer, ClearReserveEmptiesWithAnExactBlock) {
  String s("some text");
  char* data = s.ClearReserve(100);
  EXPECT_EQ(s.Data(), data);
  EXPECT_EQ(102, s.Capacity());
  EXPECT_EQ(0, s.Length());
  EXPECT_TRUE(IsTerminated(s));
  String none;
  // A negative size counts as 0 and still yields a block, one that holds just the two terminator
  // bytes.
  EXPECT_NE(nullptr, none.ClearReserve(-5));
  EXPECT_EQ(2, none.Capacity());
  EXPECT_TRUE(IsTerminated(none));
}

TEST(StringBuffer, GrowByGivesTheOldEnd) {
  String s("ab");
  char* end = s.GrowBy(5);
  // An ASSERT, since the memset below writes through this pointer.
  ASSERT_EQ(s.Data() + 2, end);
  memset(end, 'x', 5);
  EXPECT_EQ("abxxxxx", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));
  EXPECT_EQ(nullptr, s.GrowBy(-1));
  EXPECT_EQ(7, s.Length());
  wchar_t* units = s.GrowByW(2);
  EXPECT_EQ(reinterpret_cast<wchar_t*>(s.Data() + 7), units);
  // Two units add four bytes to the seven, even though the old length was odd.
  EXPECT_EQ(11, s.Length());
  EXPECT_TRUE(IsTerminated(s));
  EXPECT_EQ(nullptr, String().GrowBy(0));
}

TEST(StringBuffer, GrowByPastTheIntRangeIsExhaustedMemory) {
  // The test body runs in two processes. The child takes this branch and makes the call that is
  // expected to end it; the parent starts that child further down and judges its exit code and
  // output.
  if (InChildCase()) {
    String s("abc");
    s.GrowBy(INT_MAX);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(kFatalExitCode, r.exitCode);
  // A find result of 0 means that the output begins with this message; further text may follow it.
  EXPECT_EQ(0u, r.fatalText.find("Out Of Memory.\r\nAdvice: Make sure the hard drive is not full.\r\n"))
      << r.fatalText;
}

TEST(StringBuffer, HugeUnitCountsAreExhaustedMemoryNotAFree) {
  if (InChildCase()) {
    String s("abc");
    // The unit count itself fits an int and only its byte count does not. SetLength treats a
    // negative length as a request to release the block, so a wrapped value would silently drop
    // the text instead of ending the process.
    s.GrowByW(0x40000000);  // 2^31 bytes: would wrap to a negative length
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(kFatalExitCode, r.exitCode);
  EXPECT_EQ(0u, r.fatalText.find("Out Of Memory.")) << r.fatalText;
}

TEST(StringBuffer, FixLengthReadsAnOutsideWriterWithinTheBlock) {
  String s;
  s.Reserve(20);
  strcpy(s.Data(), "abc");
  // The length is found by looking for the zero that strcpy wrote, as the String was not told
  // about the write. The A form also trims the block to 3 + 2 bytes.
  EXPECT_EQ(3, s.FixLengthA());
  EXPECT_EQ(5, s.Capacity());
  EXPECT_EQ("abc", Bytes(s));

  // A writer that filled every byte: the text ends where a terminator can still go.
  String full;
  full.SetLengthExact(8);
  // Ten bytes are the whole block, both terminators included. No zero is left to find, so the
  // search must stop at capacity - 2 = 8 and the terminators must be written anew.
  memset(full.Data(), 'z', 10);
  EXPECT_EQ(8, full.FixLengthA());
  EXPECT_EQ(std::string(8, 'z'), Bytes(full));
  EXPECT_TRUE(IsTerminated(full));

  String w;
  w.ReserveW(10);
  wcscpy(reinterpret_cast<wchar_t*>(w.Data()), L"wide");
  EXPECT_EQ(4, w.FixLengthW());
  // Unlike FixLengthA, this form keeps the reserved block; FixLengthExactW then trims it to 8 + 2
  // bytes. Both wide forms return units, not bytes.
  EXPECT_EQ(20, w.Capacity());
  EXPECT_EQ(L"wide", Units(w));
  EXPECT_TRUE(IsTerminated(w));
  EXPECT_EQ(4, w.FixLengthExactW());
  EXPECT_EQ(10, w.Capacity());

  String fullW;
  fullW.SetLengthExactW(3);
  // Three units take 6 bytes plus 2 for the terminator, so again nothing in the block marks the
  // end.
  memset(fullW.Data(), 'z', 8);
  EXPECT_EQ(3, fullW.FixLengthExactW());
  EXPECT_TRUE(IsTerminated(fullW));
  EXPECT_EQ(0, String().FixLengthW());
}

// SetEmpty suits a String that will be filled again, as the block stays; Free and an assignment of
// zero bytes give it up, even when the source pointer is valid.
TEST(StringBuffer, FreeDropsTheBlockSetEmptyKeepsIt) {
  String s("abc");
  int capacity = s.Capacity();
  s.SetEmpty();
  EXPECT_NE(nullptr, s.Data());
  EXPECT_EQ(capacity, s.Capacity());
  EXPECT_STREQ("", s.TextA());
  EXPECT_TRUE(IsTerminated(s));
  s.Free();
  EXPECT_EQ(nullptr, s.Data());
  EXPECT_TRUE(IsTerminated(s));
  s.AssignBytes("abc", 0);
  EXPECT_EQ(nullptr, s.Data());
}

TEST(StringBuffer, AtInsideGivesTheByte) {
  String s("abc");
  s.At(1) = 'X';
  EXPECT_EQ("aXc", Bytes(s));
  const String& view = s;
  EXPECT_EQ('c', view.At(2));
}

TEST(StringBuffer, AtOutsideIsAnInternalFatalError) {
  if (InChildCase()) {
    String s("abc");
    // Index 3 is the terminator: inside the block, but outside the text, whose indexes end at 2.
    s.At(3);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(kFatalExitCode, r.exitCode);
  // The whole text is compared, module and number included, so a change to either makes this fail.
  EXPECT_EQ("Internal Fatal Error\r\nModule: vq_core\r\nLine: 21597", r.fatalText);
}

// Five bytes give two whole units and one byte over. A read needs all of its bytes inside the
// text: Word16At(3) takes bytes 3 and 4, Word16At(4) would need byte 5. The neutral results
// 0xFFFF, -1 and 0 can also be stored values, so they alone do not prove a bad index.
TEST(StringBuffer, AccessorsGiveNeutralValuesOutside) {
  String s("\x01\x02\x03\x04\x05", 5);
  EXPECT_EQ(0x0201, s.Word16At(0));
  EXPECT_EQ(0x0504, s.Word16At(3));
  EXPECT_EQ(0xFFFF, s.Word16At(4));
  EXPECT_EQ(0xFFFF, s.Word16At(-1));
  EXPECT_EQ(0, s.Word16AtOrZero(4));
  EXPECT_EQ(0x05040302, s.Int32At(1));
  EXPECT_EQ(-1, s.Int32At(2));
  // The same four bytes as Int32At(1), with the first one as the highest instead of the lowest.
  EXPECT_EQ(0x02030405u, s.UInt32BEAt(1));
  EXPECT_EQ(0xFFFFFFFFu, s.UInt32BEAt(2));
  EXPECT_EQ(0x0405u, s.UInt16BEAt(3));
  EXPECT_EQ(0xFFFFFFFFu, s.UInt16BEAt(4));
  EXPECT_EQ(5, s.CharAtA(4));
  EXPECT_EQ(0, s.CharAtA(5));
  EXPECT_EQ(0, s.CharAtA(-1));
  EXPECT_EQ(0x0201, s.CharAtW(0));
  EXPECT_EQ(0x0403, s.CharAtW(1));
  EXPECT_EQ(0, s.CharAtW(2));
  EXPECT_TRUE(s.IsIndexOutsideW(2));
  EXPECT_TRUE(s.IsIndexOutsideW(-1));
  EXPECT_FALSE(s.IsIndexOutsideW(1));
  EXPECT_EQ(s.Data() + 4, s.CharPtrA(4));
  EXPECT_EQ(nullptr, s.CharPtrA(5));
  EXPECT_EQ(reinterpret_cast<wchar_t*>(s.Data() + 2), s.CharPtrW(1));
  EXPECT_EQ(nullptr, s.CharPtrW(2));
  EXPECT_TRUE(s.ContainsPointer(s.Data() + 4));
  // The terminator does not belong to the text, so a pointer to it counts as outside.
  EXPECT_FALSE(s.ContainsPointer(s.Data() + 5));
  EXPECT_FALSE(String().ContainsPointer(nullptr));
}

TEST(StringBuffer, SettersStoreOnlyInside) {
  String s("\xbd\xbd\xbd\xbd\xbd\xbd", 6);
  // The last position for four bytes in six is 2; one further would write over a terminator.
  EXPECT_TRUE(s.SetInt32At(2, 0x11223344));
  EXPECT_FALSE(s.SetInt32At(3, 1));
  EXPECT_TRUE(s.SetWord16At(0, 0xA1B2));
  EXPECT_FALSE(s.SetWord16At(5, 1));
  // Values are stored low byte first: 0xA1B2 becomes b2 a1 and 0x11223344 becomes 44 33 22 11.
  EXPECT_EQ(std::string("\xb2\xa1\x44\x33\x22\x11", 6), Bytes(s));
  EXPECT_TRUE(s.SetCharA(5, 'z'));
  EXPECT_FALSE(s.SetCharA(6, 'z'));
  EXPECT_TRUE(s.SetCharW(1, L'Q'));
  EXPECT_FALSE(s.SetCharW(3, L'Q'));
  // The z replaced the 11 at byte 5, and unit 1 covers bytes 2 and 3, which now hold Q and a zero.
  EXPECT_EQ(std::string("\xb2\xa1Q\0\x22z", 6), Bytes(s));
  EXPECT_TRUE(IsTerminated(s));
}

// Splice replaces count bytes at pos with n bytes from src. The position may equal the length,
// which appends. A count past the end is clamped; 2 + 0x7fffffff would not fit an int, so the
// clamp cannot rely on that sum.
TEST(StringBuffer, SpliceEditsAndRefusesOutsidePositions) {
  struct Row {
    const char* initial;
    int pos;
    int count;
    const char* src;
    int n;
    // False leaves the text as it was. It stands for a refused position or size, but also for a
    // call with nothing to remove and nothing to insert.
    bool result;
    const char* expected;
  } rows[] = {
      {"abcdef", 6, 0, "gh", 2, true, "abcdefgh"},        // append
      {"abcdef", 2, 0, "XY", 2, true, "abXYcdef"},        // insert
      {"abcdef", 1, 2, nullptr, 0, true, "adef"},         // delete
      {"abcdef", 1, 3, "Z", 1, true, "aZef"},             // shrinking replace
      {"abcdef", 1, 1, "WXYZ", 4, true, "aWXYZcdef"},     // growing replace
      {"abcdef", 1, 2, "XY", 2, true, "aXYdef"},          // same size
      {"abcdef", 4, 100, "!", 1, true, "abcd!"},          // count clamped to the end
      {"abcdef", 2, 0x7fffffff, nullptr, 0, true, "ab"},  // cut
      {"abcdef", 7, 0, "x", 1, false, "abcdef"},
      {"abcdef", -1, 0, "x", 1, false, "abcdef"},
      {"abcdef", 1, 1, "x", -1, false, "abcdef"},
      {"abcdef", 1, 0, "x", 0, false, "abcdef"},
      {"abcdef", 1, -3, nullptr, 5, false, "abcdef"},  // null source: nothing to insert
      {"", 0, 0, "new", 3, true, "new"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s(rows[i].initial);
    EXPECT_EQ(rows[i].result, s.Splice(rows[i].pos, rows[i].count, rows[i].src, rows[i].n)) << "row " << i;
    EXPECT_EQ(rows[i].expected, Bytes(s)) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;
  }
  String all("abc");
  // Removing the whole text also releases the block.
  EXPECT_TRUE(all.Splice(0, 0x7fffffff, nullptr, 0));
  EXPECT_EQ(nullptr, all.Data());
}

TEST(StringBuffer, ShrinkingEditInTheMiddleMayReleaseMemory) {
  String s;
  s.SetLengthExact(1998);
  memset(s.Data(), 'm', 1998);
  // 98 bytes would leave 2000 - 98 = 1902 spare, more than the 1024 allowed, so the block is
  // replaced. Its new size follows the size rule, 98 + 40, not the edit extra of 14.
  s.Splice(10, 1900, nullptr, 0);
  EXPECT_EQ(98, s.Length());
  EXPECT_EQ(98 + 40, s.Capacity());
  EXPECT_EQ(std::string(98, 'm'), Bytes(s));
  EXPECT_TRUE(IsTerminated(s));
}

// The source offset refers to the text before the edit. In the second row def starts at 3, and
// opening a gap of three at the front moves it to 6; the copy must still deliver def. In the last
// row c is replaced with def, which gives ab, def, def.
TEST(StringBuffer, SplicingOwnBytesCopiesTheRightOnes) {
  struct Row {
    int pos;
    int count;
    int from;
    int n;
    const char* expected;
  } rows[] = {
      {6, 0, 0, 6, "abcdefabcdef"},  // own text appended: the block is reallocated
      {0, 0, 3, 3, "defabcdef"},     // the source lies behind the gap and moves
      {0, 4, 1, 2, "bcef"},          // the source lies in the replaced range
      {2, 1, 3, 3, "abdefdef"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s = Exact("abcdef");
    EXPECT_TRUE(s.Splice(rows[i].pos, rows[i].count, s.Data() + rows[i].from, rows[i].n)) << "row " << i;
    EXPECT_EQ(rows[i].expected, Bytes(s)) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;
  }
  String self = Exact("xy");
  self.Append(self);
  EXPECT_EQ("xyxy", Bytes(self));
  // The text xyxy goes in after its own first x: x, then xyxy, then yxy. The insertion point
  // splits the source itself.
  self.InsertString(self, 1);
  EXPECT_EQ("xxyxyyxy", Bytes(self));
}

TEST(StringBuffer, PrepareGapCountsUnitsInTheWForm) {
  String s(L"abcd");
  // Two of four units go and a gap of one comes, leaving three units or 6 bytes. The gap's content
  // is for the caller to write, so only the units around it are checked.
  EXPECT_TRUE(s.PrepareGapW(1, 2, 1));
  EXPECT_EQ(6, s.Length());
  EXPECT_EQ(L'a', s.CharAtW(0));
  EXPECT_EQ(L'd', s.CharAtW(2));
  EXPECT_TRUE(IsTerminated(s));
  // Doubling this count to bytes would overflow an int, so it has to be clamped to the text first.
  EXPECT_TRUE(s.PrepareGapW(1, 0x7fffffff, 0));
  EXPECT_EQ(L"a", Units(s));
  EXPECT_FALSE(s.PrepareGapW(2, 0, 1));
}

TEST(StringBuffer, AssignBytesReusesTheBlockAndKeepsOwnRanges) {
  String s("a longer text here");
  char* data = s.Data();
  int capacity = s.Capacity();
  s.AssignBytes("short", 5);
  EXPECT_EQ("short", Bytes(s));
  EXPECT_EQ(data, s.Data());
  EXPECT_EQ(capacity, s.Capacity());
  EXPECT_TRUE(IsTerminated(s));

  // Source and target overlap in the same block: the three bytes from offset 1 move to the front.
  s.AssignBytes(s.Data() + 1, 3);
  EXPECT_EQ("hor", Bytes(s));
  // Plain assignment measures the source up to its terminator, so hor from offset 1 gives or.
  s = s.Data() + 1;
  EXPECT_EQ("or", Bytes(s));
  s = s;
  EXPECT_EQ("or", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));
  // A null source releases the block whatever the count says.
  s.AssignBytes(nullptr, 5);
  EXPECT_EQ(nullptr, s.Data());
  s.AssignBytes("abc", kMeasureLength);
  EXPECT_EQ("abc", Bytes(s));
}

TEST(StringBuffer, WideAndLineAssigns) {
  String s;
  s.AssignW(L"wide");
  EXPECT_EQ(L"wide", Units(s));
  s.AssignW(L"wide", 2);
  EXPECT_EQ(L"wi", Units(s));
  s.AssignBoundedW(L"bounded", 3);
  EXPECT_EQ(L"bou", Units(s));
  // The bound is a maximum: the copy ends at the terminator after two units and does not take ten.
  s.AssignBoundedW(L"ab", 10);
  EXPECT_EQ(L"ab", Units(s));
  EXPECT_TRUE(IsTerminated(s));
  s.AssignBoundedW(L"ab", 0);
  EXPECT_EQ(nullptr, s.Data());

  struct Row {
    const char* text;
    // The line ends before the first CR or LF, so a text that starts with one gives an empty line.
    // A null text also clears the previous content.
    const char* line;
  } rows[] = {{"one\r\ntwo", "one"}, {"one\ntwo", "one"}, {"plain", "plain"}, {"\rx", ""}, {nullptr, ""}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    String line("previous");
    line.AssignLineA(rows[i].text);
    EXPECT_EQ(rows[i].line, Bytes(line)) << "row " << i;
    EXPECT_TRUE(IsTerminated(line)) << "row " << i;
  }
}

TEST(StringBuffer, ExactAssignsHaveExactCapacity) {
  String s("some previous content");
  s.SetBytesExact("abc", 3);
  // The old block would have been large enough with few bytes spare; the exact form replaces it
  // all the same.
  EXPECT_EQ(5, s.Capacity());
  s.SetBytesA("abcdef");
  EXPECT_EQ(8, s.Capacity());
  s.SetBytesW(L"ab");
  // Two units are 4 bytes, plus 2 for the terminator.
  EXPECT_EQ(6, s.Capacity());
  EXPECT_EQ(L"ab", Units(s));
  String other("xyz");
  s.SetBytes(other);
  EXPECT_EQ("xyz", Bytes(s));
  EXPECT_EQ(5, s.Capacity());
  EXPECT_TRUE(IsTerminated(s));

  // The source inside this String, which a reallocation would free before the copy.
  String self("0123456789");
  self.SetBytesExact(self.Data() + 2, 4);
  EXPECT_EQ("2345", Bytes(self));
  EXPECT_EQ(6, self.Capacity());
  // Assigning the String to itself must keep the text although source and target are one object.
  self.SetBytes(self);
  EXPECT_EQ("2345", Bytes(self));
  EXPECT_TRUE(IsTerminated(self));
}

TEST(StringBuffer, TryAssignBytesCopiesOrEmpties) {
  String s("previous");
  EXPECT_TRUE(s.TryAssignBytes("abcdef", 6));
  EXPECT_EQ("abcdef", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));
  // The source lies in the text that is being replaced: bytes 2 and 3 are cd.
  EXPECT_TRUE(s.TryAssignBytes(s.Data() + 2, 2));
  EXPECT_EQ("cd", Bytes(s));
  EXPECT_TRUE(s.TryAssignBytes("", 0));
  EXPECT_EQ(nullptr, s.Data());
}

TEST(StringBuffer, SetConcatJoinsWithAnExactBlock) {
  String a("abc");
  String s;
  s.SetConcatA(a, "de");
  EXPECT_EQ("abcde", Bytes(s));
  EXPECT_EQ(7, s.Capacity());
  s.SetConcatA("x", a);
  EXPECT_EQ("xabc", Bytes(s));
  s.SetConcatA(a, a);
  EXPECT_EQ("abcabc", Bytes(s));
  s.SetConcatA("p", "q");
  EXPECT_EQ("pq", Bytes(s));
  // The target is also the first part, so pq must be read before the result replaces it.
  s.SetConcatA(s, "!");
  EXPECT_EQ("pq!", Bytes(s));
  EXPECT_EQ(5, s.Capacity());
  EXPECT_TRUE(IsTerminated(s));

  // One empty part: the other is assigned, with edit slack.
  s.SetConcatA("", a);
  EXPECT_EQ("abc", Bytes(s));
  String fresh;
  fresh.SetConcatA(a, static_cast<const char*>(nullptr));
  // A join would have given 3 + 2 = 5 bytes; the larger block shows that the single part was
  // assigned.
  EXPECT_EQ(3 + 14, fresh.Capacity());
  fresh.SetConcatA("", "");
  EXPECT_EQ(nullptr, fresh.Data());

  String w(L"ab");
  s.SetConcatW(w, L"c");
  EXPECT_EQ(L"abc", Units(s));
  s.SetConcatW(L"<", w);
  EXPECT_EQ(L"<ab", Units(s));
  s.SetConcatW(L"x", L"yz");
  EXPECT_EQ(L"xyz", Units(s));
  EXPECT_EQ(8, s.Capacity());
  EXPECT_TRUE(IsTerminated(s));
}

TEST(StringBuffer, TakeMoveAndSwapAdoptBlocks) {
  String a("first");
  String b("second");
  // The block addresses are kept to prove that the blocks change hands and no text is copied.
  char* blockA = a.Data();
  char* blockB = b.Data();
  String::Swap(a, b);
  EXPECT_EQ(blockB, a.Data());
  EXPECT_EQ(blockA, b.Data());
  EXPECT_EQ("second", Bytes(a));
  EXPECT_EQ("first", Bytes(b));

  String c;
  c.Take(a);
  EXPECT_EQ(blockB, c.Data());
  EXPECT_EQ(nullptr, a.Data());
  EXPECT_EQ(0, a.Length());
  EXPECT_EQ(0, a.Capacity());
  String d;
  d.Move(c);
  EXPECT_EQ(blockB, d.Data());
  EXPECT_EQ(nullptr, c.Data());
  // Taking from itself must not leave the String empty, though Take otherwise clears its source.
  d.Take(d);
  EXPECT_EQ("second", Bytes(d));
  String e(std::move(d));
  EXPECT_EQ(blockB, e.Data());
  String f;
  f = std::move(e);
  EXPECT_EQ(blockB, f.Data());
  EXPECT_EQ(nullptr, e.Data());
}

TEST(StringBuffer, AttachAndReleaseHandOverHeapBlocks) {
  // Five bytes leave no room for the terminators, so Attach has to enlarge the block to 7. The
  // block comes from malloc, as ownership passes to the String.
  char* block = static_cast<char*>(malloc(5));
  memcpy(block, "hello", 5);
  String s("old");
  s.Attach(block, 5);
  EXPECT_EQ("hello", Bytes(s));
  EXPECT_EQ(7, s.Capacity());
  EXPECT_TRUE(IsTerminated(s));
  char* released = s.Release();
  EXPECT_STREQ("hello", released);
  EXPECT_EQ(nullptr, s.Data());
  EXPECT_EQ(0, s.Length());

  // After Release the test owns the block and hands it back here, so it is not leaked. Two units
  // are the bytes 68 65 6c 6c, read low byte first as 0x6568 and 0x6c6c.
  s.AttachW(released, 2);
  EXPECT_EQ(L"\x6568\x6c6c", Units(s));
  EXPECT_TRUE(IsTerminated(s));
  // The String's own block is attached again, so it must not be freed as the old content first.
  s.Attach(s.Data(), 1);
  EXPECT_EQ("h", Bytes(s));
  s.Attach(malloc(8), 0);
  EXPECT_EQ(nullptr, s.Data());
  s.Attach(nullptr, 4);
  EXPECT_EQ(nullptr, s.Data());
}

TEST(StringBuffer, AppendFamily) {
  String s("a");
  s.Append(String("b"));
  s.AppendBytes("cd", 1);
  s.AppendBytes("ef", kMeasureLength);
  s.AppendCharA('g');
  EXPECT_EQ("abcefg", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));

  String w;
  w.AppendCharW(L'x');
  w.AppendW(L"yz");
  w.AppendW(L"1234", 2);
  w.AppendW(L"<", L">");
  EXPECT_EQ(L"xyz12<>", Units(w));
  String odd("abc");  // 1.5 units: the odd byte is not appended
  w.AppendW(odd, L"!");
  w.AppendW(L"?", odd);
  // The bytes 61 62 63 give one whole unit, 0x6261, and the 63 is dropped. Seven units plus four
  // make eleven.
  EXPECT_EQ(std::wstring(L"xyz12<>") + L"\x6261!?\x6261", Units(w));
  // Eleven old units, the same eleven again and a full stop make 23 units; Length counts them as
  // 46 bytes.
  w.AppendW(w, L".");
  EXPECT_EQ(2 * 23, w.Length());
  EXPECT_TRUE(IsTerminated(w));

  String c("1");
  c.AppendConcatA("2", String("3"));
  // Both parts are the String itself. Each must deliver 123 as it was before the call, although
  // the first append already lengthens the text.
  c.AppendConcatA(c.Data(), c);
  EXPECT_EQ("123123123", Bytes(c));
  EXPECT_TRUE(IsTerminated(c));
}

// The CR LF is written even when there is nothing in front of it: a null line or a negative count
// such as -4 gives an empty line. kMeasureLength asks for the length up to the terminator.
TEST(StringBuffer, AppendLineEndsWithCrLf) {
  struct Row {
    const char* line;
    int n;
    const char* expected;
  } rows[] = {
      {"abc", kMeasureLength, ">abc\r\n"},
      {"abc", 2, ">ab\r\n"},
      {"abc", -4, ">\r\n"},
      {nullptr, 3, ">\r\n"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s(">");
    s.AppendLineA(rows[i].line, rows[i].n);
    EXPECT_EQ(rows[i].expected, Bytes(s)) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;
  }
  String s("x");
  s.AppendLineA(s);
  EXPECT_EQ("xx\r\n", Bytes(s));
}

// A CR LF goes in between only when both sides have text and the old text ends in neither CR nor
// LF. A lone CR counts as a line end, so "a\r" takes the t directly.
TEST(StringBuffer, AppendOnNewLineStartsALineOnlyWhenNeeded) {
  struct Row {
    const char* initial;
    const char* text;
    const char* expected;
  } rows[] = {
      {"", "t", "t"},         {"a", "t", "a\r\nt"},   {"a\r", "t", "a\rt"},
      {"a\n", "t", "a\nt"},   {"a", "", "a"},         {"a", nullptr, "a"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String a(rows[i].initial);
    a.AppendOnNewLineA(rows[i].text);
    EXPECT_EQ(rows[i].expected, Bytes(a)) << "row " << i;
    EXPECT_TRUE(IsTerminated(a)) << "row " << i;

    // The same row runs through the wide form with all its texts widened.
    String w;
    w.SetWidenedA(rows[i].initial);
    String text;
    text.SetWidenedA(rows[i].text);
    // TextW gives an empty text rather than null for a String without a block, so the null row has
    // to be passed on explicitly.
    w.AppendOnNewLineW(rows[i].text ? text.TextW() : nullptr);
    String expected;
    expected.SetWidenedA(rows[i].expected);
    EXPECT_EQ(Units(expected), Units(w)) << "row " << i;
    EXPECT_TRUE(IsTerminated(w)) << "row " << i;
  }
}

TEST(StringBuffer, AppendIntWritesSignedDecimalUnits) {
  struct Row {
    int value;
    const wchar_t* text;
  } rows[] = {{0, L"0"}, {7, L"7"}, {-15, L"-15"}, {INT_MAX, L"2147483647"}, {INT_MIN, L"-2147483648"}};
  // INT_MIN needs care because its positive counterpart does not fit an int. The equals sign in
  // front shows that the digits are appended and do not replace the text.
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s(L"=");
    s.AppendIntW(rows[i].value);
    EXPECT_EQ(std::wstring(L"=") + rows[i].text, Units(s)) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;
  }
}

TEST(StringBuffer, InsertFamily) {
  String s("ace");
  EXPECT_TRUE(s.InsertString(String("b"), 1));
  // The text is abce by now, four bytes, so position 5 lies beyond its end.
  EXPECT_FALSE(s.InsertString(String("x"), 5));
  EXPECT_EQ(2, s.PrependA(">>"));
  EXPECT_EQ(">>abce", Bytes(s));
  // The gap opens before the e and its content is left to the caller, who fills it through the
  // returned pointer.
  char* gap = s.InsertGapA(5, 1);
  ASSERT_EQ(s.Data() + 5, gap);
  *gap = 'd';
  EXPECT_EQ(nullptr, s.InsertGapA(8, 1));
  // A gap of zero bytes gives null, just like a refused position.
  EXPECT_EQ(nullptr, s.InsertGapA(1, 0));
  EXPECT_TRUE(s.FillA('-', 3, 2));
  EXPECT_EQ(">>---abcde", Bytes(s));
  EXPECT_FALSE(s.FillA('-', 0, 2));
  EXPECT_TRUE(IsTerminated(s));

  String w(L"ad");
  // The count of 2 leaves the X out; without a count the text is taken up to its terminator.
  EXPECT_TRUE(w.InsertW(L"bcX", 1, 2));
  EXPECT_TRUE(w.InsertW(L"<", 0));
  // Position 5 is the end of <abcd, so this appends; 7 is beyond the six units that follow.
  EXPECT_TRUE(w.InsertCharW(L'>', 5));
  EXPECT_FALSE(w.InsertCharW(L'?', 7));
  EXPECT_EQ(L"<abcd>", Units(w));
  EXPECT_TRUE(IsTerminated(w));
}

TEST(StringBuffer, ReplaceRangeFamily) {
  String s("abcdef");
  // The result is the number of bytes put in: 3 here, 0 when the range is only deleted, -1 when
  // the position lies outside.
  EXPECT_EQ(3, s.ReplaceRangeA(1, 2, "XYZ"));
  EXPECT_EQ("aXYZdef", Bytes(s));
  EXPECT_EQ(-1, s.ReplaceRangeA(8, 0, "x"));
  // The count of 10 is clamped, so def goes and the null source puts nothing in its place.
  EXPECT_EQ(0, s.ReplaceRangeA(4, 10, nullptr));
  EXPECT_EQ("aXYZ", Bytes(s));
  EXPECT_TRUE(s.ReplaceRange(0, 1, String("12")));
  EXPECT_EQ("12XYZ", Bytes(s));
  // Zero padding: the fill replaces the range and stops at its end.
  EXPECT_TRUE(s.ReplaceRangeWithFillA(1, 2, '0', 4));
  // The 2 and the X went and four zeroes came in between 1 and YZ.
  EXPECT_EQ("10000YZ", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));

  String w(L"abcdef");
  EXPECT_TRUE(w.ReplaceRangeW(1, 2, L"XYZ"));
  EXPECT_TRUE(w.ReplaceRangeW(0, 1, L"1234", 2));
  EXPECT_EQ(L"12XYZdef", Units(w));
  // Position 5 is where def starts; the huge count is cut to those three units.
  EXPECT_TRUE(w.ReplaceRangeW(5, 0x7fffffff, String(L"!")));
  EXPECT_TRUE(w.ReplaceRangeWithCharW(0, 2, L'#'));
  EXPECT_EQ(L"#XYZ!", Units(w));
  EXPECT_TRUE(w.ReplaceRangeWithFillW(1, 3, L'0', 2));
  EXPECT_EQ(L"#00!", Units(w));
  EXPECT_FALSE(w.ReplaceRangeW(5, 0, L"x"));
  EXPECT_TRUE(w.DeleteW(1, 2));
  EXPECT_EQ(L"#!", Units(w));
  EXPECT_TRUE(w.DeleteW(1, 0x7fffffff));
  EXPECT_EQ(L"#", Units(w));
  // One unit is left, so position 2 is outside. Position 1 would be the end.
  EXPECT_FALSE(w.DeleteW(2, 1));
  EXPECT_TRUE(IsTerminated(w));
}

TEST(StringBuffer, RemoveFirstAndLastClampAndCountBytes) {
  struct Row {
    int (String::*remove)(int);
    int n;
    // The argument of the W forms is in units but the result is in bytes: one unit gives 2, and
    // five are clamped to the three present, giving 6. Negative counts remove nothing.
    int removed;
    std::string left;
  } rows[] = {
      {&String::RemoveFirstA, 2, 2, "cdef"}, {&String::RemoveFirstA, 9, 6, ""}, {&String::RemoveFirstA, -1, 0, "abcdef"},
      {&String::RemoveLastA, 2, 2, "abcd"},  {&String::RemoveLastA, 9, 6, ""},  {&String::RemoveFirstW, 1, 2, "cdef"},
      {&String::RemoveFirstW, 5, 6, ""},     {&String::RemoveLastW, 2, 4, "ab"}, {&String::RemoveLastW, -2, 0, "abcdef"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s("abcdef");
    EXPECT_EQ(rows[i].removed, (s.*rows[i].remove)(rows[i].n)) << "row " << i;
    EXPECT_EQ(rows[i].left, Bytes(s)) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;
  }
}

TEST(StringBuffer, KeepRangeKeepsOnlyTheRange) {
  // A negative start is moved to 0 and n is not shortened for it, so -2 with 2 keeps ab. A range
  // that reaches past the end keeps what is there, and one that starts at the end keeps nothing.
  struct Row {
    int start;
    int n;
    const char* kept;
  } rows[] = {{1, 3, "bcd"}, {-2, 2, "ab"}, {4, 100, "ef"}, {6, 1, ""}, {0, 6, "abcdef"}, {2, 0, ""}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s("abcdef");
    s.KeepRangeA(rows[i].start, rows[i].n);
    EXPECT_EQ(rows[i].kept, Bytes(s)) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;
  }
  String w(L"abcdef");
  w.KeepRangeW(2, 3);
  EXPECT_EQ(L"cde", Units(w));
}

TEST(StringBuffer, WidthConversions) {
  String s;
  s.SetWidenedA("a\xe9z");
  // Each byte becomes the unit of the same value, without a code page: e9 turns into 0x00e9.
  EXPECT_EQ(L"a\x00e9z", Units(s));
  EXPECT_EQ(8, s.Capacity());
  EXPECT_TRUE(IsTerminated(s));
  String bytes("xy\xff");
  s.SetWidenedA(bytes);
  EXPECT_EQ(L"xy\x00ff", Units(s));
  String self("abc");
  self.SetWidenedA(self.Data() + 1, 2);
  // The source is part of the String that is being replaced, and its widened form needs twice the
  // bytes.
  EXPECT_EQ(L"bc", Units(self));
  EXPECT_TRUE(IsTerminated(self));

  String inPlace("q\x80r");
  wchar_t* text = inPlace.WidenInPlace();
  EXPECT_EQ(reinterpret_cast<wchar_t*>(inPlace.Data()), text);
  // 0x80 must not be treated as a negative char, which would give 0xff80.
  EXPECT_EQ(L"q\x0080r", Units(inPlace));
  EXPECT_TRUE(IsTerminated(inPlace));
  EXPECT_EQ(nullptr, String().WidenInPlace());

  String narrow;
  narrow.SetNarrowedW(L"a\x0142z");
  // Only the low byte of a unit is kept, so 0x0142 becomes 0x42.
  EXPECT_EQ("a\x42z", Bytes(narrow));
  EXPECT_EQ(5, narrow.Capacity());
  narrow.SetNarrowedW(String(L"wide"));
  EXPECT_EQ("wide", Bytes(narrow));
  String selfW(L"abcd");
  selfW.SetNarrowedW(selfW.TextW() + 1, 2);
  EXPECT_EQ("bc", Bytes(selfW));
  EXPECT_TRUE(IsTerminated(selfW));
  narrow.SetNarrowedW(nullptr);
  EXPECT_EQ(nullptr, narrow.Data());
}

TEST(StringBuffer, ByteSwapCopiesOrSwapsInPlace) {
  // Each unit has its two bytes exchanged, so 0x4100 stands for A, 0x0041.
  const wchar_t bigEndian[] = {0x4100, 0x4200, 0x4300, 0};
  String s;
  EXPECT_TRUE(s.SetByteSwappedW(bigEndian, kMeasureLength));
  EXPECT_EQ(L"ABC", Units(s));
  EXPECT_TRUE(IsTerminated(s));

  // Own data: cut to the count and swapped back.
  EXPECT_TRUE(s.SetByteSwappedW(s.TextW(), 2));
  EXPECT_EQ(std::wstring(bigEndian, 2), Units(s));
  // Inside: that range is kept.
  String range(L"abcd");
  EXPECT_TRUE(range.SetByteSwappedW(range.TextW() + 1, 2));
  // Units 1 and 2 are b and c, 0x0062 and 0x0063, which are cut out and swapped.
  EXPECT_EQ(L"\x6200\x6300", Units(range));
  EXPECT_TRUE(IsTerminated(range));
  EXPECT_TRUE(range.SetByteSwappedW(bigEndian, 0));
  EXPECT_EQ(nullptr, range.Data());

  // Beyond the text but in the block: setting the new length would overwrite the source's
  // second unit with the terminator before it is read.
  String spare(L"abcdef");
  const wchar_t* beyond = spare.TextW() + 2;
  // Two bytes leave only the a; the terminator then lies on unit 1, while c, d and e stay
  // untouched in the block.
  spare.SetLength(2);
  ASSERT_EQ(spare.TextW() + 2, beyond) << "the block stayed";
  // Three units end at byte 6, so the new terminator falls on unit 3. That is the d, the second
  // unit of the source starting at unit 2.
  EXPECT_TRUE(spare.SetByteSwappedW(beyond, 3));
  EXPECT_EQ(L"\x6300\x6400\x6500", Units(spare));
  EXPECT_TRUE(IsTerminated(spare));
}

TEST(StringBuffer, FormatReplacesAppendFormatAppends) {
  String s("old");
  s.FormatA("%d-%s", 42, "x");
  EXPECT_EQ("42-x", Bytes(s));
  s.AppendFormatA("/%03u", 7u);
  EXPECT_EQ("42-x/007", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));

  String w;
  w.FormatW(L"%s=%d", L"wide", 5);  // msvcrt: %s in a wide format is wide text
  w.AppendFormatW(L"%c", L'!');
  EXPECT_EQ(L"wide=5!", Units(w));
  EXPECT_TRUE(IsTerminated(w));

  EXPECT_EQ("n=3", Bytes(String::FromFormatA("n=%d", 3)));
  EXPECT_EQ(L"n=3", Units(String::FromFormatW(L"n=%d", 3)));
  // An empty result releases the block instead of leaving an empty text in it.
  s.FormatA("%s", "");
  EXPECT_EQ(nullptr, s.Data());
}

TEST(StringBuffer, FormatterErrorAppendsNothing) {
  // msvcrt fails a %ls conversion of a character that the "C" locale cannot map.
  String s("keep");
  // The failed conversion must not be taken for a length: the old text and its terminator stay as
  // they were.
  s.AppendFormatA("%ls", L"\x4e00");
  EXPECT_EQ("keep", Bytes(s));
  EXPECT_TRUE(IsTerminated(s));
}

// Up to 16383 characters pass through the stack buffer; from 16384 on the text is formatted a
// second time straight into the String. The capacities tell the two paths apart, because appending
// adds 2048 at this length and the size rule only 1024.
TEST(StringBuffer, LongFormatsTakeTheDirectPath) {
  struct Row {
    int n;
    int capacity;
  } rows[] = {
      {16383, 2 + 16383 + 2048},  // stack buffer, appended with edit slack
      {16384, 2 + 16384 + 1024},  // formatted again into a String sized by the size rule
      {40000, 2 + 40000 + 1024},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string text(rows[i].n, 'L');
    String s("ab");
    s.AppendFormatA("%s", text.c_str());
    EXPECT_EQ("ab" + text, Bytes(s)) << "row " << i;
    EXPECT_EQ(rows[i].capacity, s.Capacity()) << "row " << i;
    EXPECT_TRUE(IsTerminated(s)) << "row " << i;

    std::wstring units(rows[i].n, L'L');
    String w(L"a");
    w.AppendFormatW(L"%s", units.c_str());
    EXPECT_EQ(L"a" + units, Units(w)) << "row " << i;
    EXPECT_TRUE(IsTerminated(w)) << "row " << i;
  }
  std::wstring edge(16383, L'u');
  String w;
  w.AppendFormatW(L"%s", edge.c_str());
  // The limit counts characters and not bytes: 16383 units are 32766 bytes and still go through
  // the stack buffer. One more unit switches to the second pass.
  EXPECT_EQ(2 * 16383 + 2048, w.Capacity());
  edge += L'u';
  // Without this the block from the first append would remain and hide the size chosen for the
  // second.
  w.Free();
  w.AppendFormatW(L"%s", edge.c_str());
  EXPECT_EQ(2 * 16384 + 1024, w.Capacity());
}

TEST(StringBuffer, FormatArgumentsMayPointIntoTheString) {
  // 5 takes the stack buffer, the others the second pass; a block of 600000 bytes goes
  // back to the system when the heap frees it, so reading it after a move faults.
  for (int n : {5, 20000, 600000}) {
    std::string text(n, 'r');
    String s = Exact(text);
    // The old text must stay readable during formatting and its first terminator must not be
    // overwritten early, or the first %s would run on into the new text.
    s.AppendFormatA("%s|%s", s.Data(), s.Data() + 1);
    EXPECT_EQ(text + text + "|" + text.substr(1), Bytes(s)) << n;
    EXPECT_TRUE(IsTerminated(s)) << n;
    s = text.c_str();
    // Here the argument is the text that the result replaces, so it can only be dropped once
    // formatting is done.
    s.FormatA("<%s>", s.Data());
    EXPECT_EQ("<" + text + ">", Bytes(s)) << n;

    std::wstring units(n, L'r');
    String w;
    w.AssignW(units.c_str());
    w.AppendFormatW(L"%s!", w.TextW());
    EXPECT_EQ(units + units + L"!", Units(w)) << n;
    // The text is now 2 * n units and an exclamation mark; from offset n that leaves n units and
    // the mark.
    w.FormatW(L"(%s)", w.TextW() + n);
    EXPECT_EQ(L"(" + units + L"!)", Units(w)) << n;
    EXPECT_TRUE(IsTerminated(w)) << n;
  }
}

// The sum starts from the seed, adds each whole group of four bytes as a word with the low byte
// first, then each remaining byte as a signed value, and finally the length. So ff alone adds -1
// and 1, and 80 as a fifth byte subtracts 0x80. With null or no bytes the seed is returned as it
// is.
TEST(StringBuffer, HashBytesAddsWordsBytesAndLength) {
  const uint32_t seed = 0x79E2BC9D;
  struct Row {
    const char* bytes;
    int n;
    uint32_t hash;
  } rows[] = {
      {nullptr, 5, seed},
      {"abc", 0, seed},
      {"\xff", 1, seed - 1 + 1},
      {"abcd", 4, seed + 0x64636261 + 4},
      {"abcd\x80", 5, seed + 0x64636261 - 0x80 + 5},
      {"abcdefg", 7, seed + 0x64636261 + 'e' + 'f' + 'g' + 7},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].hash, HashBytes(rows[i].bytes, rows[i].n)) << "row " << i;
  }
  EXPECT_EQ(seed + 0x64636261 + 4, Hash(String("abcd")));
  // A String without a block hashes like zero bytes.
  EXPECT_EQ(seed, Hash(String()));
}

TEST(StringBuffer, XorWith32IsItsOwnInverse) {
  String s("\x01\x02\x03\x04\x05\x06\x07", 7);
  s.XorWith32(0xA0B0C0D0);
  // The key is used low byte first, d0 c0 b0 a0, and starts again after four bytes: 01 ^ d0 = d1,
  // and the fifth byte gives 05 ^ d0 = d5.
  EXPECT_EQ(std::string("\xd1\xc2\xb3\xa4\xd5\xc6\xb7", 7), Bytes(s));
  s.XorWith32(0xA0B0C0D0);
  EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\x07", 7), Bytes(s));
  String five("\0\0\0\0\0", 5);
  five.XorWith32(0x44332211);
  // Zero bytes show the key itself. The fifth byte gets 11 again, and the rest of the key must not
  // reach the terminators behind it.
  EXPECT_EQ(std::string("\x11\x22\x33\x44\x11", 5), Bytes(five));
  EXPECT_TRUE(IsTerminated(five));
}

}  // namespace
