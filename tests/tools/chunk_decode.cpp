// chunk_decode.exe PAYLOAD: the benchmark's baseline. Reads a payload as make_payload.py
// writes it without --attach (the section's bytes, then any data behind the section), checks
// the data area's CRC-32 and each chunk's, and decompresses every chunk with the installer's
// own liblzma decoder, throwing the bytes away: what an installation costs before a single
// file is written. Exit code 0 when every chunk restored, 1 otherwise.
#include <cstdio>
#include <cstring>

#include "core/crc32.h"
#include "core/string_buffer.h"
#include "installer/xz.h"

namespace {

constexpr uint32_t kFlags2Blowfish = 0x1000;

uint32_t Le32(const String& s, int64_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.Data()) + at;
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

bool ReadWhole(const char* path, String& out) {
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  bool ok = size > 0 && fread(out.SetLength(int(size)), 1, size_t(size), f) == size_t(size);
  fclose(f);
  return ok;
}

// The data area: where the header and the settings block end, for as many bytes as the
// header's data size says.
bool FindData(const String& payload, int64_t& start, int64_t& size, uint32_t& crc) {
  const char* version = payload.Data() + 4;
  int64_t at = 4 + int64_t(strnlen(version, 16)) + 1;
  if (at + 32 > payload.Length()) return false;
  uint32_t flags2 = Le32(payload, at);
  uint32_t settingsSize = Le32(payload, at + 4);
  uint32_t files = Le32(payload, at + 20);
  size = Le32(payload, at + 24);
  crc = Le32(payload, at + 28);
  start = at + 32 + 4 * int64_t(files) + ((flags2 & kFlags2Blowfish) ? 8 : 0) + settingsSize;
  return start + size <= payload.Length();
}

}  // namespace

int main(int argc, char** argv) {
  String payload;
  if (argc != 2 || !ReadWhole(argv[1], payload)) {
    fprintf(stderr, "usage: chunk_decode PAYLOAD (a payload file that can be read)\n");
    return 1;
  }
  int64_t at = 0, size = 0;
  uint32_t crc = 0;
  if (!FindData(payload, at, size, crc) || Crc32(payload.Data() + at, int32_t(size)) != crc) {
    fprintf(stderr, "chunk_decode: no intact data area\n");
    return 1;
  }
  int64_t end = at + size;
  int chunks = 0;
  while (at < end) {
    if (end - at < 8) return 1;
    uint32_t stored = Le32(payload, at);
    uint32_t chunkCrc = Le32(payload, at + 4);
    if (stored == 0 || stored > end - at - 8) return 1;
    String chunk(payload.Data() + at + 8, int(stored));
    if (Crc32OfString(chunk) != chunkCrc || !XzDecompressString(chunk)) {
      fprintf(stderr, "chunk_decode: chunk %d does not restore\n", chunks);
      return 1;
    }
    at += 8 + int64_t(stored);
    ++chunks;
  }
  printf("%d chunks restored\n", chunks);
  return 0;
}
