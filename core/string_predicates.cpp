// String predicates: blank, ASCII and digit texts, a predicate over a range, characters without combining marks.
#include "core/string_buffer.h"

#include <algorithm>

#include "core/string_units.h"

using namespace string_units;

namespace {

// The range is clamped to the text first, and an empty range gives true, so an empty string passes
// as blank, as ASCII and as all digits. Callers that need at least one character must test for it
// themselves.
template <typename Char> bool AllSatisfy(const String& s, bool (*predicate)(int), int start, int count) {
  const Range range = Clamp(start, count, Count<Char>(s));
  const Char* p = Text<Char>(s) + range.start;
  return std::all_of(p, p + range.count, [predicate](Char c) { return predicate(Value(c)); });
}

// There is no lower bound, so this relies on Value giving non-negative numbers.
bool IsAscii(int unit) { return unit < 128; }

}  // namespace

bool String::IsBlankA() const { return AllSatisfy<char>(*this, IsSpace, 0, length_); }

bool String::IsBlankW() const { return AllSatisfy<wchar_t>(*this, IsSpace, 0, LengthW()); }

bool String::IsAsciiW() const { return AllSatisfy<wchar_t>(*this, IsAscii, 0, LengthW()); }

bool String::IsAllDigitsW(int start, int count) const { return AllSatisfy<wchar_t>(*this, IsDigit, start, count); }

bool String::AllBytesSatisfyA(bool (*predicate)(int), int start, int count) const {
  return AllSatisfy<char>(*this, predicate, start, count);
}

bool String::AllUnitsSatisfyW(bool (*predicate)(int), int start, int count) const {
  return AllSatisfy<wchar_t>(*this, predicate, start, count);
}

// Each UTF-16 unit is tested by itself: an e followed by U+0301 has length 2 but counts as 1.
int String::CountCharsW() const {
  const wchar_t* p = TextW();
  return static_cast<int>(std::count_if(p, p + LengthW(), [](wchar_t c) { return !IsCombiningMark(c); }));
}
