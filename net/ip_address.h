// IP_Address: an IPv4 address as its four bytes, with its dotted text form.
#pragma once
#include <cstdint>

#include "core/collection.h"
#include "core/string_buffer.h"

// The bytes in text order (a.b.c.d); all four zero means no address.
struct IP_Address {
  uint8_t bytes[4] = {0, 0, 0, 0};

  // Four decimal numbers 0 to 255 joined by '.', each beginning with a digit; with whole
  // nothing may follow the fourth. Every number is bounded while it is read, so
  // "4294967297.0.0.1" fails. After a failure the address is empty.
  bool Parse(const char* text, bool whole);
  // "a.b.c.d"; the empty text for the empty address.
  String ToText() const;
  bool IsEmpty() const;
  void Set(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
  // The most significant byte becomes a.
  void SetFromUInt32BE(uint32_t value);
  // The least significant byte becomes a: an in_addr read as a number on this machine.
  void SetFromUInt32LE(uint32_t value);
};
VQ_ELEMENT_TYPE_NAME(IP_Address, "struct IP_Address")
