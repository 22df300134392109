// CRC-32 of buffers and Strings: zlib's crc32, which the payload's check words were made with.
#include "core/crc32.h"

#include <zlib.h>

uint32_t Crc32(const void* data, int32_t length) {
  uLong crc = crc32(0, Z_NULL, 0);
  if (!data || length <= 0) return static_cast<uint32_t>(crc);
  return static_cast<uint32_t>(crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(length)));
}

uint32_t Crc32OfString(const String& s) { return Crc32(s.Data(), s.Length()); }
