// The cursor parsers: what each consumes when it succeeds, and that a failing one leaves the cursor where it was.
#include "core/streng.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

// A String without data gives a null pointer, from which a std::string must not be built, hence
// the test. The length is passed along so that zero bytes inside the text survive the comparison.
std::string Bytes(const String& s) { return s.Data() ? std::string(s.Data(), s.Length()) : std::string(); }

using Call = std::function<bool(Streng&, String&)>;

// Reader forms that give a count or a character count as success when it is not zero.
Call Count(int32_t (InputStream::*skip)(), int32_t expected) {
  // Turns a count into the success flag the table expects. An expected count of 0 is a success
  // too: the row for SkipSpaceA over "x" then has ok true with the cursor still at 0.
  return [skip, expected](Streng& s, String&) { return (s.*skip)() == expected; };
}

// The parsed value written after the primer, so a row can check it; nothing on failure.
Call Int(bool atEnd, bool allowSign) {
  // Captures by value, because the function has returned long before the table calls the lambda.
  return [atEnd, allowSign](Streng& s, String& o) {
    int32_t v = 0;
    // The form for the end takes a number only when nothing follows it: "12" is read whole, while
    // "12x" is refused and the cursor goes back to 0.
    bool ok = atEnd ? s.ReadIntAtEndA(v, allowSign) : s.ReadIntA(v, allowSign);
    // Joins the primer and the value, giving "<-12" for "-12x". Printing the number rather than
    // the source text shows the conversion itself: 4294967297 is 2^32 + 1, so all ten digits are
    // consumed and the value wraps to 1.
    if (ok) o = String(o, String::FromFormatA("%d", v).TextA());
    return ok;
  };
}

// The flags decide how far a number reaches: over "1,000" the reader stops at the comma with 0 and
// gives 1, and with kNumberCommas it takes all five characters and gives 1000.
Call Number(uint32_t flags) {
  return [flags](Streng& s, String& o) {
    double v = 0;
    bool ok = s.ReadNumberA(v, flags);
    // %g prints the value in its shortest form, so "-.5" comes back as "-0.5". That tells the
    // parsed number from its spelling, which the ReadNumberTextA rows check.
    if (ok) o = String(o, String::FromFormatA("%g", v).TextA());
    return ok;
  };
}

// ReadUntilCharA into the output String (or none).
Call Until(char c, uint32_t flags, bool withOut = true) {
  // With withOut false the reader gets a null pointer: it still finds the character and moves
  // behind it, and the primer in the output stays as it was. The character itself is consumed but
  // left out of the text unless kReadUntilKeepChar is set.
  return [c, flags, withOut](Streng& s, String& o) { return s.ReadUntilCharA(c, withOut ? &o : nullptr, flags); };
}

struct Row {
  // A std::string rather than a C string, because some rows hold zero bytes and give their length
  // explicitly.
  std::string data;
  // May equal the length of the data: the end is a valid cursor position, from which the matchers
  // must fail without moving.
  int32_t start;
  // Wraps a call of any shape into one yes or no; ReadDigit, for example, returns the character,
  // so its rows compare it.
  Call call;
  bool ok;
  int32_t cursor;    // after the call; a failing row must give its start
  // Shows whether a reader appends or replaces. ReadIntTextA appends and gives "<-12";
  // ReadIdentifierA and ReadUntilCharA replace and give "_a1" and "ab". On failure ReadIdentifierA
  // leaves the String empty, while the others keep the primer.
  std::string text;  // the output String, primed with "<"
};

// One table over every matcher and reader; the failing rows show that nothing is consumed.
TEST(StreamMatch, EachMatcherConsumesOnlyOnSuccess) {
  // Some limits the rows fix. A keyword ends at the end of the data or before a character such as
  // '-', but not before a letter or '_', so "auto" matches in "auto-fit" and not in "auto_1". The
  // forms that want a space or the end also consume the spaces: "ab \tc" leaves the cursor at 4. A
  // number keeps a trailing point, so "12." takes 3 characters, but needs a digit somewhere. The
  // lists end with nullptr, and a text that matches only in part does not stop the later ones:
  // "autofit" is found after "auto" was refused.
  const Row rows[] = {
      {"abc", 0, [](Streng& s, String&) { return s.MatchCharA('a'); }, true, 1, "<"},
      {"abc", 1, [](Streng& s, String&) { return s.MatchCharA('a'); }, false, 1, "<"},
      {"abc", 3, [](Streng& s, String&) { return s.MatchCharA('c'); }, false, 3, "<"},
      {"ab", 1, [](Streng& s, String&) { return s.MatchCharAtEndA('b'); }, true, 2, "<"},
      {"ab", 0, [](Streng& s, String&) { return s.MatchCharAtEndA('a'); }, false, 0, "<"},
      {"ab", 0, [](Streng& s, String&) { return s.MatchByte('a'); }, true, 1, "<"},
      {"ab", 1, [](Streng& s, String&) { return s.MatchByte('a'); }, false, 1, "<"},
      {"ab", 2, [](Streng& s, String&) { return s.MatchByte('b'); }, false, 2, "<"},
      {"\x01\x02\x03", 0, [](Streng& s, String&) { return s.MatchWord16(0x0201); }, true, 2, "<"},
      {"\x01\x02\x03", 1, [](Streng& s, String&) { return s.MatchWord16(0x0201); }, false, 1, "<"},
      // One byte left: the failed two-byte read must not consume it.
      {"\x01\x02\x03", 2, [](Streng& s, String&) { return s.MatchWord16(0x0003); }, false, 2, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchA("ab"); }, true, 2, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchA("AB"); }, false, 0, "<"},
      {"abc", 1, [](Streng& s, String&) { return s.MatchA("bcd"); }, false, 1, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchA(""); }, false, 0, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchA(nullptr); }, false, 0, "<"},
      {"aBc", 0, [](Streng& s, String&) { return s.MatchNoCaseA("Ab"); }, true, 2, "<"},
      {"aBc", 0, [](Streng& s, String&) { return s.MatchNoCaseA("Ax"); }, false, 0, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchPrefixA("abx", 0, 2); }, true, 2, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchPrefixA("ABx", kMatchNoCase, 2); }, true, 2, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchPrefixA("abx", 0, 3); }, false, 0, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchPrefixA("abc", 0, 0); }, false, 0, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchAtEndA("abc"); }, true, 3, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchAtEndA("ab"); }, false, 0, "<"},
      {"ab \tc", 0, [](Streng& s, String&) { return s.MatchThenSpaceOrEndA("ab"); }, true, 4, "<"},
      {"ab", 0, [](Streng& s, String&) { return s.MatchThenSpaceOrEndA("ab"); }, true, 2, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchThenSpaceOrEndA("ab"); }, false, 0, "<"},
      {"auto-fit", 0, [](Streng& s, String&) { return s.MatchKeywordA("auto"); }, true, 4, "<"},
      {"auto", 0, [](Streng& s, String&) { return s.MatchKeywordA("auto"); }, true, 4, "<"},
      {"autofit", 0, [](Streng& s, String&) { return s.MatchKeywordA("auto"); }, false, 0, "<"},
      {"auto_1", 0, [](Streng& s, String&) { return s.MatchKeywordA("auto"); }, false, 0, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchTextA("ab"); }, true, 2, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchTextA("abd"); }, false, 0, "<"},
      {"ab", 0, [](Streng& s, String&) { return s.MatchTextA("abc"); }, false, 0, "<"},
      {std::string("a\0b", 3), 0, [](Streng& s, String&) { return s.MatchBytesExact("a\0b", 3); }, true, 3, "<"},
      {std::string("a\0b", 3), 0, [](Streng& s, String&) { return s.MatchBytesExact("a\0c", 3); }, false, 0, "<"},
      {"ab", 0, [](Streng& s, String&) { return s.MatchBytesExact("ab", 0); }, false, 0, "<"},
      {"ab", 1, [](Streng& s, String&) { return s.MatchBytesExact("bc", 2); }, false, 1, "<"},
      {"ab  c", 0, [](Streng& s, String&) { return s.MatchWordA("ab"); }, true, 4, "<"},
      {"ab", 0, [](Streng& s, String&) { return s.MatchWordA("ab"); }, true, 2, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchWordA("ab"); }, false, 0, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchAnyA("x", "ab", "a", nullptr); }, true, 2, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchAnyA("x", "b", nullptr); }, false, 0, "<"},
      {"ABc", 0, [](Streng& s, String&) { return s.MatchAnyNoCaseA("x", "ab", nullptr); }, true, 2, "<"},
      {"ABc", 0, [](Streng& s, String&) { return s.MatchAnyNoCaseA("x", "ac", nullptr); }, false, 0, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchAnyAtEndA("ab", "abc", nullptr); }, true, 3, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchAnyAtEndA("ab", "a", nullptr); }, false, 0, "<"},
      {"ab c", 0, [](Streng& s, String&) { return s.MatchAnyThenSpaceOrEndA("a", "ab", nullptr); }, true, 3, "<"},
      {"abc", 0, [](Streng& s, String&) { return s.MatchAnyThenSpaceOrEndA("a", "ab", nullptr); }, false, 0, "<"},
      {"autofit x", 0, [](Streng& s, String&) { return s.MatchAnyKeywordA("auto", "autofit", nullptr); }, true, 7, "<"},
      {"autofit", 0, [](Streng& s, String&) { return s.MatchAnyKeywordA("auto", "autof", nullptr); }, false, 0, "<"},
      {"7x", 0, [](Streng& s, String&) { return s.ReadDigit() == '7'; }, true, 1, "<"},
      {"x7", 0, [](Streng& s, String&) { return s.ReadDigit() != 0; }, false, 0, "<"},
      {"", 0, [](Streng& s, String&) { return s.ReadDigit() != 0; }, false, 0, "<"},
      {"-12x", 0, [](Streng& s, String& o) { return s.ReadIntTextA(o, true); }, true, 3, "<-12"},
      {"+5", 0, [](Streng& s, String& o) { return s.ReadIntTextA(o, true); }, true, 2, "<+5"},
      {"12", 0, [](Streng& s, String& o) { return s.ReadIntTextA(o, false); }, true, 2, "<12"},
      {"-x", 0, [](Streng& s, String& o) { return s.ReadIntTextA(o, true); }, false, 0, "<"},
      {"+5", 0, [](Streng& s, String& o) { return s.ReadIntTextA(o, false); }, false, 0, "<"},
      {"12px", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, 0); }, true, 2, "<12"},
      {"-.5", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, 0); }, true, 3, "<-.5"},
      {"12.", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, 0); }, true, 3, "<12."},
      {"+3.25e", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, 0); }, true, 5, "<+3.25"},
      {"1,000", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, 0); }, true, 1, "<1"},
      {"1,234.5;", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, kNumberCommas); }, true, 7, "<1,234.5"},
      {"-x", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, 0); }, false, 0, "<"},
      {".", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, 0); }, false, 0, "<"},
      {"-.x", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, 0); }, false, 0, "<"},
      {"-5", 0, [](Streng& s, String& o) { return s.ReadNumberTextA(o, kNumberNoSign); }, false, 0, "<"},
      {"-12x", 0, Int(false, true), true, 3, "<-12"},
      {"4294967297", 0, Int(false, false), true, 10, "<1"},
      {"-x", 0, Int(false, true), false, 0, "<"},
      {"12", 0, Int(true, true), true, 2, "<12"},
      {"12x", 0, Int(true, true), false, 0, "<"},
      {"12px", 0, Number(0), true, 2, "<12"},
      {"-.5", 0, Number(0), true, 3, "<-0.5"},
      {"1,000", 0, Number(0), true, 1, "<1"},
      {"1,000", 0, Number(kNumberCommas), true, 5, "<1000"},
      {"-x", 0, Number(0), false, 0, "<"},
      {"_a1-b", 0, [](Streng& s, String& o) { return s.ReadIdentifierA(o); }, true, 3, "_a1"},
      {"9ab", 0, [](Streng& s, String& o) { return s.ReadIdentifierA(o); }, false, 0, ""},
      {"0fZ", 0, [](Streng& s, String& o) { return s.ReadHexRunA(&o); }, true, 2, "<0f"},
      {"aB", 0, [](Streng& s, String&) { return s.ReadHexRunA(nullptr); }, true, 2, "<"},
      {"Z", 0, [](Streng& s, String& o) { return s.ReadHexRunA(&o); }, false, 0, "<"},
      {"", 0, [](Streng& s, String& o) { return s.ReadHexRunA(&o); }, false, 0, "<"},
      {"ab;cd", 0, Until(';', 0), true, 3, "ab"},
      {"ab;cd", 0, Until(';', kReadUntilKeepChar), true, 3, "ab;"},
      {"a;b;c", 2, Until(';', 0), true, 4, "b"},
      {";x", 0, Until(';', 0), true, 1, ""},
      {"a;b", 0, Until(';', 0, false), true, 2, "<"},
      {"aBc", 0, Until('b', 0), false, 0, "<"},
      {"aBc", 0, Until('b', String::kTextNoCase), true, 2, "a"},
      {"\"a;b\";c", 0, Until(';', 0), true, 3, "\"a"},
      {"\"a;b\";c", 0, Until(';', String::kTextSkipQuoted), true, 6, "\"a;b\""},
      {"ab", 0, Until(';', 0), false, 0, "<"},
      // "Length when absent" is no find: the stream must not read to its end.
      {"ab", 0, Until(';', String::kTextLengthWhenAbsent), false, 0, "<"},
      {"ab;", 3, Until(';', 0), false, 3, "<"},
      {"  x", 0, Count(&InputStream::SkipSpaceA, 2), true, 2, "<"},
      {"\r\n\t ", 0, Count(&InputStream::SkipSpaceA, 4), true, 4, "<"},
      {"   ", 0, Count(&InputStream::SkipSpaceToEndA, 3), true, 3, "<"},
      {"", 0, Count(&InputStream::SkipSpaceToEndA, 1), true, 0, "<"},
      {"x", 0, Count(&InputStream::SkipSpaceA, 0), true, 0, "<"},
      {"x", 0, Count(&InputStream::SkipSpaceToEndA, 0), true, 0, "<"},
  };
  // The row number goes into every message, because the lambdas have no names by which a failure
  // could be found.
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    // A new stream for each row, so no cursor is carried over from a row that went wrong.
    Streng s;
    // Built with a length, since a zero byte in the data would otherwise cut the text short.
    String data(r.data.data(), static_cast<int>(r.data.size()));
    s.TakeData(data);
    // Stops here if the start cannot be reached; the checks below would then speak of a different
    // cursor.
    ASSERT_TRUE(s.SeekAbsolute(r.start)) << "row " << i;
    // The primer makes three outcomes distinct: untouched, appended to, and replaced or emptied.
    String out("<");
    // Has to come before the next two checks, which look at the cursor and the output this call
    // leaves behind.
    EXPECT_EQ(r.ok, r.call(s, out)) << "row " << i << " over \"" << r.data << "\"";
    // For a failing row the start is the expected cursor, whatever the row gives in its cursor
    // field. A reader that took a sign and then found no digit, as in "-x", must have put the sign
    // back.
    EXPECT_EQ(r.ok ? r.cursor : r.start, s.Tell()) << "row " << i << " over \"" << r.data << "\"";
    EXPECT_EQ(r.text, Bytes(out)) << "row " << i << " over \"" << r.data << "\"";
  }
}

}  // namespace
