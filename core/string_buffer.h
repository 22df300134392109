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
