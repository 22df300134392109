// FileStream: whole-file reads and comparisons, rewriting, copying ranges, final line breaks, memory mode, paths and time stamps.
#include "system/file_stream.h"

#include <cstring>

#include "system/kernel32_functions.h"
#include "system/outside_call.h"

namespace {

// Builds whole-file work on the stream's own seek, read, write and size calls, so reading,
// comparing, rewriting and copying follow memory mode without a path of their own. Loading fills
// the memory copy, writes and truncation mark it as changed, and leaving memory mode sends a
// changed copy back through Rewrite. Flushing, file information, final paths and time stamps go to
// the handle alone. The time setters narrow down step by step, from stamp to FILETIME to UTC, and
// end in one guarded SetFileTime call.
constexpr int32_t kFirstComparePiece = 4096;
constexpr int32_t kComparePiece = 65536;
constexpr int32_t kCopyPiece = 4096;
constexpr DWORD kFinalPathUnits = 4096;

enum StampKind { kStampAccess, kStampCreation, kStampWrite };

}  // namespace

// The String is emptied on each failure, so a caller never sees part of a file. An empty file is a
// success, while a size of -1 becomes kFileUnknown.
int FileStream::ReadAll(String& out) {
  if (handle_ == nullptr && !memoryMode_) {
    out.SetEmpty();
    SetLastError(ERROR_INVALID_HANDLE);
    return kFileNotOpen;
  }
  int64_t size = GetSize64();
  if (size <= 0) {
    out.SetEmpty();
    return size == 0 ? kFileOk : kFileUnknown;
  }
  // The limit is tested first, so the cast to int cannot cut the size short.
  if (size > 0x7fffffff || out.TrySetLength(static_cast<int>(size)) == nullptr) {
    out.SetEmpty();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return kFileTooLarge;
  }
  if (!ReadAt(out.Data(), static_cast<int32_t>(size), 0)) {
    out.SetEmpty();
    return kFileReadFailed;
  }
  return kFileOk;
}

// A range may end exactly at the size. GetSize gives -1 for a closed stream or a file above
// 0x7fffffff bytes, and then even an empty range at 0 is refused, since 0 > -1.
bool FileStream::ReadRangeAt(String& out, int32_t offset, int32_t length) {
  // In 64 bits: offset + length may pass 2^31 and would wrap to a negative sum.
  if (offset < 0 || length < 0 || int64_t{offset} + length > GetSize()) return false;
  if (out.TrySetLength(length) == nullptr) return false;
  if (!ReadAt(out.Data(), length, offset)) {
    out.SetEmpty();
    return false;
  }
  return true;
}

// Sizes are compared first, so differing lengths cost no read. The position is not restored: it
// stays behind the last piece read.
bool FileStream::EqualsBytes(const void* data, int32_t length) {
  if (GetSize() != length) return false;
  if (length == 0) return true;
  if (!SeekAbsolute(0)) return false;
  String buffer;
  char* piece = buffer.TrySetLength(length < kComparePiece ? length : kComparePiece);
  if (piece == nullptr) return false;
  const char* expected = static_cast<const char*>(data);
  // A small first piece finds an early difference cheaply, and the loop then raises the limit. For
  // 100000 bytes the pieces are 4096, 65536 and 30368, none larger than the buffer.
  int32_t limit = kFirstComparePiece;
  for (int32_t done = 0; done < length; limit = kComparePiece) {
    int32_t n = length - done < limit ? length - done : limit;
    if (!Read(piece, n) || std::memcmp(piece, expected + done, static_cast<size_t>(n)) != 0) return false;
    done += n;
  }
  return true;
}

bool FileStream::Rewrite(const String& data) {
  // The order matters: Truncate cuts at the position Write leaves. With 4 new bytes over 10 old
  // ones it cuts at 4. When the write fails nothing is cut, and the file may hold new bytes
  // followed by old ones.
  return SeekAbsolute(0) && Write(data.Data(), data.Length()) && Truncate();
}

// Cuts at the current position, in the file as in the memory copy, so callers seek or write first.
bool FileStream::Truncate() {
  if (!writeAllowed_) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (memoryMode_) {
    memory_.TruncateAtCursor();
    changed_ = 1;
    return true;
  }
  if (handle_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return SetEndOfFile(handle_) != FALSE;
}

// Writes at this stream's current position; no seek to the end is made. A failure midway leaves
// the pieces already copied.
bool FileStream::AppendRange(FileStream& source, int64_t offset, int64_t length) {
  if (!source.Seek64(offset)) return false;
  int64_t available = source.GetSize64() - offset;
  // Clips the range to what the source holds: offset 100 and length 500 in a file of 300 bytes
  // copy 200. An offset beyond the end gives a negative count, copies nothing and still returns
  // true.
  int64_t count = length < available ? length : available;
  char piece[kCopyPiece];
  while (count > 0) {
    int32_t n = count < kCopyPiece ? static_cast<int32_t>(count) : kCopyPiece;
    if (!source.Read(piece, n) || !Write(piece, n)) return false;
    count -= n;
  }
  return true;
}

template <typename Unit> bool FileStream::EnsureFinalLineBreak(bool bigEndian) {
  if (handle_ == nullptr && !memoryMode_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // An empty file (or one shorter than a unit) needs no line break.
  if (!SeekFromEnd(-static_cast<int32_t>(sizeof(Unit))) || Tell64() < 0) return true;
  Unit last = 0;
  // Reading the last unit also brings the position back to the end, which is where the writes
  // below must land.
  if (!Read(&last, sizeof(Unit))) return false;
  if (sizeof(Unit) == 1) {
    if (last == '\r' || last == '\n') return true;
    return Write("\r\n", 2);
  }
  uint16_t unit = static_cast<uint16_t>(last);
  if (bigEndian) {
    if (unit == 0xFFFE) return true;  // the bytes FE FF: the big-endian byte-order mark
    // The bytes 00 0A were read as 0x0A00 on this little-endian platform; swapped they are 0x000A
    // and compare with '\n'.
    unit = static_cast<uint16_t>((unit >> 8) | (unit << 8));
    if (unit == '\r' || unit == '\n') return true;
    // The length is given because the text contains zero bytes and would otherwise end at the
    // first one.
    return Write("\0\r\0\n", 4);
  }
  // A lone carriage return counts as a line break. 0xFEFF is the byte-order mark, so a file with
  // nothing else in it gets no break.
  if (unit == '\r' || unit == '\n' || unit == 0xFEFF) return true;
  return Write("\r\0\n\0", 4);
}

bool FileStream::EnsureFinalLineBreakA() { return EnsureFinalLineBreak<uint8_t>(false); }
bool FileStream::EnsureFinalLineBreakW16() { return EnsureFinalLineBreak<uint16_t>(false); }
bool FileStream::EnsureFinalLineBreakW16BE() { return EnsureFinalLineBreak<uint16_t>(true); }

// Concerns the handle only; a changed memory copy is not written back by it.
bool FileStream::Flush() {
  if (handle_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return FlushFileBuffers(handle_) != FALSE;
}

bool FileStream::GetInformation(BY_HANDLE_FILE_INFORMATION& out) {
  if (handle_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return GetFileInformationByHandle(handle_, &out) != FALSE;
}

// "\\?\UNC\srv\share" becomes "\\srv\share", and "\\?\C:\a" becomes "C:\a". The test below 128 is
// needed because IsCharAlphaW also accepts letters outside ASCII, which are no drive letters.
void StripFinalPathPrefixW(String& path) {
  const wchar_t* text = path.TextW();
  if (path.StartsWithNoCaseW(L"\\\\?\\UNC\\")) {
    path.ReplaceRangeW(0, 8, L"\\\\");
  } else if (path.StartsWithW(L"\\\\?\\") && path.LengthW() >= 6 && IsCharAlphaW(text[4]) && text[4] < 128 &&
             text[5] == L':') {
    path.RemoveFirstW(4);
  }
}

String FileStream::GetFinalPathW(uint32_t flags) {
  using GetFinalPathFn = DWORD(WINAPI*)(HANDLE, wchar_t*, DWORD, DWORD);
  // The function is looked up at run time. When it is not found, the flags are 0 or the file is
  // closed, the stored path is the answer.
  auto finalPath = flags != 0 && handle_ != nullptr
                       ? FindKernel32FunctionAs<GetFinalPathFn>(Kernel32Function::GetFinalPathNameByHandleW)
                       : nullptr;
  if (finalPath == nullptr) return path_;
  // kFinalPathDos sets nothing here, since VOLUME_NAME_DOS is 0; it serves to make flags non-zero.
  DWORD systemFlags = 0;
  if (flags & kFinalPathVolumeGuid) systemFlags |= VOLUME_NAME_GUID;
  if (flags & kFinalPathNt) systemFlags |= VOLUME_NAME_NT;
  if (flags & kFinalPathOpened) systemFlags |= FILE_NAME_OPENED;
  String answer;
  wchar_t* buffer = answer.SetLengthExactW(kFinalPathUnits);
  DWORD n = finalPath(handle_, buffer, kFinalPathUnits - 1, systemFlags);
  // 0 is a failure, and a path that does not fit returns the size it would need. Both fall back to
  // the stored path.
  if (n == 0 || n >= kFinalPathUnits - 1) return path_;
  answer.SetLengthExactW(static_cast<int>(n));
  StripFinalPathPrefixW(answer);
  return answer;
}

// A null pointer leaves that stamp as it is, so the setters pass only the one they mean to change.
bool FileStream::SetTime(const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  if (handle_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  BOOL set = FALSE;
  HANDLE handle = handle_;
  if (!CallGuarded([&] { set = SetFileTime(handle, creation, access, write); })) return false;
  return set != FALSE;
}

bool FileStream::SetAccessTime(const FILETIME& utc) { return SetTime(nullptr, &utc, nullptr); }
bool FileStream::SetCreationTime(const FILETIME& utc) { return SetTime(&utc, nullptr, nullptr); }

bool FileStream::SetWriteTime(const FILETIME& utc) {
  if (handle_ != nullptr) FlushFileBuffers(handle_);
  return SetTime(nullptr, nullptr, &utc);
}

bool FileStream::SetTimeLocal(int which, const FILETIME& local) {
  FILETIME utc;
  if (!FileTimeLocalToUtc(local, utc)) return false;
  switch (which) {
    case kStampAccess:
      return SetAccessTime(utc);
    case kStampCreation:
      return SetCreationTime(utc);
    default:
      return SetWriteTime(utc);
  }
}

// A local stamp is still local time after ToFileTime, so it goes through SetTimeLocal for the one
// conversion to UTC. The write case ends in SetWriteTime either way and so gets its flush.
bool FileStream::SetStamp(int which, const FileStamp& stamp, bool local) {
  FILETIME ft;
  if (!stamp.ToFileTime(ft)) return false;
  if (local) return SetTimeLocal(which, ft);
  switch (which) {
    case kStampAccess:
      return SetAccessTime(ft);
    case kStampCreation:
      return SetCreationTime(ft);
    default:
      return SetWriteTime(ft);
  }
}

bool FileStream::SetAccessTimeLocal(const FILETIME& local) { return SetTimeLocal(kStampAccess, local); }
bool FileStream::SetAccessStamp(const FileStamp& utc) { return SetStamp(kStampAccess, utc, false); }
bool FileStream::SetAccessStampLocal(const FileStamp& local) { return SetStamp(kStampAccess, local, true); }
bool FileStream::SetCreationTimeLocal(const FILETIME& local) { return SetTimeLocal(kStampCreation, local); }
bool FileStream::SetCreationStamp(const FileStamp& utc) { return SetStamp(kStampCreation, utc, false); }
bool FileStream::SetCreationStampLocal(const FileStamp& local) { return SetStamp(kStampCreation, local, true); }
bool FileStream::SetWriteTimeLocal(const FILETIME& local) { return SetTimeLocal(kStampWrite, local); }
bool FileStream::SetWriteStamp(const FileStamp& utc) { return SetStamp(kStampWrite, utc, false); }
bool FileStream::SetWriteStampLocal(const FileStamp& local) { return SetStamp(kStampWrite, local, true); }

const String* FileStream::LoadIntoMemory() {
  // A second call returns the present copy, unsaved changes included, and does not read the file
  // again.
  if (memoryMode_) return &memory_.Data();
  int64_t position = Tell64();
  String all;
  if (position < 0 || ReadAll(all) != kFileOk) return nullptr;
  memory_.TakeData(all);
  // The cursor takes over the file's position. One beyond the end is held to the length: position
  // 50 in a file of 20 bytes becomes 20.
  memory_.SeekAbsolute(position < memory_.Length() ? static_cast<int32_t>(position) : memory_.Length());
  // Switched on only now, because Tell64 and ReadAll above must still reach the file and not the
  // empty copy.
  memoryMode_ = 1;
  changed_ = 0;
  return &memory_.Data();
}

bool FileStream::LeaveMemoryMode() {
  if (!memoryMode_) return true;
  // Off before Rewrite, whose seek, write and truncation would otherwise go back into the copy.
  memoryMode_ = 0;
  bool written = true;
  if (changed_) {
    changed_ = 0;
    written = Rewrite(memory_.Data());
    // The caller learns that its changes did not reach the file.
    if (!written) SetErrorText(GetFileErrorText(kFileWriteFailed));
  }
  // The copy is dropped even when the write failed, so its changes cannot be saved by a second
  // call.
  memory_.Clear();
  return written;
}
