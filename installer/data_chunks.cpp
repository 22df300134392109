// The data area's check, chunk restore and record framing.
#include "installer/data_chunks.h"

#include <cstring>

#include <zlib.h>

#include "core/crc32.h"
#include "core/fatal.h"
#include "core/memory.h"
#include "core/platform.h"
#include "installer/chunk_decoder.h"
#include "installer/fatal_errors.h"
#include "installer/file_record.h"
#include "installer/payload_cursor.h"
#include "installer/payload_section.h"
#include "installer/xz.h"
#include "system/file_stream.h"

namespace {

constexpr int32_t kCrcPiece = 1 << 16;
constexpr int kFrameBytes = 8;
// What a record may hold beside its data: the name, the version and the shortcut's texts.
constexpr uint64_t kRecordFieldsAllowance = 64 * 1024;
// The dictionary of xz's largest preset: a builder's stream made with any preset decodes,
// however small the product.
constexpr uint64_t kLargestPresetDictionary = uint64_t{64} << 20;

// A dictionary longer than everything the chunks restore to gains nothing: beyond the
// presets' it is bound by the header's file sizes with their records' other fields, so that
// a stream asking for far more is refused instead of reserving it.
uint64_t ChunkDictionaryBound(const PayloadHeader& header) {
  uint64_t bound = 0;
  const uint32_t* sizes = header.fileSizes.Data() + header.fileSizes.FirstIndex();
  for (int i = 0; i < header.fileSizes.count; ++i) bound += sizes[i] + kRecordFieldsAllowance;
  return bound > kLargestPresetDictionary ? bound : kLargestPresetDictionary;
}

}  // namespace

DataChunks::~DataChunks() { SecureZeroMemory(key_, sizeof(key_)); }

void DataChunks::Configure(const PayloadHeader& header, uint64_t productFlags) {
  readAt_ = 0;
  readLeft_ = length_;
  remaining_ = length_;
  dataCrc_ = header.dataCrc;
  enciphered_ = (header.productFlags2 & kFlags2Blowfish) != 0;
  compressed_ = (productFlags & kFlagsXzChunks) != 0;
  memcpy(key_, header.key, sizeof(key_));
  memoryLimit_ = XzMemoryLimitFor(ChunkDictionaryBound(header));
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

int DataChunks::CheckCrcOfEveryByte() {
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

// The CRC of the frames and of each chunk as its frame states it is the CRC of the data
// area as long as every chunk matches its frame, and RestoreNextChunk refuses one that does
// not: the two checks together are the check of every byte. Where they disagree with the
// header, only every byte tells whether the header (55) or a frame's word (62) is wrong.
int DataChunks::CheckCrc() {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (int64_t at = 0; at < length_;) {
    uint8_t frame[kFrameBytes];
    if (length_ - at < kFrameBytes) return CheckCrcOfEveryByte();
    if (!ReadData(at, frame, kFrameBytes)) return kPayloadReadFailed;
    int32_t size = static_cast<int32_t>(LoadU32LE(frame));
    if (size <= 0 || kFrameBytes + int64_t{size} > length_ - at) return CheckCrcOfEveryByte();
    crc = crc32(crc, frame, kFrameBytes);
    crc = crc32_combine(crc, LoadU32LE(frame + 4), size);
    at += kFrameBytes + int64_t{size};
  }
  return static_cast<uint32_t>(crc) == dataCrc_ ? kPayloadOk : CheckCrcOfEveryByte();
}

int DataChunks::RestoreNextChunk(String& restored, int64_t& taken) {
  restored.Free();
  taken = 0;
  uint8_t frame[kFrameBytes];
  if (readLeft_ < kFrameBytes) return 63;
  if (!ReadData(readAt_, frame, kFrameBytes)) return kPayloadReadFailed;
  int32_t size = static_cast<int32_t>(LoadU32LE(frame));
  if (size <= 0) return 61;
  // The frame's CRC word counts against the data left, as its size does.
  if (kFrameBytes + int64_t{size} > readLeft_) return 63;
  taken = kFrameBytes + int64_t{size};
  String chunk;
  if (chunk.TrySetLength(size) == nullptr) return kChunkOutOfMemory;
  if (!ReadData(readAt_ + kFrameBytes, chunk.Data(), size)) return kPayloadReadFailed;
  if (Crc32OfString(chunk) != LoadU32LE(frame + 4)) return 62;
  if (enciphered_) DecipherPayloadBytes(chunk, key_);
  // A decoder thread that is asked to stop leaves a long chunk part-way.
  XzProgress stopCheck = decoder_ != nullptr ? ChunkDecoder::StopRequested : nullptr;
  if (compressed_ && !XzDecompressString(chunk, stopCheck, decoder_, memoryLimit_)) return 60;
  readAt_ += taken;
  readLeft_ -= taken;
  restored.Take(chunk);
  return kPayloadOk;
}

int DataChunks::TakeChunk() {
  String restored;
  int64_t taken = 0;
  int result = decoder_ != nullptr ? decoder_->Take(restored, taken) : RestoreNextChunk(restored, taken);
  if (result == kChunkOutOfMemory) ThrowBadAlloc(static_cast<size_t>(taken));
  if (result != kPayloadOk) return result;
  if (restored.Length() > 0) queue_.AppendTake(restored);
  remaining_ -= taken;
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
    int result = TakeChunk();
    if (result != kPayloadOk) return result;
  }
}

int DataChunks::NextRecordLength(int64_t& length) {
  length = 0;
  uint8_t field[4];
  while (!queue_.HasAtLeast(4)) {
    int result = TakeChunk();
    if (result != kPayloadOk) return result;
  }
  queue_.Read(field, 4);
  length = LoadU32LE(field);
  return kPayloadOk;
}

int DataChunks::ReadRecordBytes(void* out, int32_t n) {
  if (n <= 0) return kPayloadOk;
  while (!queue_.HasAtLeast(n)) {
    int result = TakeChunk();
    if (result != kPayloadOk) return result;
  }
  queue_.Read(out, n);
  return kPayloadOk;
}

int DataChunks::TakeRecordPiece(String& piece, int32_t most) {
  while (!queue_.HasAtLeast(1)) {
    int result = TakeChunk();
    if (result != kPayloadOk) return result;
  }
  int64_t queued = queue_.TotalLength();
  int32_t n = queued < most ? static_cast<int32_t>(queued) : most;
  char* out = piece.TrySetLength(n);
  if (out == nullptr) ThrowBadAlloc(static_cast<size_t>(n));
  queue_.Read(out, n);
  return kPayloadOk;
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

int RecordPieces::Begin(uint32_t dataSize, FileRecord& record) {
  int64_t length = 0;
  int code = data_.NextRecordLength(length);
  int32_t headLength = 0;
  if (code == kPayloadOk) code = RecordHeadLength(length, dataSize, headLength);
  head_.SetEmpty();
  if (code == kPayloadOk && headLength > 0 && head_.TrySetLength(headLength) == nullptr)
    ThrowBadAlloc(static_cast<size_t>(headLength));
  if (code == kPayloadOk) code = data_.ReadRecordBytes(head_.Data(), headLength);
  if (code == kPayloadOk) code = ParseFileRecordHead(head_, dataSize, record, headAt_);
  dataLeft_ = dataSize;
  trailing_ = headLength - headAt_;
  given_ = 0;
  crc_ = crc32(0L, Z_NULL, 0);
  finished_ = false;
  fault_ = code;
  return code;
}

int RecordPieces::TakeBytes(String& out, int32_t most) {
  int32_t inHead = head_.Length() - headAt_;
  if (inHead <= 0) return data_.TakeRecordPiece(out, most);
  int32_t n = inHead < most ? inHead : most;
  out.AssignBytes(head_.Data() + headAt_, n);
  headAt_ += n;
  return kPayloadOk;
}

int RecordPieces::CheckCrc() {
  uint8_t word[4];
  for (int got = 0; got < 4;) {
    String part;
    int code = TakeBytes(part, 4 - got);
    if (code != kPayloadOk) return code;
    memcpy(word + got, part.Data(), static_cast<size_t>(part.Length()));
    got += part.Length();
  }
  for (String skipped; trailing_ > 0; trailing_ -= skipped.Length()) {
    int code = TakeBytes(skipped, trailing_ < kMostPiece ? static_cast<int32_t>(trailing_) : kMostPiece);
    if (code != kPayloadOk) return code;
  }
  // A record with bad data ends the run as its CRC says, whatever the file became.
  return LoadU32LE(word) == crc_ ? kPayloadOk : 100;
}

bool RecordPieces::NextPiece(const void*& data, int32_t& length) {
  data = nullptr;
  length = 0;
  if (fault_ != kPayloadOk) return false;
  if (dataLeft_ == 0) {
    if (!finished_) {
      finished_ = true;
      fault_ = CheckCrc();
    }
    return fault_ == kPayloadOk;
  }
  int code = TakeBytes(piece_, dataLeft_ < kMostPiece ? static_cast<int32_t>(dataLeft_) : kMostPiece);
  if (code != kPayloadOk) {
    fault_ = code;
    return false;
  }
  length = piece_.Length();
  data = piece_.Data();
  crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(length));
  dataLeft_ -= length;
  given_ += length;
  return true;
}

int RecordPieces::Finish() {
  for (;;) {
    const void* data = nullptr;
    int32_t length = 0;
    if (!NextPiece(data, length)) return fault_;
    if (length == 0) return kPayloadOk;
  }
}
