// Arithmetic on numbers inside text: numbered names and version texts.
#include "core/numbers.h"

#include <climits>
#include <cstdint>

#include "core/char_classes.h"
#include "core/cstring.h"
#include "core/string_buffer.h"

namespace {

// Reads a version text number by number; the last letter seen is the suffix.
class VersionReader {
public:
  explicit VersionReader(const char* text) : p_(text != nullptr ? text : "") {}

  // Walks the text once and hands out its numbers in order: "1.2b" gives 1, then 2, then false. At
  // the end number keeps its old value, and the suffix is final only once this has returned false.
  bool Next(int& number) {
    for (;;) {
      int c = static_cast<unsigned char>(*p_);
      if (c == 0) return false;
      if (IsDigit(c)) {
        number = ReadRun();
        return true;
      }
      ++p_;
      if (IsAsciiLetter(c)) {
        suffix_ = c;
      } else if (c == '.' && !anyNumber_) {
        // A leading point counts as one 0, so ".5" reads as 0, 5, just like "0.5". Setting the
        // flag keeps a second point from adding another 0.
        anyNumber_ = true;
        number = 0;
        return true;
      }
    }
  }

  int Suffix() const { return suffix_; }

private:
  // The whole run is read, however long: a run of leading zeros must not hide its value.
  int ReadRun() {
    int64_t value = 0;
    for (; IsDigit(static_cast<unsigned char>(*p_)); ++p_) {
      value = value * 10 + (*p_ - '0');
      // Capping at each step, not after the loop, keeps value * 10 + 9 far inside 64 bits for a
      // run of any length.
      if (value > INT_MAX) value = INT_MAX;
    }
    anyNumber_ = true;
    return static_cast<int>(value);
  }

  const char* p_;
  int suffix_ = 0;
  bool anyNumber_ = false;
};

// value + delta, wrapping modulo 2^32 as the parsers do.
int WrappingAdd(uint32_t value, int delta) { return static_cast<int>(value + static_cast<uint32_t>(delta)); }

}  // namespace

int CompareVersionsA(const char* a, const char* b) {
  VersionReader left(a);
  VersionReader right(b);
  for (;;) {
    int x = 0;
    int y = 0;
    bool hasLeft = left.Next(x);
    bool hasRight = right.Next(y);
    if (hasLeft && hasRight) {
      // Both numbers lie in 0 to INT_MAX, so the difference cannot overflow.
      if (x != y) return x - y;
      continue;
    }
    // The longer list wins even when its extra number is 0: "1.2" comes before "1.2.0".
    if (hasRight) return -1;
    if (hasLeft) return 1;
    // Both readers have reached the end here, so both suffixes are final. No letter counts as 0,
    // which puts "1.0" before "1.0a"; letters compare by character code, so case matters.
    return left.Suffix() - right.Suffix();
  }
}

// Rewrites the digits at the end of the text and keeps their width: "Slot07" plus 1 becomes
// "Slot08", "a99" becomes "a100".
int String::IncrementTrailingNumberW(int delta, int start, bool ignoreMinus) {
  int units = LengthW();
  int digitsStart = units;
  while (digitsStart > 0 && IsDigit(CharAtW(digitsStart - 1))) --digitsStart;
  int digitCount = units - digitsStart;
  // Without trailing digits delta is not applied: start itself is appended and returned. A start
  // of kParseIntMinimum leaves the text as it is.
  if (digitCount == 0) {
    if (start != kParseIntMinimum) AppendIntW(start);
    return start;
  }
  int numberStart = digitsStart;
  uint32_t value = static_cast<uint32_t>(ParseUInt64AtW(digitsStart));
  // A minus joins the replaced range, so "a-5" plus 1 gives "a-4"; with ignoreMinus it stays a
  // separator and gives "a-6".
  if (!ignoreMinus && CharAtW(digitsStart - 1) == L'-') {
    --numberStart;
    value = 0u - value;
  }
  int result = WrappingAdd(value, delta);
  // Negating as unsigned also works for INT_MIN, whose magnitude does not fit an int.
  String magnitude = FromUIntW(result < 0 ? 0u - static_cast<uint32_t>(result) : static_cast<uint32_t>(result));
  String replacement;
  if (result < 0) replacement.AppendCharW(L'-');
  // The width counts digits without the sign, and the zeros go after it: "x-010" plus 1 becomes
  // "x-009".
  int pad = digitCount - magnitude.LengthW();
  if (pad > 0) FillUnitsW(replacement.GrowByW(pad), pad, L'0');
  replacement.Append(magnitude);
  ReplaceRangeW(numberStart, units - numberStart, replacement);
  return result;
}

// Works on the first digit run at or after start. A minus before it is left alone and leading
// zeros are dropped: "a007" plus 1 becomes "a8".
int String::AddToFirstNumberW(int delta, int start) {
  int units = LengthW();
  int first = start > 0 ? start : 0;
  while (first < units && !IsDigit(CharAtW(first))) ++first;
  // With no digits the text is treated as if it held 0, so delta is both appended and returned.
  if (first >= units) {
    AppendIntW(delta);
    return delta;
  }
  int end = first;
  while (end < units && IsDigit(CharAtW(end))) ++end;
  int result = WrappingAdd(static_cast<uint32_t>(ParseUInt64AtW(first)), delta);
  ReplaceRangeW(first, end - first, FromIntW(result));
  return result;
}

namespace {

constexpr const char* kFalseWordsA[] = {"0", "n", "no", "f", "false"};
constexpr const wchar_t* kFalseWordsW[] = {L"0", L"n", L"no", L"f", L"false"};

}  // namespace

bool ParseBoolA(const String& text) {
  String trimmed(text);
  trimmed.TrimSpaceA();
  if (trimmed.Length() == 0) return false;
  for (const char* word : kFalseWordsA) {
    // The whole trimmed text must match, so "00" and "off" are true.
    if (trimmed.EqualsNoCaseA(word)) return false;
  }
  return true;
}

bool ParseBoolW(const String& text) {
  String trimmed(text);
  trimmed.TrimSpaceW();
  if (trimmed.LengthW() == 0) return false;
  for (const wchar_t* word : kFalseWordsW) {
    if (trimmed.EqualsNoCaseW(word)) return false;
  }
  return true;
}
