// ByteReader: the small read interface of connections, whose readers are built on one exact read.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

class ByteReader {
public:
  // Reads exactly n bytes; false when fewer could be had.
  virtual bool Read(void* buffer, int32_t n) = 0;

  virtual ~ByteReader() = default;

  // n after a successful Read, else 0.
  int32_t ReadCount(void* buffer, int32_t n);
  // NUL-ended strings read one unit at a time: a failed first read empties out and gives
  // false; otherwise the units up to a zero unit (consumed) or a failed read replace out.
  bool ReadString8ByteWise(String& out);
  bool ReadString16ByteWise(String& out);
};
