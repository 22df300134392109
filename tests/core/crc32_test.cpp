// CRC-32 through zlib: the standard check values and the CRC of nothing.
#include "core/crc32.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Crc32, StandardValues) {
  struct Row {
    const char* data;
    int32_t length;
    uint32_t crc;
  } rows[] = {
      {"abc", 3, 0x352441C2u},
      {"123456789", 9, 0xCBF43926u},
      {"a\0b", 3, 0x15E87871u},
      {"", 0, 0},
      {nullptr, 5, 0},
      {"abc", -1, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].crc, Crc32(rows[i].data, rows[i].length)) << "row " << i;
  }
  EXPECT_EQ(0x352441C2u, Crc32OfString(String("abc")));
  EXPECT_EQ(0u, Crc32OfString(String()));
}

}  // namespace
