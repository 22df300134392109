// Tests of the number parsers, number formatting, number words and the arithmetic on numbers in text.
#include "core/numbers.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/char_classes.h"
#include "core/string_buffer.h"

namespace {

// The ASCII (or Latin-1) text as UTF-16, for running a row through a W form.
std::wstring Wide(const std::string& text) {
  // The cast through unsigned char keeps bytes from 0x80 up as they are: \xB9 becomes 0x00B9,
  // while a signed char would be extended to 0xFFB9 in a 16-bit unit.
  std::wstring wide;
  for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }
std::wstring Units(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// Takes the text up to its first zero, so rows with a zero inside use SetWidenedA instead.
String WideString(const std::string& text) { return String(Wide(text).c_str()); }

// Runs one row's text through a cursor parser and its plain-text twin in both widths;
// gives the value, and checks that all four agree and where the cursor stopped.
template <typename Value, typename ParseA, typename ParseW, typename TextA, typename TextW>
void ExpectCursorParse(const std::string& text, int flags, Value expected, int stop, ParseA parseA,
                       ParseW parseW, TextA textA, TextW textW) {
  // Each width starts from its own cursor, since the parser moves it. The stops are compared as
  // offsets, so one number in the row serves both widths; the plain-text forms take the same flags
  // but have no cursor to report.
  const char* cursorA = text.c_str();
  std::wstring wide = Wide(text);
  const wchar_t* cursorW = wide.c_str();
  EXPECT_EQ(parseA(&cursorA, flags), expected) << "A";
  EXPECT_EQ(cursorA - text.c_str(), stop) << "A cursor";
  EXPECT_EQ(parseW(&cursorW, flags), expected) << "W";
  EXPECT_EQ(cursorW - wide.c_str(), stop) << "W cursor";
  EXPECT_EQ(textA(text.c_str(), flags), expected) << "A text";
  EXPECT_EQ(textW(wide.c_str(), flags), expected) << "W text";
}

constexpr int kAll = kParseSkipLeadingBlanks | kParseGrouping | kParseSkipTrailingBlanks | kParseSkipComma;

// A failed parse gives 0, or INT_MIN when kParseFailMinimum is set, so rows with that flag tell a
// failure from a real zero. The sign stays consumed even when no digit follows: "+" stops at 1
// either way.
TEST(NumberParse, IntCursorTable) {
  struct Row {
    const char* text;
    int flags;
    int expected;
    int stop;
  };
  // Values wrap modulo 2^32 and are not clamped: 99999999999 - 23 * 4294967296 = 1215752191. The
  // first row passes the blank, the sign, 1,234, a blank and the comma and stops on the x at 9. In
  // "12 , 3" the trailing-blank flag works on both sides of the comma, giving 5; with
  // kParseSkipComma alone a comma is taken just when it directly follows the digits.
  const Row rows[] = {
      {" -1,234 ,x", kAll, -1234, 9},
      {"+", 0, 0, 1},
      {"+", kParseFailMinimum, INT_MIN, 1},
      {"-5", kParseNoSign, 0, 0},
      {"+5", kParseNoSign | kParseFailMinimum, INT_MIN, 0},
      {"  7", 0, 0, 0},
      {"  7", kParseSkipLeadingBlanks, 7, 3},
      {"\t\r\n-0x", kParseSkipLeadingBlanks, 0, 5},
      {"12  ", kParseSkipTrailingBlanks, 12, 4},
      {"12 , 3", kParseSkipTrailingBlanks | kParseSkipComma, 12, 5},
      {"12 ,3", kParseSkipComma, 12, 2},
      {"12, 3", kParseSkipComma, 12, 3},
      {"12,3", 0, 12, 2},
      {"1,2,3", kParseGrouping, 123, 5},
      {",5", kParseGrouping, 5, 2},
      // Commas consumed before a failure are given back: the cursor stays after the sign.
      {"-,,x", kParseGrouping | kParseFailMinimum, INT_MIN, 1},
      {"", 0, 0, 0},
      {"", kParseFailMinimum, INT_MIN, 0},
      {"x1", 0, 0, 0},
      {"2147483647", 0, INT_MAX, 10},
      {"2147483648", 0, INT_MIN, 10},
      {"-2147483648", 0, INT_MIN, 11},
      {"-2147483649", 0, INT_MAX, 11},
      {"4294967296", 0, 0, 10},
      {"4294967297", 0, 1, 10},
      {"99999999999", 0, 1215752191, 11},
      {"\xB9", 0, 0, 0},  // superscript one is no digit
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " '" << r.text << "'");
    // The lambdas pick the overload, cursor or plain text, by their parameter type; an overloaded
    // name alone could not be deduced as a template argument.
    ExpectCursorParse<int>(
        r.text, r.flags, r.expected, r.stop, [](const char** c, int f) { return ParseIntA(c, f); },
        [](const wchar_t** c, int f) { return ParseIntW(c, f); },
        [](const char* t, int f) { return ParseIntA(t, f); }, [](const wchar_t* t, int f) { return ParseIntW(t, f); });
  }
}

TEST(NumberParse, Int64CursorTable) {
  struct Row {
    const char* text;
    int flags;
    int64_t expected;
    int stop;
  };
  // 4294967296 survives here, and the wrap comes at 2^64: 18446744073709551617 leaves 1. The
  // cursor still passes all the digits of an overflowing number.
  const Row rows[] = {
      {" -1,234 ,x", kAll, -1234, 9},
      {"+", kParseFailMinimum, INT64_MIN, 1},
      {"-5", kParseNoSign, 0, 0},
      {"4294967296", 0, 4294967296LL, 10},
      {"9223372036854775807", 0, INT64_MAX, 19},
      {"9223372036854775808", 0, INT64_MIN, 19},
      {"-9223372036854775808", 0, INT64_MIN, 20},
      {"18446744073709551616", 0, 0, 20},
      {"18446744073709551617", 0, 1, 20},
      {"1,000,000,000,000", kParseGrouping, 1000000000000LL, 17},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " '" << r.text << "'");
    ExpectCursorParse<int64_t>(
        r.text, r.flags, r.expected, r.stop, [](const char** c, int f) { return ParseInt64A(c, f); },
        [](const wchar_t** c, int f) { return ParseInt64W(c, f); },
        [](const char* t, int f) { return ParseInt64A(t, f); },
        [](const wchar_t* t, int f) { return ParseInt64W(t, f); });
    // The forms called without flags must act as flags 0, so just those rows can be compared.
    if (r.flags == 0) {
      EXPECT_EQ(ParseInt64A(r.text), r.expected);
      EXPECT_EQ(ParseInt64W(Wide(r.text).c_str()), r.expected);
    }
  }
}

TEST(NumberParse, DoubleCursorTable) {
  struct Row {
    const char* text;
    int flags;
    double expected;
    int stop;
  };
  // No exponent is read: "1e3" is 1 with the cursor on the e. A lone point is consumed and gives
  // 0. In " 3.25 ," the cursor stops at 6, on the comma, although kParseSkipComma is set; the
  // integer parsers step over it.
  const Row rows[] = {
      {".5", 0, 0.5, 2},
      {"- 2.5", kParseSpacesAfterSign, -2.5, 5},
      {"- 2.5", 0, 0, 1},
      {"-\t2.5", kParseSpacesAfterSign, 0, 1},  // only spaces, no other blank
      {"1e3", 0, 1, 1},
      {".", 0, 0, 1},
      {"x", kParseFailMinimum, -1.7e308, 0},
      {"+x", kParseFailMinimum, -1.7e308, 1},
      {"1,234.5", kParseGrouping, 1234.5, 7},
      {"1,234.5", 0, 1, 1},
      {" 3.25 ,", kParseSkipLeadingBlanks | kParseSkipTrailingBlanks | kParseSkipComma, 3.25, 6},
      {"12.", 0, 12, 3},
      {"+7.125x", 0, 7.125, 6},
      {"0.3", 0, 0.3, 3},
      {"-5", kParseNoSign, 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " '" << r.text << "'");
    // EXPECT_EQ compares doubles exactly, so "0.3" has to produce the same value as the literal
    // 0.3, to the last bit.
    ExpectCursorParse<double>(
        r.text, r.flags, r.expected, r.stop, [](const char** c, int f) { return ParseDoubleA(c, f); },
        [](const wchar_t** c, int f) { return ParseDoubleW(c, f); },
        [](const char* t, int f) { return ParseDoubleA(t, f); },
        [](const wchar_t* t, int f) { return ParseDoubleW(t, f); });
  }
}

TEST(NumberParse, NullCursorsAndTextsFailUntouched) {
  const char* nullA = nullptr;
  const wchar_t* nullW = nullptr;
  // Two kinds of null are covered: no cursor at all, and a cursor that holds null. A bare nullptr
  // would fit both the cursor and the text overload, hence the casts.
  EXPECT_EQ(ParseIntA(static_cast<const char**>(nullptr), kParseFailMinimum), INT_MIN);
  EXPECT_EQ(ParseIntW(&nullW, kParseFailMinimum), INT_MIN);
  EXPECT_EQ(ParseInt64A(&nullA, kParseFailMinimum), INT64_MIN);
  EXPECT_EQ(ParseDoubleW(static_cast<const wchar_t**>(nullptr), kParseFailMinimum), -1.7e308);
  EXPECT_EQ(nullA, nullptr);
  EXPECT_EQ(nullW, nullptr);
  EXPECT_EQ(ParseIntA(static_cast<const char*>(nullptr), 0), 0);
  EXPECT_EQ(ParseInt64A(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(ParseInt64W(static_cast<const wchar_t*>(nullptr)), 0);
  EXPECT_EQ(ParseHexA(nullptr), 0u);
}

TEST(NumberParse, NonAsciiDigitsAreNoDigits) {
  const wchar_t* arabicIndicOne = L"\x0661";
  const wchar_t* fullwidthOne = L"\xFF11";
  EXPECT_EQ(ParseIntW(arabicIndicOne, kParseFailMinimum), INT_MIN);
  EXPECT_EQ(ParseIntW(fullwidthOne, kParseFailMinimum), INT_MIN);
  // A unit whose low byte is a digit is no digit either.
  EXPECT_EQ(ParseIntW(L"\x0131", kParseFailMinimum), INT_MIN);
}

TEST(NumberParse, HexTable) {
  struct Row {
    const char* text;
    uint32_t expected;
  };
  // No prefix is known, so "0x10" ends at the x with 0. Nine digits keep the low 32 bits:
  // 100000001 gives 1.
  const Row rows[] = {{"ff", 0xFF},  {"DEADbeef", 0xDEADBEEF}, {"0x10", 0}, {"g", 0},
                      {"", 0},       {"100000001", 1},         {"12 3", 0x12}, {"-1", 0}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i << " '" << rows[i].text << "'");
    EXPECT_EQ(ParseHexA(rows[i].text), rows[i].expected);
    String s(rows[i].text);
    int pos = 0;
    EXPECT_EQ(s.ParseHexAtA(pos), rows[i].text[0] != 0 ? rows[i].expected : 0u);
  }
}

TEST(NumberParse, StringWholeTextTable) {
  struct Row {
    std::string text;
    int asInt;
    int64_t asInt64;
    uint64_t asUInt64;
  };
  // The unsigned parser takes no sign, so "-1" and "+8x" give 0 there. 18446744073709551615 has
  // all 64 bits set and reads as -1 in both signed widths. The literal with the inner zero is
  // split because \034 would be one octal escape, and its length 5 is given because the zero would
  // otherwise end it.
  const Row rows[] = {
      {"42", 42, 42, 42},
      {"-1", -1, -1, 0},
      {" 5", 0, 0, 0},
      {"+8x", 8, 8, 0},
      {"4294967296", 0, 4294967296LL, 4294967296ULL},
      {"18446744073709551615", -1, -1, UINT64_MAX},
      {"", 0, 0, 0},
      {std::string("12\0" "34", 5), 12, 12, 12},  // a zero inside the text ends the number
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " '" << r.text << "'");
    String a(r.text.data(), static_cast<int>(r.text.size()));
    String w;
    w.SetWidenedA(r.text.data(), static_cast<int>(r.text.size()));
    EXPECT_EQ(a.ToIntA(), r.asInt);
    EXPECT_EQ(w.ToIntW(), r.asInt);
    EXPECT_EQ(a.ToInt64A(), r.asInt64);
    EXPECT_EQ(w.ToInt64W(), r.asInt64);
    EXPECT_EQ(a.ToUInt64A(), r.asUInt64);
    EXPECT_EQ(w.ToUInt64W(), r.asUInt64);
  }
}

TEST(NumberParse, StringPositionParsersTable) {
  struct Row {
    const char* text;
    int pos;
    int expected;
    int after;
  };
  // A position outside the text, its end included, gives INT_MIN and does not move: 2 or -1 for
  // "12". A position inside without digits gives 0 and moves past a sign alone, as "ab-c" from 2
  // to 3. 4294967301 is 2^32 + 5 and yields 5.
  const Row intRows[] = {
      {"ab-12c", 2, -12, 5}, {"ab-c", 2, 0, 3},          {"12", 2, INT_MIN, 2},
      {"12", -1, INT_MIN, -1}, {"x4294967301", 1, 5, 11}, {"+", 0, 0, 1},
      {"7 8", 1, 0, 1},
  };
  for (size_t i = 0; i < std::size(intRows); ++i) {
    const Row& r = intRows[i];
    SCOPED_TRACE(testing::Message() << "int row " << i << " '" << r.text << "'");
    String s(r.text);
    int pos = r.pos;
    EXPECT_EQ(s.ParseIntAtA(pos), r.expected);
    EXPECT_EQ(pos, r.after);
    EXPECT_STREQ(s.TextA(), r.text);
  }

  struct HexRow {
    const char* text;
    int pos;
    uint32_t expected;
    int after;
  };
  // Hex parsing has no failure value of its own: a position outside the text and a character that
  // is no digit both give 0 and leave pos unchanged.
  const HexRow hexRows[] = {{"x1fZ", 1, 0x1F, 3}, {"x1fZ", 0, 0, 0}, {"x1fZ", 4, 0, 4}, {"x1fZ", -2, 0, -2}};
  for (size_t i = 0; i < std::size(hexRows); ++i) {
    const HexRow& r = hexRows[i];
    SCOPED_TRACE(testing::Message() << "hex row " << i);
    String s(r.text);
    int pos = r.pos;
    EXPECT_EQ(s.ParseHexAtA(pos), r.expected);
    EXPECT_EQ(pos, r.after);
  }

  struct UnitRow {
    const char* text;
    int index;
    uint64_t expected;
  };
  // Here UINT64_MAX means an index outside the text, but it is also the value of the first row, so
  // the result alone cannot tell them apart. One more, 18446744073709551616, wraps to 0.
  const UnitRow unitRows[] = {
      {"v18446744073709551615", 1, UINT64_MAX}, {"v18446744073709551616", 1, 0}, {"v1", 0, 0},
      {"v1", 2, UINT64_MAX},                    {"v1", -1, UINT64_MAX},          {"x12-", 1, 12},
      {"+5", 0, 0},
  };
  for (size_t i = 0; i < std::size(unitRows); ++i) {
    const UnitRow& r = unitRows[i];
    SCOPED_TRACE(testing::Message() << "unit row " << i << " '" << r.text << "'");
    EXPECT_EQ(WideString(r.text).ParseUInt64AtW(r.index), r.expected);
  }
}

TEST(NumberParse, ParseDoubleAtTable) {
  // Marks the rows that pass a null position; parsing then starts at the beginning and there is no
  // stop to check.
  constexpr int kNoPos = INT_MIN;
  struct Row {
    const char* text;
    int pos;
    int flags;
    double expected;
    int after;
  };
  // A failure after a sign still moves the position, "-x" to 1, while a start past the end leaves
  // it at 5. "-." counts as a number: 0 and position 2 despite kParseFailMinimum.
  const Row rows[] = {
      {"v-1.5x", 1, 0, -1.5, 5},
      {"3.25", kNoPos, 0, 3.25, kNoPos},
      {"a", 0, kParseFailMinimum, -1.7e308, 0},
      {"", 0, 0, 0, 0},
      {"", kNoPos, kParseFailMinimum, -1.7e308, kNoPos},
      {"1", 5, kParseFailMinimum, -1.7e308, 5},
      {"-x", 0, kParseFailMinimum, -1.7e308, 1},
      {"-.", 0, kParseFailMinimum, 0, 2},
      {"1,5", 0, kParseGrouping, 1, 1},           // only the failure flag is honoured
      {" 5", 0, kParseSkipLeadingBlanks, 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " '" << r.text << "'");
    String s(r.text);
    int pos = r.pos;
    EXPECT_EQ(s.ParseDoubleAtA(r.pos == kNoPos ? nullptr : &pos, r.flags), r.expected);
    if (r.pos != kNoPos) {
      EXPECT_EQ(pos, r.after);
    }
  }
}

TEST(HexText, DigitsAndPairsTable) {
  struct Row {
    char high, low;
    int expected;
  };
  const Row rows[] = {{'4', 'a', 0x4A}, {'F', 'f', 0xFF}, {'0', '0', 0},     {'g', '0', -1},
                      {'0', ' ', -1},   {'\0', '1', -1},  {'\xB2', '1', -1}, {'9', 'G', -1}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    EXPECT_EQ(HexPairToByteA(r.high, r.low), r.expected);
    EXPECT_EQ(HexPairToByteW(static_cast<unsigned char>(r.high), static_cast<unsigned char>(r.low)), r.expected);
  }
  EXPECT_EQ(HexPairToByteW(L'\xFF21', L'1'), -1);  // fullwidth 'A'
  const char* digits = "0123456789ABCDEF";
  for (int v = 0; v < 16; ++v) {
    EXPECT_EQ(HexDigitChar(v), digits[v]) << v;
    EXPECT_EQ(HexCharValue(digits[v]), v) << v;
    EXPECT_EQ(HexCharValue(ToLowerAscii(digits[v])), v) << v;
  }
  // Input out of range has fixed results: a value past 15 gives '0', and a letter past F gives its
  // upper-case code less 55, 71 - 55 = 16 for G. A caller must take 16 and above as no digit.
  EXPECT_EQ(HexDigitChar(16), '0');
  EXPECT_EQ(HexCharValue('G'), 16);
  EXPECT_EQ(HexCharValue('z'), 'Z' - 55);
}

TEST(HexText, WriteHexDigitsStopsAtN) {
  char buffer[24];
  // The fill byte shows what was not written. Four digits of 0x1234ABCD are the low ones, ABCD,
  // with no terminator after them; 20 digits pad the 16 of a 64-bit value with four zeros.
  std::memset(buffer, 0xbd, sizeof(buffer));
  WriteHexDigits(0x1234ABCD, buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "ABCD");
  EXPECT_EQ(buffer[4], '\xbd');
  WriteHexDigits(0xFEDCBA9876543210ULL, buffer, 20);
  EXPECT_EQ(std::string(buffer, 20), "0000FEDCBA9876543210");
  EXPECT_EQ(buffer[20], '\xbd');
  // With n 0 nothing is written, so the '0' from the call before is still there.
  WriteHexDigits(0xF, buffer, 0);
  EXPECT_EQ(buffer[0], '0');
  WriteHexDigits(1, nullptr, 4);
}

TEST(HexText, FromHexTable) {
  struct Row {
    uint64_t value;
    int width;
    bool wide64;
    const char* expected;
  };
  // The width is a minimum: 0x12345678 with width 2 keeps its eight digits, and 17 pads beyond the
  // 16 that 64 bits need. A width of 0 or below adds no zeros, and the value 0 still gives one
  // digit.
  const Row rows[] = {
      {0, 0, false, "0"},
      {0xAB, 4, false, "00AB"},
      {0x12345678, 2, false, "12345678"},
      {0xFFFFFFFF, -5, false, "FFFFFFFF"},
      {0xFEDCBA9876543210ULL, 0, true, "FEDCBA9876543210"},
      {1, 3, true, "001"},
      {0, 17, true, "00000000000000000"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    String s = r.wide64 ? String::FromHex64A(r.value, r.width)
                        : String::FromHex32A(static_cast<uint32_t>(r.value), r.width);
    EXPECT_EQ(Bytes(s), r.expected);
  }
}

TEST(DecimalText, FromAndSetTable) {
  struct Row {
    int64_t value;
    const char* expected;
  };
  // The rows fit in an int, so the cast below is lossless and one row serves the 32-bit and 64-bit
  // forms; the limits of 64 bits follow after the loop.
  const Row rows[] = {{0, "0"}, {-1, "-1"}, {7, "7"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    int value = static_cast<int>(r.value);
    EXPECT_EQ(Bytes(String::FromIntA(value)), r.expected);
    EXPECT_EQ(Units(String::FromIntW(value)), Wide(r.expected));
    EXPECT_EQ(Bytes(String::FromInt64A(r.value)), r.expected);
    EXPECT_EQ(Units(String::FromInt64W(r.value)), Wide(r.expected));
    String a("previous text");
    a.SetIntA(value);
    EXPECT_EQ(Bytes(a), r.expected);
    String w(L"previous text");
    w.SetInt64W(r.value);
    EXPECT_EQ(Units(w), Wide(r.expected));
  }
  EXPECT_EQ(Bytes(String::FromUIntA(0xFFFFFFFFu)), "4294967295");
  EXPECT_EQ(Units(String::FromUIntW(0x80000000u)), L"2147483648");
  EXPECT_EQ(Bytes(String::FromInt64A(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(Units(String::FromInt64W(INT64_MAX)), L"9223372036854775807");
  EXPECT_EQ(Bytes(String::FromUInt64A(UINT64_MAX)), "18446744073709551615");
  EXPECT_EQ(Units(String::FromUInt64W(UINT64_MAX)), L"18446744073709551615");
  String s;
  // Setters of both widths alternate on one String: each must replace the content whichever width
  // it was last stored in.
  s.SetUIntA(12);
  s.SetUInt64W(34);
  EXPECT_EQ(Units(s), L"34");
  s.SetUIntW(5);
  EXPECT_EQ(Units(s), L"5");
  s.SetInt64A(-6);
  s.SetUInt64A(8);
  EXPECT_EQ(Bytes(s), "8");
  s.SetIntW(-9);
  EXPECT_EQ(Units(s), L"-9");
}

TEST(DecimalText, FromDoubleTable) {
  struct Row {
    double x;
    int precision;
    std::string expected;
  };
  // A precision of 3 gives exactly three decimals, -3 at most three with trailing zeros dropped:
  // 2.000 against 2. Zeros before the point stay, as in 100. The half in 2.5 rounds up to 3, a
  // negative zero loses its sign, and the decimals are capped at 64. INT_MIN is a case of its own
  // because its negation does not fit in an int.
  const Row rows[] = {
      {2.5, -3, "2.5"},
      {2.0, -3, "2"},
      {2.0, 3, "2.000"},
      {-0.0, 1, "0.0"},
      {-0.0, -1, "0"},
      {100, -2, "100"},
      {-1.25, -4, "-1.25"},
      {1e20, -1, "100000000000000000000"},
      {2.5, 0, "3"},
      {1, -100, "1"},
      {1, 100, "1." + std::string(64, '0')},
      {2.5, INT_MIN, "2.5"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << r.x << " " << r.precision);
    EXPECT_EQ(Bytes(String::FromDoubleA(r.x, r.precision)), r.expected);
    EXPECT_EQ(Units(String::FromDoubleW(r.x, r.precision)), Wide(r.expected));
    String a("old");
    a.SetDoubleA(r.x, r.precision);
    EXPECT_EQ(Bytes(a), r.expected);
    String w(L"old");
    w.SetDoubleW(r.x, r.precision);
    EXPECT_EQ(Units(w), Wide(r.expected));
  }
}

TEST(DecimalText, ByteCountTable) {
  struct Row {
    int64_t size;
    const char* expected;
  };
  // The unit is chosen before rounding: 1048575 is below 1048576, so it stays in KB and 1023.999
  // rounds to 1024 KB. 1536000 / 1048576 = 1.4648 shows as 1.46 MB. TB is the last unit, so
  // INT64_MAX gives 2^63 / 2^40 = 8388608.
  const Row rows[] = {
      {1023, "1023 bytes"},
      {1536, "1.5 KB"},
      {1048576, "1 MB"},
      {-5, "-5 bytes"},
      {0, "0 bytes"},
      {1024, "1 KB"},
      {1048575, "1024 KB"},
      {1536000, "1.46 MB"},
      {1610612736, "1.5 GB"},
      {1099511627776LL, "1 TB"},
      {INT64_MAX, "8388608 TB"},
      {-4294967296LL, "0 bytes"},  // the low 32 bits of a negative count
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << r.size);
    char buffer[kByteCountBufferSize + 4];
    std::memset(buffer, 0xbd, sizeof(buffer));
    FormatByteCount(r.size, buffer);
    EXPECT_STREQ(buffer, r.expected);
    // The buffer has four extra bytes; the first of them must keep its fill, so the formatter
    // stays within kByteCountBufferSize.
    EXPECT_EQ(buffer[kByteCountBufferSize], '\xbd');
    EXPECT_EQ(Units(ByteCountText(r.size)), Wide(r.expected));
  }
}

TEST(DecimalText, OrdinalTable) {
  struct Row {
    int n;
    const char* expected;
  };
  // The last digit selects st, nd or rd unless the last two are 11 to 13: 21 gives 21st, 111 gives
  // 111th. Negative numbers take th whatever their digits, as in -22th.
  const Row rows[] = {{1, "1st"},       {2, "2nd"},     {3, "3rd"},       {4, "4th"},
                      {11, "11th"},     {12, "12th"},   {13, "13th"},     {21, "21st"},
                      {22, "22nd"},     {111, "111th"}, {112, "112th"},   {101, "101st"},
                      {0, "0th"},       {-1, "-1th"},   {-22, "-22th"},   {1000001, "1000001st"},
                      {INT_MIN, "-2147483648th"}, {INT_MAX, "2147483647th"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << r.n);
    char buffer[kOrdinalBufferSize];
    FormatOrdinal(r.n, buffer);
    EXPECT_STREQ(buffer, r.expected);
    EXPECT_EQ(Bytes(String::OrdinalA(r.n)), r.expected);
  }
}

TEST(NumberWordsText, NumberWordsTable) {
  struct Row {
    double x;
    int style;
    const char* expected;
  };
  // Plain drops the fraction, so 0.75 is Zero, and counts thousands of millions past a thousand
  // million. Cheque writes hundredths, with No for none. Eighths names a reduced fraction, 3.5
  // being One Half and not Four Eighths, and falls back to thousandths for 3.3. The decimal-point
  // style reads up to three digits singly, 2.105 as One Zero Five.
  const Row rows[] = {
      {0, kWordsPlain, "Zero"},
      {15, kWordsPlain, "Fifteen"},
      {40, kWordsPlain, "Forty"},
      {99, kWordsPlain, "Ninety Nine"},
      {100, kWordsPlain, "One Hundred"},
      {105, kWordsPlain, "One Hundred Five"},
      {1001, kWordsPlain, "One Thousand One"},
      {1000000, kWordsPlain, "One Million"},
      {1234567, kWordsPlain, "One Million Two Hundred Thirty Four Thousand Five Hundred Sixty Seven"},
      {2000000000, kWordsPlain, "Two Thousand Million"},
      {-42, kWordsPlain, "Negative Forty Two"},
      {0.75, kWordsPlain, "Zero"},
      {12.5, kWordsCheque, "Twelve and 50/100"},
      {7, kWordsCheque, "Seven and No/100"},
      {3.375, kWordsEighths, "Three and Three Eighths"},
      {3.5, kWordsEighths, "Three and One Half"},
      {3.25, kWordsEighths, "Three and One Fourth"},
      {3, kWordsEighths, "Three"},
      {3.3, kWordsEighths, "Three and 300/1000"},
      {2.105, kWordsDecimalPoint, "Two Point One Zero Five"},
      {2, kWordsDecimalPoint, "Two Point Zero"},
      {0.5, kWordsDecimalPoint, "Zero Point Five"},
      {1.9999, kWordsDecimalPoint, "One Point Zero"},
      {2000, kWordsYear, "Two Thousand"},
      {1999, kWordsYear, "Nineteen Ninety Nine"},
      {1985, kWordsYear, "Nineteen Eighty Five"},
      {1905, kWordsYear, "Nineteen Oh Five"},
      {1900, kWordsYear, "Nineteen Hundred"},
      {1100, kWordsYear, "Eleven Hundred"},
      {9900, kWordsYear, "Ninety Nine Hundred"},
      {200, kWordsYear, "Two Hundred"},
      {101, kWordsYear, "One Oh One"},
      {100, kWordsYear, "One Hundred"},
      {2005, kWordsYear, "Two Thousand Five"},
      {2010, kWordsYear, "Twenty Ten"},
      {10000, kWordsYear, "Ten Thousand"},
      {std::numeric_limits<double>::infinity(), kWordsPlain, ""},
      {std::numeric_limits<double>::quiet_NaN(), kWordsYear, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << r.x << " style " << r.style);
    // Year style splits 1985 into 19 and 85, puts Oh before a final single digit as in 1905 and
    // says Hundred for 1900. 2000, 2005 and 10000 keep the plain wording, while 2010 splits again
    // as Twenty Ten. Infinity and NaN give an empty String.
    EXPECT_EQ(Bytes(NumberWords(r.x, r.style)), r.expected);
  }
}

TEST(NumberWordsText, OrdinalWordsTable) {
  struct Row {
    int n;
    const char* expected;
  };
  // Just the last word takes the ordinal form: 112 ends in Twelfth, 1000000 in Millionth. For
  // INT_MIN the magnitude 2147483648 does not fit in an int, so negating the argument as an int
  // cannot produce it.
  const Row rows[] = {
      {1, "First"},
      {12, "Twelfth"},
      {20, "Twentieth"},
      {21, "Twenty First"},
      {100, "One Hundredth"},
      {112, "One Hundred Twelfth"},
      {113, "One Hundred Thirteenth"},
      {120, "One Hundred Twentieth"},
      {-3, "Negative Third"},
      {0, "Zeroth"},
      {10, "Tenth"},
      {11, "Eleventh"},
      {99, "Ninety Ninth"},
      {1012, "One Thousand Twelfth"},
      {1000000, "One Millionth"},
      {INT_MAX, "Two Thousand One Hundred Forty Seven Million Four Hundred Eighty Three Thousand Six Hundred "
                "Forty Seventh"},
      {INT_MIN, "Negative Two Thousand One Hundred Forty Seven Million Four Hundred Eighty Three Thousand Six "
                "Hundred Forty Eighth"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << r.n);
    char buffer[kOrdinalWordsBufferSize + 4];
    std::memset(buffer, 0xbd, sizeof(buffer));
    OrdinalWords(r.n, buffer);
    EXPECT_STREQ(buffer, r.expected);
    EXPECT_EQ(buffer[kOrdinalWordsBufferSize], '\xbd');
    EXPECT_EQ(Bytes(String::OrdinalWordsA(r.n)), r.expected);
  }
}

// Reduces a comparison to -1, 0 or 1, as the rows fix the direction of a result and not its size.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(TextArithmetic, CompareVersionsTable) {
  const std::string zeros(300, '0');
  struct Row {
    std::string a, b;
    int sign;
  };
  // Digit runs compare as numbers, so 10 beats 9. A missing part ranks below 0, which puts 1.2
  // before 1.2.0, while .5 equals 0.5. Separators are interchangeable, 1-2 against 1.2, but a
  // letter ranks above them and above the end of the text. Values too large for an int count as
  // INT_MAX, so 99999999999 equals 2147483647.
  const Row rows[] = {
      {"1.2.10", "1.2.9", 1},
      {"1.2", "1.2.0", -1},
      {"2.0b", "2.0a", 1},
      {"1.0", "1.0", 0},
      {"1.2", "1.10", -1},
      {".5", "0.5", 0},
      {"1.0a", "1.0", 1},
      {"v2", "2", 1},
      {"1-2", "1.2", 0},
      {"", "", 0},
      {"", "1", -1},
      {"1b2", "1.2", 1},
      // A long run is read whole: leading zeros do not hide its value.
      {zeros + "1", "1", 0},
      {zeros + "2", "1", 1},
      {"1." + zeros + "9", "1.10", -1},
      {"99999999999", "2147483647", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " '" << r.a.substr(0, 20) << "' '" << r.b.substr(0, 20) << "'");
    EXPECT_EQ(Sign(CompareVersionsA(r.a.c_str(), r.b.c_str())), r.sign);
    EXPECT_EQ(Sign(CompareVersionsA(r.b.c_str(), r.a.c_str())), -r.sign);
  }
  EXPECT_EQ(CompareVersionsA(nullptr, ""), 0);
  EXPECT_LT(CompareVersionsA(nullptr, "1"), 0);
}

TEST(TextArithmetic, IncrementTrailingNumberTable) {
  struct Row {
    const char* text;
    int delta, start;
    bool ignoreMinus;
    const char* expected;
    int result;
  };
  // The number keeps its width: 007 becomes 008. "Copy (09)" does not end in a digit, so start is
  // appended, and a start of INT_MIN appends nothing. A minus counts as a sign, -3 + 1 = -2,
  // unless ignoreMinus makes it 3 + 1 = 4. 4294967295 + 1 wraps to 0 and is padded to ten digits.
  const Row rows[] = {
      {"Copy (09)", 1, 2, false, "Copy (09)2", 2},
      {"Copy 09", 1, 2, false, "Copy 10", 10},
      {"Copy 9", 1, 2, false, "Copy 10", 10},
      {"007", 1, 0, false, "008", 8},
      {"File-3", 1, 0, false, "File-2", -2},
      {"File-3", 1, 0, true, "File-4", 4},
      {"x-1", 2, 0, false, "x1", 1},
      {"x1", -3, 0, false, "x-2", -2},
      {"Name", 5, INT_MIN, false, "Name", INT_MIN},
      {"", 1, 7, false, "7", 7},
      {"a4294967295", 1, 0, false, "a0000000000", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " '" << r.text << "'");
    String s = WideString(r.text);
    EXPECT_EQ(s.IncrementTrailingNumberW(r.delta, r.start, r.ignoreMinus), r.result);
    EXPECT_EQ(Units(s), Wide(r.expected));
  }
}

TEST(TextArithmetic, AddToFirstNumberTable) {
  struct Row {
    const char* text;
    int delta, start;
    const char* expected;
    int result;
  };
  // The search begins at start: from 2 the first number in v1.9.3 is the 9, giving v1.10.3. A
  // start past the end finds none and appends delta, as in a11, and a negative one means the
  // beginning. Leading zeros are not kept, 007 giving 8, and 4294967295 + 2 wraps to 1.
  const Row rows[] = {
      {"v1.9.3", 1, 0, "v2.9.3", 2},   {"v1.9.3", 1, 2, "v1.10.3", 10}, {"v1.9.3", 1, 4, "v1.9.4", 4},
      {"none", 5, 0, "none5", 5},      {"x", -2, 0, "x-2", -2},         {"007", 1, 0, "8", 8},
      {"a1", 1, 100, "a11", 1},        {"a5", 1, -4, "a6", 6},          {"n4294967295", 2, 0, "n1", 1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " '" << r.text << "'");
    String s = WideString(r.text);
    EXPECT_EQ(s.AddToFirstNumberW(r.delta, r.start), r.result);
    EXPECT_EQ(Units(s), Wide(r.expected));
  }
}

}  // namespace

namespace {

TEST(NumberInText, FindFromTheFirstNumberStartTable) {
  struct Row {
    const char* text;
    int start;
    int intValue;
    int64_t int64Value;
    double doubleValue;
  };
  // Commas are read as grouping, so 1,234 is one number. An integer stops at the point, -12 from
  // -12.5. In "- 3.5" the double forms accept the space after the sign, while the integer forms
  // give 0.
  const Row rows[] = {
      {"size: 1,234 bytes", 0, 1234, 1234, 1234.0},
      {"x -12.5 y", 0, -12, -12, -12.5},
      {"a1 b2", 2, 2, 2, 2.0},
      {"no digits", 0, 0, 0, 0.0},
      {"12", 5, 0, 0, 0.0},
      {"- 3.5", 0, 0, 0, -3.5},
      {"v 99999999999", 0, 1215752191, 99999999999LL, 99999999999.0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    String a(r.text);
    String w = WideString(r.text);
    EXPECT_EQ(a.FindIntA(r.start), r.intValue);
    EXPECT_EQ(w.FindIntW(r.start), r.intValue);
    EXPECT_EQ(a.FindInt64A(r.start), r.int64Value);
    EXPECT_EQ(w.FindInt64W(r.start), r.int64Value);
    EXPECT_EQ(a.FindDoubleA(r.start), r.doubleValue);
    EXPECT_EQ(w.FindDoubleW(r.start), r.doubleValue);
  }
}

TEST(NumberInText, HexDecodeInPlaceTable) {
  struct Row {
    const char* text;
    const char* ignore;
    int result;
    std::string after;  // the bytes left in the String
  };
  // The result is the byte count, -1 for an odd number of digits or -2 for a character that is
  // neither a digit nor ignored. On failure nothing is decoded.
  const Row rows[] = {
      {"4a 4B", " ", 2, "\x4A\x4B"},
      {"4a4", " ", -1, "4a4"},
      {"4g", " ", -2, "4g"},
      {"", " ", 0, ""},
      {"41-42-43", "-", 3, "ABC"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    String a(r.text);
    EXPECT_EQ(a.HexDecodeA(r.ignore), r.result);
    EXPECT_EQ(Bytes(a), r.after);
  }
  // The W form reads its result bytes as UTF-16 units: "4100 4200" gives "AB".
  String w(L"4100 4200");
  // The eight digits decode to the bytes 41 00 42 00, two little-endian units, and the result
  // counts units.
  EXPECT_EQ(w.HexDecodeW(L" "), 2);
  EXPECT_EQ(Units(w), L"AB");
  String odd(L"41 4");
  EXPECT_EQ(odd.HexDecodeW(L" "), -1);
  // The ignored space is gone although the decoding failed, so a failure does not restore the
  // original text.
  EXPECT_EQ(Units(odd), L"414");
}

TEST(NumberInText, ParseBoolTable) {
  struct Row {
    const char* text;
    bool expected;
  };
  // Blanks around the text are dropped and case is ignored; empty, 0, n, no, f and false are false
  // and the other rows are true. Whole words are compared, so nope is true, and 00 is not taken as
  // the number zero.
  const Row rows[] = {{"  No ", false}, {"FALSE", false}, {"yes", true}, {"2", true}, {"", false},
                      {"0", false},     {"\tn\r\n", false}, {"f", false}, {"nope", true}, {"00", true}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    EXPECT_EQ(ParseBoolA(String(r.text)), r.expected);
    EXPECT_EQ(ParseBoolW(WideString(r.text)), r.expected);
  }
}

}  // namespace
