// IPv4 addresses: the dotted text form and the 32-bit forms.
#include "net/ip_address.h"

#include "core/char_classes.h"

namespace {

// A number 0 to 255 at *p; moves p past its digits. False without a digit or above 255.
bool ReadByteNumber(const char*& p, uint8_t& out) {
  if (!IsDigit(static_cast<unsigned char>(*p))) return false;
  int value = 0;
  for (; IsDigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    // The bound is tested after each digit, so value is at most 255 when the next digit comes in
    // and never passes 255 * 10 + 9 = 2559. No run of digits can overflow the int.
    if (value > 255) return false;
  }
  out = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

bool IP_Address::Parse(const char* text, bool whole) {
  // Clearing first gives each failing return an empty address. The numbers collect in the local
  // array, so a text that fails at its third number leaves nothing of the first two.
  Set(0, 0, 0, 0);
  if (text == nullptr) return false;
  uint8_t read[4];
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p++ != '.') return false;
    if (!ReadByteNumber(p, read[i])) return false;
  }
  if (whole && *p != 0) return false;
  Set(read[0], read[1], read[2], read[3]);
  return true;
}

String IP_Address::ToText() const {
  if (IsEmpty()) return String();
  return String::FromFormatA("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool IP_Address::IsEmpty() const { return (bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0; }

void IP_Address::Set(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  bytes[0] = a;
  bytes[1] = b;
  bytes[2] = c;
  bytes[3] = d;
}

void IP_Address::SetFromUInt32BE(uint32_t value) { Set(value >> 24, value >> 16, value >> 8, value); }

void IP_Address::SetFromUInt32LE(uint32_t value) { Set(value, value >> 8, value >> 16, value >> 24); }
