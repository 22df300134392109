// The decoder thread of the data phase: chunks restored ahead of the file loop, handed over through the thread's queues.
#include "installer/chunk_decoder.h"

#include "core/platform.h"
#include "installer/data_chunks.h"
#include "installer/payload_section.h"
#include "system/vq_thread.h"

namespace {

// Replies: one restored chunk (flag the result, third the bytes it took of the data area,
// text the restored bytes). Commands: a chunk was taken; stop.
enum DecoderMessage : uint32_t {
  kRestoredChunk = 1,
  kChunkTaken = 2,
  kStopDecoding = 3,
};

// The one decoder of the run, for the ends of the run that do not pass its owner.
ChunkDecoder* RunningDecoder = nullptr;

}  // namespace

class ChunkDecoderThread : public Thread {
public:
  explicit ChunkDecoderThread(DataChunks& data) : data_(data) {}

  void Run() override;

  volatile LONG stopAsked = 0;
  volatile DWORD threadId = 0;

private:
  // Takes the waiting commands: false once a stop was asked.
  bool TakeCommands(int& waiting);

  DataChunks& data_;
};

bool ChunkDecoderThread::TakeCommands(int& waiting) {
  GenericCommand command;
  while (Commands().TryTake(command)) {
    if (command.command == kStopDecoding) return false;
    if (command.command == kChunkTaken) --waiting;
  }
  return stopAsked == 0;
}

// The reading side of the data is this thread's alone while it runs. A failure is handed
// over like a chunk and ends the thread: nothing behind a fault is read.
void ChunkDecoderThread::Run() {
  threadId = GetCurrentThreadId();
  int waiting = 0;
  for (;;) {
    if (!TakeCommands(waiting)) return;
    if (waiting >= ChunkDecoder::kChunksAhead) {
      Commands().Wait();
      continue;
    }
    GenericCommand chunk;
    int64_t taken = 0;
    int result = data_.RestoreNextChunk(chunk.text, taken);
    chunk.command = kRestoredChunk;
    chunk.flag = static_cast<uint32_t>(result);
    chunk.third = static_cast<uint32_t>(taken);
    Replies().PostMove(chunk);
    ++waiting;
    if (result != kPayloadOk) return;
  }
}

bool ChunkDecoder::Start() {
  if (thread_ != nullptr) return true;
  // Set before the thread runs: its decompression asks through it whether to stop.
  thread_ = new ChunkDecoderThread(data_);
  thread_->Name() = "chunk decoder";
  failure_ = kPayloadOk;
  data_.TakeChunksFrom(this);
  if (!thread_->Start(kThreadPriorityNormal)) {
    data_.TakeChunksFrom(nullptr);
    thread_->Release();
    thread_ = nullptr;
    return false;
  }
  RunningDecoder = this;
  return true;
}

int ChunkDecoder::Take(String& restored, int64_t& taken) {
  restored.Free();
  taken = 0;
  if (failure_ != kPayloadOk) return failure_;
  MessageQueue& replies = thread_->Replies();
  GenericCommand reply;
  while (!replies.TryTake(reply)) replies.Wait();
  thread_->Commands().PostValues(kChunkTaken, 0, 0, String());
  restored.Take(reply.text);
  taken = reply.third;
  failure_ = static_cast<int>(reply.flag);
  return failure_;
}

void ChunkDecoder::Stop() {
  if (thread_ == nullptr) return;
  InterlockedExchange(&thread_->stopAsked, 1);
  if (thread_->threadId == GetCurrentThreadId()) return;
  thread_->Commands().PostValues(kStopDecoding, 0, 0, String());
  thread_->WaitForEnd();
  thread_->Release();
  thread_ = nullptr;
  data_.TakeChunksFrom(nullptr);
  if (RunningDecoder == this) RunningDecoder = nullptr;
}

int ChunkDecoder::StopRequested(int64_t, int64_t, int64_t, void* decoder) {
  ChunkDecoderThread* thread = static_cast<ChunkDecoder*>(decoder)->thread_;
  return thread != nullptr && thread->stopAsked != 0 ? 1 : 0;
}

void StopChunkDecoding() {
  if (RunningDecoder != nullptr) RunningDecoder->Stop();
}
