// Tests of StringQueue: chunked appends, reads across chunks, framed blocks split anywhere, taking everything.
#include "core/string_queue.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks StringQueue as a byte stream kept in chunks: appends add chunks, while reads cross their
// borders and drop the ones they have drained. ReadBlock takes a record made of a four-byte length
// and its payload, which Frame builds for the tests. A read or block that lacks bytes leaves the
// queue as it was, so more can be appended and the call repeated. The last record tests rely on
// this by splitting one stream at each offset and by feeding it byte by byte.
std::string Bytes(const String& s) { return s.Data() ? std::string(s.Data(), s.Length()) : std::string(); }

void Append(StringQueue& q, const std::string& bytes) { q.AppendBytes(bytes.data(), static_cast<int>(bytes.size())); }

// The length goes first, lowest byte first, and counts the payload without itself: 300 is written
// as 2c 01 00 00.
std::string Frame(const std::string& payload) {
  const uint32_t n = static_cast<uint32_t>(payload.size());
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  return out + payload;
}

TEST(StringQueue, ReadCrossesChunksAndDropsTheReadOnes) {
  StringQueue q;
  Append(q, "abc");
  Append(q, "de");
  char dst[8] = {};
  // Four of five bytes empty the first chunk and take 'd' from the second. TotalLength counts
  // unread bytes only, hence 1, and the drained chunk is gone.
  ASSERT_TRUE(q.Read(dst, 4));
  EXPECT_EQ("abcd", std::string(dst, 4));
  EXPECT_EQ(1, q.TotalLength());
  EXPECT_EQ(1, q.ChunkCount());
  // A count of zero or less succeeds without consuming anything.
  EXPECT_TRUE(q.Read(dst, 0));
  EXPECT_TRUE(q.Read(dst, -1));
  EXPECT_EQ(1, q.TotalLength());
}

TEST(StringQueue, ShortReadConsumesNothing) {
  StringQueue q;
  Append(q, "abc");
  Append(q, "de");
  char dst[8];
  std::memset(dst, 0xbd, sizeof dst);
  // Six bytes are asked for and five are there. The fill in dst[0] shows that the check comes
  // before the first byte is copied.
  EXPECT_FALSE(q.Read(dst, 6));
  EXPECT_EQ(5, q.TotalLength());
  EXPECT_EQ(static_cast<char>(0xbd), dst[0]);
  ASSERT_TRUE(q.Read(dst, 5));
  EXPECT_EQ("abcde", std::string(dst, 5));
  EXPECT_EQ(0, q.ChunkCount());
}

TEST(StringQueue, EmptyAppendsAddNoChunk) {
  StringQueue q;
  EXPECT_EQ(nullptr, q.AppendBytes("x", 0));
  EXPECT_EQ(nullptr, q.AppendBytes("x", -1));
  EXPECT_EQ(nullptr, q.AppendW(L"x", 0));
  String empty;
  EXPECT_EQ(nullptr, q.AppendTake(empty));
  EXPECT_EQ(0, q.ChunkCount());
  // An empty queue fails even a request for zero bytes, although Read accepts such a count.
  EXPECT_FALSE(q.HasAtLeast(0));
  EXPECT_EQ(-1, q.PeekInt32());
  String out("keep");
  // Without a length field to read, ReadBlock returns before it touches out.
  EXPECT_FALSE(q.ReadBlock(out));
  EXPECT_EQ("keep", Bytes(out));
  EXPECT_TRUE(q.DropFirstIfRead());
}

TEST(StringQueue, AppendTakeAndTakeAllMoveBuffers) {
  StringQueue q;
  String s("hello");
  // The address is kept to prove that the buffer itself moves from s into the queue and on into
  // out. If a step copied the text, the pointers would differ.
  const char* block = s.Data();
  String* chunk = q.AppendTake(s);
  ASSERT_NE(nullptr, chunk);
  EXPECT_EQ(block, chunk->Data());
  EXPECT_EQ(nullptr, s.Data());
  String out;
  q.TakeAll(out);
  EXPECT_EQ(block, out.Data());
  EXPECT_EQ("hello", Bytes(out));
  EXPECT_EQ(0, q.ChunkCount());
  EXPECT_EQ(0, q.TotalLength());
}

// Reading 3 of "ab", "cd", "ef" drops the first chunk and half of the second, so "def" is left.
// The old content of out is replaced even when nothing is unread.
TEST(StringQueue, TakeAllGivesOnlyTheUnreadBytes) {
  struct Row {
    std::vector<std::string> chunks;
    int read;
    std::string expected;
  } rows[] = {
      {{"abcde"}, 2, "cde"},
      {{"ab", "cd", "ef"}, 3, "def"},
      {{"ab", "cd"}, 0, "abcd"},
      {{"ab"}, 2, ""},
      {{}, 0, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    StringQueue q;
    for (const std::string& chunk : rows[i].chunks) Append(q, chunk);
    char skipped[8];
    ASSERT_TRUE(q.Read(skipped, rows[i].read)) << "row " << i;
    String out("old");
    q.TakeAll(out);
    EXPECT_EQ(rows[i].expected, Bytes(out)) << "row " << i;
    EXPECT_EQ(0, q.ChunkCount()) << "row " << i;
    EXPECT_FALSE(q.HasAtLeast(0)) << "row " << i;
  }
}

// The integer peek needs all four bytes in the first chunk and returns -1 if they are spread over
// two, while PeekBytes collects them across the border. Neither consumes anything.
TEST(StringQueue, PeekInt32ReadsOnlyWithinOneChunk) {
  StringQueue q;
  Append(q, std::string("\x01\x02", 2));
  Append(q, std::string("\x03\x04", 2));
  EXPECT_EQ(-1, q.PeekInt32());
  unsigned char field[4] = {};
  ASSERT_TRUE(q.PeekBytes(field, 4));
  EXPECT_EQ(0x01, field[0]);
  EXPECT_EQ(0x04, field[3]);
  EXPECT_EQ(4, q.TotalLength());
  EXPECT_FALSE(q.PeekBytes(field, 5));

  StringQueue whole;
  Append(whole, std::string("x\x01\x02\x03\x04", 5));
  char x;
  // Reading one byte puts the integer at offset 1 of its chunk, so the peek has to start at the
  // read position and not at the chunk's beginning.
  ASSERT_TRUE(whole.Read(&x, 1));
  EXPECT_EQ(0x04030201, whole.PeekInt32());
  EXPECT_EQ(4, whole.TotalLength());
}

TEST(StringQueue, ShortBlockWaitsForTheRestOfItsBytes) {
  StringQueue q;
  const std::string record = Frame("0123456789");
  // Ten bytes are the length field and six of the ten payload bytes.
  Append(q, record.substr(0, 10));
  String out("old");
  EXPECT_FALSE(q.ReadBlock(out));
  // Once a usable length has been read, out is emptied even though the payload is incomplete. The
  // length field stays queued too, so the next attempt starts from the same place.
  EXPECT_EQ(nullptr, out.Data());
  EXPECT_EQ(10, q.TotalLength());
  Append(q, record.substr(10));
  ASSERT_TRUE(q.ReadBlock(out));
  EXPECT_EQ("0123456789", Bytes(out));
  // The buffer is sized from the length field, ten bytes of payload plus two.
  EXPECT_EQ(10, out.Capacity() - 2);
  EXPECT_EQ(0, q.TotalLength());
}

TEST(StringQueue, NegativeLengthFieldIsRefused) {
  StringQueue q;
  // Four ff bytes read as -1. The block is refused before out changes, and all seven bytes stay
  // queued.
  Append(q, std::string("\xff\xff\xff\xff" "abc", 7));
  String out("keep");
  EXPECT_FALSE(q.ReadBlock(out));
  EXPECT_EQ("keep", Bytes(out));
  EXPECT_EQ(7, q.TotalLength());
}

// The records of a payload stream, read back whatever the chunking.
std::vector<std::string> Records() { return {"", "a", "hello", std::string(300, 'z'), std::string("\0\1\2", 3)}; }

std::string Stream() {
  std::string stream;
  for (const std::string& r : Records()) stream += Frame(r);
  return stream;
}

TEST(StringQueue, ChunkBoundaryAtEveryOffsetKeepsEveryRecordIntact) {
  const std::string stream = Stream();
  // The cut runs from 0 to the full size, both included, so either part may be empty. The cuts
  // between fall inside length fields, inside payloads and on the borders of records.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    StringQueue q;
    Append(q, stream.substr(0, cut));
    std::vector<std::string> read;
    // The first record is empty, so ReadBlock has to return true for a length of 0; otherwise the
    // loops would end before the first record with content.
    String out;
    while (q.ReadBlock(out)) read.push_back(Bytes(out));
    Append(q, stream.substr(cut));
    while (q.ReadBlock(out)) read.push_back(Bytes(out));
    EXPECT_EQ(Records(), read) << "cut at " << cut;
    EXPECT_EQ(0, q.TotalLength()) << "cut at " << cut;
  }
}

TEST(StringQueue, ByteByByteFeedReadsEveryRecordAsSoonAsItIsWhole) {
  const std::string stream = Stream();
  StringQueue q;
  std::vector<std::string> read;
  String out;
  for (char c : stream) {
    // Each byte becomes an append of its own, so length fields and longer payloads must be
    // gathered from many pieces.
    q.AppendBytes(&c, 1);
    while (q.ReadBlock(out)) read.push_back(Bytes(out));
  }
  EXPECT_EQ(Records(), read);
  EXPECT_TRUE(q.DropFirstIfRead());
}

TEST(StringQueue, WideAppendsAreUnitsOfTwoBytes) {
  StringQueue q;
  q.AppendW(L"ab", 2);
  q.AppendW(L"c", 1);
  // TotalLength counts bytes, so three units make 6.
  EXPECT_EQ(6, q.TotalLength());
  String out;
  q.TakeAll(out);
  EXPECT_STREQ(L"abc", out.TextW());
}

TEST(StringQueue, DropFirstIfReadKeepsUnreadChunks) {
  StringQueue q;
  Append(q, "ab");
  // The chunk still holds unread bytes, so it stays; on the cleared queue below the same call
  // returns true, as there is nothing unread.
  EXPECT_FALSE(q.DropFirstIfRead());
  q.Clear();
  EXPECT_EQ(0, q.ChunkCount());
  EXPECT_TRUE(q.DropFirstIfRead());
  String* chunk = q.NewChunk();
  ASSERT_NE(nullptr, chunk);
  EXPECT_EQ(0, chunk->Length());
  Append(q, "cd");
  EXPECT_FALSE(q.DropFirstIfRead());
  // The empty chunk added before must not hide the two bytes appended after it.
  EXPECT_TRUE(q.HasAtLeast(2));
}

}  // namespace
