// The read interface's default slots and the readers every stream shares: sized strings, integers, lines, marks.
#include "core/stream.h"

#include "core/arithmetic.h"

namespace {

// Byte offset of the first zero unit among the whole units of n bytes; -1 when none.
int FindZeroUnit(const char* p, int n) { return FindByteInBuffer(p, n, 0); }

// An odd last byte is ignored because n / 2 counts whole units. The unit index becomes a byte
// offset, so a zero at unit 3 gives 6, while -1 passes through undoubled.
int FindZeroUnit(const wchar_t* p, int n) {
  int index = FindUnitInBuffer(p, n / 2, 0);
  return index < 0 ? -1 : index * 2;
}

// Units read per step: 512 bytes for narrow text, 1024 for wide.
constexpr int32_t kStringPieceUnits = 512;

}  // namespace

// Only Read, Tell and SeekRelative: the default slots use it, and a file stream relies
// on the defaults touching nothing else.
bool InputStream::ReadOrStay(void* buffer, int32_t n) {
  int32_t start = Tell();
  if (Read(buffer, n)) return true;
  // A failed read may still have consumed part of the data, so the distance actually moved is
  // measured and undone. The subtraction is done in 64 bits so that it cannot overflow.
  int64_t moved = int64_t{Tell()} - start;
  if (moved > 0) SeekRelative(static_cast<int32_t>(-moved));
  return false;
}

// Measures by seeking to the end and back. A result of -1 means the size is unknown; the readers
// below then skip their length check and simply try the read.
int64_t InputStream::BytesLeft() {
  int32_t start = Tell();
  if (start < 0 || !SeekFromEnd(0)) return -1;
  int32_t end = Tell();
  SeekAbsolute(start);
  return int64_t{end} - start;
}

// Slots 2 and 3.

template <typename Unit> bool InputStream::ReadStringPieces(String& out) {
  constexpr int32_t kPieceBytes = kStringPieceUnits * sizeof(Unit);
  Unit piece[kStringPieceUnits];
  String text;
  for (bool first = true;; first = false) {
    int32_t count = ReadSome(piece, kPieceBytes);
    if (count < 1) {
      // Nothing to read at the very start is a failure and leaves out alone. Running dry after a
      // full piece is a normal end, as with exactly 512 narrow characters and no zero.
      if (first) return false;
      break;
    }
    int found = FindZeroUnit(piece, count);
    if (found >= 0) {
      text.AppendBytes(piece, found);
      // The piece usually runs past the terminator, so the cursor goes back to just behind it.
      // With 512 bytes read and a zero at offset 10, the move is 10 - 512 + 1 = -501, which leaves
      // 11 bytes consumed.
      SeekRelative(found - count + static_cast<int32_t>(sizeof(Unit)));
      break;
    }
    text.AppendBytes(piece, count);
    if (count < kPieceBytes) break;
  }
  // A stream that ends inside a unit leaves a byte that is no character.
  if constexpr (sizeof(Unit) == 2) text.DropDanglingByteW();
  out.Take(text);
  return true;
}

bool InputStream::ReadString8(String& out) { return ReadStringPieces<char>(out); }

bool InputStream::ReadString16(String& out) { return ReadStringPieces<wchar_t>(out); }

// Slots 4 to 9. A failed read leaves the position where it was, as a peek must.

template <typename Value> bool InputStream::PeekValue(Value* out) {
  Value v;
  if (!ReadOrStay(&v, sizeof v)) return false;
  // Only a complete read gets here, so stepping back by the full size restores the cursor.
  SeekRelative(-static_cast<int32_t>(sizeof v));
  *out = v;
  return true;
}

// Zero stands both for a stored zero and for a failed peek; callers that must tell them apart use
// PeekValue.
template <typename Value> Value InputStream::ValueAtCursor() {
  Value v = 0;
  return PeekValue(&v) ? v : 0;
}

template <typename Value> Value InputStream::ValueBeforeCursor() {
  // Steps back and reads forward over the same bytes, so a successful read ends where the cursor
  // began.
  if (Tell() <= 0 || !SeekRelative(-static_cast<int32_t>(sizeof(Value)))) return 0;
  Value v;
  return Read(&v, sizeof v) ? v : 0;
}

bool InputStream::PeekByte(uint8_t* out) { return PeekValue(out); }
bool InputStream::Peek16(uint16_t* out) { return PeekValue(out); }
uint8_t InputStream::ByteAtCursor() { return ValueAtCursor<uint8_t>(); }
uint16_t InputStream::Word16AtCursor() { return ValueAtCursor<uint16_t>(); }
uint8_t InputStream::ByteBeforeCursor() { return ValueBeforeCursor<uint8_t>(); }
uint16_t InputStream::Word16BeforeCursor() { return ValueBeforeCursor<uint16_t>(); }

// Sized strings.

bool InputStream::ReadSizedString(String& out, uint32_t length, bool mayFail) {
  if (length == 0) {
    out.Free();
    return true;
  }
  int64_t left = BytesLeft();
  // Checked before the string is sized, so a damaged length cannot cause a huge allocation. The
  // cursor is left at the end of the stream.
  if (left >= 0 && length > left) {
    out.Free();
    SeekFromEnd(0);
    return false;
  }
  int32_t n = static_cast<int32_t>(length);
  // ReadStringLen32 passes mayFail because its length can approach 2 GB; the readers with smaller
  // limits do not.
  char* data = mayFail ? out.TrySetLength(n) : out.SetLength(n);
  if (!data) return false;
  if (Read(data, n)) return true;
  out.Free();
  return false;
}

// The length takes one byte below 255, or 255 and a 16-bit value, or 255 255 and a 32-bit value,
// low byte first. FF 2C 01 means 300. A 16-bit length whose low byte is 255, such as 511, needs
// the longest form, since that byte would be taken for the second marker.
bool InputStream::ReadLongString(String& out) {
  uint8_t prefix[4];
  if (!Read(prefix, 1)) return false;
  uint32_t length = prefix[0];
  if (length == 255) {
    if (!Read(prefix, 1)) return false;
    if (prefix[0] < 255) {
      if (!Read(prefix + 1, 1)) return false;
      length = LoadU16LE(prefix);
    } else {
      if (!Read(prefix, 4)) return false;
      length = LoadU32LE(prefix);
    }
  }
  if (length > kLongStringMaxLength) return false;
  return ReadSizedString(out, length, false);
}

bool InputStream::ReadStringLen8(String& out) {
  uint8_t length;
  if (!Read(&length, 1)) return false;
  return ReadSizedString(out, length, false);
}

bool InputStream::ReadStringLen16(String& out) {
  uint8_t length[2];
  if (!Read(length, 2)) return false;
  return ReadSizedString(out, LoadU16LE(length), false);
}

bool InputStream::ReadStringLen32(String& out) {
  int32_t length;
  // Refusing negative lengths here keeps the unsigned cast below from turning them into huge ones.
  if (!ReadInt32(length) || length < 0) return false;
  return ReadSizedString(out, static_cast<uint32_t>(length), true);
}

// Unlike ReadSizedString, a short stream puts the cursor back at the start instead of at the end.
bool InputStream::ReadIntoString(String& out, int32_t n) {
  if (n <= 0) return false;
  int32_t start = Tell();
  int64_t left = BytesLeft();
  if (left < 0 || n <= left) {
    if (!out.TrySetLength(n)) return false;
    if (Read(out.Data(), n)) return true;
  }
  out.Free();
  SeekAbsolute(start);
  return false;
}

bool InputStream::ReadAppend(String& out, int32_t n) {
  if (n <= 0) return true;
  int64_t left = BytesLeft();
  if (left >= 0 && n > left) {
    SeekFromEnd(0);
    return false;
  }
  char* room = out.TryGrowBy(n);
  if (!room) return false;
  if (Read(room, n)) return true;
  // Takes off the room added above, so the text that was there before survives a failed read.
  out.RemoveLastA(n);
  return false;
}

bool InputStream::ReadAt(void* buffer, int32_t n, int32_t position) {
  if (n < 0) return false;
  if (n == 0) return true;
  int32_t noted = Tell();
  if (noted < 0 || !SeekAbsolute(position)) return false;
  bool read = Read(buffer, n);
  // The cursor returns to its noted place whether or not the read succeeded.
  SeekAbsolute(noted);
  return read;
}

// All or nothing: a partial read counts as 0.
int32_t InputStream::ReadCount(void* buffer, int32_t n) { return Read(buffer, n) ? n : 0; }

// Integers.

bool InputStream::ReadInt32(int32_t& out) {
  uint8_t bytes[4];
  if (!Read(bytes, 4)) return false;
  out = static_cast<int32_t>(LoadU32LE(bytes));
  return true;
}

bool InputStream::ReadUInt64(uint64_t& out) {
  uint8_t bytes[8];
  if (!Read(bytes, 8)) return false;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  out = LoadU32LE(bytes) | uint64_t{LoadU32LE(bytes + 4)} << 32;
  return true;
}

bool InputStream::ReadUInt16Swapped(uint16_t& out) {
  uint8_t bytes[2];
  if (!Read(bytes, 2)) return false;
  // For big-endian values: the bytes 12 34 load as 0x3412 and swap to 0x1234.
  out = SwapBytes16Value(LoadU16LE(bytes));
  return true;
}

// Unit-wise readers.

bool InputStream::ReadString8ByteWise(String& out) { return ReadNulEndedUnits<char>(*this, out); }

bool InputStream::ReadString16ByteWise(String& out) { return ReadNulEndedUnits<wchar_t>(*this, out); }

// Appends to what out already holds, until a one-byte read fails.
int32_t InputStream::ReadRestA(String& out) {
  int32_t count = 0;
  char byte;
  while (Read(&byte, 1)) {
    out.AppendCharA(byte);
    ++count;
  }
  return count;
}

// Lines. The line is measured unit by unit, then read again in one piece.

template <typename Unit> bool InputStream::ReadLineUnits(String& out, int32_t maxUnits, Unit cr, Unit lf) {
  constexpr int32_t kUnitBytes = sizeof(Unit);
  int32_t units = 0;
  Unit unit;
  while (maxUnits > 0 && ReadOrStay(&unit, kUnitBytes)) {
    ++units;
    // A zero unit ends the line and is counted as part of it.
    if (unit == 0) break;
    if (unit == cr || unit == lf) {
      Unit partner;
      // CR LF and LF CR count as one line ending, while two equal units end two lines. The partner
      // is taken even at the limit, so "ab" with CR LF and maxUnits 3 yields 4 units.
      if (ReadOrStay(&partner, kUnitBytes)) {
        if (partner == (unit == cr ? lf : cr)) {
          ++units;
        } else {
          SeekRelative(-kUnitBytes);
        }
      }
      break;
    }
    if (units >= maxUnits) break;
  }
  int64_t bytes = int64_t{units} * kUnitBytes;
  // Rewinds over the measured units and reads them in one go, line ending included. A last line
  // without an ending succeeds too; only zero units means there was no line.
  if (units > 0 && bytes <= INT32_MAX && SeekRelative(static_cast<int32_t>(-bytes))) {
    if (Read(out.SetLength(static_cast<int32_t>(bytes)), static_cast<int32_t>(bytes))) return true;
  }
  out.Free();
  return false;
}

bool InputStream::ReadLineA(String& out, int32_t maxUnits) { return ReadLineUnits<char>(out, maxUnits, '\r', '\n'); }

bool InputStream::ReadLineUtf16LE(String& out, int32_t maxUnits) {
  return ReadLineUnits<uint16_t>(out, maxUnits, 0x000D, 0x000A);
}

bool InputStream::ReadLineUtf16BE(String& out, int32_t maxUnits) {
  // The units are compared as they lie in memory: CR is the bytes 00 0D.
  if (!ReadLineUnits<uint16_t>(out, maxUnits, 0x0D00, 0x0A00)) return false;
  // Swapped only after the line is complete, so the caller gets little-endian units as from
  // ReadLineUtf16LE.
  out.SwapBytePairs();
  return true;
}

// A recognised mark is consumed; otherwise the cursor stays at the start.
int32_t InputStream::ReadByteOrderMark() {
  int32_t start = Tell();
  uint8_t mark[3];
  if (ReadOrStay(mark, 2)) {
    if (mark[0] == 0xFF && mark[1] == 0xFE) return kByteOrderMarkUtf16LE;
    if (mark[0] == 0xFE && mark[1] == 0xFF) return kByteOrderMarkUtf16BE;
    if (mark[0] == 0xEF && mark[1] == 0xBB && ReadOrStay(mark + 2, 1) && mark[2] == 0xBF) return kByteOrderMarkUtf8;
    // Undoes the two or three bytes read when they form no mark, for example EF BB followed by
    // something other than BF.
    SeekAbsolute(start);
  }
  return kByteOrderMarkNone;
}
