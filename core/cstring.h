// Null-safe primitives on raw buffers and on NUL-terminated 8-bit and UTF-16 strings.
#pragma once
#include <cstdarg>
#include <cstdint>

// A length argument of this value means: measure the NUL-terminated text.
constexpr int kMeasureLength = 0x7fffffff;

class String;
template <class T> class Collection;

// Throughout: a null string reads as empty, a count of zero or less does nothing, and
// n counts bytes for the 8-bit and byte forms and units for the W forms.

// Buffers. A null pointer or n <= 0 does nothing.
void CopyBytes(void* dst, const void* src, int n);
void MoveBytes(void* dst, const void* src, int n);  // the ranges may overlap
void FillBytes(void* p, int n, int value);
void CopyUnitsW(wchar_t* dst, const wchar_t* src, int n);
void MoveUnitsW(wchar_t* dst, const wchar_t* src, int n);  // the ranges may overlap
void FillUnitsW(wchar_t* p, int n, wchar_t value);
// Copies n units with the two bytes of each exchanged; dst may be src.
void SwapBytesW(wchar_t* dst, const wchar_t* src, int n);
// Exchanges the byte at a with the byte at b.
void SwapTwoBytes(void* a, void* b);
// Byte i becomes unit i with a zero high byte / unit i becomes its low byte. Both work
// in place (dst the same address as src), as the String width conversions need.
void WidenBytes(const void* src, wchar_t* dst, int n);
void NarrowUnits(const wchar_t* src, void* dst, int n);
// The big-endian value at byte offset pos; 0 for a null p.
uint32_t ReadU32BE(const void* p, int pos);
uint16_t ReadU16BE(const void* p, int pos);

// Comparisons give negative, 0 or positive (the -1/0/1 forms say so).
// memcmp; 0 when n <= 0 or a pointer is null.
int CompareBytes(const void* a, const void* b, int n);
// The C runtime's _strnicmp, which stops at a zero byte; 0 when n <= 0 or a pointer is null.
int CompareBytesNoCase(const void* a, const void* b, int n);
// Units as unsigned values: -1, 0 or 1. Both null 0, a null -1, b null 1, then n <= 0 0.
// n = kMeasureLength compares up to the common terminator.
int CompareW(const wchar_t* a, const wchar_t* b, int n);
// CompareStringW (invariant locale, NORM_IGNORECASE | SORT_STRINGSORT) of n units each:
// -1, 0 or 1, and -2 when CompareStringW fails. The null and n rules of CompareW.
int CompareNoCaseW(const wchar_t* a, const wchar_t* b, int n);
// Exactly n characters, the terminator included as an ordinary one; a '?' in the pattern
// matches any character. The first difference decides: -1 when the text's character is
// smaller, 1 when larger; 8-bit characters compare as signed bytes, units as unsigned.
// The NoCase forms compare the ToUpperAscii / ToUpperW forms. A null text or pattern
// takes the null rules of CompareW.
int CompareWildA(const char* text, const char* pattern, int n);
int CompareWildNoCaseA(const char* text, const char* pattern, int n);
int CompareWildW(const wchar_t* text, const wchar_t* pattern, int n);
int CompareWildNoCaseW(const wchar_t* text, const wchar_t* pattern, int n);
// Signed 32-bit elements: -1, 0 or 1; 0 when a pointer is null.
int CompareInt32Arrays(const int32_t* a, const int32_t* b, int n);

// Searches in buffers; n = kMeasureLength measures where noted.
// A CR or LF among the first n characters (n may measure).
bool HasLineBreakA(const char* p, int n);
bool HasLineBreakW(const wchar_t* p, int n);
// Index of the first occurrence among n bytes / units, -1 when none.
int FindByteInBuffer(const void* p, int n, int byte);
int FindUnitInBuffer(const wchar_t* p, int n, wchar_t unit);
// Index of the first of n bytes that is in the set (n may measure), -1 when none.
int FindAnyOfInBufferA(const char* p, int n, const char* set);
// The first occurrence of m units of text within n units of p (either may measure),
// compared unit by unit or, when not exact, with CompareStringW without case; null
// when none, or when n or m is 0 or less.
const wchar_t* FindTextInBufferW(const wchar_t* p, int n, const wchar_t* text, int m, bool exact);

// Lengths and simple tests.
int StrLenA(const char* s);
int StrLenW(const wchar_t* s);
// n, or the text's own length when n is kMeasureLength.
int MeasuredLength(const char* s, int n);
int MeasuredLength(const wchar_t* s, int n);
// The length, at most max; 0 when max <= 0. Reads no further than max characters.
int StrNLenA(const char* s, int max);
int StrNLenW(const wchar_t* s, int max);
bool StrIsEmptyA(const char* s);
bool StrIsEmptyW(const wchar_t* s);
// Null, empty, or only blanks (space, tab, CR, LF).
bool StrIsBlankA(const char* s);
bool StrIsBlankW(const wchar_t* s);
// The last character; 0 for a null or empty string.
char StrLastCharA(const char* s);
wchar_t StrLastCharW(const wchar_t* s);

// Characters. As strchr, c = 0 finds the terminator; a null string finds nothing.
const char* StrChrA(const char* s, int c);
const wchar_t* StrChrW(const wchar_t* s, int c);
// For an ASCII letter c, the first character whose ToUpperAscii form equals c's; for
// any other c as StrChrA.
const char* StrChrNoCaseA(const char* s, int c);
// The first unit whose ToLowerW form equals c's.
const wchar_t* StrChrNoCaseW(const wchar_t* s, int c);
const char* StrRChrA(const char* s, int c);
const wchar_t* StrRChrW(const wchar_t* s, int c);
// The same as indexes; -1 when absent.
int StrIndexOfCharA(const char* s, int c);
int StrIndexOfCharW(const wchar_t* s, int c);
int StrLastIndexOfCharA(const char* s, int c);
int StrLastIndexOfCharW(const wchar_t* s, int c);
// c is in the set; false for a null set and for c = 0.
bool StrHasCharA(const char* set, int c);
bool StrHasCharW(const wchar_t* set, int c);
// Some character of s is in the set; false when either is null.
bool StrHasAnyOfA(const char* s, const char* set);
bool StrHasAnyOfW(const wchar_t* s, const wchar_t* set);
// Some character of s is a blank.
bool StrHasSpaceA(const char* s);
// The first character of s that is in the set: pointer / index; null / -1 when either
// is null or empty, or none is.
const char* StrPBrkA(const char* s, const char* set);
int StrIndexOfAnyA(const char* s, const char* set);

// Substrings. An empty text is never found.
// The first occurrence of text: exact bytes, or without case through _strnicmp.
const char* StrFindA(const char* s, const char* text, bool exact);
const wchar_t* StrFindW(const wchar_t* s, const wchar_t* text);
bool StrContainsA(const char* s, const char* text);
bool StrContainsNoCaseA(const char* s, const char* text);
bool StrContainsW(const wchar_t* s, const wchar_t* text);
// False for an empty prefix or a shorter s.
bool StrStartsWithA(const char* s, const char* prefix);
bool StrStartsWithNoCaseA(const char* s, const char* prefix);
bool StrStartsWithW(const wchar_t* s, const wchar_t* prefix);

// Equality and order; null equals empty.
bool StrEqualW(const wchar_t* a, const wchar_t* b);
// The first n units are equal (as wcsncmp); true when n <= 0.
bool StrEqualNW(const wchar_t* a, const wchar_t* b, int n);
// _stricmp equality.
bool StrEqualNoCaseA(const char* a, const char* b);
// CompareStringW (invariant locale, NORM_IGNORECASE | SORT_STRINGSORT) of the whole strings.
bool StrEqualNoCaseW(const wchar_t* a, const wchar_t* b);
// _wcsnicmp over n units; true when n <= 0.
bool StrEqualNoCaseNW(const wchar_t* a, const wchar_t* b, int n);
// _stricmp. A null a gives -1 when b is not empty, else 0; a null b gives 1 when a is
// not empty, else 0.
int StrCompareNoCaseA(const char* a, const char* b);

// Copies at most n characters and a terminator right after them, so dst holds n + 1;
// the bytes after the terminator are left as they were. A null or empty source or
// n <= 0 leaves dst empty; a null dst does nothing.
void StrCopyNA(char* dst, const char* src, int n);
// The same for units, but a null dst or a null src does nothing.
void StrCopyNW(wchar_t* dst, const wchar_t* src, int n);

// Cursors and lines.
// Moves *cursor past blanks; gives the number skipped (0 for a null cursor).
int StrSkipSpaceA(const char** cursor);
int StrSkipSpaceW(const wchar_t** cursor);
// The position after the first line break (CR LF and LF CR count as one), or the
// terminator when there is none; null for a null s.
const char* StrNextLineA(const char* s);
const wchar_t* StrNextLineW(const wchar_t* s);
// The first / last / first or last unit is a blank.
bool StrStartsWithSpaceW(const wchar_t* s);
bool StrEndsWithSpaceW(const wchar_t* s);
bool StrHasEdgeSpaceW(const wchar_t* s);
// before = the text before the last c, after = the text after it. False, both left as
// they were, when s has no c (c = 0 is never found).
// Adds every part of s between occurrences of the byte c, empty parts included, to parts;
// gives the number of parts (0 for a null or empty s).
int StrSplitA(const char* s, int c, Collection<String>& parts);
bool StrSplitAtLastCharA(const char* s, int c, String& before, String& after);

// Flags of FindValueAfterKeyA.
constexpr int kFindKeyNoCase = 1;        // the key is found without case
constexpr int kFindValueOnNextLine = 2;  // the value begins after the key's line break
constexpr int kFindValueUntrimmed = 4;   // blanks around the value are kept
// Finds the key in the text; out receives the value after it up to its line end.
// False when text or key is null or the key is absent; out is then untouched.
bool FindValueAfterKeyA(const char* text, const char* key, String& out, int flags);

// Formatting with msvcrt's printf family (in a W format "%s" is UTF-16 text).
// Full length the text needs; writes at most size - 1 characters and a terminator; null
// buffer or size <= 0 only measures. -1 when the C runtime cannot format the arguments
// (the buffer, if any, is then terminated). A null format formats as empty.
int VFormatBoundedA(char* buffer, int size, const char* format, va_list args);
int VFormatBoundedW(wchar_t* buffer, int size, const wchar_t* format, va_list args);
// Empty the buffer, then format into it, bounded by size (the buffer's characters)
// like VFormatBounded; the result is VFormatBounded's.
int FormatToA(char* buffer, int size, const char* format, ...);
int FormatToW(wchar_t* buffer, int size, const wchar_t* format, ...);
int FormatToVA(char* buffer, int size, const char* format, va_list args);
int FormatToVW(wchar_t* buffer, int size, const wchar_t* format, va_list args);
