// The String text families' shared walkers: a String seen as 8-bit or UTF-16 units, one body over both.
#pragma once
#include <algorithm>

#include "core/char_classes.h"
#include "core/cstring.h"
#include "core/string_buffer.h"

namespace string_units {

template <typename Char> const Char* Text(const String& s);
template <> inline const char* Text<char>(const String& s) { return s.TextA(); }
template <> inline const wchar_t* Text<wchar_t>(const String& s) { return s.TextW(); }

// The String's own block as units; null without buffer.
template <typename Char> Char* MutableText(String& s) { return reinterpret_cast<Char*>(s.Data()); }

template <typename Char> int Count(const String& s) { return s.Length() / static_cast<int>(sizeof(Char)); }

inline int Measure(const char* text) { return StrLenA(text); }
inline int Measure(const wchar_t* text) { return StrLenW(text); }

// n = kMeasureLength measures the text; a null text has no units.
template <typename Char> int Measured(const Char* text, int n) {
  if (text == nullptr) return 0;
  return n == kMeasureLength ? Measure(text) : n;
}

inline bool InSet(const char* set, char c) { return StrHasCharA(set, c); }
inline bool InSet(const wchar_t* set, wchar_t c) { return StrHasCharW(set, c); }

// A zero character is in no set, though StrChrNoCase finds the set's terminator for it.
inline bool InSetNoCase(const char* set, char c) { return c != 0 && StrChrNoCaseA(set, c) != nullptr; }
inline bool InSetNoCase(const wchar_t* set, wchar_t c) { return c != 0 && StrChrNoCaseW(set, c) != nullptr; }

// The case-folded form single-character comparisons without case use.
inline int Upper(char c) { return ToUpperAscii(static_cast<unsigned char>(c)); }
inline int Upper(wchar_t c) { return ToUpperW(c); }

// The value a predicate of one character sees.
inline int Value(char c) { return static_cast<unsigned char>(c); }
inline int Value(wchar_t c) { return c; }

// n units equal, exactly or without case (the ASCII letters for 8-bit text, CompareStringW
// for UTF-16); true for n <= 0.
bool UnitsEqual(const char* a, const char* b, int n, bool exact);
bool UnitsEqual(const wchar_t* a, const wchar_t* b, int n, bool exact);

// Edits counted in units; the callers keep index and count inside the text.
template <typename Char> void DeleteUnits(String& s, int index, int count) {
  constexpr int kSize = sizeof(Char);
  s.Splice(index * kSize, count * kSize, nullptr, 0);
}

template <typename Char> void InsertUnits(String& s, int index, const Char* text, int n) {
  constexpr int kSize = sizeof(Char);
  s.Splice(index * kSize, 0, text, n * kSize);
}

template <typename Char> void AppendUnits(String& s, const Char* text, int n) {
  InsertUnits(s, Count<Char>(s), text, n);
}

// A range clamped to a text of total units: start at least 0, count at most what remains.
struct Range {
  int start;
  int count;
};

inline Range Clamp(int start, int count, int total) {
  start = std::clamp(start, 0, total);
  return {start, std::clamp(count, 0, total - start)};
}

// A new String of n units from p (p may lie in any String).
template <typename Char> String FromUnits(const Char* p, int n) {
  return String(p, n * static_cast<int>(sizeof(Char)));
}

template <typename Char> String Units(const String& s, Range range) {
  return FromUnits(Text<Char>(s) + range.start, range.count);
}

}  // namespace string_units
