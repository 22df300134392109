// Tests of address lines: address, names, comment, mailto parameters, and the address check.
#include "net/email_address.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Runs address lines through EmailAddress::Parse and compares the parts it leaves in the object,
// then does the same for mailto parameters, and last asks IsValidEmailAddress for a plain yes or
// no on bare addresses. The tables are walked with EXPECT checks, so one failing row does not hide
// those after it. Bytes copies a String by its length, so a zero byte inside a part would show up
// in the comparison.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

TEST(EmailAddress, Parts) {
  struct Row {
    const char* text;
    // What Parse returns. The parts are compared when it is false too, so the table also fixes
    // what a refused line leaves behind: "bob@example" keeps its address, but localPart and domain
    // stay empty.
    bool ok;
    const char* displayName;
    const char* firstName;
    const char* lastName;
    const char* address;
    const char* localPart;
    const char* domain;
    const char* comment;
  };
  // Names are split only where there are two to find: "Smith, John" gives John and Smith, titles
  // and middle initials drop out, and a lone "Bob" leaves both empty. A display name equal to the
  // address is dropped, while one that is a different address makes the line fail.
  const Row rows[] = {
      {"\"Smith, John\" <john.smith@example.com> (Sales)", true, "Smith, John", "John", "Smith",
       "john.smith@example.com", "john.smith", "example.com", "Sales"},
      {"John Smith <john@example.com>", true, "John Smith", "John", "Smith", "john@example.com", "john", "example.com",
       ""},
      {"Dr. Jane Q. Public, PhD. <jane@example.com>", true, "Dr. Jane Q. Public, PhD.", "Jane", "Public",
       "jane@example.com", "jane", "example.com", ""},
      {"\"A\\\\B\" <ab@example.com>", true, "AB", "", "", "ab@example.com", "ab", "example.com", ""},
      {"Bob (the builder) <bob@example.com>", true, "Bob", "", "", "bob@example.com", "bob", "example.com", ""},
      {"bob@example.com (Bob Builder)", true, "", "", "", "bob@example.com", "bob", "example.com", "Bob Builder"},
      {"'bob@example.com'", true, "", "", "", "bob@example.com", "bob", "example.com", ""},
      {"  MAILTO:bob@example.com\r\nsecond line", true, "", "", "", "bob@example.com", "bob", "example.com", ""},
      {"bob@example.com <bob@example.com>", true, "", "", "", "bob@example.com", "bob", "example.com", ""},
      {"bob@example.com <alice@example.org>", false, "", "", "", "bob@example.com", "bob", "example.com", ""},
      {"no address here", false, "", "", "", "", "", "", ""},
      {"@example.com", false, "", "", "", "", "", "", ""},
      {"\"a@b\" plain", false, "", "", "", "", "", "", ""},
      {"a..b@example.com", false, "", "", "", "a..b@example.com", "", "", ""},
      {".ab@example.com", false, "", "", "", ".ab@example.com", "", "", ""},
      {"a,b@example.com", false, "", "", "", "a,b@example.com", "", "", ""},
      {"bob@example", false, "", "", "", "bob@example", "", "", ""},
      {"bob@ex_ample.com", false, "", "", "", "bob@ex_ample.com", "", "", ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    // A new object for each row, so a part expected to be empty cannot be left over from the row
    // before.
    EmailAddress email;
    EXPECT_EQ(row.ok, email.Parse(row.text)) << "row " << i;
    EXPECT_EQ(row.displayName, Bytes(email.displayName)) << "row " << i;
    EXPECT_EQ(row.firstName, Bytes(email.firstName)) << "row " << i;
    EXPECT_EQ(row.lastName, Bytes(email.lastName)) << "row " << i;
    EXPECT_EQ(row.address, Bytes(email.address)) << "row " << i;
    EXPECT_EQ(row.localPart, Bytes(email.localPart)) << "row " << i;
    EXPECT_EQ(row.domain, Bytes(email.domain)) << "row " << i;
    EXPECT_EQ(row.comment, Bytes(email.comment)) << "row " << i;
  }
}

TEST(EmailAddress, MailtoParameters) {
  EmailAddress email;
  // A second "?" separates like "&", and the pair without a name is dropped, which leaves Subject,
  // cc and body. Both "%20" and "+" become blanks, and "subject" finds "Subject".
  ASSERT_TRUE(email.Parse("mailto:info@example.com?Subject=Hello%20there+all&=skipped&cc=a@example.org?body=x"));
  EXPECT_EQ("info@example.com", Bytes(email.address));
  EXPECT_EQ(3, email.parameters.count);
  EXPECT_EQ("Hello there all", Bytes(*email.parameters.FindValue("subject")));
  EXPECT_EQ("a@example.org", Bytes(*email.parameters.FindValue("cc")));
  EXPECT_EQ("x", Bytes(*email.parameters.FindValue("body")));
  EXPECT_EQ(11, email.parameters.BucketCount());

  // Parameters inside the angle brackets are cut from the address, and the comment after the
  // bracket is still read.
  ASSERT_TRUE(email.Parse("Info <info@example.com?subject=Hi> (desk)"));
  EXPECT_EQ("Hi", Bytes(*email.parameters.FindValue("subject")));
  EXPECT_EQ("Info", Bytes(email.displayName));
  EXPECT_EQ("desk", Bytes(email.comment));

  // The same object is used again on purpose: it still holds the subject of the parse above.
  ASSERT_TRUE(email.Parse("info@example.com"));
  EXPECT_EQ(0, email.parameters.count) << "a new parse clears the parameters";
}

TEST(EmailAddress, LocalPartLength) {
  // 64 characters is the longest local part accepted; the second check adds one more and changes
  // nothing else.
  const std::string local(64, 'a');
  EXPECT_TRUE(IsValidEmailAddress((local + "@example.com").c_str()));
  EXPECT_FALSE(IsValidEmailAddress((local + "a@example.com").c_str()));
}

TEST(EmailAddress, ValidAddresses) {
  struct Row {
    const char* text;
    bool valid;
  };
  // The whole text has to be the address: outer blanks, a display name or parameters, which Parse
  // takes, are refused here. A domain without a dot fails, except localhost.
  const Row rows[] = {
      {"a@example.com", true},
      {"first.last+tag@sub.example.com", true},
      {"a@10.0.0.1", true},
      {" a@example.com", false},
      {"a@example.com ", false},
      {"A <a@example.com>", false},
      {"a@example.com?x=1", false},
      {"a@b@example.com", false},
      {"a@intranet", false},
      {"a@localhost", true},
      {"", false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].valid, IsValidEmailAddress(rows[i].text)) << "row " << i << ": " << rows[i].text;
  }
}

}  // namespace
