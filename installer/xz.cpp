// XzDecompressString over liblzma's stream decoder.
#include "installer/xz.h"

#include <cstring>

#include <lzma.h>

#include "core/platform.h"

namespace {

constexpr size_t kXzPiece = 16384;
constexpr DWORD kProgressIntervalMs = 201;

// lzma_end on every way out.
class LzmaDecoder {
public:
  LzmaDecoder() = default;
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;
  ~LzmaDecoder() { lzma_end(&stream); }
  bool Start() { return lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK; }

  lzma_stream stream = LZMA_STREAM_INIT;
};

bool Flush(String& out, const uint8_t* buffer, size_t n) {
  if (n == 0) return true;
  char* at = out.TryGrowBy(static_cast<int>(n));
  if (at == nullptr) return false;
  memcpy(at, buffer, n);
  return true;
}

}  // namespace

bool XzDecompressString(String& s, XzProgress progress, void* context) {
  LzmaDecoder decoder;
  if (!decoder.Start()) return false;
  const int64_t total = s.Length();
  String out;
  int64_t reserve = 3 * total + 1024;
  out.Reserve(reserve > 0x7FFFFF00 ? 0x7FFFFF00 : static_cast<int>(reserve));

  lzma_stream& z = decoder.stream;
  const uint8_t* input = reinterpret_cast<const uint8_t*>(s.Data());
  int64_t given = 0;
  uint8_t buffer[kXzPiece];
  z.next_out = buffer;
  z.avail_out = sizeof(buffer);
  DWORD lastReport = GetTickCount();
  for (;;) {
    if (z.avail_in == 0 && given < total) {
      size_t piece = total - given < static_cast<int64_t>(kXzPiece) ? static_cast<size_t>(total - given) : kXzPiece;
      z.next_in = input + given;
      z.avail_in = piece;
      given += piece;
    }
    lzma_ret result = lzma_code(&z, given == total ? LZMA_FINISH : LZMA_RUN);
    if (result != LZMA_OK && result != LZMA_STREAM_END) return false;
    if (z.avail_out == 0 || result == LZMA_STREAM_END) {
      if (!Flush(out, buffer, sizeof(buffer) - z.avail_out)) return false;
      z.next_out = buffer;
      z.avail_out = sizeof(buffer);
    }
    if (result == LZMA_STREAM_END) break;
    if (progress != nullptr && GetTickCount() - lastReport >= kProgressIntervalMs) {
      lastReport = GetTickCount();
      int64_t consumed = given - static_cast<int64_t>(z.avail_in);
      if (progress(consumed, total, static_cast<int64_t>(z.total_out) * 8, context) != 0) return false;
    }
  }
  s.Take(out);
  return true;
}
