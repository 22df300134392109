// Tests of the buffer primitives, the C-string functions and bounded formatting.
#include "core/cstring.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <climits>
#include <cstring>
#include <iterator>
#include <string>

#include "core/char_classes.h"
#include "core/list.h"
#include "core/string_buffer.h"
#include "tests/support/guarded_page.h"

namespace {

constexpr unsigned char kSentinel = 0xbd;
constexpr wchar_t kSentinelUnit = 0xbdbd;

// The UTF-16 copy of an ASCII table text; a null text stays null.
class Wide {
public:
  explicit Wide(const char* text) : isNull_(text == nullptr) {
    if (text != nullptr) text_.assign(text, text + std::strlen(text));
  }
  const wchar_t* get() const { return isNull_ ? nullptr : text_.c_str(); }

private:
  bool isNull_;
  std::wstring text_;
};

int IndexOf(const char* base, const char* found) { return found ? static_cast<int>(found - base) : -1; }

int IndexOf(const wchar_t* base, const wchar_t* found) {
  return found ? static_cast<int>(found - base) : -1;
}

int SignOf(int value) { return (value > 0) - (value < 0); }

// Runs a check once with the user32 character functions bound and once on the Latin-1
// rules, then leaves them bound.
template <typename Check>
void UnderBothCaseRules(Check check) {
  BindUser32CharFunctions();
  {
    SCOPED_TRACE("user32");
    check();
  }
  UnbindUser32CharFunctions();
  {
    SCOPED_TRACE("Latin-1");
    check();
  }
  BindUser32CharFunctions();
}

// ---------------------------------------------------------------------------------------
// Buffer primitives

TEST(CStringBuffers, CopyAndFillStopAtN) {
  unsigned char bytes[16];
  FillBytes(bytes, 16, kSentinel);
  CopyBytes(bytes, "abcdef", 4);
  EXPECT_EQ(0, std::memcmp(bytes, "abcd", 4));
  EXPECT_EQ(bytes[4], kSentinel);
  FillBytes(bytes + 1, 2, 0x178);  // memset semantics: the low byte
  EXPECT_EQ(0, std::memcmp(bytes, "a\x78\x78" "d", 4));
  EXPECT_EQ(bytes[3], 'd');

  for (int n : {0, -1, INT_MIN}) {
    CopyBytes(bytes, "zzzz", n);
    MoveBytes(bytes, "zzzz", n);
    FillBytes(bytes, n, 'z');
  }
  CopyBytes(nullptr, "zz", 2);
  CopyBytes(bytes, nullptr, 2);
  MoveBytes(nullptr, "zz", 2);
  MoveBytes(bytes, nullptr, 2);
  FillBytes(nullptr, 2, 'z');
  EXPECT_EQ(0, std::memcmp(bytes, "a\x78\x78" "d", 4));
  for (int i = 4; i < 16; ++i) EXPECT_EQ(bytes[i], kSentinel) << i;

  wchar_t units[8];
  FillUnitsW(units, 8, kSentinelUnit);
  CopyUnitsW(units, L"\x391" L"bcd", 3);
  EXPECT_EQ(0, std::wmemcmp(units, L"\x391" L"bc", 3));
  EXPECT_EQ(units[3], kSentinelUnit);
  FillUnitsW(units + 1, 2, 0x1234);
  EXPECT_EQ(units[1], 0x1234);
  EXPECT_EQ(units[2], 0x1234);
  CopyUnitsW(units, L"zz", 0);
  MoveUnitsW(units, L"zz", -3);
  FillUnitsW(units, -1, 'z');
  FillUnitsW(nullptr, 3, 'z');
  CopyUnitsW(nullptr, L"zz", 2);
  MoveUnitsW(units, nullptr, 2);
  EXPECT_EQ(units[0], 0x391);
  for (int i = 3; i < 8; ++i) EXPECT_EQ(units[i], kSentinelUnit) << i;
}

TEST(CStringBuffers, MovesHandleOverlapBothWays) {
  char forward[] = "abcdefgh";
  MoveBytes(forward + 2, forward, 4);
  EXPECT_STREQ(forward, "ababcdgh");
  char backward[] = "abcdefgh";
  MoveBytes(backward, backward + 2, 4);
  EXPECT_STREQ(backward, "cdefefgh");

  wchar_t wideForward[] = L"abcdefgh";
  MoveUnitsW(wideForward + 2, wideForward, 4);
  EXPECT_STREQ(wideForward, L"ababcdgh");
  wchar_t wideBackward[] = L"abcdefgh";
  MoveUnitsW(wideBackward, wideBackward + 2, 4);
  EXPECT_STREQ(wideBackward, L"cdefefgh");
}

TEST(CStringBuffers, SwapBytes) {
  const wchar_t source[] = {0x1234, static_cast<wchar_t>(0xABCD), 0x00FF};
  wchar_t swapped[4];
  FillUnitsW(swapped, 4, kSentinelUnit);
  SwapBytesW(swapped, source, 3);
  EXPECT_EQ(swapped[0], 0x3412);
  EXPECT_EQ(swapped[1], 0xCDAB);
  EXPECT_EQ(swapped[2], 0xFF00);
  EXPECT_EQ(swapped[3], kSentinelUnit);

  SwapBytesW(swapped, swapped, 2);  // in place
  EXPECT_EQ(swapped[0], 0x1234);
  EXPECT_EQ(swapped[1], 0xABCD);
  SwapBytesW(swapped, source, 0);
  SwapBytesW(nullptr, source, 2);
  SwapBytesW(swapped, nullptr, 2);
  EXPECT_EQ(swapped[0], 0x1234);

  unsigned char pair[] = {0x11, 0x22};
  SwapTwoBytes(&pair[0], &pair[1]);
  EXPECT_EQ(pair[0], 0x22);
  EXPECT_EQ(pair[1], 0x11);
  SwapTwoBytes(&pair[0], nullptr);
  SwapTwoBytes(nullptr, &pair[1]);
  EXPECT_EQ(pair[0], 0x22);
}

TEST(CStringBuffers, WidenAndNarrowAlsoInPlace) {
  wchar_t wide[5];
  FillUnitsW(wide, 5, kSentinelUnit);
  WidenBytes("A\xE9\x80z", wide, 4);
  EXPECT_EQ(wide[0], 0x41);
  EXPECT_EQ(wide[1], 0xE9);
  EXPECT_EQ(wide[2], 0x80);
  EXPECT_EQ(wide[3], 'z');
  EXPECT_EQ(wide[4], kSentinelUnit);

  unsigned char narrow[5];
  FillBytes(narrow, 5, kSentinel);
  const wchar_t units[] = {0x141, 0x42, 0xFFE9, 0};
  NarrowUnits(units, narrow, 3);
  EXPECT_EQ(narrow[0], 0x41);
  EXPECT_EQ(narrow[1], 0x42);
  EXPECT_EQ(narrow[2], 0xE9);
  EXPECT_EQ(narrow[3], kSentinel);

  // One buffer, as a String converts its own text.
  wchar_t shared[8];
  FillUnitsW(shared, 8, kSentinelUnit);
  std::memcpy(shared, "abc\xE9xyz", 7);
  WidenBytes(shared, shared, 7);
  EXPECT_EQ(0, std::wmemcmp(shared, L"abc\xE9xyz", 7));
  EXPECT_EQ(shared[7], kSentinelUnit);
  NarrowUnits(shared, shared, 7);
  EXPECT_EQ(0, std::memcmp(shared, "abc\xE9xyz", 7));

  WidenBytes(nullptr, wide, 3);
  WidenBytes("zz", nullptr, 2);
  NarrowUnits(nullptr, narrow, 2);
  NarrowUnits(units, nullptr, 2);
  WidenBytes("zz", wide, 0);
  NarrowUnits(units, narrow, -1);
  EXPECT_EQ(wide[0], 0x41);
  EXPECT_EQ(narrow[0], 0x41);
}

TEST(CStringBuffers, BigEndianReads) {
  const unsigned char bytes[] = {0x00, 0x12, 0x34, 0x56, 0x78, 0xFF, 0x80};
  EXPECT_EQ(ReadU32BE(bytes, 1), 0x12345678u);
  EXPECT_EQ(ReadU32BE(bytes, 3), 0x5678FF80u);
  EXPECT_EQ(ReadU16BE(bytes, 0), 0x0012u);
  EXPECT_EQ(ReadU16BE(bytes, 5), 0xFF80u);
  EXPECT_EQ(ReadU32BE(nullptr, 0), 0u);
  EXPECT_EQ(ReadU16BE(nullptr, 4), 0u);
}

// ---------------------------------------------------------------------------------------
// Comparisons

TEST(CStringCompare, BytesWithAndWithoutCase) {
  struct Row {
    const char* a;
    const char* b;
    int n;
    int exact, noCase;  // signs
  };
  const Row rows[] = {
      {"abc", "abd", 3, -1, -1}, {"abd", "abc", 3, 1, 1},  {"abc", "abd", 2, 0, 0},
      {"ABC", "abc", 3, -1, 0},  {"HeLLo", "hello", 5, -1, 0},
      {"abc", "abd", 0, 0, 0},   {"abc", "abd", -5, 0, 0}, {nullptr, "abc", 3, 0, 0},
      {"abc", nullptr, 3, 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(SignOf(CompareBytes(r.a, r.b, r.n)), r.exact) << "row " << i;
    EXPECT_EQ(SignOf(CompareBytesNoCase(r.a, r.b, r.n)), r.noCase) << "row " << i;
  }
  EXPECT_GT(CompareBytes("\x80", "\x01", 1), 0);  // unsigned bytes
  // memcmp runs over zero bytes; _strnicmp stops at them.
  EXPECT_LT(CompareBytes("a\0x", "a\0y", 3), 0);
  EXPECT_EQ(CompareBytesNoCase("a\0x", "a\0y", 3), 0);
}

TEST(CStringCompare, UnitsWithAndWithoutCase) {
  struct Row {
    const wchar_t* a;
    const wchar_t* b;
    int n;
    int exact, noCase;
  };
  const Row rows[] = {
      {nullptr, nullptr, 3, 0, 0},
      {nullptr, L"", 3, -1, -1},
      {nullptr, L"x", 0, -1, -1},
      {L"", nullptr, 3, 1, 1},
      {L"abc", L"abd", 3, -1, -1},
      {L"abd", L"abc", 3, 1, 1},
      {L"abc", L"abd", 2, 0, 0},
      {L"abc", L"ABC", 3, 1, 0},
      {L"b", L"A", 1, 1, 1},
      {L"abc", L"xyz", 0, 0, 0},
      {L"abc", L"xyz", -1, 0, 0},
      {L"\xC0\xC9", L"\xE0\xE9", 2, -1, 0},
      {L"abc", L"abc", kMeasureLength, 0, 0},
      {L"ab", L"abc", kMeasureLength, -1, -1},
      {L"ABC", L"abc", kMeasureLength, -1, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(CompareW(r.a, r.b, r.n), r.exact) << "row " << i;
    EXPECT_EQ(CompareNoCaseW(r.a, r.b, r.n), r.noCase) << "row " << i;
  }
  EXPECT_EQ(CompareW(L"\xFFFF", L"a", 1), 1);  // unsigned units
  // An explicit count runs past zero units.
  const wchar_t x[] = {'a', 0, 'x'};
  const wchar_t y[] = {'a', 0, 'y'};
  EXPECT_EQ(CompareW(x, y, 3), -1);
}

TEST(CStringCompare, WildcardTable) {
  struct Row {
    const char* text;
    const char* pattern;
    int n;
    int exact, noCase;
  };
  const Row rows[] = {
      {"abc", "a?c", 3, 0, 0},     {"a?c", "a?c", 3, 0, 0},   {"aa", "ab", 2, -1, -1},
      {"ab", "aa", 2, 1, 1},       {"ABC", "abc", 3, -1, 0},  {"abc", "ABC", 3, 1, 0},
      {"abc", "abd", 2, 0, 0},     {"ab", "abc", 3, -1, -1},  {"abc", "ab", 3, 1, 1},
      {"?", "a", 1, -1, -1},       {"xyz", "???", 3, 0, 0},   {"abc", "xyz", 0, 0, 0},
      {"abc", "xyz", -2, 0, 0},    {nullptr, "a", 1, -1, -1}, {"a", nullptr, 1, 1, 1},
      {nullptr, nullptr, 1, 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const Wide text(r.text);
    const Wide pattern(r.pattern);
    UnderBothCaseRules([&] {
      EXPECT_EQ(CompareWildA(r.text, r.pattern, r.n), r.exact) << "row " << i;
      EXPECT_EQ(CompareWildNoCaseA(r.text, r.pattern, r.n), r.noCase) << "row " << i;
      EXPECT_EQ(CompareWildW(text.get(), pattern.get(), r.n), r.exact) << "row " << i;
      EXPECT_EQ(CompareWildNoCaseW(text.get(), pattern.get(), r.n), r.noCase) << "row " << i;
    });
  }
}

TEST(CStringCompare, WildcardSignedBytesUnsignedUnits) {
  EXPECT_EQ(CompareWildA("\xE9", "a", 1), -1);
  EXPECT_EQ(CompareWildNoCaseA("\xE9", "a", 1), -1);
  EXPECT_EQ(CompareWildW(L"\xE9", L"a", 1), 1);
  EXPECT_EQ(CompareWildW(L"\xFFFF", L"\x7FFF", 1), 1);
  UnderBothCaseRules([] {
    EXPECT_EQ(CompareWildNoCaseW(L"\xE9t\xE9", L"\xC9T?", 3), 0);
    EXPECT_EQ(CompareWildNoCaseA("\xE9", "\xC9", 1), 1);  // no case beyond ASCII in 8 bits
  });
}

TEST(CStringCompare, Int32Arrays) {
  const int32_t a[] = {1, 2, 3};
  const int32_t b[] = {1, 2, 4};
  const int32_t negative[] = {-1};
  const int32_t positive[] = {1};
  const int32_t lowest[] = {INT32_MIN};
  const int32_t highest[] = {INT32_MAX};
  EXPECT_EQ(CompareInt32Arrays(a, b, 3), -1);
  EXPECT_EQ(CompareInt32Arrays(b, a, 3), 1);
  EXPECT_EQ(CompareInt32Arrays(a, b, 2), 0);
  EXPECT_EQ(CompareInt32Arrays(negative, positive, 1), -1);
  EXPECT_EQ(CompareInt32Arrays(lowest, highest, 1), -1);
  EXPECT_EQ(CompareInt32Arrays(highest, lowest, 1), 1);
  EXPECT_EQ(CompareInt32Arrays(a, b, 0), 0);
  EXPECT_EQ(CompareInt32Arrays(nullptr, b, 3), 0);
  EXPECT_EQ(CompareInt32Arrays(a, nullptr, 3), 0);
}

// ---------------------------------------------------------------------------------------
// Searches in buffers

TEST(CStringSearch, LineBreaksAmongFirstN) {
  struct Row {
    const char* p;
    int n;
    bool expected;
  };
  const Row rows[] = {
      {"abc", 3, false},          {"a\rb", 3, true},  {"a\nb", 3, true},
      {"a\nb", 1, false},         {"a\nb", kMeasureLength, true}, {"abc", kMeasureLength, false},
      {"\n", 0, false},           {"\n", -1, false},  {nullptr, 5, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(HasLineBreakA(r.p, r.n), r.expected) << "row " << i;
    EXPECT_EQ(HasLineBreakW(Wide(r.p).get(), r.n), r.expected) << "row " << i;
  }
  EXPECT_TRUE(HasLineBreakA("a\0\n", 3));  // an explicit count runs past zero bytes
}

TEST(CStringSearch, ByteAndUnitInBuffer) {
  struct Row {
    const char* p;
    int n;
    int c;
    int expected;
  };
  const Row rows[] = {
      {"abcabc", 6, 'c', 2},  {"abcabc", 6, 'z', -1}, {"abcabc", 2, 'c', -1},
      {"abcabc", 3, 'c', 2},  {"abcabc", 0, 'a', -1}, {"abcabc", -1, 'a', -1},
      {nullptr, 4, 'a', -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(FindByteInBuffer(r.p, r.n, r.c), r.expected) << "row " << i;
    EXPECT_EQ(FindUnitInBuffer(Wide(r.p).get(), r.n, static_cast<wchar_t>(r.c)), r.expected) << "row " << i;
  }
  EXPECT_EQ(FindByteInBuffer("ab\0c", 4, 0), 2);
  EXPECT_EQ(FindByteInBuffer("ab\0c", 4, 'c'), 3);
  EXPECT_EQ(FindByteInBuffer("a\xE9", 2, 0xE9), 1);
  const wchar_t units[] = {'a', 0, 0x391};
  EXPECT_EQ(FindUnitInBuffer(units, 3, 0x391), 2);
}

TEST(CStringSearch, AnyOfInBuffer) {
  struct Row {
    const char* p;
    int n;
    const char* set;
    int expected;
  };
  const Row rows[] = {
      {"hello world", kMeasureLength, " o", 4}, {"abc", kMeasureLength, "xyz", -1},
      {"hello", 2, "l", -1},                    {"hello", 3, "l", 2},
      {"hello", kMeasureLength, "", -1},        {"hello", kMeasureLength, nullptr, -1},
      {nullptr, 3, "a", -1},                    {"hello", 0, "h", -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(FindAnyOfInBufferA(r.p, r.n, r.set), r.expected) << "row " << i;
  }
}

TEST(CStringSearch, TextInBuffer) {
  struct Row {
    const wchar_t* p;
    int n;
    const wchar_t* text;
    int m;
    int exact, noCase;  // indexes
  };
  const Row rows[] = {
      {L"Hello World", kMeasureLength, L"World", kMeasureLength, 6, 6},
      {L"Hello World", kMeasureLength, L"wORLD", kMeasureLength, -1, 6},
      {L"abcabc", 2, L"bc", 2, -1, -1},
      {L"abcabc", 3, L"bc", 2, 1, 1},
      {L"abcabc", kMeasureLength, L"bcX", 2, 1, 1},
      {L"xab", kMeasureLength, L"\xC0" L"B", kMeasureLength, -1, -1},
      {L"x\xE0" L"b", kMeasureLength, L"\xC0" L"B", kMeasureLength, -1, 1},
      {L"ab", kMeasureLength, L"abc", kMeasureLength, -1, -1},
      {L"abc", 0, L"a", 1, -1, -1},
      {L"abc", 3, L"a", 0, -1, -1},
      {L"abc", 3, L"a", -1, -1, -1},
      {L"abc", 3, L"", kMeasureLength, -1, -1},
      {nullptr, 3, L"a", 1, -1, -1},
      {L"abc", 3, nullptr, 1, -1, -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(IndexOf(r.p, FindTextInBufferW(r.p, r.n, r.text, r.m, true)), r.exact) << "row " << i;
    EXPECT_EQ(IndexOf(r.p, FindTextInBufferW(r.p, r.n, r.text, r.m, false)), r.noCase) << "row " << i;
  }
}

// ---------------------------------------------------------------------------------------
// C strings

TEST(CStringText, LengthsTable) {
  struct Row {
    const char* s;
    int max;
    int length, boundedLength;
  };
  const Row rows[] = {
      {nullptr, 5, 0, 0}, {"", 5, 0, 0},     {"abc", 5, 3, 3},  {"abc", 3, 3, 3},
      {"abc", 2, 3, 2},   {"abc", 0, 3, 0},  {"abc", -1, 3, 0}, {"abc", kMeasureLength, 3, 3},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const Wide wide(r.s);
    EXPECT_EQ(StrLenA(r.s), r.length) << "row " << i;
    EXPECT_EQ(StrLenW(wide.get()), r.length) << "row " << i;
    EXPECT_EQ(StrNLenA(r.s, r.max), r.boundedLength) << "row " << i;
    EXPECT_EQ(StrNLenW(wide.get(), r.max), r.boundedLength) << "row " << i;
  }
}

TEST(CStringText, BoundedLengthReadsNoFurtherThanMax) {
  GuardedPage page;
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(StrNLenA(page.PlaceAtEnd("abcd", 4), 4), 4);
  EXPECT_EQ(StrNLenW(page.PlaceAtEnd(L"abcd", 4), 4), 4);
}

TEST(CStringText, EmptyBlankAndLastChar) {
  struct Row {
    const char* s;
    bool empty, blank;
    char last;
  };
  const Row rows[] = {
      {nullptr, true, true, 0},   {"", true, true, 0},     {" \t\r\n", false, true, '\n'},
      {" a ", false, false, ' '}, {"\v", false, false, '\v'}, {"\f ", false, false, ' '},
      {"abc", false, false, 'c'},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const Wide wide(r.s);
    EXPECT_EQ(StrIsEmptyA(r.s), r.empty) << "row " << i;
    EXPECT_EQ(StrIsEmptyW(wide.get()), r.empty) << "row " << i;
    EXPECT_EQ(StrIsBlankA(r.s), r.blank) << "row " << i;
    EXPECT_EQ(StrIsBlankW(wide.get()), r.blank) << "row " << i;
    EXPECT_EQ(StrLastCharA(r.s), r.last) << "row " << i;
    EXPECT_EQ(StrLastCharW(wide.get()), static_cast<wchar_t>(r.last)) << "row " << i;
  }
  EXPECT_EQ(StrLastCharW(L"a\x391"), 0x391);
}

TEST(CStringText, CharacterPositions) {
  struct Row {
    const char* s;
    int c;
    int first, last;
  };
  const Row rows[] = {
      {"abcabc", 'b', 1, 4}, {"abc", 'z', -1, -1}, {"abc", 0, 3, 3},
      {"", 'a', -1, -1},     {nullptr, 'a', -1, -1}, {"a", 'a', 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const Wide wide(r.s);
    EXPECT_EQ(IndexOf(r.s, StrChrA(r.s, r.c)), r.first) << "row " << i;
    EXPECT_EQ(IndexOf(r.s, StrRChrA(r.s, r.c)), r.last) << "row " << i;
    EXPECT_EQ(StrIndexOfCharA(r.s, r.c), r.first) << "row " << i;
    EXPECT_EQ(StrLastIndexOfCharA(r.s, r.c), r.last) << "row " << i;
    EXPECT_EQ(IndexOf(wide.get(), StrChrW(wide.get(), r.c)), r.first) << "row " << i;
    EXPECT_EQ(IndexOf(wide.get(), StrRChrW(wide.get(), r.c)), r.last) << "row " << i;
    EXPECT_EQ(StrIndexOfCharW(wide.get(), r.c), r.first) << "row " << i;
    EXPECT_EQ(StrLastIndexOfCharW(wide.get(), r.c), r.last) << "row " << i;
  }
  EXPECT_EQ(StrIndexOfCharA("a\xE9", 0xE9), 1);
  EXPECT_EQ(StrIndexOfCharW(L"a\x391\x391", 0x391), 1);
  EXPECT_EQ(StrLastIndexOfCharW(L"a\x391\x391", 0x391), 2);
}

TEST(CStringText, CharacterWithoutCase) {
  struct Row {
    const char* s;
    int c;
    int expected;
  };
  const Row rows[] = {
      {"xAyaz", 'a', 1}, {"xAyaz", 'A', 1}, {"xyz", 'Z', 2},     {"a.b", '.', 1},
      {"ab", 0, 2},      {"xyz", 'q', -1},  {nullptr, 'a', -1},  {"\xE9\xC9", 0xC9, 1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(IndexOf(r.s, StrChrNoCaseA(r.s, r.c)), r.expected) << "row " << i;
  }
  UnderBothCaseRules([] {
    const wchar_t* s = L"x\xC9yA";
    EXPECT_EQ(IndexOf(s, StrChrNoCaseW(s, 0xE9)), 1);
    EXPECT_EQ(IndexOf(s, StrChrNoCaseW(s, 'a')), 3);
    EXPECT_EQ(IndexOf(s, StrChrNoCaseW(s, 'Y')), 2);
    EXPECT_EQ(IndexOf(s, StrChrNoCaseW(s, 0)), 4);
    EXPECT_EQ(StrChrNoCaseW(s, 'q'), nullptr);
    EXPECT_EQ(StrChrNoCaseW(nullptr, 'a'), nullptr);
  });
}

TEST(CStringText, SetMembership) {
  struct Row {
    const char* set;
    int c;
    bool expected;
  };
  const Row rows[] = {
      {" \t\r\n", 0, false}, {" \t", '\t', true}, {" \t", 'x', false},
      {nullptr, 'a', false}, {"", 'a', false},    {"", 0, false},
      // Wider than a byte or a unit: their low bits must not match 'a' or the terminator.
      {"abc", 0x10000, false}, {"abc", 0x10061, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(StrHasCharA(r.set, r.c), r.expected) << "row " << i;
    EXPECT_EQ(StrHasCharW(Wide(r.set).get(), r.c), r.expected) << "row " << i;
  }
  EXPECT_FALSE(StrHasCharA("abc", 0x100));
  EXPECT_FALSE(StrHasCharA("abc", 0x161));
  EXPECT_TRUE(StrHasCharA("a\xe9", 0xE9));
  EXPECT_TRUE(StrHasCharA("a\xe9", static_cast<char>(0xE9)));
  EXPECT_TRUE(StrHasCharW(L"a\x161", 0x161));

  struct AnyRow {
    const char* s;
    const char* set;
    bool any;
    int index;
  };
  const AnyRow anyRows[] = {
      {"hello world", "wo", true, 4}, {"hello", "xyz", false, -1}, {nullptr, "a", false, -1},
      {"a", nullptr, false, -1},      {"", "a", false, -1},        {"a", "", false, -1},
      {"abc", "c", true, 2},
  };
  for (size_t i = 0; i < std::size(anyRows); ++i) {
    const AnyRow& r = anyRows[i];
    EXPECT_EQ(StrHasAnyOfA(r.s, r.set), r.any) << "row " << i;
    EXPECT_EQ(StrHasAnyOfW(Wide(r.s).get(), Wide(r.set).get()), r.any) << "row " << i;
    EXPECT_EQ(IndexOf(r.s, StrPBrkA(r.s, r.set)), r.index) << "row " << i;
    EXPECT_EQ(StrIndexOfAnyA(r.s, r.set), r.index) << "row " << i;
  }

  struct SpaceRow {
    const char* s;
    bool expected;
  };
  const SpaceRow spaceRows[] = {{"a b", true}, {"a\tb", true},   {"a\rb", true}, {"a\nb", true},
                                {"ab", false}, {"a\vb", false},  {"", false},    {nullptr, false}};
  for (size_t i = 0; i < std::size(spaceRows); ++i) {
    EXPECT_EQ(StrHasSpaceA(spaceRows[i].s), spaceRows[i].expected) << "row " << i;
  }
}

TEST(CStringText, FindAndContain) {
  struct Row {
    const char* s;
    const char* text;
    int exact, noCase;
  };
  const Row rows[] = {
      {"Hello World", "World", 6, 6}, {"Hello World", "wORLD", -1, 6}, {"aab", "ab", 1, 1},
      {"ab", "abc", -1, -1},          {"Hello", "", -1, -1},           {"", "", -1, -1},
      {nullptr, "a", -1, -1},         {"abc", nullptr, -1, -1},        {"abc", "abc", 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const Wide s(r.s);
    const Wide text(r.text);
    EXPECT_EQ(IndexOf(r.s, StrFindA(r.s, r.text, true)), r.exact) << "row " << i;
    EXPECT_EQ(IndexOf(r.s, StrFindA(r.s, r.text, false)), r.noCase) << "row " << i;
    EXPECT_EQ(IndexOf(s.get(), StrFindW(s.get(), text.get())), r.exact) << "row " << i;
    EXPECT_EQ(StrContainsA(r.s, r.text), r.exact >= 0) << "row " << i;
    EXPECT_EQ(StrContainsNoCaseA(r.s, r.text), r.noCase >= 0) << "row " << i;
    EXPECT_EQ(StrContainsW(s.get(), text.get()), r.exact >= 0) << "row " << i;
  }
}

TEST(CStringText, Prefixes) {
  struct Row {
    const char* s;
    const char* prefix;
    bool exact, noCase;
  };
  const Row rows[] = {
      {"Hello", "He", true, true},       {"Hello", "hE", false, true}, {"He", "Hello", false, false},
      {"Hello", "Hello", true, true},    {"Hello", "", false, false},  {"Hello", nullptr, false, false},
      {nullptr, "a", false, false},      {"", "a", false, false},      {"ab", "b", false, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(StrStartsWithA(r.s, r.prefix), r.exact) << "row " << i;
    EXPECT_EQ(StrStartsWithNoCaseA(r.s, r.prefix), r.noCase) << "row " << i;
    EXPECT_EQ(StrStartsWithW(Wide(r.s).get(), Wide(r.prefix).get()), r.exact) << "row " << i;
  }
}

TEST(CStringText, EqualityTable) {
  struct Row {
    const char* a;
    const char* b;
    int n;
    bool equal, equalN, noCase, noCaseN;
  };
  const Row rows[] = {
      {nullptr, "", 3, true, true, true, true},
      {"", nullptr, 3, true, true, true, true},
      {nullptr, nullptr, 3, true, true, true, true},
      {nullptr, "a", 1, false, false, false, false},
      {"abc", "abc", 3, true, true, true, true},
      {"abc", "ABC", 3, false, false, true, true},
      {"abc", "abd", 2, false, true, false, true},
      {"abc", "ABD", 2, false, false, false, true},
      {"abc", "abd", 3, false, false, false, false},
      {"abc", "ab", 2, false, true, false, true},
      {"abc", "ab", 3, false, false, false, false},
      {"abc", "xyz", 0, false, true, false, true},
      {"abc", "xyz", -1, false, true, false, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const Wide a(r.a);
    const Wide b(r.b);
    EXPECT_EQ(StrEqualW(a.get(), b.get()), r.equal) << "row " << i;
    EXPECT_EQ(StrEqualNW(a.get(), b.get(), r.n), r.equalN) << "row " << i;
    EXPECT_EQ(StrEqualNoCaseA(r.a, r.b), r.noCase) << "row " << i;
    EXPECT_EQ(StrEqualNoCaseW(a.get(), b.get()), r.noCase) << "row " << i;
    EXPECT_EQ(StrEqualNoCaseNW(a.get(), b.get(), r.n), r.noCaseN) << "row " << i;
  }
  // Without case, 8-bit text folds ASCII letters only; UTF-16 folds through the invariant locale.
  EXPECT_FALSE(StrEqualNoCaseA("\xC0", "\xE0"));
  EXPECT_TRUE(StrEqualNoCaseW(L"\xC0\xC9\x391", L"\xE0\xE9\x3B1"));
  EXPECT_FALSE(StrEqualNoCaseW(L"\xC0", L"A"));
}

TEST(CStringText, CompareWithoutCaseNullRules) {
  struct Row {
    const char* a;
    const char* b;
    int sign;
  };
  const Row rows[] = {
      {nullptr, "x", -1}, {nullptr, "", 0},    {nullptr, nullptr, 0}, {"x", nullptr, 1},
      {"", nullptr, 0},   {"abc", "ABD", -1},  {"B", "a", 1},         {"Hello", "hELLO", 0},
      {"ab", "abc", -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(SignOf(StrCompareNoCaseA(rows[i].a, rows[i].b)), rows[i].sign) << "row " << i;
  }
}

TEST(CStringText, BoundedCopyTerminatesRightAfterTheText) {
  struct Row {
    const char* src;
    int n;
    const char* expected;
  };
  const Row rows[] = {
      {"abcdef", 3, "abc"}, {"ab", 5, "ab"},    {"", 3, ""},    {nullptr, 3, ""},
      {"abc", 0, ""},       {"abc", -2, ""},    {"abc", 3, "abc"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    const size_t length = std::strlen(r.expected);
    char dst[16];
    FillBytes(dst, 16, kSentinel);
    StrCopyNA(dst, r.src, r.n);
    EXPECT_STREQ(dst, r.expected);
    for (size_t k = length + 1; k < 16; ++k) EXPECT_EQ(static_cast<unsigned char>(dst[k]), kSentinel) << k;

    wchar_t wideDst[16];
    FillUnitsW(wideDst, 16, kSentinelUnit);
    StrCopyNW(wideDst, Wide(r.src).get(), r.n);
    if (r.src == nullptr) {
      EXPECT_EQ(wideDst[0], kSentinelUnit);  // a null source leaves a wide dst untouched
      continue;
    }
    EXPECT_STREQ(wideDst, Wide(r.expected).get());
    for (size_t k = length + 1; k < 16; ++k) EXPECT_EQ(wideDst[k], kSentinelUnit) << k;
  }
  StrCopyNA(nullptr, "abc", 3);
  StrCopyNW(nullptr, L"abc", 3);
}

TEST(CStringText, BoundedCopyReadsNoFurtherThanN) {
  GuardedPage page;
  ASSERT_TRUE(page.ok());
  char dst[8];
  StrCopyNA(dst, page.PlaceAtEnd("abcd", 4), 4);
  EXPECT_STREQ(dst, "abcd");
  wchar_t wideDst[8];
  StrCopyNW(wideDst, page.PlaceAtEnd(L"abcd", 4), 4);
  EXPECT_STREQ(wideDst, L"abcd");
}

TEST(CStringText, SkipSpace) {
  struct Row {
    const char* s;
    int skipped;
  };
  const Row rows[] = {{" \t\r\nab", 4}, {"ab", 0}, {"", 0}, {"\v a", 0}, {"  ", 2}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const char* cursor = r.s;
    EXPECT_EQ(StrSkipSpaceA(&cursor), r.skipped) << "row " << i;
    EXPECT_EQ(cursor, r.s + r.skipped) << "row " << i;
    const Wide wide(r.s);
    const wchar_t* wideCursor = wide.get();
    EXPECT_EQ(StrSkipSpaceW(&wideCursor), r.skipped) << "row " << i;
    EXPECT_EQ(wideCursor, wide.get() + r.skipped) << "row " << i;
  }
  const char* none = nullptr;
  EXPECT_EQ(StrSkipSpaceA(&none), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(StrSkipSpaceA(nullptr), 0);
  EXPECT_EQ(StrSkipSpaceW(nullptr), 0);
}

TEST(CStringText, NextLine) {
  struct Row {
    const char* s;
    int offset;
  };
  const Row rows[] = {
      {"ab\r\ncd", 4}, {"ab\n\rcd", 4}, {"ab\r\rcd", 3}, {"ab\n\ncd", 3}, {"ab\ncd", 3},
      {"ab\rcd", 3},   {"abc", 3},      {"", 0},         {"\r\n", 2},     {"\n\r\n", 2},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const Wide wide(r.s);
    EXPECT_EQ(StrNextLineA(r.s), r.s + r.offset) << "row " << i;
    EXPECT_EQ(StrNextLineW(wide.get()), wide.get() + r.offset) << "row " << i;
  }
  EXPECT_EQ(StrNextLineA(nullptr), nullptr);
  EXPECT_EQ(StrNextLineW(nullptr), nullptr);
}

TEST(CStringText, EdgeSpace) {
  struct Row {
    const wchar_t* s;
    bool starts, ends, edge;
  };
  const Row rows[] = {
      {L" a", true, false, true},  {L"a ", false, true, true},   {L"a", false, false, false},
      {L"", false, false, false},  {nullptr, false, false, false}, {L"\ta\n", true, true, true},
      {L"\va\f", false, false, false}, {L" ", true, true, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(StrStartsWithSpaceW(r.s), r.starts) << "row " << i;
    EXPECT_EQ(StrEndsWithSpaceW(r.s), r.ends) << "row " << i;
    EXPECT_EQ(StrHasEdgeSpaceW(r.s), r.edge) << "row " << i;
  }
}

TEST(CStringText, SplitAtLastChar) {
  struct Row {
    const char* s;
    int c;
    bool found;
    const char* before;
    const char* after;
  };
  const Row rows[] = {
      {"C:\\dir\\file.txt", '\\', true, "C:\\dir", "file.txt"},
      {"a.b.c", '.', true, "a.b", "c"},
      {".c", '.', true, "", "c"},
      {"a.", '.', true, "a", ""},
      {"abc", '.', false, "old", "old"},
      {"", '.', false, "old", "old"},
      {nullptr, '.', false, "old", "old"},
      {"abc", 0, false, "old", "old"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    String before("old");
    String after("old");
    EXPECT_EQ(StrSplitAtLastCharA(r.s, r.c, before, after), r.found) << "row " << i;
    EXPECT_STREQ(before.TextA(), r.before) << "row " << i;
    EXPECT_STREQ(after.TextA(), r.after) << "row " << i;
  }
}

TEST(CStringText, SplitAtLastCharIntoItsOwnSource) {
  String path("C:\\some\\folder\\name");
  String name;
  EXPECT_TRUE(StrSplitAtLastCharA(path.TextA(), '\\', path, name));
  EXPECT_STREQ(path.TextA(), "C:\\some\\folder");
  EXPECT_STREQ(name.TextA(), "name");

  String text("head=tail");
  String head;
  EXPECT_TRUE(StrSplitAtLastCharA(text.TextA(), '=', head, text));
  EXPECT_STREQ(head.TextA(), "head");
  EXPECT_STREQ(text.TextA(), "tail");
}

// ---------------------------------------------------------------------------------------
// Formatting

int BoundedA(char* buffer, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = VFormatBoundedA(buffer, size, format, args);
  va_end(args);
  return length;
}

int BoundedW(wchar_t* buffer, int size, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = VFormatBoundedW(buffer, size, format, args);
  va_end(args);
  return length;
}

TEST(CStringFormat, MeasureOnlyWritesNothing) {
  EXPECT_EQ(BoundedA(nullptr, 0, "%d", 12345), 5);
  EXPECT_EQ(BoundedW(nullptr, 0, L"%d", 12345), 5);
  char buffer[4];
  FillBytes(buffer, 4, kSentinel);
  EXPECT_EQ(BoundedA(buffer, 0, "%d", 12345), 5);
  EXPECT_EQ(BoundedA(buffer, -1, "%d", 12345), 5);
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), kSentinel);
  wchar_t wide[4];
  FillUnitsW(wide, 4, kSentinelUnit);
  EXPECT_EQ(BoundedW(wide, 0, L"%d", 12345), 5);
  EXPECT_EQ(BoundedW(wide, -1, L"%d", 12345), 5);
  EXPECT_EQ(wide[0], kSentinelUnit);
}

// "abc-42" is 6 characters: sizes below, at and above it, each with a sentinel tail.
TEST(CStringFormat, TruncatesAtSizeAndGivesFullLength) {
  struct Row {
    int size;
    const char* expected;
  };
  const Row rows[] = {{1, ""}, {4, "abc"}, {6, "abc-4"}, {7, "abc-42"}, {16, "abc-42"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " size " << r.size);
    char buffer[24];
    FillBytes(buffer, 24, kSentinel);
    EXPECT_EQ(BoundedA(buffer, r.size, "%s-%d", "abc", 42), 6);
    EXPECT_STREQ(buffer, r.expected);
    for (int k = r.size; k < 24; ++k) EXPECT_EQ(static_cast<unsigned char>(buffer[k]), kSentinel) << k;

    wchar_t wide[24];
    FillUnitsW(wide, 24, kSentinelUnit);
    EXPECT_EQ(BoundedW(wide, r.size, L"%s-%d", L"abc", 42), 6);
    EXPECT_STREQ(wide, Wide(r.expected).get());
    for (int k = r.size; k < 24; ++k) EXPECT_EQ(wide[k], kSentinelUnit) << k;
  }
}

TEST(CStringFormat, WideFormatsTakeWideStrings) {
  wchar_t wide[32];
  EXPECT_EQ(FormatToW(wide, 32, L"%s|%S|%c", L"wide\x391", "narrow", L'z'), 14);
  EXPECT_STREQ(wide, L"wide\x391|narrow|z");
  char narrow[32];
  EXPECT_EQ(FormatToA(narrow, 32, "%s|%S|%05.1f", "narrow", L"wide", 2.25), 17);
  EXPECT_STREQ(narrow, "narrow|wide|002.3");
}

TEST(CStringFormat, FormatToEmptiesTheBufferFirst) {
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(FormatToA(buffer, 8, "%d", 7), 1);
  EXPECT_STREQ(buffer, "7");
  EXPECT_EQ(FormatToA(buffer, 8, ""), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(FormatToA(buffer, 3, "%s", "abcdef"), 6);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(FormatToA(buffer, 8, nullptr), 0);
  EXPECT_STREQ(buffer, "");

  wchar_t wide[8] = L"xxxxxxx";
  EXPECT_EQ(FormatToW(wide, 8, L"%d", 7), 1);
  EXPECT_STREQ(wide, L"7");
  EXPECT_EQ(FormatToW(wide, 3, L"%s", L"abcdef"), 6);
  EXPECT_STREQ(wide, L"ab");
  EXPECT_EQ(FormatToW(wide, 8, nullptr), 0);
  EXPECT_STREQ(wide, L"");
  EXPECT_EQ(FormatToW(nullptr, 0, L"%d", 123), 3);
}

struct KeyValueRow {
  const char* text;
  const char* key;
  int flags;
  bool found;
  const char* value;
};

TEST(CStringText, FindValueAfterKey) {
  const KeyValueRow rows[] = {
      {"Name= Vexamo \r\nNext=1", "Name=", 0, true, "Vexamo"},
      {"Name= Vexamo \r\nNext=1", "Name=", kFindValueUntrimmed, true, " Vexamo "},
      {"name=x", "NAME=", 0, false, ""},
      {"name=x\n", "NAME=", kFindKeyNoCase, true, "x"},
      {"[Section]\r\n  first line\r\nsecond", "[Section]", kFindValueOnNextLine, true, "first line"},
      {"Key=", "Key=", 0, true, ""},
      {"no key here", "Key=", 0, false, ""},
      {nullptr, "Key=", 0, false, ""},
      {"Key=1", nullptr, 0, false, ""},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    String out("untouched");
    EXPECT_EQ(FindValueAfterKeyA(rows[i].text, rows[i].key, out, rows[i].flags), rows[i].found) << "row " << i;
    EXPECT_STREQ(out.TextA(), rows[i].found ? rows[i].value : "untouched") << "row " << i;
  }
}

TEST(CStringText, SplitKeepsEmptyParts) {
  struct Row {
    const char* s;
    std::vector<std::string> parts;
  };
  const Row rows[] = {
      {"a,b,", {"a", "b", ""}},
      {",", {"", ""}},
      {"abc", {"abc"}},
      {"", {}},
      {nullptr, {}},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    List<String> parts;
    parts.Add(String("kept"));
    EXPECT_EQ(StrSplitA(rows[i].s, ',', parts), int(rows[i].parts.size())) << "row " << i;
    std::vector<std::string> got;
    Iterator it;
    for (String* part = parts.Begin(it); part != nullptr; part = parts.Next(it)) got.push_back(part->TextA());
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), rows[i].parts.begin(), rows[i].parts.end());
    EXPECT_EQ(got, expected) << "row " << i;
  }
}

}  // namespace
