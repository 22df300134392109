// DataChunks: the payload's data area, checked whole and then restored chunk by chunk into framed records.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"
#include "core/string_queue.h"

class FileStream;
class DataChunks;
struct OwnPayload;
struct PayloadHeader;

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
  int CheckCrc();
  // The next record's R bytes into record, restoring chunks as the queue needs them:
  // 0, 60, 61, 62, 63 or kPayloadReadFailed.
  int NextRecord(String& record);
  // The queue cannot deliver the next record without reading a chunk.
  bool NeedsChunk() const;
  // After the last file: 80 when data is left, 83 when record bytes are left, else 0.
  int CheckAllConsumed() const;

  int64_t Remaining() const { return remaining_; }
  // The length and the position of the read that failed, for the failure text.
  int64_t FailedReadSize() const { return failedSize_; }
  int64_t FailedReadPosition() const { return failedPosition_; }

private:
  void Configure(const PayloadHeader& header, uint64_t productFlags);
  bool ReadData(int64_t offset, void* out, int32_t n);
  int ReadChunk();

  const uint8_t* section_ = nullptr;
  FileStream* file_ = nullptr;
  int64_t start_ = 0;       // of the data in the section or the file
  int64_t length_ = 0;
  int64_t consumed_ = 0;    // bytes of the data area already taken as chunks
  int64_t remaining_ = 0;
  uint32_t dataCrc_ = 0;
  bool enciphered_ = false;
  bool compressed_ = false;
  uint8_t key_[8] = {};
  int64_t failedSize_ = 0;
  int64_t failedPosition_ = 0;
  StringQueue queue_;
};

// Ends the run for a failed data step: the archive-read text with the read's size and
// position for kPayloadReadFailed, the fatal code for the others; 0 returns.
void EndOnDataFailure(const DataChunks& data, int code);
