// The unit-type pieces of the search engines: how 8-bit and UTF-16 characters compare, and the match tests.
#pragma once
#include <cstdint>

#include "core/char_classes.h"
#include "core/cstring.h"
#include "core/text_search.h"

template <class Char> struct SearchUnits;

// 8-bit text: bytes, ASCII folding through _strnicmp, high letters by flag.
template <> struct SearchUnits<char> {
  static int Measure(const char* s) { return StrLenA(s); }
  static int WildcardFind(const char* text, int length, const char* pattern, int n, int start, uint32_t flags,
                          WildcardA_Occurrence* occurrence) {
    return WildcardFindA(text, length, pattern, n, start, flags, occurrence);
  }
  static int Find(const char* text, int length, const char* pattern, int n, int start, uint32_t flags) {
    return FindInTextA(text, length, pattern, n, start, flags);
  }
  static bool HasLineBreak(const char* p, int n) { return HasLineBreakA(p, n); }
  static void ParsePattern(WildcardA_Occurrence& occurrence, const char* pattern, int n) {
    occurrence.ParsePatternA(pattern, n);
  }
  static void MergeQuestionMarks(String& destination, const char* replacement, const char* pattern,
                                 const char* matched, int n, int patternLength) {
    MergeQuestionMarksA(destination, replacement, pattern, matched, n, patternLength);
  }
  static bool Equal(const char* text, const char* pattern, int n, uint32_t flags) {
    if ((flags & kSearchQuestionMark) != 0) {
      return ((flags & kSearchNoCase) != 0 ? CompareWildNoCaseA(text, pattern, n) : CompareWildA(text, pattern, n)) == 0;
    }
    if ((flags & kSearchNoCase) != 0) return CompareBytesNoCase(text, pattern, n) == 0;
    return CompareBytes(text, pattern, n) == 0;
  }
  // The form in which a set member and a text character are compared without case.
  static int Fold(char c) { return ToUpperAscii(c); }
  static bool IsWordChar(char c, uint32_t flags) { return IsWordCharA(c, (flags & kSearchHighIsLetter) != 0); }
};

// UTF-16 text: units, CompareStringW without case, sets folded as StrChrNoCaseW does.
template <> struct SearchUnits<wchar_t> {
  static int Measure(const wchar_t* s) { return StrLenW(s); }
  static int WildcardFind(const wchar_t* text, int length, const wchar_t* pattern, int n, int start,
                          uint32_t flags, WildcardA_Occurrence* occurrence) {
    return WildcardFindW(text, length, pattern, n, start, flags, occurrence);
  }
  static int Find(const wchar_t* text, int length, const wchar_t* pattern, int n, int start, uint32_t flags) {
    return FindInTextW(text, length, pattern, n, start, flags);
  }
  static bool HasLineBreak(const wchar_t* p, int n) { return HasLineBreakW(p, n); }
  static void ParsePattern(WildcardA_Occurrence& occurrence, const wchar_t* pattern, int n) {
    occurrence.ParsePatternW(pattern, n);
  }
  static void MergeQuestionMarks(String& destination, const wchar_t* replacement, const wchar_t* pattern,
                                 const wchar_t* matched, int n, int patternLength) {
    MergeQuestionMarksW(destination, replacement, pattern, matched, n, patternLength);
  }
  static bool Equal(const wchar_t* text, const wchar_t* pattern, int n, uint32_t flags) {
    if ((flags & kSearchQuestionMark) != 0) {
      return ((flags & kSearchNoCase) != 0 ? CompareWildNoCaseW(text, pattern, n) : CompareWildW(text, pattern, n)) == 0;
    }
    if ((flags & kSearchNoCase) != 0) return CompareNoCaseW(text, pattern, n) == 0;
    return CompareW(text, pattern, n) == 0;
  }
  static int Fold(wchar_t c) { return ToLowerW(c); }
  static bool IsWordChar(wchar_t c, uint32_t) { return IsWordCharW(c); }
};

// A text of known length with the search start as given, for the tests that refuse a match.
template <class Char> struct SearchText {
  const Char* text;
  int length;
  int givenStart;
  bool backward;
};

// Only spaces and tabs from 'from' down to 'to' (inclusive), or up to a line break.
template <class Char> bool OnlyBlanksBack(const Char* text, int from, int to) {
  for (int i = from; i >= to; --i) {
    if (IsLineBreak(text[i])) return true;
    if (text[i] != ' ' && text[i] != '\t') return false;
  }
  return true;
}

template <class Char> bool OnlyBlanksForward(const Char* text, int from, int length) {
  for (int i = from; i < length; ++i) {
    if (IsLineBreak(text[i])) return true;
    if (text[i] != ' ' && text[i] != '\t') return false;
  }
  return true;
}

// The whole-word and line-anchor tests of a match [start, end).
template <class Char> bool IsMatchRefused(const SearchText<Char>& t, int start, int end, uint32_t flags) {
  if ((flags & kSearchWholeWord) != 0) {
    if (start > 0 && SearchUnits<Char>::IsWordChar(t.text[start - 1], flags)) return true;
    if (end < t.length && SearchUnits<Char>::IsWordChar(t.text[end], flags)) return true;
  }
  if ((flags & (kSearchLineStart | kSearchWholeLine)) != 0) {
    // A backward search starts after its matches, so their lines are bounded by the text start.
    int lineFloor = t.backward || t.givenStart < 0 ? 0 : t.givenStart;
    if (!OnlyBlanksBack(t.text, start - 1, lineFloor)) return true;
  }
  if ((flags & (kSearchLineEnd | kSearchWholeLine)) != 0 && !OnlyBlanksForward(t.text, end, t.length)) return true;
  return false;
}
