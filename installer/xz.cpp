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
  bool Start(uint64_t memoryLimit) {
    return lzma_stream_decoder(&stream, memoryLimit, LZMA_CONCATENATED) == LZMA_OK;
  }

  lzma_stream stream = LZMA_STREAM_INIT;
};

// The most a String holds, with room for its terminator.
constexpr int64_t kMaxOutput = 0x7FFFFF00;

constexpr uint64_t kSmallestDictionary = 4096;
constexpr uint64_t kLargestDictionary = uint64_t{1536} << 20;
// The stream and block decoders' own state and the index, beside the filter's need.
constexpr uint64_t kStreamBookkeeping = uint64_t{1} << 20;

}  // namespace

uint64_t XzMemoryLimitFor(uint64_t dictionaryBytes) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
  uint64_t dictionary = dictionaryBytes < kSmallestDictionary ? kSmallestDictionary : dictionaryBytes;
  options.dict_size = static_cast<uint32_t>(dictionary > kLargestDictionary ? kLargestDictionary : dictionary);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint64_t need = lzma_raw_decoder_memusage(filters);
  return need == UINT64_MAX ? UINT64_MAX : need + kStreamBookkeeping;
}

bool XzDecompressString(String& s, XzProgress progress, void* context, uint64_t memoryLimit) {
  LzmaDecoder decoder;
  if (!decoder.Start(memoryLimit)) return false;
  const int64_t total = s.Length();
  // The decoder writes straight into out, which doubles whenever it fills: growing it a
  // piece at a time would copy everything restored so far at every step, and a chunk that
  // compresses well would be copied over and over.
  String out;
  int64_t room = 3 * total + 1024;
  if (room > kMaxOutput) room = kMaxOutput;
  if (out.TrySetLength(static_cast<int>(room)) == nullptr) return false;

  lzma_stream& z = decoder.stream;
  const uint8_t* input = reinterpret_cast<const uint8_t*>(s.Data());
  int64_t given = 0;
  z.next_out = reinterpret_cast<uint8_t*>(out.Data());
  z.avail_out = static_cast<size_t>(room);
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
    int64_t produced = reinterpret_cast<char*>(z.next_out) - out.Data();
    if (result == LZMA_STREAM_END) {
      if (produced == 0) {
        out.Free();
      } else if (out.TrySetLength(static_cast<int>(produced)) == nullptr) {
        return false;
      }
      break;
    }
    if (z.avail_out == 0) {
      if (room >= kMaxOutput) return false;
      room = 2 * room > kMaxOutput ? kMaxOutput : 2 * room;
      if (out.TrySetLength(static_cast<int>(room)) == nullptr) return false;
      z.next_out = reinterpret_cast<uint8_t*>(out.Data()) + produced;
      z.avail_out = static_cast<size_t>(room - produced);
    }
    if (progress != nullptr && GetTickCount() - lastReport >= kProgressIntervalMs) {
      lastReport = GetTickCount();
      int64_t consumed = given - static_cast<int64_t>(z.avail_in);
      if (progress(consumed, total, static_cast<int64_t>(z.total_out) * 8, context) != 0) return false;
    }
  }
  s.Take(out);
  return true;
}
