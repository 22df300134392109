// Charset names and the Windows code pages they convert through.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

struct CharsetData {
  const char* name;
  int32_t codePage;
};

// The fixed table: kCharsetCount rows, grouped by code page, with no end row.
constexpr int kCharsetCount = 537;
extern const CharsetData kCharsetTable[kCharsetCount];

// The row whose name equals the name in any ASCII letter case, or null. The first call
// builds the lookup table.
const CharsetData* FindCharset(const String& name);
// The code page of that row; -1 for a name the table lacks.
int CodePageFromCharset(const String& name);
// The row at the index; null outside 0..kCharsetCount - 1.
const CharsetData* CharsetRow(int index);
