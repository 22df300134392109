// The HTML entity rows and their four maps: names, Windows-1252 codes, code points and look-alikes.
#include "webvocab/html_entities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Cross-checks the entity rows against the maps from three sides: the rows and map sizes first,
// then each row looked up again through the maps, then fixed keys with known answers. Most lookups
// by number go through the small wrapper here, which turns a missing key into a null name, so hits
// and misses can be compared in one expression. The last test covers the look-alike map, both by
// key and by walking its entries in order.
const char* NameForCode(HashTable<const char*, int>& map, int key) {
  const char** name = map.FindValue(key);
  return name ? *name : nullptr;
}

TEST(HtmlEntities, RowsAreUniqueAndEveryMapHoldsOneEntryPerKey) {
  std::set<std::string> names;
  std::set<uint32_t> codes, points;
  int withCode = 0;
  for (int i = 0; i < kHtmlEntityCount; ++i) {
    const HTML_EncodedChar& row = HtmlEntityTable[i];
    ASSERT_NE(row.name, nullptr) << i;
    EXPECT_TRUE(names.insert(row.name).second) << i;
    EXPECT_TRUE(points.insert(row.codePoint).second) << i;
    if (row.code != 0) {
      ++withCode;
      EXPECT_TRUE(codes.insert(row.code).second) << i;
      // The upper half of the code page holds its own code points.
      if (row.code >= 160 || row.code < 128) {
        EXPECT_EQ(row.code, row.codePoint) << i;
      }
    }
  }
  // One extra row with a null name ends the table, so a reader can stop there without the count.
  EXPECT_EQ(HtmlEntityTable[kHtmlEntityCount].name, nullptr);
  EXPECT_EQ(withCode, 125);
  // With the names proved unique above, a count equal to the number of rows means no entry
  // replaced another.
  EXPECT_EQ(EntityNameTable().count, 252);
  EXPECT_EQ(EntityNameTable().BucketCount(), 317);
  EXPECT_EQ(EntityByAnsiCodeTable().count, 125);
  EXPECT_EQ(EntityByUnicodeTable().count, 252);
  EXPECT_EQ(UnicodeToAsciiTable().count, 116);
  EXPECT_EQ(UnicodeToAsciiTable().BucketCount(), 151);
}

TEST(HtmlEntities, EveryRowRoundTripsThroughTheMaps) {
  for (int i = 0; i < kHtmlEntityCount; ++i) {
    const HTML_EncodedChar& row = HtmlEntityTable[i];
    const HTML_EncodedChar** found = EntityNameTable().FindValue(String(row.name));
    ASSERT_NE(found, nullptr) << i;
    // Compares addresses: the map must point into the table itself, not at a copy of the row.
    EXPECT_EQ(*found, &row) << i;
    // EXPECT_EQ on two char pointers compares the pointers, so the map must return the row's own
    // string.
    EXPECT_EQ(NameForCode(EntityByUnicodeTable(), row.codePoint), row.name) << i;
    if (row.code != 0) {
      EXPECT_EQ(NameForCode(EntityByAnsiCodeTable(), row.code), row.name) << i;
    }
  }
}

TEST(HtmlEntities, LookupsByNameAndCode) {
  const HTML_EncodedChar** upper = EntityNameTable().FindValue(String("Agrave"));
  const HTML_EncodedChar** lower = EntityNameTable().FindValue(String("agrave"));
  ASSERT_TRUE(upper && lower);
  EXPECT_NE(*upper, *lower);
  EXPECT_EQ((*upper)->codePoint, 0xC0u);
  // Names are case-sensitive: Agrave and agrave are different rows, and a spelling that matches
  // neither finds nothing.
  EXPECT_EQ(EntityNameTable().FindValue(String("AGRAVE")), nullptr);

  struct Row {
    int key;
    const char* ansi;     // by Windows-1252 code
    const char* unicode;  // by code point
  };
  const Row rows[] = {
      {131, "fnof", nullptr}, {128, "euro", nullptr}, {129, nullptr, nullptr}, {141, nullptr, nullptr},
      {143, nullptr, nullptr}, {144, nullptr, nullptr}, {157, nullptr, nullptr}, {142, nullptr, nullptr},
      {158, nullptr, nullptr}, {34, "quot", "quot"}, {38, "amp", "amp"}, {60, "lt", "lt"}, {62, "gt", "gt"},
      {39, nullptr, nullptr}, {0, nullptr, nullptr}, {160, "nbsp", "nbsp"}, {255, "yuml", "yuml"},
      {0x2329, nullptr, "lang"}, {0x20AC, nullptr, "euro"}, {0x0192, nullptr, "fnof"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const char* ansi = NameForCode(EntityByAnsiCodeTable(), rows[i].key);
    const char* unicode = NameForCode(EntityByUnicodeTable(), rows[i].key);
    // EXPECT_STREQ treats two null pointers as equal, which is how the rows expecting no name
    // pass.
    EXPECT_STREQ(ansi, rows[i].ansi) << i;
    EXPECT_STREQ(unicode, rows[i].unicode) << i;
  }
  for (int code = 1; code < 128; ++code) {
    bool named = code == 34 || code == 38 || code == 60 || code == 62;
    EXPECT_EQ(NameForCode(EntityByAnsiCodeTable(), code) != nullptr, named) << code;
  }
}

TEST(HtmlEntities, LookAlikes) {
  struct Row {
    unsigned int codePoint;
    int ascii;  // -1: none
  };
  const Row rows[] = {
      {0x2010, '-'}, {0x2011, '-'}, {0x2012, '-'}, {0x2013, '-'}, {0x2212, '-'}, {0x2014, -1},
      {0x200B, ' '}, {0x3000, ' '}, {0xFEFF, ' '}, {0x00A0, -1}, {0x301A, '['}, {0x301B, -1},
      {0x2329, '<'}, {0x232A, '>'}, {0xFF5E, '~'}, {0x2216, '\\'}, {'-', -1},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    unsigned char* ascii = UnicodeToAsciiTable().FindValue(rows[i].codePoint);
    // A found byte widens to 0 to 255, so -1 cannot be mistaken for one.
    EXPECT_EQ(ascii ? *ascii : -1, rows[i].ascii) << i;
  }
  // Entered grouped by ASCII byte in ascending order, so the walk never goes down.
  int last = 0, walked = 0;
  for (auto* entry = UnicodeToAsciiTable().Oldest(); entry; entry = entry->newer, ++walked) {
    EXPECT_GE(entry->value, last) << walked;
    last = entry->value;
  }
  // Matches the map's count, so the chain from the oldest entry reaches every one.
  EXPECT_EQ(walked, 116);
}

}  // namespace
