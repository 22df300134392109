// Tests of String ensure operations, extraction, tokens and runs, case changes and padding.
#include "core/string_buffer.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/char_classes.h"
#include "tests/core/string_text_rows.h"

namespace {

// Runs String's in-place edits against tables of an input, the call's arguments, the expected
// return value and the expected text afterwards. Many tables run in both the byte and the UTF-16
// form: TextFor builds the String in the wanted form and BytesOf turns the result back into bytes,
// so one row serves both. Calls that hand out a part and delete it are checked on both sides, the
// returned text and what remains in the source. Fresh Strings are built wherever an earlier call
// has already changed the text.
TEST(StringEdit, LineBreaksAreAddedOnlyWhenMissing) {
  // The two pairs of columns differ only for the empty text: the ensure call leaves it empty and
  // returns false, while the terminate call appends a break. A lone CR or a lone LF at the end
  // already counts as a break, so nothing is added to "a\n" or "a\r".
  struct Row {
    const char* text;
    bool ensured;
    const char* afterEnsure;
    bool terminated;
    const char* afterTerminate;
  } rows[] = {
      {"", false, "", true, "\r\n"},
      {"a", true, "a\r\n", true, "a\r\n"},
      {"a\n", false, "a\n", false, "a\n"},
      {"a\r", false, "a\r", false, "a\r"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      EXPECT_EQ(row.ensured, wide ? s.EnsureTrailingLineBreakW() : s.EnsureTrailingLineBreakA()) << RowName(i, wide);
      EXPECT_EQ(row.afterEnsure, BytesOf(s, wide)) << RowName(i, wide);
    }
    // A new String is needed here, because the ensure call above has already given "a" its break
    // and TerminateLineA would then return false instead of true.
    String s(rows[i].text);
    EXPECT_EQ(rows[i].terminated, s.TerminateLineA()) << "row " << i;
    EXPECT_EQ(rows[i].afterTerminate, BytesOf(s, false)) << "row " << i;
  }

  // A trailing blank line means two breaks at the end, and only the missing ones are added. "a"
  // gets two, "a\r\n" gets one, and "a\n\r" also gets one because LF CR is a single break. "a\n\n"
  // holds two single breaks and is left alone.
  struct Blank {
    const char* text;
    bool added;
    const char* expected;
  } blanks[] = {{"", false, ""},
                {"a", true, "a\r\n\r\n"},
                {"a\r\n", true, "a\r\n\r\n"},
                {"a\n\r", true, "a\n\r\r\n"},
                {"a\n\n", false, "a\n\n"},
                {"a\r\n\r\n\r\n", false, "a\r\n\r\n\r\n"}};
  for (size_t i = 0; i < std::size(blanks); ++i) {
    String s = TextFor(blanks[i].text, true);
    EXPECT_EQ(blanks[i].added, s.EnsureTrailingBlankLineW()) << "row " << i;
    EXPECT_EQ(blanks[i].expected, BytesOf(s, true)) << "row " << i;
  }
}

TEST(StringEdit, CharactersAndTextsAreAddedOnlyWhenMissing) {
  String s("path");
  EXPECT_TRUE(s.EnsureLeadingCharA('/'));
  // The second call finds the slash the first one added, so repeated calls do not stack
  // characters.
  EXPECT_FALSE(s.EnsureLeadingCharA('/'));
  EXPECT_EQ("/path", BytesOf(s, false));
  String empty;
  // Zero is treated as an ordinary character: an empty String has no leading character at all, so
  // the zero is stored and the length goes from 0 to 1.
  EXPECT_TRUE(empty.EnsureLeadingCharA(0));
  EXPECT_EQ(1, empty.Length());

  // max limits how much of the affix counts, and the kMeasureLength rows use all of it. With
  // "C:\\" and max 2 only "C:" matters, so "C:dir" already has its prefix, and the suffix call
  // appends just "C:". An empty affix is present in any text, so neither call changes "a".
  struct Row {
    const char* text;
    const char* affix;
    int max;
    bool prefixed;
    const char* withPrefix;
    bool suffixed;
    const char* withSuffix;
  } rows[] = {
      {"dir", "C:\\", kMeasureLength, true, "C:\\dir", true, "dirC:\\"},
      {"C:\\dir", "C:\\", kMeasureLength, false, "C:\\dir", true, "C:\\dirC:\\"},
      {"C:dir", "C:\\", 2, false, "C:dir", true, "C:dirC:\\"},
      {"a.txt", ".txt", kMeasureLength, true, ".txta.txt", false, "a.txt"},
      {"a.txt", "_xt", 2, true, "_xta.txt", false, "a.txt"},  // ends with the affix's last 2 units
      {"a", "", kMeasureLength, false, "a", false, "a"},
      {"", "x", kMeasureLength, true, "x", true, "x"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    TextArg affix(row.affix);
    String p = TextFor(row.text, true);
    EXPECT_EQ(row.prefixed, p.EnsurePrefixW(affix.W(), row.max)) << "row " << i;
    EXPECT_EQ(row.withPrefix, BytesOf(p, true)) << "row " << i;
    // The suffix call needs its own copy, because p may have grown by the prefix.
    String q = TextFor(row.text, true);
    EXPECT_EQ(row.suffixed, q.EnsureSuffixW(affix.W(), row.max)) << "row " << i;
    EXPECT_EQ(row.withSuffix, BytesOf(q, true)) << "row " << i;
  }

  // Enclosing looks at both ends together and, if either is missing, adds the unit at both:
  // "dir\\" gains one in front and a second one behind. A single backslash cannot serve as both
  // ends, so it grows to three, although it satisfies the trailing check by itself.
  struct Unit {
    const char* text;
    bool trailing;
    const char* withTrailing;
    bool enclosed;
    const char* withEnclosed;
  } units[] = {{"dir", true, "dir\\", true, "\\dir\\"},
               {"dir\\", false, "dir\\", true, "\\dir\\\\"},
               {"\\", false, "\\", true, "\\\\\\"},
               {"\\a\\", false, "\\a\\", false, "\\a\\"},
               {"", true, "\\", true, "\\\\"}};
  for (size_t i = 0; i < std::size(units); ++i) {
    String t = TextFor(units[i].text, true);
    EXPECT_EQ(units[i].trailing, t.EnsureTrailingCharW(L'\\')) << "row " << i;
    EXPECT_EQ(units[i].withTrailing, BytesOf(t, true)) << "row " << i;
    String e = TextFor(units[i].text, true);
    EXPECT_EQ(units[i].enclosed, e.EnsureEnclosedW(L'\\')) << "row " << i;
    EXPECT_EQ(units[i].withEnclosed, BytesOf(e, true)) << "row " << i;
  }
  String quoted(L"a b");
  EXPECT_TRUE(quoted.EncloseW(L'"'));
  EXPECT_EQ("\"a b\"", BytesOf(quoted, true));
}

// Three ways of taking a range must agree on its limits. A negative start moves to 0 while the
// count stays, so start -2 with count 2 gives "ab". A start at or past the end gives nothing, and
// so does a count of -1, which is a different value from kMeasureLength, the one that reaches to
// the end.
TEST(StringEdit, RangesAreClampedAndCutsDeleteWhatTheyReturn) {
  struct Row {
    const char* text;
    int start;
    int n;
    const char* range;
    const char* rest;
  } rows[] = {
      {"abcdef", 1, 3, "bcd", "aef"},  {"abcdef", -2, 2, "ab", "cdef"}, {"abcdef", 4, kMeasureLength, "ef", "abcd"},
      {"abcdef", 6, 1, "", "abcdef"},   {"abcdef", 9, 1, "", "abcdef"},  {"abcdef", 2, -1, "", "abcdef"},
      {"", 0, 1, "", ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      // SubstrW and MidToW leave s as it was, so they can share it; CutRangeW deletes from s and
      // therefore has to come last.
      EXPECT_EQ(row.range, BytesOf(wide ? s.SubstrW(row.start, row.n) : s.SubstrA(row.start, row.n), wide))
          << RowName(i, wide);
      String target = TextFor("old", wide);
      const bool expectRange = std::strlen(row.range) > 0;
      EXPECT_EQ(expectRange, wide ? s.MidToW(target, row.start, row.n) : s.MidToA(target, row.start, row.n))
          << RowName(i, wide);
      EXPECT_EQ(row.range, BytesOf(target, wide)) << RowName(i, wide);
      if (!expectRange) {
        // For an empty range the target does not keep "old" and does not get an empty buffer
        // either: its data pointer becomes null.
        EXPECT_EQ(nullptr, target.Data()) << RowName(i, wide);
      }
      String cut = wide ? s.CutRangeW(row.start, row.n) : s.CutRangeA(row.start, row.n);
      EXPECT_EQ(row.range, BytesOf(cut, wide)) << RowName(i, wide);
      EXPECT_EQ(row.rest, BytesOf(s, wide)) << RowName(i, wide);
    }
  }
  // MidTo into the String itself keeps only the range.
  String self(L"abcdef");
  // Source and target are the same object, so the range has to survive the replacement of the text
  // it is read from.
  EXPECT_TRUE(self.MidToW(self, 2, 2));
  EXPECT_EQ("cd", BytesOf(self, true));

  String s("name=value=x");
  // The cut begins at the first '=' and includes it, so the later '=' travels along in the
  // returned part. The second call finds no '=' and must leave "name" untouched.
  EXPECT_EQ("=value=x", BytesOf(s.CutFromCharA('='), false));
  EXPECT_EQ("name", BytesOf(s, false));
  EXPECT_EQ("", BytesOf(s.CutFromCharA('='), false));
  EXPECT_EQ("name", BytesOf(s, false));
}

// pos has to be the index of an opening quote; on another character or outside the text nothing is
// cut. Inside, two quotes in a row give one and a single quote closes. In the text of four quotes
// the first opens, the middle two give one quote and the last closes. Without a closing quote the
// cut runs to the end of the text.
TEST(StringEdit, QuotedPartsAreCutWithTheirDoubledQuotesMadeSingle) {
  struct Row {
    const char* text;
    int pos;
    const char* quoted;
    const char* rest;
  } rows[] = {
      {"\"a\"\"b\"x", 0, "a\"b", "x"},
      {"k=\"v\" y", 2, "v", "k= y"},
      {"k=\"v\"\"", 2, "v\"", "k="},  // unclosed after a doubled quote
      {"k=\"abc", 2, "abc", "k="},
      {"\"\"", 0, "", ""},
      {"\"\"\"\"", 0, "\"", ""},
      {"abc", 1, "", "abc"},
      {"\"a\"", 3, "", "\"a\""},
      {"\"a\"", -1, "", "\"a\""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      String quoted = wide ? s.CutQuotedW(L'"', row.pos) : s.CutQuotedA('"', row.pos);
      EXPECT_EQ(row.quoted, BytesOf(quoted, wide)) << RowName(i, wide);
      EXPECT_EQ(row.rest, BytesOf(s, wide)) << RowName(i, wide);
    }
  }
  // The quote character is the caller's choice, and the doubling rule follows it: '' becomes one
  // apostrophe, as "" becomes one quote.
  String s(L"'it''s' ok");
  EXPECT_EQ("it's", BytesOf(s.CutQuotedW(L'\'', 0), true));
  String d(L"\"x\" y");
  EXPECT_EQ("x", BytesOf(d.CutDoubleQuotedW(0), true));
  EXPECT_EQ(" y", BytesOf(d, true));
}

TEST(StringEdit, FirstCharactersAndLinesAreTaken) {
  for (bool wide : kBothForms) {
    String s = TextFor("ab", wide);
    EXPECT_EQ('a', wide ? s.TakeFirstCharW() : s.TakeFirstCharA()) << FormName(wide);
    EXPECT_EQ('b', wide ? s.TakeFirstCharW() : s.TakeFirstCharA()) << FormName(wide);
    // Taking from a String that has run empty returns 0 and may be repeated without harm to the
    // state.
    EXPECT_EQ(0, wide ? s.TakeFirstCharW() : s.TakeFirstCharA()) << FormName(wide);
  }
  // text and withBreak are std::string because a plain literal would end at the zero in
  // "one\0two". CR LF and LF CR are one break, but two equal units are two, so "one\n\ntwo" leaves
  // "\ntwo". A zero ends a line as well and is removed with it.
  struct Row {
    std::string text;
    const char* line;
    std::string withBreak;
    const char* rest;
  } rows[] = {
      {"one\r\ntwo", "one", "one\r\n", "two"}, {"one\n\rtwo", "one", "one\n\r", "two"},
      {"one\n\ntwo", "one", "one\n", "\ntwo"}, {"one\rtwo", "one", "one\r", "two"},
      {std::string("one\0two", 7), "one", std::string("one\0", 4), "two"},
      {"one", "one", "one", ""},               {"\r\n", "", "\r\n", ""},
      {"", "", "", ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      EXPECT_EQ(row.line, BytesOf(wide ? s.TakeFirstLineW() : s.TakeFirstLineA(), wide)) << RowName(i, wide);
      EXPECT_EQ(row.rest, BytesOf(s, wide)) << RowName(i, wide);
    }
    // The loop above has consumed its own Strings, so this call starts anew. The explicit length
    // keeps an embedded zero and what follows it.
    String s(rows[i].text.data(), static_cast<int>(rows[i].text.size()));
    EXPECT_EQ(rows[i].withBreak, BytesOf(s.TakeFirstLineWithBreakA(), false)) << "row " << i;
    EXPECT_EQ(rows[i].rest, BytesOf(s, false)) << "row " << i;
  }

  String list(L"a;b");
  // The separator is dropped: it is neither in the returned part nor in the rest. When there is
  // none, the whole text is taken and the String ends up empty.
  EXPECT_EQ("a", BytesOf(list.TakeUntilCharW(L';'), true));
  EXPECT_EQ("b", BytesOf(list, true));
  EXPECT_EQ("b", BytesOf(list.TakeUntilCharW(L';'), true));
  EXPECT_EQ(0, list.Length());
}

// The bound counts characters without the terminator, so a bound of 3 writes four places. With
// buffers of 8, the bound of 7 used below is the largest that fits. The 0xbd fill makes writes
// beyond the terminator visible.
TEST(StringEdit, CopiesStopAtTheirBound) {
  for (bool wide : kBothForms) {
    String s = TextFor("abcdef", wide);
    wchar_t units[8];
    char bytes[8];
    std::memset(units, 0xbd, sizeof units);
    std::memset(bytes, 0xbd, sizeof bytes);
    EXPECT_TRUE(wide ? s.CopyToBufferW(units, 3) : s.CopyToBufferA(bytes, 3)) << FormName(wide);
    const std::string copied = wide ? std::string(units, units + 3) : std::string(bytes, 3);
    EXPECT_EQ("abc", copied) << FormName(wide);
    EXPECT_EQ(0, wide ? units[3] : bytes[3]) << FormName(wide);
    // Both sides promote to int in the same way, so the possibly negative char compares equal to
    // '\xbd', and a unit holds the fill byte twice, 0xbdbd.
    EXPECT_EQ(wide ? 0xbdbd : '\xbd', wide ? units[4] : bytes[4]) << FormName(wide);
    EXPECT_FALSE(wide ? s.CopyToBufferW(units, -1) : s.CopyToBufferA(bytes, -1)) << FormName(wide);
    EXPECT_FALSE(wide ? s.CopyToBufferW(nullptr, 3) : s.CopyToBufferA(nullptr, 3)) << FormName(wide);
    String shortText = TextFor("ab", wide);
    // The bound exceeds the text, so the copy ends after two characters. Index 2 still held the
    // 'c' of the copy before, hence the zero there proves that a terminator was written.
    EXPECT_TRUE(wide ? shortText.CopyToBufferW(units, 7) : shortText.CopyToBufferA(bytes, 7)) << FormName(wide);
    EXPECT_EQ(0, wide ? units[2] : bytes[2]) << FormName(wide);
    // A String without text still counts as a successful copy and writes only the terminator, so
    // the buffer does not keep its old content.
    EXPECT_TRUE(wide ? String().CopyToBufferW(units, 7) : String().CopyToBufferA(bytes, 7)) << FormName(wide);
    EXPECT_EQ(0, wide ? units[0] : bytes[0]) << FormName(wide);
  }
  char raw[4];
  std::memset(raw, 0xbd, sizeof raw);
  // Unlike the buffer copies, this one writes raw bytes without a terminator: bytes 2 and 3 keep
  // the fill. It also returns false when there is nothing to copy, be it an empty String or a
  // count of 0.
  EXPECT_TRUE(String("xyz").CopyBytesTo(raw, 2));
  EXPECT_EQ(std::string("xy\xbd\xbd", 4), std::string(raw, 4));
  EXPECT_FALSE(String("xyz").CopyBytesTo(raw, 0));
  EXPECT_FALSE(String().CopyBytesTo(raw, 4));
  EXPECT_FALSE(String("xyz").CopyBytesTo(nullptr, 2));
}

TEST(StringEdit, TokensAndRunsMoveTheirPosition) {
  constexpr int kAtZero = String::kTokenStopAtZero;
  constexpr int kEnd = String::kTokenEndIsDelimiter;
  // The position stops on the delimiter and not behind it: reading "ab;c" from 0 ends at 2, and
  // reading again from 2 gives an empty token and stays there. A caller has to step over the
  // delimiter itself. The result tells whether a delimiter was met, and the end of the text counts
  // as one only with kEnd; the token is stored either way. A start at the end or below 0 changes
  // neither out nor pos.
  struct Row {
    std::string text;
    int pos;
    int flags;
    bool result;
    const char* out;
    int newPos;
  } rows[] = {
      {"ab;c", 0, 0, true, "ab", 2},
      {"abc", 0, 0, false, "abc", 3},
      {"abc", 0, kEnd, true, "abc", 3},
      {"ab;c", 2, 0, true, "", 2},
      {"ab;c", 3, kEnd, true, "c", 4},
      {std::string("a\0;", 3), 0, kAtZero, true, "a", 1},
      {std::string("a\0;", 3), 0, 0, true, "a", 2},  // the zero byte is passed
      {"abc", 3, kEnd, false, "unchanged", 3},
      {"abc", -1, kEnd, false, "unchanged", -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    String s(row.text.data(), static_cast<int>(row.text.size()));
    String out("unchanged");
    int pos = row.pos;
    EXPECT_EQ(row.result, s.ReadTokenA(pos, ";", &out, row.flags)) << "row " << i;
    // The comparison ends at the first zero, so the token "a\0" equals "a" here; only newPos 2
    // instead of 1 shows that the zero was passed.
    EXPECT_STREQ(row.out, out.TextA()) << "row " << i;
    EXPECT_EQ(row.newPos, pos) << "row " << i;
  }
  int pos = 0;
  // The output may be null when only the position matters.
  EXPECT_TRUE(String("ab").ReadTokenA(pos, "b", nullptr, 0));
  EXPECT_EQ(1, pos);

  for (bool wide : kBothForms) {
    String s = TextFor("aaab", wide);
    int at = 0;
    EXPECT_EQ(3, wide ? s.CountRunW(at, L'a') : s.CountRunA(at, 'a')) << FormName(wide);
    EXPECT_EQ(3, at) << FormName(wide);
    EXPECT_EQ(0, wide ? s.CountRunW(at, L'a') : s.CountRunA(at, 'a')) << FormName(wide);
    // Index 4 is the end of "aaab"; the run must not read on into the terminator, so the count is
    // 0 and the position stays.
    at = 4;
    EXPECT_EQ(0, wide ? s.CountRunW(at, L'b') : s.CountRunA(at, 'b')) << FormName(wide);
    EXPECT_EQ(4, at) << FormName(wide);
  }
  String spaced("a \t\r\nb");
  int at = 1;
  // Space, tab, CR and LF all belong to the run: indexes 1 to 4 are counted and the position lands
  // on 'b' at 5.
  EXPECT_EQ(4, spaced.CountSpaceRunA(at));
  EXPECT_EQ(5, at);
  at = -1;
  EXPECT_EQ(0, spaced.CountSpaceRunA(at));
  EXPECT_EQ(-1, at);
}

// The return value counts the characters changed: lowering maps M and T, raising maps the five
// letters of "mixed" and the four of "text", 9 in all. The byte form maps ASCII letters only, so
// \xC9 stays in both directions.
TEST(StringEdit, CaseChangesCountWhatTheyMap) {
  String a("Mixed \xC9 Text1");
  EXPECT_EQ(2, a.MakeLowerA());
  EXPECT_EQ("mixed \xC9 text1", BytesOf(a, false));
  EXPECT_EQ(9, a.MakeUpperA());
  EXPECT_EQ("MIXED \xC9 TEXT1", BytesOf(a, false));
  EXPECT_EQ(0, String().MakeUpperA());

  // The lower map covers every unit, the upper map stops at the first zero unit.
  const wchar_t units[] = {L'a', L'\x00E9', 0, L'b', L'\x00C9'};
  // The length is given in bytes, whereas LengthW below counts units.
  String w(units, sizeof units);
  EXPECT_EQ(2, w.MakeUpperW());
  EXPECT_EQ((std::wstring{L'A', L'\x00C9', 0, L'b', L'\x00C9'}), std::wstring(w.TextW(), w.LengthW()));
  // Only A and the two \x00C9 units change, the last of them behind the zero unit; b is lower case
  // already, which makes 3.
  EXPECT_EQ(3, w.MakeLowerW());
  EXPECT_EQ((std::wstring{L'a', L'\x00E9', 0, L'b', L'\x00E9'}), std::wstring(w.TextW(), w.LengthW()));
}

TEST(StringEdit, PaddingFillsToTheWidth) {
  constexpr int kChars = String::kPadCountChars;
  constexpr int kTruncate = String::kPadTruncate;
  constexpr int kStart = String::kPadAtStart;
  // padded is true only when fill was added, so a cut through kTruncate returns false although the
  // text changes. The width counts units unless kChars is given: e with the combining accent is
  // two units but one character, so width 2 adds a zero only with kChars. A cut by characters
  // keeps the accent with its letter. A negative width does not cut at all.
  struct Row {
    const wchar_t* text;
    int width;
    int flags;
    bool padded;
    const wchar_t* expected;
  } rows[] = {
      {L"42", 5, kStart, true, L"00042"},
      {L"42", 1, kStart, false, L"42"},
      {L"42", 4, 0, true, L"4200"},
      {L"4242", 2, kTruncate, false, L"42"},
      {L"e\x0301", 2, kChars, true, L"e\x0301" L"0"},
      {L"e\x0301", 2, 0, false, L"e\x0301"},
      {L"e\x0301" L"ab", 2, kChars | kTruncate, false, L"e\x0301" L"a"},
      {L"", 2, 0, true, L"00"},
      {L"42", -3, kTruncate, false, L"42"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s(rows[i].text);
    EXPECT_EQ(rows[i].padded, s.PadW(rows[i].width, L'0', rows[i].flags)) << "row " << i;
    EXPECT_EQ(std::wstring(rows[i].expected), std::wstring(s.TextW(), s.LengthW())) << "row " << i;
  }
}

}  // namespace
