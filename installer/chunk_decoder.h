// ChunkDecoder: the thread that restores the data area's chunks ahead of the file loop, into a bounded queue.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

class ChunkDecoderThread;
class DataChunks;

// While it runs, a thread of its own restores the chunks of one data area in order, at most
// kChunksAhead of them waiting to be taken, so that decoding goes on while the loop writes
// the files of the chunk before. Taking, the progress, the cancel and every end of the run
// stay on the thread that made it.
class ChunkDecoder {
public:
  static constexpr int kChunksAhead = 2;

  explicit ChunkDecoder(DataChunks& data) : data_(data) {}
  ChunkDecoder(const ChunkDecoder&) = delete;
  ChunkDecoder& operator=(const ChunkDecoder&) = delete;
  ~ChunkDecoder() { Stop(); }

  // Starts the thread and has the data take its chunks from it. False when no thread could
  // be made: the data then restores its chunks itself, as before.
  bool Start();
  // The next chunk in order, waiting for it, as DataChunks::RestoreNextChunk gave it. The
  // thread ends after the first failure, so every later call gives that failure again.
  int Take(String& restored, int64_t& taken);
  // Asks the thread to stop (a chunk under way is left part-way), waits until it has ended
  // and detaches it from the data. Nothing happens when it is not running.
  void Stop();
  bool IsRunning() const { return thread_ != nullptr; }

  // The XzProgress of the thread's decompression: non-zero once the decoder (the context)
  // has been asked to stop.
  static int StopRequested(int64_t consumed, int64_t total, int64_t outputBits, void* decoder);

private:
  DataChunks& data_;
  ChunkDecoderThread* thread_ = nullptr;
  int failure_ = 0;
};

// Stops the decoder that runs, if any. Every end of the run calls it before the process
// ends, so that no thread is cut off inside the heap or a read. Called on the decoder's own
// thread (a fatal end met there) it only asks the thread to stop.
void StopChunkDecoding();
