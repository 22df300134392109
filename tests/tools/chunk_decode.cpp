// chunk_decode.exe PAYLOAD: the benchmark's baseline. Reads a payload as make_payload.py
// writes it without --attach (the section's bytes, then any data behind the section) one
// chunk at a time, checks each chunk's CRC-32 and, over the same reads, the data area's, and
// decompresses every chunk with the installer's own liblzma decoder, throwing the bytes
// away: what an installation costs before a single file is written. Exit code 0 when every
// chunk restored and the data area's CRC-32 matched, 1 otherwise.
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "core/crc32.h"
#include "core/string_buffer.h"
#include "installer/xz.h"

namespace {

constexpr uint32_t kFlags2Blowfish = 0x1000;
// The fixed header fields behind the version text: flags2, settings size, settings CRC,
// file-head CRC, payload size, file count, data size, data CRC.
constexpr int kFixedFields = 32;
constexpr int kLongestVersion = 16;

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

class PayloadFile {
public:
  explicit PayloadFile(const char* path) : file_(fopen(path, "rb")) {}
  ~PayloadFile() {
    if (file_ != nullptr) fclose(file_);
  }
  PayloadFile(const PayloadFile&) = delete;
  PayloadFile& operator=(const PayloadFile&) = delete;

  bool ReadAt(int64_t at, void* out, int64_t n) {
    return file_ != nullptr && _fseeki64(file_, at, SEEK_SET) == 0 &&
           fread(out, 1, size_t(n), file_) == size_t(n);
  }

private:
  FILE* file_;
};

// The data area: where the header and the settings block end, for as many bytes as the
// header's data size says.
bool FindData(PayloadFile& payload, int64_t& start, int64_t& size, uint32_t& crc) {
  unsigned char head[4 + kLongestVersion + kFixedFields];
  if (!payload.ReadAt(0, head, sizeof(head))) return false;
  const char* version = reinterpret_cast<const char*>(head) + 4;
  const unsigned char* fields = head + 4 + strnlen(version, kLongestVersion) + 1;
  if (fields + kFixedFields > head + sizeof(head)) return false;
  int64_t at = fields - head;
  uint32_t flags2 = Le32(fields);
  uint32_t settingsSize = Le32(fields + 4);
  uint32_t files = Le32(fields + 20);
  size = Le32(fields + 24);
  crc = Le32(fields + 28);
  start = at + kFixedFields + 4 * int64_t(files) + ((flags2 & kFlags2Blowfish) ? 8 : 0) + settingsSize;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: chunk_decode PAYLOAD\n");
    return 1;
  }
  PayloadFile payload(argv[1]);
  int64_t at = 0, size = 0;
  uint32_t crc = 0;
  if (!FindData(payload, at, size, crc)) {
    fprintf(stderr, "chunk_decode: no payload header\n");
    return 1;
  }
  int64_t end = at + size;
  uLong dataCrc = crc32(0L, Z_NULL, 0);
  int chunks = 0;
  while (at < end) {
    unsigned char frame[8];
    if (end - at < 8 || !payload.ReadAt(at, frame, 8)) return 1;
    uint32_t stored = Le32(frame);
    if (stored == 0 || stored > end - at - 8) return 1;
    String chunk;
    if (!payload.ReadAt(at + 8, chunk.SetLength(int(stored)), stored)) return 1;
    dataCrc = crc32(crc32(dataCrc, frame, 8), reinterpret_cast<const Bytef*>(chunk.Data()), uInt(stored));
    if (Crc32OfString(chunk) != Le32(frame + 4) || !XzDecompressString(chunk)) {
      fprintf(stderr, "chunk_decode: chunk %d does not restore\n", chunks);
      return 1;
    }
    at += 8 + int64_t(stored);
    ++chunks;
  }
  if (dataCrc != crc) {
    fprintf(stderr, "chunk_decode: the data area's CRC-32 does not match\n");
    return 1;
  }
  printf("%d chunks restored\n", chunks);
  return 0;
}
