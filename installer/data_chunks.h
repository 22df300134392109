// DataChunks: the payload's data area, checked whole and then restored chunk by chunk into framed records.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"
#include "core/string_queue.h"
#include "system/file_replace.h"

class ChunkDecoder;
class FileStream;
struct OwnPayload;
struct FileRecord;
struct PayloadHeader;

// A chunk's stored bytes could not be given memory (beside the payload's own result codes):
// the run ends on the out-of-memory path, as any allocation of its own thread would.
constexpr int kChunkOutOfMemory = -16;

class DataChunks {
public:
  DataChunks() = default;
  DataChunks(const DataChunks&) = delete;
  DataChunks& operator=(const DataChunks&) = delete;
  ~DataChunks();

  // Data location 0: the data lies in the held section bytes at the header's data offset,
  // payload size - data offset long. 0 or 46 (also when it runs past the held bytes).
  int OpenInSection(const void* section, int64_t held, const PayloadHeader& header, uint64_t productFlags);
  // Otherwise: in the file from position to its end, read piece by piece when needed.
  // 0 or 46, compared before anything is read.
  int OpenInFile(FileStream& file, int64_t position, int64_t fileSize, const PayloadHeader& header,
                 uint64_t productFlags);

  // Either of the two by the settings' data location: 0 in the section, else in the own
  // file from the section's raw data + the data offset.
  int Open(OwnPayload& own, const PayloadHeader& header, uint8_t dataLocation, uint64_t productFlags);

  // The CRC-32 of the whole data area against the header's: 0, 55 or kPayloadReadFailed.
  // Read from the chunk frames alone, each chunk's bytes taken by the CRC word of its frame,
  // which NextRecord checks every chunk against as it arrives: one read of the data, and a
  // wrong header word still ends the run before the first file. Frames that do not tile the
  // data area, or a sum that differs from the header's, are decided by reading every byte.
  int CheckCrc();
  // The next record's R bytes into record, restoring chunks as the queue needs them, from
  // the decoder thread when one is attached: 0, 60, 61, 62, 63, kPayloadReadFailed or
  // kChunkOutOfMemory.
  int NextRecord(String& record);
  // The next record's length field, restoring chunks until it is there: 0, or NextRecord's
  // codes. The record's bytes follow through ReadRecordBytes and TakeRecordPiece.
  int NextRecordLength(int64_t& length);
  // Exactly n bytes of the record under way into out: 0, or NextRecord's codes (63 when the
  // data ends first).
  int ReadRecordBytes(void* out, int32_t n);
  // The record's next bytes, at most most of them and no more than the queue holds after
  // restoring a chunk when it held none: piece has 1 to most bytes on 0.
  int TakeRecordPiece(String& piece, int32_t most);
  // The queue cannot deliver the next record without reading a chunk.
  bool NeedsChunk() const;
  // After the last file: 80 when data is left, 83 when record bytes are left, else 0.
  // Chunks that a decoder restored ahead but the loop never took count as data left.
  int CheckAllConsumed() const;

  // The reading side, which a decoder thread runs while the loop takes what it restored:
  // the chunk at the read position checked, deciphered and decompressed into restored, with
  // the bytes it took of the data area (frame included) in taken. 0, 60 to 63,
  // kPayloadReadFailed or kChunkOutOfMemory (taken then holds the bytes that could not be
  // had); restored is left empty on failure.
  int RestoreNextChunk(String& restored, int64_t& taken);
  // Every chunk has been read.
  bool AllChunksRead() const { return readLeft_ == 0; }
  // From now on NextRecord takes its chunks from the decoder (null: restores them itself).
  void TakeChunksFrom(ChunkDecoder* decoder) { decoder_ = decoder; }
  // The most a chunk's decoder may use: enough for the dictionary of any xz preset, or for
  // one as long as every byte the header's files can restore to when that is longer; a
  // stream asking for more fails as a chunk that does not decompress (60), before anything
  // is reserved for it.
  uint64_t ChunkMemoryLimit() const { return memoryLimit_; }

  int64_t Remaining() const { return remaining_; }
  // The length and the position of the read that failed, for the failure text.
  int64_t FailedReadSize() const { return failedSize_; }
  int64_t FailedReadPosition() const { return failedPosition_; }

private:
  void Configure(const PayloadHeader& header, uint64_t productFlags);
  bool ReadData(int64_t offset, void* out, int32_t n);
  int CheckCrcOfEveryByte();
  int TakeChunk();

  const uint8_t* section_ = nullptr;
  FileStream* file_ = nullptr;
  int64_t start_ = 0;  // of the data in the section or the file
  int64_t length_ = 0;
  // The reading side's: where the next chunk's frame lies, and the data after it.
  int64_t readAt_ = 0;
  int64_t readLeft_ = 0;
  // The loop's: the data not yet taken into the queue.
  int64_t remaining_ = 0;
  uint32_t dataCrc_ = 0;
  bool enciphered_ = false;
  bool compressed_ = false;
  uint8_t key_[8] = {};
  uint64_t memoryLimit_ = 0;
  int64_t failedSize_ = 0;
  int64_t failedPosition_ = 0;
  ChunkDecoder* decoder_ = nullptr;
  StringQueue queue_;
};

// The data of one record whose bytes are taken from the chunks as they arrive, never held
// whole: after its head (the fields), its data in pieces of at most a chunk, then its CRC,
// checked over the pieces once the last was given.
class RecordPieces : public PieceSource {
public:
  // The most one piece holds.
  static constexpr int32_t kMostPiece = 1 << 20;

  explicit RecordPieces(DataChunks& data) : data_(data) {}

  // The next record's head taken and parsed into record, whose data (dataSize bytes, from
  // the header) then follows as pieces: 0, a code of NextRecord or of ParseFileRecordHead.
  int Begin(uint32_t dataSize, FileRecord& record);
  // False once the data failed (Fault tells why). The last piece checks the CRC: a
  // mismatch fails as 100 in its place, so no writer takes the bytes as complete.
  bool NextPiece(const void*& data, int32_t& length) override;
  // Only while no piece has been given.
  bool Rewind() override { return given_ == 0 && fault_ == 0; }
  // Every byte of the record not yet taken read and checked as the pieces are, so that the
  // data behind it is in step: 0, 100, or the chunks' code.
  int Finish();
  int Fault() const { return fault_; }

private:
  // The record's next bytes behind the fields: what the head held after them, then the queue.
  int TakeBytes(String& out, int32_t most);
  int CheckCrc();

  DataChunks& data_;
  String head_;
  int32_t headAt_ = 0;
  int64_t dataLeft_ = 0;
  int64_t given_ = 0;
  // What the record holds behind its CRC (in the head's count), skipped at the end.
  int64_t trailing_ = 0;
  uint32_t crc_ = 0;
  int fault_ = 0;
  bool finished_ = false;
  String piece_;
};

// Ends the run for a failed data step: the archive-read text with the read's size and
// position for kPayloadReadFailed, the fatal code for the others; 0 returns.
void EndOnDataFailure(const DataChunks& data, int code);
