// Tests of String splitting: the delimiter tokenizer and its flags, and the splits at a text, an index, a last character.
#include "core/string_buffer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/array.h"
#include "core/list.h"
#include "tests/core/string_text_rows.h"

namespace {

using Parts = std::vector<std::string>;

// Walks the collection through its own iterator, so Array and List share this helper and the order
// of the parts is checked too. The value of wide must match the split that filled the collection,
// because BytesOf reads either bytes or UTF-16 units.
Parts PartsOf(Collection<String>& parts, bool wide) {
  Parts texts;
  Iterator it;
  parts.StartForward(it);
  for (String* part = parts.Next(it); part != nullptr; part = parts.Next(it)) texts.push_back(BytesOf(*part, wide));
  return texts;
}

TEST(StringSplit, FlagsDecideDelimitersPartsAndTheirShape) {
  // Without this flag "a,,b," gives "a" and "b". With it the gap and the end after the last comma
  // count too, giving "a", "", "b", "". An empty text still gives no part.
  constexpr int kEmpty = String::kSplitKeepEmpty;
  constexpr int kZero = String::kSplitAtZero;
  constexpr int kLines = String::kSplitAtLineBreaks;
  // Trimming comes before the test for empty parts: " , " gives nothing, or two empty parts
  // together with kEmpty. With kUnquote the spaces inside the quotes go as well.
  constexpr int kTrim = String::kSplitTrim;
  constexpr int kQuotes = String::kSplitQuotesProtect;
  // The delimiter stays at the end of the part it closes. A CR LF pair counts as one delimiter, so
  // "x\r\ny\n" gives "x\r\n" and "y\n".
  constexpr int kKeep = String::kSplitKeepDelimiter;
  constexpr int kUnquote = String::kSplitUnquote;
  constexpr int kUndouble = String::kSplitUndoubleQuotes;
  // A doubled delimiter is text and both characters stay. In "a,,,b" the first two commas form the
  // pair and the third one splits, which gives "a,," and "b".
  constexpr int kDoubled = String::kSplitDoubledDelimiterStays;
  // The backslash keeps the next character from acting as a delimiter or a closing quote, and it
  // stays in the part itself.
  constexpr int kEscape = String::kSplitBackslashEscapes;
  struct Row {
    // A std::string, because two rows hold a NUL byte that a plain C string would end at.
    std::string text;
    const char* set;
    int flags;
    Parts expected;
  } rows[] = {
      {"a,,b,", ",", 0, {"a", "b"}},
      {"a,,b,", ",", kEmpty, {"a", "", "b", ""}},
      {",", ",", kEmpty, {"", ""}},
      {"a,,b", ",", kDoubled, {"a,,b"}},
      {"a,,,b", ",", kDoubled, {"a,,", "b"}},
      {"x\r\ny\n", nullptr, kLines, {"x", "y"}},
      {"x\r\ny\n", nullptr, kLines | kKeep, {"x\r\n", "y\n"}},
      {"x\n\ny", nullptr, kLines | kEmpty, {"x", "", "y"}},
      {"x\n\ry", nullptr, kLines, {"x", "y"}},
      {"a;b", ";", kKeep, {"a;", "b"}},
      {"\"a,b\",c", ",", kQuotes | kUnquote, {"a,b", "c"}},
      {"\"a,b\",c", ",", kQuotes, {"\"a,b\"", "c"}},
      {"\"a,b\",c", ",", 0, {"\"a", "b\"", "c"}},
      {"\"a,b", ",", kQuotes, {"\"a,b"}},  // an unclosed quote runs to the end
      {"a\\,b,c", ",", kEscape, {"a\\,b", "c"}},
      {"\"a\\\",b\",c", ",", kQuotes | kEscape, {"\"a\\\",b\"", "c"}},
      {"a\\", ",", kEscape, {"a\\"}},
      {std::string("a\0b", 3), ",", kZero, {"a", "b"}},
      {std::string("a\0b", 3), ",", 0, {std::string("a\0b", 3)}},
      {" a , \" b \" ,", ",", kTrim | kUnquote, {"a", "b"}},
      {" a , \" b \" ,", ",", kTrim, {"a", "\" b \""}},
      {" , ", ",", kTrim, {}},
      {" , ", ",", kTrim | kEmpty, {"", ""}},
      {"", ",", kEmpty, {}},
      {"abc", nullptr, 0, {"abc"}},
      {"a\"\"b", ",", kUnquote, {"a\"\"b"}},
      {"\"a\"\"b\",c", ",", kQuotes | kUnquote, {"a\"\"b", "c"}},
      {"\"a\"\"b\",c", ",", kQuotes | kUnquote | kUndouble, {"a\"b", "c"}},
      {"\"a\"\"b\",c", ",", kQuotes | kUndouble, {"\"a\"\"b\"", "c"}},  // only with unquoting
      // Each pair becomes one quote once: the replacement is not searched again.
      {"a\"\"\"\"b", ",", kUnquote | kUndouble, {"a\"\"b"}},
      {" \" \"\"x\"\" \" ,y", ",", kTrim | kQuotes | kUnquote | kUndouble, {"\"x\"", "y"}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      // A named object, since the pointers from W() and A() point into its buffers and must stay
      // valid during the split.
      TextArg set(row.set);
      Array<String> parts;
      int added = wide ? s.SplitW(parts, set.W(), row.flags) : s.SplitA(parts, set.A(), row.flags);
      EXPECT_EQ(static_cast<int>(row.expected.size()), added) << RowName(i, wide);
      EXPECT_EQ(row.expected, PartsOf(parts, wide)) << RowName(i, wide);
    }
  }
}

TEST(StringSplit, PartsGoAtTheEndOfTheCollection) {
  for (bool wide : kBothForms) {
    List<String> parts;
    parts.Add(TextFor("first", wide));
    String s = TextFor("b|c", wide);
    // The result counts the parts added by this call, here 2, although the list then holds 3
    // elements.
    EXPECT_EQ(2, wide ? s.SplitW(parts, L"|", 0) : s.SplitA(parts, "|", 0)) << FormName(wide);
    EXPECT_EQ((Parts{"first", "b", "c"}), PartsOf(parts, wide)) << FormName(wide);
  }
  // An element split into its own collection: the growing Array copies and frees it.
  for (bool wide : kBothForms) {
    Array<String> parts;
    parts.Add(TextFor("alpha,beta,gamma,delta", wide));
    // The reference is used for the split call alone. Adding parts can move the elements, so the
    // checks afterwards go through the collection.
    String& source = parts.At(0);
    EXPECT_EQ(4, wide ? source.SplitW(parts, L",", 0) : source.SplitA(parts, ",", 0)) << FormName(wide);
    EXPECT_EQ((Parts{"alpha,beta,gamma,delta", "alpha", "beta", "gamma", "delta"}), PartsOf(parts, wide))
        << FormName(wide);
  }
}

TEST(StringSplit, SplitsAtATextAnIndexAndALastCharacter) {
  String before("untouched");
  String after("untouched");
  const String pair("key := value");
  EXPECT_TRUE(pair.SplitAtTextA(" := ", before, after));
  EXPECT_EQ("key", BytesOf(before, false));
  EXPECT_EQ("value", BytesOf(after, false));
  before = "untouched";
  // The text must occur as a whole and in order: the String holds ":=" but not "=:".
  EXPECT_FALSE(pair.SplitAtTextA("=:", before, after));
  EXPECT_FALSE(pair.SplitAtTextA("", before, after));
  EXPECT_FALSE(String("ab").SplitAtTextA("abc", before, after));
  // The failed splits above must not write to their outputs. That is why before was set back to a
  // known text first.
  EXPECT_EQ("untouched", BytesOf(before, false));

  struct Row {
    const char* text;
    // The character at the index belongs to neither half. Valid indexes run from 0 to length - 1,
    // so "ab" splits at 1 into "a" and "", while 2 and -1 are refused.
    int index;
    bool found;
    const char* before;
    const char* after;
  } rows[] = {{"ab=cd", 2, true, "ab", "cd"}, {"=", 0, true, "", ""}, {"ab", 1, true, "a", ""},
              {"ab", 2, false, "-", "-"},     {"ab", -1, false, "-", "-"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool wide : kBothForms) {
      const Row& row = rows[i];
      String s = TextFor(row.text, wide);
      // Both outputs start as "-", so a refused row shows whether they were left untouched.
      String head = TextFor("-", wide);
      String tail = TextFor("-", wide);
      EXPECT_EQ(row.found, wide ? s.SplitAtIndexW(row.index, head, tail) : s.SplitAtIndexA(row.index, head, tail))
          << RowName(i, wide);
      EXPECT_EQ(row.before, BytesOf(head, wide)) << RowName(i, wide);
      EXPECT_EQ(row.after, BytesOf(tail, wide)) << RowName(i, wide);
    }
  }

  // The outputs may be the String itself.
  String path(L"C:\\dir\\file.txt");
  String name;
  // The source is also the first output here. The text after the backslash must be taken before
  // path is overwritten with the shorter "C:\dir".
  EXPECT_TRUE(path.SplitAtLastCharW(L'\\', path, name));
  EXPECT_EQ("C:\\dir", BytesOf(path, true));
  EXPECT_EQ("file.txt", BytesOf(name, true));
  EXPECT_FALSE(name.SplitAtLastCharW(L'\\', path, name));
  String text("head=tail");
  String head;
  // The other overlap: the source receives the second half.
  EXPECT_TRUE(text.SplitAtTextA("=", head, text));
  EXPECT_EQ("head", BytesOf(head, false));
  EXPECT_EQ("tail", BytesOf(text, false));
}

}  // namespace
