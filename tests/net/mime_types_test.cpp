// Tests of Content-Type values: media type, parameters, errors and the charset's code page.
#include "net/mime_types.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Two tables of header values go through ParseContentType and CodePageFromContentType, and each
// row holds the exact results expected. The first test fills its outputs with a stale text
// beforehand and then repeats the call with null outputs, so that both clearing and optional
// outputs are covered. The second starts from a marker number to show what happens to the caller's
// variable when no code page is found. The rows share no state, and their index in a failure
// message tells which value broke.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

TEST(ContentType, Parts) {
  struct Row {
    const char* value;
    bool ok;
    const char* type;
    const char* subtype;
    const char* charset;
    const char* name;
    const char* boundary;
    const char* reportType;
    const char* errors;
  };
  // Types and charsets are expected in lower case, while names and boundaries keep their case:
  // NAME=Report.TXT gives "Report.TXT". A parameter without '=' makes the result false, yet
  // parsing goes on, so "broken" is reported and the us-ascii after it is still found.
  const Row rows[] = {
      {"text/html; charset=UTF-8", true, "text", "html", "utf-8", "", "", "", ""},
      {"Text / HTML ;Charset = \"ISO-8859-1\" ", true, "text", "html", "iso-8859-1", "", "", "", ""},
      {"unknown", true, "application", "octet-stream", "", "", "", "", ""},
      {"UNKNOWN; name=a.bin", true, "application", "octet-stream", "", "a.bin", "", "", ""},
      {"multipart/form-data; boundary=\"AaB;03x\"", true, "multipart", "form-data", "", "", "AaB;03x", "", ""},
      {"multipart/report; Report-Type=Delivery-Status; NAME=Report.TXT; x-other=1", true, "multipart", "report", "",
       "Report.TXT", "", "delivery-status", ""},
      {"text/plain; broken; charset=us-ascii", false, "text", "plain", "us-ascii", "", "", "",
       "Attribute for Content-Type header has no '=' sign: broken\r\n"},
      {"text/plain;", false, "text", "plain", "", "", "", "", "Attribute for Content-Type header has no '=' sign: \r\n"},
      {"text", true, "text", "", "", "", "", "", ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    // The outputs start as "old" so that a value without, say, a boundary must empty that output;
    // one left untouched would fail against "".
    String errors("old"), type("old"), subtype("old"), charset("old"), name("old"), boundary("old"), report("old");
    EXPECT_EQ(row.ok, ParseContentType(row.value, &errors, &type, &subtype, &charset, &name, &boundary, &report))
        << "row " << i;
    EXPECT_EQ(row.type, Bytes(type)) << "row " << i;
    EXPECT_EQ(row.subtype, Bytes(subtype)) << "row " << i;
    EXPECT_EQ(row.charset, Bytes(charset)) << "row " << i;
    EXPECT_EQ(row.name, Bytes(name)) << "row " << i;
    EXPECT_EQ(row.boundary, Bytes(boundary)) << "row " << i;
    EXPECT_EQ(row.reportType, Bytes(report)) << "row " << i;
    EXPECT_EQ(row.errors, Bytes(errors)) << "row " << i;
    // Every output may be absent.
    EXPECT_EQ(row.ok, ParseContentType(row.value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        << "row " << i;
  }
}

TEST(ContentType, CodePageOfTheCharset) {
  struct Row {
    const char* value;
    bool found;
    int codePage;
  };
  const Row rows[] = {
      {"text/html; charset=utf-8", true, 65001},
      {"text/html; charset=\"KOI8-R\"", true, 20866},
      {"text/html; bad; charset=Windows-1251", true, 1251},
      {"text/html", false, 12345},
      {"text/html; charset=x-unknown", false, 12345},
      {"text/html; charset=", false, 12345},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // 12345 is a marker: when the charset is missing, empty or unknown, the caller's number has to
    // stay as it was. A default set beforehand therefore survives a failed lookup.
    int codePage = 12345;
    EXPECT_EQ(rows[i].found, CodePageFromContentType(rows[i].value, &codePage)) << "row " << i;
    EXPECT_EQ(rows[i].codePage, codePage) << "row " << i;
  }
}

}  // namespace
