// Numbers to text: decimal and hexadecimal Strings, fixed-point doubles, byte counts and ordinal suffixes.
#include "core/numbers.h"

#include <algorithm>
#include <cstdlib>

#include "core/cstring.h"
#include "core/string_buffer.h"

namespace {

// Room for a fixed-point double: 309 integer digits, a sign, a point and 64 decimals.
constexpr int kFixedBufferSize = 512;
// With 309 integer digits, a sign and a point this makes 375 characters, so the fixed buffer also
// has room for the terminator.
constexpr int kMaxDecimals = 64;

// A new String given its text by one of the Set members.
template <typename... Args>
String MadeBy(void (String::*set)(Args...), Args... args) {
  String s;
  (s.*set)(args...);
  return s;
}

// The negation is done in unsigned arithmetic because the smallest int64_t has no positive
// counterpart: it gives 2^63 here, where negating the signed value would overflow.
uint64_t Magnitude(int64_t value) {
  return value < 0 ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Digits come out lowest first, so they are written backwards from the end of the buffer; the sign
// goes in last, in front of them. The text has no terminator, which is why its length is passed
// along.
void AssignDecimal(String& s, uint64_t magnitude, bool negative, bool wide) {
  // The largest uint64_t has 20 digits; with a sign that is 21 characters.
  char digits[24];
  char* start = digits + sizeof(digits);
  // The test comes after the first digit so that 0 gives "0" and not an empty text.
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--start = '-';
  int n = static_cast<int>(digits + sizeof(digits) - start);
  if (wide) {
    s.SetWidenedA(start, n);
  } else {
    s.AssignBytes(start, n);
  }
}

// Counts one digit for each four bits up to the highest set one: 0 gives 1, 0x1F gives 2.
int HexDigitCount(uint64_t value) {
  int count = 1;
  while (value >>= 4) ++count;
  return count;
}

// The width is a minimum, never a limit: 0xAB with width 4 gives "00AB", and 0xABC with width 2
// still gives "ABC". A negative width adds no padding.
String PaddedHex(uint64_t value, int width) {
  int digits = HexDigitCount(value);
  int pad = std::max(width - digits, 0);
  String s;
  char* p = s.SetLength(pad + digits);
  FillBytes(p, pad, '0');
  WriteHexDigits(value, p + pad, digits);
  return s;
}

// A precision >= 0 gives exactly that many decimals, up to the maximum. A negative one gives at
// most that many, without trailing zeros: 2.5 becomes "2.50" with 2 but "2.5" with -2, and 3
// becomes "3" with -2.
void FormatFixed(double x, int precision, char (&buffer)[kFixedBufferSize]) {
  if (x == 0) x = 0;  // -0.0 prints as "-0.0" otherwise
  // The value is widened before its sign is dropped, since the smallest int has no positive int
  // counterpart.
  int64_t decimals = std::min<int64_t>(std::llabs(static_cast<int64_t>(precision)), kMaxDecimals);
  FormatToA(buffer, kFixedBufferSize, "%.*f", static_cast<int>(decimals), x);
  // Zeros may be cut only behind a point; in a text without one they would belong to the number
  // itself.
  if (precision >= 0 || StrChrA(buffer, '.') == nullptr) return;
  int n = StrLenA(buffer);
  while (n > 0 && buffer[n - 1] == '0') --n;
  // The point goes only when every decimal before it was cut, so "3.00" ends as "3".
  if (n > 0 && buffer[n - 1] == '.') --n;
  buffer[n] = 0;
}

// 11, 12 and 13 take "th" in every hundred, so the last two digits are tested before the last one:
// 111 gives "th", 121 gives "st". Negative numbers get "th".
const char* OrdinalSuffix(int n) {
  if (n < 0) return "th";
  int lastTwo = n % 100;
  if (lastTwo >= 11 && lastTwo <= 13) return "th";
  switch (n % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

}  // namespace

// MadeBy deduces its argument types from the Set member and from the value alike, so the two must
// match exactly or the call does not compile.
String String::FromIntA(int value) { return MadeBy(&String::SetIntA, value); }

String String::FromUIntA(uint32_t value) { return MadeBy(&String::SetUIntA, value); }

String String::FromInt64A(int64_t value) { return MadeBy(&String::SetInt64A, value); }

String String::FromUInt64A(uint64_t value) { return MadeBy(&String::SetUInt64A, value); }

String String::FromIntW(int value) { return MadeBy(&String::SetIntW, value); }

String String::FromUIntW(uint32_t value) { return MadeBy(&String::SetUIntW, value); }

String String::FromInt64W(int64_t value) { return MadeBy(&String::SetInt64W, value); }

String String::FromUInt64W(uint64_t value) { return MadeBy(&String::SetUInt64W, value); }

// Widening to 64 bits in Magnitude keeps the value, so the smallest int comes out with its right
// digits.
void String::SetIntA(int value) { AssignDecimal(*this, Magnitude(value), value < 0, false); }
void String::SetUIntA(uint32_t value) { AssignDecimal(*this, value, false, false); }
void String::SetInt64A(int64_t value) { AssignDecimal(*this, Magnitude(value), value < 0, false); }
void String::SetUInt64A(uint64_t value) { AssignDecimal(*this, value, false, false); }
void String::SetIntW(int value) { AssignDecimal(*this, Magnitude(value), value < 0, true); }
void String::SetUIntW(uint32_t value) { AssignDecimal(*this, value, false, true); }
void String::SetInt64W(int64_t value) { AssignDecimal(*this, Magnitude(value), value < 0, true); }
void String::SetUInt64W(uint64_t value) { AssignDecimal(*this, value, false, true); }

String String::FromHex32A(uint32_t value, int width) { return PaddedHex(value, width); }
String String::FromHex64A(uint64_t value, int width) { return PaddedHex(value, width); }

// Writes exactly n digits, right-aligned and without a terminator. Missing high digits become '0'
// and surplus ones are lost: 0x1A3 with n = 2 gives "A3".
void WriteHexDigits(uint64_t value, char* buffer, int n) {
  if (buffer == nullptr) return;
  for (int i = n - 1; i >= 0; --i) {
    int shift = (n - 1 - i) * 4;
    // Shifting a 64-bit value by 64 or more is undefined, so places beyond the sixteenth digit are
    // filled directly.
    buffer[i] = shift < 64 ? HexDigitChar(static_cast<int>(value >> shift)) : '0';
  }
}

// Only the low four bits count, which lets WriteHexDigits pass a shifted value without masking it:
// 0x1A gives 'A'.
char HexDigitChar(int v) { return "0123456789ABCDEF"[v & 0xF]; }

String String::FromDoubleA(double x, int precision) { return MadeBy(&String::SetDoubleA, x, precision); }

String String::FromDoubleW(double x, int precision) { return MadeBy(&String::SetDoubleW, x, precision); }

void String::SetDoubleA(double x, int precision) {
  char buffer[kFixedBufferSize];
  FormatFixed(x, precision, buffer);
  AssignBytes(buffer, kMeasureLength);
}

// The number is formatted as 8-bit text and then widened, so both widths share FormatFixed's
// rounding and zero cutting.
void String::SetDoubleW(double x, int precision) {
  char buffer[kFixedBufferSize];
  FormatFixed(x, precision, buffer);
  SetWidenedA(buffer);
}

// The buffer must hold kByteCountBufferSize characters. Units step by 1024 and show at most two
// decimals: 1536 gives "1.5 KB", 1048576 gives "1 MB".
void FormatByteCount(int64_t size, char* buffer) {
  struct Unit {
    int64_t limit;
    double scale;
    const char* name;
  };
  // A unit serves sizes below its limit, and its scale is the number of bytes in one unit. The
  // last limit marks the end of the table.
  static constexpr Unit kUnits[] = {{1ll << 20, 1024.0, " KB"},
                                    {1ll << 30, 1048576.0, " MB"},
                                    {1ll << 40, 1073741824.0, " GB"},
                                    {INT64_MAX, 1099511627776.0, " TB"}};
  char text[kFixedBufferSize + 8];
  if (size < 1024) {
    // Negative sizes come here too: -5 gives "-5 bytes".
    FormatToA(text, sizeof(text), "%d bytes", static_cast<int>(static_cast<uint32_t>(size)));
  } else {
    // For 5242880 the search passes the KB limit of 2^20 and stops at MB, giving "5 MB". The
    // INT64_MAX test in the loop keeps it inside the table even for the largest size.
    const Unit* unit = kUnits;
    while (size >= unit->limit && unit->limit != INT64_MAX) ++unit;
    char number[kFixedBufferSize];
    FormatFixed(static_cast<double>(size) / unit->scale, -2, number);
    FormatToA(text, sizeof(text), "%s%s", number, unit->name);
  }
  StrCopyNA(buffer, text, kByteCountBufferSize - 1);
}

String ByteCountText(int64_t size) {
  char text[kByteCountBufferSize];
  FormatByteCount(size, text);
  String s;
  s.SetWidenedA(text);
  return s;
}

// The buffer must hold kOrdinalBufferSize characters.
void FormatOrdinal(int n, char* buffer) { FormatToA(buffer, kOrdinalBufferSize, "%d%s", n, OrdinalSuffix(n)); }

String String::OrdinalA(int n) {
  char text[kOrdinalBufferSize];
  FormatOrdinal(n, text);
  return String(text);
}
