// Tests of String trimming, conditional removal, removal by set and truncation.
#include "core/string_buffer.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/core/string_text_rows.h"

namespace {

// Names the operation of a row, so that one table can drive several pairs of A and W methods
// through TrimBy.
enum class Trim { kStart, kEnd, kBoth, kStartSet, kEndSet, kUnquote };

// Changes s and returns the count that the chosen method reports. The set matters just for
// kStartSet and kEndSet, so the other rows leave it null.
int TrimBy(String& s, Trim how, const TextArg& set, bool wide) {
  switch (how) {
    case Trim::kStart: return wide ? s.TrimStartSpaceW() : s.TrimStartSpaceA();
    case Trim::kEnd: return wide ? s.TrimEndSpaceW() : s.TrimEndSpaceA();
    case Trim::kBoth: return wide ? s.TrimSpaceW() : s.TrimSpaceA();
    case Trim::kStartSet: return wide ? s.TrimStartCharsW(set.W()) : s.TrimStartCharsA(set.A());
    case Trim::kEndSet: return wide ? s.TrimEndCharsW(set.W()) : s.TrimEndCharsA(set.A());
    // Outer spaces, the quotes and then the inner spaces go, and the count covers them together.
    // For the row with a quoted " a b " that is 2 + 2 + 2 = 6 of 9 characters.
    case Trim::kUnquote: return wide ? s.TrimAndUnquoteW() : s.TrimAndUnquoteA();
  }
  // Reached just for a value outside the enum. No row expects -1, so such a value fails the test.
  return -1;
}

TEST(StringTrim, TrimsGiveTheCountRemoved) {
  struct Row {
    const char* text;
    Trim how;
    // The order of the characters in a set has no effect: "yx" takes "xy" off either end of
    // "xyaxy". A null set removes nothing.
    const char* set;
    const char* expected;
    int removed;
  } rows[] = {
      {" \t\r\n", Trim::kBoth, nullptr, "", 4},
      {"  ab c ", Trim::kStart, nullptr, "ab c ", 2},
      {"  ab c \n", Trim::kEnd, nullptr, "  ab c", 2},
      {" a ", Trim::kBoth, nullptr, "a", 2},
      {"\va\v", Trim::kBoth, nullptr, "\va\v", 0},
      {"", Trim::kBoth, nullptr, "", 0},
      {"xyaxy", Trim::kStartSet, "yx", "axy", 2},
      {"xyaxy", Trim::kEndSet, "yx", "xya", 2},
      {"xyx", Trim::kEndSet, "yx", "", 3},
      {"abc", Trim::kStartSet, nullptr, "abc", 0},
      {" \" a b \" ", Trim::kUnquote, nullptr, "a b", 6},
      {"\"ab", Trim::kUnquote, nullptr, "\"ab", 0},
      {" \" ", Trim::kUnquote, nullptr, "", 3},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      // TrimBy changes s in place, so this call has to come before the check of the remaining
      // text.
      EXPECT_EQ(row.removed, TrimBy(s, row.how, TextArg(row.set), wide)) << RowName(i, wide);
      EXPECT_EQ(row.expected, BytesOf(s, wide)) << RowName(i, wide);
    }
  }
  // The length is given because the text holds NUL bytes. Here 0 is an ordinary character to trim:
  // the two in front go, and the one at the end stays.
  String zeros("\0\0a\0", 4);
  EXPECT_EQ(2, zeros.TrimStartCharA(0));
  EXPECT_EQ(std::string("a\0", 2), BytesOf(zeros, false));
  String dots(L"a..");
  EXPECT_EQ(2, dots.TrimEndCharW(L'.'));
  EXPECT_EQ("a", BytesOf(dots, true));
}

TEST(StringTrim, EdgeCharactersGoOnlyWhenTheyMatch) {
  struct Row {
    const char* text;
    // The last row asks an empty String for character 0. Nothing beyond the end of the text may
    // count as a match.
    char c;
    bool leading;
    bool trailing;
    // Both ends must match or nothing is removed, as with "\"ab". A text of one matching character
    // counts as enclosed and becomes empty.
    bool enclosing;
    const char* afterEnclosing;
  } rows[] = {
      {"\"ab\"", '"', true, true, true, "ab"},
      {"\"", '"', true, true, true, ""},
      {"\"ab", '"', true, false, false, "\"ab"},
      {"ab", '"', false, false, false, "ab"},
      {"", 0, false, false, false, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      EXPECT_EQ(row.leading, wide ? s.RemoveLeadingCharW(row.c) : s.RemoveLeadingCharA(row.c)) << RowName(i, wide);
      // Built anew before each removal, because the call before it has already changed the text.
      s = TextFor(row.text, wide);
      EXPECT_EQ(row.trailing, wide ? s.RemoveTrailingCharW(row.c) : s.RemoveTrailingCharA(row.c))
          << RowName(i, wide);
      s = TextFor(row.text, wide);
      EXPECT_EQ(row.enclosing, wide ? s.StripEnclosingCharW(row.c) : s.StripEnclosingCharA(row.c))
          << RowName(i, wide);
      EXPECT_EQ(row.afterEnclosing, BytesOf(s, wide)) << RowName(i, wide);
    }
  }
  String tag("<b>");
  EXPECT_TRUE(tag.StripEnclosingCharsA('<', '>'));
  EXPECT_EQ("b", BytesOf(tag, false));
  // The first call has left "b", which has no brackets, so a repeated call finds nothing to strip.
  EXPECT_FALSE(tag.StripEnclosingCharsA('<', '>'));
  String path(L"\\dir");
  // Takes off one leading character if it is in the set. A null set, as in the next call, matches
  // nothing.
  EXPECT_TRUE(path.RemoveLeadingCharInSetW(L"/\\"));
  EXPECT_FALSE(path.RemoveLeadingCharInSetW(nullptr));
  EXPECT_EQ("dir", BytesOf(path, true));
}

enum class Affix { kPrefix, kPrefixNoCase, kSuffix, kSuffixNoCase };

// Passes the affix as pointer and length. kMeasureLength has the method find the length itself,
// and another n limits how much of the text is compared: "abXX" with 2 removes "ab" from "abcd".
// With 0 or -1 nothing is removed.
bool RemoveAffix(String& s, Affix how, const TextArg& text, int n, bool wide) {
  switch (how) {
    case Affix::kPrefix: return wide ? s.RemovePrefixW(text.W(), n) : s.RemovePrefixA(text.A(), n);
    case Affix::kPrefixNoCase: return wide ? s.RemovePrefixNoCaseW(text.W(), n) : s.RemovePrefixNoCaseA(text.A(), n);
    case Affix::kSuffix: return wide ? s.RemoveSuffixW(text.W(), n) : s.RemoveSuffixA(text.A(), n);
    case Affix::kSuffixNoCase: return wide ? s.RemoveSuffixNoCaseW(text.W(), n) : s.RemoveSuffixNoCaseA(text.A(), n);
  }
  return false;
}

// Runs the same removals with the affix held in a String, which brings its own length. The kPrefix
// case passes that text and length explicitly, and the other three pass the String itself.
bool RemoveAffixOfString(String& s, Affix how, const String& text, bool wide) {
  switch (how) {
    case Affix::kPrefix: return wide ? s.RemovePrefixW(text.TextW(), text.LengthW()) : s.RemovePrefixA(text.TextA(), text.Length());
    case Affix::kPrefixNoCase: return wide ? s.RemovePrefixNoCaseW(text) : s.RemovePrefixNoCaseA(text);
    case Affix::kSuffix: return wide ? s.RemoveSuffixW(text) : s.RemoveSuffixA(text);
    case Affix::kSuffixNoCase: return wide ? s.RemoveSuffixNoCaseW(text) : s.RemoveSuffixNoCaseA(text);
  }
  return false;
}

TEST(StringTrim, PrefixesAndSuffixesGoWhenTheyMatch) {
  struct Row {
    const char* text;
    Affix how;
    const char* affix;
    // kMeasureLength is a value of its own and not -1: a row with -1 expects no removal although
    // the affix would match.
    int n;
    bool removed;
    const char* expected;
  } rows[] = {
      {"http://x", Affix::kPrefix, "http://", kMeasureLength, true, "x"},
      {"HTTP://x", Affix::kPrefix, "http://", kMeasureLength, false, "HTTP://x"},
      {"HTTP://x", Affix::kPrefixNoCase, "http://", kMeasureLength, true, "x"},
      {"abcd", Affix::kPrefix, "abXX", 2, true, "cd"},
      {"ab", Affix::kPrefix, "abc", kMeasureLength, false, "ab"},
      {"ab", Affix::kPrefix, "", kMeasureLength, false, "ab"},
      {"ab", Affix::kPrefixNoCase, nullptr, kMeasureLength, false, "ab"},
      {"ab", Affix::kPrefix, "ab", 0, false, "ab"},
      {"ab", Affix::kPrefix, "ab", -1, false, "ab"},
      {"file.TXT", Affix::kSuffix, ".txt", kMeasureLength, false, "file.TXT"},
      {"file.TXT", Affix::kSuffixNoCase, ".txt", kMeasureLength, true, "file"},
      {"file.txt", Affix::kSuffix, ".txt", kMeasureLength, true, "file"},
      {"xt", Affix::kSuffix, ".txt", kMeasureLength, false, "xt"},
      {"ab", Affix::kSuffixNoCase, "AB", kMeasureLength, true, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      EXPECT_EQ(row.removed, RemoveAffix(s, row.how, TextArg(row.affix), row.n, wide)) << RowName(i, wide);
      EXPECT_EQ(row.expected, BytesOf(s, wide)) << RowName(i, wide);
      // A String affix is compared at its full length, so rows with their own n do not fit: "abXX"
      // as a whole is no prefix of "abcd". A null affix cannot be held in a String as null, so
      // that row stops here too.
      if (row.n != kMeasureLength || row.affix == nullptr) continue;
      s = TextFor(row.text, wide);
      EXPECT_EQ(row.removed, RemoveAffixOfString(s, row.how, TextFor(row.affix, wide), wide)) << RowName(i, wide);
      EXPECT_EQ(row.expected, BytesOf(s, wide)) << RowName(i, wide);
    }
  }
}

TEST(StringTrim, RemovalsThroughAndBeforeCharacters) {
  String s("a/b/c");
  // The count includes the character itself: "a/" is 2. The call for the last slash below removes
  // "a/b/", which is 4.
  EXPECT_EQ(2, s.RemoveThroughCharA('/'));
  EXPECT_EQ("b/c", BytesOf(s, false));
  // -1 means the character was not found, which keeps it apart from a match that removes 0
  // characters.
  EXPECT_EQ(-1, s.RemoveThroughCharA('x'));
  s = "a/b/c";
  EXPECT_EQ(4, s.RemoveThroughLastCharA('/'));
  EXPECT_EQ("c", BytesOf(s, false));
  s = "C:\\dir/file";
  // The last character of the set is the slash at index 6. The 6 characters before it go and the
  // slash stays.
  EXPECT_EQ(6, s.RemoveBeforeLastOfA("\\/"));
  EXPECT_EQ("/file", BytesOf(s, false));
  // The slash is now at index 0, so it is found but there is nothing in front of it to remove.
  EXPECT_EQ(0, s.RemoveBeforeLastOfA("/"));
  EXPECT_EQ(-1, s.RemoveBeforeLastOfA(nullptr));

  struct Row {
    const char* text;
    // The line break is removed and counted with its line: "one\r\n" is 5. "\n\r" also goes as one
    // break, and a text without a break stays whole with a count of 0.
    int removed;
    const char* expected;
  } lines[] = {{"one\r\ntwo", 5, "two"}, {"one\ntwo", 4, "two"}, {"one", 0, "one"}, {"\n\rx", 2, "x"}, {"", 0, ""}};
  for (size_t i = 0; i < std::size(lines); ++i) {
    String line(lines[i].text);
    EXPECT_EQ(lines[i].removed, line.RemoveFirstLineA()) << "row " << i;
    EXPECT_EQ(lines[i].expected, BytesOf(line, false)) << "row " << i;
  }

  s = "a-b-c-d";
  // Start 2 and count 3 cover "b-c" in "a-b-c-d", so just the hyphen at index 3 goes.
  EXPECT_EQ(1, s.RemoveCharA('-', 2, 3));
  EXPECT_EQ("a-bc-d", BytesOf(s, false));
  // A negative start reaches back to the beginning of the text. Counted from the end of "a-bc-d",
  // -4 would be index 2 and the hyphen at index 1 would stay.
  EXPECT_EQ(2, s.RemoveCharA('-', -4, kMeasureLength));
  // A start past the end, or a negative count as in the next call, removes nothing.
  EXPECT_EQ(0, s.RemoveCharA('b', 9, 1));
  EXPECT_EQ(0, s.RemoveCharA('b', 0, -1));
  EXPECT_EQ("abcd", BytesOf(s, false));
}

TEST(StringTrim, RemoveCharsScansEitherWayAndKeepsQuotedParts) {
  // Stops after one removal, so the direction decides which one: "a b c" becomes "ab c" forwards
  // and "a bc" backwards.
  constexpr int kFirst = String::kRemoveFirstOnly;
  constexpr int kBack = String::kRemoveBackwards;
  // Stops at the first character that is not selected. "  ab c" loses its two leading spaces and
  // keeps the inner one.
  constexpr int kWhile = String::kRemoveWhileSelected;
  // Selects what is not in the set. An empty set then selects the whole text, but a null set still
  // removes nothing.
  constexpr int kNotIn = String::kRemoveNotInSet;
  // Quoted parts are passed over. Forwards, a lone quote protects the text up to its end, so "a
  // \"b c" loses just the space before the quote.
  constexpr int kQuoted = String::kTextSkipQuoted;
  constexpr int kNoCase = String::kTextNoCase;
  struct Row {
    const char* text;
    const char* set;
    // The scan begins at this index and goes in the direction of the flags. In "a b c" start 2 is
    // the "b": forwards the space at 3 goes, backwards the one at 1. kMeasureLength starts a
    // backward scan at the end. A start of 5 forwards or -5 backwards lies outside "abc" and
    // removes nothing.
    int start;
    int flags;
    const char* expected;
    int removed;
  } rows[] = {
      {"  ab c", " ", 0, kWhile, "ab c", 2},
      {"ab  ", " ", kMeasureLength, kWhile | kBack, "ab", 2},
      {"a1b2", "0123456789", 0, kNotIn, "12", 2},
      {"a \"b c\"", " ", 0, kQuoted, "a\"b c\"", 1},
      {"a \"b c\" d", " ", kMeasureLength, kQuoted | kBack, "a\"b c\"d", 2},
      {"a \"b c", " ", kMeasureLength, kQuoted | kBack, "a \"bc", 1},  // backwards, a lone quote runs to the start
      {"a \"b c", " ", 0, kQuoted, "a\"b c", 1},
      {"a b c", " ", 0, 0, "abc", 2},
      {"a b c", " ", 0, kFirst, "ab c", 1},
      {"a b c", " ", kMeasureLength, kFirst | kBack, "a bc", 1},
      {"a b c", " ", 2, 0, "a bc", 1},
      {"a b c", " ", 2, kBack, "ab c", 1},
      {"aAbB", "ab", 0, kNoCase, "", 4},
      {"aAbB", "ab", 0, 0, "AB", 2},
      {"abc", nullptr, 0, kNotIn, "abc", 0},
      {"abc", "", 0, kNotIn, "", 3},
      {"abc", "a", 5, 0, "abc", 0},
      {"abc", "c", -5, kBack, "abc", 0},
      {"", "a", 0, 0, "", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      TextArg set(row.set);
      EXPECT_EQ(row.removed, wide ? s.RemoveCharsW(set.W(), row.start, row.flags)
                                  : s.RemoveCharsA(set.A(), row.start, row.flags))
          << RowName(i, wide);
      EXPECT_EQ(row.expected, BytesOf(s, wide)) << RowName(i, wide);
    }
  }
}

TEST(StringTrim, TruncationsCutAtTheirCharacter) {
  struct Row {
    const char* text;
    char c;
    bool truncated;
    // The text is cut at the first match, and the character goes too: "a.b.c" becomes "a".
    const char* atChar;
    // True just when something was removed. "ab." holds the character, but nothing follows the
    // last one, so the result is false and the text stays.
    bool cut;
    const char* afterLast;
  } rows[] = {
      {"a.b.c", '.', true, "a", true, "a.b."},
      {"abc", '.', false, "abc", false, "abc"},
      {"ab.", '.', true, "ab", false, "ab."},
      {".ab", '.', true, "", true, "."},
      {"", '.', false, "", false, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      EXPECT_EQ(row.truncated, wide ? s.TruncateAtCharW(row.c) : s.TruncateAtCharA(row.c)) << RowName(i, wide);
      EXPECT_EQ(row.atChar, BytesOf(s, wide)) << RowName(i, wide);
      s = TextFor(row.text, wide);
      EXPECT_EQ(row.cut, wide ? s.CutAfterLastCharW(row.c) : s.CutAfterLastCharA(row.c)) << RowName(i, wide);
      EXPECT_EQ(row.afterLast, BytesOf(s, wide)) << RowName(i, wide);
    }
  }
  String s("key=value;rest");
  // The earliest position in the text counts, not the order of the set: "=" comes before ";" in
  // the text although ";" is first in the set.
  EXPECT_TRUE(s.TruncateAtAnyOfA(";="));
  EXPECT_EQ("key", BytesOf(s, false));
  EXPECT_FALSE(s.TruncateAtAnyOfA(nullptr));
  s = "two words";
  EXPECT_TRUE(s.TruncateAtSpaceA());
  EXPECT_EQ("two", BytesOf(s, false));
  EXPECT_FALSE(s.TruncateAtSpaceA());

  String w(L"abcd");
  // The index must lie inside the text. 4 equals the length, so there would be nothing to cut.
  EXPECT_FALSE(w.TruncateAtW(4));
  EXPECT_FALSE(w.TruncateAtW(-1));
  EXPECT_FALSE(w.TruncateAtW(0x40000002));  // twice it overflows
  EXPECT_TRUE(w.TruncateAtW(2));
  EXPECT_EQ("ab", BytesOf(w, true));

  // The literal is in pieces because a hex escape takes as many hex digits as follow. Without the
  // breaks, "a" and "b" would become part of the escapes before them. The text has 5 units but 3
  // characters.
  String marks(L"e\x0301" L"a\x0300" L"b");
  EXPECT_FALSE(marks.TruncateToCharsW(5));
  EXPECT_TRUE(marks.TruncateToCharsW(2));  // the marks stay with their letters
  EXPECT_EQ(std::wstring(L"e\x0301" L"a\x0300"), std::wstring(marks.TextW(), marks.LengthW()));
  // The text has exactly 2 characters by now, so nothing is cut and the result is false.
  EXPECT_FALSE(marks.TruncateToCharsW(2));
}

}  // namespace
