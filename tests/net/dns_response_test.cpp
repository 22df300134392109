// Tests of reading DNS responses: result codes, records by type, and responses whose names,
// counts or lengths reach past their end.
#include "net/dns_response.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

std::string Be16(unsigned value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }
std::string Be32(unsigned value) { return Be16(value >> 16) + Be16(value & 0xFFFF); }

const std::string kQuestionName("\x02vq\x04test\x00", 9);

// A response to one question for vq.test, flags 0x8180 unless given.
std::string Response(unsigned answers, const std::string& records, unsigned flags = 0x8180, unsigned questions = 1) {
  return Be16(0x1234) + Be16(flags) + Be16(questions) + Be16(answers) + Be16(0) + Be16(0) + kQuestionName +
         Be16(1) + Be16(1) + records;
}

// A response with the question given as its bytes (name, type, class).
std::string ResponseTo(const std::string& question, unsigned flags = 0x8180, unsigned questions = 1) {
  return Be16(0x1234) + Be16(flags) + Be16(questions) + Be16(0) + Be16(0) + Be16(0) + question;
}

// An answer record named by a pointer to the question's name.
std::string Record(unsigned type, const std::string& data, unsigned ttl = 300) {
  return std::string("\xc0\x0c", 2) + Be16(type) + Be16(1) + Be32(ttl) + Be16(data.size()) + data;
}

int Parse(const std::string& bytes, PtrVector<DNS_Response>& answers) {
  return ParseDnsResponse(String(bytes.data(), bytes.size()), "vq.test", kDnsTypeA, answers);
}

TEST(DnsResponse, ResultCodes) {
  struct Row {
    std::string response;
    int result;
  };
  const std::string a = Record(1, std::string("\x7f\x00\x00\x09", 4));
  const Row rows[] = {
      {Response(1, a), 0},
      {Response(1, a, 0x8183), 16},
      {Response(1, a, 0x8182), 15},
      {Response(1, a, 0x8181), 14},
      {Response(1, a, 0x8185), 18},
      {Response(1, a, 0x818A), 29},
      {Response(1, a, 0x818C), 10},
      {Response(0, ""), 4},
      {Response(1, a, 0x8180, 1001), 11},
      {Response(1001, a), 22},
      // Bounds: every read stays inside the response.
      {Response(1, a).substr(0, 11), 13},
      {Response(1, Record(1, std::string("\x7f\x00", 2))), 13},
      {Response(1, Record(1, "")), 13},
      {Response(1, a.substr(0, a.size() - 1)), 13},
      {Response(2, a), 13},
      {Response(1, std::string("\xc0\xff", 2) + a.substr(2)), 13},
      {Response(1, std::string("\xc0\x0c", 2)), 13},
      {Response(1, Record(5, std::string("\x05short", 6))), 13},
      {Response(1, Record(15, std::string("\x00", 1))), 13},
      {Response(1, Record(6, std::string("\xc0\x0c\xc0\x0c", 4) + Be32(1))), 13},
      {Be16(0x1234) + Be16(0x8180) + Be16(1) + Be16(1) + Be32(0) + std::string("\x05vq", 3), 13},
      // TXT strings lie inside the record and fill it exactly.
      {Response(1, Record(16, std::string("\x03" "abc" "\x05" "de", 7))), 24},
      {Response(1, Record(16, std::string("\x03" "abc" "\x05" "de", 7)) + Record(1, "\x01\x02\x03\x04")), 24},
      // The response repeats the question asked, alone; a failure may come without it.
      {ResponseTo("", 0x8180, 0), 11},
      {ResponseTo("", 0x8183, 0), 16},
      {Response(1, a, 0x8180, 2), 11},
      {ResponseTo(std::string("\x02vx\x04test\x00", 9) + Be16(1) + Be16(1)), 12},
      {ResponseTo(kQuestionName + Be16(15) + Be16(1)), 12},
      {ResponseTo(kQuestionName + Be16(1) + Be16(3)), 12},
      {ResponseTo(std::string("\x02vx\x04test\x00", 9) + Be16(1) + Be16(1), 0x8183), 12},
      {ResponseTo(std::string("\x02VQ\x04Test\x00", 9) + Be16(1) + Be16(1)), 4},
      {ResponseTo(std::string("\x02vq\x04test\x05other\x00", 15) + Be16(1) + Be16(1)), 12},
      // Records of names the question does not lead to are skipped.
      {Response(1, std::string("\x05other\x00", 7) + Record(1, "\x01\x02\x03\x04").substr(2)), 4},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    PtrVector<DNS_Response> answers;
    EXPECT_EQ(rows[i].result, Parse(rows[i].response, answers)) << "row " << i;
  }
}

TEST(DnsResponse, RecordsByType) {
  const std::string soa = std::string("\x03ns1\xc0\x0c\x04mail\xc0\x0c", 13) + Be32(7) + Be32(3600) + Be32(600) +
                          Be32(86400) + Be32(60);
  const std::string records = Record(1, std::string("\x7f\x00\x00\x09", 4), 42) +
                              Record(15, Be16(10) + std::string("\x02mx\xc0\x0c", 5)) +
                              Record(16, std::string("\x00" "\x03" "abc" "\x02" "de" "\x00", 9)) + Record(6, soa) +
                              Record(5, std::string("\x05other\x00", 7)) + Record(99, "\x01x") +
                              Record(33, std::string(6, '\0'));
  PtrVector<DNS_Response> answers;
  ASSERT_EQ(0, Parse(Response(7, records), answers));
  ASSERT_EQ(7, answers.count);
  EXPECT_EQ(kDnsTypeA, answers.At(0).type);
  EXPECT_EQ(42u, answers.At(0).ttl);
  EXPECT_EQ("127.0.0.9", Bytes(answers.At(0).address.ToText()));
  EXPECT_EQ(10, answers.At(1).mxPreference);
  EXPECT_EQ("mx.vq.test", Bytes(answers.At(1).name));
  EXPECT_EQ(" abc de ", Bytes(answers.At(2).name)) << "strings joined by a blank";
  EXPECT_EQ("ns1.vq.test", Bytes(answers.At(3).name));
  EXPECT_EQ("mail.vq.test", Bytes(answers.At(3).soaMailbox));
  EXPECT_EQ(7u, answers.At(3).soaSerial);
  EXPECT_EQ(3600u, answers.At(3).soaRefresh);
  EXPECT_EQ(600u, answers.At(3).soaRetry);
  EXPECT_EQ(86400u, answers.At(3).soaExpire);
  EXPECT_EQ(60u, answers.At(3).soaMinimum);
  EXPECT_EQ("other", Bytes(answers.At(4).name));
  EXPECT_EQ("x", Bytes(answers.At(5).name));
  EXPECT_EQ(33, answers.At(6).type) << "other types are kept and their data skipped";
}

TEST(DnsResponse, OnlyTheAskedNameAndItsAliasesOwnRecords) {
  // vq.test is an alias of www.other, whose address follows; the address of a name nobody
  // asked for, and an alias's record given before the alias, are skipped.
  const std::string www("\x03www\x05other\x00", 11);
  auto address = [](char last) { return Record(1, std::string("\x0a\x00\x00", 3) + last).substr(2); };
  const std::string records = std::string("\x05third\x00", 7) + address(9) + www + address(8) + Record(5, www) + www +
                              address(7) + std::string("\x03WWW\x05Other\x00", 11) + address(6);
  PtrVector<DNS_Response> answers;
  ASSERT_EQ(0, Parse(Response(5, records), answers));
  ASSERT_EQ(3, answers.count);
  EXPECT_EQ(kDnsTypeCNAME, answers.At(0).type);
  EXPECT_EQ("www.other", Bytes(answers.At(0).name));
  EXPECT_EQ("10.0.0.7", Bytes(answers.At(1).address.ToText()));
  EXPECT_EQ("10.0.0.6", Bytes(answers.At(2).address.ToText()));
}

TEST(DnsResponse, NamesAreAtMost255BytesOnTheWire) {
  auto labels = [](int count, int length) {
    std::string name;
    for (int i = 0; i < count; ++i) name += static_cast<char>(length) + std::string(length, 'a' + i % 26);
    return name;
  };
  struct Row {
    std::string bytes;
    bool ok;
    size_t textLength;
  };
  const Row rows[] = {
      {labels(3, 63) + labels(1, 61) + std::string(1, '\0'), true, 253},  // 255 bytes with the closing zero
      {labels(3, 63) + labels(1, 62) + std::string(1, '\0'), false, 0},
      {labels(40, 63) + std::string(1, '\0'), false, 0},  // 2559 characters
      // Too long over a pointer: 3 labels of 63 before it, one after.
      {labels(1, 63) + std::string(1, '\0') + labels(3, 63) + std::string("\xc0\x00", 2), false, 0},
      {std::string("\x80") + std::string(128, 'x') + std::string(1, '\0'), false, 0},
      {std::string("\xbf\x00", 2), false, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String response(rows[i].bytes.data(), rows[i].bytes.size());
    int position = i == 3 ? 65 : 0;
    String name;
    EXPECT_EQ(rows[i].ok, ReadDomainName(response, &position, &name)) << "row " << i;
    if (rows[i].ok) {
      EXPECT_EQ(rows[i].textLength, static_cast<size_t>(name.Length())) << "row " << i;
    }
  }
}

TEST(DnsResponse, NamesFollowPointersWithinBounds) {
  const std::string bytes = std::string("\x02vq\x04test\x00", 9) + std::string("\x03www\xc0\x00", 6) +
                            std::string("\xc0\x09", 2) + std::string("\x40\x11", 2);
  String response(bytes.data(), bytes.size());
  struct Row {
    int start;
    bool ok;
    const char* name;
    int end;
  };
  const Row rows[] = {
      {0, true, "vq.test", 9},
      {9, true, "www.vq.test", 15},
      {15, true, "www.vq.test", 17} /* a pointer to a pointer */,
      {17, false, "", 17} /* 0x40 is neither a label's length nor a pointer */,
      {1, false, "", 1} /* "vq" then a label past the end */,
      {static_cast<int>(bytes.size()), false, "", static_cast<int>(bytes.size())},
      {-1, false, "", -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    int position = rows[i].start;
    String name("untouched");
    EXPECT_EQ(rows[i].ok, ReadDomainName(response, &position, &name)) << "row " << i;
    EXPECT_EQ(rows[i].ok ? rows[i].name : "untouched", Bytes(name)) << "row " << i;
    EXPECT_EQ(rows[i].end, position) << "row " << i;
  }
}

}  // namespace
