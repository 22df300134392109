// PayloadCursor's bounded reads.
#include "installer/payload_cursor.h"

#include <cstring>

uint32_t LoadLe32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

uint16_t LoadLe16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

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
  length_ = begin_ == nullptr || length < 0 ? 0 : length;
  position_ = 0;
  overrun_ = false;
}

bool PayloadCursor::Take(int64_t n) {
  if (n < 0 || n > Remaining()) {
    overrun_ = true;
    return false;
  }
  position_ += n;
  return true;
}

uint32_t PayloadCursor::ReadInt32() {
  const uint8_t* at = Here();
  return Take(4) ? LoadLe32(at) : 0;
}

void PayloadCursor::ReadBytes(String& out, int64_t n) {
  const uint8_t* at = Here();
  if (!Take(n) || n == 0) return;
  memcpy(out.GrowBy(static_cast<int>(n)), at, static_cast<size_t>(n));
}

void PayloadCursor::Skip(int64_t n) { Take(n); }

template <typename Unit> void PayloadCursor::ReadText(String& out) {
  const uint8_t* at = Here();
  int64_t units = Remaining() / static_cast<int64_t>(sizeof(Unit));
  for (int64_t i = 0; i < units; ++i) {
    Unit unit;
    memcpy(&unit, at + i * sizeof(Unit), sizeof(Unit));
    if (unit != 0) continue;
    out.SetEmpty();
    if (i > 0) memcpy(out.GrowBy(static_cast<int>(i * sizeof(Unit))), at, static_cast<size_t>(i * sizeof(Unit)));
    Take((i + 1) * sizeof(Unit));
    return;
  }
  out.SetEmpty();
  overrun_ = true;
}

void PayloadCursor::ReadStringA(String& out) { ReadText<uint8_t>(out); }
void PayloadCursor::ReadStringW(String& out) { ReadText<uint16_t>(out); }

DateTime PayloadCursor::ReadDateTime() {
  DateTime t;
  if (Remaining() < 32) {
    Take(32);
    return t;
  }
  t.julian = static_cast<int32_t>(ReadInt32());
  t.month = static_cast<int32_t>(ReadInt32());
  t.day = static_cast<int32_t>(ReadInt32());
  t.year = static_cast<int32_t>(ReadInt32());
  t.weekday = static_cast<int32_t>(ReadInt32());
  t.time.hour = static_cast<int32_t>(ReadInt32());
  t.time.minute = static_cast<int32_t>(ReadInt32());
  t.time.second = static_cast<int32_t>(ReadInt32());
  return t;
}
