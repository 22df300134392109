// The two stream interfaces every byte and text reader and writer goes through, with their shared readers and writers.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "core/string_buffer.h"

// Codes of InputStream::ReadByteOrderMark.
constexpr int32_t kByteOrderMarkNone = 1;
constexpr int32_t kByteOrderMarkUtf16LE = 2;
constexpr int32_t kByteOrderMarkUtf16BE = 3;
constexpr int32_t kByteOrderMarkUtf8 = 4;

// Longest length a length-prefixed string may declare.
constexpr uint32_t kLongStringMaxLength = 0x40000000;

// NUL-ended strings read one unit at a time through the reader's exact Read: a failed
// first read empties out and gives false; otherwise the units up to a zero unit (consumed)
// or a failed read replace out's content. Streams and connections share it.
template <typename Unit, class Reader> bool ReadNulEndedUnits(Reader& reader, String& out) {
  Unit unit;
  if (!reader.Read(&unit, sizeof unit)) {
    out.Free();
    return false;
  }
  String text;
  while (unit != 0) {
    text.AppendBytes(&unit, sizeof unit);
    if (!reader.Read(&unit, sizeof unit)) break;
  }
  out.Take(text);
  return true;
}

// The read interface. Implementations keep the slot order of the seventeen operations;
// slots 2 to 9 have bodies here built only on Read, ReadSome, SeekRelative and Tell,
// for streams (files) that can do no better. A stream that cannot tell where its end
// is answers false to AtEnd and AtEnd16.
class InputStream {
public:
  // Reads exactly n bytes; false when fewer could be had.
  virtual bool Read(void* buffer, int32_t n) = 0;
  // Reads up to n bytes; gives the count read.
  virtual int32_t ReadSome(void* buffer, int32_t n) = 0;
  // A NUL-ended 8-bit (UTF-16) string, the NUL consumed and not stored; data that ends
  // without one gives the text up to the end. False, out untouched, when nothing is left.
  virtual bool ReadString8(String& out);
  virtual bool ReadString16(String& out);
  // The byte (16-bit unit) at the position, which stays.
  virtual bool PeekByte(uint8_t* out);
  virtual bool Peek16(uint16_t* out);
  // The same as values; 0 when none is there.
  virtual uint8_t ByteAtCursor();
  virtual uint16_t Word16AtCursor();
  virtual uint8_t ByteBeforeCursor();
  virtual uint16_t Word16BeforeCursor();
  virtual bool SeekRelative(int32_t delta) = 0;
  virtual bool AtEnd() = 0;
  // Fewer than two bytes are left.
  virtual bool AtEnd16() = 0;
  virtual int32_t Tell() = 0;
  virtual bool SeekAbsolute(int32_t position) = 0;
  // To the end plus offset (0 or negative lands inside).
  virtual bool SeekFromEnd(int32_t offset) = 0;
  virtual bool NotAtEnd() = 0;

  virtual ~InputStream() = default;

  // Sized strings. Every reader of a length from the data compares it with the bytes the
  // stream holds before sizing the String: a length beyond them fails as a short read
  // does (the String emptied, the position at the end), without the allocation.
  // One length byte; 255 escapes to a 16-bit length, 255 255 to a 32-bit one; a length
  // above kLongStringMaxLength is refused with out untouched.
  bool ReadLongString(String& out);
  // An 8-bit, 16-bit or signed 32-bit little-endian length, then the bytes. A failed
  // length read or a negative length leaves out untouched; so does lacking memory for
  // the 32-bit form.
  bool ReadStringLen8(String& out);
  bool ReadStringLen16(String& out);
  bool ReadStringLen32(String& out);
  // Exactly n bytes in place of out's content. False for n <= 0 or without memory (out
  // untouched); a short read empties out and returns to the position it started at.
  bool ReadIntoString(String& out, int32_t n);
  // Exactly n bytes after out's content; any failure leaves out as it was. True for n <= 0.
  bool ReadAppend(String& out, int32_t n);
  // Reads at an absolute position and returns to the current one.
  bool ReadAt(void* buffer, int32_t n, int32_t position);
  // n after a successful Read, else 0.
  int32_t ReadCount(void* buffer, int32_t n);

  // Fixed-width integers, little-endian unless said; out is written only on success.
  bool ReadInt32(int32_t& out);
  bool ReadUInt64(uint64_t& out);
  // A big-endian 16-bit unit.
  bool ReadUInt16Swapped(uint16_t& out);

  // NUL-ended strings read one unit at a time: a failed first read empties out and gives
  // false; otherwise the units up to a zero unit (consumed) or the end replace out's content.
  bool ReadString8ByteWise(String& out);
  bool ReadString16ByteWise(String& out);
  // Appends every byte up to the end; gives their count.
  int32_t ReadRestA(String& out);

  // One line with its line end (CR LF and LF CR are one line end, a lone CR or LF is
  // one too) or its NUL, at most maxUnits units before the end; false, out emptied,
  // when nothing could be read. The big-endian form stores little-endian units.
  bool ReadLineA(String& out, int32_t maxUnits);
  bool ReadLineUtf16LE(String& out, int32_t maxUnits);
  bool ReadLineUtf16BE(String& out, int32_t maxUnits);
  // Consumes a recognised mark; kByteOrderMarkNone leaves the position where it was.
  int32_t ReadByteOrderMark();

  // Parsing helpers (core/stream_match.cpp): true when they consumed what they
  // recognised; false leaves the position where it was.
  bool MatchByte(char c);
  bool MatchWord16(uint16_t unit);
  // The next StrLenA(text) bytes equal the text; an empty text matches at once.
  bool MatchTextA(const char* text);
  // length <= 0 fails.
  bool MatchBytesExact(const void* data, int32_t length);
  // MatchTextA, then the end or at least one blank (all skipped).
  bool MatchWordA(const char* text);
  // The digit consumed, or 0.
  char ReadDigit();
  // A letter or '_', then identifier characters; out is emptied first.
  bool ReadIdentifierA(String& out);
  // Give the number of blanks skipped; the second at least 1 when the end is then reached.
  int32_t SkipSpaceA();
  int32_t SkipSpaceToEndA();

private:
  // The bytes from the position to the end; -1 when the stream cannot say.
  int64_t BytesLeft();
  // Read that goes back to where it started when it fails: a memory stream's failed
  // Read stands at its end, which would lose the bytes that were left.
  bool ReadOrStay(void* buffer, int32_t n);
  // L bytes in place of out's content, L checked against the bytes left first. With
  // mayFail, lacking memory gives false with out untouched.
  bool ReadSizedString(String& out, uint32_t length, bool mayFail);
  template <typename Unit> bool ReadStringPieces(String& out);
  template <typename Unit> bool ReadLineUnits(String& out, int32_t maxUnits, Unit cr, Unit lf);
  template <typename Value> Value ValueAtCursor();
  template <typename Value> Value ValueBeforeCursor();
  template <typename Value> bool PeekValue(Value* out);
};

// The write interface.
class OutputStream {
public:
  // True when all n bytes were written.
  virtual bool Write(const void* data, int32_t n) = 0;

  virtual ~OutputStream() = default;

  // Each writer gives true only when every write it made succeeded, and stops at the
  // first failure. Nothing to write is a success.
  bool WriteString(const String& s);
  // The bytes, then CR LF: two bytes after 8-bit text, two units after UTF-16 text.
  bool WriteLineA(const String& s);
  bool WriteLineW(const String& s);
  // The text without its terminator; a null text writes nothing.
  bool WriteTextA(const char* text);
  bool WriteTextW(const wchar_t* text);
  // Both texts; the second only when the first was written.
  bool WriteTwoTextsA(const char* a, const char* b);
  bool WriteTwoTextsW(const wchar_t* a, const wchar_t* b);
  // Formatted into one temporary String, written in one call.
  bool PrintfA(const char* format, ...) __attribute__((format(ms_printf, 2, 3)));
  bool PrintfArgsA(const char* format, va_list args);
  // A NULL-ended list of C strings, joined and written in one call.
  bool WriteManyA(const char* first, ...) __attribute__((sentinel));
  bool WriteManyW(const wchar_t* first, ...) __attribute__((sentinel));
  // Eight upper-case hexadecimal digits, no prefix, no NUL.
  bool WriteHex32(uint32_t value);

private:
  bool WriteBytes(const void* data, int32_t n);
};
