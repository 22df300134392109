// Decimal and hexadecimal parsers over 8-bit and UTF-16 text, on cursors and on String positions.
#include "core/numbers.h"

#include <limits>
#include <type_traits>

#include "core/char_classes.h"
#include "core/string_buffer.h"

namespace {

// A read position with an optional bound: without one the text ends at its terminator,
// with one nothing at or past end is read (a String's text may hold zeros of its own,
// and a position parse must stay inside the String).
template <typename Char>
struct Reader {
  const Char* p;
  const Char* end;

  // Gives 0 at the bound as well as at a terminator. As 0 is neither digit, sign nor blank, the
  // reading loops stop there without a bounds test of their own.
  int Peek() const { return end != nullptr && p >= end ? 0 : static_cast<int>(*p); }
  void SkipBlanks() {
    while (IsSpace(Peek())) ++p;
  }
};

// The count is the length of the whole text, not what remains after at.
template <typename Char>
Reader<Char> ReaderAt(const Char* text, int at, int count) {
  return {text + at, text + count};
}

template <typename Value>
Value FailureValue(int flags) {
  // Without the flag a failed parse gives 0 and can't be told from a text that says 0; with it the
  // type's reserved minimum marks the failure.
  if (!(flags & kParseFailMinimum)) return 0;
  if constexpr (std::is_floating_point_v<Value>) {
    return kParseDoubleMinimum;
  } else {
    return std::numeric_limits<Value>::min();
  }
}

// Steps before the digits; true when a '-' was consumed.
template <typename Char>
bool ReadSign(Reader<Char>& in, int flags) {
  // Blanks are skipped only in front of the sign, and at most one sign is taken. With kParseNoSign
  // a '-' stays unread, so "-5" has no digits to offer and fails.
  if (flags & kParseSkipLeadingBlanks) in.SkipBlanks();
  if (flags & kParseNoSign) return false;
  int c = in.Peek();
  if (c != '+' && c != '-') return false;
  ++in.p;
  return c == '-';
}

// The digit run; an unsigned value wraps, which is the parsers' overflow rule.
template <typename Value, typename Char>
bool ReadDigits(Reader<Char>& in, bool grouping, Value& value) {
  // Only a digit sets this, so commas alone are no number. With grouping, commas are passed over
  // wherever they stand: "1,2,3" gives 123, and the comma ending "12," is consumed too. The caller
  // must start value at 0.
  bool read = false;
  for (;; ++in.p) {
    int c = in.Peek();
    if (IsDigit(c)) {
      value = value * 10 + static_cast<Value>(c - '0');
      read = true;
    } else if (c != ',' || !grouping) {
      return read;
    }
  }
}

// Integer digits, then an optional '.' and fraction digits; a lone '.' counts as read.
template <typename Char>
bool ReadDecimal(Reader<Char>& in, bool grouping, double& value) {
  bool read = ReadDigits(in, grouping, value);
  if (in.Peek() != '.') return read;
  ++in.p;
  // The digits are gathered and divided once: adding d / 10^k digit by digit rounds at
  // every step, so "7.125" would not give 7.125. Digits past 10^300 are read but too
  // small to count, and would make the scale infinite.
  double digits = 0;
  double scale = 1;
  for (int c = in.Peek(); IsDigit(c); c = in.Peek()) {
    // Past the limit the loop still moves the cursor, so that the position ends behind the whole
    // number.
    if (scale < 1e300) {
      digits = digits * 10 + (c - '0');
      scale *= 10;
    }
    ++in.p;
  }
  // For "7.125" this adds 125 / 1000 to 7.
  value += digits / scale;
  return true;
}

// The common path of every decimal parse: sign, digits, then either the failure value or the
// optional trailing blanks and comma. The reader is left at the first character not consumed.
template <typename Value, typename Char>
Value Parse(Reader<Char>& in, int flags) {
  bool negative = ReadSign(in, flags);
  const Char* afterSign = in.p;
  bool read;
  Value result;
  if constexpr (std::is_floating_point_v<Value>) {
    if (flags & kParseSpacesAfterSign) {
      while (in.Peek() == ' ') ++in.p;
    }
    // Spaces after the sign stay consumed even if no number follows.
    afterSign = in.p;
    double value = 0;
    read = ReadDecimal(in, flags & kParseGrouping, value);
    result = negative ? -value : value;
  } else {
    using Unsigned = std::make_unsigned_t<Value>;
    // Gathering in the unsigned type makes overflow wrap instead of being undefined: "4294967297"
    // as an int gives 1. It also lets "-2147483648" through, whose magnitude does not fit a
    // positive int.
    Unsigned value = 0;
    read = ReadDigits(in, flags & kParseGrouping, value);
    result = static_cast<Value>(negative ? Unsigned(0) - value : value);
  }
  if (!read) {
    // A failure does not go back to the start: skipped blanks and the sign stay consumed, so "-x"
    // leaves the cursor at 'x'. Commas passed over while looking for digits are given back.
    in.p = afterSign;
    return FailureValue<Value>(flags);
  }
  if (flags & kParseSkipTrailingBlanks) in.SkipBlanks();
  // For integers one separating comma may be taken along with the blanks around it: with the blank
  // and comma flags, "12 , 7" leaves the cursor at '7', ready for the next call. A floating-point
  // parse leaves the comma.
  if (!std::is_floating_point_v<Value> && (flags & kParseSkipComma) && in.Peek() == ',') {
    ++in.p;
    if (flags & kParseSkipTrailingBlanks) in.SkipBlanks();
  }
  return result;
}

// A parse whose end position nobody asks for.
template <typename Value, typename Char>
Value ParseAll(Reader<Char> in, int flags) {
  return Parse<Value>(in, flags);
}

// Having no bound, the text must end with a terminator. A null cursor or text gives the failure
// value and moves nothing; otherwise the cursor is updated even when the parse fails.
template <typename Value, typename Char>
Value ParseCursor(const Char** cursor, int flags) {
  if (cursor == nullptr || *cursor == nullptr) return FailureValue<Value>(flags);
  Reader<Char> in{*cursor, nullptr};
  Value result = Parse<Value>(in, flags);
  *cursor = in.p;
  return result;
}

template <typename Value, typename Char>
Value ParseText(const Char* text, int flags) {
  // The cursor that moves is this function's own parameter, so the caller's pointer stays where it
  // was.
  return ParseCursor<Value>(&text, flags);
}

// Takes no sign, blanks or "0x" prefix: "0x1F" gives 0 and stops at the 'x'. Beyond eight digits
// the high ones fall out, so "123456789" gives 0x23456789.
template <typename Char>
uint32_t ReadHex(Reader<Char>& in) {
  uint32_t value = 0;
  for (int c = in.Peek(); IsHexDigit(c); c = in.Peek()) {
    value = value * 16 + static_cast<uint32_t>(HexCharValue(c));
    ++in.p;
  }
  return value;
}

// A position equal to the count is outside, so parsing at the end of a String, or in an empty one,
// is refused before anything is read.
bool IsOutside(int pos, int count) { return pos < 0 || pos >= count; }

// Gives 0 to 255, or -1 when either character is no hex digit: 'F' and 'F' give 15 * 16 + 15 =
// 255.
template <typename Char>
int HexPairToByte(Char high, Char low) {
  if (!IsHexDigit(high) || !IsHexDigit(low)) return -1;
  return HexCharValue(high) * 16 + HexCharValue(low);
}

}  // namespace

// These forms move the caller's pointer, so that successive calls can walk through one text.
int ParseIntA(const char** cursor, int flags) { return ParseCursor<int>(cursor, flags); }
int ParseIntW(const wchar_t** cursor, int flags) { return ParseCursor<int>(cursor, flags); }
int64_t ParseInt64A(const char** cursor, int flags) { return ParseCursor<int64_t>(cursor, flags); }
int64_t ParseInt64W(const wchar_t** cursor, int flags) { return ParseCursor<int64_t>(cursor, flags); }
double ParseDoubleA(const char** cursor, int flags) { return ParseCursor<double>(cursor, flags); }
double ParseDoubleW(const wchar_t** cursor, int flags) { return ParseCursor<double>(cursor, flags); }

int ParseIntA(const char* text, int flags) { return ParseText<int>(text, flags); }
int ParseIntW(const wchar_t* text, int flags) { return ParseText<int>(text, flags); }
int64_t ParseInt64A(const char* text, int flags) { return ParseText<int64_t>(text, flags); }
int64_t ParseInt64W(const wchar_t* text, int flags) { return ParseText<int64_t>(text, flags); }
double ParseDoubleA(const char* text, int flags) { return ParseText<double>(text, flags); }
double ParseDoubleW(const wchar_t* text, int flags) { return ParseText<double>(text, flags); }

// Flags of 0 allow a sign but no leading blanks, so " 5" gives 0.
int64_t ParseInt64A(const char* text) { return ParseText<int64_t>(text, 0); }
int64_t ParseInt64W(const wchar_t* text) { return ParseText<int64_t>(text, 0); }

uint32_t ParseHexA(const char* text) {
  if (text == nullptr) return 0;
  Reader<char> in{text, nullptr};
  return ReadHex(in);
}

// 55 is 'A' - 10, so 'b' is raised to 'B', which is 66, and gives 11. The result has meaning only
// for a hex digit; callers test with IsHexDigit first.
int HexCharValue(int c) { return IsDigit(c) ? c - '0' : ToUpperAscii(c) - 55; }

int HexPairToByteA(char high, char low) { return HexPairToByte(high, low); }
int HexPairToByteW(wchar_t high, wchar_t low) { return HexPairToByte(high, low); }

int String::ToIntA() const { return ParseAll<int>(ReaderAt(TextA(), 0, Length()), 0); }

int String::ToIntW() const { return ParseAll<int>(ReaderAt(TextW(), 0, LengthW()), 0); }

int64_t String::ToInt64A() const { return ParseAll<int64_t>(ReaderAt(TextA(), 0, Length()), 0); }

int64_t String::ToInt64W() const { return ParseAll<int64_t>(ReaderAt(TextW(), 0, LengthW()), 0); }

// Goes through the signed parser, whose digits are gathered unsigned, so the full range survives
// both casts: "18446744073709551615" passes as -1 and comes back as the maximum. A leading '-' is
// not accepted and gives 0.
uint64_t String::ToUInt64A() const {
  return static_cast<uint64_t>(ParseAll<int64_t>(ReaderAt(TextA(), 0, Length()), kParseNoSign));
}

uint64_t String::ToUInt64W() const {
  return static_cast<uint64_t>(ParseAll<int64_t>(ReaderAt(TextW(), 0, LengthW()), kParseNoSign));
}

// A position outside the String gives kParseIntMinimum and leaves pos alone. Inside it, text
// without digits gives 0, and pos still moves past a sign.
int String::ParseIntAtA(int& pos) const {
  if (IsOutside(pos, Length())) return kParseIntMinimum;
  Reader<char> in = ReaderAt(TextA(), pos, Length());
  int value = Parse<int>(in, 0);
  // The reader walks the String's own text, so the distance from its start is the new position.
  pos = static_cast<int>(in.p - TextA());
  return value;
}

// A null pos means parsing from the start without reporting where the number ended.
double String::ParseDoubleAtA(int* pos, int flags) const {
  // Only the choice of failure value is honoured; flags for blanks, grouping and commas have no
  // effect here.
  flags &= kParseFailMinimum;
  int at = pos != nullptr ? *pos : 0;
  if (IsOutside(at, Length())) return FailureValue<double>(flags);
  Reader<char> in = ReaderAt(TextA(), at, Length());
  double value = Parse<double>(in, flags);
  if (pos != nullptr) *pos = static_cast<int>(in.p - TextA());
  return value;
}

// An index outside the String gives the largest uint64_t, while a valid index without digits gives
// 0.
uint64_t String::ParseUInt64AtW(int index) const {
  if (IsOutside(index, LengthW())) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(ParseAll<int64_t>(ReaderAt(TextW(), index, LengthW()), kParseNoSign));
}

// Both a position outside and a position without hex digits give 0 and leave pos unchanged, so an
// unmoved pos is the sign that nothing was read.
uint32_t String::ParseHexAtA(int& pos) const {
  if (IsOutside(pos, Length())) return 0;
  Reader<char> in = ReaderAt(TextA(), pos, Length());
  uint32_t value = ReadHex(in);
  pos = static_cast<int>(in.p - TextA());
  return value;
}

namespace {

template <typename Value>
Value FindNumber(const String& s, int start, bool wide, int flags) {
  int at = wide ? s.FindNumberStartW(start) : s.FindNumberStartA(start);
  // No number found gives 0, the same as a number that is 0.
  if (at < 0) return 0;
  return wide ? ParseAll<Value>(ReaderAt(s.TextW(), at, s.LengthW()), flags)
              : ParseAll<Value>(ReaderAt(s.TextA(), at, s.Length()), flags);
}

// Lets a double be read from texts such as "1,234.5" or "- 5", the latter as -5.
constexpr int kFindDoubleFlags = kParseGrouping | kParseSpacesAfterSign;

// Decodes the digit pairs at the String's start into bytes at the same place; the
// digits are read ahead of the bytes written, so one buffer serves both.
template <typename Char>
int DecodeHexPairs(String& s, Char* text, int count) {
  // The length and every character are checked before the first byte is written, so a refusal, -1
  // for an odd count or -2 for a character that is no hex digit, leaves the digits intact.
  if (count % 2 != 0) return -1;
  for (int i = 0; i < count; ++i) {
    if (!IsHexDigit(text[i])) return -2;
  }
  char* out = s.Data();
  for (int i = 0; i < count; i += 2) {
    *out++ = static_cast<char>(HexPairToByte(text[i], text[i + 1]));
  }
  int bytes = count / 2;
  // The length is set in bytes for both widths, but the result counts characters of the String's
  // own width: eight wide digits make 4 bytes and return 2.
  s.SetLength(bytes);
  return sizeof(Char) == 1 ? bytes : bytes / 2;
}

}  // namespace

// The integer searches allow grouping commas but, unlike the double ones, no spaces after the
// sign.
int String::FindIntA(int start) const { return FindNumber<int>(*this, start, false, kParseGrouping); }
int String::FindIntW(int start) const { return FindNumber<int>(*this, start, true, kParseGrouping); }
int64_t String::FindInt64A(int start) const { return FindNumber<int64_t>(*this, start, false, kParseGrouping); }
int64_t String::FindInt64W(int start) const { return FindNumber<int64_t>(*this, start, true, kParseGrouping); }
double String::FindDoubleA(int start) const { return FindNumber<double>(*this, start, false, kFindDoubleFlags); }
double String::FindDoubleW(int start) const { return FindNumber<double>(*this, start, true, kFindDoubleFlags); }

// The characters to ignore are removed from the String itself, and stay removed even if decoding
// then fails. With "-" ignored, "41-42" becomes "4142" and then the two bytes "AB".
int String::HexDecodeA(const char* ignore) {
  RemoveCharsA(ignore, 0, 0);
  // Nothing left to decode counts as success with 0 characters, not as an error.
  if (Length() == 0) return 0;
  return DecodeHexPairs(*this, Data(), Length());
}

int String::HexDecodeW(const wchar_t* ignore) {
  RemoveCharsW(ignore, 0, 0);
  if (Length() == 0) return 0;
  // LengthW counts UTF-16 units, one per digit, so the odd-count test applies to digits and not to
  // bytes.
  return DecodeHexPairs(*this, reinterpret_cast<wchar_t*>(Data()), LengthW());
}
