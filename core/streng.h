// Streng: the memory stream, a String with one read and write cursor, and its cursor parsers.
#pragma once
#include <cstdint>

#include "core/stream.h"
#include "core/string_buffer.h"

// Flags of Streng::MatchPrefixA.
constexpr uint32_t kMatchNoCase = 1;
// Flags of Streng::ReadNumberTextA: no leading sign; commas among the integer digits.
constexpr uint32_t kNumberNoSign = 4;
constexpr uint32_t kNumberCommas = 0x20;
// Flag of Streng::ReadUntilCharA beside the find flags: the output keeps the character.
constexpr uint32_t kReadUntilKeepChar = 0x10000;

// Owns its String; 0 <= cursor <= length at all times. The two zero bytes after the
// String's data stay, so the data can be handed on as an 8-bit or UTF-16 C string.
class Streng : public InputStream, public OutputStream {
public:
  Streng() = default;
  // Copies take the data into a buffer of their own, and the source's position.
  Streng(const Streng& other);
  Streng& operator=(const Streng& other);

  // A read that runs short copies what remains, zero-fills the rest of the buffer,
  // stands at the end and gives false.
  bool Read(void* buffer, int32_t n) override;
  int32_t ReadSome(void* buffer, int32_t n) override;
  bool PeekByte(uint8_t* out) override;
  bool Peek16(uint16_t* out) override;
  uint8_t ByteAtCursor() override;
  uint16_t Word16AtCursor() override;
  uint8_t ByteBeforeCursor() override;
  uint16_t Word16BeforeCursor() override;
  bool SeekRelative(int32_t delta) override;
  bool AtEnd() override;
  bool AtEnd16() override;
  int32_t Tell() override;
  // 0 <= position <= length, else false with the cursor kept.
  bool SeekAbsolute(int32_t position) override;
  bool SeekFromEnd(int32_t offset) override;
  bool NotAtEnd() override;

  // Overwrites inside the data, appends at its end; the source may lie in this stream.
  bool Write(const void* data, int32_t n) override;

  // Moves the cursor by n and makes the data at least that long; gives the n bytes at
  // the old cursor for the caller to fill. Growth leaves room for 4096 more. A negative
  // n gives null and changes nothing.
  char* ReserveAtCursor(int32_t n);
  // Both NUL-ended texts back to back at the cursor, with one reservation.
  void WriteTwoA(const char* a, const char* b);
  // Takes over the String's buffer (the String is left empty); the cursor goes to 0.
  void TakeData(String& s);
  void TruncateAtCursor();
  // Cursor 0, data freed.
  void Clear();

  const String& Data() const { return data_; }
  int32_t Length() const { return data_.Length(); }

  // Parsing helpers (core/stream_match.cpp): true when they consumed what they
  // recognised; false leaves the cursor where it was. Keyword lists end with a null
  // pointer and are tried in order; the first that succeeds wins.
  bool MatchCharA(char c);
  bool MatchCharAtEndA(char c);
  // Exact case; an empty keyword never matches.
  bool MatchA(const char* keyword);
  bool MatchNoCaseA(const char* keyword);
  // The first min(length, maxLength) characters of the keyword; kMatchNoCase ignores case.
  bool MatchPrefixA(const char* keyword, uint32_t flags, int32_t maxLength);
  bool MatchAtEndA(const char* keyword);
  // The keyword, then at least one blank (all skipped) or the end.
  bool MatchThenSpaceOrEndA(const char* keyword);
  // The keyword, not followed by an identifier character.
  bool MatchKeywordA(const char* keyword);
  bool MatchAnyA(const char* first, ...) __attribute__((sentinel));
  bool MatchAnyNoCaseA(const char* first, ...) __attribute__((sentinel));
  bool MatchAnyAtEndA(const char* first, ...) __attribute__((sentinel));
  bool MatchAnyThenSpaceOrEndA(const char* first, ...) __attribute__((sentinel));
  bool MatchAnyKeywordA(const char* first, ...) __attribute__((sentinel));
  // An optional sign (when allowed) and at least one digit, appended to out.
  bool ReadIntTextA(String& out, bool allowSign);
  // ReadIntTextA converted with the 8-bit integer parser (wrapping modulo 2^32); the
  // AtEnd form must reach the end of the data, else fails with the cursor back.
  bool ReadIntA(int32_t& out, bool allowSign);
  bool ReadIntAtEndA(int32_t& out, bool allowSign);
  // A decimal number (12, 12., .5, -3.25; with kNumberCommas 1,234.5), appended to out.
  bool ReadNumberTextA(String& out, uint32_t flags);
  // ReadNumberTextA converted with the 8-bit number parser; out is untouched on failure.
  bool ReadNumberA(double& out, uint32_t flags);
  // At least one hexadecimal digit, appended to out when given.
  bool ReadHexRunA(String* out);
  // Up to and past the next c, found by String::FindCharA with the find flags in
  // findFlags (String::kTextNoCase, String::kTextSkipQuoted). out, when given, receives
  // the bytes before c (with c under kReadUntilKeepChar). False, nothing changed, at the
  // end or when there is no c.
  bool ReadUntilCharA(char c, String* out, uint32_t findFlags);

private:
  bool IsByteAt(int64_t position) const;
  uint8_t ByteAt(int32_t position) const;
  template <typename Value> Value ValueAt(int64_t position) const;
  bool MatchAny(bool (Streng::*match)(const char*), const char* first, va_list rest);
  // Consumes the byte at the cursor when it passes the test, appending it to out when given.
  bool ConsumeIf(bool (*test)(int), String* out);
  bool Undo(int32_t start);

  int32_t cursor_ = 0;
  String data_;
};
