// Tests of IPv4 addresses: the dotted text in both directions and the 32-bit forms.
#include "net/ip_address.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Compares by the stored length, so an empty String gives "" and no byte behind the text is read.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

TEST(IpAddress, ParseDottedText) {
  struct Row {
    const char* text;
    bool whole;
    bool ok;
    const char* parsed;  // ToText of the result
  };
  const Row rows[] = {
      {"1.2.3.4", true, true, "1.2.3.4"},
      {"255.255.255.255", true, true, "255.255.255.255"},
      {"01.002.3.4", true, true, "1.2.3.4"},
      {"0.0.0.0", true, true, ""},
      {"1.2.3.4x", false, true, "1.2.3.4"},
      {"1.2.3.4.5", false, true, "1.2.3.4"},
      {"1.2.3.4x", true, false, ""},
      {"1.2.3.4 ", true, false, ""},
      {"256.1.1.1", true, false, ""},
      {"1.2.3.256", false, false, ""},
      {"4294967297.0.0.1", false, false, ""},
      {"1.2.3.99999999999999999999", false, false, ""},
      {"1.2.3", false, false, ""},
      {"1..2.3", false, false, ""},
      {"1.2.3.", false, false, ""},
      {" 1.2.3.4", false, false, ""},
      {"+1.2.3.4", false, false, ""},
      {"1.-2.3.4", false, false, ""},
      {"", false, false, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    IP_Address address;
    // Filled beforehand, so a failed Parse has to clear the address and cannot pass by leaving it
    // alone.
    address.Set(9, 9, 9, 9);
    EXPECT_EQ(rows[i].ok, address.Parse(rows[i].text, rows[i].whole)) << "row " << i;
    EXPECT_EQ(rows[i].parsed, Bytes(address.ToText())) << "row " << i << ": a failure leaves the address empty";
  }
  IP_Address address;
  address.Set(9, 9, 9, 9);
  EXPECT_FALSE(address.Parse(nullptr, false));
  EXPECT_TRUE(address.IsEmpty());
}

TEST(IpAddress, NumberForms) {
  IP_Address address;
  EXPECT_TRUE(address.IsEmpty());
  EXPECT_EQ("", Bytes(address.ToText()));
  // The first number has its highest byte as the first part of the address, the second its lowest:
  // 0x7F000102 and 0x0201007F are both 127.0.1.2.
  address.SetFromUInt32BE(0x7F000102);
  EXPECT_EQ("127.0.1.2", Bytes(address.ToText()));
  address.SetFromUInt32LE(0x0201007F);
  EXPECT_EQ("127.0.1.2", Bytes(address.ToText()));
  EXPECT_EQ(127, address.bytes[0]);
  EXPECT_EQ(2, address.bytes[3]);
  address.Set(0, 0, 0, 1);
  // One byte other than zero is enough, even the last, so the empty check has to look at all four.
  EXPECT_FALSE(address.IsEmpty());
  EXPECT_EQ("0.0.0.1", Bytes(address.ToText()));
}

}  // namespace
