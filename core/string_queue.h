// StringQueue: a first-in first-out byte queue over a list of String chunks.
#pragma once
#include <cstdint>

#include "core/list.h"
#include "core/string_buffer.h"

// Writers append whole chunks; readers consume from the front across chunk boundaries.
// A read either delivers everything it asks for or leaves the queue as it was.
class StringQueue {
public:
  StringQueue() = default;
  StringQueue(const StringQueue&) = delete;
  StringQueue& operator=(const StringQueue&) = delete;

  // Appends an empty chunk and gives it.
  String* NewChunk();
  // A chunk holding an exact-size copy of the n bytes; null, and no chunk, for n <= 0.
  String* AppendBytes(const void* p, int n);
  String* AppendW(const wchar_t* p, int units);
  // A chunk that adopts the String's buffer, leaving the String empty; null, and no
  // chunk, for an empty String.
  String* AppendTake(String& s);

  // Unread bytes.
  int64_t TotalLength() const;
  // At least n unread bytes; false for a queue without chunks, whatever n.
  bool HasAtLeast(int64_t n) const;
  // Copies and consumes n bytes; true when they were there (or n <= 0), otherwise
  // false with nothing consumed.
  bool Read(void* dst, int n);
  // Copies the next n bytes without consuming them, across chunk boundaries; false,
  // dst untouched, when fewer are queued.
  bool PeekBytes(void* dst, int n) const;
  // The little-endian 32-bit value at the read position when its 4 bytes lie in one
  // chunk (a fully read first chunk is dropped first); -1 otherwise or when fewer remain.
  int32_t PeekInt32();
  // One block framed by a 32-bit little-endian length, which may lie across chunks.
  // A negative length: false, out untouched. Fewer data bytes than the length: false,
  // out freed and nothing consumed, so the caller can append and try again.
  bool ReadBlock(String& out);
  // True when there is no chunk; false when the first chunk has unread bytes; else
  // removes it and gives true when no chunk is left.
  bool DropFirstIfRead();
  void Clear();
  // Moves every unread byte into out (a single unread-from-start chunk without copying)
  // and empties the queue.
  void TakeAll(String& out);

  int ChunkCount() const { return chunks_.count; }

private:
  void DropFirst();

  // Bytes of the first chunk already read.
  int32_t offset_ = 0;
  List<String> chunks_;
};
