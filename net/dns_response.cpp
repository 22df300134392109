// The reading of DNS responses: header checks, questions skipped, answer records by type.
#include "net/dns_response.h"

namespace {

// Reads a whole DNS response in one forward pass: header, question, then the answer records. One
// cursor carries the position through all steps and refuses numbers that would reach past the end.
// The owner chain decides which records are kept, and it grows as CNAME records are read, so
// records must be taken in the order they stand. Failures come back as result codes, and the first
// one ends the pass.
constexpr int kHeaderBytes = 12;
constexpr int kMaxCount = 1000;
constexpr int kMaxPointers = 100;
constexpr int kLongestLabel = 63;
constexpr int kLongestWireName = 255;
constexpr uint32_t kClassInternet = 1;
// Resolvers follow a CNAME chain of about this length at most.
constexpr int kLongestChain = 16;

// The length byte's top bits: 00 a label, 11 a pointer; 01 and 10 mean nothing.
constexpr int kPointerBits = 0xC0;

// The names a CNAME chain from the asked name has reached, in answer order.
class OwnerChain {
public:
  // The asked name takes the first slot, which is why count_ starts at 1.
  explicit OwnerChain(const char* name) : names_{String(name)} {}
  // Letter case is ignored, as DNS names require. Lengths are compared first, so a name that
  // merely begins with the other one does not match.
  bool Holds(const String& owner) const {
    for (int i = 0; i < count_; ++i) {
      if (names_[i].Length() == owner.Length() && names_[i].EqualsNoCaseA(owner.TextA(), owner.Length())) return true;
    }
    return false;
  }
  // A name already held adds nothing, so a chain that loops back uses no more slots. With 16 names
  // held, further ones are dropped without an error and their records are skipped.
  void Add(const String& name) {
    if (count_ < kLongestChain && !Holds(name)) names_[count_++] = name;
  }

private:
  String names_[kLongestChain];
  int count_ = 1;
};

// Reads big-endian numbers while they lie inside the response.
struct DnsCursor {
  // Only a reference: the response must outlive the cursor.
  const String& response;
  int position;

  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(response.Data()); }
  // The sum is made in 64 bits, so a large n cannot wrap round and appear to fit.
  bool Has(int64_t n) const { return n >= 0 && position + n <= response.Length(); }
  // On failure neither the position nor *out changes. The bytes 01 02 give 258.
  bool Read16(uint32_t* out) {
    if (!Has(2)) return false;
    *out = uint32_t{Bytes()[position]} << 8 | Bytes()[position + 1];
    position += 2;
    return true;
  }
  // High half first. If only two bytes are left, the position has already moved past them when
  // this fails, so a caller must give up rather than read on.
  bool Read32(uint32_t* out) {
    uint32_t high, low;
    if (!Read16(&high) || !Read16(&low)) return false;
    *out = high << 16 | low;
    return true;
  }
  bool Name(String* out) { return ReadDomainName(response, &position, out); }
};

// RCODE 1 to 10 as result codes; 11 to 15 give 10.
int ResultOfResponseCode(uint32_t rcode) {
  // Indexed by RCODE. The run breaks after 5: 3 (no such domain) gives 16 and 5 (refused) gives
  // 18, but 6 to 10 give 25 to 29.
  static const int kCodes[] = {0, 14, 15, 16, 17, 18, 25, 26, 27, 28, 29};
  return rcode <= 10 ? kCodes[rcode] : 10;
}

// The character strings of a TXT record, joined by blanks; they fill its data exactly.
int ReadTexts(DnsCursor& cursor, int end, String& out) {
  const uint8_t* bytes = cursor.Bytes();
  int position = cursor.position;
  for (bool first = true; position < end; first = false) {
    int length = bytes[position];
    // The data 3 a b c 2 d e is seven bytes long and gives "abc de". A length reaching past the
    // record's end fails, with the strings before it already in out.
    if (position + 1 + length > end) return kDnsBadTxt;
    if (!first) out.AppendCharA(' ');
    out.AppendBytes(bytes + position + 1, length);
    position += 1 + length;
  }
  return 0;
}

// Fills the fields that belong to the record's type. The cursor may stop anywhere, since the
// caller sets it to the record's end afterwards. Unknown types succeed with just type and ttl set.
int ReadRecordData(DnsCursor& cursor, int end, DNS_Response& record) {
  uint32_t value;
  switch (record.type) {
    case kDnsTypeA: {
      if (end - cursor.position < 4) return kDnsInvalidResponse;
      const uint8_t* a = cursor.Bytes() + cursor.position;
      record.address.Set(a[0], a[1], a[2], a[3]);
      return 0;
    }
    case kDnsTypeNS:
    case kDnsTypeCNAME:
    case kDnsTypePTR:
      return cursor.Name(&record.name) ? 0 : kDnsInvalidResponse;
    case kDnsTypeMX:
      if (!cursor.Read16(&value) || !cursor.Name(&record.name)) return kDnsInvalidResponse;
      record.mxPreference = static_cast<int32_t>(value);
      return 0;
    case kDnsTypeSOA:
      if (!cursor.Name(&record.name) || !cursor.Name(&record.soaMailbox) || !cursor.Read32(&record.soaSerial) ||
          !cursor.Read32(&record.soaRefresh) || !cursor.Read32(&record.soaRetry) ||
          !cursor.Read32(&record.soaExpire) || !cursor.Read32(&record.soaMinimum)) {
        return kDnsInvalidResponse;
      }
      return 0;
    case kDnsTypeTXT:
    case kDnsTypeSPF:
      return ReadTexts(cursor, end, record.name);
    default:
      return 0;
  }
}

// The one question of the response at the cursor: the asked name, type and class IN.
int CheckQuestion(DnsCursor& cursor, const char* name, int type) {
  String asked;
  uint32_t questionType, questionClass;
  if (!cursor.Name(&asked) || !cursor.Read16(&questionType) || !cursor.Read16(&questionClass)) {
    return kDnsInvalidResponse;
  }
  const String expected(name);
  // The name's case may differ from what was asked; its length, the type and the class may not.
  const bool same = asked.Length() == expected.Length() && asked.EqualsNoCaseA(expected.TextA(), expected.Length()) &&
                    questionType == static_cast<uint32_t>(type) && questionClass == kClassInternet;
  return same ? 0 : kDnsDifferentDomain;
}

}  // namespace

// Follows labels and pointers from *position. The work is bounded even when pointers form a loop:
// jumps are limited to 100 and the collected labels to 255 wire bytes.
bool ReadDomainName(const String& response, int* position, String* out) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(response.Data());
  int size = response.Length();
  int at = *position;
  int end = -1;  // where the caller's position ends: after the first pointer
  int wireLength = 1;  // the closing zero
  String name;
  for (int pointers = 0;;) {
    // Checked on each round, because a pointer may have sent the position anywhere up to 16383.
    if (at < 0 || at >= size) return false;
    int length = bytes[at];
    if (length == 0) {
      if (end < 0) end = at + 1;
      break;
    }
    if ((length & kPointerBits) == kPointerBits) {
      if (at + 1 >= size || ++pointers > kMaxPointers) return false;
      // Only the first pointer fixes the end; what follows is read elsewhere in the response.
      if (end < 0) end = at + 2;
      // The low 14 bits are an offset from the response's start: C0 0C gives 0 * 256 + 12 = 12,
      // the first byte after the header.
      at = (length & 0x3F) * 256 + bytes[at + 1];
      continue;
    }
    wireLength += 1 + length;
    if (length > kLongestLabel || wireLength > kLongestWireName || at + 1 + length > size) return false;
    if (name.Length() > 0) name.AppendCharA('.');
    name.AppendBytes(bytes + at + 1, length);
    at += 1 + length;
  }
  *position = end;
  if (out != nullptr) out->Take(name);
  return true;
}

// Records are appended as they are read, so after a failure answers can still hold those before it
// and the one that failed.
int ParseDnsResponse(const String& response, const char* name, int type, PtrVector<DNS_Response>& answers) {
  DnsCursor cursor{response, 0};
  uint32_t id, flags, questions, answerCount, authorities, additional;
  if (!cursor.Read16(&id) || !cursor.Read16(&flags) || !cursor.Read16(&questions) || !cursor.Read16(&answerCount) ||
      !cursor.Read16(&authorities) || !cursor.Read16(&additional)) {
    return kDnsInvalidResponse;
  }
  const int failure = ResultOfResponseCode(flags & 0xF);
  // Such a failure has no question to compare, so its code is returned at once.
  if (failure != 0 && questions == 0) return failure;
  if (questions != 1) return kDnsInvalidQuestionCount;
  // Checked before a failure code is reported, so that a failure meant for another question gives
  // 12 instead.
  const int question = CheckQuestion(cursor, name, type);
  if (question != 0) return question;
  if (failure != 0) return failure;
  if (answerCount == 0) return 4;
  if (answerCount > kMaxCount) return 22;
  OwnerChain owners(name);
  int stored = 0;
  for (uint32_t i = 0; i < answerCount && stored < kDnsMaxAnswers; ++i) {
    String owner;
    uint32_t recordType, recordClass, ttl, dataLength;
    if (!cursor.Name(&owner) || !cursor.Read16(&recordType) || !cursor.Read16(&recordClass) ||
        !cursor.Read32(&ttl) || !cursor.Read16(&dataLength)) {
      return kDnsInvalidResponse;
    }
    // Empty data is refused even for a record that would be skipped.
    if (dataLength == 0 || !cursor.Has(dataLength)) return kDnsInvalidResponse;
    const int end = cursor.position + static_cast<int>(dataLength);
    if (owners.Holds(owner)) {
      DNS_Response* record = answers.AddOwned(new DNS_Response);
      record->type = static_cast<int32_t>(recordType);
      record->ttl = ttl;
      ++stored;
      const int code = ReadRecordData(cursor, end, *record);
      if (code != 0) return code;
      // Later records owned by the target name are kept from here on; ones that stood earlier were
      // already skipped.
      if (record->type == kDnsTypeCNAME) owners.Add(record->name);
    }
    // Moves past data not read, whether the record was skipped, of an unknown type or longer than
    // its fields.
    cursor.position = end;
  }
  // Answers that all belong to other names count as no information.
  return stored > 0 ? 0 : 4;
}
