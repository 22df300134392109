// String finding: characters, sets, texts, line ends, numbers and digit runs, 8-bit and UTF-16.
#include "core/string_buffer.h"

#include <algorithm>

#include "core/string_units.h"

using namespace string_units;

namespace {

// The index after the double quote that closes the one at open, or the count when none does.
template <typename Char> int AfterQuotedPart(const Char* p, int n, int open) {
  for (int i = open + 1; i < n; ++i) {
    if (p[i] == '"') return i + 1;
  }
  return n;
}

// Quotes are handled before the comparison, so with kTextSkipQuoted a search for the double quote
// itself finds nothing. In a"b"b a search for b then jumps from 1 to 4 and gives 4. An unclosed
// quote ends the search, since AfterQuotedPart gives the count.
template <typename Char> int FindChar(const String& s, Char c, int start, int flags) {
  const Char* p = Text<Char>(s);
  const int n = Count<Char>(s);
  const bool noCase = flags & String::kTextNoCase;
  // Folded once here; each unit below goes through the same conversion, so both sides compare
  // alike.
  const int wanted = noCase ? Upper(c) : Value(c);
  for (int i = std::max(start, 0); i < n;) {
    if ((flags & String::kTextSkipQuoted) && p[i] == '"') {
      i = AfterQuotedPart(p, n, i);
      continue;
    }
    if ((noCase ? Upper(p[i]) : Value(p[i])) == wanted) return i;
    ++i;
  }
  // This also answers a start at or past the end, so with kTextLengthWhenAbsent the result can
  // serve as the end of a range.
  return (flags & String::kTextLengthWhenAbsent) ? n : -1;
}

// Each quote met on the way back toggles the state, so start is taken to lie outside quotes. In
// a"b" from 3, the quote at 3 switches skipping on, b is passed over, the quote at 1 switches it
// off and a is tested.
template <typename Char> int FindCharBack(const String& s, Char c, int start, int flags) {
  const Char* p = Text<Char>(s);
  const bool noCase = flags & String::kTextNoCase;
  const bool skipQuoted = flags & String::kTextSkipQuoted;
  const int wanted = noCase ? Upper(c) : Value(c);
  bool insideQuotes = false;
  // A start past the end is lowered to the last unit; an empty string gives -1 here and the loop
  // does not run.
  for (int i = std::min(start, Count<Char>(s) - 1); i >= 0; --i) {
    if (skipQuoted && p[i] == '"') {
      insideQuotes = !insideQuotes;
      continue;
    }
    if (insideQuotes) continue;
    if ((noCase ? Upper(p[i]) : Value(p[i])) == wanted) return i;
  }
  return -1;
}

template <typename Char, typename Accept> int FindFirst(const String& s, int start, Accept accept) {
  const Char* p = Text<Char>(s);
  const int n = Count<Char>(s);
  for (int i = std::max(start, 0); i < n; ++i) {
    if (accept(p[i])) return i;
  }
  return -1;
}

template <typename Char> int FindAnyOf(const String& s, const Char* set, int start) {
  // An empty set ends the search here, whereas FindNotOf lets it through to the scan.
  if (set == nullptr || set[0] == 0) return -1;
  return FindFirst<Char>(s, start, [set](Char c) { return InSet(set, c); });
}

template <typename Char> int FindNotOf(const String& s, const Char* set, int start) {
  if (set == nullptr) return -1;
  return FindFirst<Char>(s, start, [set](Char c) { return !InSet(set, c); });
}

// start is the highest index at which a match may begin, not the last unit it may cover. An empty
// text is never found.
template <typename Char> int FindBack(const String& s, const Char* text, int start, bool exact) {
  const int m = Measure(text);
  if (m == 0) return -1;
  const Char* p = Text<Char>(s);
  // The cap keeps UnitsEqual inside the string: with 5 units and a text of 2, the first index
  // tried is at most 3. A text longer than the string makes i negative at once.
  for (int i = std::min(start, Count<Char>(s) - m); i >= 0; --i) {
    if (UnitsEqual(p + i, text, m, exact)) return i;
  }
  return -1;
}

// A sign or point counts by itself, with no look at what follows: in "a-b7" the answer from 0 is
// 1.
template <typename Char> int FindNumberStart(const String& s, int start) {
  return FindFirst<Char>(s, start, [](Char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

int String::FindCharA(char c, int start, int flags) const { return FindChar(*this, c, start, flags); }

int String::FindCharW(wchar_t c, int start, int flags) const { return FindChar(*this, c, start, flags); }

int String::FindCharBackA(char c, int start, int flags) const { return FindCharBack(*this, c, start, flags); }

int String::FindCharBackW(wchar_t c, int start, int flags) const { return FindCharBack(*this, c, start, flags); }

int String::FindAnyOfA(const char* set, int start) const { return FindAnyOf(*this, set, start); }

int String::FindAnyOfW(const wchar_t* set, int start) const { return FindAnyOf(*this, set, start); }

int String::FindNotOfA(const char* set, int start) const { return FindNotOf(*this, set, start); }

int String::FindNotOfW(const wchar_t* set, int start) const { return FindNotOf(*this, set, start); }

int String::FindLastOfA(const char* set, int start) const {
  for (int i = std::min(start, length_ - 1); i >= 0; --i) {
    if (InSet(set, data_[i])) return i;
  }
  return -1;
}

int String::FindBackA(const char* text, int start, bool exact) const { return FindBack(*this, text, start, exact); }

int String::FindBackW(const wchar_t* text, int start, bool exact) const {
  return FindBack(*this, text, start, exact);
}

// By default this gives the index after the break, the start of the next line: "ab\r\ncd" from 0
// gives 4, or 2 with kLineEndAtBreak.
int String::FindLineEndA(int start, int flags) const {
  const int notFound = (flags & kLineEndOrLength) ? length_ : -1;
  // A negative start is refused here, not raised to 0 as in the character searches.
  if (start < 0 || start >= length_) return notFound;
  for (int i = start; i < length_;) {
    const char c = data_[i];
    if (IsLineBreak(c)) {
      if (flags & kLineEndAtBreak) return i;
      // When the break is the last byte this asks for index length_, so CharAtA has to accept that
      // index.
      const char next = CharAtA(i + 1);
      // Two different break characters form one line end, two equal ones are two line ends:
      // "a\n\nb" gives 2, leaving the empty line for the next call.
      return IsLineBreak(next) && next != c ? i + 2 : i + 1;
    }
    if ((flags & kTextSkipQuoted) && c == '"') {
      // Flags are 0 because kTextSkipQuoted would make FindCharA jump over the very quote wanted.
      // Breaks inside quotes are passed over, and an unclosed quote gives notFound even if a break
      // follows it.
      const int close = FindCharA('"', i + 1, 0);
      if (close < 0) return notFound;
      i = close + 1;
      continue;
    }
    ++i;
  }
  return notFound;
}

int String::FindNumberStartA(int start) const { return FindNumberStart<char>(*this, start); }

int String::FindNumberStartW(int start) const { return FindNumberStart<wchar_t>(*this, start); }

// index is both input and output: L"ab123c" with index 0 gives index 2 and run 3. Adding run to
// index gives the place to continue from.
bool String::FindDigitRunW(int& index, int* run) const {
  const int n = LengthW();
  const wchar_t* p = TextW();
  int i = std::clamp(index, 0, n);
  while (i < n && !IsDigit(p[i])) ++i;
  // Stored before the test, so a failed search leaves index at the length; run is then not
  // written.
  index = i;
  if (i == n) return false;
  if (run != nullptr) {
    int end = i;
    while (end < n && IsDigit(p[end])) ++end;
    *run = end - i;
  }
  return true;
}

bool String::ContainsCharA(char byte) const { return FindByteInBuffer(data_, length_, byte) >= 0; }

bool String::ContainsCharW(wchar_t unit) const { return FindUnitInBuffer(TextW(), LengthW(), unit) >= 0; }

bool String::ContainsW(const wchar_t* text, int n) const {
  return FindTextInBufferW(TextW(), LengthW(), text, n, true) != nullptr;
}

bool String::ContainsNoCaseW(const wchar_t* text, int n) const {
  return FindTextInBufferW(TextW(), LengthW(), text, n, false) != nullptr;
}

int String::CountCharW(wchar_t unit) const {
  const wchar_t* p = TextW();
  return static_cast<int>(std::count(p, p + LengthW(), unit));
}
