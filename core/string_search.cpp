// The pattern search: one engine over 8-bit and UTF-16 text, and the String members built on it.
#include "core/text_search.h"

#include <algorithm>

#include "core/search_units.h"

namespace {

// Looks for a pattern, or for one character of a set, from a given start in either direction, and
// gives an index or -1. The String members pass their buffer and length to FindInTextA or
// FindInTextW, which share FindInText: it refuses null and empty input, measures lengths where
// asked, and picks the wildcard matcher or PlainFind. PlainFind walks the candidates, MatchesAt
// compares at each, and IsMatchRefused can still turn a match down. Indexes count units of the
// text's own width, not bytes.
template <class Char> bool IsInSet(Char c, const Char* set, int n, uint32_t flags) {
  const bool noCase = (flags & kSearchNoCase) != 0;
  for (int i = 0; i < n; ++i) {
    if (set[i] == c) return true;
    if (noCase && SearchUnits<Char>::Fold(set[i]) == SearchUnits<Char>::Fold(c)) return true;
  }
  return false;
}

// The caller guarantees that n units, or one for a set, remain at p; nothing is checked here.
template <class Char> bool MatchesAt(const Char* text, int p, const Char* pattern, int n, uint32_t flags) {
  if ((flags & kSearchCharSet) != 0) return IsInSet(text[p], pattern, n, flags);
  return SearchUnits<Char>::Equal(text + p, pattern, n, flags);
}

// The other double quote of the quoted part that opens at 'from', walking in the search's
// direction; -1 when it is not closed, so the quoted part runs to the end of the walk.
template <class Char> int ClosingQuote(const Char* text, int length, int from, bool backward) {
  if (backward) {
    for (int i = from - 1; i >= 0; --i) {
      if (text[i] == '"') return i;
    }
    return -1;
  }
  for (int i = from + 1; i < length; ++i) {
    if (text[i] == '"') return i;
  }
  return -1;
}

template <class Char>
int PlainFind(const Char* text, int length, const Char* pattern, int n, int start, uint32_t flags) {
  const int width = (flags & kSearchCharSet) != 0 ? 1 : n;
  const bool backward = (flags & kSearchBackward) != 0;
  const bool skipQuoted = (flags & kSearchSkipQuoted) != 0;
  const SearchText<Char> t{text, length, start, backward};
  // Backwards, start is an exclusive end: a match must finish at or before it.
  const int limit = backward ? std::min(start, length) : length;
  if (width > limit) return -1;
  const int last = limit - width;  // the last candidate whose match fits
  // The backward walk begins at limit - 1 rather than at last, so that a quote in the tail is
  // still seen. For "ab" in "abab" with start 3, limit is 3 and last is 1: p = 2 is passed over, p
  // = 1 fails and p = 0 matches.
  int p = backward ? limit - 1 : std::max(start, 0);
  while (backward ? p >= 0 : p <= last) {
    // The quoted part is jumped before any comparison, so no match can begin at its quotes or
    // inside it.
    if (skipQuoted && text[p] == '"') {
      int other = ClosingQuote(text, length, p, backward);
      if (other < 0) return -1;
      p = backward ? other - 1 : other + 1;
      continue;
    }
    if (p <= last && MatchesAt(text, p, pattern, n, flags) && !IsMatchRefused(t, p, p + width, flags)) {
      return (flags & kSearchGiveEnd) != 0 ? p + width : p;
    }
    p += backward ? -1 : 1;
  }
  return -1;
}

template <class Char>
int FindInText(const Char* text, int textLength, const Char* pattern, int n, int start, uint32_t flags,
               WildcardA_Occurrence* occurrence) {
  if (text == nullptr || pattern == nullptr) return -1;
  if (textLength == -1) textLength = SearchUnits<Char>::Measure(text);
  if (n == kMeasureLength) n = SearchUnits<Char>::Measure(pattern);
  if (textLength <= 0 || n <= 0) return -1;
  // The wildcard flag is tested first, so it wins over a character set.
  if ((flags & kSearchStar) != 0) {
    return SearchUnits<Char>::WildcardFind(text, textLength, pattern, n, start, flags, occurrence);
  }
  return PlainFind(text, textLength, pattern, n, start, flags);
}

}  // namespace

int FindInTextA(const char* text, int textLength, const char* pattern, int n, int start, uint32_t flags,
                WildcardA_Occurrence* occurrence) {
  return FindInText(text, textLength, pattern, n, start, flags, occurrence);
}

int FindInTextW(const wchar_t* text, int textLength, const wchar_t* pattern, int n, int start, uint32_t flags,
                WildcardA_Occurrence* occurrence) {
  return FindInText(text, textLength, pattern, n, start, flags, occurrence);
}

int String::FindA(const char* pattern, int start, uint32_t flags, int n, WildcardA_Occurrence* occurrence) const {
  return FindInTextA(data_, length_, pattern, n, start, flags, occurrence);
}

int String::FindW(const wchar_t* pattern, int start, uint32_t flags, int n, WildcardA_Occurrence* occurrence) const {
  return FindInTextW(TextW(), LengthW(), pattern, n, start, flags, occurrence);
}

int String::FindTextA(const char* pattern, int n, int start, uint32_t flags) const {
  return FindA(pattern, start, flags, n, nullptr);
}

int String::FindTextW(const wchar_t* pattern, int n, int start, uint32_t flags) const {
  return FindW(pattern, start, flags, n, nullptr);
}

// An empty or null text gives -1 from the search, so it counts as not contained.
bool String::ContainsA(const char* text) const { return FindTextA(text, kMeasureLength, 0, 0) >= 0; }

bool String::ContainsNoCaseA(const char* text) const {
  return FindTextA(text, kMeasureLength, 0, kSearchNoCase) >= 0;
}
