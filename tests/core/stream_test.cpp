// The read interface's default slots and the shared readers and writers, over the memory stream and a file-like stream.
#include "core/stream.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/streng.h"

namespace {

// Goes by length and not by a terminator, so texts with zero bytes compare in full; a String
// without data becomes an empty text.
std::string Bytes(const String& s) { return s.Data() ? std::string(s.Data(), s.Length()) : std::string(); }

// Implements only the slots a file stream overrides, so that slots 2 to 9 run their
// default bodies. Like a file it cannot tell its end through AtEnd, and a read that
// runs short stands at the end. Calls of the slots the defaults must not use are counted.
class FileLikeStream : public InputStream {
public:
  explicit FileLikeStream(std::string bytes) : bytes_(std::move(bytes)) {}

  // True only when all n bytes came. A short read still moves the position to the end, so a
  // default that promises to leave the position alone has to seek back itself. A length of 0
  // succeeds if there is a buffer.
  bool Read(void* buffer, int32_t n) override { return n >= 0 && buffer && ReadSome(buffer, n) == n; }
  int32_t ReadSome(void* buffer, int32_t n) override {
    if (!buffer || n <= 0) return 0;
    // The position never passes the size, so this is 0 at the end and not negative.
    int32_t count = std::min<int32_t>(n, Size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }
  // Added up in 64 bits, so a large delta cannot overflow before the range check.
  bool SeekRelative(int32_t delta) override { return MoveTo(int64_t{position_} + delta); }
  // Says false even at the end, so a default body relying on it would run on or give a wrong
  // result. The call is counted as well.
  bool AtEnd() override { return Outside(false); }
  bool AtEnd16() override { return Outside(false); }
  int32_t Tell() override { return position_; }
  // Counted too, which means that Open raises the count; it is meaningful only in a test that
  // builds the stream directly.
  bool SeekAbsolute(int32_t position) override { return Outside(MoveTo(position)); }
  bool SeekFromEnd(int32_t offset) override { return Outside(MoveTo(int64_t{Size()} + offset)); }
  bool NotAtEnd() override { return Outside(position_ < Size()); }

  int outsideCalls = 0;

private:
  int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
  // Refuses a target outside the data without moving. The size itself is allowed, as the position
  // behind the last byte.
  bool MoveTo(int64_t position) {
    if (position < 0 || position > Size()) return false;
    position_ = static_cast<int32_t>(position);
    return true;
  }
  // Passes the result through unchanged, so a slot can count its call within its return statement.
  bool Outside(bool result) {
    ++outsideCalls;
    return result;
  }

  std::string bytes_;
  // Stays between 0 and Size(): ReadSome stops at the end and MoveTo checks its target.
  int32_t position_ = 0;
};

// The caller owns the stream; Open puts it into a unique_ptr at once.
Streng* NewMemoryStream(const std::string& bytes) {
  Streng* s = new Streng;
  String data(bytes.data(), static_cast<int>(bytes.size()));
  s->TakeData(data);
  return s;
}

// Every table below runs over both kinds: the memory stream's own slots and the defaults.
struct StreamKind {
  // Printed with each failure, since the same row runs once per kind.
  const char* name;
  InputStream* (*make)(const std::string& bytes);
};
// The lambdas name InputStream* as their return type because the function pointer needs exactly
// that; left to deduction they would return the derived type and not convert.
const StreamKind kKinds[] = {
    {"memory", [](const std::string& b) -> InputStream* { return NewMemoryStream(b); }},
    {"file-like", [](const std::string& b) -> InputStream* { return new FileLikeStream(b); }},
};

std::unique_ptr<InputStream> Open(const StreamKind& kind, const std::string& bytes, int32_t position) {
  std::unique_ptr<InputStream> s(kind.make(bytes));
  // An EXPECT, because ASSERT_ returns without a value and cannot stand in a function that returns
  // one.
  EXPECT_TRUE(s->SeekAbsolute(position)) << kind.name;
  return s;
}

// Gives the bytes of the text in memory order, two per unit as with the 16-bit wchar_t of Windows.
// The terminator is left out, so rows that need one append the zero bytes themselves.
std::string Wide(const wchar_t* text) {
  return std::string(reinterpret_cast<const char*>(text), std::wcslen(text) * 2);
}

TEST(StreamDefaults, PeeksAndNeighbourUnitsAgreeWithTheMemoryStream) {
  const std::string data("\x01\x02\x03", 3);
  struct Row {
    int32_t position;
    bool peekByte;
    uint8_t byte;
    bool peek16;
    uint16_t word;
    uint8_t before;
    // Units are little-endian: 01 02 reads as 0x0201. Where there is nothing to read, zero is
    // expected, and at position 1 a single byte stands before the cursor, too few for a unit.
    uint16_t wordBefore;
  } rows[] = {
      {0, true, 0x01, true, 0x0201, 0, 0},
      {1, true, 0x02, true, 0x0302, 0x01, 0},
      // One byte left: no 16-bit unit, and the position must stay on that byte.
      {2, true, 0x03, false, 0, 0x02, 0x0201},
      {3, false, 0, false, 0, 0x03, 0x0302},
  };
  for (const StreamKind& kind : kKinds) {
    for (size_t i = 0; i < std::size(rows); ++i) {
      const Row& r = rows[i];
      auto s = Open(kind, data, r.position);
      // Filled with a value that does not occur in the data, so a peek that reports success
      // without writing is noticed.
      uint8_t byte = 0xBD;
      uint16_t word = 0xBDBD;
      EXPECT_EQ(r.peekByte, s->PeekByte(&byte)) << kind.name << " row " << i;
      if (r.peekByte) {
        EXPECT_EQ(r.byte, byte) << kind.name << " row " << i;
      }
      EXPECT_EQ(r.peek16, s->Peek16(&word)) << kind.name << " row " << i;
      if (r.peek16) {
        EXPECT_EQ(r.word, word) << kind.name << " row " << i;
      }
      EXPECT_EQ(r.byte, s->ByteAtCursor()) << kind.name << " row " << i;
      EXPECT_EQ(r.word, s->Word16AtCursor()) << kind.name << " row " << i;
      // Both peeks and both reads at the cursor must have left the position alone, also where a
      // unit was cut short by the end.
      EXPECT_EQ(r.position, s->Tell()) << kind.name << " row " << i;
      EXPECT_EQ(r.before, s->ByteBeforeCursor()) << kind.name << " row " << i;
      // Sets the position again, so the next check does not hang on where the previous call left
      // it.
      s->SeekAbsolute(r.position);
      EXPECT_EQ(r.wordBefore, s->Word16BeforeCursor()) << kind.name << " row " << i;
    }
  }
}

TEST(StreamDefaults, UseOnlyReadSeekRelativeAndTell) {
  // Three texts in a row: "ab" and "cd" in bytes, then "xy" in 16-bit units, each with its
  // terminator. Any call that left the position wrong would spoil a later text.
  FileLikeStream s(std::string("ab\0cd\0", 6) + Wide(L"xy") + std::string(2, '\0'));
  s.outsideCalls = 0;
  String out;
  uint8_t byte;
  uint16_t word;
  EXPECT_TRUE(s.ReadString8(out));
  EXPECT_TRUE(s.PeekByte(&byte));
  EXPECT_TRUE(s.Peek16(&word));
  s.ByteAtCursor();
  s.Word16AtCursor();
  s.ByteBeforeCursor();
  s.Word16BeforeCursor();
  // Starts at "cd" only if the six calls since the first text, which look forward and back,
  // returned to position 3.
  EXPECT_TRUE(s.ReadString8(out));
  EXPECT_TRUE(s.ReadString16(out));
  EXPECT_EQ(Wide(L"xy"), Bytes(out));
  EXPECT_EQ(0, s.outsideCalls);
}

// A text reader's rows: the String is primed with "keep".
struct TextRow {
  bool wide;
  // Wide rows hold raw bytes, so they can end in half a unit or contain a lone zero byte.
  std::string data;
  bool ok;
  // "keep" stands for a String that was not touched, an empty text for one that was emptied.
  std::string text;
  // Counted in bytes for the wide rows as well.
  int32_t position;
};

using TextReader = bool (InputStream::*)(String&);

void CheckTextRows(const std::vector<TextRow>& rows, TextReader narrow, TextReader wide) {
  for (const StreamKind& kind : kKinds) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const TextRow& r = rows[i];
      auto s = Open(kind, r.data, 0);
      String out("keep");
      EXPECT_EQ(r.ok, ((*s).*(r.wide ? wide : narrow))(out)) << kind.name << " row " << i;
      EXPECT_EQ(r.text, Bytes(out)) << kind.name << " row " << i;
      EXPECT_EQ(r.position, s->Tell()) << kind.name << " row " << i;
    }
  }
}

TEST(StreamDefaults, NulEndedStringsReadInPieces) {
  // Longer than the 512 bytes of the next text, and its terminator comes well behind that mark:
  // 700 characters and the NUL make position 701.
  const std::string long8 = std::string(700, 'x');
  // Without a terminator: the text ends with the data, which counts as success once at least one
  // byte was read.
  const std::string piece8 = std::string(512, 'p');
  // 600 units are 1200 bytes; with the two zero bytes the position becomes 1202.
  const std::string long16 = Wide(std::wstring(600, L'y').c_str());
  CheckTextRows(
      {
      {false, std::string("ab\0cd", 5), true, "ab", 3},
      {false, "abc", true, "abc", 3},
      {false, std::string("\0x", 2), true, "", 1},
      {false, "", false, "keep", 0},
      {false, long8 + std::string("\0z", 2), true, long8, 701},
      {false, piece8, true, piece8, 512},
      {true, Wide(L"ab") + std::string("\0\0cd", 4), true, Wide(L"ab"), 6},
      // A zero byte that is not a whole zero unit does not end the text.
      {true, std::string("a\0\0b\0\0", 6), true, std::string("a\0\0b", 4), 6},
      {true, Wide(L"abc"), true, Wide(L"abc"), 6},
      {true, long16 + std::string("\0\0z", 3), true, long16, 1202},
      {true, "", false, "keep", 0},
      },
      &InputStream::ReadString8, &InputStream::ReadString16);
}

enum class Prefix { Long, Len8, Len16, Len32 };

// In the long form a first byte up to 0xFE is the length itself. After 0xFF comes a 16-bit length,
// after a second 0xFF a 32-bit one, low byte first: FF 2C 01 is 0x012C = 300, and FF FF FF 01 00
// 00 is 0x1FF = 511. A length such as 511 needs the widest form, because its low byte 0xFF would
// be taken for the second mark.
bool ReadPrefixed(InputStream& s, Prefix form, String& out) {
  switch (form) {
    case Prefix::Long: return s.ReadLongString(out);
    case Prefix::Len8: return s.ReadStringLen8(out);
    case Prefix::Len16: return s.ReadStringLen16(out);
    case Prefix::Len32: return s.ReadStringLen32(out);
  }
  return false;
}

TEST(StreamReaders, LengthPrefixedStrings) {
  // 254 is the largest length in one byte; 255 and 511 both have 0xFF as their low byte.
  const std::string b254(254, 'a'), b255(255, 'b'), b300(300, 'c'), b511(511, 'd');
  // A failure has two outcomes. If the prefix is incomplete or its length refused, the String
  // keeps its text; if the length was accepted and the data falls short, the String is emptied.
  struct Row {
    Prefix form;
    std::string data;
    bool ok;
    std::string text;  // "keep": the String untouched
  } rows[] = {
      {Prefix::Long, "\x03" "abcZ", true, "abc"},
      {Prefix::Long, "\xFE" + b254 + "Z", true, b254},
      {Prefix::Long, "\xFF\x2C\x01" + b300 + "Z", true, b300},
      {Prefix::Long, std::string("\xFF\xFF\xFF\x00\x00\x00", 6) + b255 + "Z", true, b255},
      {Prefix::Long, std::string("\xFF\xFF\xFF\x01\x00\x00", 6) + b511 + "Z", true, b511},
      {Prefix::Long, std::string("\x00Z", 2), true, ""},
      {Prefix::Long, "\x05" "ab", false, ""},
      {Prefix::Long, std::string("\xFF\xFF\x01\x00\x00\x40", 6), false, "keep"},
      {Prefix::Long, std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6), false, "keep"},
      // The largest length passes the limit; the data is short, so the String is emptied,
      // which it is without first being sized to a gigabyte.
      {Prefix::Long, std::string("\xFF\xFF\x00\x00\x00\x40", 6) + "abc", false, ""},
      {Prefix::Long, "", false, "keep"},
      {Prefix::Long, "\xFF", false, "keep"},
      {Prefix::Long, "\xFF\x10", false, "keep"},
      {Prefix::Long, std::string("\xFF\xFF\x01\x00", 4), false, "keep"},
      {Prefix::Len8, "\x02" "abZ", true, "ab"},
      {Prefix::Len8, std::string("\x00Z", 2), true, ""},
      {Prefix::Len8, "\x04" "ab", false, ""},
      {Prefix::Len16, std::string("\x2C\x01", 2) + b300 + "Z", true, b300},
      {Prefix::Len16, "\x01", false, "keep"},
      {Prefix::Len16, std::string("\xFF\xFF", 2) + "ab", false, ""},
      {Prefix::Len32, std::string("\x03\x00\x00\x00", 4) + "abcZ", true, "abc"},
      {Prefix::Len32, std::string("\x00\x00\x00\x00Z", 5), true, ""},
      {Prefix::Len32, std::string("\xFF\xFF\xFF\xFF", 4) + "abc", false, "keep"},
      {Prefix::Len32, std::string("\xFF\xFF\xFF\x7F", 4) + "abc", false, ""},
      {Prefix::Len32, std::string("\x03\x00\x00", 3), false, "keep"},
  };
  for (const StreamKind& kind : kKinds) {
    for (size_t i = 0; i < std::size(rows); ++i) {
      const Row& r = rows[i];
      auto s = Open(kind, r.data, 0);
      String out("keep");
      EXPECT_EQ(r.ok, ReadPrefixed(*s, r.form, out)) << kind.name << " row " << i;
      EXPECT_EQ(r.text, Bytes(out)) << kind.name << " row " << i;
      // The Z behind the text shows that the reader consumed the prefix and the text exactly.
      if (r.ok) {
        EXPECT_EQ('Z', s->ByteAtCursor()) << kind.name << " row " << i;
      }
      // Empty means no buffer at all, for a length of zero as well as after a failed read.
      if (r.text.empty()) {
        EXPECT_EQ(nullptr, out.Data()) << kind.name << " row " << i;
      }
    }
  }
}

TEST(StreamReaders, CountedReadsKeepOrRestoreTheirString) {
  for (const StreamKind& kind : kKinds) {
    auto s = Open(kind, "abcdef", 1);
    String out("keep");
    EXPECT_TRUE(s->ReadIntoString(out, 3)) << kind.name;
    EXPECT_EQ("bcd", Bytes(out)) << kind.name;
    // A count of zero is a failure here and leaves the String alone, whereas ReadAppend below
    // accepts it.
    EXPECT_FALSE(s->ReadIntoString(out, 0)) << kind.name;
    EXPECT_EQ("bcd", Bytes(out)) << kind.name;
    // Asks for three bytes with two left: the String is emptied, and the position goes back to 4
    // although the file-like Read ran to the end.
    EXPECT_FALSE(s->ReadIntoString(out, 3)) << kind.name;
    EXPECT_EQ("", Bytes(out)) << kind.name;
    EXPECT_EQ(4, s->Tell()) << kind.name;

    String appended("x");
    EXPECT_TRUE(s->ReadAppend(appended, 0)) << kind.name;
    EXPECT_TRUE(s->ReadAppend(appended, 2)) << kind.name;
    EXPECT_EQ("xef", Bytes(appended)) << kind.name;
    s->SeekAbsolute(4);
    // Appending is gentler than replacing: when the data runs short, the text from before the call
    // stays.
    EXPECT_FALSE(s->ReadAppend(appended, 3)) << kind.name;
    EXPECT_EQ("xef", Bytes(appended)) << kind.name;

    char buffer[3] = {};
    s->SeekAbsolute(5);
    // Reads at offset 0 while the cursor stands at 5, and must put the cursor back on success and
    // on failure.
    EXPECT_TRUE(s->ReadAt(buffer, 3, 0)) << kind.name;
    EXPECT_EQ("abc", std::string(buffer, 3)) << kind.name;
    EXPECT_EQ(5, s->Tell()) << kind.name;
    EXPECT_FALSE(s->ReadAt(buffer, 3, 4)) << kind.name;
    EXPECT_EQ(5, s->Tell()) << kind.name;
    EXPECT_FALSE(s->ReadAt(buffer, 1, 7)) << kind.name;
    // No bytes are asked for, so even an offset past the six bytes succeeds; a negative count
    // fails.
    EXPECT_TRUE(s->ReadAt(buffer, 0, 7)) << kind.name;
    EXPECT_FALSE(s->ReadAt(buffer, -1, 0)) << kind.name;

    s->SeekAbsolute(0);
    EXPECT_EQ(2, s->ReadCount(buffer, 2)) << kind.name;
    // Four bytes are left and five wanted: the result is 0, not the four that could be had.
    EXPECT_EQ(0, s->ReadCount(buffer, 5)) << kind.name;
  }
}

TEST(StreamReaders, FixedWidthIntegersWriteOnlyOnSuccess) {
  for (const StreamKind& kind : kKinds) {
    // Eight little-endian bytes, then two for the swapped read. The first four give 0x12345678 and
    // are also the low half of the 64-bit value; 12 34 read high byte first is 0x1234.
    auto s = Open(kind, std::string("\x78\x56\x34\x12\xF0\xDE\xBC\x9A\x12\x34", 10), 0);
    int32_t i32 = 7;
    EXPECT_TRUE(s->ReadInt32(i32)) << kind.name;
    EXPECT_EQ(0x12345678, i32) << kind.name;
    s->SeekAbsolute(0);
    uint64_t u64 = 7;
    EXPECT_TRUE(s->ReadUInt64(u64)) << kind.name;
    EXPECT_EQ(0x9ABCDEF012345678ULL, u64) << kind.name;
    uint16_t u16 = 7;
    EXPECT_TRUE(s->ReadUInt16Swapped(u16)) << kind.name;
    EXPECT_EQ(0x1234, u16) << kind.name;

    // This position and the two below leave the data one byte short of the value: 3 of 4, 7 of 8
    // and 1 of 2. The variables must keep what they held.
    s->SeekAbsolute(7);
    EXPECT_FALSE(s->ReadInt32(i32)) << kind.name;
    EXPECT_EQ(0x12345678, i32) << kind.name;
    s->SeekAbsolute(3);
    EXPECT_FALSE(s->ReadUInt64(u64)) << kind.name;
    EXPECT_EQ(0x9ABCDEF012345678ULL, u64) << kind.name;
    s->SeekAbsolute(9);
    EXPECT_FALSE(s->ReadUInt16Swapped(u16)) << kind.name;
    EXPECT_EQ(0x1234, u16) << kind.name;
  }
}

TEST(StreamReaders, UnitWiseStringsAndTheRest) {
  // In contrast to the readers that work in pieces, these empty the String on failure, and a stray
  // half unit at the end is consumed: "b" alone fails with the position at 1.
  CheckTextRows(
      {
      {false, std::string("ab\0c", 4), true, "ab", 3},
      {false, "ab", true, "ab", 2},
      {false, std::string("\0", 1), true, "", 1},
      {false, "", false, "", 0},
      {true, Wide(L"ab") + std::string("\0\0c", 3), true, Wide(L"ab"), 6},
      {true, Wide(L"a") + "b", true, Wide(L"a"), 3},
      {true, "b", false, "", 1},
      },
      &InputStream::ReadString8ByteWise, &InputStream::ReadString16ByteWise);
  for (const StreamKind& kind : kKinds) {
    auto s = Open(kind, std::string("ab\0cd", 5), 1);
    String rest("x");
    // Appends what is left, zero bytes included, and returns the number of bytes added; at the end
    // that is 0.
    EXPECT_EQ(4, s->ReadRestA(rest)) << kind.name;
    EXPECT_EQ(std::string("xb\0cd", 5), Bytes(rest)) << kind.name;
    EXPECT_EQ(0, s->ReadRestA(rest)) << kind.name;
  }
}

enum class LineForm { A, LE, BE };

std::string BigEndian(const std::string& le) {
  std::string be = le;
  // Comparing i + 1 leaves an odd last byte alone, and does not wrap for an empty text as size() -
  // 1 would.
  for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
  return be;
}

TEST(StreamReaders, LinesKeepTheirLineEnd) {
  struct Row {
    std::string data;  // 8-bit text; the UTF-16 forms read it widened
    // Limits the text but does not split a line end: with 1, "\r\n" is still taken whole, while
    // "a\r\nb" gives "a" and leaves the line end for the next call. With 0 the read fails and
    // empties the String.
    int32_t maxUnits;
    bool ok;
    // CR LF and LF CR count as one line end, but a doubled CR or LF as two, so "x\r\r" stops after
    // the first. A zero unit ends the line as well and is kept in it.
    std::string line;
    int32_t positionUnits;
  } rows[] = {
      {"x\r\ny", 100, true, "x\r\n", 3},
      {"x\n\ry", 100, true, "x\n\r", 3},
      {"x\r\r", 100, true, "x\r", 2},
      {"x\n\n", 100, true, "x\n", 2},
      {"abcd", 2, true, "ab", 2},
      {"a\r\nb", 1, true, "a", 1},
      {"\r\n", 1, true, "\r\n", 2},
      {std::string("ab\0cd", 5), 100, true, std::string("ab\0", 3), 3},
      {"abc", 100, true, "abc", 3},
      {"x\r", 100, true, "x\r", 2},
      {"", 100, false, "", 0},
      {"abc", 0, false, "", 0},
  };
  for (const StreamKind& kind : kKinds) {
    for (LineForm form : {LineForm::A, LineForm::LE, LineForm::BE}) {
      for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        String data;
        // Widened by length, so the zero byte in the data becomes a zero unit instead of ending
        // the text.
        data.SetWidenedA(r.data.data(), static_cast<int>(r.data.size()));
        String expected;
        expected.SetWidenedA(r.line.data(), static_cast<int>(r.line.size()));
        std::string bytes = form == LineForm::A ? r.data : form == LineForm::LE ? Bytes(data) : BigEndian(Bytes(data));
        auto s = Open(kind, bytes, 0);
        String out("keep");
        bool ok = form == LineForm::A    ? s->ReadLineA(out, r.maxUnits)
                  : form == LineForm::LE ? s->ReadLineUtf16LE(out, r.maxUnits)
                                         : s->ReadLineUtf16BE(out, r.maxUnits);
        // Rows count positions in units, and Tell counts bytes.
        int unit = form == LineForm::A ? 1 : 2;
        std::string label =
            std::string(kind.name) + " form " + std::to_string(static_cast<int>(form)) + " row " + std::to_string(i);
        EXPECT_EQ(r.ok, ok) << label;
        // One expected text serves both UTF-16 forms: the big-endian reader must hand out its
        // units in the same byte order as the little-endian one.
        EXPECT_EQ(form == LineForm::A ? r.line : Bytes(expected), Bytes(out)) << label;
        EXPECT_EQ(r.positionUnits * unit, s->Tell()) << label;
      }
    }
  }
}

// A UTF-16 stream with an odd last byte: the failed read of that half unit must not
// move the line's start, or the line is read one byte off.
TEST(StreamReaders, Utf16LineBeforeAHalfUnit) {
  for (const StreamKind& kind : kKinds) {
    auto s = Open(kind, std::string("a\0b", 3), 0);
    String out;
    EXPECT_TRUE(s->ReadLineUtf16LE(out, 100)) << kind.name;
    EXPECT_EQ(Wide(L"a"), Bytes(out)) << kind.name;
    EXPECT_EQ(2, s->Tell()) << kind.name;
    // Half a unit is not a line: the read fails and leaves that byte unread.
    EXPECT_FALSE(s->ReadLineUtf16LE(out, 100)) << kind.name;
    EXPECT_EQ(2, s->Tell()) << kind.name;
  }
}

TEST(StreamReaders, ByteOrderMarks) {
  struct Row {
    std::string data;  // after one leading byte that the reader starts behind
    int32_t code;
    // Zero for an incomplete mark, even when its first two bytes fitted, so EF BB stays to be read
    // as data.
    int32_t consumed;
  } rows[] = {
      {"\xFF\xFE" "a", kByteOrderMarkUtf16LE, 2},
      {"\xFE\xFF" "a", kByteOrderMarkUtf16BE, 2},
      {"\xEF\xBB\xBF" "a", kByteOrderMarkUtf8, 3},
      {"\xEF\xBB" "A", kByteOrderMarkNone, 0},
      {"\xEF\xBB", kByteOrderMarkNone, 0},
      {"\xEF", kByteOrderMarkNone, 0},
      // One byte left: the failed two-byte read must not swallow it.
      {"A", kByteOrderMarkNone, 0},
      {"", kByteOrderMarkNone, 0},
      {"ab", kByteOrderMarkNone, 0},
  };
  for (const StreamKind& kind : kKinds) {
    for (size_t i = 0; i < std::size(rows); ++i) {
      // Starting behind a leading byte shows that the mark is looked for at the cursor, and that a
      // failed try goes back there and not to the start of the stream.
      auto s = Open(kind, "Z" + rows[i].data, 1);
      EXPECT_EQ(rows[i].code, s->ReadByteOrderMark()) << kind.name << " row " << i;
      EXPECT_EQ(1 + rows[i].consumed, s->Tell()) << kind.name << " row " << i;
    }
  }
}

TEST(StreamWriters, WriteTheirBytesWithoutTerminators) {
  Streng s;
  EXPECT_TRUE(s.WriteString(String("ab")));
  // An empty String has nothing to write and still counts as success; the null texts below do too.
  EXPECT_TRUE(s.WriteString(String()));
  // The line writers add CR LF, the wide one as two 16-bit units.
  EXPECT_TRUE(s.WriteLineA(String("c")));
  EXPECT_TRUE(s.WriteLineW(String(L"d")));
  EXPECT_TRUE(s.WriteTextA("e"));
  EXPECT_TRUE(s.WriteTextA(nullptr));
  EXPECT_TRUE(s.WriteTextW(L"f"));
  EXPECT_TRUE(s.WriteTextW(nullptr));
  EXPECT_TRUE(s.PrintfA("<%d|%s>", 42, "g"));
  // Only nullptr ends the list; the empty text in the middle is passed over and "ij" is still
  // written.
  EXPECT_TRUE(s.WriteManyA("h", "", "ij", nullptr));
  EXPECT_TRUE(s.WriteManyW(L"k", L"l", nullptr));
  // Eight upper-case digits with leading zeros: 0x1A becomes 0000001A.
  EXPECT_TRUE(s.WriteHex32(0x1A));
  EXPECT_TRUE(s.WriteHex32(0xDEADBEEF));
  EXPECT_TRUE(s.WriteTwoTextsA("m", "no"));
  EXPECT_TRUE(s.WriteTwoTextsA(nullptr, "p"));
  EXPECT_TRUE(s.WriteTwoTextsW(L"q", nullptr));
  EXPECT_TRUE(s.WriteTwoTextsW(L"", L"r"));
  // The literal is split before the digits, because "\0" directly followed by "00" would be read
  // as one octal escape.
  const char expected[] = "abc\r\nd\0\r\0\n\0ef\0<42|g>hijk\0l\0" "0000001ADEADBEEF" "mnop" "q\0r\0";
  // The size less one leaves out the literal's own terminator but keeps the zero bytes written out
  // in it.
  EXPECT_EQ(std::string(expected, sizeof expected - 1), Bytes(s.Data()));
}

// Refuses every write after the first `allowed` ones and counts the calls.
class FailingOutput : public OutputStream {
public:
  explicit FailingOutput(int allowed) : allowed_(allowed) {}
  // Counts before comparing, so a refused call is counted too: with one allowed, the second call
  // fails and the count is 2.
  bool Write(const void*, int32_t) override { return ++calls <= allowed_; }
  int calls = 0;

private:
  int allowed_;
};

TEST(StreamWriters, StopAtTheFirstFailedWrite) {
  struct Row {
    int allowed;
    bool ok;
    int calls;
  } rows[] = {{0, false, 1}, {1, false, 2}, {2, true, 2}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    FailingOutput a(rows[i].allowed);
    EXPECT_EQ(rows[i].ok, a.WriteLineA(String("x"))) << "row " << i;
    EXPECT_EQ(rows[i].calls, a.calls) << "row " << i;
    FailingOutput w(rows[i].allowed);
    EXPECT_EQ(rows[i].ok, w.WriteLineW(String(L"x"))) << "row " << i;
    EXPECT_EQ(rows[i].calls, w.calls) << "row " << i;
    FailingOutput twoA(rows[i].allowed);
    EXPECT_EQ(rows[i].ok, twoA.WriteTwoTextsA("x", "y")) << "row " << i;
    EXPECT_EQ(rows[i].calls, twoA.calls) << "row " << i;
    FailingOutput twoW(rows[i].allowed);
    EXPECT_EQ(rows[i].ok, twoW.WriteTwoTextsW(L"x", L"y")) << "row " << i;
    EXPECT_EQ(rows[i].calls, twoW.calls) << "row " << i;
  }
  FailingOutput none(0);
  // Succeeds on a stream that refuses everything, because an empty String causes no write at all.
  EXPECT_TRUE(none.WriteString(String()));
  EXPECT_FALSE(none.WriteHex32(1));
}

}  // namespace
