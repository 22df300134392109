// CRC-32 of buffers and Strings: zlib's crc32, which the payload's check words were made with.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// The CRC of nothing (a null buffer or a length of 0 or less) is 0.
uint32_t Crc32(const void* data, int32_t length);
uint32_t Crc32OfString(const String& s);
