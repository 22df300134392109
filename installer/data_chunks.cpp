// The data area's check, chunk restore and record framing.
#include "installer/data_chunks.h"

#include <cstring>

#include <zlib.h>

#include "core/crc32.h"
#include "core/fatal.h"
#include "core/platform.h"
#include "installer/fatal_errors.h"
#include "installer/payload_cursor.h"
#include "installer/payload_section.h"
#include "installer/xz.h"
#include "system/file_stream.h"

namespace {

constexpr int32_t kCrcPiece = 1 << 16;

}  // namespace

DataChunks::~DataChunks() { SecureZeroMemory(key_, sizeof(key_)); }

void DataChunks::Configure(const PayloadHeader& header, uint64_t productFlags) {
  remaining_ = length_;
  consumed_ = 0;
  dataCrc_ = header.dataCrc;
  enciphered_ = (header.productFlags2 & kFlags2Blowfish) != 0;
  compressed_ = (productFlags & kFlagsXzChunks) != 0;
  memcpy(key_, header.key, sizeof(key_));
  queue_.Clear();
}

int DataChunks::OpenInSection(const void* section, int64_t held, const PayloadHeader& header,
                              uint64_t productFlags) {
  int64_t length = int64_t{header.payloadSize} - header.dataOffset;
  if (length != header.dataSize || header.dataOffset + length > held) return 46;
  section_ = static_cast<const uint8_t*>(section);
  file_ = nullptr;
  start_ = header.dataOffset;
  length_ = length;
  Configure(header, productFlags);
  return kPayloadOk;
}

int DataChunks::OpenInFile(FileStream& file, int64_t position, int64_t fileSize, const PayloadHeader& header,
                           uint64_t productFlags) {
  if (position < 0 || fileSize - position != header.dataSize) return 46;
  section_ = nullptr;
  file_ = &file;
  start_ = position;
  length_ = fileSize - position;
  Configure(header, productFlags);
  return kPayloadOk;
}

int DataChunks::Open(OwnPayload& own, const PayloadHeader& header, uint8_t dataLocation, uint64_t productFlags) {
  if (dataLocation == 0) return OpenInSection(own.mapped, own.held, header, productFlags);
  int64_t position = int64_t{own.section.pointerToRawData} + header.dataOffset;
  return OpenInFile(*own.file, position, own.fileSize, header, productFlags);
}

bool DataChunks::ReadData(int64_t offset, void* out, int32_t n) {
  if (n <= 0) return true;
  if (section_ != nullptr) {
    memcpy(out, section_ + start_ + offset, static_cast<size_t>(n));
    return true;
  }
  if (file_->Seek64(start_ + offset) && file_->Read(out, n)) return true;
  failedSize_ = n;
  failedPosition_ = start_ + offset;
  return false;
}

int DataChunks::CheckCrc() {
  uLong crc = crc32(0L, Z_NULL, 0);
  if (section_ != nullptr) {
    // zlib takes a 32-bit length; the data size is a signed 32-bit value.
    crc = crc32(crc, section_ + start_, static_cast<uInt>(length_));
  } else {
    String piece;
    char* buffer = piece.SetLength(kCrcPiece);
    for (int64_t at = 0; at < length_; at += kCrcPiece) {
      int32_t n = length_ - at < kCrcPiece ? static_cast<int32_t>(length_ - at) : kCrcPiece;
      if (!ReadData(at, buffer, n)) return kPayloadReadFailed;
      crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
    }
  }
  return static_cast<uint32_t>(crc) == dataCrc_ ? kPayloadOk : 55;
}

int DataChunks::ReadChunk() {
  uint8_t frame[8];
  if (remaining_ < 8) return 63;
  if (!ReadData(consumed_, frame, 8)) return kPayloadReadFailed;
  int32_t size = static_cast<int32_t>(LoadU32LE(frame));
  if (size <= 0) return 61;
  // The frame's CRC word counts against the data left, as its size does.
  if (8 + int64_t{size} > remaining_) return 63;
  String chunk;
  if (!ReadData(consumed_ + 8, chunk.SetLength(size), size)) return kPayloadReadFailed;
  if (Crc32OfString(chunk) != LoadU32LE(frame + 4)) return 62;
  if (enciphered_) DecipherPayloadBytes(chunk, key_);
  if (compressed_ && !XzDecompressString(chunk)) return 60;
  queue_.AppendTake(chunk);
  consumed_ += 8 + int64_t{size};
  remaining_ -= 8 + int64_t{size};
  return kPayloadOk;
}

bool DataChunks::NeedsChunk() const {
  uint8_t lengthField[4];
  if (!queue_.PeekBytes(lengthField, 4)) return true;
  uint32_t length = LoadU32LE(lengthField);
  return length > 0x7FFFFFFF || !queue_.HasAtLeast(4 + int64_t{length});
}

int DataChunks::NextRecord(String& record) {
  for (;;) {
    if (!NeedsChunk()) {
      queue_.ReadBlock(record);
      return kPayloadOk;
    }
    int result = ReadChunk();
    if (result != kPayloadOk) return result;
  }
}

int DataChunks::CheckAllConsumed() const {
  if (remaining_ > 0) return 80;
  return queue_.TotalLength() > 0 ? 83 : 0;
}

void EndOnDataFailure(const DataChunks& data, int code) {
  if (code == kPayloadReadFailed)
    FatalErrorF(kArchiveReadFailedFormat, int(data.FailedReadSize()), int(data.FailedReadPosition()));
  EndOnPayloadFailure(code);
}
