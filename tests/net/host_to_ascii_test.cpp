// Tests of international host names turned into their ASCII form.
#include "net/host_to_ascii.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Takes the length from the String, so a zero byte inside the result is compared too and does not
// cut it short.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

TEST(HostToAscii, Converts) {
  ASSERT_NE(nullptr, IdnToAsciiEntry()) << "normaliz.dll has no IdnToAscii";
  struct Row {
    const char* name;
    int codePage;
    int options;
    bool ok;
    const char* ascii;
  };
  // The first two rows hold one name, with the same letter as C3 BC in UTF-8 and as FC in
  // Windows-1252, so both must give the same ASCII. The literals are split because "c" would
  // otherwise continue the hex escape.
  const Row rows[] = {
      {"b\xC3\xBC" "cher.example", 65001, 0, true, "xn--bcher-kva.example"},
      {"B\xFC" "cher.example", 1252, 0, true, "xn--bcher-kva.example"},
      {"plain.example", 65001, 0, true, "plain.example"},
      {"a..example", 65001, 0, false, "unchanged"},
      {"a\x01.example", 65001, 0, false, "unchanged"},
      {"", 65001, 0, false, "unchanged"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String out("unchanged");
    EXPECT_EQ(rows[i].ok, ConvertHostToAscii(rows[i].name, rows[i].codePage, rows[i].options, out)) << "row " << i;
    EXPECT_EQ(rows[i].ascii, Bytes(out)) << "row " << i;
  }
  // Input and output are one String here, so the result may replace the name only after the name
  // has been read.
  String inPlace("b\xC3\xBC" "cher.example");
  EXPECT_TRUE(ConvertHostToAscii(inPlace, 65001, 0, inPlace));
  EXPECT_EQ("xn--bcher-kva.example", Bytes(inPlace));
}

TEST(HostToAscii, OverlongResultFails) {
  // 4095 ASCII characters come back as 4095: one more than the result may hold.
  String name(std::string(4095, 'a').c_str());
  String out("unchanged");
  EXPECT_FALSE(ConvertHostToAscii(name, 65001, 0, out));
  EXPECT_EQ("unchanged", Bytes(out));
}

TEST(HostToAscii, WithoutIdnToAscii) {
  void* bound = IdnToAsciiEntry();
  // The entry is shared by the whole process. The checks below are EXPECTs, so the line that puts
  // it back is reached even when one fails.
  IdnToAsciiEntry() = nullptr;
  String out("unchanged");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ConvertHostToAscii("b\xC3\xBC" "cher.example", 65001, 0, out));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
  EXPECT_EQ("unchanged", Bytes(out));
  IdnToAsciiEntry() = bound;
}

}  // namespace
