// The replace engines (in place, rebuilt, wildcard) over 8-bit and UTF-16 text, and the String members on them.
#include "core/text_search.h"

#include <algorithm>
#include <climits>

#include "core/pod_vector.h"
#include "core/search_units.h"

namespace {

// A view into the String's own buffer, good only while that buffer stays in place.
template <class Char> const Char* UnitsOf(const String& s) { return reinterpret_cast<const Char*>(s.TextA()); }

// Length() counts bytes; an odd byte at the end of UTF-16 text is left out of the count.
template <class Char> int UnitCount(const String& s) { return s.Length() / static_cast<int>(sizeof(Char)); }

// Grown sizes are computed in 64 bits and tested against this before they are narrowed to int.
constexpr int kMaxTextBytes = INT_MAX - 2;

// One engine serves one run over one text. It keeps references to the text and the request, and
// search_ points into the request's search String, so both must outlive the engine and the search
// must not change during the run. The unit counts are fixed at construction for the same reason.
template <class Char> class ReplaceEngine {
public:
  ReplaceEngine(String& text, ReplaceRequest& request)
      : s_(text), r_(request), search_(UnitsOf<Char>(request.search)), searchUnits_(UnitCount<Char>(request.search)),
        replacementUnits_(UnitCount<Char>(request.replacement)) {}

  // Picks the cheapest way that fits: overwriting when lengths agree, collecting positions first
  // when they differ, and a separate path for wildcards, whose matches vary in length. Gives the
  // number of matches, or with kSearchFirstOnly the position of the replacement, where -1 means
  // none.
  int Run() {
    firstOnly_ = (r_.flags & kSearchFirstOnly) != 0;
    const int none = firstOnly_ ? -1 : 0;
    const bool star = (r_.flags & kSearchStar) != 0;
    backward_ = (r_.flags & kSearchBackward) != 0;
    // Wildcard matching runs forward only, so its combination with a backward search counts as no
    // match.
    if (r_.maxCount <= 0 || searchUnits_ <= 0 || (star && backward_)) return none;
    // All paths below need the start of a match, not its end. The flag is cleared in the caller's
    // request itself.
    r_.flags &= ~kSearchGiveEnd;
    if (star) return ReplaceWildcardMatches();
    // A set matches one character, whatever the length of the set.
    width_ = (r_.flags & kSearchCharSet) != 0 ? 1 : searchUnits_;
    // For the set "abc" and the replacement "x" the width is 1, not 3, so this is an in-place
    // replacement.
    if (replacementUnits_ == width_) return ReplaceInPlace();
    return ReplaceRebuilding();
  }

private:
  static constexpr int kUnit = static_cast<int>(sizeof(Char));

  // Asked for anew at each use, because changing the length of s_ may move its buffer.
  Char* Text() { return reinterpret_cast<Char*>(s_.Data()); }
  int Units() const { return UnitCount<Char>(s_); }
  int Result(int count, int firstPosition) const { return firstOnly_ ? firstPosition : count; }

  int FindFrom(int pos) { return SearchUnits<Char>::Find(Text(), Units(), search_, searchUnits_, pos, r_.flags); }

  // r_.work = the replacement for the match at p, with '?' filled in from the matched text.
  void BuildWork(int p) {
    const Char* replacement = UnitsOf<Char>(r_.replacement);
    // Without '?' the replacement is the same for each match and is copied whole.
    if ((r_.flags & kSearchQuestionMark) == 0) {
      r_.work.SetBytes(r_.replacement);
      return;
    }
    SearchUnits<Char>::MergeQuestionMarks(r_.work, replacement, search_, Text() + p, replacementUnits_,
                                          std::min(searchUnits_, width_));
  }

  // Asked after r_.work has been built, so the callback can inspect the replacement about to be
  // made. With refuseAll set, the callback is not called.
  bool Refuses(int position, int length) {
    if (r_.refuseAll) return true;
    return r_.confirm != nullptr && r_.confirm(s_, r_, position, length);
  }

  // Walks the matches from the request's start: counts each, leaves the first skip
  // alone, confirms the others and hands each accepted one to accept. Stops when none
  // is left, after the first accepted with flag 8, or when maxCount have been handled
  // (accepted or refused). Gives the count.
  template <class Accept> int WalkMatches(Accept accept) {
    int count = 0;
    int handled = 0;
    int skip = r_.skip;
    for (int pos = r_.start;;) {
      const int p = FindFrom(pos);
      if (p < 0) break;
      ++count;
      r_.lastPosition = p;
      // Skipped matches are counted but do not use up maxCount: with 5 matches, skip 1 and
      // maxCount 2, the count is 3, or 2 if one of the two handled is refused.
      if (skip > 0) {
        --skip;
      } else {
        BuildWork(p);
        if (Refuses(p, width_)) {
          --count;
        } else {
          accept(p);
          if (firstOnly_) break;
        }
        if (++handled >= r_.maxCount) break;
      }
      // Forward, the search resumes behind the match, so text just written by ReplaceInPlace is
      // not searched again.
      pos = backward_ ? p : p + width_;
    }
    return count;
  }

  // Equal widths mean that no position shifts, so matches can be overwritten while the walk is
  // still going on. The position reported is that of the first accepted match in walking order,
  // which is the rightmost one when searching backward.
  int ReplaceInPlace() {
    int first = -1;
    const int count = WalkMatches([&](int p) {
      CopyBytes(Text() + p, r_.work.Data(), width_ * kUnit);
      if (first < 0) first = p;
    });
    return Result(count, first);
  }

  // The text stays unchanged during the walk; only accepted positions are collected. Each
  // replacement is built again later, since r_.work holds just the latest one.
  int ReplaceRebuilding() {
    PodVector<int> positions;
    const int count = WalkMatches([&](int p) { positions.Add(p); });
    // Matches were at most skipped or refused, so the text stays as it is.
    if (positions.count == 0) return Result(count, -1);
    // Compact and Expand both need ascending positions.
    if (backward_) positions.Reverse();
    // Nothing before the leftmost match moves, so its position holds for the old and the new text
    // alike.
    const int first = positions.At(0);
    if (replacementUnits_ < width_) {
      Compact(positions);
    } else if (!Expand(positions)) {
      // Expand refuses before it changes anything, so the text is intact here.
      return Result(0, -1);
    }
    return Result(count, first);
  }

  // Shorter replacements: each written at its output position, followed by the text up to
  // the next match; the writes never pass the matches still to be read.
  void Compact(PodVector<int>& positions) {
    const int units = Units();
    // Text before the first match is already in place. For "aXXbXXc" with XX replaced by "-", out
    // goes from 1 to 3 after the first match and to 5 after the second, giving "a-b-c".
    int out = positions.At(0);
    for (int i = 0; i < positions.count; ++i) {
      const int p = positions.At(i);
      // Built before the copy below, which may overwrite the matched text that '?' takes its
      // characters from.
      BuildWork(p);
      CopyBytes(Text() + out, r_.work.Data(), replacementUnits_ * kUnit);
      // Replaces the input position left by WalkMatches with the position in the finished text.
      r_.lastPosition = out;
      out += replacementUnits_;
      const int next = i + 1 < positions.count ? positions.At(i + 1) : units;
      // Source and target can overlap, hence a move and not a copy.
      MoveBytes(Text() + out, Text() + p + width_, (next - p - width_) * kUnit);
      out += next - p - width_;
    }
    s_.SetLength(out * kUnit);
  }

  // Longer replacements: one lengthening, then the tails moved back from the last match
  // to the first, each replacement written just before its moved tail. A match's own
  // text is still in place when its replacement is built.
  bool Expand(PodVector<int>& positions) {
    // Taken before the lengthening, after which Units() would give the new size.
    const int units = Units();
    // For "aXbXc" with X replaced by "--" this is 5 + 1 * 2 = 7. Then c moves to 6, "--" goes to
    // 4, b moves to 3 and "--" goes to 1.
    const int64_t grown = int64_t{units} + int64_t{replacementUnits_ - width_} * positions.count;
    if (grown * kUnit > kMaxTextBytes) return false;
    s_.SetLength(static_cast<int>(grown * kUnit));
    int end = static_cast<int>(grown);
    // Going from the back, each tail moves into space that is already free; from the front it
    // would overwrite text not yet moved.
    for (int i = positions.count - 1; i >= 0; --i) {
      const int p = positions.At(i);
      const int tailEnd = i + 1 < positions.count ? positions.At(i + 1) : units;
      const int tail = tailEnd - p - width_;
      end -= tail;
      MoveBytes(Text() + end, Text() + p + width_, tail * kUnit);
      BuildWork(p);
      end -= replacementUnits_;
      CopyBytes(Text() + end, r_.work.Data(), replacementUnits_ * kUnit);
      // The last match is handled first, so its output position is final at once.
      if (i == positions.count - 1) r_.lastPosition = end;
    }
    return true;
  }

  void AppendUnits(String& to, const Char* p, int n) { to.AppendBytes(p, n * kUnit); }

  // Characters of the text that portion k of a wildcard match covers: one for a set,
  // whatever the set's length, else the portion's length.
  int MatchedUnits(WildcardA_Occurrence& match, int k) const {
    const int n = match.PortionLength(k);
    return (r_.flags & kSearchCharSet) != 0 ? std::min(n, 1) : n;
  }

  // The end follows from where the last portion was found; a match without portions ends at 0.
  int MatchEnd(WildcardA_Occurrence& match) const {
    return match.count > 0 ? match.At(match.count - 1).found + MatchedUnits(match, match.count - 1) : 0;
  }

  int MatchLength(WildcardA_Occurrence& match) const { return MatchEnd(match) - match.Start(); }

  // r_.work = the replacement for one wildcard match: the replacement's portions with,
  // between portions k and k + 1, what the search's '*' matched between its portions
  // g and g + 1, g = min(k, search portions - 2).
  void BuildWildcardWork(WildcardA_Occurrence& match, WildcardA_Occurrence& replacement) {
    // For the search "a*b", the replacement "<*>" and the text "a12b", the portions "<" and ">"
    // enclose the "12" found between a and b, giving "<12>". The text is only read here, so this
    // pointer stays good throughout.
    const Char* text = Text();
    const int searchPortions = match.count;
    r_.work.Free();
    String merged;
    for (int k = 0; k < replacement.count; ++k) {
      const Char* piece = UnitsOf<Char>(replacement.At(k).text);
      const int n = replacement.PortionLength(k);
      // Replacement portions beyond those of the search have no matched text to fill '?' from and
      // are added as they are.
      if ((r_.flags & kSearchQuestionMark) != 0 && k < searchPortions) {
        SearchUnits<Char>::MergeQuestionMarks(merged, piece, UnitsOf<Char>(match.At(k).text),
                                              text + match.At(k).found, n, MatchedUnits(match, k));
        r_.work.Append(merged);
      } else {
        AppendUnits(r_.work, piece, n);
      }
      // A replacement with more '*' than the search repeats the last gap. A search of a single
      // portion has no gap, so g is -1 and nothing is inserted.
      const int g = std::min(k, searchPortions - 2);
      if (k + 1 < replacement.count && g >= 0) {
        const int from = match.At(g).found + MatchedUnits(match, g);
        AppendUnits(r_.work, text + from, match.At(g + 1).found - from);
      }
    }
  }

  // Works in three passes: find the matches, build each replacement to have it confirmed and to
  // learn the final size, then build the new text. The text is not changed before the last pass,
  // so found positions stay valid and an early return leaves it as it was.
  int ReplaceWildcardMatches() {
    const int64_t keep = firstOnly_ ? 1 : r_.maxCount;
    // 64-bit, because skip plus a maxCount of 0x7fffffff would overflow an int.
    const int64_t wanted = std::max(r_.skip, 0) + keep;
    PtrVector<WildcardA_Occurrence> matches;
    for (int pos = r_.start; matches.count < wanted;) {
      WildcardA_Occurrence* match = matches.AppendDefault();
      if (SearchUnits<Char>::WildcardFind(Text(), Units(), search_, searchUnits_, pos, r_.flags, match) < 0) {
        // The slot was added before the search, so a failed search must take it away again.
        matches.RemoveLast();
        break;
      }
      pos = MatchEnd(*match);
    }
    const int skipped = std::min(std::max(r_.skip, 0), matches.count);
    // Skipped matches drop out of the list and so stay in the text unchanged, but they still enter
    // the count, as in WalkMatches.
    matches.RemoveFirstN(skipped);
    WildcardA_Occurrence replacement;
    SearchUnits<Char>::ParsePattern(replacement, UnitsOf<Char>(r_.replacement), replacementUnits_);
    int64_t newUnits = Units();
    for (int i = 0; i < matches.count;) {
      WildcardA_Occurrence& match = matches.At(i);
      BuildWildcardWork(match, replacement);
      if (Refuses(match.Start(), MatchLength(match))) {
        // The next match slides into index i, so i is not advanced.
        matches.RemoveAt(i);
        continue;
      }
      // The difference is negative when the replacement is shorter than its match.
      newUnits += UnitCount<Char>(r_.work) - MatchLength(match);
      ++i;
    }
    if (matches.count == 0) return Result(skipped, -1);
    if (newUnits * kUnit > kMaxTextBytes) return Result(0, -1);
    const int first = Rebuild(matches, replacement, static_cast<int>(newUnits));
    return Result(skipped + matches.count, first);
  }

  // The unchanged stretches and the built replacements in one new block; gives the
  // output position of the first replacement.
  int Rebuild(PtrVector<WildcardA_Occurrence>& matches, WildcardA_Occurrence& replacement, int newUnits) {
    // The new text is gathered apart from s_, because the found positions and the text between
    // them refer to the old content until the loop and the final tail are done.
    String result;
    result.ClearReserve(newUnits * kUnit);
    int from = 0;
    int first = -1;
    for (int i = 0; i < matches.count; ++i) {
      WildcardA_Occurrence& match = matches.At(i);
      AppendUnits(result, Text() + from, match.Start() - from);
      // Built a second time, since the confirming pass left only its last result in r_.work.
      BuildWildcardWork(match, replacement);
      // Taken before the append, so it is where the replacement starts in the new text.
      r_.lastPosition = UnitCount<Char>(result);
      if (first < 0) first = r_.lastPosition;
      result.Append(r_.work);
      from = MatchEnd(match);
    }
    AppendUnits(result, Text() + from, Units() - from);
    if (result.Length() == 0) {
      s_.Free();
    } else {
      s_.Take(result);
    }
    return first;
  }

  String& s_;
  ReplaceRequest& r_;
  const Char* search_;
  const int searchUnits_;
  const int replacementUnits_;
  int width_ = 0;
  bool firstOnly_ = false;
  bool backward_ = false;
};

// Both texts are copied into a local request before the engine runs, so they may point into s
// itself. A null or empty search leaves the request's search empty, and Run then reports no match;
// a null or empty replacement deletes the matches.
template <class Char>
int ReplaceWithRequest(String& s, const Char* search, int n, const Char* replacement, int m, uint32_t flags,
                       int start, int maxCount, int skip) {
  if (n == kMeasureLength) n = SearchUnits<Char>::Measure(search);
  if (m == kMeasureLength) m = SearchUnits<Char>::Measure(replacement);
  ReplaceRequest request;
  request.flags = flags;
  request.start = start;
  request.maxCount = maxCount;
  request.skip = skip;
  constexpr int kUnit = static_cast<int>(sizeof(Char));
  if (search != nullptr && n > 0) request.search.SetBytesExact(search, n * kUnit);
  if (replacement != nullptr && m > 0) request.replacement.SetBytesExact(replacement, m * kUnit);
  return ReplaceEngine<Char>(s, request).Run();
}

// Compares unit by unit without changing the length. Units that already equal the new one are
// counted too if they match.
template <class Char, class Upper> int ReplaceChar(Char* text, int n, Char from, Char to, bool exact, Upper upper) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (text[i] == from || (!exact && upper(text[i]) == upper(from))) {
      text[i] = to;
      ++count;
    }
  }
  return count;
}

}  // namespace

// The caller's own request is used, so lastPosition and the last built work can be read from it
// afterwards.
int String::ReplaceTextA(ReplaceRequest& request) { return ReplaceEngine<char>(*this, request).Run(); }

int String::ReplaceTextW(ReplaceRequest& request) { return ReplaceEngine<wchar_t>(*this, request).Run(); }

int String::ReplaceTextA(const char* search, const char* replacement, uint32_t flags, int start, int maxCount,
                         int skip) {
  return ReplaceTextA(search, kMeasureLength, replacement, kMeasureLength, flags, start, maxCount, skip);
}

// The replacement's stored length is passed on, so zero bytes inside it are kept.
int String::ReplaceTextA(const char* search, const String& replacement, uint32_t flags, int start, int maxCount,
                         int skip) {
  return ReplaceTextA(search, kMeasureLength, replacement.TextA(), replacement.Length(), flags, start, maxCount, skip);
}

int String::ReplaceTextA(const char* search, int n, const char* replacement, int m, uint32_t flags, int start,
                         int maxCount, int skip) {
  return ReplaceWithRequest(*this, search, n, replacement, m, flags, start, maxCount, skip);
}

// The byte has no terminator, so its length of 1 must be given; the largest int as maxCount means
// no practical limit.
int String::ReplaceTextWithCharA(const char* search, char byte, uint32_t flags, int start) {
  return ReplaceTextA(search, kMeasureLength, &byte, 1, flags, start, 0x7fffffff, 0);
}

int String::ReplaceTextW(const wchar_t* search, const wchar_t* replacement, uint32_t flags, int start, int maxCount,
                         int skip) {
  return ReplaceWithRequest(*this, search, kMeasureLength, replacement, kMeasureLength, flags, start, maxCount, skip);
}

int String::ReplaceTextW(const String& search, const String& replacement, uint32_t flags, int start, int maxCount,
                         int skip) {
  return ReplaceWithRequest(*this, search.TextW(), search.LengthW(), replacement.TextW(), replacement.LengthW(), flags,
                            start, maxCount, skip);
}

int String::ReplaceTextW(const wchar_t* search, const String& replacement, uint32_t flags, int start, int maxCount,
                         int skip) {
  return ReplaceWithRequest(*this, search, kMeasureLength, replacement.TextW(), replacement.LengthW(), flags, start,
                            maxCount, skip);
}

int String::ReplaceTextW(const String& search, const wchar_t* replacement, uint32_t flags, int start, int maxCount,
                         int skip) {
  return ReplaceWithRequest(*this, search.TextW(), search.LengthW(), replacement, kMeasureLength, flags, start,
                            maxCount, skip);
}

// Gives false without a change when the search text is absent; otherwise the result is that of
// Splice.
bool String::ReplaceFirstA(const char* search, const char* text) {
  const int p = FindTextA(search, kMeasureLength, 0, 0);
  if (p < 0) return false;
  return Splice(p, StrLenA(search), text, StrLenA(text));
}

bool String::ReplaceFirstW(const wchar_t* search, const wchar_t* text) {
  const int p = FindTextW(search, kMeasureLength, 0, 0);
  if (p < 0) return false;
  return ReplaceRangeW(p, StrLenW(search), text);
}

int String::ReplaceCharA(char from, char to, bool exact) {
  return ReplaceChar(data_, length_, from, to, exact, [](char c) { return ToUpperAscii(c); });
}

int String::ReplaceCharW(wchar_t from, wchar_t to, bool exact) {
  return ReplaceChar(CharPtrW(0), LengthW(), from, to, exact, [](wchar_t c) { return ToUpperW(c); });
}

int String::ReplaceCharByTextA(char byte, const char* text, uint32_t flags) {
  // Other flags are dropped, so a byte such as '*' or '?' is searched for as itself.
  const uint32_t findFlags = flags & (kSearchNoCase | kSearchSkipQuoted);
  const int n = StrLenA(text);
  int count = 0;
  // Stepping over the inserted text keeps it from being replaced again: with a replaced by "aa",
  // the text "aa" becomes "aaa" with p at 2, then "aaaa" with p at 4, and the count is 2. An empty
  // text leaves p where the removed byte was.
  for (int p = 0; (p = FindTextA(&byte, 1, p, findFlags)) >= 0; p += n) {
    Splice(p, 1, text, n);
    ++count;
  }
  return count;
}

int String::ReplaceTextByCharW(const wchar_t* text, wchar_t unit, uint32_t flags) {
  const int n = StrLenW(text);
  if (data_ == nullptr || n == 0) return 0;
  // An end-of-match answer would misplace the replacement.
  flags &= ~kSearchGiveEnd;
  const bool backward = (flags & kSearchBackward) != 0;
  // A set matches a single unit, so just that unit is replaced.
  const int width = (flags & kSearchCharSet) != 0 ? 1 : n;
  int count = 0;
  // LengthW() is the old length only for the start, as the text shrinks when width exceeds 1.
  // Forward, p steps over the one unit just written, so a unit that matches the search again
  // cannot loop; backward, the search goes on from p.
  for (int p = backward ? LengthW() : 0; (p = FindW(text, p, flags, n)) >= 0; p += backward ? 0 : 1) {
    ReplaceRangeWithCharW(p, width, unit);
    ++count;
  }
  return count;
}
