// Tests of the String edits that find their place with the pattern search.
#include "core/text_search.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/core/text_forms.h"

namespace {

// A pattern that is empty, null, absent or longer than the text removes nothing and returns 0, as
// does a maximum of zero or less. The returned count is checked next to the text, so a removal
// that is made but miscounted also fails.
TEST(SearchEdits, RemoveTextRemovesUpToMaxOccurrences) {
  struct Row {
    const char* text;
    const char* remove;
    int max;
    bool exact;
    const char* expected;
    int removed;
  } rows[] = {
      {"abXabXab", "ab", 2, true, "XXab", 2},
      {"AbXab", "ab", 10, false, "X", 2},
      {"AbXab", "ab", 10, true, "AbX", 1},
      // The search goes on from where the last one went, so an occurrence joined before it stays.
      {"aabb", "ab", 10, true, "ab", 1},
      {"abc", "", 10, true, "abc", 0},
      {"abc", "b", 0, true, "abc", 0},
      {"abc", "b", -1, true, "abc", 0},
      {"ab", "abc", 10, true, "ab", 0},
      {"", "a", 10, true, "", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String w = MakeString<wchar_t>(rows[i].text);
    EXPECT_EQ(rows[i].removed, w.RemoveTextW(In<wchar_t>(rows[i].remove).c_str(), rows[i].max, rows[i].exact))
        << "row " << i;
    EXPECT_EQ(rows[i].expected, Out<wchar_t>(w)) << "row " << i;
  }
  String w(L"abc");
  EXPECT_EQ(0, w.RemoveTextW(nullptr, 10, true));
}

// The string is split at the start of the match: the returned part begins with the match and the
// string keeps what stood before it. With "2*c" on "a1b22c" the match begins at the first '2',
// index 3, giving "22c" and "a1b". Without a match the result is empty and the string stays whole.
TEST(SearchEdits, CutFromTextTakesTheRestFromTheFirstMatch) {
  struct Row {
    const char* text;
    const char* pattern;
    uint32_t flags;
    const char* cut;
    const char* kept;
  } rows[] = {
      {"key=value", "=", 0, "=value", "key"},
      {"key=value", ":", 0, "", "key=value"},
      {"a SEP b sep c", "sep", kSearchNoCase, "SEP b sep c", "a "},
      {"whole", "who", 0, "whole", ""},
      {"a1b22c", "2*c", kSearchStar, "22c", "a1b"},
      {"", "x", 0, "", ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s(rows[i].text);
    const String cut = s.CutFromTextA(rows[i].pattern, rows[i].flags);
    EXPECT_EQ(rows[i].cut, Out<char>(cut)) << "row " << i;
    EXPECT_EQ(rows[i].kept, Out<char>(s)) << "row " << i;
  }
}

template <class Char> int Normalize(String& s) {
  if constexpr (std::is_same_v<Char, char>) {
    return s.NormalizeLineBreaksA();
  } else {
    return s.NormalizeLineBreaksW();
  }
}

template <class Char> void RunNormalizeRows() {
  struct Row {
    std::string text;
    std::string expected;
    // Counts breaks rewritten, not characters. In "\r\r\n\n" the lone '\r' and the last '\n'
    // count, while the "\r\n" between them is already right, so the count is 2.
    int changed;
    // False where the length stays the same: "\n\r" turns into "\r\n" within its own two
    // characters, so one break changes and the block stays.
    bool rebuilt;
  } rows[] = {
      {"a\nb\rc\r\nd\n\r", "a\r\nb\r\nc\r\nd\r\n", 3, true},
      {"\nab\r", "\r\nab\r\n", 2, true},
      {"a\r\nb\r\n", "a\r\nb\r\n", 0, false},
      {"a\n\rb", "a\r\nb", 1, false},
      {"\r\r\n\n", "\r\n\r\n\r\n", 2, true},
      {"\n", "\r\n", 1, true},
      {"abc", "abc", 0, false},
      {"", "", 0, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s = MakeString<Char>(rows[i].text);
    // Taken before the call, so that the address can be compared afterwards. Rows marked as
    // rebuilt make no claim about the address.
    const char* block = s.Data();
    EXPECT_EQ(rows[i].changed, Normalize<Char>(s)) << FormName<Char>() << " row " << i;
    EXPECT_EQ(rows[i].expected, Out<Char>(s)) << FormName<Char>() << " row " << i;
    if (!rows[i].rebuilt) {
      EXPECT_EQ(block, s.Data()) << FormName<Char>() << " row " << i;
    }
  }
}

TEST(SearchEdits, NormalizeLineBreaksMakesEveryBreakCrLf) {
  RunNormalizeRows<char>();
  RunNormalizeRows<wchar_t>();
}

}  // namespace
