// Null-safe primitives on raw buffers and on NUL-terminated 8-bit and UTF-16 strings.
#include "core/cstring.h"

#include "core/platform.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>

#include "core/char_classes.h"
#include "core/collection.h"
#include "core/string_buffer.h"

namespace {

// SORT_STRINGSORT makes hyphen and apostrophe sort like other punctuation; the default word sort
// gives them special weights.
constexpr DWORD kNoCaseCompareFlags = NORM_IGNORECASE | SORT_STRINGSORT;

// Lets the C runtime and CompareStringW, which need a real string, serve callers that treat null
// as empty.
const char* OrEmpty(const char* s) { return s != nullptr ? s : ""; }

const wchar_t* OrEmpty(const wchar_t* s) { return s != nullptr ? s : L""; }

// The null rules shared by the unit comparisons; true when they decide the result.
bool CompareNulls(const void* a, const void* b, int* result) {
  // With both pointers set nothing is decided and *result stays as it was, so callers read it only
  // after true.
  if (a != nullptr && b != nullptr) return false;
  *result = (a != nullptr) - (b != nullptr);
  return true;
}

// CompareStringW's CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN are 1, 2, 3; 0 is failure.
int CompareInvariantNoCase(const wchar_t* a, int na, const wchar_t* b, int nb) {
  // Subtracting CSTR_EQUAL (2) maps 1, 2, 3 to -1, 0, 1 and a failure to -2. Callers that test for
  // 0 therefore take a failure as "not equal". The invariant locale keeps the result independent
  // of the user's settings.
  return CompareStringW(LOCALE_INVARIANT, kNoCaseCompareFlags, a, na, b, nb) - CSTR_EQUAL;
}

// Compares two runs of exactly n units. Zero units do not end the run, and n must be a real count
// above zero, as FindTextInBufferW ensures.
bool UnitsEqual(const wchar_t* a, const wchar_t* b, int n, bool exact) {
  if (!exact) return CompareInvariantNoCase(a, n, b, n) == 0;
  return std::wmemcmp(a, b, static_cast<size_t>(n)) == 0;
}

// The one loop behind the four CompareWild forms; fold turns a character into the int that is
// compared, which sets both signedness and case. It neither stops at a terminator nor measures, so
// both buffers must hold n readable characters unless an earlier difference ends the loop. Text
// "abc" against pattern "a?d" with n = 3: 'a' matches, 'b' is skipped, 'c' is below 'd', so the
// result is -1.
template <typename Char, typename Fold>
int CompareWild(const Char* text, const Char* pattern, int n, Fold fold) {
  int nulls = 0;
  if (CompareNulls(text, pattern, &nulls)) return nulls;
  for (int i = 0; i < n; ++i) {
    // Only the pattern's '?' is a wildcard; a '?' in the text is an ordinary character. The test
    // uses the raw character, before folding.
    if (pattern[i] == '?') continue;
    int t = fold(text[i]);
    int p = fold(pattern[i]);
    if (p < t) return 1;
    if (t < p) return -1;
  }
  return 0;
}

// Signed byte values, as the 8-bit wildcard comparisons see them.
int SignedByte(char c) { return static_cast<signed char>(c); }

// The byte is made signed first, so bytes from 0x80 up enter as negative values and the order
// matches that of SignedByte.
int UpperSignedByte(char c) { return ToUpperAscii(SignedByte(c)); }

// wchar_t is an unsigned 16-bit type on Windows, so the int runs from 0 to 65535 and never turns
// negative.
int Unit(wchar_t c) { return c; }

int UpperUnit(wchar_t c) { return ToUpperW(c); }

// With an explicit n the scan passes over zero characters; only kMeasureLength ends it at the
// terminator.
template <typename Char>
bool HasLineBreak(const Char* p, int n) {
  if (p == nullptr) return false;
  n = MeasuredLength(p, n);
  for (int i = 0; i < n; ++i) {
    if (IsLineBreak(p[i])) return true;
  }
  return false;
}

// Null becomes an empty string, and the loop over nothing gives true, so null and empty both count
// as blank.
template <typename Char>
bool IsBlank(const Char* s) {
  for (s = OrEmpty(s); *s != 0; ++s) {
    if (!IsSpace(*s)) return false;
  }
  return true;
}

// The count is tested before the character is read, so text without a terminator is fine as long
// as max characters are readable. A max of zero or less reads nothing.
template <typename Char>
int BoundedLength(const Char* s, int max) {
  if (s == nullptr) return 0;
  int length = 0;
  while (length < max && s[length] != 0) ++length;
  return length;
}

// The match is tested before the terminator, so c = 0 finds the terminator itself, as strchr does.
// Callers that don't want this must rule out 0 first.
template <typename Char>
const Char* FirstOf(const Char* s, int c) {
  if (s == nullptr) return nullptr;
  // The cast drops the high bits, so for 8-bit text -23 and 233 both find the byte 0xE9. It would
  // also let 0x141 find 'A' (0x41), which is why HasChar checks the range before it calls here.
  const Char wanted = static_cast<Char>(c);
  for (;; ++s) {
    if (*s == wanted) return s;
    if (*s == 0) return nullptr;
  }
}

// Goes through the whole string once and remembers the latest match. The match test again comes
// first, so c = 0 gives the terminator.
template <typename Char>
const Char* LastOf(const Char* s, int c) {
  if (s == nullptr) return nullptr;
  const Char wanted = static_cast<Char>(c);
  const Char* found = nullptr;
  for (;; ++s) {
    if (*s == wanted) found = s;
    if (*s == 0) return found;
  }
}

// found must point into s, or be null for "absent", which becomes -1.
template <typename Char>
int IndexIn(const Char* s, const Char* found) {
  return found != nullptr ? static_cast<int>(found - s) : -1;
}

// A byte may come signed or unsigned; a unit is unsigned. A wider value is in no set,
// though its low bits would match a character (or the terminator) of it.
template <typename Char>
bool FitsCharType(int c) {
  return sizeof(Char) == 1 ? c >= -128 && c <= 255 : c >= 0 && c <= 0xFFFF;
}

// c = 0 is refused because FirstOf would report the set's terminator as a member. The range check
// must come before FirstOf, whose cast would turn 0x100 into 0 and find the terminator too.
template <typename Char>
bool HasChar(const Char* set, int c) {
  return c != 0 && FitsCharType<Char>(c) && FirstOf(set, c) != nullptr;
}

// A char from s widens to int and may be negative; FitsCharType accepts that down to -128, so
// bytes from 0x80 up can still be found in the set.
template <typename Char>
bool HasAnyOf(const Char* s, const Char* set) {
  if (s == nullptr || set == nullptr) return false;
  for (; *s != 0; ++s) {
    if (HasChar(set, *s)) return true;
  }
  return false;
}

// Advances the caller's pointer in place. The terminator is not a blank, so the loop stops there
// at the latest.
template <typename Char>
int SkipSpace(const Char** cursor) {
  if (cursor == nullptr || *cursor == nullptr) return 0;
  const Char* start = *cursor;
  while (IsSpace(**cursor)) ++*cursor;
  return static_cast<int>(*cursor - start);
}

// Steps over one line break only, so empty lines are kept. In "a\r\n\nb" the CR and the LF after
// it differ and are passed together, which leaves "\nb"; in "a\n\nb" the second LF equals the
// first and stays as the next, empty line.
template <typename Char>
const Char* NextLine(const Char* s) {
  if (s == nullptr) return nullptr;
  while (*s != 0 && !IsLineBreak(*s)) ++s;
  if (*s == 0) return s;
  const Char first = *s++;
  if (IsLineBreak(*s) && *s != first) ++s;
  return s;
}

}  // namespace

// Any count but kMeasureLength comes back unchanged, zero and negative ones included, so callers
// still need their own bounds. Measuring a null string gives 0.
int MeasuredLength(const char* s, int n) { return n == kMeasureLength ? StrLenA(s) : n; }

int MeasuredLength(const wchar_t* s, int n) { return n == kMeasureLength ? StrLenW(s) : n; }

// The ranges must not overlap, since this is memcpy; MoveBytes is for those that may.
void CopyBytes(void* dst, const void* src, int n) {
  // The test on n has to come before the cast to size_t, which would turn a negative count into a
  // huge one.
  if (dst == nullptr || src == nullptr || n <= 0) return;
  std::memcpy(dst, src, static_cast<size_t>(n));
}

void MoveBytes(void* dst, const void* src, int n) {
  if (dst == nullptr || src == nullptr || n <= 0) return;
  std::memmove(dst, src, static_cast<size_t>(n));
}

// memset stores only the low byte of value.
void FillBytes(void* p, int n, int value) {
  if (p == nullptr || n <= 0) return;
  std::memset(p, value, static_cast<size_t>(n));
}

void CopyUnitsW(wchar_t* dst, const wchar_t* src, int n) {
  if (dst == nullptr || src == nullptr || n <= 0) return;
  // n is widened to size_t before the multiplication, so a large count does not overflow int.
  std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(wchar_t));
}

void MoveUnitsW(wchar_t* dst, const wchar_t* src, int n) {
  if (dst == nullptr || src == nullptr || n <= 0) return;
  std::memmove(dst, src, static_cast<size_t>(n) * sizeof(wchar_t));
}

void FillUnitsW(wchar_t* p, int n, wchar_t value) {
  if (p == nullptr || n <= 0) return;
  std::wmemset(p, value, static_cast<size_t>(n));
}

void SwapBytesW(wchar_t* dst, const wchar_t* src, int n) {
  if (dst == nullptr || src == nullptr) return;
  for (int i = 0; i < n; ++i) {
    // The unit is read whole before dst is written, which is what allows dst to be src. 0x1234
    // becomes 0x3400 | 0x12 = 0x3412.
    const unsigned unit = src[i];
    dst[i] = static_cast<wchar_t>(((unit & 0xFF) << 8) | (unit >> 8));
  }
}

void SwapTwoBytes(void* a, void* b) {
  if (a == nullptr || b == nullptr) return;
  unsigned char* x = static_cast<unsigned char*>(a);
  unsigned char* y = static_cast<unsigned char*>(b);
  const unsigned char kept = *x;
  *x = *y;
  *y = kept;
}

void WidenBytes(const void* src, wchar_t* dst, int n) {
  if (src == nullptr || dst == nullptr) return;
  const unsigned char* bytes = static_cast<const unsigned char*>(src);
  // From the end, so that widening in place never overwrites a byte still to be read.
  for (int i = n - 1; i >= 0; --i) dst[i] = bytes[i];
}

// Runs from the front, the opposite of WidenBytes: in place, byte i lands at or before the start
// of unit i, so no unread unit is overwritten. High bytes are lost: 0x0141 becomes 0x41.
void NarrowUnits(const wchar_t* src, void* dst, int n) {
  if (src == nullptr || dst == nullptr) return;
  unsigned char* bytes = static_cast<unsigned char*>(dst);
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(src[i] & 0xFF);
}

// Reads single bytes, so p + pos needs no alignment. There is no length to check against: the
// caller must know that pos to pos + 3 are readable. Bytes 01 02 03 04 give 0x01020304.
uint32_t ReadU32BE(const void* p, int pos) {
  if (p == nullptr) return 0;
  const unsigned char* b = static_cast<const unsigned char*>(p) + pos;
  // Each byte is widened to uint32_t before its shift; as a plain int, a first byte of 0x80 or
  // more shifted by 24 would reach the sign bit.
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

uint16_t ReadU16BE(const void* p, int pos) {
  if (p == nullptr) return 0;
  const unsigned char* b = static_cast<const unsigned char*>(p) + pos;
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

// Unlike CompareW, which orders null before text, a null pointer here gives 0, the same answer as
// equal bytes.
int CompareBytes(const void* a, const void* b, int n) {
  if (a == nullptr || b == nullptr || n <= 0) return 0;
  return std::memcmp(a, b, static_cast<size_t>(n));
}

int CompareBytesNoCase(const void* a, const void* b, int n) {
  if (a == nullptr || b == nullptr || n <= 0) return 0;
  return _strnicmp(static_cast<const char*>(a), static_cast<const char*>(b), static_cast<size_t>(n));
}

// With a real count, zero units are compared like others and the loop goes on past them.
int CompareW(const wchar_t* a, const wchar_t* b, int n) {
  int nulls = 0;
  if (CompareNulls(a, b, &nulls)) return nulls;
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // Reached only when both units are equal, so a zero here ends both strings. When one is
    // shorter, the line above has already decided: "ab" against "abc" meets 0 against 'c' and
    // gives -1.
    if (n == kMeasureLength && a[i] == 0) break;
  }
  return 0;
}

int CompareNoCaseW(const wchar_t* a, const wchar_t* b, int n) {
  int nulls = 0;
  if (CompareNulls(a, b, &nulls)) return nulls;
  // Must come before the call, because CompareStringW takes a negative count as a request to
  // measure.
  if (n <= 0) return 0;
  // CompareStringW's own "measure" count is -1.
  const int count = n == kMeasureLength ? -1 : n;
  return CompareInvariantNoCase(a, count, b, count);
}

int CompareWildA(const char* text, const char* pattern, int n) {
  return CompareWild(text, pattern, n, SignedByte);
}

int CompareWildNoCaseA(const char* text, const char* pattern, int n) {
  return CompareWild(text, pattern, n, UpperSignedByte);
}

int CompareWildW(const wchar_t* text, const wchar_t* pattern, int n) {
  return CompareWild(text, pattern, n, Unit);
}

int CompareWildNoCaseW(const wchar_t* text, const wchar_t* pattern, int n) {
  return CompareWild(text, pattern, n, UpperUnit);
}

int CompareInt32Arrays(const int32_t* a, const int32_t* b, int n) {
  if (a == nullptr || b == nullptr) return 0;
  for (int i = 0; i < n; ++i) {
    // Compared rather than subtracted, since the difference of two 32-bit values can overflow.
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

bool HasLineBreakA(const char* p, int n) { return HasLineBreak(p, n); }

bool HasLineBreakW(const wchar_t* p, int n) { return HasLineBreak(p, n); }

// memchr converts byte to unsigned char, so -1 and 255 look for the same value.
int FindByteInBuffer(const void* p, int n, int byte) {
  if (p == nullptr || n <= 0) return -1;
  const void* found = std::memchr(p, byte, static_cast<size_t>(n));
  return found != nullptr ? static_cast<int>(static_cast<const char*>(found) - static_cast<const char*>(p)) : -1;
}

int FindUnitInBuffer(const wchar_t* p, int n, wchar_t unit) {
  if (p == nullptr) return -1;
  for (int i = 0; i < n; ++i) {
    if (p[i] == unit) return i;
  }
  return -1;
}

// A zero byte in the buffer never matches, because StrHasCharA refuses 0; with an explicit n the
// scan simply continues past it.
int FindAnyOfInBufferA(const char* p, int n, const char* set) {
  if (p == nullptr || set == nullptr) return -1;
  n = MeasuredLength(p, n);
  for (int i = 0; i < n; ++i) {
    if (StrHasCharA(set, p[i])) return i;
  }
  return -1;
}

// Tries each start position in turn. Without case, each window is still exactly m units long, so
// only matches of the same length as text are found, and a failed CompareStringW counts as no
// match.
const wchar_t* FindTextInBufferW(const wchar_t* p, int n, const wchar_t* text, int m, bool exact) {
  if (p == nullptr || text == nullptr) return nullptr;
  n = MeasuredLength(p, n);
  m = MeasuredLength(text, m);
  if (n <= 0 || m <= 0) return nullptr;
  // The last start is n - m: with n = 5 and m = 2 the starts are 0 to 3. When m is larger than n
  // the loop does not run.
  for (int i = 0; i + m <= n; ++i) {
    if (UnitsEqual(p + i, text, m, exact)) return p + i;
  }
  return nullptr;
}

int StrLenA(const char* s) { return s != nullptr ? static_cast<int>(std::strlen(s)) : 0; }

int StrLenW(const wchar_t* s) { return s != nullptr ? static_cast<int>(std::wcslen(s)) : 0; }

int StrNLenA(const char* s, int max) { return BoundedLength(s, max); }

int StrNLenW(const wchar_t* s, int max) { return BoundedLength(s, max); }

bool StrIsEmptyA(const char* s) { return s == nullptr || *s == 0; }

bool StrIsEmptyW(const wchar_t* s) { return s == nullptr || *s == 0; }

bool StrIsBlankA(const char* s) { return IsBlank(s); }

bool StrIsBlankW(const wchar_t* s) { return IsBlank(s); }

// A null s gives length 0, so it is never dereferenced.
char StrLastCharA(const char* s) {
  const int length = StrLenA(s);
  return length > 0 ? s[length - 1] : 0;
}

wchar_t StrLastCharW(const wchar_t* s) {
  const int length = StrLenW(s);
  return length > 0 ? s[length - 1] : 0;
}

const char* StrChrA(const char* s, int c) { return FirstOf(s, c); }

const wchar_t* StrChrW(const wchar_t* s, int c) { return FirstOf(s, c); }

const char* StrChrNoCaseA(const char* s, int c) {
  // Other characters, 0 among them, take the exact search, so c = 0 still finds the terminator.
  // The loop below can stop at the terminator untested because its c is a letter.
  if (!IsAsciiLetter(c)) return StrChrA(s, c);
  if (s == nullptr) return nullptr;
  const int wanted = ToUpperAscii(c);
  for (; *s != 0; ++s) {
    if (ToUpperAscii(*s) == wanted) return s;
  }
  return nullptr;
}

const wchar_t* StrChrNoCaseW(const wchar_t* s, int c) {
  if (s == nullptr) return nullptr;
  const int wanted = ToLowerW(c);
  for (;; ++s) {
    if (ToLowerW(*s) == wanted) return s;
    if (*s == 0) return nullptr;
  }
}

const char* StrRChrA(const char* s, int c) { return LastOf(s, c); }

const wchar_t* StrRChrW(const wchar_t* s, int c) { return LastOf(s, c); }

// The four index forms run the pointer search and turn its result into an offset, so c = 0 gives
// the string's length.
int StrIndexOfCharA(const char* s, int c) { return IndexIn(s, StrChrA(s, c)); }

int StrIndexOfCharW(const wchar_t* s, int c) { return IndexIn(s, StrChrW(s, c)); }

int StrLastIndexOfCharA(const char* s, int c) { return IndexIn(s, StrRChrA(s, c)); }

int StrLastIndexOfCharW(const wchar_t* s, int c) { return IndexIn(s, StrRChrW(s, c)); }

bool StrHasCharA(const char* set, int c) { return HasChar(set, c); }

bool StrHasCharW(const wchar_t* set, int c) { return HasChar(set, c); }

bool StrHasAnyOfA(const char* s, const char* set) { return HasAnyOf(s, set); }

bool StrHasAnyOfW(const wchar_t* s, const wchar_t* set) { return HasAnyOf(s, set); }

bool StrHasSpaceA(const char* s) {
  for (s = OrEmpty(s); *s != 0; ++s) {
    if (IsSpace(*s)) return true;
  }
  return false;
}

const char* StrPBrkA(const char* s, const char* set) {
  if (StrIsEmptyA(s) || StrIsEmptyA(set)) return nullptr;
  for (; *s != 0; ++s) {
    if (StrHasCharA(set, *s)) return s;
  }
  return nullptr;
}

int StrIndexOfAnyA(const char* s, const char* set) { return IndexIn(s, StrPBrkA(s, set)); }

const char* StrFindA(const char* s, const char* text, bool exact) {
  if (s == nullptr || StrIsEmptyA(text)) return nullptr;
  if (exact) return std::strstr(s, text);
  const size_t length = std::strlen(text);
  for (; *s != 0; ++s) {
    // _strnicmp stops at a terminator, so near the end of s a longer text mismatches there and
    // nothing past the end is read.
    if (_strnicmp(s, text, length) == 0) return s;
  }
  return nullptr;
}

const wchar_t* StrFindW(const wchar_t* s, const wchar_t* text) {
  if (s == nullptr || StrIsEmptyW(text)) return nullptr;
  return std::wcsstr(s, text);
}

bool StrContainsA(const char* s, const char* text) { return StrFindA(s, text, true) != nullptr; }

bool StrContainsNoCaseA(const char* s, const char* text) { return StrFindA(s, text, false) != nullptr; }

bool StrContainsW(const wchar_t* s, const wchar_t* text) { return StrFindW(s, text) != nullptr; }

bool StrStartsWithA(const char* s, const char* prefix) {
  if (s == nullptr || StrIsEmptyA(prefix)) return false;
  // strncmp meets the terminator of a shorter s as a difference, so s needs no measuring first.
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool StrStartsWithNoCaseA(const char* s, const char* prefix) {
  if (s == nullptr || StrIsEmptyA(prefix)) return false;
  return _strnicmp(s, prefix, std::strlen(prefix)) == 0;
}

bool StrStartsWithW(const wchar_t* s, const wchar_t* prefix) {
  if (s == nullptr || StrIsEmptyW(prefix)) return false;
  return std::wcsncmp(s, prefix, std::wcslen(prefix)) == 0;
}

bool StrEqualW(const wchar_t* a, const wchar_t* b) { return std::wcscmp(OrEmpty(a), OrEmpty(b)) == 0; }

bool StrEqualNW(const wchar_t* a, const wchar_t* b, int n) {
  // n <= 0 is settled first, as a negative n cast to size_t would compare without a useful limit.
  return n <= 0 || std::wcsncmp(OrEmpty(a), OrEmpty(b), static_cast<size_t>(n)) == 0;
}

bool StrEqualNoCaseA(const char* a, const char* b) { return _stricmp(OrEmpty(a), OrEmpty(b)) == 0; }

bool StrEqualNoCaseW(const wchar_t* a, const wchar_t* b) {
  // The count -1 has CompareStringW measure each string. A failure gives -2 and so reads as "not
  // equal".
  return CompareInvariantNoCase(OrEmpty(a), -1, OrEmpty(b), -1) == 0;
}

// Uses the C runtime's case rules, not the CompareStringW rules of StrEqualNoCaseW, so the two
// need not agree on every pair. It stops at a common terminator, so n may exceed the lengths.
bool StrEqualNoCaseNW(const wchar_t* a, const wchar_t* b, int n) {
  return n <= 0 || _wcsnicmp(OrEmpty(a), OrEmpty(b), static_cast<size_t>(n)) == 0;
}

int StrCompareNoCaseA(const char* a, const char* b) {
  // Null and empty are equal in both directions; null sorts before any text that is not empty.
  if (a == nullptr) return StrIsEmptyA(b) ? 0 : -1;
  if (b == nullptr) return StrIsEmptyA(a) ? 0 : 1;
  return _stricmp(a, b);
}

void StrCopyNA(char* dst, const char* src, int n) {
  if (dst == nullptr) return;
  // A null src measures as 0, so CopyBytes does nothing and the terminator goes to dst[0]. With n
  // = 3, "hello" becomes "hel" and takes four cells of dst.
  const int length = StrNLenA(src, n);
  CopyBytes(dst, src, length);
  dst[length] = 0;
}

void StrCopyNW(wchar_t* dst, const wchar_t* src, int n) {
  // A null src returns before the terminator is written, so dst keeps its old text, unlike in
  // StrCopyNA.
  if (dst == nullptr || src == nullptr) return;
  const int length = StrNLenW(src, n);
  CopyUnitsW(dst, src, length);
  dst[length] = 0;
}

int StrSkipSpaceA(const char** cursor) { return SkipSpace(cursor); }

int StrSkipSpaceW(const wchar_t** cursor) { return SkipSpace(cursor); }

const char* StrNextLineA(const char* s) { return NextLine(s); }

const wchar_t* StrNextLineW(const wchar_t* s) { return NextLine(s); }

bool StrStartsWithSpaceW(const wchar_t* s) { return s != nullptr && IsSpace(s[0]); }

// An empty or null string yields 0 as its last character, which is not a blank, so the result is
// false.
bool StrEndsWithSpaceW(const wchar_t* s) { return IsSpace(StrLastCharW(s)); }

bool StrHasEdgeSpaceW(const wchar_t* s) { return StrStartsWithSpaceW(s) || StrEndsWithSpaceW(s); }

// Each pass adds the text from start to the next c, or to the end of s. "a,,b" at ',' gives "a",
// "" and "b", result 3; a trailing separator adds a last empty part, so "a," gives 2. Parts are
// appended to what the collection already holds, and s is read again after each Add, so it must
// stay valid while parts grows.
int StrSplitA(const char* s, int c, Collection<String>& parts) {
  if (StrIsEmptyA(s)) return 0;
  int added = 0;
  for (const char* start = s;; ++added) {
    const char* end = StrChrA(start, c);
    if (c == 0 || end == nullptr) end = start + StrLenA(start);
    parts.Add(String(start, static_cast<int>(end - start)));
    // The loop's own ++added has not yet run for the part just stored, hence the + 1.
    if (*end == 0) return added + 1;
    start = end + 1;
  }
}

bool StrSplitAtLastCharA(const char* s, int c, String& before, String& after) {
  // c = 0 is refused because StrRChrA would return the terminator, and last + 1 would then lie
  // past the string.
  const char* last = c != 0 ? StrRChrA(s, c) : nullptr;
  if (last == nullptr) return false;
  // Both parts are copied before either output changes: s may be the text of one of them.
  String head(s, static_cast<int>(last - s));
  // Starts after the separator, which goes into neither part: "a.b.c" at '.' gives "a.b" and "c".
  String tail(last + 1, kMeasureLength);
  before = std::move(head);
  after = std::move(tail);
  return true;
}

namespace {

// msvcrt's counting and writing formatters, by character type.
int MeasureFormat(const char* format, va_list args) { return _vscprintf(format, args); }
int MeasureFormat(const wchar_t* format, va_list args) { return _vscwprintf(format, args); }
// size counts the terminator's cell too. The result can be -1, or equal to size with no terminator
// written; VFormatBounded handles both.
int WriteFormat(char* buffer, int size, const char* format, va_list args) {
  return _vsnprintf(buffer, static_cast<size_t>(size), format, args);
}
int WriteFormat(wchar_t* buffer, int size, const wchar_t* format, va_list args) {
  return _vsnwprintf(buffer, static_cast<size_t>(size), format, args);
}

// msvcrt's _vsnprintf and _vsnwprintf give -1 on truncation and leave the buffer
// unterminated, and also leave it unterminated when the text fills it exactly: so the
// last cell is terminated and the length measured again, from a copy of the arguments.
template <typename Char>
int VFormatBounded(Char* buffer, int size, const Char* format, va_list args) {
  format = OrEmpty(format);
  if (buffer == nullptr || size <= 0) return MeasureFormat(format, args);
  va_list again;
  // The copy must be made before the first formatting, which uses args up.
  va_copy(again, args);
  int length = WriteFormat(buffer, size, format, args);
  // A length equal to size also counts as too long, since no cell was left for the terminator.
  // With size 4, "hello" gives -1 and "four" gives 4; the buffer ends as "hel" and "fou", and the
  // results are 5 and 4. A caller thus sees truncation as a result of at least size.
  if (length < 0 || length >= size) {
    buffer[size - 1] = 0;
    length = MeasureFormat(format, again);
  }
  va_end(again);
  return length;
}

}  // namespace

int VFormatBoundedA(char* buffer, int size, const char* format, va_list args) {
  return VFormatBounded(buffer, size, format, args);
}

int VFormatBoundedW(wchar_t* buffer, int size, const wchar_t* format, va_list args) {
  return VFormatBounded(buffer, size, format, args);
}

int FormatToVA(char* buffer, int size, const char* format, va_list args) {
  // If formatting fails before it writes anything, the buffer reads as empty instead of showing
  // old text. The old text is gone before the arguments are read, so the buffer must not be one of
  // them.
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  return VFormatBoundedA(buffer, size, format, args);
}

int FormatToVW(wchar_t* buffer, int size, const wchar_t* format, va_list args) {
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  return VFormatBoundedW(buffer, size, format, args);
}

int FormatToA(char* buffer, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatToVA(buffer, size, format, args);
  va_end(args);
  return length;
}

int FormatToW(wchar_t* buffer, int size, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatToVW(buffer, size, format, args);
  va_end(args);
  return length;
}

// Takes the first occurrence of key wherever it stands, even inside a longer word, and the value
// starts right behind it, so a separator such as ':' belongs in the key. For "Host: abc \r\nX" and
// key "Host:" with flags 0, the rest of the line " abc " is trimmed to "abc".
bool FindValueAfterKeyA(const char* text, const char* key, String& out, int flags) {
  if (text == nullptr || key == nullptr) return false;
  const char* found = StrFindA(text, key, (flags & kFindKeyNoCase) == 0);
  if (found == nullptr) return false;
  const char* value = found + StrLenA(key);
  // When no line break follows the key, this gives the terminator: the value is then empty and the
  // result still true.
  if (flags & kFindValueOnNextLine) value = StrNextLineA(value);
  String line;
  line.AssignLineA(value);
  if ((flags & kFindValueUntrimmed) == 0) {
    // The front is trimmed first and the back stops at begin, so an all-blank value ends with
    // begin == end and a kept length of 0.
    const char* begin = line.TextA();
    const char* end = begin + line.Length();
    while (begin < end && IsSpace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && IsSpace(static_cast<unsigned char>(end[-1]))) --end;
    line.KeepRangeA(static_cast<int>(begin - line.TextA()), static_cast<int>(end - begin));
  }
  // out is set only here, once text and key are no longer needed, so either may be the text out
  // holds.
  out = std::move(line);
  return true;
}
