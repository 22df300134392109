// PayloadCursor's bounded reads.
#include "installer/payload_cursor.h"

#include <cstring>

// Decodes little-endian payload fields through a cursor that moves forward only in Take, where the
// bounds are checked. The readers fetch Here() before they call Take, because the wanted bytes lie
// at the old position. An overrun stays set until the next Reset, so a caller can make several
// reads and test Overrun once.
void StoreLe32(void* p, uint32_t value) {
  uint8_t* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
}

void StoreLe16(void* p, uint16_t value) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(value);
  b[1] = static_cast<uint8_t>(value >> 8);
}

void PayloadCursor::Reset(const void* begin, int64_t length) {
  begin_ = static_cast<const uint8_t*>(begin);
  // A null start or a negative length becomes an empty range, so Remaining never goes negative.
  length_ = begin_ == nullptr || length < 0 ? 0 : length;
  position_ = 0;
  overrun_ = false;
}

bool PayloadCursor::Take(int64_t n) {
  // Comparing n with the remainder, instead of adding it to the position, keeps a huge n from
  // overflowing.
  if (n < 0 || n > Remaining()) {
    overrun_ = true;
    return false;
  }
  position_ += n;
  return true;
}

uint32_t PayloadCursor::ReadInt32() {
  const uint8_t* at = Here();
  return Take(4) ? LoadU32LE(at) : 0;
}

void PayloadCursor::ReadBytes(String& out, int64_t n) {
  const uint8_t* at = Here();
  if (!Take(n) || n == 0) return;
  memcpy(out.GrowBy(static_cast<int>(n)), at, static_cast<size_t>(n));
}

void PayloadCursor::Skip(int64_t n) { Take(n); }

template <typename Unit> void PayloadCursor::ReadText(String& out) {
  const uint8_t* at = Here();
  // Rounds down to whole units: with 5 bytes left, a UTF-16 text is searched in 4.
  int64_t units = Remaining() / static_cast<int64_t>(sizeof(Unit));
  for (int64_t i = 0; i < units; ++i) {
    Unit unit;
    // Copied out because a UTF-16 text may start at an odd address.
    memcpy(&unit, at + i * sizeof(Unit), sizeof(Unit));
    if (unit != 0) continue;
    out.SetEmpty();
    if (i > 0) memcpy(out.GrowBy(static_cast<int>(i * sizeof(Unit))), at, static_cast<size_t>(i * sizeof(Unit)));
    // The NUL is consumed too: "ab" in UTF-16 yields 4 bytes and moves the cursor by 6.
    Take((i + 1) * sizeof(Unit));
    return;
  }
  out.SetEmpty();
  overrun_ = true;
}

void PayloadCursor::ReadStringA(String& out) { ReadText<uint8_t>(out); }
void PayloadCursor::ReadStringW(String& out) { ReadText<uint16_t>(out); }

DateTime LoadPayloadDateTime(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  DateTime t;
  int32_t* fields[] = {&t.julian, &t.month, &t.day, &t.year, &t.weekday, &t.time.hour, &t.time.minute, &t.time.second};
  for (int i = 0; i < 8; ++i) *fields[i] = static_cast<int32_t>(LoadU32LE(b + 4 * i));
  return t;
}

DateTime PayloadCursor::ReadDateTime() {
  const uint8_t* at = Here();
  return Take(kPayloadDateTimeBytes) ? LoadPayloadDateTime(at) : DateTime();
}
