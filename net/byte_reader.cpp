// ByteReader's readers, built on its one exact read.
#include "net/byte_reader.h"

int32_t ByteReader::ReadCount(void* buffer, int32_t n) { return Read(buffer, n) ? n : 0; }

template <typename Unit> bool ByteReader::ReadStringUnitWise(String& out) {
  Unit unit;
  if (!Read(&unit, sizeof unit)) {
    out.Free();
    return false;
  }
  String text;
  while (unit != 0) {
    text.AppendBytes(&unit, sizeof unit);
    if (!Read(&unit, sizeof unit)) break;
  }
  out.Take(text);
  return true;
}

bool ByteReader::ReadString8ByteWise(String& out) { return ReadStringUnitWise<char>(out); }

bool ByteReader::ReadString16ByteWise(String& out) { return ReadStringUnitWise<wchar_t>(out); }
