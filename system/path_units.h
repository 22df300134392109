// One body for the 8-bit and UTF-16 path operations: the String access each unit type needs.
#pragma once
#include "core/cstring.h"
#include "core/string_buffer.h"

namespace path_units {

// Overloads that let one template body work on 8-bit and UTF-16 text. Where the arguments don't
// show the unit type, callers pass Char() as a last argument; its value is ignored and only its
// type picks the overload. Lengths and positions are in units of that type, so the two kinds must
// not be mixed on one String.
inline const char* Text(const String& s, char) { return s.TextA(); }
inline const wchar_t* Text(const String& s, wchar_t) { return s.TextW(); }
inline int Count(const String& s, char) { return s.Length(); }
inline int Count(const String& s, wchar_t) { return s.LengthW(); }
inline int Measure(const char* text) { return StrLenA(text); }
inline int Measure(const wchar_t* text) { return StrLenW(text); }
inline void Assign(String& s, const char* text, int n) { s.AssignBytes(text, n); }
inline void Assign(String& s, const wchar_t* text, int n) { s.AssignW(text, n); }
inline void AppendUnits(String& s, const char* text, int n) { s.AppendBytes(text, n); }
inline void AppendUnits(String& s, const wchar_t* text, int n) { s.AppendW(text, n); }
inline void AppendUnit(String& s, char c) { s.AppendCharA(c); }
inline void AppendUnit(String& s, wchar_t c) { s.AppendCharW(c); }
inline void Keep(String& s, int start, int n, char) { s.KeepRangeA(start, n); }
inline void Keep(String& s, int start, int n, wchar_t) { s.KeepRangeW(start, n); }
inline void TrimBlanks(String& s, char) { s.TrimSpaceA(); }
inline void TrimBlanks(String& s, wchar_t) { s.TrimSpaceW(); }

// Copies the units from start up to, but not including, end; an empty or reversed range gives an
// empty String.
template <class Char>
String Range(const Char* text, int start, int end) {
  String out;
  if (end > start) Assign(out, text + start, end - start);
  return out;
}

}  // namespace path_units
