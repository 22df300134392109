// String trimming, conditional removal and truncation, 8-bit and UTF-16.
#include "core/string_buffer.h"

#include <algorithm>

#include "core/string_units.h"

using namespace string_units;

namespace {

// Removes the leading (or trailing) run of units that accept holds for; gives its length.
template <typename Char, typename Accept> int TrimStart(String& s, Accept accept) {
  const Char* p = Text<Char>(s);
  const int n = Count<Char>(s);
  int run = 0;
  while (run < n && accept(p[run])) ++run;
  // The run is fully counted before the one deletion, because p and n describe the text as it was
  // before the edit.
  DeleteUnits<Char>(s, 0, run);
  return run;
}

template <typename Char, typename Accept> int TrimEnd(String& s, Accept accept) {
  const Char* p = Text<Char>(s);
  const int n = Count<Char>(s);
  int run = 0;
  while (run < n && accept(p[n - 1 - run])) ++run;
  // The run is measured from the end, so it starts at n - run; for "ab  " that is index 2 with two
  // units to delete.
  DeleteUnits<Char>(s, n - run, run);
  return run;
}

template <typename Char> bool IsBlank(Char c) { return IsSpace(c); }

// The two calls may run in either order, yet the sum is the same: on a text of three blanks
// whichever runs first removes 3 and the other 0.
template <typename Char> int TrimSpace(String& s) { return TrimStart<Char>(s, IsBlank<Char>) + TrimEnd<Char>(s, IsBlank<Char>); }

template <typename Char> int TrimStartChars(String& s, const Char* set) {
  return TrimStart<Char>(s, [set](Char c) { return InSet(set, c); });
}

template <typename Char> int TrimEndChars(String& s, const Char* set) {
  return TrimEnd<Char>(s, [set](Char c) { return InSet(set, c); });
}

// Both ends must match or nothing is removed. When open and close are the same character, a text
// of just that one character matches at both ends and becomes empty.
template <typename Char> bool StripEnclosing(String& s, Char open, Char close) {
  const Char* p = Text<Char>(s);
  const int n = Count<Char>(s);
  if (n == 0 || p[0] != open || p[n - 1] != close) return false;
  // The last unit goes first, while n - 1 is still its index. With n = 1 that already empties the
  // text, so the second deletion must not run.
  DeleteUnits<Char>(s, n - 1, 1);
  if (n > 1) DeleteUnits<Char>(s, 0, 1);
  return true;
}

// Blanks inside the quotes are trimmed too, but only after quotes were really stripped. Two
// blanks, then a quoted " a ", then two blanks are 9 units: the first trim leaves 5, stripping
// leaves 3, the second trim leaves 1, and the result is 8.
template <typename Char> int TrimAndUnquote(String& s) {
  const int before = Count<Char>(s);
  TrimSpace<Char>(s);
  if (StripEnclosing<Char>(s, '"', '"')) TrimSpace<Char>(s);
  return before - Count<Char>(s);
}

// Takes away at most one character, unlike the trims, which remove the whole run.
template <typename Char, typename Accept> bool RemoveEdgeCharIf(String& s, bool atEnd, Accept accept) {
  const int n = Count<Char>(s);
  if (n == 0) return false;
  const int index = atEnd ? n - 1 : 0;
  if (!accept(Text<Char>(s)[index])) return false;
  DeleteUnits<Char>(s, index, 1);
  return true;
}

template <typename Char> bool RemoveEdgeChar(String& s, bool atEnd, Char wanted) {
  return RemoveEdgeCharIf<Char>(s, atEnd, [wanted](Char c) { return c == wanted; });
}

// How a prefix or suffix is compared with n units of the text.
enum class Affix { kExact, kNoCase };

// The exact rule goes through UnitsEqual; without case the byte comparison is used, where 0 means
// equal.
bool AffixEquals(const char* a, const char* b, int n, Affix rule) {
  return rule == Affix::kExact ? UnitsEqual(a, b, n, true) : CompareBytesNoCase(a, b, n) == 0;
}

bool AffixEquals(const wchar_t* a, const wchar_t* b, int n, Affix rule) {
  return rule == Affix::kExact ? UnitsEqual(a, b, n, true) : StrEqualNoCaseNW(a, b, n);
}

// Compares the n units at the chosen edge and deletes them when they are equal. A null or empty
// text removes nothing and gives false. The text is not read again after the comparison, so it may
// be the very String being edited.
template <typename Char> bool RemoveAffix(String& s, const Char* text, int n, bool atEnd, Affix rule) {
  if (text == nullptr) return false;
  n = Measured(text, n);
  const int count = Count<Char>(s);
  // This keeps index at 0 or more and the comparison inside the text; a text longer than the
  // String cannot be its affix.
  if (n <= 0 || count < n) return false;
  const int index = atEnd ? count - n : 0;
  if (!AffixEquals(Text<Char>(s) + index, text, n, rule)) return false;
  DeleteUnits<Char>(s, index, n);
  return true;
}

// The length comes from the String itself, not from a terminator, and is counted in the units that
// wide selects.
bool RemovePrefixOf(String& s, const String& text, Affix rule, bool wide) {
  if (wide) return RemoveAffix(s, text.TextW(), text.LengthW(), false, rule);
  return RemoveAffix(s, text.TextA(), text.Length(), false, rule);
}

bool RemoveSuffixOf(String& s, const String& text, Affix rule, bool wide) {
  if (wide) return RemoveAffix(s, text.TextW(), text.LengthW(), true, rule);
  return RemoveAffix(s, text.TextA(), text.Length(), true, rule);
}

// Keeps the text before index when index lies inside it.
template <typename Char> bool CutAt(String& s, int index) {
  const int n = Count<Char>(s);
  // Callers hand over search results unchecked: a miss of -1 or of n is refused here and leaves
  // the text as it was. Index 0 is valid and empties a text that has any units.
  if (index < 0 || index >= n) return false;
  DeleteUnits<Char>(s, index, n - index);
  return true;
}

template <typename Char> bool TruncateAtChar(String& s, Char c) {
  const Char* p = Text<Char>(s);
  const int n = Count<Char>(s);
  // When c is absent, std::find gives p + n, so the index is n and CutAt refuses it.
  return CutAt<Char>(s, static_cast<int>(std::find(p, p + n, c) - p));
}

template <typename Char> bool CutAfterLastChar(String& s, Char c) {
  const Char* p = Text<Char>(s);
  int i = Count<Char>(s) - 1;
  while (i >= 0 && p[i] != c) --i;
  // The found character itself stays: "a/b/c" with '/' has i = 3 and is cut at 4 to "a/b/". If it
  // already ends the text, i + 1 equals n and the result is false, since nothing was cut.
  return i >= 0 && CutAt<Char>(s, i + 1);
}

// Where a scan of RemoveChars goes on after a quoted part that opens (or, backwards,
// closes) at i: past its other quote, or past the text's edge when there is none.
template <typename Char> int PastQuotedPart(const Char* p, int n, int i, int step) {
  for (int j = i + step; j >= 0 && j < n; j += step) {
    if (p[j] == '"') return j + step;
  }
  return step > 0 ? n : -1;
}

// The case rule decides membership first, then kRemoveNotInSet inverts the answer. A zero
// character is in no set without case, so the inverted test selects it.
template <typename Char> bool IsSelected(const Char* set, Char c, int flags) {
  const bool inSet = (flags & String::kTextNoCase) ? InSetNoCase(set, c) : InSet(set, c);
  return (flags & String::kRemoveNotInSet) ? !inSet : inSet;
}

// Each character's fate depends only on itself and the quoted parts, never on earlier
// removals, so the kept characters are moved together in one pass and the gap they
// leave is deleted once.
template <typename Char> int RemoveChars(String& s, const Char* set, int start, int flags) {
  const int n = Count<Char>(s);
  if (set == nullptr || n == 0) return 0;
  Char* p = MutableText<Char>(s);
  const bool backwards = flags & String::kRemoveBackwards;
  const int step = backwards ? -1 : 1;
  // A start beyond the near edge is pulled to it: below 0 becomes 0 forwards, and above n - 1
  // becomes n - 1 backwards. A start beyond the far edge leaves nothing to walk, and the next
  // check returns 0.
  int i = backwards ? std::min(start, n - 1) : std::max(start, 0);
  if (i < 0 || i >= n) return 0;
  int kept = i;  // where the next kept character goes
  int removed = 0;
  // Kept characters are packed towards the side the walk started from. The write position never
  // gets ahead of the read position, so no character is overwritten before it has been read.
  auto keep = [&](int from) {
    p[kept] = p[from];
    kept += step;
  };
  bool stopped = false;
  for (; i >= 0 && i < n && !stopped; i += step) {
    if ((flags & String::kTextSkipQuoted) && p[i] == '"') {
      const int past = PastQuotedPart(p, n, i, step);
      for (; i != past; i += step) keep(i);
      // One step back, because the loop's own step follows and would otherwise skip the character
      // after the quoted part.
      i -= step;
      continue;
    }
    if (IsSelected(set, p[i], flags)) {
      ++removed;
      // The rest of the text is then kept by the loop below.
      stopped = flags & String::kRemoveFirstOnly;
      continue;
    }
    keep(i);
    // The first unselected character ends the removal, which limits it to the run at the start of
    // the walk.
    stopped = flags & String::kRemoveWhileSelected;
  }
  // After an early stop the remaining characters must still be moved over the gap, or the deletion
  // below would take the wrong ones.
  for (; i >= 0 && i < n; i += step) keep(i);
  // The gap lies at the edge where the walk ends. "a-b-c" without '-' becomes "abc" at 0 to 2
  // going forwards, with kept = 3 and two units deleted from there; going backwards it lies at 2
  // to 4, with kept = 1 and two units deleted from 0.
  if (backwards) DeleteUnits<Char>(s, 0, kept + 1);
  else DeleteUnits<Char>(s, kept, n - kept);
  return removed;
}

}  // namespace

int String::TrimStartSpaceA() { return TrimStart<char>(*this, IsBlank<char>); }

int String::TrimStartSpaceW() { return TrimStart<wchar_t>(*this, IsBlank<wchar_t>); }

int String::TrimEndSpaceA() { return TrimEnd<char>(*this, IsBlank<char>); }

int String::TrimEndSpaceW() { return TrimEnd<wchar_t>(*this, IsBlank<wchar_t>); }

int String::TrimSpaceA() { return TrimSpace<char>(*this); }

int String::TrimSpaceW() { return TrimSpace<wchar_t>(*this); }

// Char is deduced from the set's type, so the A and W members reach the same template without
// naming it.
int String::TrimStartCharsA(const char* set) { return TrimStartChars(*this, set); }

int String::TrimStartCharsW(const wchar_t* set) { return TrimStartChars(*this, set); }

int String::TrimEndCharsA(const char* set) { return TrimEndChars(*this, set); }

int String::TrimEndCharsW(const wchar_t* set) { return TrimEndChars(*this, set); }

int String::TrimStartCharA(char byte) {
  return TrimStart<char>(*this, [byte](char c) { return c == byte; });
}

int String::TrimEndCharW(wchar_t unit) {
  return TrimEnd<wchar_t>(*this, [unit](wchar_t c) { return c == unit; });
}

int String::TrimAndUnquoteA() { return TrimAndUnquote<char>(*this); }

int String::TrimAndUnquoteW() { return TrimAndUnquote<wchar_t>(*this); }

bool String::RemoveLeadingCharA(char byte) { return RemoveEdgeChar(*this, false, byte); }

bool String::RemoveLeadingCharW(wchar_t unit) { return RemoveEdgeChar(*this, false, unit); }

bool String::RemoveTrailingCharA(char byte) { return RemoveEdgeChar(*this, true, byte); }

bool String::RemoveTrailingCharW(wchar_t unit) { return RemoveEdgeChar(*this, true, unit); }

bool String::RemoveLeadingCharInSetW(const wchar_t* set) {
  return RemoveEdgeCharIf<wchar_t>(*this, false, [set](wchar_t c) { return InSet(set, c); });
}

bool String::RemovePrefixA(const char* text, int n) { return RemoveAffix(*this, text, n, false, Affix::kExact); }

bool String::RemovePrefixW(const wchar_t* text, int n) { return RemoveAffix(*this, text, n, false, Affix::kExact); }

bool String::RemovePrefixNoCaseA(const char* text, int n) { return RemoveAffix(*this, text, n, false, Affix::kNoCase); }

// This overload uses the length stored in the String, so a zero byte inside the prefix takes part
// in the comparison.
bool String::RemovePrefixNoCaseA(const String& text) { return RemovePrefixOf(*this, text, Affix::kNoCase, false); }

bool String::RemovePrefixNoCaseW(const wchar_t* text, int n) {
  return RemoveAffix(*this, text, n, false, Affix::kNoCase);
}

bool String::RemovePrefixNoCaseW(const String& text) { return RemovePrefixOf(*this, text, Affix::kNoCase, true); }

bool String::RemoveSuffixA(const char* text, int n) { return RemoveAffix(*this, text, n, true, Affix::kExact); }

bool String::RemoveSuffixA(const String& text) { return RemoveSuffixOf(*this, text, Affix::kExact, false); }

bool String::RemoveSuffixNoCaseA(const char* text, int n) { return RemoveAffix(*this, text, n, true, Affix::kNoCase); }

bool String::RemoveSuffixNoCaseA(const String& text) { return RemoveSuffixOf(*this, text, Affix::kNoCase, false); }

bool String::RemoveSuffixW(const wchar_t* text, int n) { return RemoveAffix(*this, text, n, true, Affix::kExact); }

bool String::RemoveSuffixW(const String& text) { return RemoveSuffixOf(*this, text, Affix::kExact, true); }

bool String::RemoveSuffixNoCaseW(const wchar_t* text, int n) {
  return RemoveAffix(*this, text, n, true, Affix::kNoCase);
}

bool String::RemoveSuffixNoCaseW(const String& text) { return RemoveSuffixOf(*this, text, Affix::kNoCase, true); }

bool String::StripEnclosingCharA(char byte) { return StripEnclosing<char>(*this, byte, byte); }

bool String::StripEnclosingCharW(wchar_t unit) { return StripEnclosing<wchar_t>(*this, unit, unit); }

bool String::StripEnclosingCharsA(char open, char close) { return StripEnclosing<char>(*this, open, close); }

// The found character goes as well, hence at + 1. The -1 tells "not found" apart from a removal.
int String::RemoveThroughCharA(char byte) {
  const int at = FindCharA(byte, 0, 0);
  if (at < 0) return -1;
  return RemoveFirstA(at + 1);
}

int String::RemoveThroughLastCharA(char byte) {
  const int at = FindCharBackA(byte, kMeasureLength, 0);
  if (at < 0) return -1;
  return RemoveFirstA(at + 1);
}

// The found character stays at the front. A result of 0 means it was there already, so nothing had
// to be removed.
int String::RemoveBeforeLastOfA(const char* set) {
  const int at = FindLastOfA(set, kMeasureLength);
  if (at > 0) RemoveFirstA(at);
  return at;
}

int String::RemoveFirstLineA() {
  const int end = FindLineEndA(0, 0);
  return end > 0 ? RemoveFirstA(end) : 0;
}

// Clamp pulls start and count into the text, so a negative or too large value narrows the range
// instead of failing.
int String::RemoveCharA(char byte, int start, int count) {
  const Range range = Clamp(start, count, length_);
  char* p = data_ + range.start;
  // std::remove only packs the kept bytes at the front of the range; the length is unchanged until
  // Splice deletes the leftover. For 'x' in "xaxbx" with range 0 to 2, end is at 1 and removed is
  // 2, which gives "abx".
  char* end = std::remove(p, p + range.count, byte);
  const int removed = static_cast<int>(p + range.count - end);
  Splice(static_cast<int>(end - data_), removed, nullptr, 0);
  return removed;
}

int String::RemoveCharsA(const char* set, int start, int flags) { return RemoveChars(*this, set, start, flags); }

int String::RemoveCharsW(const wchar_t* set, int start, int flags) { return RemoveChars(*this, set, start, flags); }

bool String::TruncateAtCharA(char byte) { return TruncateAtChar(*this, byte); }

bool String::TruncateAtCharW(wchar_t unit) { return TruncateAtChar(*this, unit); }

// A negative search result passes straight into CutAt, which leaves the text whole and gives
// false.
bool String::TruncateAtAnyOfA(const char* set) { return CutAt<char>(*this, FindAnyOfA(set, 0)); }

bool String::TruncateAtSpaceA() { return CutAt<char>(*this, FindAnyOfA(" \t\r\n", 0)); }

bool String::CutAfterLastCharA(char byte) { return CutAfterLastChar(*this, byte); }

bool String::CutAfterLastCharW(wchar_t unit) { return CutAfterLastChar(*this, unit); }

bool String::TruncateAtW(int index) {
  // 2 x index must not wrap into a position inside the text.
  if (index < 0 || index > INT32_MAX / 2) return false;
  return CutAt<wchar_t>(*this, index);
}

// Counts characters, not units: a combining mark belongs to the character before it and is not
// counted.
bool String::TruncateToCharsW(int n) {
  const wchar_t* p = TextW();
  const int units = LengthW();
  // There are never more characters than units, so a text this short needs no counting.
  if (units <= n) return false;
  int counted = 0;
  for (int i = 0; i < units; ++i) {
    if (IsCombiningMark(p[i])) continue;
    // The cut waits for the next unit that is not a mark, so the last kept character keeps its
    // marks. For 'e', U+0301, 'a' with n = 1 the cut is at index 2, not 1.
    if (counted == n) return CutAt<wchar_t>(*this, i);
    ++counted;
  }
  return false;
}
