// Tests of the pattern search: flags, wildcards, bounds, and the Contains tests built on it.
#include "core/text_search.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/text_forms.h"

namespace {

// Lets one table of narrow literals drive both the char and the wchar_t search. The pattern's
// length is measured up to its terminator, and the occurrence may be null when only the position
// matters.
template <class Char>
int Find(const String& s, const Text<Char>& pattern, int start, uint32_t flags, WildcardA_Occurrence* occurrence) {
  if constexpr (std::is_same_v<Char, char>) {
    return s.FindA(pattern.c_str(), start, flags, kMeasureLength, occurrence);
  } else {
    return s.FindW(pattern.c_str(), start, flags, kMeasureLength, occurrence);
  }
}

struct SearchRow {
  const char* text;
  const char* pattern;
  // May lie outside the text: a negative start searches forward from 0, and one past the end lets
  // a backward search begin at the end, which is why backward rows use 0x7fffffff.
  int start;
  uint32_t flags;
  // Zero-based start of the match, or -1. With kSearchGiveEnd it is the position just after the
  // match, so "b" in "abc" gives 2, but a '*' pattern still gives its start.
  int expected;
};

// The line rows allow blanks between the match and the line's edge, and the start position itself
// counts as a line start: in "x  ab" a search from 1 accepts 3, though 'x' stands earlier on the
// line. An unclosed quote hides everything after it, so "a\"xx" has no 'x' to find. A '*' pattern
// needs text on both sides of the star and is not found backward.
const SearchRow kSearchRows[] = {
    {"abc", "b", 0, kSearchGiveEnd, 2},
    {"abc", "b", 0x7fffffff, kSearchBackward, 1},
    {"this is", "is", 0, kSearchWholeWord, 5},
    {"is", "is", 0, kSearchWholeWord, 0},
    {"a;b,c", ",;", 0, kSearchCharSet, 1},
    {"a;b,c", ",;", 0, kSearchCharSet | kSearchGiveEnd, 2},
    {"xYz", "y", 0, kSearchCharSet | kSearchNoCase, 1},
    {"x\n  ab", "ab", 0, kSearchLineStart, 4},
    {"x ab\nx ab", "ab", 0, kSearchLineStart, -1},
    {"x  ab", "ab", 1, kSearchLineStart, 3},
    {"ab x\nab  \n", "ab", 0, kSearchLineEnd, 5},
    {"x ab \n ab\t", "ab", 0, kSearchWholeLine, 7},
    {"ABC", "bc", 0, kSearchNoCase, 1},
    {"ABC", "bc", 0, 0, -1},
    {"xabc", "a?c", 0, kSearchQuestionMark, 1},
    {"xABC", "a?c", 0, kSearchQuestionMark | kSearchNoCase, 1},
    {"a\"x\"x", "x", 0, kSearchSkipQuoted, 4},
    {"x\"x\"", "x", 0x7fffffff, kSearchSkipQuoted | kSearchBackward, 0},
    {"a\"xx", "x", 0, kSearchSkipQuoted, -1},
    // A backward match ends at or before the start.
    {"abcabc", "bc", 4, kSearchBackward, 1},
    {"abcabc", "bc", 6, kSearchBackward, 4},
    {"abc", "c", -5, kSearchBackward, -1},
    // Bounds: a pattern longer than the text, starts outside it.
    {"ab", "abc", 0, 0, -1},
    {"ab", "abc", 0x7fffffff, kSearchBackward, -1},
    {"abc", "c", 10, 0, -1},
    {"abc", "c", 0x7fffffff, 0, -1},
    {"abc", "a", -5, 0, 0},
    {"abc", "c", 10, kSearchBackward, 2},
    {"", "a", 0, 0, -1},
    {"abc", "", 0, 0, -1},
    {"abc", "", 0, kSearchStar, -1},
    // Wildcards.
    {"xxabbbcx", "a*c", 0, kSearchStar, 2},
    {"xxabbbcx", "a*c", 0, kSearchStar | kSearchGiveEnd, 2},
    {"a\nc", "a*c", 0, kSearchStar, -1},
    {"a\nc", "a*c", 0, kSearchStar | kSearchStarCrossesLines, 0},
    {"ab\nac", "a*c", 0, kSearchStar, 3},
    {"a*b", "a**b", 0, kSearchStar, 0},
    {"axb", "a**b", 0, kSearchStar, -1},
    {"abc", "*c", 0, kSearchStar, -1},
    {"abc", "a*", 0, kSearchStar, -1},
    {"xab ab", "a*b", 0, kSearchStar | kSearchWholeWord, 4},
    {"abc", "a*c", 0, kSearchStar | kSearchBackward, -1},
    {"aXbYc", "a*B*c", 0, kSearchStar | kSearchNoCase, 0},
    {"a1b a22b", "a??b", 0, kSearchStar | kSearchQuestionMark, 4},
    {"a\"c\" ac", "a*c", 1, kSearchStar | kSearchSkipQuoted, 5},
    {"xa\n ab", "a*b", 1, kSearchStar | kSearchLineStart, 4},
    {"abc", "a*c", 1, kSearchStar, -1},
    {"abc", "a*c", 10, kSearchStar, -1},
};

template <class Char> void RunSearchRows() {
  for (size_t i = 0; i < std::size(kSearchRows); ++i) {
    const SearchRow& row = kSearchRows[i];
    const String s = MakeString<Char>(row.text);
    // Passes no occurrence, so these rows check the position alone; the portions are checked by
    // the occurrence and pinned rows.
    EXPECT_EQ(row.expected, Find<Char>(s, In<Char>(row.pattern), row.start, row.flags, nullptr))
        << FormName<Char>() << " row " << i;
  }
}

TEST(PatternSearch, RowsGiveTheirPositionInBothForms) {
  RunSearchRows<char>();
  RunSearchRows<wchar_t>();
}

// The byte before "is" decides the result. Without the flag 0xe9 is a word boundary and the match
// at 1 stands; with the flag it is a letter, "is" becomes the tail of a word, and the answer is
// -1.
TEST(PatternSearch, HighBytesAreWordCharactersOnlyByFlag) {
  const String a("\xe9is");
  EXPECT_EQ(1, a.FindA("is", 0, kSearchWholeWord));
  EXPECT_EQ(-1, a.FindA("is", 0, kSearchWholeWord | kSearchHighIsLetter));
  // UTF-16 word characters are the letters of the character functions, whatever the flag says.
  const String w(L"\u00e9is");
  // The two results are compared with each other, not with a fixed position, because the point is
  // only that the flag makes no difference here.
  EXPECT_EQ(w.FindW(L"is", 0, kSearchWholeWord), w.FindW(L"is", 0, kSearchWholeWord | kSearchHighIsLetter));
  EXPECT_EQ(-1, String(L"xis").FindW(L"is", 0, kSearchWholeWord));
}

// The capital at index 1 matches its small form only when case is ignored, so folding has to reach
// beyond ASCII in the wide form.
TEST(PatternSearch, WideSearchWithoutCaseFoldsLatinLetters) {
  const String w(L"x\u00c4BC");
  EXPECT_EQ(1, w.FindW(L"\u00e4b", 0, kSearchNoCase));
  EXPECT_EQ(-1, w.FindW(L"\u00e4b", 0, 0));
}

struct OccurrenceRow {
  const char* text;
  const char* pattern;
  uint32_t flags;
  int expected;
  // In pattern order, and not empty even for a single match, since the runner reads the first and
  // last entries to work out the whole extent.
  std::vector<std::pair<std::string, int>> portions;  // text and found position
};

template <class Char> void RunOccurrenceRows(const std::vector<OccurrenceRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const OccurrenceRow& row = rows[i];
    // Made anew for each row, so portions from an earlier row cannot make a later one pass.
    WildcardA_Occurrence occurrence;
    const String s = MakeString<Char>(row.text);
    ASSERT_EQ(row.expected, Find<Char>(s, In<Char>(row.pattern), 0, row.flags, &occurrence))
        << FormName<Char>() << " row " << i;
    // Must stop the test on a mismatch, because the loop below indexes the row's portions by the
    // occurrence's count.
    ASSERT_EQ(static_cast<int>(row.portions.size()), occurrence.count) << FormName<Char>() << " row " << i;
    for (int k = 0; k < occurrence.count; ++k) {
      EXPECT_EQ(row.portions[k].first, Out<Char>(occurrence.At(k).text)) << FormName<Char>() << " row " << i;
      EXPECT_EQ(row.portions[k].second, occurrence.At(k).found) << FormName<Char>() << " row " << i << " portion " << k;
    }
    // The whole match runs from the first portion's start to the last portion's end. For "a*c" in
    // "xxabbbcx" the last portion is at 6 with size 1, so the end is 7, the start 2 and the length
    // 5.
    const int end = row.portions.back().second + static_cast<int>(row.portions.back().first.size());
    EXPECT_EQ(row.portions.front().second, occurrence.Start()) << FormName<Char>() << " row " << i;
    EXPECT_EQ(end, occurrence.End()) << FormName<Char>() << " row " << i;
    EXPECT_EQ(end - occurrence.Start(), occurrence.Length()) << FormName<Char>() << " row " << i;
  }
}

TEST(PatternSearch, OccurrenceHoldsWhereEachPortionMatched) {
  const std::vector<OccurrenceRow> rows = {
      {"xxabbbcx", "a*c", kSearchStar, 2, {{"a", 2}, {"c", 6}}},
      {"ab abxcd", "ab*cd", kSearchStar, 0, {{"ab", 0}, {"cd", 6}}},
      {"x*yz", "x***z", kSearchStar, 0, {{"x*", 0}, {"z", 3}}},
      {"k1=v1;k2", "k*=*;", kSearchStar, 0, {{"k", 0}, {"=", 2}, {";", 5}}},
      // A line break between the first 'a' and the 'c' sends the match on to the next line.
      {"ab\nabc", "a*b*c", kSearchStar, 3, {{"a", 3}, {"b", 4}, {"c", 5}}},
  };
  RunOccurrenceRows<char>(rows);
  RunOccurrenceRows<wchar_t>(rows);
}


// What each portion of a '*' pattern matched, as the matcher has always answered: the
// first portion's position and every portion's found position, or -1 and nothing. The
// rows go through a portion searched again after the rest failed, line breaks before
// and inside portions, quotes, '?', sets and the whole-match tests.
struct PinnedRow {
  const char* text;
  const char* pattern;
  int start;
  uint32_t flags;
  int expected;
  // Found positions in portion order, separated by single spaces, and empty when there is no
  // match.
  const char* found;
};

// Each portion takes the earliest place that lets the rest match: "a*b*c" in "aXbYaZbc" gives 0, 2
// and 7, not the later 'b' at 6. A break in the gap before a portion can end an attempt, but '?'
// may match the break itself. In "ab\nxb\nc" the 'b' at 1 fails, since every way on to 'c' leaves
// a break in a gap; from the 'b' at 4, '?' takes the break at 5 and 'c' follows at 6.
const PinnedRow kPinnedRows[] = {
    {"ab\nab c", "a*b*c", 0, 0x80000, 3, "3 4 6"},
    {"ab\nab c", "a*b*c", 0, 0x280000, 0, "0 1 6"},
    {"aXa\nb aYb", "a*b", 0, 0x80000, 6, "6 8"},
    {"aXbYaZbc", "a*b*c", 0, 0x80000, 0, "0 2 7"},
    {"aaab", "aa*ab", 0, 0x80000, 0, "0 2"},
    {"abab", "ab*ab", 0, 0x80000, 0, "0 2"},
    {"aab", "a*ab", 0, 0x80000, 0, "0 1"},
    {"aaa", "aa*a", 0, 0x80000, 0, "0 2"},
    {"aaaa", "aa*aa", 0, 0x80000, 0, "0 2"},
    {"abcabc", "b*c", 2, 0x80000, 4, "4 5"},
    {"aaaaaaaaaa", "a*a*a*c", 0, 0x80000, -1, ""},
    {"aaaaaaaaac", "a*a*a*c", 0, 0x80000, 0, "0 1 2 9"},
    {"a\n\nc\nc", "a*?*c", 0, 0x80004, -1, ""},
    {"ab\nxb\nc", "b*?*c", 0, 0x80004, 4, "4 5 6"},
    {"ab\ncd", "b?c*d", 0, 0x80004, 1, "1 4"},
    {"a\nxb\nb", "a?x*b", 0, 0x80004, 0, "0 3"},
    {"a\nb\nab", "a?*b", 0, 0x80004, 0, "0 2"},
    {"x\na\nb a b", "?*a*b", 0, 0x80004, 3, "3 6 8"},
    {"a\"b\" a\"b\"b", "a*b", 0, 0x80010, 0, "0 9"},
    {"\"a\" a \"b\" b", "a*b", 0, 0x80010, 4, "4 10"},
    {"a\"x\nb\" ab", "a*b", 0, 0x80010, 7, "7 8"},
    {"xa b ab a-b", "a*b", 0, 0x80002, 5, "5 6"},
    {"ab ab", "a*b", 1, 0x80002, 3, "3 4"},
    {"x ab\n ab", "a*b", 0, 0x480000, 6, "6 7"},
    {"ab x\nab\n", "a*b", 0, 0x880000, 5, "5 6"},
    {"ab x\n ab \n", "a*b", 0, 0x80800, 6, "6 7"},
    {"hello", "lo*h", 0, 0x84000, -1, ""},
    {"hello", "xe*lo", 0, 0x84000, 1, "1 3"},
    {"a\nb", "a*b", 0, 0x84000, -1, ""},
    {"AxBxC", "a*b*c", 0, 0x80001, 0, "0 2 4"},
    {"a1b2c a3b", "a?b*c", 0, 0x80004, 0, "0 4"},
    {"abc", "a**", 0, 0x80000, -1, ""},
    {"a*bc", "a***c", 0, 0x80000, 0, "0 3"},
    {"a*bc", "a****c", 0, 0x80000, -1, ""},
    {"abc", "**", 0, 0x80000, -1, ""},
    {"ab\n\nb", "a*\n*b", 0, 0x80000, -1, ""},
    {"ab\ncb", "a*\nc*b", 0, 0x80000, 0, "0 2 4"},
    {"xyz", "x*y*z*", 0, 0x80000, -1, ""},
    {"aaXbb", "a*b", 1, 0x80000, 1, "1 3"},
    {"ba", "a*b", 0, 0x80000, -1, ""},
    {"abcbcbd", "ab*bd", 0, 0x80000, 0, "0 5"},
    {"abxb\nbd", "a*b*d", 0, 0x80000, -1, ""},
    // A portion ending on a quote starts the next search inside what a search from
    // before it skipped as quoted.
    {"\"a\"a\"a\"ba\"a", "a\"*ba", 0, 0x80014, 5, "5 7"},
};

template <class Char> void RunPinnedRows() {
  for (size_t i = 0; i < std::size(kPinnedRows); ++i) {
    const PinnedRow& row = kPinnedRows[i];
    WildcardA_Occurrence occurrence;
    const String s = MakeString<Char>(row.text);
    ASSERT_EQ(row.expected, Find<Char>(s, In<Char>(row.pattern), row.start, row.flags, &occurrence))
        << FormName<Char>() << " row " << i;
    std::string found;
    // The occurrence is read only when a match is expected. For a miss the string stays empty,
    // which is what such rows hold.
    for (int k = 0; row.expected >= 0 && k < occurrence.count; ++k) {
      found += (k > 0 ? " " : "") + std::to_string(occurrence.At(k).found);
    }
    EXPECT_EQ(row.found, found) << FormName<Char>() << " row " << i;
  }
}

TEST(PatternSearch, StarMatchesKeepTheirPortions) {
  RunPinnedRows<char>();
  RunPinnedRows<wchar_t>();
}

// The matcher as it first was: every later portion retried at every later position.
// Exponential, so only for the small texts below, as the reference the matcher must agree with.
bool ReferenceMatch(const std::string& text, WildcardA_Occurrence& occurrence, int k, int pos, uint32_t flags) {
  // Flags about the match as a whole make no sense for one portion. kSearchStar must go because a
  // portion can contain a literal '*' left from a doubled one, and kSearchGiveEnd because found
  // has to be a start position.
  const uint32_t portionFlags =
      flags & ~(kSearchWholeWord | kSearchWholeLine | kSearchStar | kSearchLineStart | kSearchLineEnd | kSearchGiveEnd);
  const int length = static_cast<int>(text.size());
  const int m = occurrence.PortionLength(k);
  for (int from = pos;;) {
    const int found = FindInTextA(text.c_str(), length, occurrence.At(k).text.TextA(), m, from, portionFlags);
    // The search has already looked at every later position, so no further retry at this level
    // could succeed.
    if (found < 0) return false;
    // Only the gap skipped by the star is examined, so a break inside a portion is allowed, and
    // the first portion has no gap before it. Giving up at once is right because any later
    // position would have the same break in its gap.
    if (k > 0 && (flags & kSearchStarCrossesLines) == 0 && found > pos && HasLineBreakA(text.c_str() + pos, found - pos)) {
      return false;
    }
    const int next = std::min(found + m, length);
    if (k == occurrence.count - 1 || ReferenceMatch(text, occurrence, k + 1, next, flags)) {
      // Written only once the rest has matched, so positions are filled in from the last portion
      // back to the first and a failed attempt leaves none from this level.
      occurrence.At(k).found = found;
      return true;
    }
    // Continues after the whole failed occurrence, not one character on, so places overlapping it
    // are not tried: after "aa" at 0 in "aaab" the next search starts at 2. The gap is still
    // measured from pos, which does not move.
    from = next;
  }
}

// Turns the positions into one string, such as " 0 2", so that a single comparison covers the
// count and every position and a failure prints both lists.
std::string Portions(WildcardA_Occurrence& occurrence) {
  std::string found;
  for (int k = 0; k < occurrence.count; ++k) found += " " + std::to_string(occurrence.At(k).found);
  return found;
}

TEST(PatternSearch, StarMatchesAgreeWithRetryingEveryPosition) {
  // Small random texts and patterns over the characters where the rules differ.
  const char textChars[] = {'a', 'b', '\n', '"', ' '};
  const char patternChars[] = {'a', 'b', '?', '*', '\n'};
  // Each set includes kSearchStar, as the reference always splits at stars. Whole-word and line
  // flags are left out because ReferenceMatch strips them without testing them, so results under
  // those flags could not be compared.
  const uint32_t flagSets[] = {kSearchStar, kSearchStar | kSearchQuestionMark,
                               kSearchStar | kSearchQuestionMark | kSearchStarCrossesLines,
                               kSearchStar | kSearchSkipQuoted, kSearchStar | kSearchQuestionMark | kSearchSkipQuoted};
  uint32_t seed = 12345;
  // A fixed seed gives the same texts and patterns on every run, so a reported round can be
  // reproduced; adding or reordering calls changes all later rounds. The unsigned multiplication
  // wraps by definition, and the upper bits are used because the low bits of such a generator
  // repeat after a short cycle. The result lies between 0 and n - 1.
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int round = 0; round < 30000; ++round) {
    std::string text, pattern;
    // Gives 1 to 12 characters, and the pattern below 1 to 7, so neither is ever empty and the
    // exponential reference stays affordable.
    for (int i = 1 + next(12); i > 0; --i) text += textChars[next(5)];
    for (int i = 1 + next(7); i > 0; --i) pattern += patternChars[next(5)];
    const uint32_t flags = flagSets[next(5)];
    WildcardA_Occurrence expected;
    // Must come before ReferenceMatch, which takes the portions and their count from this object.
    expected.ParsePatternA(pattern.c_str(), kMeasureLength);
    const bool matches = ReferenceMatch(text, expected, 0, 0, flags);
    WildcardA_Occurrence occurrence;
    const int position = FindInTextA(text.c_str(), static_cast<int>(text.size()), pattern.c_str(), kMeasureLength, 0,
                                     flags, &occurrence);
    // Start() is asked for only after a match, since the reference leaves the positions unset
    // otherwise.
    ASSERT_EQ(matches ? expected.Start() : -1, position) << "round " << round;
    if (matches) {
      EXPECT_EQ(Portions(expected), Portions(occurrence)) << "round " << round;
    }
  }
}

// Stars are read from the left in pairs, each pair being one literal star, and a star left over
// cuts the pattern. So "a***b" becomes "a*" and "b", not "a" and "*b". A star at either edge
// leaves an empty portion, which the search rows show as finding nothing.
TEST(PatternSearch, PatternCutsAtLoneStarsOnly) {
  struct Row {
    const char* pattern;
    std::vector<std::string> portions;
  } rows[] = {
      {"a*b", {"a", "b"}},  {"a**b", {"a*b"}},  {"*a", {"", "a"}},   {"a*", {"a", ""}},
      {"a**", {"a*"}},      {"a***b", {"a*", "b"}}, {"a**b*c", {"a*b", "c"}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    WildcardA_Occurrence a;
    a.ParsePatternA(rows[i].pattern, kMeasureLength);
    WildcardA_Occurrence w;
    const std::wstring wide = In<wchar_t>(rows[i].pattern);
    w.ParsePatternW(wide.c_str(), kMeasureLength);
    ASSERT_EQ(static_cast<int>(rows[i].portions.size()), a.count) << "row " << i;
    // Also guards the loop, which uses the narrow count to index the wide portions.
    ASSERT_EQ(a.count, w.count) << "row " << i;
    for (int k = 0; k < a.count; ++k) {
      EXPECT_EQ(rows[i].portions[k], Out<char>(a.At(k).text)) << "row " << i << " portion " << k;
      EXPECT_EQ(rows[i].portions[k], Out<wchar_t>(w.At(k).text)) << "row " << i << " portion " << k;
    }
  }
}

TEST(PatternSearch, BuffersOfGivenLengthAreNotReadBeyond) {
  // The text and the pattern are each cut short of what follows them in memory.
  const char text[] = "abcdef";
  // With three characters the text is "abc", so "cd" could match only by reading the 'd' after the
  // limit. The next line cuts the pattern instead: one character of "cd" is "c", found at 2.
  EXPECT_EQ(-1, FindInTextA(text, 3, "cd", kMeasureLength, 0, 0));
  EXPECT_EQ(2, FindInTextA(text, 3, "cd", 1, 0, 0));
  EXPECT_EQ(3, FindInTextA(text, -1, "de", kMeasureLength, 0, 0));
  EXPECT_EQ(-1, FindInTextA(nullptr, -1, "a", 1, 0, 0));
  EXPECT_EQ(-1, FindInTextA(text, -1, nullptr, 1, 0, 0));
  // A length of -1 measures the text but not the pattern: "ab" stands at 0 and is still not found.
  // The pattern needs kMeasureLength for that.
  EXPECT_EQ(-1, FindInTextA(text, 6, "ab", -1, 0, 0));
  const wchar_t wide[] = L"abcdef";
  EXPECT_EQ(-1, FindInTextW(wide, 3, L"cd", kMeasureLength, 0, 0));
  // The limit holds for later portions too: 'c' fits at 2, but the 'd' after the star lies outside
  // the three characters.
  EXPECT_EQ(-1, FindInTextW(wide, 3, L"c*d", kMeasureLength, 0, kSearchStar));
  EXPECT_EQ(3, FindInTextW(wide, -1, L"de", kMeasureLength, 0, 0));
}

TEST(PatternSearch, FindTextTakesTheLengthBeforeTheStart) {
  const String a("abab");
  // The length 2 cuts "abx" to "ab", and the start 1 passes over the occurrence at 0, leaving the
  // one at 2. FindA takes its length after the flags instead.
  EXPECT_EQ(2, a.FindTextA("abx", 2, 1, 0));
  const String w(L"abab");
  EXPECT_EQ(2, w.FindTextW(L"abx", 2, 1, 0));
}

// Empty and null search texts count as not contained, in both the exact and the case-blind test,
// so callers get false and not a match at 0.
TEST(PatternSearch, ContainsTellsWhetherTheTextOccurs) {
  struct Row {
    const char* text;
    const char* search;
    bool exact;
    bool noCase;
  } rows[] = {
      {"Hello", "ell", true, true}, {"Hello", "ELL", false, true}, {"Hello", "", false, false},
      {"Hello", nullptr, false, false}, {"", "a", false, false}, {"He", "Hello", false, false},
      {"Hello", "hello", false, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const String s(rows[i].text);
    EXPECT_EQ(rows[i].exact, s.ContainsA(rows[i].search)) << "row " << i;
    EXPECT_EQ(rows[i].noCase, s.ContainsNoCaseA(rows[i].search)) << "row " << i;
  }
  // A default-constructed string is covered separately from the row that builds one from "".
  EXPECT_FALSE(String().ContainsA("a"));
}

}  // namespace
