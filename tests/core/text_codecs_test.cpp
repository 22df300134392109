// Tests of the delimited-field splitter, the escapers, URL coding and the text tests.
#include "core/text_codecs.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/char_classes.h"
#include "core/code_pages.h"
#include "core/list.h"

namespace {

std::string BytesOf(const String& s) { return std::string(s.TextA(), s.Length()); }
std::wstring UnitsOf(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::wstring Widened(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
String WideString(const std::string& ascii) {
  String s;
  std::wstring wide = Widened(ascii);
  s.AssignW(wide.data(), static_cast<int>(wide.size()));
  return s;
}

TEST(TextTests, Base64Text) {
  struct Row {
    const char* text;
    bool expected;
  };
  const Row rows[] = {
      {"QUJD", true},       {"QUI=", true},  {"QUJD\r\nQUJD", true}, {"QUI==", true}, {"a+/9", true},
      {"QUI=QQ==", false},  {"", false},     {"QU!D", false},        {"QUJD ", false}, {"QU=\r", false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].expected, IsBase64Text(rows[i].text, kMeasureLength)) << "row " << i;
    EXPECT_EQ(rows[i].expected, IsBase64Text(rows[i].text, static_cast<int>(strlen(rows[i].text)))) << "row " << i;
  }
  EXPECT_FALSE(IsBase64Text("QUJD", 0));
  EXPECT_TRUE(IsBase64Text("QU!D", 2)) << "only the given length is read";
  EXPECT_FALSE(IsBase64Char('='));
  EXPECT_FALSE(IsBase64Char('-'));
}

TEST(TextTests, UrlSafeAndPrintableCharacters) {
  for (const char* c = "/%?&\"#<>()[];:@=+\\|~^'*!"; *c != 0; ++c) {
    EXPECT_FALSE(IsUrlSafeChar(*c)) << *c;
    EXPECT_EQ(*c == '/', IsUrlSafeCharKeepSlash(*c)) << *c;
  }
  struct Row {
    int c;
    bool urlSafe;
    bool printable;
  };
  const Row rows[] = {
      {'a', true, true},   {'-', true, true},  {'.', true, true},        {'{', true, true},
      {' ', false, false}, {'\t', false, false}, {0x7F, true, false},    {33, false, true},
      {126, false, true},  {-23, false, false},  {0xE9, false, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].urlSafe, IsUrlSafeChar(rows[i].c)) << "row " << i;
    EXPECT_EQ(rows[i].urlSafe, IsUrlSafeCharKeepSlash(rows[i].c)) << "row " << i;
    EXPECT_EQ(rows[i].printable, IsPrintableAscii(rows[i].c)) << "row " << i;
  }
}

TEST(TextTests, RtfText) {
  EXPECT_TRUE(IsRtfText("{\\rtf1\\ansi}"));
  EXPECT_TRUE(IsRtfText("\xEF\xBB\xBF{\\rtf1"));
  EXPECT_FALSE(IsRtfText("{\\rt"));
  EXPECT_FALSE(IsRtfText(" {\\rtf1"));
  EXPECT_FALSE(IsRtfText("\xEF\xBB{\\rtf1"));
  EXPECT_FALSE(IsRtfText(nullptr));
}

struct SplitRow {
  const char* line;
  const char* delimiters;
  uint32_t flags;
  std::vector<std::string> fields;
};

const SplitRow kSplitRows[] = {
    {"a,\"b,c\",,\"d\"\"e\"", nullptr, 0, {"a", "b,c", "", "d\"e"}},
    {"a,b,", ",", 0, {"a", "b", ""}},
    {"   ", nullptr, 0, {""}},
    {"", nullptr, 0, {}},
    {"one", "", 0, {"one"}},
    {" x ; y ", ";", 0, {"x", "y"}},
    {" x ,y", ",", kDelimitedKeepBlanks, {" x ", "y"}},
    {"a\\,b,c\\nd", ",", kDelimitedBackslashes, {"a,b", "c\nd"}},
    {"\"q\\\"r\",s", ",", kDelimitedBackslashes, {"q\"r", "s"}},
    {"a\t b", "\t", 0, {"a", "b"}},
    // A space as the first delimiter: blanks are delimiters, not skipped.
    {"a  b", " ", 0, {"a", "", "b"}},
    {"a;b|c", ";|", 0, {"a", "b", "c"}},
    {"\"a,b\"x,y", ",", 0, {"\"a,b\"x", "y"}},
};

TEST(DelimitedFields, SplitsInEveryEncoding) {
  for (size_t i = 0; i < std::size(kSplitRows); ++i) {
    const SplitRow& row = kSplitRows[i];
    List<String> narrow;
    SplitDelimitedLine(String(row.line), narrow, row.delimiters, kRecordAnsi, row.flags);
    ASSERT_EQ(row.fields.size(), static_cast<size_t>(narrow.count)) << "row " << i;
    std::vector<std::string> gotNarrow;
    Iterator it;
    for (String* f = narrow.Begin(it); f != nullptr; f = narrow.Next(it)) gotNarrow.push_back(BytesOf(*f));
    EXPECT_EQ(row.fields, gotNarrow) << "row " << i;

    // UTF-8 lines and UTF-16 lines both give UTF-16 fields.
    for (int encoding : {kRecordUtf8, kRecordUtf16LE, kRecordUtf16BE}) {
      String line = encoding == kRecordUtf8 ? String(row.line) : WideString(row.line);
      List<String> wide;
      SplitDelimitedLine(line, wide, row.delimiters, encoding, row.flags);
      std::vector<std::string> gotWide;
      for (String* f = wide.Begin(it); f != nullptr; f = wide.Next(it)) {
        String narrowed;
        narrowed.SetNarrowedW(f->TextW(), f->LengthW());
        gotWide.push_back(BytesOf(narrowed));
      }
      EXPECT_EQ(row.fields, gotWide) << "row " << i << ", encoding " << encoding;
    }
  }
}

TEST(DelimitedFields, Utf8LinesGiveUtf16Fields) {
  List<String> fields;
  SplitDelimitedLine(String("\xC3\xA9,\"\xE2\x82\xAC\""), fields, nullptr, kRecordUtf8, 0);
  ASSERT_EQ(2, fields.count);
  EXPECT_EQ(L"\xE9", UnitsOf(*fields.First()));
  EXPECT_EQ(L"\x20AC", UnitsOf(*fields.Last()));
  List<String> ansi;
  SplitDelimitedLine(String("\xC3\xA9"), ansi, nullptr, kRecordAnsi, 0);
  ASSERT_EQ(1, ansi.count);
  EXPECT_EQ("\xC3\xA9", BytesOf(*ansi.First())) << "8-bit fields stay as they are";
}

TEST(DelimitedFields, UnquotesBothForms) {
  struct Row {
    const char* field;
    uint32_t flags;
    const char* expected;
  };
  const Row rows[] = {
      {"  \"a\"\"b\"  ", 0, "a\"b"},
      {"  \"a\"\"b\"  ", kDelimitedKeepBlanks, "  \"a\"b\"  "},
      {"\t\r\nplain \r\n", 0, "plain"},
      {"\"x\\ny\\r\\q\\\\\"", kDelimitedBackslashes, "x\ny\rq\\"},
      {"x\\ny", 0, "x\\ny"},
      {"\"", 0, "\""},
      {"\"\"", 0, ""},
      {"\"\"\"\"", 0, "\""},
      {"", 0, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String narrow(rows[i].field);
    EXPECT_TRUE(UnquoteDelimitedFieldA(narrow, rows[i].flags)) << "row " << i;
    EXPECT_EQ(rows[i].expected, BytesOf(narrow)) << "row " << i;
    String wide = WideString(rows[i].field);
    EXPECT_TRUE(UnquoteDelimitedFieldW(wide, rows[i].flags)) << "row " << i;
    EXPECT_EQ(Widened(rows[i].expected), UnitsOf(wide)) << "row " << i;
  }
}

TEST(Escapers, ByteEscaperStyles) {
  struct Row {
    ByteEscaper escaper;
    uint8_t byte;
    const char* expected;
  };
  const Row rows[] = {
      {{0, '%'}, 0x0A, "%0A"}, {{0, '%'}, 0xE9, "%E9"},   {{1, '&'}, 0xFF, "&-1"},
      {{1, '#'}, 65, "#65"},   {{2, '\\'}, 0xE9, "\\00E9"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String out("x");
    rows[i].escaper.Escape(out, rows[i].byte);
    EXPECT_EQ(std::string("x") + rows[i].expected, BytesOf(out)) << "row " << i;
  }
}

bool KeepLettersAndNegatives(int c) { return IsAsciiLetter(c) || c < -100; }

TEST(Escapers, EscapeBytesPassesSignedBytes) {
  String out("old");
  EscapeBytes(out, "a b\xE9\x90", kMeasureLength, KeepLettersAndNegatives, ByteEscaper{1, '#'});
  EXPECT_EQ("a#32b#-23\x90", BytesOf(out));
  String text("a b\x7F\xC3~!");
  EscapeNonPrintable(text);
  EXPECT_EQ("a%20b%7F%C3~!", BytesOf(text));
}

TEST(Escapers, UrlEncodeAndDecode) {
  struct Row {
    const char* text;
    uint32_t flags;
    const char* expected;
  };
  const Row rows[] = {
      {"a/b c", 0, "a%2Fb%20c"},
      {"a/b c", kUrlKeepSlash, "a/b%20c"},
      {"x=1&y=\xE9", 0, "x%3D1%26y%3D%E9"},
      {"-_.az09", 0, "-_.az09"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String out("old");
    UrlEncodeA(out, rows[i].text, kMeasureLength, rows[i].flags);
    EXPECT_EQ(rows[i].expected, BytesOf(out)) << "row " << i;
    String fromString;
    UrlEncodeString(fromString, String(rows[i].text), rows[i].flags);
    EXPECT_EQ(rows[i].expected, BytesOf(fromString)) << "row " << i;
    if (rows[i].flags == 0) {
      String decoded(out);
      EXPECT_TRUE(UrlDecode(decoded)) << "row " << i;
      EXPECT_EQ(rows[i].text, BytesOf(decoded)) << "row " << i;
    }
  }

  const Row decodeRows[] = {
      {"a%20b+c%2", 0, "a b c%2"}, {"%4a%4A", 0, "JJ"}, {"%zz%", 0, "%zz%"}, {"%%41", 0, "%A"}, {"", 0, ""},
  };
  for (size_t i = 0; i < std::size(decodeRows); ++i) {
    String text(decodeRows[i].text);
    EXPECT_TRUE(UrlDecode(text)) << "row " << i;
    EXPECT_EQ(decodeRows[i].expected, BytesOf(text)) << "row " << i;
  }
  String withNul("ab\0%41", 6);
  EXPECT_TRUE(UrlDecode(withNul));
  EXPECT_EQ("ab", BytesOf(withNul));
  EXPECT_EQ(withNul.Length() + 2, withNul.Capacity()) << "the buffer is shrunk to fit";
}

TEST(Escapers, Utf16ToUrlEncodedUtf8) {
  String in;
  in.AssignW(L" \t\xE9 x\xD800/\r\n");
  String out("old");
  Utf16ToUrlEncodedUtf8(in, out);
  EXPECT_EQ("%C3%A9%20x?/", BytesOf(out));
  Utf16ToUrlEncodedUtf8InPlace(in);
  EXPECT_EQ("%C3%A9%20x?/", BytesOf(in));
}

}  // namespace
