// DNS answers (RFC 1035): the records of a response and the reading of its names.
#pragma once
#include <cstdint>

#include "core/ptr_vector.h"
#include "core/string_buffer.h"
#include "net/ip_address.h"

// DNS record types.
constexpr int32_t kDnsTypeNone = -1;
constexpr int32_t kDnsTypeA = 1;
constexpr int32_t kDnsTypeNS = 2;
constexpr int32_t kDnsTypeCNAME = 5;
constexpr int32_t kDnsTypeSOA = 6;
constexpr int32_t kDnsTypePTR = 12;
constexpr int32_t kDnsTypeMX = 15;
constexpr int32_t kDnsTypeTXT = 16;
constexpr int32_t kDnsTypeSPF = 99;

// Result codes of the parse.
constexpr int kDnsInvalidQuestionCount = 11;
constexpr int kDnsDifferentDomain = 12;
constexpr int kDnsInvalidResponse = 13;
constexpr int kDnsBadTxt = 24;

// The most answer records one response gives.
constexpr int kDnsMaxAnswers = 200;

// One answer record.
struct DNS_Response {
  int32_t type = kDnsTypeNone;
  int32_t mxPreference = 0;
  String name;  // the target name; for TXT and SPF the text
  IP_Address address;
  uint32_t ttl = 0;
  String soaMailbox;
  uint32_t soaSerial = 0;
  uint32_t soaRefresh = 0;
  uint32_t soaRetry = 0;
  uint32_t soaExpire = 0;
  uint32_t soaMinimum = 0;
};
VQ_ELEMENT_TYPE_NAME(DNS_Response, "struct DNS_Response")

// The records of a whole response (header included) to the question for name and type,
// added to answers: a DNS result code. The response must repeat that question, alone (11
// for another count, 12 for another name, type or class; a failure's response code may
// come without it). Only records owned by the name, or by a name its CNAME records lead to
// in the order they stand, are kept; others are skipped. Every name, count and length is
// checked against the response's bytes: whatever would reach past its end gives 13.
int ParseDnsResponse(const String& response, const char* name, int type, PtrVector<DNS_Response>& answers);
// The name at *position (labels joined by '.', compression pointers followed, at most
// 100); *position ends after the first pointer or the closing zero. False when the name
// leaves the response, follows more pointers, exceeds 255 bytes in its wire form, or holds
// a length byte of 0x40 to 0xBF (neither a label nor a pointer); *position is then
// unchanged.
bool ReadDomainName(const String& response, int* position, String* out);
