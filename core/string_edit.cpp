// String ensure operations, extraction (ranges, quoted parts, lines, tokens, runs), case changes and padding.
#include "core/string_buffer.h"

#include <algorithm>
#include <utility>

#include "core/string_units.h"

using namespace string_units;

namespace {

template <typename Char> constexpr Char kLineBreak[] = {'\r', '\n', '\r', '\n', 0};

template <typename Char> bool AppendLineBreaks(String& s, int breaks) {
  // The table holds two breaks, so breaks may be 0 to 2; a larger count would read past it. With 0
  // nothing is added and the answer is false.
  AppendUnits<Char>(s, kLineBreak<Char>, 2 * breaks);
  return breaks > 0;
}

template <typename Char> bool EnsureTrailingLineBreak(String& s) {
  const int n = Count<Char>(s);
  return n > 0 && !IsLineBreak(Text<Char>(s)[n - 1]) && AppendLineBreaks<Char>(s, 1);
}

template <typename Char> String CutRange(String& s, int index, int n) {
  const Range range = Clamp(index, n, Count<Char>(s));
  String cut = Units<Char>(s, range);
  DeleteUnits<Char>(s, range.start, range.count);
  return cut;
}

template <typename Char> bool MidTo(const String& s, String& target, int start, int n) {
  const Range range = Clamp(start, n, Count<Char>(s));
  // An empty range also empties target, so a caller who ignores the result finds no earlier
  // content there.
  if (range.count == 0) {
    target.Free();
    return false;
  }
  target = Units<Char>(s, range);
  return true;
}

template <typename Char> String CutQuoted(String& s, Char quote, int pos) {
  const Char* p = Text<Char>(s);
  const int n = Count<Char>(s);
  // An empty quoted part gives an empty result too, but it shortens s, while here s stays as it
  // was.
  if (pos < 0 || pos >= n || p[pos] != quote) return String();
  String quoted;
  int runStart = pos + 1;
  for (int i = pos + 1; i < n; ++i) {
    if (p[i] != quote) continue;
    // A doubled quote keeps one of its two; a single one closes.
    const bool doubled = i + 1 < n && p[i + 1] == quote;
    // In "a""b"c from 0, the pair at 2 adds a and one quote, and the run restarts at 4; the quote
    // at 5 closes, adds b and removes six units. The result is a"b and s keeps c.
    AppendUnits<Char>(quoted, p + runStart, i - runStart + (doubled ? 1 : 0));
    if (!doubled) {
      DeleteUnits<Char>(s, pos, i + 1 - pos);
      return quoted;
    }
    runStart = ++i + 1;
  }
  AppendUnits<Char>(quoted, p + runStart, n - runStart);
  DeleteUnits<Char>(s, pos, n - pos);
  return quoted;
}

template <typename Char> Char TakeFirstChar(String& s) {
  if (Count<Char>(s) == 0) return 0;
  const Char first = Text<Char>(s)[0];
  DeleteUnits<Char>(s, 0, 1);
  return first;
}

// The first line's length and its break's width (CR, LF, CR LF, LF CR or one zero).
template <typename Char> Range FirstLine(const String& s) {
  const Char* p = Text<Char>(s);
  const int n = Count<Char>(s);
  int end = 0;
  while (end < n && p[end] != 0 && !IsLineBreak(p[end])) ++end;
  if (end == n) return {n, 0};
  // Two different break units pair up: CR LF after three units gives {3, 2}, while LF LF gives a
  // width of 1 and leaves an empty line for the next call. A zero does not pair.
  const bool pair = IsLineBreak(p[end]) && end + 1 < n && IsLineBreak(p[end + 1]) && p[end + 1] != p[end];
  return {end, pair ? 2 : 1};
}

template <typename Char> String TakeFirstLine(String& s, bool withBreak) {
  const Range line = FirstLine<Char>(s);
  String taken = Units<Char>(s, {0, withBreak ? line.start + line.count : line.start});
  // The break goes even when it is not returned. In that case an empty result may be an empty line
  // or an empty string, so a loop must test the length.
  DeleteUnits<Char>(s, 0, line.start + line.count);
  return taken;
}

template <typename Char> bool CopyToBuffer(const String& s, Char* dst, int max) {
  if (dst == nullptr || max < 0) return false;
  const int n = std::min(max, Count<Char>(s));
  std::copy(Text<Char>(s), Text<Char>(s) + n, dst);
  // The terminator comes on top of max, so dst needs room for max + 1 units. Longer content is cut
  // and still gives true.
  dst[n] = 0;
  return true;
}

template <typename Char> int CountRun(const String& s, int& pos, Char c) {
  const Char* p = Text<Char>(s);
  const int n = Count<Char>(s);
  if (pos < 0 || pos >= n) return 0;
  const int start = pos;
  while (pos < n && p[pos] == c) ++pos;
  return pos - start;
}

}  // namespace

bool String::EnsureTrailingLineBreakA() { return EnsureTrailingLineBreak<char>(*this); }

bool String::EnsureTrailingLineBreakW() { return EnsureTrailingLineBreak<wchar_t>(*this); }

bool String::TerminateLineA() { return !EndsWithLineBreakA() && AppendLineBreaks<char>(*this, 1); }

bool String::EnsureTrailingBlankLineW() {
  if (LengthW() == 0) return false;
  // A blank line takes two breaks: text that ends with one gets one more, and with three the -1
  // becomes 0, so nothing is added and the result is false.
  return AppendLineBreaks<wchar_t>(*this, std::max(2 - CountTrailingLineBreaksW(), 0));
}

bool String::EnsureLeadingCharA(char byte) {
  if (length_ > 0 && data_[0] == byte) return false;
  return Splice(0, 0, &byte, 1);
}

bool String::EnsurePrefixW(const wchar_t* text, int max) {
  if (StartsWithW(text, max)) return false;
  return InsertW(text, 0);
}

bool String::EnsureSuffixW(const wchar_t* text, int max) {
  // An empty text fails EndsWithW, so it needs its own test to count as no change.
  if (EndsWithW(text, max) || StrIsEmptyW(text)) return false;
  AppendUnits<wchar_t>(*this, text, StrLenW(text));
  return true;
}

bool String::EnsureTrailingCharW(wchar_t unit) {
  // EndsWithCharW finds a unit of zero at the end of an empty string, hence the length test.
  if (LengthW() > 0 && EndsWithCharW(unit)) return false;
  AppendUnits<wchar_t>(*this, &unit, 1);
  return true;
}

bool String::EncloseW(wchar_t unit) {
  InsertUnits<wchar_t>(*this, 0, &unit, 1);
  AppendUnits<wchar_t>(*this, &unit, 1);
  return true;
}

bool String::EnsureEnclosedW(wchar_t unit) {
  // A single unit would count as both start and end; with this test a lone quote becomes three.
  if (LengthW() > 1 && StartsWithCharW(unit) && EndsWithCharW(unit)) return false;
  return EncloseW(unit);
}

String String::SubstrA(int start, int n) const { return Units<char>(*this, Clamp(start, n, length_)); }

String String::SubstrW(int start, int n) const { return Units<wchar_t>(*this, Clamp(start, n, LengthW())); }

bool String::MidToA(String& target, int start, int n) const { return MidTo<char>(*this, target, start, n); }

bool String::MidToW(String& target, int start, int n) const { return MidTo<wchar_t>(*this, target, start, n); }

String String::CutRangeA(int pos, int n) { return CutRange<char>(*this, pos, n); }

String String::CutRangeW(int index, int n) { return CutRange<wchar_t>(*this, index, n); }

String String::CutFromCharA(char byte) {
  const int at = FindCharA(byte, 0, 0);
  return at < 0 ? String() : CutRangeA(at, kMeasureLength);
}

String String::CutQuotedA(char quote, int pos) { return CutQuoted(*this, quote, pos); }

String String::CutQuotedW(wchar_t quote, int index) { return CutQuoted(*this, quote, index); }

String String::CutDoubleQuotedW(int index) { return CutQuotedW(L'"', index); }

char String::TakeFirstCharA() { return TakeFirstChar<char>(*this); }

wchar_t String::TakeFirstCharW() { return TakeFirstChar<wchar_t>(*this); }

String String::TakeFirstLineA() { return TakeFirstLine<char>(*this, false); }

String String::TakeFirstLineW() { return TakeFirstLine<wchar_t>(*this, false); }

String String::TakeFirstLineWithBreakA() { return TakeFirstLine<char>(*this, true); }

String String::TakeUntilCharW(wchar_t unit) {
  const int at = FindCharW(unit, 0, kTextLengthWhenAbsent);
  String taken = SubstrW(0, at);
  // For "key=value" and '=', at is 3: "key" is returned, four units go and "value" stays. Without
  // the unit, at is the length, and the min keeps the deletion from going past it.
  DeleteUnits<wchar_t>(*this, 0, std::min(at + 1, LengthW()));
  return taken;
}

bool String::CopyToBufferA(char* dst, int max) const { return CopyToBuffer(*this, dst, max); }

bool String::CopyToBufferW(wchar_t* dst, int max) const { return CopyToBuffer(*this, dst, max); }

bool String::CopyBytesTo(void* dst, int n) const {
  n = std::min(n, length_);
  if (dst == nullptr || n <= 0) return false;
  CopyBytes(dst, data_, n);
  return true;
}

bool String::ReadTokenA(int& pos, const char* delimiters, String* out, int flags) const {
  if (pos < 0 || pos >= length_) return false;
  int end = pos;
  while (end < length_ && !InSet(delimiters, data_[end]) && !((flags & kTokenStopAtZero) && data_[end] == 0)) ++end;
  if (out != nullptr) *out = SubstrA(pos, end - pos);
  // pos stays on the delimiter, so the caller must step over it; otherwise the next call yields an
  // empty token at the same place.
  pos = end;
  // A last token without delimiter is stored in out yet gives false: in "a,b", b ends at the
  // length. kTokenEndIsDelimiter makes that true, and the next call then fails on the first test.
  return end < length_ || (flags & kTokenEndIsDelimiter);
}

int String::CountRunA(int& pos, char byte) const { return CountRun(*this, pos, byte); }

int String::CountRunW(int& pos, wchar_t unit) const { return CountRun(*this, pos, unit); }

int String::CountSpaceRunA(int& pos) const {
  if (pos < 0 || pos >= length_) return 0;
  const int start = pos;
  while (pos < length_ && IsSpace(data_[pos])) ++pos;
  return pos - start;
}

int String::MakeLowerA() { return LowerAsciiA(data_, length_); }

int String::MakeUpperA() { return UpperAsciiA(data_, length_); }

int String::MakeLowerW() { return LowerW(MutableText<wchar_t>(*this), LengthW()); }

int String::MakeUpperW() { return UpperW(MutableText<wchar_t>(*this), StrNLenW(TextW(), LengthW())); }

bool String::PadW(int width, wchar_t unit, int flags) {
  const int units = LengthW();
  const int size = (flags & kPadCountChars) ? CountCharsW() : units;
  if (flags & kPadTruncate) {
    if (flags & kPadCountChars) TruncateToCharsW(width);
    else TruncateAtW(width);
  }
  // Where truncation shortened the text, size was above width, so missing is negative and units,
  // taken before the cut, is not used as a position. Otherwise missing is at most width and fits
  // an int.
  const int64_t missing = int64_t{width} - size;
  if (missing <= 0) return false;
  return ReplaceRangeWithFillW((flags & kPadAtStart) ? 0 : units, 0, unit, static_cast<int>(missing));
}
