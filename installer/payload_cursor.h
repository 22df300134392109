// PayloadCursor: a bounded little-endian read pointer over payload bytes held in memory.
#pragma once
#include <cstdint>

#include "core/arithmetic.h"
#include "core/date_time.h"
#include "core/string_buffer.h"

// The bytes come from outside, so every read is checked against the end: a read that does
// not fit gives zero or an empty text, leaves the cursor where it was and marks the cursor
// overrun, which the caller turns into its corrupt-payload error.
class PayloadCursor {
public:
  PayloadCursor() = default;
  PayloadCursor(const void* begin, int64_t length) { Reset(begin, length); }
  void Reset(const void* begin, int64_t length);

  uint32_t ReadInt32();
  // Appends n bytes to out.
  void ReadBytes(String& out, int64_t n);
  void Skip(int64_t n);
  // A NUL-ended text without its NUL; a text that reaches the end without one is an overrun.
  void ReadStringA(String& out);
  void ReadStringW(String& out);
  // The eight 32-bit fields of the DateTime layout: day number, month, day, year,
  // weekday, hour, minute, second.
  DateTime ReadDateTime();

  int64_t Position() const { return position_; }
  int64_t Remaining() const { return length_ - position_; }
  bool Overrun() const { return overrun_; }
  const uint8_t* Here() const { return begin_ + position_; }

private:
  bool Take(int64_t n);
  template <typename Unit> void ReadText(String& out);

  const uint8_t* begin_ = nullptr;
  int64_t length_ = 0;
  int64_t position_ = 0;
  bool overrun_ = false;
};

// The payload's DateTime layout at p: eight little-endian 32-bit fields.
constexpr int kPayloadDateTimeBytes = 32;
DateTime LoadPayloadDateTime(const void* p);

// Little-endian stores to any address.
void StoreLe32(void* p, uint32_t value);
void StoreLe16(void* p, uint16_t value);
