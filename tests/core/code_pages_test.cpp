// Tests of the code-page, UTF-8 and UTF-16 conversions and the locale texts.
#include "core/code_pages.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cstring.h"
#include "core/streng.h"
#include "tests/support/guarded_page.h"

namespace {

// Text is taken by its counted length, so an embedded NUL or a stray unit at the end stays in the
// comparison instead of being cut off at the first terminator.
std::wstring UnitsOf(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string BytesOf(const String& s) { return std::string(s.TextA(), s.Length()); }

// A String that already holds text, so that a conversion's emptying shows.
String Primed() { return String("sentinel text"); }

// One text in two forms. The test converts in both directions, so a row must map one to one; a
// character that the code page can only approximate belongs in the default-character test.
struct CodePageRow {
  int codePage;
  std::string bytes;
  std::wstring units;
};

// Rows with zero bytes pass an explicit length, because a plain literal would end at its first
// NUL. The surrogate pair stands for a character beyond 16 bits: 0x10000 + (0xD83D - 0xD800) *
// 0x400 + (0xDE00 - 0xDC00) is U+1F600, four bytes in UTF-8.
const CodePageRow kCodePageRows[] = {
    {1252, "a\x80\xE9", L"a\x20AC\xE9"},
    {kAnsiCodePage, "abc", L"abc"},
    {kCodePageUtf8, "\xC3\xA9\xE2\x82\xAC", L"\xE9\x20AC"},
    {kCodePageUtf8, std::string("\xF0\x9F\x98\x80", 4), L"\xD83D\xDE00"},
    {kCodePageUtf16LE, std::string("A\0\xE9\0", 4), L"A\xE9"},
    {kCodePageUtf16BE, std::string("\0A\0\xE9", 4), L"A\xE9"},
    {kCodePageUtf16BE, std::string("\x20\xAC", 2), L"\x20AC"},
    {1251, "\xC0\xFF", L"\x410\x44F"},
};

TEST(CodePages, ConvertsBothWaysInEveryCodePage) {
  for (size_t i = 0; i < std::size(kCodePageRows); ++i) {
    const CodePageRow& row = kCodePageRows[i];
    String wide = Primed();
    ASSERT_TRUE(MultiByteToUtf16(row.bytes.data(), static_cast<int>(row.bytes.size()), wide, row.codePage)) << "row " << i;
    EXPECT_EQ(row.units, UnitsOf(wide)) << "row " << i;

    String wideFromString;
    EXPECT_TRUE(MultiByteStringToUtf16(String(row.bytes.data(), static_cast<int>(row.bytes.size())), wideFromString,
                                       row.codePage))
        << "row " << i;
    EXPECT_EQ(row.units, UnitsOf(wideFromString)) << "row " << i;

    String narrow = Primed();
    ASSERT_TRUE(Utf16ToMultiByte(row.units.data(), static_cast<int>(row.units.size()), narrow, row.codePage, nullptr, 0))
        << "row " << i;
    EXPECT_EQ(row.bytes, BytesOf(narrow)) << "row " << i;

    // The in-place forms: the source is the output.
    String inPlace(row.bytes.data(), static_cast<int>(row.bytes.size()));
    ASSERT_TRUE(ConvertToUtf16InPlace(inPlace, row.codePage)) << "row " << i;
    EXPECT_EQ(row.units, UnitsOf(inPlace)) << "row " << i;
    ASSERT_TRUE(ConvertFromUtf16InPlace(inPlace, row.codePage, nullptr, 0)) << "row " << i;
    EXPECT_EQ(row.bytes, BytesOf(inPlace)) << "row " << i;
  }
}

// Bytes above 0x7F still give characters under kCodePageUsAscii, namely those of 1252: 0x80
// becomes U+20AC and 0x9F becomes U+0178. The way back is checked with plain letters.
TEST(CodePages, UsAsciiDecodesAsWindows1252) {
  String wide = Primed();
  ASSERT_TRUE(MultiByteToUtf16("a\x80\xE9\x9F", kMeasureLength, wide, kCodePageUsAscii));
  EXPECT_EQ(L"a\x20AC\xE9\x178", UnitsOf(wide));
  String narrow;
  ASSERT_TRUE(Utf16ToMultiByte(L"az", kMeasureLength, narrow, kCodePageUsAscii, nullptr, 0));
  EXPECT_EQ("az", BytesOf(narrow));
}

// The prefixes run with ANSI code page 1252.
TEST(CodePages, AnsiTextBecomesANewUtf16String) {
  EXPECT_EQ(L"caf\xE9 \x20AC", UnitsOf(AnsiToUtf16(String("caf\xE9 \x80"))));
  EXPECT_EQ(L"", UnitsOf(AnsiToUtf16(String())));
}

TEST(CodePages, MeasuresNulEndedTextAndTakesEmptyTextAsSuccess) {
  String wide = Primed();
  // Seven characters stand before the literal's own terminator, and kMeasureLength must stop at
  // the inner NUL, so three are converted.
  ASSERT_TRUE(MultiByteToUtf16("abc\0def", kMeasureLength, wide, 1252));
  EXPECT_EQ(L"abc", UnitsOf(wide));
  String narrow = Primed();
  ASSERT_TRUE(Utf16ToMultiByte(L"abc\0def", kMeasureLength, narrow, 1252, nullptr, 0));
  EXPECT_EQ("abc", BytesOf(narrow));

  String empty = Primed();
  EXPECT_TRUE(MultiByteToUtf16("abc", 0, empty, 1252));
  EXPECT_EQ(0, empty.Length());
  empty = Primed();
  // A negative count other than kMeasureLength also means empty text rather than an error.
  EXPECT_TRUE(Utf16ToMultiByte(L"abc", -3, empty, 1252, nullptr, 0));
  EXPECT_EQ(0, empty.Length());
}

TEST(CodePages, UnknownCodePageFailsWithOutputEmptied) {
  String wide = Primed();
  EXPECT_FALSE(MultiByteToUtf16("abc", 3, wide, 12345));
  EXPECT_EQ(0, wide.Length());
  String narrow = Primed();
  EXPECT_FALSE(Utf16ToMultiByte(L"abc", 3, narrow, 12345, "?", 0));
  EXPECT_EQ(0, narrow.Length());
  // Here the conversion goes through UTF-16 first. The two calls above empty their output on an
  // unknown code page, while this one does not reach its output until that first step has
  // succeeded.
  String utf8 = Primed();
  EXPECT_FALSE(CodePageStringToUtf8(String("abc"), utf8, 12345));
  EXPECT_EQ("sentinel text", BytesOf(utf8)) << "a failed first step leaves the output untouched";
}

// 1252 has no U+4E00, so the caller's default character takes its place, one for one: "a", U+4E00,
// "z" with "#" gives "a#z". The neighbours must come through unchanged.
TEST(CodePages, DefaultCharacterAndBestFit) {
  struct Row {
    const wchar_t* text;
    const char* defaultChar;
    uint32_t flags;
    const char* expected;
  };
  const Row rows[] = {
      {L"a\x4E00z", "?", 0, "a?z"},
      {L"a\x4E00z", "#", 0, "a#z"},
      // U+0100 has a best-fit form in 1252 ("A"), which the flag refuses.
      {L"\x100", "?", kNoBestFitChars, "?"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String out = Primed();
    ASSERT_TRUE(Utf16ToMultiByte(rows[i].text, kMeasureLength, out, 1252, rows[i].defaultChar, rows[i].flags))
        << "row " << i;
    EXPECT_EQ(rows[i].expected, BytesOf(out)) << "row " << i;
  }
}

// A surrogate can be lone by position as well as by a missing partner: DE00 followed by D83D is a
// pair in the wrong order, so each half is replaced separately. EF BF BD is U+FFFD in UTF-8. A
// proper pair goes through both forms whole, as F0 9F 98 80.
TEST(CodePages, LoneSurrogateBecomesQuestionMarkOnlyInTheReplacingForm) {
  struct Row {
    std::wstring text;
    std::string plain;      // Utf16ToMultiByte to UTF-8
    std::string replacing;  // Utf16ToUtf8Replacing
  };
  const Row rows[] = {
      {L"a\xD800z", "a\xEF\xBF\xBDz", "a?z"},
      {L"a\xDC00", "a\xEF\xBF\xBD", "a?"},
      {L"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", "??"},
      {L"\xD83D\xDE00!", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    int units = static_cast<int>(rows[i].text.size());
    String plain;
    // The "?" passed here must have no effect for UTF-8: the expected bytes hold U+FFFD instead.
    ASSERT_TRUE(Utf16ToMultiByte(rows[i].text.data(), units, plain, kCodePageUtf8, "?", 0)) << "row " << i;
    EXPECT_EQ(rows[i].plain, BytesOf(plain)) << "row " << i;
    String replacing = Primed();
    ASSERT_TRUE(Utf16ToUtf8Replacing(rows[i].text.data(), units, replacing)) << "row " << i;
    EXPECT_EQ(rows[i].replacing, BytesOf(replacing)) << "row " << i;
  }
}

TEST(CodePages, ByteOrderMarksChooseTheEncoding) {
  struct Row {
    std::string bytes;
    int codePage;
    std::wstring units;
  };
  // A mark outranks the code page argument and is left out of the result, which is why the marked
  // rows pass 1252 and still decode as UTF-16 or UTF-8. The first literal is split after \xFE,
  // since the A that follows is a hex digit and would join the escape.
  const Row rows[] = {
      {std::string("\xFF\xFE" "A\0\xE9\0", 6), 1252, L"A\xE9"},
      {std::string("\xFE\xFF\0A\0\xE9", 6), 1252, L"A\xE9"},
      {"\xEF\xBB\xBF\xC3\xA9", 1252, L"\xE9"},
      // Without a mark the code page holds.
      {"\xC3\xA9", 1252, L"\xC3\xA9"},
      {"\xC3\xA9", kCodePageUtf8, L"\xE9"},
      // A mark alone gives the empty text.
      {"\xFF\xFE", 1252, L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String out = Primed();
    int length = static_cast<int>(rows[i].bytes.size());
    EXPECT_TRUE(TextBytesToUtf16(rows[i].bytes.data(), length, out, rows[i].codePage)) << "row " << i;
    EXPECT_EQ(rows[i].units, UnitsOf(out)) << "row " << i;
    String fromString = Primed();
    EXPECT_TRUE(TextStringToUtf16(String(rows[i].bytes.data(), length), fromString, rows[i].codePage)) << "row " << i;
    EXPECT_EQ(rows[i].units, UnitsOf(fromString)) << "row " << i;
  }
}

// Every way UTF-16 text is made from a count of bytes, fed bytes that end at a page
// without access. The HTTP client converts a body labelled utf-16 in place as 1200.
using WideFill = bool (*)(const char* bytes, int n, String& out);

bool FromCodePage1200(const char* bytes, int n, String& out) { return MultiByteToUtf16(bytes, n, out, kCodePageUtf16LE); }
bool FromCodePage1201(const char* bytes, int n, String& out) { return MultiByteToUtf16(bytes, n, out, kCodePageUtf16BE); }
// The bytes are already in the target encoding, so the conversion has nothing to translate but
// must still shed an odd last byte.
bool BodyInPlace(const char* bytes, int n, String& out) {
  out.AssignBytes(bytes, n);
  return ConvertToUtf16InPlace(out, kCodePageUtf16LE);
}
bool DroppingTheDanglingByte(const char* bytes, int n, String& out) {
  out.AssignBytes(bytes, n);
  out.DropDanglingByteW();
  return true;
}
// kAnsiCodePage makes an unrecognised mark visible: the bytes would then widen one by one and the
// length would not match.
bool AfterByteOrderMark(const char* bytes, int n, String& out) { return TextBytesToUtf16(bytes, n, out, kAnsiCodePage); }
bool FromStream(const char* bytes, int n, String& out) {
  String data(bytes, n);
  Streng stream;
  stream.TakeData(data);
  out.Free();  // an empty stream gives no text and leaves out as it was
  // A false result is excused for zero bytes alone; a single byte must still read as an empty text
  // with success.
  return stream.ReadString16(out) || n == 0;
}

TEST(CodePages, WideTextFromBytesEndsOnAWholeUnit) {
  const struct {
    const char* name;
    WideFill fill;
    const char* byteOrderMark;
  } fills[] = {{"1200", FromCodePage1200, ""},
               {"1201", FromCodePage1201, ""},
               {"FF FE", AfterByteOrderMark, "\xFF\xFE"},
               {"body in place", BodyInPlace, ""},
               {"String", DroppingTheDanglingByte, ""},
               {"stream", FromStream, ""}};
  GuardedPage page;
  ASSERT_TRUE(page.ok());
  for (const auto& fill : fills) {
    // The counts cover nothing, a lone byte, and longer even and odd lengths. For 7 bytes, 3 whole
    // units remain and Length, which counts bytes, is 6.
    for (int n : {0, 1, 2, 3, 7, 8, 64, 65}) {
      std::string bytes = fill.byteOrderMark;
      // The bytes alternate x and y, so no unit is zero and the terminator found below cannot come
      // from the data.
      for (int i = 0; i < n; ++i) bytes += static_cast<char>('x' + i % 2);
      // With the last byte against the inaccessible page, a conversion that reads even one byte
      // beyond its count stops the test with an access violation.
      const char* placed = page.PlaceAtEnd(bytes.data(), static_cast<int>(bytes.size()));
      String out = Primed();
      EXPECT_TRUE(fill.fill(placed, static_cast<int>(bytes.size()), out)) << fill.name << ", " << n << " bytes";
      const int units = n / 2;
      EXPECT_EQ(2 * units, out.Length()) << fill.name << ", " << n << " bytes";
      // The limit of units + 1 lets the search look one unit past the text. With 3 bytes, a
      // left-over 'x' would form the unit 0x0078 there, giving 2 instead of 1.
      EXPECT_EQ(units, StrNLenW(out.TextW(), units + 1)) << fill.name << ", " << n << " bytes";
    }
  }
}

TEST(CodePages, CodePageTextToUtf8) {
  String out;
  ASSERT_TRUE(CodePageTextToUtf8("\xE9\x80", kMeasureLength, out, 1252));
  EXPECT_EQ("\xC3\xA9\xE2\x82\xAC", BytesOf(out));
  String fromString;
  ASSERT_TRUE(CodePageStringToUtf8(String("\xC0"), fromString, 1251));
  EXPECT_EQ("\xD0\x90", BytesOf(fromString));
}

TEST(Locale, TextsOfTheThreadLocale) {
  // The expected values are asked from Windows at run time, so the test does not depend on the
  // machine's locale; the lookups with the fixed 0x409 can name their answer.
  EXPECT_EQ(static_cast<int>(GetACP()), GetAnsiCodePage());
  EXPECT_EQ(static_cast<int>(LANGIDFROMLCID(GetThreadLocale())), GetThreadLanguageId());
  EXPECT_EQ("en", BytesOf(GetLocaleInfoTextA(LOCALE_SISO639LANGNAME, 0x409)));
  EXPECT_EQ(L"en", UnitsOf(GetLocaleInfoTextW(LOCALE_SISO639LANGNAME, 0x409)));
  EXPECT_EQ(0, GetLocaleInfoTextA(0x7FFF, 0x409).Length());
  EXPECT_EQ(0, GetLocaleInfoTextW(0x7FFF, 0x409).Length());
  String native = GetLocaleNativeLanguageName();
  EXPECT_EQ(UnitsOf(GetLocaleInfoTextW(LOCALE_SNATIVELANGNAME, GetThreadLocale())), UnitsOf(native));
  EXPECT_GT(native.LengthW(), 0);
  EXPECT_GT(GetLocaleLanguageName().Length(), 0);
}

}  // namespace
