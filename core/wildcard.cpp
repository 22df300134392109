// Wildcard patterns: cutting a pattern at its stars, matching the portions, and filling in '?' from a match.
#include "core/text_search.h"

#include <algorithm>

#include "core/pod_vector.h"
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

// The (portion, search position) pairs from which the search of that portion and the
// ones after it is known to fail: such a search fails the same way every time, so each
// pair is tried once and matching costs at most one portion search per portion and
// text position. A row of bits per portion, made at its first failure; without memory
// a failure simply goes unnoted.
class FailedSearches {
public:
  FailedSearches(int portions, int length) : rowBytes_(length / 8 + 1) {
    for (int k = 0; k < portions; ++k) rows_.AppendDefault();
  }

  bool Has(int k, int pos) {
    const String& row = rows_.At(k);
    return row.Length() > 0 && (static_cast<unsigned char>(row.Data()[pos / 8]) & (1u << (pos % 8))) != 0;
  }

  void Add(int k, int pos) {
    String& row = rows_.At(k);
    if (row.Length() == 0) {
      if (row.TrySetLength(rowBytes_) == nullptr) return;
      FillBytes(row.Data(), rowBytes_, 0);
    }
    row.Data()[pos / 8] = static_cast<char>(row.Data()[pos / 8] | (1u << (pos % 8)));
  }

private:
  PtrVector<String> rows_;
  int rowBytes_;
};

// The plain search of each portion, remembering its last answer. Without quote skipping
// a candidate matches or not whatever the search start, so a search from s that found
// the portion at f answers every start from s to f, and one that found nothing every
// start from s on: a stretch of text without the portion is scanned once, not once for
// each position the portion is searched from.
template <class Char> class PortionFinder {
public:
  PortionFinder(const Char* text, int length, WildcardA_Occurrence& occurrence, uint32_t flags)
      : text_(text), length_(length), occurrence_(occurrence), flags_(flags),
        remembers_((flags & kSearchSkipQuoted) == 0) {
    lastStart_.AddRepeated(-1, occurrence.count);
    lastFound_.AddRepeated(-1, occurrence.count);
    absentFrom_.AddRepeated(length + 1, occurrence.count);
  }

  // Where portion k is found from 'from' on; -1 when nowhere.
  int Find(int k, int from) {
    if (remembers_ && from >= absentFrom_.At(k)) return -1;
    if (remembers_ && from >= lastStart_.At(k) && from <= lastFound_.At(k)) return lastFound_.At(k);
    const int found = SearchUnits<Char>::Find(text_, length_, PortionText<Char>(occurrence_.At(k)),
                                              occurrence_.PortionLength(k), from, flags_);
    if (found < 0) {
      absentFrom_.At(k) = std::min(absentFrom_.At(k), from);
    } else {
      lastStart_.At(k) = from;
      lastFound_.At(k) = found;
    }
    return found;
  }

private:
  const Char* text_;
  int length_;
  WildcardA_Occurrence& occurrence_;
  uint32_t flags_;
  bool remembers_;
  PodVector<int> lastStart_;
  PodVector<int> lastFound_;
  PodVector<int> absentFrom_;
};

// Finds every portion in order from 'start', each after the one before; a portion that
// can't be followed by the rest is searched again after where it was found. The found
// positions are stored in the occurrence.
//
// Without kSearchStarCrossesLines no line break may stand between a portion's search
// start and where it is found. A portion searched again starts after its own match,
// so that rule is kept by refusing a match that itself held a line break; then the
// outcome from a search position depends on nothing else, which lets failed.Has skip
// a search that failed before.
template <class Char>
bool MatchPortions(const Char* text, int length, WildcardA_Occurrence& occurrence, int start, uint32_t flags,
                   PortionFinder<Char>& finder, FailedSearches& failed) {
  const bool crossLines = (flags & kSearchStarCrossesLines) != 0;
  const int last = occurrence.count - 1;
  auto endOf = [&](int k) {
    return static_cast<int>(std::min<int64_t>(int64_t{occurrence.At(k).found} + occurrence.PortionLength(k), length));
  };
  auto lineBreakIn = [&](int k, int from, int to) {
    return k > 0 && !crossLines && to > from && SearchUnits<Char>::HasLineBreak(text + from, to - from);
  };
  // The positions each open portion was searched from, noted as failed when it fails.
  PodVector<int> tried;
  PodVector<int> firstTried;
  firstTried.AddRepeated(0, occurrence.count);
  int k = 0;
  int from = std::max(start, 0);
  for (;;) {
    int found = -1;
    if (!failed.Has(k, from)) {
      tried.Add(from);
      found = finder.Find(k, from);
      if (found >= 0 && lineBreakIn(k, from, found)) found = -1;
    }
    if (found >= 0) {
      occurrence.At(k).found = found;
      if (k == last) return true;
      from = endOf(k);
      ++k;
      firstTried.At(k) = tried.count;
      continue;
    }
    // Portion k fails from every position it was searched from since it was reached;
    // the portion before is searched again after its match, unless that match held a
    // line break, and so on back.
    for (;;) {
      for (int i = firstTried.At(k); i < tried.count; ++i) failed.Add(k, tried.At(i));
      tried.RemoveLastN(tried.count - firstTried.At(k));
      if (k == 0) return false;
      --k;
      from = endOf(k);
      if (!lineBreakIn(k, occurrence.At(k).found, from)) break;
    }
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
  // A refused match starts the search again further on, where the same failures hold.
  PortionFinder<Char> finder(text, length, occurrence, flags & ~kWholeMatchFlags);
  FailedSearches failed(occurrence.count, length);
  for (int from = start; from < length;) {
    if (!MatchPortions(text, length, occurrence, from, flags, finder, failed)) return -1;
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
