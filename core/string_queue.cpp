// StringQueue: appends of whole chunks, reads across chunk boundaries, framed blocks.
#include "core/string_queue.h"

#include <algorithm>

namespace {

constexpr int kLengthFieldBytes = 4;

}  // namespace

String* StringQueue::NewChunk() { return chunks_.AppendNew(); }

String* StringQueue::AppendBytes(const void* p, int n) {
  if (n <= 0 || p == nullptr) return nullptr;
  String* chunk = NewChunk();
  chunk->SetBytesExact(p, n);
  return chunk;
}

String* StringQueue::AppendW(const wchar_t* p, int units) {
  // The largest accepted count doubles to 0x7ffffffe bytes, which still fits an int; one unit more
  // would overflow.
  if (units <= 0 || units > 0x3fffffff) return nullptr;
  return AppendBytes(p, units * 2);
}

String* StringQueue::AppendTake(String& s) {
  if (s.Length() == 0) return nullptr;
  String* chunk = NewChunk();
  chunk->Take(s);
  return chunk;
}

int64_t StringQueue::TotalLength() const {
  // Starting below zero takes off the part of the first chunk already read: chunks of 5 and 3
  // bytes with offset_ 2 give 6. The sum is 64-bit because several chunks together can exceed an
  // int.
  int64_t total = -int64_t{offset_};
  for (ListNode<String>* node = chunks_.Head(); node != nullptr; node = node->next) total += node->element.Length();
  return total;
}

bool StringQueue::HasAtLeast(int64_t n) const { return chunks_.count > 0 && TotalLength() >= n; }

// offset_ belongs to the first chunk, so it has to be reset whenever that chunk goes.
void StringQueue::DropFirst() {
  chunks_.RemoveFirst();
  offset_ = 0;
}

bool StringQueue::Read(void* dst, int n) {
  if (n <= 0) return true;
  // Checked before any byte is copied; this makes the read all or nothing and lets the loop use
  // Head() without a null test.
  if (!HasAtLeast(n)) return false;
  char* out = static_cast<char*>(dst);
  for (int copied = 0; copied < n;) {
    String& chunk = chunks_.Head()->element;
    const int step = std::min(n - copied, chunk.Length() - offset_);
    CopyBytes(out + copied, chunk.Data() + offset_, step);
    copied += step;
    offset_ += step;
    // The chunk reference is dead after this call, so nothing may use it later in the loop. An
    // empty chunk gives a step of 0 and is dropped here too, so the loop still advances.
    if (offset_ == chunk.Length()) DropFirst();
  }
  return true;
}

bool StringQueue::PeekBytes(void* dst, int n) const {
  if (n <= 0) return true;
  if (!HasAtLeast(n)) return false;
  char* out = static_cast<char*>(dst);
  int from = offset_;
  int copied = 0;
  // Only the first chunk has a read part, so from returns to 0 for the following ones.
  for (ListNode<String>* node = chunks_.Head(); copied < n; node = node->next, from = 0) {
    const int step = std::min(n - copied, node->element.Length() - from);
    CopyBytes(out + copied, node->element.Data() + from, step);
    copied += step;
  }
  return true;
}

int32_t StringQueue::PeekInt32() {
  if (chunks_.count > 0 && offset_ == chunks_.Head()->element.Length()) DropFirst();
  if (chunks_.count == 0) return -1;
  const String& chunk = chunks_.Head()->element;
  if (chunk.Length() - offset_ < kLengthFieldBytes) return -1;
  return chunk.Int32At(offset_);
}

bool StringQueue::ReadBlock(String& out) {
  unsigned char field[kLengthFieldBytes];
  if (!PeekBytes(field, kLengthFieldBytes)) return false;
  // The top byte is shifted as unsigned, since it may reach the sign bit; bytes 5, 0, 0, 0 give 5.
  const int32_t length = static_cast<int32_t>(field[0] | (field[1] << 8) | (field[2] << 16) |
                                              (static_cast<uint32_t>(field[3]) << 24));
  if (length < 0) return false;
  // The sum is 64-bit because 4 plus the largest length would overflow an int. The length field
  // has only been peeked at so far, so it is still queued after a failure.
  if (!HasAtLeast(int64_t{kLengthFieldBytes} + length)) {
    out.Free();
    return false;
  }
  // The same bytes again, this time to move the read position past them.
  Read(field, kLengthFieldBytes);
  if (length == 0) {
    out.Free();
    return true;
  }
  out.SetLengthExact(length);
  return Read(out.Data(), length);
}

bool StringQueue::DropFirstIfRead() {
  if (chunks_.count == 0) return true;
  if (offset_ < chunks_.Head()->element.Length()) return false;
  DropFirst();
  return chunks_.count == 0;
}

void StringQueue::Clear() {
  chunks_.Clear();
  offset_ = 0;
}

void StringQueue::TakeAll(String& out) {
  if (chunks_.count == 0) {
    out.Free();
  } else if (chunks_.count == 1) {
    String& chunk = chunks_.Head()->element;
    // Adopting the buffer is possible only while nothing of it has been read; otherwise the read
    // bytes would come along.
    if (offset_ == 0) {
      out.Take(chunk);
    } else {
      out.SetBytesExact(chunk.Data() + offset_, chunk.Length() - offset_);
    }
  } else {
    const int64_t total = TotalLength();
    char* p = out.SetLengthExact(static_cast<int>(total));
    Read(p, static_cast<int>(total));
  }
  // Removes the chunk that was taken or copied from and resets offset_.
  Clear();
}
