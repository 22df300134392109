// Tests of the character classes, the case maps and the binding of optional entry points.
#include "core/char_classes.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/cstring.h"
#include "core/entry_points.h"

namespace {

// Checks character classes and case maps with tables that concentrate on the edges of each range,
// then checks the binding of functions by export name. The UTF-16 functions follow one of two sets
// of rules, depending on whether the user32 functions are currently bound. That binding is state
// shared by the whole process, so each test that depends on it sets it first and does not rely on
// the order of tests. The entry point tests bind real kernel32 exports into local slots preset
// with a marker value, which shows whether a slot was filled, emptied or left alone.
TEST(CharClasses, AsciiClassesTable) {
  struct Row {
    int c;
    bool digit, hex, letter, alnum, ident, space, lineBreak;
  };
  // The punctuation rows are the direct neighbours of the digit and letter ranges, and 'F' and 'G'
  // mark the end of the hexadecimal letters. 0x130 has the low byte 0x30, the code of '0', so a
  // function that cut its argument to a byte would call it a digit. Vertical tab and form feed do
  // not count as space here.
  const Row rows[] = {
      {'0', true, true, false, true, true, false, false},
      {'9', true, true, false, true, true, false, false},
      {'/', false, false, false, false, false, false, false},
      {':', false, false, false, false, false, false, false},
      {'A', false, true, true, true, true, false, false},
      {'F', false, true, true, true, true, false, false},
      {'G', false, false, true, true, true, false, false},
      {'a', false, true, true, true, true, false, false},
      {'f', false, true, true, true, true, false, false},
      {'g', false, false, true, true, true, false, false},
      {'Z', false, false, true, true, true, false, false},
      {'z', false, false, true, true, true, false, false},
      {'@', false, false, false, false, false, false, false},
      {'[', false, false, false, false, false, false, false},
      {'`', false, false, false, false, false, false, false},
      {'{', false, false, false, false, false, false, false},
      {'_', false, false, false, false, true, false, false},
      {' ', false, false, false, false, false, true, false},
      {'\t', false, false, false, false, false, true, false},
      {'\r', false, false, false, false, false, true, true},
      {'\n', false, false, false, false, false, true, true},
      {'\v', false, false, false, false, false, false, false},
      {'\f', false, false, false, false, false, false, false},
      {0, false, false, false, false, false, false, false},
      {-1, false, false, false, false, false, false, false},
      {0xE9, false, false, false, false, false, false, false},
      {0x130, false, false, false, false, false, false, false},
      {0xFF10, false, false, false, false, false, false, false},  // fullwidth digit zero
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    // The trace adds the row and the character to a failure in any of the seven checks.
    SCOPED_TRACE(testing::Message() << "row " << i << " c=" << r.c);
    EXPECT_EQ(IsDigit(r.c), r.digit);
    EXPECT_EQ(IsHexDigit(r.c), r.hex);
    EXPECT_EQ(IsAsciiLetter(r.c), r.letter);
    EXPECT_EQ(IsAsciiAlnum(r.c), r.alnum);
    EXPECT_EQ(IsIdentChar(r.c), r.ident);
    EXPECT_EQ(IsSpace(r.c), r.space);
    EXPECT_EQ(IsLineBreak(r.c), r.lineBreak);
  }
}

TEST(CharClasses, WordCharATakesHighBytesFromTheFlag) {
  struct Row {
    int c;
    bool highIsLetter;
    bool expected;
  };
  // The flag decides for 128 to 255 alone: '-' and 127 stay outside with it set, and letters,
  // digits and '_' stay inside with it clear. -23 is the byte 0xE9 read as a signed char, and it
  // must be treated like 0xE9.
  const Row rows[] = {
      {0xE9, true, true},   {0xE9, false, false}, {'_', false, true},  {'a', false, true},
      {'Z', false, true},   {'5', false, true},   {'-', true, false},  {127, true, false},
      {128, true, true},    {255, true, true},    {255, false, false}, {-23, true, true},
      {-23, false, false},  {0, true, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(IsWordCharA(rows[i].c, rows[i].highIsLetter), rows[i].expected) << "row " << i;
  }
}

TEST(CharClasses, CombiningMarkBlockEdges) {
  struct Row {
    int unit;
    bool expected;
  };
  // Each of the five blocks is tested at the unit before it, its first, its last and the unit
  // after it, for example 0x2FF, 0x300, 0x36F and 0x370.
  const Row rows[] = {
      {0x2FF, false},  {0x300, true},  {0x36F, true},  {0x370, false},  {0x1AAF, false},
      {0x1AB0, true},  {0x1AFF, true}, {0x1B00, false}, {0x1DBF, false}, {0x1DC0, true},
      {0x1DFF, true},  {0x1E00, false}, {0x20CF, false}, {0x20D0, true}, {0x20FF, true},
      {0x2100, false}, {0xFE1F, false}, {0xFE20, true}, {0xFE2F, true},  {0xFE30, false},
      {'a', false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(IsCombiningMark(rows[i].unit), rows[i].expected) << "row " << i;
  }
}

TEST(CaseMapping, AsciiMapsTouchOnlyAsciiLetters) {
  struct Row {
    int c, lower, upper;
  };
  // 0xC0 and 0xE0 are a case pair in Latin-1, yet both maps must leave them as they are.
  const Row rows[] = {
      {'A', 'a', 'A'}, {'Z', 'z', 'Z'}, {'a', 'a', 'A'}, {'z', 'z', 'Z'}, {'@', '@', '@'},
      {'[', '[', '['}, {'`', '`', '`'}, {'{', '{', '{'}, {'5', '5', '5'}, {0xC0, 0xC0, 0xC0},
      {0xE0, 0xE0, 0xE0}, {-1, -1, -1}, {0, 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(ToLowerAscii(rows[i].c), rows[i].lower) << "row " << i;
    EXPECT_EQ(ToUpperAscii(rows[i].c), rows[i].upper) << "row " << i;
  }
}

TEST(CaseMapping, AsciiBufferMapsCountChangesAndStopAtN) {
  char text[] = "Hello, WORLD \xC9\xE9!";
  // The result counts changed characters, not characters visited: H and the five letters of WORLD
  // make 6. All ten letters are then lower case, so the next call returns 10. The two bytes above
  // 127 are never touched.
  EXPECT_EQ(LowerAsciiA(text, kMeasureLength), 6);
  EXPECT_STREQ(text, "hello, world \xC9\xE9!");
  EXPECT_EQ(UpperAsciiA(text, kMeasureLength), 10);
  EXPECT_STREQ(text, "HELLO, WORLD \xC9\xE9!");

  char limited[] = "abcdef";
  // The limit ends the walk before the terminator, so "def" stays in lower case.
  EXPECT_EQ(UpperAsciiA(limited, 3), 3);
  EXPECT_STREQ(limited, "ABCdef");
  EXPECT_EQ(LowerAsciiA(limited, 0), 0);
  // A negative length other than kMeasureLength is no request to measure: it would otherwise have
  // changed the three capitals.
  EXPECT_EQ(LowerAsciiA(limited, -4), 0);
  EXPECT_STREQ(limited, "ABCdef");
  // A null buffer gives 0 whatever the length says.
  EXPECT_EQ(LowerAsciiA(nullptr, 5), 0);
  EXPECT_EQ(UpperAsciiA(nullptr, kMeasureLength), 0);
}

// A test program has no windows, so user32 is not loaded until a case asks for it.
void BindLoadedUser32() {
  // Loading must come before binding. The module is not freed again, so the bound functions stay
  // valid for the rest of the run.
  LoadLibraryW(L"user32.dll");
  BindUser32CharFunctions();
}

// The UTF-16 classes and maps run once with the user32 functions bound and once on the
// Latin-1 rules.
enum class CaseRules { User32, Latin1 };

class CaseRulesTest : public testing::TestWithParam<CaseRules> {
protected:
  // Runs before each case and sets the rules explicitly, because an earlier test may have left
  // either set in force.
  void SetUp() override {
    if (GetParam() == CaseRules::User32) {
      BindLoadedUser32();
    } else {
      UnbindUser32CharFunctions();
    }
  }
};

const char* RulesName(CaseRules rules) { return rules == CaseRules::User32 ? "User32" : "Latin1"; }

// GoogleTest finds this overload by the parameter's type and prints the name instead of the raw
// bytes in failure messages.
void PrintTo(CaseRules rules, std::ostream* out) { *out << RulesName(rules); }

// The result becomes the suffix of the test name, where only letters and digits are suitable.
std::string RulesTestName(const testing::TestParamInfo<CaseRules>& info) { return RulesName(info.param); }

INSTANTIATE_TEST_SUITE_P(CaseRules, CaseRulesTest, testing::Values(CaseRules::User32, CaseRules::Latin1),
                         RulesTestName);

// Rows on which user32 and the Latin-1 rules agree.
TEST_P(CaseRulesTest, SharedUnitTable) {
  struct Row {
    int unit;
    bool lower, upper;
    int toLower, toUpper;
  };
  // 0xFF and 0x178 form a pair although 0x178 lies outside Latin-1; taking 0x20 off, as for the
  // other letters, would give 0xDF. 0xD7 and 0xF7 are also 0x20 apart and sit among the letters,
  // but they are the multiplication and division signs and have no case.
  const Row rows[] = {
      {'a', true, false, 'a', 'A'},        {'z', true, false, 'z', 'Z'},
      {'A', false, true, 'a', 'A'},        {'Z', false, true, 'z', 'Z'},
      {'5', false, false, '5', '5'},       {'_', false, false, '_', '_'},
      {' ', false, false, ' ', ' '},       {0, false, false, 0, 0},
      {0xC0, false, true, 0xE0, 0xC0},     {0xC9, false, true, 0xE9, 0xC9},
      {0xDE, false, true, 0xFE, 0xDE},     {0xE0, true, false, 0xE0, 0xC0},
      {0xE9, true, false, 0xE9, 0xC9},     {0xFE, true, false, 0xFE, 0xDE},
      {0xFF, true, false, 0xFF, 0x178},    {0x178, false, true, 0xFF, 0x178},
      {0xD7, false, false, 0xD7, 0xD7},    {0xF7, false, false, 0xF7, 0xF7},
      {0x20AC, false, false, 0x20AC, 0x20AC},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " unit=0x" << std::hex << r.unit);
    EXPECT_EQ(IsLowerW(r.unit), r.lower);
    EXPECT_EQ(IsUpperW(r.unit), r.upper);
    EXPECT_EQ(ToLowerW(r.unit), r.toLower);
    EXPECT_EQ(ToUpperW(r.unit), r.toUpper);
  }
}

TEST_P(CaseRulesTest, AsciiLettersAreAlphaAndWordChars) {
  for (int unit : {'a', 'q', 'Z'}) {
    EXPECT_TRUE(IsAlphaW(unit)) << unit;
    EXPECT_TRUE(IsWordCharW(unit)) << unit;
  }
  // Digits and the underscore belong to words without being letters, so the two classes must
  // differ here.
  for (int unit : {'0', '9', '_'}) {
    EXPECT_FALSE(IsAlphaW(unit)) << unit;
    EXPECT_TRUE(IsWordCharW(unit)) << unit;
  }
  // The int{} forms give all the list's elements one type, without which the loop's list type
  // could not be deduced.
  for (int unit : {int{'-'}, int{' '}, 0, 0x20AC}) {
    EXPECT_FALSE(IsAlphaW(unit)) << unit;
    EXPECT_FALSE(IsWordCharW(unit)) << unit;
  }
}

// Values that are not UTF-16 units never reach user32, where CharLowerW would take
// them for a string pointer.
TEST_P(CaseRulesTest, ValuesBeyondUnitsAreNoLettersAndMapToThemselves) {
  // The low 16 bits of 0x10041 are 0x41, the letter 'A', so cutting the value to a unit would
  // wrongly report a capital.
  for (int value : {0x10041, 0x10000, -1, -0x41}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(IsLowerW(value));
    EXPECT_FALSE(IsUpperW(value));
    EXPECT_FALSE(IsAlphaW(value));
    EXPECT_EQ(ToLowerW(value), value);
    EXPECT_EQ(ToUpperW(value), value);
  }
}

TEST_P(CaseRulesTest, BufferMapsChangeOnlyCasedUnits) {
  wchar_t text[12];
  // The filler makes a write past the string visible: the copy takes seven units and the
  // terminator, so text[8] is the first one that must keep 0xbdbd.
  FillUnitsW(text, 12, 0xbdbd);
  // The literal is split before the 1 because a hexadecimal escape would otherwise take that digit
  // in.
  CopyUnitsW(text, L"Ab\xC0\xFF\x178\xD7" L"1", 8);
  // A, 0xC0 and 0x178 change, which makes 3.
  EXPECT_EQ(LowerW(text, kMeasureLength), 3);
  EXPECT_STREQ(text, L"ab\xE0\xFF\xFF\xD7" L"1");
  // The round trip does not restore the text: 0x178 became 0xFF, and now both 0xFF units become
  // 0x178. With a, b and 0xE0 that makes 5 changes.
  EXPECT_EQ(UpperW(text, kMeasureLength), 5);
  EXPECT_STREQ(text, L"AB\xC0\x178\x178\xD7" L"1");
  EXPECT_EQ(text[8], 0xbdbd);

  EXPECT_EQ(LowerW(text, 2), 2);
  EXPECT_STREQ(text, L"ab\xC0\x178\x178\xD7" L"1");
  EXPECT_EQ(LowerW(text, 0), 0);
  EXPECT_EQ(UpperW(text, -1), 0);
  EXPECT_EQ(LowerW(nullptr, 4), 0);
  EXPECT_EQ(UpperW(nullptr, kMeasureLength), 0);
}

TEST(CaseRules, User32ReachesBeyondLatin1) {
  BindLoadedUser32();
  EXPECT_TRUE(IsUpperW(0x391));  // GREEK CAPITAL LETTER ALPHA
  EXPECT_TRUE(IsLowerW(0x3B1));
  EXPECT_EQ(ToLowerW(0x391), 0x3B1);
  EXPECT_EQ(ToUpperW(0x3B1), 0x391);
  EXPECT_EQ(ToLowerW(0x410), 0x430);  // CYRILLIC CAPITAL LETTER A
  EXPECT_TRUE(IsAlphaW(0xE9));
  // An ideograph is a letter without being upper or lower case.
  EXPECT_TRUE(IsAlphaW(0x4E00));
  EXPECT_TRUE(IsWordCharW(0xE9));
  EXPECT_FALSE(IsAlphaW(0xD7));

  wchar_t greek[] = L"\x391\x392\x393x";
  // The x is in lower case already and is not counted.
  EXPECT_EQ(LowerW(greek, kMeasureLength), 3);
  EXPECT_STREQ(greek, L"\x3B1\x3B2\x3B3x");
}

TEST(CaseRules, Latin1RulesWithoutUser32) {
  // Unbinding comes first because an earlier test may have bound the functions.
  UnbindUser32CharFunctions();
  EXPECT_FALSE(IsUpperW(0x391));
  EXPECT_FALSE(IsLowerW(0x3B1));
  EXPECT_EQ(ToLowerW(0x391), 0x391);
  EXPECT_EQ(ToUpperW(0x3B1), 0x3B1);
  // Without user32 the letter class is narrower than the case classes: 0xE9 is still lower case in
  // the shared table, yet it is neither a letter nor a word character here.
  EXPECT_FALSE(IsAlphaW(0xE9));
  EXPECT_FALSE(IsWordCharW(0xE9));
  EXPECT_FALSE(IsLowerW(0xDF));  // sharp s lies below the Latin-1 lower-case range
  EXPECT_EQ(ToUpperW(0xDF), 0xDF);
  EXPECT_EQ(ToLowerW(0xDF), 0xDF);

  wchar_t greek[] = L"\x391\x392x";
  EXPECT_EQ(LowerW(greek, kMeasureLength), 0);
  EXPECT_STREQ(greek, L"\x391\x392x");
  // Puts the binding back for whatever runs after this test.
  BindLoadedUser32();
}

// Export names of kernel32 that every Windows and Wine has, and one that none has.
constexpr const char kPresent[] = "GetTickCount";
constexpr const char kAlsoPresent[] = "GetCurrentProcessId";
constexpr const char kMissing[] = "NoSuchExportVq";

// A marker that is neither null nor a function's address, so that an untouched slot can be told
// from one set to null.
void* const kUnbound = reinterpret_cast<void*>(0x5a5a5a5a);

TEST(EntryPoints, OptionalMissingRowsAreNoError) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  void* first = kUnbound;
  void* second = kUnbound;
  void* third = kUnbound;
  // A row holds the export's name, the slot to fill and whether the export may be missing. Two of
  // the three are found, so the call returns 2, and the missing optional one gets null instead of
  // keeping the marker.
  const EntryPoint rows[] = {
      {kPresent, &first, true}, {kMissing, &second, true}, {kAlsoPresent, &third, false}};
  EXPECT_EQ(BindEntryPoints(kernel32, rows, 3), 2);
  EXPECT_EQ(first, reinterpret_cast<void*>(GetProcAddress(kernel32, kPresent)));
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(third, reinterpret_cast<void*>(GetProcAddress(kernel32, kAlsoPresent)));
  EXPECT_NE(first, nullptr);
  EXPECT_NE(third, nullptr);
}

TEST(EntryPoints, MissingRequiredRowFailsButBindsTheRest) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  void* missing = kUnbound;
  void* after = kUnbound;
  const EntryPoint rows[] = {{kMissing, &missing, false}, {kPresent, &after, true}};
  // An unrelated error code is set first, so the one read below can only come from the call.
  SetLastError(0xdeadbeef);
  // A missing required export makes the result -1, but the row after it is still bound.
  EXPECT_EQ(BindEntryPoints(kernel32, rows, 2), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_EQ(missing, nullptr);
  EXPECT_NE(after, nullptr);
}

TEST(EntryPoints, NullModuleEmptiesEverySlot) {
  void* optional = kUnbound;
  void* required = kUnbound;
  const EntryPoint optionalOnly[] = {{kPresent, &optional, true}};
  // With no module nothing can be found, yet optional rows alone are no failure: the count is
  // simply 0.
  EXPECT_EQ(BindEntryPoints(nullptr, optionalOnly, 1), 0);
  EXPECT_EQ(optional, nullptr);

  // The marker is set again because the first call left null here, which would hide a slot that
  // the second call skipped.
  optional = kUnbound;
  const EntryPoint withRequired[] = {{kPresent, &optional, true}, {kAlsoPresent, &required, false}};
  EXPECT_EQ(BindEntryPoints(nullptr, withRequired, 2), -1);
  EXPECT_EQ(optional, nullptr);
  EXPECT_EQ(required, nullptr);
}

TEST(EntryPoints, EmptyTablesAndRowsWithoutSlotBindNothing) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  void* slot = kUnbound;
  // The first row has no slot. It is passed over without being counted or taken for a failure,
  // although it is marked as required, so binding both rows returns 1.
  const EntryPoint rows[] = {{kPresent, nullptr, false}, {kPresent, &slot, true}};
  EXPECT_EQ(BindEntryPoints(kernel32, rows, 0), 0);
  EXPECT_EQ(slot, kUnbound);
  // A null table binds nothing even when the count says 3.
  EXPECT_EQ(BindEntryPoints(kernel32, nullptr, 3), 0);
  EXPECT_EQ(BindEntryPoints(kernel32, rows, 2), 1);
  EXPECT_NE(slot, kUnbound);
  EXPECT_NE(slot, nullptr);
}

}  // namespace
