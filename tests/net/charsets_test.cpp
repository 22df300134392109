// Tests of the charset table and the lookup of charset names.
#include "net/charsets.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/char_classes.h"

namespace {

// Every row's name is looked up as written and in both ASCII cases made by Cased, and both lookups
// must lead back to the row it came from. Names that differ from a known one by a space or a
// letter must be missed, and the last test counts rows per code page to pin the table's order. The
// tests share no state and may run in any order.
std::string Cased(const char* name, int (*map)(int)) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(map(static_cast<unsigned char>(c)));
  return out;
}

TEST(Charsets, EveryNameFindsItsRowInAnyCase) {
  for (int i = 0; i < kCharsetCount; ++i) {
    const CharsetData* row = CharsetRow(i);
    ASSERT_NE(nullptr, row) << "row " << i;
    for (const std::string& name : {std::string(row->name), Cased(row->name, ToLowerAscii),
                                    Cased(row->name, ToUpperAscii)}) {
      // Row pointers are compared, so a name standing in two rows, even in different case, fails
      // for one of them.
      EXPECT_EQ(row, FindCharset(name.c_str())) << "row " << i << ": " << name;
      EXPECT_EQ(row->codePage, CodePageFromCharset(name.c_str())) << "row " << i << ": " << name;
    }
  }
}

TEST(Charsets, UnknownNames) {
  // Lookup takes the whole name: a space at either end or one letter too many is a miss.
  for (const char* name : {"", "utf-9", "UTF-8 ", " utf-8", "windows-1252x", "x-unknown"}) {
    EXPECT_EQ(-1, CodePageFromCharset(name)) << name;
    EXPECT_EQ(nullptr, FindCharset(name)) << name;
  }
  EXPECT_EQ(65001, CodePageFromCharset("uTf-8"));
  EXPECT_EQ(nullptr, CharsetRow(-1));
  EXPECT_EQ(nullptr, CharsetRow(kCharsetCount));
}

// The table's shape: its ends, its groups in their order, and the size of some groups.
TEST(Charsets, TableShape) {
  EXPECT_STREQ("IBM037", CharsetRow(0)->name);
  EXPECT_STREQ("CP65001", CharsetRow(kCharsetCount - 1)->name);
  std::vector<int> groupOrder;
  std::map<int, int> sizes;
  for (int i = 0; i < kCharsetCount; ++i) {
    const int codePage = CharsetRow(i)->codePage;
    // A code page whose names were split would enter groupOrder twice but sizes once, so the two
    // equal counts of 152 prove that groups are unbroken.
    if (groupOrder.empty() || groupOrder.back() != codePage) groupOrder.push_back(codePage);
    ++sizes[codePage];
  }
  EXPECT_EQ(152u, groupOrder.size()) << "each code page's names stand together";
  EXPECT_EQ(152u, sizes.size());
  struct Row {
    int codePage;
    int names;
  };
  const Row rows[] = {{37, 7},     {932, 17},  {936, 14},   {949, 12},   {1200, 8},  {20127, 12},
                      {28591, 10}, {28597, 9}, {50221, 7},  {65000, 7},  {65001, 7}, {50229, 1}};
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].names, sizes[rows[i].codePage]) << "row " << i;
  // The EBCDIC group comes before 50229, out of numeric order.
  auto at = [&](int codePage) { return std::find(groupOrder.begin(), groupOrder.end(), codePage) - groupOrder.begin(); };
  EXPECT_EQ(at(50939) + 1, at(50229));
  EXPECT_EQ(at(50229) + 1, at(51932));
  // The row found gives the table's own spelling, not the caller's.
  EXPECT_STREQ("_iso-2022-jp$SIO", FindCharset("_ISO-2022-JP$sio")->name);
  EXPECT_EQ(20127, CodePageFromCharset("ISO_646.irv:1991"));
}

}  // namespace
