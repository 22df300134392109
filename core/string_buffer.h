// String: the one byte buffer for 8-bit text, UTF-16 text and binary data, always followed by two zero bytes.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "core/cstring.h"

class WildcardA_Occurrence;
struct ReplaceRequest;

// Owns one C-heap block (malloc/realloc/free), so a released block can be freed by
// its receiver and a block from elsewhere can be attached. Whenever a block exists,
// data[length] and data[length + 1] are 0: the data is both an 8-bit and a UTF-16
// C string. Lengths and positions are bytes; W operations take units (2 bytes) and
// a String's unit count is length / 2. A count of 0x7fffffff (kMeasureLength) given
// as a text's length measures the NUL-terminated text; given as a range it means
// "to the end". Growth never returns without memory (the out-of-memory path ends
// the process or throws std::bad_alloc) except in the Try operations.
class String {
public:
  String() = default;
  String(const char* text);
  String(const void* bytes, int n);
  explicit String(char byte);
  String(const wchar_t* text);
  String(const String& other);
  String(String&& other) noexcept;
  String(const String& first, const char* second);
  String(const char* first, const String& second);
  String(const String& first, const wchar_t* second);
  String(const wchar_t* first, const String& second);
  ~String();

  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text);

  // Concatenations of NULL-ended lists of C strings, with an exact-size buffer.
  static String FromManyA(const char* first, ...) __attribute__((sentinel));
  static String FromManyW(const wchar_t* first, ...) __attribute__((sentinel));
  static String FromFormatA(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
  static String FromFormatW(const wchar_t* format, ...);

  // The three fields. Data() is null for a String without buffer.
  char* Data() { return data_; }
  const char* Data() const { return data_; }
  int Length() const { return length_; }
  int LengthW() const { return length_ / 2; }
  int Capacity() const { return capacity_; }
  // The text, never null: a String without buffer reads as empty text.
  const char* TextA() const;
  const wchar_t* TextW() const;

  // Length and capacity. The setters give data (null once the String has no buffer);
  // bytes between an old and a longer new length are not initialised.
  // n <= 0 frees; n equal to the length does nothing; otherwise the block is resized
  // to the size rule when n is outside the reallocation window.
  char* SetLength(int n);
  // As SetLength; without memory gives null and leaves the String unchanged.
  char* TrySetLength(int n);
  // n < 1 frees; otherwise the capacity becomes exactly n + 2.
  char* SetLengthExact(int n);
  // n <= 0 frees; n equal to the length does nothing; outside the reallocation window
  // the capacity becomes exactly n + 2. Without memory: null, the String unchanged.
  char* TrySetLengthExact(int n);
  wchar_t* SetLengthExactW(int units);
  // Drops all spare capacity.
  void Compact();
  // n <= 0 frees; grows to n + max(slack, 2) only when n > capacity - 2; never shrinks.
  char* SetLengthSlack(int n, int slack);
  // Never shortens. True when it had to grow the block (SetLengthSlack), false otherwise
  // (the length is then raised to n when n is longer).
  bool GrowLengthTo(int n, int slack);
  // Capacity at least max(bytes, length + 2), the text kept; an empty String gets its
  // terminator, so the result is always a valid empty-or-longer C string.
  char* Reserve(int bytes);
  wchar_t* ReserveW(int units);
  // Resizes the block to exactly n + 2 bytes when memory allows (else keeps it), then
  // empties the String; gives data (null when there is still no buffer).
  char* ClearReserve(int n);
  // Lengthens by n bytes; gives the first new byte (the old end), null for negative n.
  char* GrowBy(int n);
  wchar_t* GrowByW(int units);
  // As GrowBy, but null (String unchanged) when memory is lacking or the length would overflow.
  char* TryGrowBy(int n);
  // After an outside writer filled the block: the length becomes that of the 8-bit text
  // found within capacity - 2 bytes, with exact capacity. Gives the length.
  int FixLengthA();
  // The same for UTF-16 text (SetLengthExactW of the unit count); gives the units.
  int FixLengthExactW();
  // The length from the first 16-bit zero within capacity - 2 bytes, block kept; gives the units.
  int FixLengthW();
  // For UTF-16 text made from a count of bytes: an odd length loses its dangling last
  // byte, so that the two zero bytes behind the text form one zero unit. True when a
  // byte was dropped.
  bool DropDanglingByteW();
  void Free();
  // Length 0, block kept.
  void SetEmpty();

  // Element and binary access. Out of range, everything but At gives its neutral value
  // and changes nothing; At out of range is an internal fatal error.
  char& At(int pos);
  char At(int pos) const;
  char CharAtA(int pos) const;
  wchar_t CharAtW(int index) const;
  char* CharPtrA(int pos);
  const char* CharPtrA(int pos) const;
  wchar_t* CharPtrW(int index);
  const wchar_t* CharPtrW(int index) const;
  bool SetCharA(int pos, char byte);
  bool SetCharW(int index, wchar_t unit);
  bool IsIndexOutsideW(int index) const;
  // Little-endian 16-bit value at a byte offset; 0xFFFF outside.
  uint16_t Word16At(int pos) const;
  uint16_t Word16AtOrZero(int pos) const;
  bool SetWord16At(int pos, uint16_t value);
  bool SetInt32At(int pos, int32_t value);
  // Little-endian; -1 outside.
  int32_t Int32At(int pos) const;
  // Big-endian; 0xFFFFFFFF outside.
  uint32_t UInt32BEAt(int pos) const;
  uint32_t UInt16BEAt(int pos) const;
  // True when data <= p < data + length.
  bool ContainsPointer(const void* p) const;

  // The core edit: makes room for n bytes in place of count bytes at pos. False, with
  // nothing changed, for a position outside 0..length or when there is nothing to do.
  bool PrepareGap(int pos, int count, int n);
  bool PrepareGapW(int index, int count, int units);
  // Replaces count bytes at pos by n bytes from src (null src: a delete). The source may
  // lie inside this String.
  bool Splice(int pos, int count, const void* src, int n);

  // Assign family: each replaces the whole content; an empty or null source frees.
  void Assign(const String& other);
  // A source inside this String keeps that range.
  void AssignBytes(const void* bytes, int n);
  void AssignW(const wchar_t* text, int units = kMeasureLength);
  void AssignBoundedW(const wchar_t* text, int max);
  // The bytes up to the first CR, LF or zero.
  void AssignLineA(const char* text);
  // Exact-size assigns.
  void SetBytesExact(const void* bytes, int n);
  void SetBytes(const String& other);
  void SetBytesA(const char* text);
  void SetBytesW(const wchar_t* text, int units = kMeasureLength);
  // Exact-size copy that reports lack of memory: false leaves the String empty.
  bool TryAssignBytes(const void* bytes, int n);
  // Both parts joined, exact size; the parts may lie inside this String.
  void SetConcatA(const String& first, const char* second);
  void SetConcatA(const char* first, const String& second);
  void SetConcatA(const String& first, const String& second);
  void SetConcatA(const char* first, const char* second);
  void SetConcatW(const String& first, const wchar_t* second);
  void SetConcatW(const wchar_t* first, const String& second);
  void SetConcatW(const wchar_t* first, const wchar_t* second);
  // NULL-ended lists: the argument forms are sized by SetLength; the array forms empty
  // the String and append with list-append slack.
  void SetManyA(const char* first, ...) __attribute__((sentinel));
  void SetManyW(const wchar_t* first, ...) __attribute__((sentinel));
  void SetManyA(const char* const* parts);
  void SetManyW(const wchar_t* const* parts);
  // Adopts the other's block; the other is left empty without buffer.
  void Take(String& other);
  void Move(String& other);
  static void Swap(String& a, String& b);
  // Adopts a C-heap block holding n bytes (resized to n + 2); n <= 0 frees the block.
  void Attach(void* block, int n);
  void AttachW(void* block, int units);
  // Hands the block to the caller (who frees it with free); the String is left without buffer.
  char* Release();

  // Append family. Parts may lie inside this String.
  void Append(const String& other);
  void AppendBytes(const void* bytes, int n);
  void AppendCharA(char byte);
  void AppendCharW(wchar_t unit);
  void AppendW(const wchar_t* text, int units = kMeasureLength);
  // Two UTF-16 parts with one resize; a String part gives its whole units.
  void AppendW(const wchar_t* first, const wchar_t* second);
  void AppendW(const String& first, const wchar_t* second);
  void AppendW(const wchar_t* first, const String& second);
  void AppendConcatA(const char* first, const String& second);
  // The bytes, then CR LF; a negative n counts as 0.
  void AppendLineA(const String& line);
  void AppendLineA(const char* line, int n);
  // Nothing for an empty text; else CR LF first unless the String is empty or ends with CR or LF.
  void AppendOnNewLineA(const char* text);
  void AppendOnNewLineW(const wchar_t* text);
  void AppendIntW(int value);
  void AppendManyA(const char* first, ...) __attribute__((sentinel));
  void AppendManyW(const wchar_t* first, ...) __attribute__((sentinel));
  void AppendManyA(const char* const* parts);
  void AppendManyW(const wchar_t* const* parts);

  // Insert, replace-range and delete family; false (or -1, or null) and no change for a
  // position outside the text. Counts of 0x7fffffff reach to the end.
  bool InsertString(const String& other, int pos);
  // Gives the inserted length.
  int PrependA(const char* text);
  // At most max units of the text.
  bool InsertW(const wchar_t* text, int index, int max = kMeasureLength);
  bool InsertCharW(wchar_t unit, int index);
  // Opens n uninitialised bytes at pos; gives them, or null.
  char* InsertGapA(int pos, int n);
  bool FillA(char byte, int n, int pos);
  // Gives the text's length, or -1 when pos lies outside 0..length.
  int ReplaceRangeA(int pos, int count, const char* text);
  bool ReplaceRange(int pos, int count, const String& other);
  bool ReplaceRangeW(int index, int count, const wchar_t* text, int units = kMeasureLength);
  bool ReplaceRangeW(int index, int count, const String& other);
  bool ReplaceRangeWithCharW(int index, int count, wchar_t unit);
  bool ReplaceRangeWithFillA(int pos, int count, char byte, int n);
  bool ReplaceRangeWithFillW(int index, int count, wchar_t unit, int n);
  bool DeleteW(int index, int count);
  // Clamped; give the number of bytes deleted (also the W forms).
  int RemoveFirstA(int n);
  int RemoveFirstW(int units);
  int RemoveLastA(int n);
  int RemoveLastW(int units);
  // Keeps only the range; a negative start counts as 0.
  void KeepRangeA(int start, int n);
  void KeepRangeW(int index, int units);

  // Width conversions, no code page: Latin-1 widening and low-byte narrowing, exact size;
  // the source may lie inside this String. An empty or null source frees.
  void SetWidenedA(const char* text, int n = kMeasureLength);
  void SetWidenedA(const String& other);
  // Widens the String's own bytes; gives the text, null for an empty String.
  wchar_t* WidenInPlace();
  void SetNarrowedW(const wchar_t* text, int units = kMeasureLength);
  void SetNarrowedW(const String& other);
  // UTF-16 with each unit's bytes exchanged; a source inside this String is swapped in place.
  bool SetByteSwappedW(const wchar_t* text, int units);

  // printf-style with msvcrt's conversions (in a wide format "%s" is wide text).
  // Arguments may point into this String.
  void FormatA(const char* format, ...) __attribute__((format(ms_printf, 2, 3)));
  void FormatW(const wchar_t* format, ...);
  void FormatVA(const char* format, va_list args);
  void FormatVW(const wchar_t* format, va_list args);
  void AppendFormatA(const char* format, ...) __attribute__((format(ms_printf, 2, 3)));
  void AppendFormatW(const wchar_t* format, ...);
  // A formatter error appends nothing.
  void AppendFormatVA(const char* format, va_list args);
  void AppendFormatVW(const wchar_t* format, va_list args);

  // XORs whole little-endian words with the key, the 1 to 3 last bytes with its low
  // bytes in order; its own inverse.
  void XorWith32(uint32_t key);

  // Finding. Positions are bytes for A, units for W; -1 when nothing is found.
  static constexpr int kTextNoCase = 0x1;
  // A double quote opens a part that runs to the next one (or the end): nothing in it
  // matches or delimits.
  static constexpr int kTextSkipQuoted = 0x10;
  static constexpr int kLineEndAtBreak = 0x40;
  static constexpr int kLineEndOrLength = 0x80;
  static constexpr int kTextLengthWhenAbsent = 0x2000;
  int FindCharA(char c, int start, int flags) const;
  int FindCharW(wchar_t c, int start, int flags) const;
  // From min(start, last index) backwards; a double quote flips an inside-quotes state
  // under kTextSkipQuoted, and inside it nothing matches.
  int FindCharBackA(char c, int start, int flags) const;
  int FindCharBackW(wchar_t c, int start, int flags) const;
  int FindAnyOfA(const char* set, int start) const;
  int FindAnyOfW(const wchar_t* set, int start) const;
  // -1 when every character is in the set, or for a null set.
  int FindNotOfA(const char* set, int start) const;
  int FindNotOfW(const wchar_t* set, int start) const;
  int FindLastOfA(const char* set, int start) const;
  // The last occurrence at or before min(start, length - text length); -1 for an empty text.
  int FindBackA(const char* text, int start, bool exact) const;
  int FindBackW(const wchar_t* text, int start, bool exact) const;
  // The position after the first line break from start (CR LF and LF CR are one break).
  // kLineEndAtBreak gives the break's own position, kLineEndOrLength the length where
  // -1 would be, kTextSkipQuoted passes over quoted parts.
  int FindLineEndA(int start, int flags) const;
  // The first decimal digit, '+', '-' or '.'.
  int FindNumberStartA(int start) const;
  int FindNumberStartW(int start) const;
  // Moves index to the first digit at or after it and stores the length of the digit run
  // there in *run (when given); without a digit index ends at the unit count and the
  // result is false.
  bool FindDigitRunW(int& index, int* run) const;
  bool ContainsCharA(char byte) const;
  bool ContainsCharW(wchar_t unit) const;
  // False for an empty String or an empty text; n = kMeasureLength measures.
  bool ContainsW(const wchar_t* text, int n = kMeasureLength) const;
  bool ContainsNoCaseW(const wchar_t* text, int n = kMeasureLength) const;
  int CountCharW(wchar_t unit) const;

  // Comparison and equality. Results are neutral (false, or an order) rather than failures.
  bool operator==(const String& other) const;
  bool operator!=(const String& other) const;
  // Over min(both lengths) + 1 bytes capped at max, so the terminator takes part and a
  // proper prefix sorts first; 8-bit text without case folds the ASCII letters. Two
  // Strings that read as empty compare equal, with or without buffer; a String without
  // buffer sorts before any other text; a max of 0 or less gives -1.
  int CompareA(const String& other, bool exact, int max = kMeasureLength) const;
  // An empty or null text gives 0 for an empty String and 1 otherwise.
  int CompareA(const char* text, bool exact, int max = kMeasureLength) const;
  // CompareStringW without case over min(unit count, units) + 1 units: -1, 0 or 1. Units
  // of 0 or less give 0 for an empty String and 1 otherwise; no buffer gives -1.
  int CompareNoCaseW(const String& other) const;
  int CompareNoCaseW(const wchar_t* text, int units = kMeasureLength) const;
  // n bytes at pos against the text; 0x7fffffff when the range is empty or leaves the String.
  int CompareRangeA(int pos, int n, const char* text, bool exact) const;
  bool EqualsA(const char* text, int n = kMeasureLength) const;
  bool EqualsNoCaseA(const char* text, int n = kMeasureLength) const;
  bool Equals(const String& other) const;
  // EqualsA holds for one member of a NULL-ended list.
  bool EqualsAnyA(const char* first, ...) const __attribute__((sentinel));
  bool EqualsAnyA(const char* const* list) const;
  bool EqualsW(const String& other) const;
  bool EqualsW(const wchar_t* text, int units = kMeasureLength) const;
  bool EqualsNoCaseW(const String& other) const;
  bool EqualsNoCaseW(const wchar_t* text, int units = kMeasureLength) const;

  // Prefix and suffix tests over n = min(max, text length) characters: false when n is 0.
  bool StartsWithA(const char* text, int max = kMeasureLength) const;
  bool StartsWithNoCaseA(const char* text, int max = kMeasureLength) const;
  bool StartsWithW(const wchar_t* text, int max = kMeasureLength) const;
  bool StartsWithNoCaseW(const wchar_t* text, int max = kMeasureLength) const;
  bool StartsWithNoCaseW(const String& text, int max = kMeasureLength) const;
  // An empty text has first and last character 0.
  bool StartsWithCharA(char byte) const;
  bool StartsWithCharW(wchar_t unit) const;
  bool StartsWithAnyOfA(const char* set) const;
  bool StartsWithAnyOfW(const wchar_t* set) const;
  bool EndsWithCharA(char byte) const;
  bool EndsWithCharW(wchar_t unit) const;
  // The String's last n units equal the text's last n units.
  bool EndsWithW(const wchar_t* text, int max = kMeasureLength) const;
  bool EndsWithNoCaseW(const String& text, int max = kMeasureLength) const;
  bool EndsWithAnyOfA(const char* set) const;
  bool EndsWithAnyOfW(const wchar_t* set) const;
  bool EndsWithLineBreakA() const;
  bool EndsWithLineBreakOrEmptyA() const;
  bool EndsWithLineBreakOrEmptyW() const;
  // A CR LF or LF CR pair counts as one break.
  int CountTrailingLineBreaksW() const;

  // Predicates. Ranges are clamped to the text; an empty range satisfies every predicate.
  bool IsBlankA() const;
  bool IsBlankW() const;
  bool IsAsciiW() const;
  bool IsAllDigitsW(int start, int count) const;
  // The predicate sees bytes as 0 to 255 and units as 0 to 0xFFFF.
  bool AllBytesSatisfyA(bool (*predicate)(int), int start, int count) const;
  bool AllUnitsSatisfyW(bool (*predicate)(int), int start, int count) const;
  // Units that are not combining marks.
  int CountCharsW() const;

  // Trimming; each gives the number of characters removed. Blanks are space, tab, CR, LF.
  int TrimStartSpaceA();
  int TrimStartSpaceW();
  int TrimEndSpaceA();
  int TrimEndSpaceW();
  int TrimSpaceA();
  int TrimSpaceW();
  int TrimStartCharsA(const char* set);
  int TrimStartCharsW(const wchar_t* set);
  int TrimEndCharsA(const char* set);
  int TrimEndCharsW(const wchar_t* set);
  int TrimStartCharA(char byte);
  int TrimEndCharW(wchar_t unit);
  // Trims blanks, removes one pair of enclosing double quotes, trims again.
  int TrimAndUnquoteA();
  int TrimAndUnquoteW();

  // Conditional removal: true when something was removed, unless said otherwise.
  bool RemoveLeadingCharA(char byte);
  bool RemoveLeadingCharW(wchar_t unit);
  bool RemoveTrailingCharA(char byte);
  bool RemoveTrailingCharW(wchar_t unit);
  bool RemoveLeadingCharInSetW(const wchar_t* set);
  // The first (last) n characters go when they equal the text's first n; n =
  // kMeasureLength measures, n <= 0 or a shorter String gives false. Without case the
  // 8-bit forms compare with _strnicmp and the UTF-16 forms with _wcsnicmp.
  bool RemovePrefixA(const char* text, int n = kMeasureLength);
  bool RemovePrefixW(const wchar_t* text, int n = kMeasureLength);
  bool RemovePrefixNoCaseA(const char* text, int n = kMeasureLength);
  bool RemovePrefixNoCaseA(const String& text);
  bool RemovePrefixNoCaseW(const wchar_t* text, int n = kMeasureLength);
  bool RemovePrefixNoCaseW(const String& text);
  bool RemoveSuffixA(const char* text, int n = kMeasureLength);
  bool RemoveSuffixA(const String& text);
  bool RemoveSuffixNoCaseA(const char* text, int n = kMeasureLength);
  bool RemoveSuffixNoCaseA(const String& text);
  bool RemoveSuffixW(const wchar_t* text, int n = kMeasureLength);
  bool RemoveSuffixW(const String& text);
  bool RemoveSuffixNoCaseW(const wchar_t* text, int n = kMeasureLength);
  bool RemoveSuffixNoCaseW(const String& text);
  // When the first and the last character both equal it (one character may be both).
  bool StripEnclosingCharA(char byte);
  bool StripEnclosingCharW(wchar_t unit);
  bool StripEnclosingCharsA(char open, char close);
  // Through the first / last occurrence, included; give the bytes removed, -1 when absent.
  int RemoveThroughCharA(char byte);
  int RemoveThroughLastCharA(char byte);
  // Everything before the last byte in the set goes; gives that byte's old position or -1.
  int RemoveBeforeLastOfA(const char* set);
  // The first line with its break; gives the bytes removed, 0 without a break.
  int RemoveFirstLineA();
  // Every occurrence inside the clamped range; gives the count.
  int RemoveCharA(char byte, int start, int count);
  static constexpr int kRemoveFirstOnly = 0x8;
  static constexpr int kRemoveBackwards = 0x20;
  static constexpr int kRemoveWhileSelected = 0x40;
  static constexpr int kRemoveNotInSet = 0x80;
  // Removes the characters in the set (kTextNoCase: without case; kRemoveNotInSet: those
  // not in it) scanning forwards from start, or backwards from it with kRemoveBackwards;
  // kRemoveFirstOnly stops after one removal, kRemoveWhileSelected at the first kept
  // character, and kTextSkipQuoted keeps quoted parts whole. Gives the count.
  int RemoveCharsA(const char* set, int start, int flags);
  int RemoveCharsW(const wchar_t* set, int start, int flags);

  // Truncation: the cut character and all after it go; false when nothing was cut.
  bool TruncateAtCharA(char byte);
  bool TruncateAtCharW(wchar_t unit);
  bool TruncateAtAnyOfA(const char* set);
  bool TruncateAtSpaceA();
  // Everything after the last occurrence goes; the occurrence stays.
  bool CutAfterLastCharA(char byte);
  bool CutAfterLastCharW(wchar_t unit);
  bool TruncateAtW(int index);
  // Keeps n characters; combining marks do not count and stay with the character before them.
  bool TruncateToCharsW(int n);

  // Ensure operations: true when they added something.
  // CR LF unless the text is empty or already ends with CR or LF.
  bool EnsureTrailingLineBreakA();
  bool EnsureTrailingLineBreakW();
  // CR LF unless the text ends with CR or LF; an empty text gets one.
  bool TerminateLineA();
  // Ends a non-empty text with an empty line (two trailing breaks).
  bool EnsureTrailingBlankLineW();
  bool EnsureLeadingCharA(char byte);
  // The whole text unless the String already starts (ends) with its first (last)
  // min(max, length) units.
  bool EnsurePrefixW(const wchar_t* text, int max = kMeasureLength);
  bool EnsureSuffixW(const wchar_t* text, int max = kMeasureLength);
  bool EnsureTrailingCharW(wchar_t unit);
  bool EncloseW(wchar_t unit);
  // EncloseW unless the text has more than one unit and starts and ends with the unit.
  bool EnsureEnclosedW(wchar_t unit);

  // Splitting. SplitA/W add the parts between delimiters (the characters of the set,
  // and what the flags add) at the end of the collection and give their number.
  static constexpr int kSplitKeepEmpty = 0x1;
  static constexpr int kSplitAtZero = 0x2;
  // CR LF and LF CR are one delimiter of two characters.
  static constexpr int kSplitAtLineBreaks = 0x4;
  static constexpr int kSplitTrim = 0x8;
  static constexpr int kSplitQuotesProtect = 0x10;
  static constexpr int kSplitKeepDelimiter = 0x20;
  static constexpr int kSplitUnquote = 0x100;
  // With kSplitUnquote, each doubled double quote inside a part becomes one.
  static constexpr int kSplitUndoubleQuotes = 0x200;
  static constexpr int kSplitDoubledDelimiterStays = 0x400;
  static constexpr int kSplitBackslashEscapes = 0x800;
  int SplitA(Collection<String>& parts, const char* set, int flags) const;
  int SplitW(Collection<String>& parts, const wchar_t* set, int flags) const;
  // At the first exact occurrence; false, outputs untouched, when absent. The outputs
  // may be this String.
  bool SplitAtTextA(const char* text, String& before, String& after) const;
  // The character at the position is dropped; false outside the text.
  bool SplitAtIndexA(int pos, String& before, String& after) const;
  bool SplitAtIndexW(int index, String& before, String& after) const;
  bool SplitAtLastCharW(wchar_t unit, String& before, String& after) const;

  // Extraction. Ranges are clamped (start at least 0, n at most what remains).
  String SubstrA(int start, int n) const;
  String SubstrW(int start, int n) const;
  // The range into target, which may be this String; an empty range frees the target
  // and gives false.
  bool MidToA(String& target, int start, int n) const;
  bool MidToW(String& target, int start, int n) const;
  // Returns the range and deletes it.
  String CutRangeA(int pos, int n);
  String CutRangeW(int index, int n);
  // From the first occurrence (included) to the end; empty when absent.
  String CutFromCharA(char byte);
  // The quoted text at pos, doubled quotes made single, cut out with its quotes; without
  // a closing quote the rest of the text, and the String keeps what lay before pos.
  // Empty, nothing changed, when pos does not hold the quote.
  String CutQuotedA(char quote, int pos);
  String CutQuotedW(wchar_t quote, int index);
  String CutDoubleQuotedW(int index);
  // 0 for an empty text.
  char TakeFirstCharA();
  wchar_t TakeFirstCharW();
  // A line ends at CR, LF, CR LF, LF CR or a zero character; the break goes with the line.
  String TakeFirstLineA();
  String TakeFirstLineW();
  String TakeFirstLineWithBreakA();
  // The text before the first occurrence; the unit goes too. Without it, the whole text.
  String TakeUntilCharW(wchar_t unit);
  // min(max, length) characters and a zero; dst holds max + 1. False for a null dst or a
  // negative max.
  bool CopyToBufferA(char* dst, int max) const;
  bool CopyToBufferW(wchar_t* dst, int max) const;
  // min(n, length) bytes, no terminator; false when nothing is copied.
  bool CopyBytesTo(void* dst, int n) const;
  static constexpr int kTokenStopAtZero = 0x1;
  static constexpr int kTokenEndIsDelimiter = 0x2;
  // Moves pos to the next delimiter byte (kTokenStopAtZero: or zero byte) and gives
  // true; at the end of the text true only with kTokenEndIsDelimiter. out (when given)
  // receives the bytes passed. pos outside the text: false, nothing changes.
  bool ReadTokenA(int& pos, const char* delimiters, String* out, int flags) const;
  // Count the run of the character (of blanks) at pos and move pos past it.
  int CountRunA(int& pos, char byte) const;
  int CountRunW(int& pos, wchar_t unit) const;
  int CountSpaceRunA(int& pos) const;

  // Case and padding.
  // ASCII letters only; give the number changed.
  int MakeLowerA();
  int MakeUpperA();
  // Map the units IsUpperW / IsLowerW accept: MakeLowerW over the whole unit count,
  // MakeUpperW up to the first zero unit. Give the number mapped.
  int MakeLowerW();
  int MakeUpperW();
  static constexpr int kPadCountChars = 0x1;
  static constexpr int kPadTruncate = 0x2;
  static constexpr int kPadAtStart = 0x4;
  // Inserts width - size copies of the unit at the end (kPadAtStart: at the start); size
  // is the unit count, or with kPadCountChars the count without combining marks;
  // kPadTruncate first shortens the text to width. True when something was inserted.
  bool PadW(int width, wchar_t unit, int flags);

  // Numbers and their text (the parse flags and the free functions are in core/numbers.h).
  // Every parse is bounded by the String's length; none changes the String.
  // ParseIntA / ParseIntW of the whole text with flags 0.
  int ToIntA() const;
  int ToIntW() const;
  // The flag-free 64-bit parse; the unsigned forms take no sign.
  int64_t ToInt64A() const;
  int64_t ToInt64W() const;
  uint64_t ToUInt64A() const;
  uint64_t ToUInt64W() const;
  // At pos: optional sign, decimal digits (wrapping modulo 2^32); pos moves past them.
  // 0x80000000 when pos is outside the text; 0 when no digit follows (pos stays after the sign).
  int ParseIntAtA(int& pos) const;
  // At *pos (position 0 for a null pos): sign, digits, '.', fraction digits; pos moves past
  // the last digit or '.'. Outside the text, or with neither digit nor '.', 0 (-1.7e308
  // under kParseFailMinimum, the only flag honoured), pos after the sign.
  double ParseDoubleAtA(int* pos, int flags = 0) const;
  // Decimal digits at a unit index, wrapping modulo 2^64; all bits set outside the text,
  // 0 when no digit is there.
  uint64_t ParseUInt64AtW(int index) const;
  // Hexadecimal digits at pos (wrapping modulo 2^32); pos moves past them. 0 outside the
  // text or without a digit.
  uint32_t ParseHexAtA(int& pos) const;
  // From FindNumberStartA / W (start): the int, 64-bit (both with kParseGrouping) or
  // double (kParseGrouping | kParseSpacesAfterSign) parse there; 0 without a number start.
  int FindIntA(int start) const;
  int FindIntW(int start) const;
  int64_t FindInt64A(int start) const;
  int64_t FindInt64W(int start) const;
  double FindDoubleA(int start) const;
  double FindDoubleW(int start) const;
  // Removes the characters of ignore, then turns the hexadecimal digit pairs into bytes in
  // place (W: the result bytes read as UTF-16). The byte count (W: units), -1 for an odd
  // digit count, -2 for a character that is no digit; after a failure the String holds the
  // text without the ignored characters.
  int HexDecodeA(const char* ignore);
  int HexDecodeW(const wchar_t* ignore);

  // Decimal text, '-' for negative values; the Set forms assign.
  static String FromIntA(int value);
  static String FromUIntA(uint32_t value);
  static String FromInt64A(int64_t value);
  static String FromUInt64A(uint64_t value);
  static String FromIntW(int value);
  static String FromUIntW(uint32_t value);
  static String FromInt64W(int64_t value);
  static String FromUInt64W(uint64_t value);
  void SetIntA(int value);
  void SetUIntA(uint32_t value);
  void SetInt64A(int64_t value);
  void SetUInt64A(uint64_t value);
  void SetIntW(int value);
  void SetUIntW(uint32_t value);
  void SetInt64W(int64_t value);
  void SetUInt64W(uint64_t value);
  // Upper-case hexadecimal, at least one digit, '0's in front up to width characters.
  static String FromHex32A(uint32_t value, int width);
  static String FromHex64A(uint64_t value, int width);
  // "%.*f" with min(|precision|, 64) decimals; a negative precision then drops trailing
  // '0's and a trailing '.'. Zero of either sign is written as positive zero.
  static String FromDoubleA(double x, int precision);
  static String FromDoubleW(double x, int precision);
  void SetDoubleA(double x, int precision);
  void SetDoubleW(double x, int precision);
  // FormatOrdinal and OrdinalWords as a String.
  static String OrdinalA(int n);
  static String OrdinalWordsA(int n);

  // When the UTF-16 text ends in decimal digits (a '-' before them is the sign unless
  // ignoreMinus), they become number + delta with at least as many digits ('0' in front);
  // otherwise start is appended (nothing for 0x80000000). Gives the new number or start.
  int IncrementTrailingNumberW(int delta, int start, bool ignoreMinus);
  // The first run of decimal digits at or after the unit index start becomes its value +
  // delta; without one, delta is appended. Gives the new value.
  int AddToFirstNumberW(int delta, int start);

  // Byte order (bodies in core/arithmetic.cpp).
  // Exchanges bytes 2k and 2k + 1 of every whole pair; an odd last byte stays.
  void SwapBytePairs();
  // Pattern search (flag words and wildcard records in core/text_search.h). A position,
  // or -1; n is the pattern's length (0x7fffffff measures). occurrence receives the
  // matched portions of a '*' search.
  int FindA(const char* pattern, int start, uint32_t flags, int n = kMeasureLength,
            WildcardA_Occurrence* occurrence = nullptr) const;
  int FindW(const wchar_t* pattern, int start, uint32_t flags, int n = kMeasureLength,
            WildcardA_Occurrence* occurrence = nullptr) const;
  int FindTextA(const char* pattern, int n, int start, uint32_t flags) const;
  int FindTextW(const wchar_t* pattern, int n, int start, uint32_t flags) const;
  // The 8-bit text occurs: exact / ASCII letters without case.
  bool ContainsA(const char* text) const;
  bool ContainsNoCaseA(const char* text) const;

  // Search and replace. Each gives the number of matches (skipped ones included, refused
  // ones not), or with flag 8 the position of the one replaced, -1 when none was.
  int ReplaceTextA(ReplaceRequest& request);
  int ReplaceTextW(ReplaceRequest& request);
  int ReplaceTextA(const char* search, const char* replacement, uint32_t flags = 0, int start = 0,
                   int maxCount = 0x7fffffff, int skip = 0);
  int ReplaceTextA(const char* search, const String& replacement, uint32_t flags = 0, int start = 0,
                   int maxCount = 0x7fffffff, int skip = 0);
  int ReplaceTextA(const char* search, int n, const char* replacement, int m, uint32_t flags = 0, int start = 0,
                   int maxCount = 0x7fffffff, int skip = 0);
  int ReplaceTextWithCharA(const char* search, char byte, uint32_t flags = 0, int start = 0);
  int ReplaceTextW(const wchar_t* search, const wchar_t* replacement, uint32_t flags = 0, int start = 0,
                   int maxCount = 0x7fffffff, int skip = 0);
  int ReplaceTextW(const String& search, const String& replacement, uint32_t flags = 0, int start = 0,
                   int maxCount = 0x7fffffff, int skip = 0);
  int ReplaceTextW(const wchar_t* search, const String& replacement, uint32_t flags = 0, int start = 0,
                   int maxCount = 0x7fffffff, int skip = 0);
  int ReplaceTextW(const String& search, const wchar_t* replacement, uint32_t flags = 0, int start = 0,
                   int maxCount = 0x7fffffff, int skip = 0);
  // The first exact occurrence; true when found.
  bool ReplaceFirstA(const char* search, const char* text);
  bool ReplaceFirstW(const wchar_t* search, const wchar_t* text);
  // Every occurrence, in place (without case when not exact); gives the count.
  int ReplaceCharA(char from, char to, bool exact);
  int ReplaceCharW(wchar_t from, wchar_t to, bool exact);
  // Every occurrence of the byte (flags 1 and 0x10 apply) by the text, searching on after
  // the inserted text; gives the count.
  int ReplaceCharByTextA(char byte, const char* text, uint32_t flags);
  // Every match of the text (FindW with the flags) by one unit; gives the count.
  int ReplaceTextByCharW(const wchar_t* text, wchar_t unit, uint32_t flags);

  // Edits through the pattern search.
  // Up to max occurrences, each searched from where the one before was removed; gives the number removed.
  int RemoveTextW(const wchar_t* text, int max, bool exact);
  // Cuts the text from the first match of the pattern (FindA with the flags) to the end
  // and gives it; empty when there is no match.
  String CutFromTextA(const char* text, uint32_t flags);
  // Every lone CR, lone LF and LF CR becomes CR LF; gives the number of breaks changed.
  int NormalizeLineBreaksA();
  int NormalizeLineBreaksW();

private:
  void ResizeBlock(int64_t size);
  bool TryResizeBlock(int64_t size);
  void SetLengthAndTerminate(int n);
  int OffsetOf(const void* p) const;
  void SetConcatBytes(const void* first, int firstBytes, const void* second, int secondBytes);

  char* data_ = nullptr;
  int length_ = 0;
  int capacity_ = 0;
};

// The bucket hash of HashTable.
uint32_t HashBytes(const void* bytes, int n);
uint32_t Hash(const String& s);
