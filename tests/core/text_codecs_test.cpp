// Tests of the byte escapers, URL coding and the Base64, URL-safe and RTF tests.
#include "core/text_codecs.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <string>

#include "core/char_classes.h"

namespace {

// Takes the length from the String, so a NUL byte inside the text would show up in a comparison.
std::string BytesOf(const String& s) { return std::string(s.TextA(), s.Length()); }

TEST(TextTests, Base64Text) {
  struct Row {
    const char* text;
    bool expected;
  };
  // Line breaks between the characters are accepted and spaces are not. "=" may stand just at the
  // end, so "QUI=QQ==" fails. The length need not be a multiple of four: "QUI==" passes.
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
    // The slash is the one character of this list that the second test lets through.
    EXPECT_EQ(*c == '/', IsUrlSafeCharKeepSlash(*c)) << *c;
  }
  struct Row {
    // An int, so that a byte can come in either form: -23 and 0xE9 are the same byte as signed and
    // unsigned char, and both are refused.
    int c;
    bool urlSafe;
    bool printable;
  };
  // The two tests differ both ways: "!" (33) and "~" (126) are printable but not URL-safe, and
  // 0x7F is the reverse. A space is neither.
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
  // A complete UTF-8 byte order mark before the brace is skipped. Two of its three bytes, as
  // below, are not, and neither is a leading space.
  EXPECT_TRUE(IsRtfText("\xEF\xBB\xBF{\\rtf1"));
  EXPECT_FALSE(IsRtfText("{\\rt"));
  EXPECT_FALSE(IsRtfText(" {\\rtf1"));
  EXPECT_FALSE(IsRtfText("\xEF\xBB{\\rtf1"));
  EXPECT_FALSE(IsRtfText(nullptr));
}

TEST(Escapers, ByteEscaperStyles) {
  struct Row {
    // The first value selects the form and the second is the character in front. Form 0 writes two
    // hex digits, form 1 the signed decimal value (0xFF gives "-1") and form 2 four hex digits.
    ByteEscaper escaper;
    uint8_t byte;
    const char* expected;
  };
  const Row rows[] = {
      {{0, '%'}, 0x0A, "%0A"}, {{0, '%'}, 0xE9, "%E9"},   {{1, '&'}, 0xFF, "&-1"},
      {{1, '#'}, 65, "#65"},   {{2, '\\'}, 0xE9, "\\00E9"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Escape appends, so the "x" must still be there. EscapeBytes in the next test replaces the
    // old content instead.
    String out("x");
    rows[i].escaper.Escape(out, rows[i].byte);
    EXPECT_EQ(std::string("x") + rows[i].expected, BytesOf(out)) << "row " << i;
  }
}

// The second condition holds for bytes passed as signed values: 0x90 arrives as -112 and is kept,
// while 0xE9 arrives as -23 and is escaped. Passed as 144, 0x90 would be escaped too.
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
      // A copy, because UrlDecode works in place.
      String decoded(out);
      EXPECT_TRUE(UrlDecode(decoded)) << "row " << i;
      EXPECT_EQ(rows[i].text, BytesOf(decoded)) << "row " << i;
    }
  }

  // A "%" without two hex digits after it stays as text. In "%%41" the first one stays and "%41"
  // becomes "A". "+" becomes a space, hex digits may have either case, and the result is true even
  // for broken sequences.
  const Row decodeRows[] = {
      {"a%20b+c%2", 0, "a b c%2"}, {"%4a%4A", 0, "JJ"}, {"%zz%", 0, "%zz%"}, {"%%41", 0, "%A"}, {"", 0, ""},
  };
  for (size_t i = 0; i < std::size(decodeRows); ++i) {
    String text(decodeRows[i].text);
    EXPECT_TRUE(UrlDecode(text)) << "row " << i;
    EXPECT_EQ(decodeRows[i].expected, BytesOf(text)) << "row " << i;
  }
  // Six bytes with a NUL in the middle. The decoded text ends at the NUL, so "%41" is dropped.
  String withNul("ab\0%41", 6);
  EXPECT_TRUE(UrlDecode(withNul));
  EXPECT_EQ("ab", BytesOf(withNul));
  EXPECT_EQ(withNul.Length() + 2, withNul.Capacity()) << "the buffer is shrunk to fit";
}

TEST(Escapers, Utf16ToUrlEncodedUtf8) {
  String in;
  // White space at both ends is dropped, and the inner space becomes "%20". U+00E9 turns into its
  // two UTF-8 bytes, the lone surrogate into a plain "?", and the slash is kept.
  in.AssignW(L" \t\xE9 x\xD800/\r\n");
  String out("old");
  Utf16ToUrlEncodedUtf8(in, out);
  EXPECT_EQ("%C3%A9%20x?/", BytesOf(out));
  Utf16ToUrlEncodedUtf8InPlace(in);
  EXPECT_EQ("%C3%A9%20x?/", BytesOf(in));
}

}  // namespace
