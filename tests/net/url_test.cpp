// Tests of URL parsing, the host-name and link checks, and redirect targets.
#include "net/url.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

std::string Parameter(Url& url, const char* name) {
  const String* value = url.parameters.FindValue(name);
  return value != nullptr ? Bytes(*value) : "<none>";
}

TEST(UrlParse, SplitsIntoParts) {
  struct Row {
    const char* text;
    int flags;
    bool ok;
    // Unset for the failures.
    const char* scheme = nullptr;
    const char* user = nullptr;
    const char* password = nullptr;
    const char* host = nullptr;
    int port = 0;
    const char* path = nullptr;
    const char* fragment = nullptr;
    const char* rawQuery = nullptr;
  };
  const Row rows[] = {
      {"http://u:p@Host.example:81/a/b#frag?q=1", kUrlKeepRawQuery, true, "http", "u", "p", "Host.example", 81, "a/b",
       "frag", "q=1"},
      {" HTTP://h.example/x ", 0, true, "http", "", "", "h.example", 0, "x", "", ""},
      {"HTTP://h.example/x", kUrlKeepSchemeCase, true, "HTTP", "", "", "h.example", 0, "x", "", ""},
      {"http://h.example:8080", 0, true, "http", "", "", "h.example", 8080, "", "", ""},
      {"http://h.example:65535/", 0, true, "http", "", "", "h.example", 65535, "", "", ""},
      {"http://u@h.example:21/d", 0, true, "http", "u", "", "h.example", 21, "d", "", ""},
      {"user@h.example:25", 0, true, "", "user", "", "h.example", 25, "", "", ""},
      {"dir/file.html?x=1", 0, true, "", "", "", "", 0, "dir/file.html", "", ""},
      {"www.example.com/p", 0, true, "", "", "", "www.example.com", 0, "p", "", ""},
      {"example.com", 0, true, "", "", "", "example.com", 0, "", "", ""},
      {"http://h.example#top", 0, true, "http", "", "", "h.example", 0, "", "top", ""},
      {"http://h.example/p?a=1#frag", kUrlKeepRawQuery, true, "http", "", "", "h.example", 0, "p", "", "a=1#frag"},
      {"http://h.example/p?a=1", 0, true, "http", "", "", "h.example", 0, "p", "", ""},
      {"http://h%2Eexample/%41b%20c", 0, true, "http", "", "", "h.example", 0, "Ab c", "", ""},
      {"http://h%2Eexample/%41b", kUrlNoDecode, true, "http", "", "", "h%2Eexample", 0, "%41b", "", ""},
      {"mailto:<user@h.example>", 0, true, "mailto", "user", "", "h.example", 0, "", "", ""},
      {"FILE:///C:/dir/x.txt", 0, true, "file", "", "", "", 0, "C:/dir/x.txt", "", ""},
      {"http://h.example:8a/x", 0, false},
      {"http://h.example:80x", 0, false},
      {"http://h.example:65536/", 0, false},
      {"http://h.example:99999999999999999999/", 0, false},
      {"http://u@h.example:/x", 0, false},
      {"   ", 0, false},
      {"", 0, false},
      // Authorities that read two ways: browsers end them at '#' and '\\', and decoded
      // parts would divide them again.
      {"http://evil.test#@good.test/", 0, false},
      {"http://u:p#x@good.test/", 0, false},
      {"http://evil.test\\@good.test/", 0, false},
      {"http://evil.test\\good.test/", 0, false},
      {"http://good.test%2f@evil.test/", 0, false},
      {"http://good.test%2F@evil.test/", kUrlNoDecode, false},
      {"http://good.test%3a%2f%2f@evil.test/", 0, false},
      {"http://u:p%2fq@good.test/", 0, false},
      {"http://evil.test%2f.good.test/", 0, false},
      {"http://evil.test%00.good.test/", 0, false},
      {"http://evil.test%00.good.test/", kUrlNoDecode, false},
      {"http://evil.test%40good.test/", 0, false},
      {"http://a@b@good.test/", 0, false},
      {"http://evil.test%0d%0aX:%20y/", 0, false},
      // Encoded bytes that divide nothing still stand.
      {"http://a%40b:p%25@h.example/x%2fy", 0, true, "http", "a@b", "p%", "h.example", 0, "x/y", "", ""},
      {"http://h.example/", kUrlCheckHost, true, "http", "", "", "h.example", 0, "", "", ""},
      {"http://intranet/", kUrlCheckHost, false},
      {"http://intranet/", 0, true, "http", "", "", "intranet", 0, "", "", ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    Url url;
    ASSERT_EQ(row.ok, url.Parse(row.text, row.flags)) << "row " << i;
    if (!row.ok || row.scheme == nullptr) continue;
    EXPECT_EQ(row.scheme, Bytes(url.scheme)) << "row " << i;
    EXPECT_EQ(row.user, Bytes(url.user)) << "row " << i;
    EXPECT_EQ(row.password, Bytes(url.password)) << "row " << i;
    EXPECT_EQ(row.host, Bytes(url.host)) << "row " << i;
    EXPECT_EQ(row.port, url.port) << "row " << i;
    EXPECT_EQ(row.path, Bytes(url.path)) << "row " << i;
    EXPECT_EQ(row.fragment, Bytes(url.fragment)) << "row " << i;
    EXPECT_EQ(row.rawQuery, Bytes(url.rawQuery)) << "row " << i;
  }
}

TEST(UrlParse, QueryParameters) {
  Url url;
  ASSERT_TRUE(url.Parse("http://h.example/p?Name=J%C3%BCrgen+M&x=1&X=2&flag&a%20b=c%3D&last=v#frag", 0));
  EXPECT_EQ("J\xC3\xBCrgen M", Parameter(url, "name"));
  EXPECT_EQ("2", Parameter(url, "x")) << "a repeated name keeps its last value";
  EXPECT_EQ("", Parameter(url, "flag"));
  EXPECT_EQ("c=", Parameter(url, "a%20b")) << "names keep their percent signs";
  EXPECT_EQ("v#frag", Parameter(url, "last")) << "a fragment after the query stays in the last value";
  EXPECT_EQ(5, url.parameters.count);
  EXPECT_EQ(0, url.fragment.Length());

  ASSERT_TRUE(url.Parse("http://h.example/p", 0));
  EXPECT_EQ(0, url.parameters.count) << "a new parse forgets the old parameters";
  EXPECT_EQ(0, url.parameters.BucketCount()) << "no buckets before the first parameter";
}

TEST(UrlParse, PathAndQueryAndClear) {
  Url url;
  ASSERT_TRUE(url.Parse("http://h.example:81/a/b?x=1&y=2", kUrlKeepRawQuery));
  EXPECT_EQ("a/b?x=1&y=2", Bytes(url.GetPathAndQuery()));
  ASSERT_TRUE(url.Parse("http://h.example/a/b?x=1", 0));
  EXPECT_EQ("a/b", Bytes(url.GetPathAndQuery())) << "without the raw query only the path";
  url.ResetPort();
  EXPECT_EQ(0, url.port);
  url.Clear();
  EXPECT_EQ(0, url.host.Length() + url.path.Length() + url.scheme.Length() + url.parameters.count);
}

TEST(HostNames, Validity) {
  struct Row {
    const char* host;
    int options;
    bool valid;
  };
  const Row rows[] = {
      {"localhost", 0, true},
      {"LocalHost", 0, true},
      {"localhost", kHostRefuseLocalhost, false},
      {"intranet", 0, false},
      {"ab", kHostShortNames, true},
      {"ab", 0, false},
      {"a.b", kHostShortNames, false},  // the top-level label needs 2 letters
      {"example.com", 0, true},
      {"Example.COM", 0, true},
      {"example.c", 0, false},
      {"example.c0m", 0, false},
      {"example.xn--p1ai", 0, true},
      {"example.xn--p", 0, true},
      {"example.xn--", 0, false},
      {"example.xn-_p1ai", 0, false},
      {"example.abcdefghijklmnopqrstuvwxyzabcdef", 0, true},   // 32 letters
      {"example.abcdefghijklmnopqrstuvwxyzabcdefg", 0, false}, // 33
      {"-a.com", 0, false},
      {"a-.com", 0, false},
      {"a-b.com", 0, true},
      {"a..com", 0, false},
      {".a.com", 0, false},
      {"my_host.example.com", 0, true},
      {"host.my_domain.com", 0, false},
      {"a b.com", 0, false},
      {"b\xC3\xBC" "cher.example", 0, true},
      {"example.b\xC3\xBC" "cher", 0, false},
      {"10.0.0.1", 0, true},
      {"10.0.0.1", kHostNoDottedAddress, false},
      {"256.0.0.1", 0, false},
      {"4294967297.0.0.1", 0, false},
      {"1.2.3", 0, false},
      {"example.com.", 0, false},
      {"example.com.", kHostDropTrailingDot, true},
      {"example.com..", kHostDropTrailingDot, false},
      {"", 0, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].valid, IsValidHostName(rows[i].host, rows[i].options)) << "row " << i << ": " << rows[i].host;
  }
  String longest(std::string(251, 'a').append(".com").c_str());
  EXPECT_TRUE(IsValidHostName(longest, 0)) << "255 characters";
  longest.AppendCharA('m');
  EXPECT_FALSE(IsValidHostName(longest, 0)) << "256 characters";
}

TEST(LinkCheck, Validity) {
  struct Row {
    const char* text;
    int options;
    bool valid;
  };
  const Row rows[] = {
      {"http://example.com/x", 0, true},
      {"https://example.com", 0, true},
      {"http://user:pw@example.com:8080/a?b=c", 0, true},
      {"HTTP://example.com", 0, false},  // the scheme must be written in lower case
      {"ftp://example.com", 0, true},
      {"ftp://example.com", kLinkNoFtp, false},
      {"http://intranet/", 0, false},
      {"http://example.com:99999/", 0, false},
      {" http://example.com", 0, false},
      {" http://example.com", kLinkLeadingSpace, true},
      {"http://exa mple.com", 0, false},
      {"www.example.com", 0, false},
      {"www.example.com", kLinkWwwWithoutScheme, true},
      {"example.com/x", kLinkWwwWithoutScheme, false},
      {"example.com/x", kLinkAnyHostWithoutScheme, true},
      {"docs/page.html", kLinkRelative, true},
      {"/docs/page.html?x=1", kLinkRelative, true},
      {"user@example.com", kLinkRelative, false},
      {"news:comp.lang", kLinkRelative, false},
      {"mailto:a@example.com", 0, false},
      {"mailto:a@example.com", kLinkMailto, true},
      {"mailto:<a@example.com>", kLinkMailto, true},
      {"mailto:a@example.com?subject=x", kLinkMailto, true},
      {"mailto:a@intranet", kLinkMailto, false},
      {"a@example.com", 0, false},
      {"a@example.com", kLinkBareEmail, true},
      {"<a@example.com>", kLinkBareEmail, true},
      {"a@example.com?subject=x", kLinkBareEmail, true},
      {"cid:part1", kLinkCid, true},
      {"cid:part1", 0, false},
      {"data:image/png;base64,iVBORw0K", kLinkDataImage, true},
      {"data:image/svg+xml;base64,PHN2Zz4=", kLinkDataImage, true},
      {"data:image/bmp;base64,iVBORw0K", kLinkDataImage, false},
      {"data:image/png;base64,iV!", kLinkDataImage, false},
      {"data:image/png;base64,iVBORw0K", 0, false},
      {"file:///C:/dir/x.txt", kLinkFile, true},
      {"FILE:///C:/dir/x.txt", kLinkFile, true},
      {"file:///C:/dir/x.txt", 0, false},
      {"file:///C:/a|b", kLinkFile, false},
      {"gopher://example.com", 0, false},
      {"gopher://example.com", kLinkAnySchemeWithHost, true},
      {"gopher://intranet", kLinkAnySchemeWithHost, false},
      {"", 0, false},
      {" \t", kLinkLeadingSpace, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].valid, IsValidUrl(rows[i].text, rows[i].options)) << "row " << i << ": " << rows[i].text;
  }
  EXPECT_FALSE(IsValidUrl(nullptr, 0xFFFF));
}

TEST(RedirectLocation, Targets) {
  struct Row {
    const char* current;
    const char* location;
    const char* target;
  };
  const Row rows[] = {
      {"h/a/b.html", "next.html", "h/a/next.html"},
      {"h/a/", "next.html", "h/a/next.html"},
      {"h/", "next.html", "h/next.html"},
      {"h", "next.html", "h/next.html"},
      {"h:81/a/b.html?from=x/y", "next.html", "h:81/a/next.html"},
      {"h?from=x/y", "next.html", "h/next.html"},
      {"h:81/a/b.html", "/x/y", "h:81/x/y"},
      {"h", "/x", "h/x"},
      {"h/a/b.html", "other.example/y", "other.example/y"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].target, Bytes(ResolveRedirectLocation(rows[i].current, rows[i].location))) << "row " << i;
  }
}

}  // namespace
