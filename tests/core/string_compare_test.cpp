// Tests of String comparison, equality, the prefix and suffix tests and the predicates.
#include "core/string_buffer.h"

#include <string>

#include <gtest/gtest.h>

#include "core/char_classes.h"
#include "tests/core/string_text_rows.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, so that a row fixes only the direction. A result of
// 32 and one of 1 both become 1, and tests that need an exact value compare it without this
// helper.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(StringCompare, CompareATakesTheTerminatorAndFoldsAsciiOnly) {
  struct Row {
    const char* a;
    const char* b;
    bool exact;
    // Upper limit on the bytes compared. With 2, "abc" and "abd" tie at "ab" and give 0. A limit
    // of 0 is not a tie: even equal texts then give -1.
    int max;
    int sign;
  } rows[] = {
      {"ab", "abc", true, kMeasureLength, -1},
      {"abc", "ab", true, kMeasureLength, 1},
      {"abc", "abc", true, kMeasureLength, 0},
      {"abc", "abd", true, 2, 0},
      {"abc", "ABC", false, kMeasureLength, 0},
      {"abc", "ABD", false, kMeasureLength, -1},
      {"a2", "A1", false, kMeasureLength, 1},
      {"abc", "ABC", true, kMeasureLength, 1},
      {"abc", "abc", true, 0, -1},
      {"\xC9", "\xE9", false, kMeasureLength, -1},  // 8-bit folding is ASCII only
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    String a(row.a);
    // The String overload and the C string overload below must agree on every row. Folding must
    // not end the comparison early: for "a2" against "A1" the letters tie, then '2' against '1'
    // gives 1.
    EXPECT_EQ(row.sign, Sign(a.CompareA(String(row.b), row.exact, row.max))) << "row " << i << " String";
    EXPECT_EQ(row.sign, Sign(a.CompareA(row.b, row.exact, row.max))) << "row " << i << " C string";
  }
}

TEST(StringCompare, EmptyTextsCompareEqualWithOrWithoutBuffer) {
  String none;
  String otherNone;
  String emptyWithBlock("x");
  emptyWithBlock.SetEmpty();
  // SetEmpty has to leave the buffer in place. If it released it, the checks below would merely
  // repeat the case without a buffer, so the test stops here.
  ASSERT_NE(nullptr, emptyWithBlock.Data());
  EXPECT_EQ(0, none.CompareA(otherNone, true));
  EXPECT_EQ(0, otherNone.CompareA(none, false));
  EXPECT_EQ(0, none.CompareA(emptyWithBlock, true));
  EXPECT_EQ(0, emptyWithBlock.CompareA(none, true));
  EXPECT_EQ(0, emptyWithBlock.CompareA(emptyWithBlock, true));
  // The expected bound comes first in these macros: EXPECT_GT(0, x) demands a negative x and
  // EXPECT_LT(0, x) a positive one.
  EXPECT_GT(0, none.CompareA(String("a"), true));
  EXPECT_LT(0, String("a").CompareA(none, true));
  // A null C string counts as empty text, so it ties with a String that has no buffer.
  EXPECT_EQ(0, none.CompareA(nullptr, true));
  EXPECT_EQ(1, String("a").CompareA("", true));
  EXPECT_GT(0, none.CompareA("a", true));
}

TEST(StringCompare, CompareNoCaseWReadsNoUnitPastAShorterText) {
  struct Row {
    const wchar_t* a;
    const wchar_t* b;
    // Limits only the argument, while the String takes part with its whole text. "abc" against the
    // first 2 units of "abd" is therefore "abc" against "ab" and gives 1, where CompareA with a
    // limit of 2 gives 0. With 0 units the argument is empty and ties with an empty String.
    int units;
    int expected;
  } rows[] = {
      {L"abc", L"ABC", kMeasureLength, 0},
      {L"ab", L"ABC", kMeasureLength, -1},
      {L"abc", L"AB", kMeasureLength, 1},
      {L"\x00C9T\x00C9", L"\x00E9t\x00E9", kMeasureLength, 0},
      {L"\x0416\x0391", L"\x0436\x03B1", kMeasureLength, 0},
      {L"abc", L"abd", 2, 1},
      {L"", L"", kMeasureLength, 0},
      {L"a", L"", kMeasureLength, 1},
      {L"", L"a", 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].expected, String(rows[i].a).CompareNoCaseW(rows[i].b, rows[i].units)) << "row " << i;
  }
  // A caller's buffer that ends without terminator: the unit after it is not the text's.
  const wchar_t unterminated[] = {L'a', L'b', L'z'};
  // The result tells whether the third unit was read: "abc" is longer than "ab" and gives 1, but
  // comparing 'c' with the 'z' would give -1.
  EXPECT_EQ(1, String(L"abc").CompareNoCaseW(unterminated, 2));
  EXPECT_EQ(0, String(L"aB").CompareNoCaseW(String(L"Ab")));
  EXPECT_EQ(-1, String().CompareNoCaseW(L"a"));
}

TEST(StringCompare, CompareRangeAnswersOutsideRangesAndStopsAtTheTextsEnd) {
  // The answer for a range that does not lie in the String. In the six bytes of "abcABC", position
  // 5 with count 2 would end at 7, so it is outside; a negative position and a count of 0 get the
  // same answer. A null text with a valid range does not: it compares as smaller.
  constexpr int kOutside = 0x7fffffff;
  const String s("abcABC");
  struct Row {
    int pos;
    int n;
    const char* text;
    bool exact;
    int sign;
  } rows[] = {
      {3, 3, "ABC", true, 0},  {0, 3, "ABC", false, 0}, {0, 3, "ABC", true, 1}, {1, 2, "bd", true, -1},
      {0, 0, "", true, kOutside}, {-1, 2, "ab", true, kOutside}, {5, 2, "C", true, kOutside},
      {0, 3, nullptr, true, 1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    int got = s.CompareRangeA(row.pos, row.n, row.text, row.exact);
    // The outside value is positive, so Sign would turn it into 1 and it would pass for an
    // ordinary "greater". It is compared unreduced.
    EXPECT_EQ(row.sign, got == kOutside ? got : Sign(got)) << "row " << i;
  }
  // The String's zero byte meets the text's terminator; the bytes after it are not the text.
  const String zeros("ab\0x", 4);
  const char shortText[] = {'a', 'b', 0, 'x'};
  // All four bytes are the same on both sides, yet the result must differ from 0, because the text
  // is over at its zero while the range goes on to the 'x'. The range of 3 below ends with that
  // zero and ties.
  EXPECT_NE(0, zeros.CompareRangeA(0, 4, shortText, true));
  EXPECT_EQ(0, zeros.CompareRangeA(0, 3, shortText, true));
}

TEST(StringCompare, EqualityOfBothWidths) {
  struct Row {
    const char* s;
    const char* text;
    // Length of the text argument. With 3, "abcd" counts as "abc" and equals the String.
    int n;
    bool exact;
    bool noCase;
  } rows[] = {
      {"abc", "abc", kMeasureLength, true, true},
      {"abc", "ABC", kMeasureLength, false, true},
      {"abc", "abcd", 3, true, true},
      {"abc", "ab", kMeasureLength, false, false},
      {"", "", kMeasureLength, true, true},
      {"", nullptr, kMeasureLength, true, true},
      {"a", nullptr, kMeasureLength, false, false},
      {"", "a", kMeasureLength, false, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.s, wide);
      TextArg text(row.text);
      EXPECT_EQ(row.exact, wide ? s.EqualsW(text.W(), row.n) : s.EqualsA(text.A(), row.n)) << RowName(i, wide);
      EXPECT_EQ(row.noCase, wide ? s.EqualsNoCaseW(text.W(), row.n) : s.EqualsNoCaseA(text.A(), row.n))
          << RowName(i, wide);
      // Null becomes empty text here without changing an expectation: "" equals both, and "a"
      // differs from both.
      String other = TextFor(row.text ? row.text : "", wide);
      // These overloads and operators take no length, so the row with 3 must stay out: as whole
      // Strings "abc" and "abcd" differ, though the row expects equality.
      if (row.n == kMeasureLength) {
        EXPECT_EQ(row.exact, wide ? s.EqualsW(other) : s.Equals(other)) << RowName(i, wide);
        EXPECT_EQ(row.exact, s == other) << RowName(i, wide);
        EXPECT_EQ(!row.exact, s != other) << RowName(i, wide);
      }
      if (wide && row.n == kMeasureLength) {
        EXPECT_EQ(row.noCase, s.EqualsNoCaseW(other)) << RowName(i, wide);
      }
    }
  }
  // Wide folding covers accented Latin and Cyrillic letters, while the 8-bit form on the next line
  // leaves bytes above ASCII unequal.
  EXPECT_TRUE(String(L"\x00C9t\x0436").EqualsNoCaseW(L"\x00E9T\x0416"));
  EXPECT_FALSE(String("\xC9").EqualsNoCaseA("\xE9"));

  String verb("open");
  // The list of candidates ends at the null pointer, as does the array form below. Matching is
  // exact, so "Open" does not match "open".
  EXPECT_TRUE(verb.EqualsAnyA("print", "open", nullptr));
  EXPECT_FALSE(verb.EqualsAnyA("print", "Open", nullptr));
  const char* const verbs[] = {"edit", "open", nullptr};
  EXPECT_TRUE(verb.EqualsAnyA(verbs));
  EXPECT_FALSE(String("x").EqualsAnyA(verbs));
}

TEST(StringCompare, PrefixAndSuffixOfBothWidths) {
  struct Row {
    const char* s;
    const char* text;
    // Shortens the text before the test: "abX" with 2 is the prefix "ab". An empty or null text,
    // or a limit of 0, gives false instead of matching everything.
    int max;
    bool starts;
    bool startsNoCase;
    bool ends;
  } rows[] = {
      {"abcdef", "abc", kMeasureLength, true, true, false},
      {"abcdef", "ABC", kMeasureLength, false, true, false},
      {"abcdef", "abX", 2, true, true, false},
      {"abcdef", "", kMeasureLength, false, false, false},
      {"abcdef", nullptr, kMeasureLength, false, false, false},
      {"abcdef", "abc", 0, false, false, false},
      {"ab", "abc", kMeasureLength, false, false, false},
      {"xyz", "xyz", kMeasureLength, true, true, true},
      {"abyz", "xyz", 2, false, false, true},  // the last 2 units of both
      {"abyz", "xyz", kMeasureLength, false, false, false},
      {"", "a", kMeasureLength, false, false, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.s, wide);
      TextArg text(row.text);
      EXPECT_EQ(row.starts, wide ? s.StartsWithW(text.W(), row.max) : s.StartsWithA(text.A(), row.max))
          << RowName(i, wide);
      EXPECT_EQ(row.startsNoCase,
                wide ? s.StartsWithNoCaseW(text.W(), row.max) : s.StartsWithNoCaseA(text.A(), row.max))
          << RowName(i, wide);
      if (wide) {
        EXPECT_EQ(row.ends, s.EndsWithW(text.W(), row.max)) << RowName(i, wide);
        String other = TextFor(row.text ? row.text : "", true);
        EXPECT_EQ(row.startsNoCase, s.StartsWithNoCaseW(other, row.max)) << RowName(i, wide);
      }
    }
  }
  EXPECT_TRUE(String(L"Caf\x00C9").EndsWithNoCaseW(String(L"\x00E9"), kMeasureLength));
  EXPECT_TRUE(String(L"\x00C9t\x00C9").StartsWithNoCaseW(L"\x00E9T"));
}

TEST(StringCompare, FirstAndLastCharacters) {
  struct Row {
    const char* s;
    // An empty String has 0 as both its first and its last character, so asking for the character
    // 0 succeeds on it.
    char first;
    char last;
    // Tested against the set "ab". The empty row expects false, so the zero that ends the set is
    // not a member of it, and a null set matches nothing.
    bool startsAnyOf;
    bool endsAnyOf;
    bool endsWithBreakOrEmpty;
  } rows[] = {
      {"ab", 'a', 'b', true, false, false},
      {"b\n", 'b', '\n', true, false, true},
      {"x\r", 'x', '\r', false, false, true},
      {"", 0, 0, false, false, true},
      {"ca", 'c', 'a', false, true, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.s, wide);
      EXPECT_TRUE(wide ? s.StartsWithCharW(row.first) : s.StartsWithCharA(row.first)) << RowName(i, wide);
      EXPECT_TRUE(wide ? s.EndsWithCharW(row.last) : s.EndsWithCharA(row.last)) << RowName(i, wide);
      EXPECT_FALSE(wide ? s.StartsWithCharW(L'q') : s.StartsWithCharA('q')) << RowName(i, wide);
      EXPECT_EQ(row.startsAnyOf, wide ? s.StartsWithAnyOfW(L"ab") : s.StartsWithAnyOfA("ab")) << RowName(i, wide);
      EXPECT_EQ(row.endsAnyOf, wide ? s.EndsWithAnyOfW(L"a") : s.EndsWithAnyOfA("a")) << RowName(i, wide);
      EXPECT_FALSE(wide ? s.StartsWithAnyOfW(nullptr) : s.StartsWithAnyOfA(nullptr)) << RowName(i, wide);
      EXPECT_EQ(row.endsWithBreakOrEmpty, wide ? s.EndsWithLineBreakOrEmptyW() : s.EndsWithLineBreakOrEmptyA())
          << RowName(i, wide);
    }
    // Unlike the variant that accepts empty text, this one must agree with IsLineBreak on the last
    // character, which is 0 for the empty row.
    EXPECT_EQ(IsLineBreak(rows[i].last), String(rows[i].s).EndsWithLineBreakA()) << "row " << i;
  }
}

// Two different break characters side by side count once in either order, so "\n\r" is 1, while
// two equal ones count twice. In "\r\n\n" the pair and the single "\n" make 2.
TEST(StringCompare, TrailingLineBreaksCountPairsOnce) {
  struct Row {
    const char* s;
    int breaks;
  } rows[] = {{"a\r\n\r\n", 2}, {"a\n\n", 2}, {"a\n\r", 1}, {"a\r\r", 2}, {"a", 0}, {"", 0}, {"\r\n\n", 2}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].breaks, TextFor(rows[i].s, true).CountTrailingLineBreaksW()) << "row " << i;
  }
}

bool IsLowerHex(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

TEST(StringCompare, PredicatesOverClampedRanges) {
  struct Row {
    const char* s;
    bool blank;
  } blanks[] = {{"", true}, {" \t", true}, {"\r\n ", true}, {" x ", false}, {"\v", false}};
  for (size_t i = 0; i < std::size(blanks); ++i) {
    for (bool wide : kBothForms) {
      String s = TextFor(blanks[i].s, wide);
      EXPECT_EQ(blanks[i].blank, wide ? s.IsBlankW() : s.IsBlankA()) << RowName(i, wide);
    }
  }
  EXPECT_TRUE(String().IsBlankW());
  // The length is given explicitly so that the zero byte belongs to the String. It is neither a
  // blank nor the end of the text, so the result is false.
  EXPECT_FALSE(TextFor(std::string(" \0", 2), false).IsBlankA());

  struct Range {
    const char* s;
    // A negative start moves to 0 and the count stays whole: "gabc" from -2 for 2 covers "ga" and
    // fails on the 'g'. Cutting the count as well would leave an empty range, which succeeds, as
    // the start of 5 in "abcd" shows.
    int start;
    int count;
    bool hex;
  } ranges[] = {{"12ab", 0, 4, true}, {"12ag", 0, 4, false}, {"12ag", 0, 3, true}, {"g12", 1, 9, true},
                {"abcd", 5, 3, true},  {"abcd", -2, 1, true},  {"gabc", -2, 2, false}, {"abcd", 1, -1, true}};
  for (size_t i = 0; i < std::size(ranges); ++i) {
    for (bool wide : kBothForms) {
      const Range& r = ranges[i];
      String s = TextFor(r.s, wide);
      EXPECT_EQ(r.hex, wide ? s.AllUnitsSatisfyW(IsLowerHex, r.start, r.count)
                            : s.AllBytesSatisfyA(IsLowerHex, r.start, r.count))
          << RowName(i, wide);
    }
  }
  EXPECT_TRUE(String(L"2026").IsAllDigitsW(0, kMeasureLength));
  EXPECT_FALSE(String(L"20x6").IsAllDigitsW(0, kMeasureLength));
  // Only the '6' at position 3 is examined, so the 'x' before it does not matter.
  EXPECT_TRUE(String(L"20x6").IsAllDigitsW(3, 1));
  EXPECT_TRUE(String(L"abcd").IsAllDigitsW(5, 3));
  // The predicate sees a high byte as 128 to 255, never as a negative value.
  EXPECT_TRUE(String("\xE9").AllBytesSatisfyA([](int c) { return c == 0xE9; }, 0, 1));

  EXPECT_TRUE(String(L"abc").IsAsciiW());
  EXPECT_TRUE(String().IsAsciiW());
  EXPECT_FALSE(String(L"ab\x0080").IsAsciiW());
  // Six units make three characters, since the combining marks 0301, 20D0 and 1DC0 are not
  // counted. The literal is split because 'a' and 'b' are hex digits and would otherwise be read
  // as part of the escape before them.
  EXPECT_EQ(3, String(L"e\x0301" L"a\x20D0\x1DC0" L"b").CountCharsW());
}

}  // namespace
