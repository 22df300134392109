// ByteReader's readers, built on its one exact read.
#include "net/byte_reader.h"

#include "core/stream.h"

int32_t ByteReader::ReadCount(void* buffer, int32_t n) { return Read(buffer, n) ? n : 0; }

bool ByteReader::ReadString8ByteWise(String& out) { return ReadNulEndedUnits<char>(*this, out); }

bool ByteReader::ReadString16ByteWise(String& out) { return ReadNulEndedUnits<wchar_t>(*this, out); }
