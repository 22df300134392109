// String comparison, equality and the prefix and suffix tests, 8-bit and UTF-16.
#include "core/string_buffer.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>

#include "core/string_units.h"

using namespace string_units;

namespace {

// The result of CompareRangeA for a range that does not lie within the string. It is not zero, so
// a caller that tests for equality sees a mismatch.
constexpr int kRangeOutside = 0x7fffffff;

// n bytes in the order of memcmp, the ASCII letters folded to upper case without case.
int CompareBytesA(const char* a, const char* b, int n, bool exact) {
  if (exact) return CompareBytes(a, b, n);
  for (int i = 0; i < n; ++i) {
    // Folding upward decides where the signs between the two cases sort: '_' is 95, below 'a' at
    // 97, but without case 'a' becomes 65 and '_' comes after it.
    const int difference = Upper(a[i]) - Upper(b[i]);
    if (difference != 0) return difference;
  }
  return 0;
}

// The shared body of both CompareA forms: other holds otherLength bytes and a terminator.
int CompareWithText(const String& s, const char* other, int otherLength, bool exact, int max) {
  // The extra unit brings in the terminator, which settles a text that is a prefix of the other:
  // for "ab" and "abc", n is min(2, 3) + 1 = 3 and the zero after "ab" sorts before 'c'. With a
  // max of 2 the two compare equal.
  const int n = std::min(std::min(s.Length(), otherLength) + 1, max);
  if (n <= 0) return -1;
  return CompareBytesA(s.TextA(), other, n, exact);
}

int Sign(int value) { return (value > 0) - (value < 0); }

template <typename Char> bool StartsWith(const String& s, const Char* text, int textUnits, int max, bool exact) {
  const int n = std::min(max, textUnits);
  // The count is checked before the units are read, and an empty text is no prefix. For "file"
  // against "filter" a max of 3 compares "fil" and matches; a max of 6 fails on the count.
  return n > 0 && Count<Char>(s) >= n && UnitsEqual(Text<Char>(s), text, n, exact);
}

template <typename Char> bool EndsWith(const String& s, const Char* text, int textUnits, int max, bool exact) {
  const int n = std::min(max, textUnits);
  const int count = Count<Char>(s);
  // Both ends are aligned, so a max below the text's length tests the text's last units:
  // "report.txt" with ".txt" and a max of 3 compares "txt" from 10 - 3 = 7 and from 4 - 3 = 1.
  return n > 0 && count >= n && UnitsEqual(Text<Char>(s) + count - n, text + textUnits - n, n, exact);
}

template <typename Char> bool StartsWithAnyOf(const String& s, const Char* set) {
  return Count<Char>(s) > 0 && InSet(set, Text<Char>(s)[0]);
}

// Zero stands for an empty string as well as for a last unit of zero, so callers that must tell
// them apart look at Count themselves.
template <typename Char> Char LastUnit(const String& s) {
  const int count = Count<Char>(s);
  return count > 0 ? Text<Char>(s)[count - 1] : 0;
}

template <typename Char> bool EndsWithAnyOf(const String& s, const Char* set) {
  return Count<Char>(s) > 0 && InSet(set, LastUnit<Char>(s));
}

template <typename Char> bool EndsWithLineBreakOrEmpty(const String& s) {
  return Count<Char>(s) == 0 || IsLineBreak(LastUnit<Char>(s));
}

template <typename Char> bool EqualsUnits(const String& s, const Char* text, int units, bool exact) {
  // A negative count from Measured gives false, even for an empty string.
  units = Measured(text, units);
  return units >= 0 && Count<Char>(s) == units && UnitsEqual(Text<Char>(s), text, units, exact);
}

}  // namespace

namespace string_units {

bool UnitsEqual(const char* a, const char* b, int n, bool exact) { return CompareBytesA(a, b, n, exact) == 0; }

bool UnitsEqual(const wchar_t* a, const wchar_t* b, int n, bool exact) {
  // This must come before the cast, which would turn a negative n into a huge count.
  if (n <= 0) return true;
  if (exact) return std::wmemcmp(a, b, static_cast<size_t>(n)) == 0;
  return CompareNoCaseW(a, b, n) == 0;
}

}  // namespace string_units

bool String::operator==(const String& other) const { return Equals(other); }

bool String::operator!=(const String& other) const { return !Equals(other); }

int String::CompareA(const String& other, bool exact, int max) const {
  // A String without buffer reads as empty text: two such Strings are equal.
  if (!data_) return other.length_ == 0 && max > 0 ? 0 : -1;
  return CompareWithText(*this, other.TextA(), other.length_, exact, max);
}

int String::CompareA(const char* text, bool exact, int max) const {
  if (StrIsEmptyA(text)) return length_ == 0 ? 0 : 1;
  if (!data_) return -1;
  return CompareWithText(*this, text, StrLenA(text), exact, max);
}

int String::CompareNoCaseW(const String& other) const { return CompareNoCaseW(other.TextW(), other.LengthW()); }

int String::CompareNoCaseW(const wchar_t* text, int units) const {
  units = Measured(text, units);
  if (units <= 0) return LengthW() == 0 ? 0 : 1;
  if (!data_) return -1;
  // The comparison takes in the unit after the shorter text; a caller's text need not
  // have one, so a shorter text is compared from a terminated copy.
  String terminated;
  if (units < LengthW()) {
    terminated.AssignW(text, units);
    text = terminated.TextW();
  }
  // The :: reaches the free function, since the plain name would find the members of String. Sign
  // reduces its result to -1, 0 or 1.
  return Sign(::CompareNoCaseW(TextW(), text, std::min(LengthW(), units) + 1));
}

int String::CompareRangeA(int pos, int n, const char* text, bool exact) const {
  // The sum is made in 64 bits: with pos 10 and n 2147483647 an int would overflow and could pass
  // the test.
  if (n <= 0 || pos < 0 || int64_t{pos} + n > length_) return kRangeOutside;
  text = text != nullptr ? text : "";
  // Never past the text's terminator: a shorter text differs at its end.
  const int textLength = StrNLenA(text, n);
  const int compared = std::min(n, textLength + 1);
  const int order = CompareBytesA(data_ + pos, text, compared, exact);
  if (order != 0 || compared == n) return order;
  // Text and terminator matched, so the range holds a zero byte there but goes on. For the bytes
  // a, b, 0, d against "ab", compared is 3 of 4, and the range is the greater.
  return 1;
}

bool String::EqualsA(const char* text, int n) const { return EqualsUnits(*this, text, n, true); }

bool String::EqualsNoCaseA(const char* text, int n) const { return EqualsUnits(*this, text, n, false); }

bool String::Equals(const String& other) const {
  return length_ == other.length_ && CompareBytes(data_, other.data_, length_) == 0;
}

bool String::EqualsAnyA(const char* first, ...) const {
  va_list args;
  va_start(args, first);
  bool found = false;
  // The list must end with a null pointer. After a match the step still fetches one more argument
  // before found is tested, which stays within the list because at least the null follows a
  // member.
  for (const char* member = first; member != nullptr && !found; member = va_arg(args, const char*))
    found = EqualsA(member);
  va_end(args);
  return found;
}

bool String::EqualsAnyA(const char* const* list) const {
  for (int i = 0; list != nullptr && list[i] != nullptr; ++i) {
    if (EqualsA(list[i])) return true;
  }
  return false;
}

bool String::EqualsW(const String& other) const { return EqualsW(other.TextW(), other.LengthW()); }

bool String::EqualsW(const wchar_t* text, int units) const { return EqualsUnits(*this, text, units, true); }

bool String::EqualsNoCaseW(const String& other) const { return EqualsNoCaseW(other.TextW(), other.LengthW()); }

bool String::EqualsNoCaseW(const wchar_t* text, int units) const { return EqualsUnits(*this, text, units, false); }

bool String::StartsWithA(const char* text, int max) const {
  return StartsWith(*this, text, StrNLenA(text, max), max, true);
}

bool String::StartsWithNoCaseA(const char* text, int max) const {
  return StartsWith(*this, text, StrNLenA(text, max), max, false);
}

bool String::StartsWithW(const wchar_t* text, int max) const {
  return StartsWith(*this, text, StrNLenW(text, max), max, true);
}

bool String::StartsWithNoCaseW(const wchar_t* text, int max) const {
  return StartsWith(*this, text, StrNLenW(text, max), max, false);
}

bool String::StartsWithNoCaseW(const String& text, int max) const {
  return StartsWith(*this, text.TextW(), text.LengthW(), max, false);
}

bool String::StartsWithCharA(char byte) const { return TextA()[0] == byte; }

bool String::StartsWithCharW(wchar_t unit) const { return CharAtW(0) == unit; }

bool String::StartsWithAnyOfA(const char* set) const { return StartsWithAnyOf(*this, set); }

bool String::StartsWithAnyOfW(const wchar_t* set) const { return StartsWithAnyOf(*this, set); }

bool String::EndsWithCharA(char byte) const { return LastUnit<char>(*this) == byte; }

bool String::EndsWithCharW(wchar_t unit) const { return LastUnit<wchar_t>(*this) == unit; }

bool String::EndsWithW(const wchar_t* text, int max) const {
  // The text is measured in full, as max counts from its end and that end must be known first.
  return EndsWith(*this, text, StrLenW(text), max, true);
}

bool String::EndsWithNoCaseW(const String& text, int max) const {
  return EndsWith(*this, text.TextW(), text.LengthW(), max, false);
}

bool String::EndsWithAnyOfA(const char* set) const { return EndsWithAnyOf(*this, set); }

bool String::EndsWithAnyOfW(const wchar_t* set) const { return EndsWithAnyOf(*this, set); }

bool String::EndsWithLineBreakA() const { return IsLineBreak(LastUnit<char>(*this)); }

bool String::EndsWithLineBreakOrEmptyA() const { return EndsWithLineBreakOrEmpty<char>(*this); }

bool String::EndsWithLineBreakOrEmptyW() const { return EndsWithLineBreakOrEmpty<wchar_t>(*this); }

int String::CountTrailingLineBreaksW() const {
  const wchar_t* p = TextW();
  int breaks = 0;
  for (int i = LengthW() - 1; i >= 0 && IsLineBreak(p[i]); --i, ++breaks) {
    // Two different break units are one break, two equal ones are two. In "a\r\n\r\n" the units at
    // 4 and 3 make one break and those at 2 and 1 another, so the count is 2; "\n\n" also gives 2.
    if (i > 0 && IsLineBreak(p[i - 1]) && p[i - 1] != p[i]) --i;
  }
  return breaks;
}
