// Tests of String finding: characters with quotes and case, sets, texts backwards, line ends, numbers, digit runs.
#include "core/string_buffer.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/core/string_text_rows.h"

namespace {

// Checks String's searches: single characters, sets of characters, texts from the end, line ends,
// number starts and digit runs, and the tests for containment. Index searches report absence as
// -1, unless a flag such as the third constant asks for the length of the text instead. The
// character searches share one table runner, which calls them through member pointers in the byte
// and the UTF-16 form. Other tables record how starts outside the text, empty patterns and null
// arguments are treated.
constexpr int kNoCase = String::kTextNoCase;
constexpr int kQuoted = String::kTextSkipQuoted;
constexpr int kOrLength = String::kTextLengthWhenAbsent;

struct CharRow {
  const char* text;
  char c;
  int start;
  int flags;
  int expected;
};

using FindCharA = int (String::*)(char, int, int) const;
using FindCharW = int (String::*)(wchar_t, int, int) const;

// The row's char is converted to wchar_t for the wide call. Where char is signed, a value above
// 0x7f would be widened by sign and miss its unit, so rows should stay within ASCII.
template <size_t N> void ExpectCharRows(const CharRow (&rows)[N], FindCharA findA, FindCharW findW) {
  for (size_t i = 0; i < N; ++i) {
    for (bool wide : kBothForms) {
      const CharRow& row = rows[i];
      String s = TextFor(row.text, wide);
      int got = wide ? (s.*findW)(row.c, row.start, row.flags) : (s.*findA)(row.c, row.start, row.flags);
      EXPECT_EQ(row.expected, got) << RowName(i, wide);
    }
  }
}

// A start below 0 moves to 0 and one past the end moves to the length, so start 7 in "abc" with
// kOrLength reports 3 and not 7. In a\"x\"x the x at 2 lies between quotes, which is why kQuoted
// goes on to 4.
TEST(StringFind, FindCharSkipsQuotedPartsFoldsCaseAndReportsAbsence) {
  const CharRow rows[] = {
      {"a\"x\"x", 'x', 0, kQuoted, 4},
      {"a\"x\"x", 'x', 0, 0, 2},
      {"a\"xx", 'x', 0, kQuoted, -1},  // an unclosed quote runs to the end
      {"abc", 'x', 0, kOrLength, 3},
      {"abc", 'x', 0, 0, -1},
      {"aBc", 'b', 0, kNoCase, 1},
      {"aBc", 'b', 0, 0, -1},
      {"abcb", 'b', 2, 0, 3},
      {"abc", 'a', -5, 0, 0},
      {"abc", 'a', 7, kOrLength, 3},
      {"", 'a', 0, kOrLength, 0},
      {"a\"b", '"', 0, kQuoted, -1},  // quotes are never matches
  };
  ExpectCharRows(rows, &String::FindCharA, &String::FindCharW);
}

// Going backwards the quotes are met in reverse: in x\"x\" the quote at 3 starts the skipped part,
// the one at 1 ends it, and the x at 0 matches. Start -1 finds nothing here, whereas the forward
// search moves a negative start to 0.
TEST(StringFind, FindCharBackFlipsAtEveryQuote) {
  const CharRow rows[] = {
      {"x\"x\"", 'x', kMeasureLength, kQuoted, 0},
      {"x\"x\"", 'x', kMeasureLength, 0, 2},
      {"abXb", 'x', kMeasureLength, kNoCase, 2},
      {"abcb", 'b', 2, 0, 1},
      {"abc", 'a', -1, 0, -1},
      {"", 'a', kMeasureLength, 0, -1},
  };
  ExpectCharRows(rows, &String::FindCharBackA, &String::FindCharBackW);
}

TEST(StringFind, SetsAreFoundAndSkippedWithinTheText) {
  // An empty set and a null set differ for notOf: every character lies outside an empty set, so
  // index 0 is the answer, but a null set gives -1 in both columns. A start at the end also gives
  // -1, so the terminator is never taken for a character.
  struct Row {
    const char* text;
    const char* set;
    int start;
    int anyOf;
    int notOf;
  } rows[] = {
      {"ab,;c", ",;", 0, 2, 0},
      {",;ab", ",;", 0, 0, 2},
      {",;,", ",;", 0, 0, -1},
      {"ab,", ",", 3, -1, -1},
      {"ab,", ",", -2, 2, 0},
      {"abc", "", 0, -1, 0},
      {"abc", nullptr, 0, -1, -1},
      {"", ",", 0, -1, -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      TextArg set(row.set);
      EXPECT_EQ(row.anyOf, wide ? s.FindAnyOfW(set.W(), row.start) : s.FindAnyOfA(set.A(), row.start))
          << RowName(i, wide);
      EXPECT_EQ(row.notOf, wide ? s.FindNotOfW(set.W(), row.start) : s.FindNotOfA(set.A(), row.start))
          << RowName(i, wide);
    }
  }
  String s("a,b;c");
  EXPECT_EQ(3, s.FindLastOfA(",;", kMeasureLength));
  // Starting at 2 leaves out the semicolon at 3, so the comma at 1 is the last match.
  EXPECT_EQ(1, s.FindLastOfA(",;", 2));
  EXPECT_EQ(-1, s.FindLastOfA(",;", 0));
  EXPECT_EQ(-1, s.FindLastOfA(nullptr, kMeasureLength));
}

TEST(StringFind, FindBackNeverStartsWhereTheTextWouldNotFit) {
  // start limits where a match may begin. In "abcabc" the last place where "bc" fits is 4, and
  // start 3 excludes it, leaving 1. An empty pattern matches nowhere, not even at the end.
  struct Row {
    const char* text;
    const char* pattern;
    int start;
    bool exact;
    int expected;
  } rows[] = {
      {"abcabc", "bc", kMeasureLength, true, 4},
      {"abcabc", "bc", 3, true, 1},
      {"abcabc", "BC", kMeasureLength, false, 4},
      {"abcabc", "BC", kMeasureLength, true, -1},
      {"ab", "abc", kMeasureLength, true, -1},
      {"abc", "", kMeasureLength, true, -1},
      {"abc", "a", -1, true, -1},
      {"", "a", kMeasureLength, false, -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      TextArg pattern(row.pattern);
      int got = wide ? s.FindBackW(pattern.W(), row.start, row.exact)
                     : s.FindBackA(pattern.A(), row.start, row.exact);
      EXPECT_EQ(row.expected, got) << RowName(i, wide);
    }
  }
  // UTF-16 without case goes through CompareStringW: Latin-1 and Greek letters fold.
  EXPECT_EQ(1, String(L"x\x00C9\x0391").FindBackW(L"\x00E9\x03B1", kMeasureLength, false));
  EXPECT_EQ(-1, String(L"x\x00C9\x0391").FindBackW(L"\x00E9\x03B1", kMeasureLength, true));
}

// The result is the index after the break, or that of the break itself with kAtBreak. CR LF and LF
// CR are stepped over as one, so "ab\r\ncd" gives 4, while "ab\n\ncd" gives 3. A negative start is
// refused here instead of being moved to 0.
TEST(StringFind, FindLineEndStepsOverPairsAndQuotes) {
  constexpr int kAtBreak = String::kLineEndAtBreak;
  constexpr int kLength = String::kLineEndOrLength;
  struct Row {
    const char* text;
    int start;
    int flags;
    int expected;
  } rows[] = {
      {"ab\r\ncd", 0, 0, 4},
      {"ab\r\ncd", 0, kAtBreak, 2},
      {"ab\n\rcd", 0, 0, 4},
      {"ab\n\ncd", 0, 0, 3},
      {"ab\rcd", 0, 0, 3},
      {"abcd", 0, 0, -1},
      {"abcd", 0, kLength, 4},
      {"a\"\n\"b\nc", 0, kQuoted, 6},
      {"a\"\n\"b\nc", 0, 0, 3},
      {"a\"\nb", 0, kQuoted, -1},
      {"a\"\nb", 0, kQuoted | kLength, 4},
      {"ab\ncd", 3, 0, -1},
      {"ab", 2, kLength, 2},
      {"ab", -1, 0, -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].expected, String(rows[i].text).FindLineEndA(rows[i].start, rows[i].flags)) << "row " << i;
  }
}

TEST(StringFind, NumbersDigitsAndCharacters) {
  // A sign or a point is enough to start a number, even without a digit behind it: "a+b" gives 1.
  struct Row {
    const char* text;
    int start;
    int numberStart;
  } rows[] = {{"ab-1", 0, 2}, {"x.5", 0, 1}, {"a+b", 0, 1}, {"a1b2", 2, 3}, {"abc", 0, -1}, {"12", -3, 0}, {"12", 2, -1}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      String s = TextFor(rows[i].text, wide);
      EXPECT_EQ(rows[i].numberStart, wide ? s.FindNumberStartW(rows[i].start) : s.FindNumberStartA(rows[i].start))
          << RowName(i, wide);
    }
  }

  String version(L"v12.345");
  int index = 0;
  int run = -1;
  // index goes in as the place to search from and comes out as the start of the run, with its
  // length in run: "12" is found at 1 with length 2.
  EXPECT_TRUE(version.FindDigitRunW(index, &run));
  EXPECT_EQ(1, index);
  EXPECT_EQ(2, run);
  index = 3;
  EXPECT_TRUE(version.FindDigitRunW(index, nullptr));
  EXPECT_EQ(4, index);
  index = 0;
  run = -1;
  EXPECT_FALSE(String(L"abc").FindDigitRunW(index, &run));
  // After a failed search index has moved to the end of the text, while run keeps what the caller
  // stored in it.
  EXPECT_EQ(3, index);
  EXPECT_EQ(-1, run);

  for (bool wide : kBothForms) {
    // The explicit length puts the zero inside the text, where it counts as data. The String
    // without text below counts no zero, as a terminator is not part of the text.
    String s = TextFor(std::string("a\0b", 3), wide);
    EXPECT_EQ(true, wide ? s.ContainsCharW(0) : s.ContainsCharA(0)) << FormName(wide);
    EXPECT_EQ(false, wide ? s.ContainsCharW(L'c') : s.ContainsCharA('c')) << FormName(wide);
  }
  EXPECT_EQ(2, String(L"abab").CountCharW(L'b'));
  EXPECT_EQ(0, String().CountCharW(0));
}

TEST(StringFind, ContainsTextOfUnitsWithAndWithoutCase) {
  // The literal is split because the e would otherwise be read as another digit of the hex escape.
  String s(L"Stra\x00DF" L"e \x00C9T\x00C9");
  EXPECT_TRUE(s.ContainsW(L"\x00C9T"));
  EXPECT_FALSE(s.ContainsW(L"\x00E9t"));
  EXPECT_TRUE(s.ContainsNoCaseW(L"\x00E9t\x00E9"));
  EXPECT_TRUE(s.ContainsW(L"e \x00C9XYZ", 3));  // only the first 3 units
  // An empty or null search text is never contained, in contrast to the usual convention that the
  // empty text is found everywhere.
  EXPECT_FALSE(s.ContainsW(L"", kMeasureLength));
  EXPECT_FALSE(s.ContainsNoCaseW(nullptr));
  EXPECT_FALSE(String().ContainsW(L"a"));
  EXPECT_FALSE(String(L"ab").ContainsW(L"abc"));
}

}  // namespace
