// CreateStreamOnString: the bytes read back, an empty text, and the block freed with the stream.
#include "system/com_stream.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads in chunks of at most 64 bytes until a read fails or gives zero bytes. A failed read ends
// the loop just as the end of the stream does, so it shows up as a short text.
std::string ReadAll(IStream* stream) {
  std::string bytes;
  char buffer[64];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
  return bytes;
}

TEST(StreamOnString, ReadsTheBytesWithoutTerminator) {
  // Starts as a non-null junk pointer, so the reads below depend on CreateStreamOnString
  // overwriting it.
  IStream* stream = reinterpret_cast<IStream*>(0x1);
  ASSERT_TRUE(CreateStreamOnString(&stream, String("{\\rtf1 x}", 9)));
  EXPECT_EQ(ReadAll(stream), "{\\rtf1 x}");
  stream->Release();
  ASSERT_TRUE(CreateStreamOnString(&stream, String()));
  EXPECT_EQ(ReadAll(stream), "");
  stream->Release();
}

TEST(StreamOnString, TheStreamFreesItsBlock) {
  IStream* stream = nullptr;
  ASSERT_TRUE(CreateStreamOnString(&stream, String("owned")));
  HGLOBAL block = nullptr;
  ASSERT_TRUE(SUCCEEDED(GetHGlobalFromStream(stream, &block)));
  // Five characters and no terminating zero.
  EXPECT_EQ(GlobalSize(block), 5u);
  stream->Release();
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GlobalSize(block), 0u) << "the last Release freed the block";
}

}  // namespace
