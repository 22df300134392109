// The memory stream: its reads, seeks and writes over its own String, reservations, copies and hand-overs.
#include "core/streng.h"

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// A String without a block reads as empty text here, so a check that must tell "no block" from
// "empty" compares Data() with nullptr instead. The explicit length keeps embedded zero bytes in
// the comparison.
std::string Bytes(const String& s) { return s.Data() ? std::string(s.Data(), s.Length()) : std::string(); }

// A memory stream over the bytes, in an exact-size buffer so that any growth reallocates.
void Fill(Streng& s, const std::string& bytes, int32_t cursor = 0) {
  String data;
  data.SetBytesExact(bytes.data(), static_cast<int>(bytes.size()));
  s.TakeData(data);
  // A failed ASSERT returns from Fill only; the calling test is marked as failed but runs on.
  ASSERT_TRUE(s.SeekAbsolute(cursor));
}

testing::AssertionResult IsTerminated(const String& s) {
  if (!s.Data()) return testing::AssertionSuccess();
  // Both bytes count, since wide text needs a 16-bit zero. The block must therefore hold at least
  // Length() + 2 bytes.
  if (s.Data()[s.Length()] != 0 || s.Data()[s.Length() + 1] != 0)
    return testing::AssertionFailure() << "no 16-bit zero after " << s.Length() << " bytes";
  return testing::AssertionSuccess();
}

TEST(Streng, ShortReadKeepsWhatRemainsThenZeroes) {
  Streng s;
  Fill(s, "abcd");
  char buffer[10];
  // A non-zero pattern, so that the zeroes expected below can only come from Read.
  std::memset(buffer, 0xBD, sizeof buffer);
  EXPECT_FALSE(s.Read(buffer, 10));
  EXPECT_EQ(std::string("abcd\0\0\0\0\0\0", 10), std::string(buffer, 10));
  EXPECT_EQ(4, s.Tell());
  EXPECT_TRUE(s.AtEnd());
}

// One of the four bytes is already behind the cursor. Refused and zero-size reads must leave it at
// 1; a null destination is an error for Read only when bytes are asked for.
TEST(Streng, ReadArgumentRules) {
  Streng s;
  Fill(s, "abcd", 1);
  char buffer[4] = {};
  EXPECT_FALSE(s.Read(buffer, -1));
  EXPECT_TRUE(s.Read(buffer, 0));
  EXPECT_TRUE(s.Read(nullptr, 0));
  EXPECT_FALSE(s.Read(nullptr, 2));
  EXPECT_EQ(1, s.Tell());
  EXPECT_EQ(0, s.ReadSome(nullptr, 2));
  EXPECT_EQ(0, s.ReadSome(buffer, -3));
  // Four bytes are asked for and 4 - 1 = 3 remain: ReadSome reports the count it delivered, and 0
  // once the end is reached.
  EXPECT_EQ(3, s.ReadSome(buffer, 4));
  EXPECT_EQ("bcd", std::string(buffer, 3));
  EXPECT_EQ(0, s.ReadSome(buffer, 4));
  EXPECT_EQ(4, s.Tell());
}

// Positions 0 to 4 are valid for four bytes, the end included. INT_MAX from cursor 2 has a sum
// outside the int32_t range and must still be refused.
TEST(Streng, SeeksStayInsideTheData) {
  struct Row {
    int32_t from;
    char kind;  // 'a' absolute, 'r' relative, 'e' from the end
    int32_t argument;
    bool ok;
    // After a refused seek this equals from, because the cursor must not move.
    int32_t cursor;
  } rows[] = {
      {0, 'a', 4, true, 4},          {0, 'a', 5, false, 0},       {2, 'a', -1, false, 2},
      {2, 'r', 2, true, 4},          {2, 'r', 3, false, 2},       {2, 'r', -2, true, 0},
      {2, 'r', -3, false, 2},        {2, 'r', INT_MAX, false, 2}, {2, 'e', 0, true, 4},
      {2, 'e', -4, true, 0},         {2, 'e', 1, false, 2},       {2, 'e', INT_MIN, false, 2},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    Streng s;
    Fill(s, "abcd", r.from);
    bool ok = r.kind == 'a'   ? s.SeekAbsolute(r.argument)
              : r.kind == 'r' ? s.SeekRelative(r.argument)
                              : s.SeekFromEnd(r.argument);
    EXPECT_EQ(r.ok, ok) << "row " << i;
    EXPECT_EQ(r.cursor, s.Tell()) << "row " << i;
  }
}

// With one byte left, as in "ab" at cursor 1, no whole 16-bit unit can be read: AtEnd16 is already
// true while AtEnd is still false.
TEST(Streng, EndTests) {
  struct Row {
    std::string data;
    int32_t cursor;
    bool atEnd, atEnd16, notAtEnd;
  } rows[] = {
      {"", 0, true, true, false},
      {"ab", 0, false, false, true},
      {"ab", 1, false, true, true},
      {"ab", 2, true, true, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Streng s;
    Fill(s, rows[i].data, rows[i].cursor);
    EXPECT_EQ(rows[i].atEnd, s.AtEnd()) << "row " << i;
    EXPECT_EQ(rows[i].atEnd16, s.AtEnd16()) << "row " << i;
    EXPECT_EQ(rows[i].notAtEnd, s.NotAtEnd()) << "row " << i;
  }
}

TEST(Streng, WriteOverwritesThenAppends) {
  Streng s;
  Fill(s, "abcd", 2);
  // From cursor 2, X and Y replace c and d, and Z extends the data to five bytes.
  EXPECT_TRUE(s.Write("XYZ", 3));
  EXPECT_EQ("abXYZ", Bytes(s.Data()));
  EXPECT_EQ(5, s.Tell());
  EXPECT_TRUE(IsTerminated(s.Data()));
  EXPECT_FALSE(s.Write("Q", -1));
  EXPECT_FALSE(s.Write(nullptr, 1));
  EXPECT_TRUE(s.Write(nullptr, 0));
  EXPECT_EQ("abXYZ", Bytes(s.Data()));

  Streng empty;
  EXPECT_TRUE(empty.Write("", 0));
  EXPECT_EQ(nullptr, empty.Data().Data());
}

// The source lies in the stream's own buffer, which the growth reallocates.
TEST(Streng, WriteOfItsOwnBytesSurvivesGrowth) {
  Streng s;
  const std::string text(100, 'q');
  Fill(s, text, 100);
  // The block has 100 + 2 bytes and the cursor stands at the end, so 200 bytes need a new block
  // while the source pointer still refers to the old one.
  EXPECT_TRUE(s.Write(s.Data().Data(), 100));
  EXPECT_EQ(text + text, Bytes(s.Data()));
  Fill(s, text + text, 200);
  // The first part runs from offset 190 to the terminator at 200, which gives ten bytes.
  s.WriteTwoA(s.Data().TextA() + 190, "!");
  EXPECT_EQ(text + text + std::string(10, 'q') + "!", Bytes(s.Data()));
}

TEST(Streng, ReserveNeverShortensAndLeavesRoom) {
  Streng s;
  Fill(s, "abcde", 1);
  // Bytes 1 and 2 are reserved inside the five that exist: the cursor moves to 3, the length
  // stays.
  char* room = s.ReserveAtCursor(2);
  EXPECT_EQ(s.Data().Data() + 1, room);
  EXPECT_EQ(3, s.Tell());
  EXPECT_EQ(5, s.Length());
  EXPECT_EQ(nullptr, s.ReserveAtCursor(-1));
  EXPECT_EQ(3, s.Tell());

  s.SeekAbsolute(5);
  s.ReserveAtCursor(3);
  EXPECT_EQ(8, s.Length());
  EXPECT_EQ(8, s.Tell());
  // Capacity includes the two terminator bytes, hence the - 2.
  EXPECT_GE(s.Data().Capacity() - 2, 8 + 4096);
  EXPECT_TRUE(IsTerminated(s.Data()));
}

TEST(Streng, WriteTwoJoinsAtTheCursor) {
  Streng s;
  s.WriteTwoA("", nullptr);
  EXPECT_EQ(nullptr, s.Data().Data());
  s.WriteTwoA("ab", "cd");
  s.WriteTwoA(nullptr, "e");
  EXPECT_EQ("abcde", Bytes(s.Data()));
  EXPECT_EQ(5, s.Tell());
}

TEST(Streng, TakeTruncateAndClear) {
  Streng s;
  String data("hello");
  s.TakeData(data);
  EXPECT_EQ(nullptr, data.Data());
  EXPECT_EQ("hello", Bytes(s.Data()));
  EXPECT_EQ(0, s.Tell());
  s.SeekAbsolute(2);
  s.TruncateAtCursor();
  EXPECT_EQ("he", Bytes(s.Data()));
  EXPECT_TRUE(IsTerminated(s.Data()));
  EXPECT_EQ(2, s.Tell());
  s.Clear();
  EXPECT_EQ(nullptr, s.Data().Data());
  EXPECT_EQ(0, s.Tell());
}

TEST(Streng, CopiesOwnTheirDataAndTakeThePosition) {
  Streng source;
  Fill(source, "abc", 2);
  Streng copy(source);
  EXPECT_EQ(2, copy.Tell());
  EXPECT_NE(source.Data().Data(), copy.Data().Data());
  Streng assigned;
  Fill(assigned, "zz", 1);
  assigned = source;
  EXPECT_EQ(2, assigned.Tell());
  EXPECT_NE(source.Data().Data(), assigned.Data().Data());
  // The source's cursor is 2, so this overwrites its c; a shared block would show the X in both
  // copies.
  source.Write("X", 1);
  EXPECT_EQ("abc", Bytes(copy.Data()));
  EXPECT_EQ("abc", Bytes(assigned.Data()));
  assigned = assigned;
  EXPECT_EQ("abc", Bytes(assigned.Data()));
}

}  // namespace
