// The colour-name rows and their lookup.
#include "webvocab/css_colors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CssColorNames, RowsAreInOrder) {
  EXPECT_EQ(CssColorNameTable[kCssColorNameRows].name, nullptr);
  for (int i = 17; i < kCssColorNameRows; ++i) {
    ASSERT_NE(CssColorNameTable[i].name, nullptr) << i;
    EXPECT_LE(static_cast<int>(strlen(CssColorNameTable[i].name)), kCssColorNameMaxLength) << i;
    if (i > 17) {
      EXPECT_LT(strcmp(CssColorNameTable[i - 1].name, CssColorNameTable[i].name), 0) << i;
    }
  }
  // The first 17 are repeated in the full list, and the full list's value wins but for silver.
  for (int i = 0; i < 17; ++i) {
    Color found;
    ASSERT_TRUE(FindCssColorName(CssColorNameTable[i].name, strlen(CssColorNameTable[i].name), &found)) << i;
    if (strcmp(CssColorNameTable[i].name, "silver") != 0) {
      EXPECT_EQ(found.value, CssColorNameTable[i].value.value) << i;
    }
  }
}

TEST(CssColorNames, Lookups) {
  struct Row {
    const char* name;
    uint32_t value;  // kNoColor: not found
  };
  const Row rows[] = {
      {"red", 0x0000FF}, {"navy", 0x800000}, {"rebeccapurple", 0x993366}, {"silver", 0xC0C0C0},
      {"ReD", 0x0000FF}, {"LightGoldenRodYellow", 0xD2FAFA}, {"lightgoldenrodyellowx", kNoColor},
      {"", kNoColor}, {"re", kNoColor}, {"grey", 0x808080}, {"aqua", 0xFFFF00},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    Color found;
    bool ok = FindCssColorName(rows[i].name, strlen(rows[i].name), &found);
    EXPECT_EQ(ok, rows[i].value != kNoColor) << i;
    EXPECT_EQ(found.value, rows[i].value) << i;
  }
  // A long name is refused without being copied anywhere.
  std::string longName(100000, 'a');
  EXPECT_FALSE(FindCssColorName(longName.data(), longName.size(), nullptr));
}

}  // namespace
