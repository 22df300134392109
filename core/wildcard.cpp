// Wildcard patterns: cutting a pattern at its stars, matching the portions, and filling in '?' from a match.
#include "core/text_search.h"

#include <algorithm>

#include "core/search_units.h"

namespace {

// The flags that still apply when one portion is searched: case, '?' and quotes.
constexpr uint32_t kWholeMatchFlags =
    kSearchWholeWord | kSearchWholeLine | kSearchStar | kSearchLineStart | kSearchLineEnd | kSearchGiveEnd;

template <class Char> const Char* PortionText(WildcardA_Portion& portion) {
  return reinterpret_cast<const Char*>(portion.text.TextA());
}

// The piece [from, to) of the pattern with each "**" made one '*'.
template <class Char> void SetPortionText(String& text, const Char* piece, int n) {
  if (n <= 0) return;
  Char* out = reinterpret_cast<Char*>(text.SetLengthExact(n * static_cast<int>(sizeof(Char))));
  int k = 0;
  for (int i = 0; i < n; ++i) {
    out[k++] = piece[i];
    if (piece[i] == '*' && i + 1 < n && piece[i + 1] == '*') ++i;
  }
  text.SetLength(k * static_cast<int>(sizeof(Char)));
}

template <class Char> void ParsePattern(WildcardA_Occurrence& occurrence, const Char* pattern, int n) {
  occurrence.Clear();
  if (pattern == nullptr) return;
  if (n == kMeasureLength) n = SearchUnits<Char>::Measure(pattern);
  int from = 0;
  for (int i = 0; i <= n; ++i) {
    if (i < n && pattern[i] == '*' && i + 1 < n && pattern[i + 1] == '*') {
      ++i;  // a "**" pair stays in the piece
      continue;
    }
    if (i < n && pattern[i] != '*') continue;
    SetPortionText(occurrence.AppendDefault()->text, pattern + from, i - from);
    from = i + 1;
  }
}

// Finds every portion in order from 'start', each after the one before; a portion that
// can't be followed by the rest is searched again further on. The found positions are
// stored in the occurrence.
template <class Char>
bool MatchPortions(const Char* text, int length, WildcardA_Occurrence& occurrence, int start, uint32_t flags) {
  const uint32_t portionFlags = flags & ~kWholeMatchFlags;
  const bool crossLines = (flags & kSearchStarCrossesLines) != 0;
  const int last = occurrence.count - 1;
  // Where portion k's search began: the search start, or the end of portion k - 1.
  auto searchStart = [&](int k) {
    if (k == 0) return std::max(start, 0);
    int64_t end = int64_t{occurrence.At(k - 1).found} + occurrence.PortionLength(k - 1);
    return static_cast<int>(std::min<int64_t>(end, length));
  };
  int k = 0;
  int from = searchStart(0);
  for (;;) {
    WildcardA_Portion& portion = occurrence.At(k);
    const int m = occurrence.PortionLength(k);
    int found = SearchUnits<Char>::Find(text, length, PortionText<Char>(portion), m, from, portionFlags);
    bool failed = found < 0;
    if (!failed && k > 0 && !crossLines) {
      int pos = searchStart(k);
      failed = found > pos && SearchUnits<Char>::HasLineBreak(text + pos, found - pos);
    }
    if (failed) {
      if (k == 0) return false;
      --k;  // the portion before is searched again further on
      from = static_cast<int>(std::min<int64_t>(int64_t{occurrence.At(k).found} + occurrence.PortionLength(k), length));
      continue;
    }
    portion.found = found;
    if (k == last) return true;
    ++k;
    from = searchStart(k);
  }
}

template <class Char>
int WildcardFind(const Char* text, int length, const Char* pattern, int n, int start, uint32_t flags,
                 WildcardA_Occurrence* given) {
  if (text == nullptr || pattern == nullptr || (flags & kSearchBackward) != 0) return -1;
  if (length == -1) length = SearchUnits<Char>::Measure(text);
  if (n == kMeasureLength) n = SearchUnits<Char>::Measure(pattern);
  if (length <= 0 || n <= 0) return -1;
  WildcardA_Occurrence temporary;
  WildcardA_Occurrence& occurrence = given != nullptr ? *given : temporary;
  SearchUnits<Char>::ParsePattern(occurrence, pattern, n);
  const SearchText<Char> t{text, length, start, false};
  for (int from = start; from < length;) {
    if (!MatchPortions(text, length, occurrence, from, flags)) return -1;
    const int matchStart = occurrence.Start();
    const int matchEnd = occurrence.End();
    if (!IsMatchRefused(t, matchStart, matchEnd, flags)) return matchStart;
    from = matchEnd;
  }
  return -1;
}

template <class Char>
void MergeQuestionMarks(String& destination, const Char* replacement, const Char* pattern, const Char* matched, int n,
                        int patternLength) {
  if (replacement == nullptr || n <= 0) {
    destination.Free();
    return;
  }
  Char* out = reinterpret_cast<Char*>(destination.SetLengthExact(n * static_cast<int>(sizeof(Char))));
  int j = 0;  // the place in the pattern (and the matched text) where the last '?' stopped
  for (int i = 0; i < n; ++i) {
    out[i] = replacement[i];
    if (replacement[i] != '?' || pattern == nullptr || matched == nullptr) continue;
    while (j < patternLength && pattern[j] != '?') ++j;
    if (j >= patternLength) continue;
    if (matched[j] != 0) out[i] = matched[j];
    ++j;
  }
}

}  // namespace

void WildcardA_Occurrence::ParsePatternA(const char* pattern, int n) {
  unitSize_ = 1;
  ParsePattern(*this, pattern, n);
}

void WildcardA_Occurrence::ParsePatternW(const wchar_t* pattern, int n) {
  unitSize_ = 2;
  ParsePattern(*this, pattern, n);
}

int WildcardA_Occurrence::Start() { return count > 0 ? At(0).found : 0; }

int WildcardA_Occurrence::End() { return count > 0 ? At(count - 1).found + PortionLength(count - 1) : 0; }

int WildcardA_Occurrence::PortionLength(int k) { return At(k).text.Length() / unitSize_; }

int WildcardFindA(const char* text, int textLength, const char* pattern, int n, int start, uint32_t flags,
                  WildcardA_Occurrence* occurrence) {
  return WildcardFind(text, textLength, pattern, n, start, flags, occurrence);
}

int WildcardFindW(const wchar_t* text, int textLength, const wchar_t* pattern, int n, int start, uint32_t flags,
                  WildcardA_Occurrence* occurrence) {
  return WildcardFind(text, textLength, pattern, n, start, flags, occurrence);
}

void MergeQuestionMarksA(String& destination, const char* replacement, const char* pattern, const char* matched,
                         int n, int patternLength) {
  MergeQuestionMarks(destination, replacement, pattern, matched, n, patternLength);
}

void MergeQuestionMarksW(String& destination, const wchar_t* replacement, const wchar_t* pattern,
                         const wchar_t* matched, int n, int patternLength) {
  MergeQuestionMarks(destination, replacement, pattern, matched, n, patternLength);
}
