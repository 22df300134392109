// FileStream: opening with its modes and retries, closing, and the read, write and seek slots.
#include "system/file_stream.h"

#include "core/code_pages.h"
#include "core/fatal.h"
#include "system/environment.h"
#include "system/error_text.h"
#include "system/file_ops.h"
#include "system/paths.h"

namespace {

// Opens a Windows file from a word of mode bits, then serves reads, writes and seeks from the
// handle or, in memory mode, from a copy held in memory. An open first closes the previous file,
// settles the path, and tries CreateFileW until it succeeds or the retries run out; its failures
// leave through one function that sets the error text. Transfers check the size, then the access
// flag, then the mode, then the handle. Seeks end in SetFilePointer or in the copy's own cursor.
// Closing writes a changed copy back, so it has to happen while the handle and the write
// permission still stand.
constexpr int32_t kWritePiece = 0x100000;
constexpr DWORD kOpenRetryPauseMs = 150;
constexpr DWORD kSharingRetryPauseMs = 100;
constexpr int kSharingRetries = 5;
constexpr DWORD kShortWriteError = 5922;

// The two lowest mode bits index the table, so its order must match the values of kOpenOrCreate to
// kOpenCreateAlways. The mask keeps the index within 0 to 3: mode 0x111 gives 1, OPEN_EXISTING.
DWORD CreationDisposition(uint32_t mode) {
  static const DWORD kRules[] = {OPEN_ALWAYS, OPEN_EXISTING, CREATE_NEW, CREATE_ALWAYS};
  return kRules[mode & kOpenCreationMask];
}

DWORD SharingOf(uint32_t mode) {
  DWORD share = 0;
  if (mode & kOpenShareRead) share |= FILE_SHARE_READ;
  if (mode & kOpenShareWrite) share |= FILE_SHARE_WRITE;
  // A reader that lets others write, or a writer that lets others read, is widened.
  if ((mode & kOpenNoRead) && (share & FILE_SHARE_WRITE)) share |= FILE_SHARE_READ;
  // Mode 0x111 forbids writing and shares reading, so it gains FILE_SHARE_WRITE here and ends with
  // both bits. Without that, Windows would refuse the open while another handle has write access.
  if ((mode & kOpenNoWrite) && (share & FILE_SHARE_READ)) share |= FILE_SHARE_WRITE;
  return share;
}

}  // namespace

FileStream::~FileStream() { Close(); }

int FileStream::OpenW(const wchar_t* name, uint32_t mode, uint32_t attributes) {
  return OpenRaw(String(name), mode | kOpenWideName, attributes);
}

// Expects path_ to be set already, because the fatal message prints it. The code passes through
// unchanged, so callers can return the result directly.
int FileStream::FailOpen(int code, uint32_t mode) {
  SetErrorText(GetFileErrorText(code));
  if (mode & kOpenFatal) {
    String text = GetFileErrorTextW(code);
    FatalErrorFW(L"Failed to open required file:\r\n%s\r\n\r\n%s", path_.TextW(), text.TextW());
  }
  return code;
}

bool FileStream::ResolvePath(const String& name, uint32_t& mode) {
  switch (mode & kOpenTempKindMask) {
    case kOpenNewTemp:
      path_ = CreateTempFileName(nullptr, nullptr, 0);
      break;
    case kOpenNewTempInFolder:
      path_ = CreateTempFileName(name.TextW(), nullptr, 0);
      break;
    case kOpenInTempFolder:
      if (name.LengthW() == 0) return false;
      path_ = JoinPathW(GetTempDirectory(), name);
      return true;
    case kOpenNewTempBeside: {
      String folder = GetDirectoryW(name);
      path_ = CreateTempFileName(folder.LengthW() > 0 ? folder.TextW() : nullptr, nullptr, 0);
      break;
    }
    case kOpenNewTempWithExtension:
      path_ = CreateTempFileName(nullptr, name.TextW(), 0);
      return true;
    default:
      path_ = name;
      return true;
  }
  // Only the cases that break arrive here: a new temporary file, one in a named folder, and one
  // beside the name. The caller's creation bits give way to create-always, and since mode is a
  // reference, OpenRaw passes the new bits to CreationDisposition.
  mode = (mode & ~kOpenCreationMask) | kOpenCreateAlways;
  return true;
}

// Only UTF-16 names are taken here; 8-bit path text reaches this through OpenW.
int FileStream::OpenRaw(const String& name, uint32_t mode, uint32_t attributes) {
  // Has to precede the access flags below, because Close zeroes them along with the position
  // stack.
  Close();
  openAttempts_ = 0;
  // Stored before any check, so that a failure ahead of ResolvePath still reports the name that
  // was asked for.
  path_ = name;
  // One bit is tested, not the whole kind. 0x60000000 and 0xA0000000 carry it too, so an empty
  // name passes here for them, and ResolvePath itself refuses it for 0x60000000. Plain names and
  // the kinds 0x40000000 and 0x80000000 are refused here when empty.
  if (!(mode & kOpenNewTemp) && name.LengthW() == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return FailOpen(kFileInvalidName, mode);
  }
  readAllowed_ = (mode & kOpenNoRead) ? 0 : 1;
  writeAllowed_ = (mode & kOpenNoWrite) ? 0 : 1;
  DWORD access = (readAllowed_ ? GENERIC_READ : 0) | (writeAllowed_ ? GENERIC_WRITE : 0);
  DWORD share = SharingOf(mode);
  if (!ResolvePath(name, mode) || !IsValidPathW(path_, 0)) {
    SetLastError(ERROR_INVALID_NAME);
    return FailOpen(kFileInvalidName, mode);
  }
  int retries = 0;
  for (;;) {
    ++openAttempts_;
    HANDLE handle = CreateFileW(path_.TextW(), access, share, nullptr, CreationDisposition(mode), attributes, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      handle_ = handle;
      break;
    }
    // Read at once, since later calls may overwrite the thread's last error; it is put back before
    // the failure is reported.
    DWORD error = GetLastError();
    if ((mode & kOpenRetryOnce) && retries++ == 0) {
      Sleep(kOpenRetryPauseMs);
      continue;
    }
    // Both retry tests step the same counter. Without kOpenRetryOnce, a lasting sharing violation
    // gives 6 attempts with 5 pauses. With it, the test above also counts on later rounds, so the
    // total is 4 attempts.
    if (error == ERROR_SHARING_VIOLATION && !(mode & kOpenNoSharingRetries) && retries++ < kSharingRetries) {
      Sleep(kSharingRetryPauseMs);
      continue;
    }
    readAllowed_ = writeAllowed_ = 0;
    SetLastError(error);
    return FailOpen(FileErrorFromOpenError(error, path_, access & GENERIC_WRITE), mode);
  }
  if ((mode & kOpenInMemory) && LoadIntoMemory() == nullptr) {
    Close();
    return FailOpen(kFileReadFailed, mode);
  }
  // Comes after loading, so in memory mode it moves the copy's cursor and not the file pointer.
  if (mode & kOpenAtEnd) SeekFromEnd(0);
  // A probe returns kFileOk with the stream closed again; path_ and openAttempts_ keep their
  // values.
  if (mode & kOpenProbe) Close();
  return kFileOk;
}

bool FileStream::Close() {
  bool kept = true;
  if (handle_ != nullptr) {
    // Needs the open handle and writeAllowed_, so it runs before both are cleared. Its result is
    // kept, and the handle is closed either way.
    kept = LeaveMemoryMode();
    CloseHandle(handle_);
    handle_ = nullptr;
  }
  memoryMode_ = changed_ = 0;
  memory_.Clear();
  positions_.Clear();
  readAllowed_ = writeAllowed_ = 0;
  return kept;
}

// The error number is saved and set again at the end, because looking up and converting the text
// may change it.
void FileStream::SetWindowsErrorText() {
  DWORD error = GetLastError();
  Utf16StringToMultiByte(ErrorTextW(error), lastErrorText_, kAnsiCodePage, "?", 0);
  SetLastError(error);
}

// All or nothing at the end of the file: a request for more than is left fails and leaves the
// position where it was. Zero bytes succeed even on a closed stream.
bool FileStream::Read(void* buffer, int32_t n) {
  if (n == 0) return true;
  if (n < 0) {
    lastErrorText_.FormatA("Illegal block size %d", n);
    return false;
  }
  if (buffer == nullptr) {
    SetErrorText("read(NULL)");
    return false;
  }
  if (!readAllowed_) {
    SetErrorText("Read access denied");
    return false;
  }
  if (memoryMode_) {
    // Streng::Read would zero-fill and stand at the end; a short read here moves nothing.
    if (memory_.Length() - memory_.Tell() < n) {
      SetErrorText("Read past end of file");
      return false;
    }
    return memory_.Read(buffer, n);
  }
  if (handle_ == nullptr) {
    SetErrorText("File not open");
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  int64_t noted = Tell64();
  DWORD got = 0;
  if (!ReadFile(handle_, buffer, static_cast<DWORD>(n), &got, nullptr)) {
    SetWindowsErrorText();
    return false;
  }
  if (got < static_cast<DWORD>(n)) {
    // With 10 bytes left and 16 asked for, ReadFile succeeds with 10 and has moved the pointer;
    // this takes it back.
    Seek64(noted);
    SetErrorText("Read past end of file");
    return false;
  }
  return true;
}

// Takes what is there, up to n. At the end of the file it returns 0 without touching the error
// text, so 0 alone does not tell the end from a failure. Unlike in Read, a size of 0 is refused.
int32_t FileStream::ReadSome(void* buffer, int32_t n) {
  if (n <= 0) {
    lastErrorText_.FormatA("Illegal block size %d", n);
    return 0;
  }
  if (buffer == nullptr) {
    SetErrorText("NULL block pointer");
    return 0;
  }
  if (!readAllowed_) {
    SetErrorText("Read access denied");
    return 0;
  }
  if (memoryMode_) {
    int32_t left = memory_.Length() - memory_.Tell();
    if (n > left) n = left;
    return n > 0 && memory_.Read(buffer, n) ? n : 0;
  }
  if (handle_ == nullptr) {
    SetErrorText("File not open");
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  DWORD got = 0;
  if (!ReadFile(handle_, buffer, static_cast<DWORD>(n), &got, nullptr)) {
    SetWindowsErrorText();
    return 0;
  }
  return static_cast<int32_t>(got);
}

bool FileStream::Write(const void* data, int32_t n) {
  if (n == 0) return true;
  if (n < 0) {
    SetErrorText("Illegal write size");
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!writeAllowed_) {
    SetErrorText("Write access denied");
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (memoryMode_) {
    memory_.Write(data, n);
    // Marks the copy for writing back; without it LeaveMemoryMode would drop the new data.
    changed_ = 1;
    return true;
  }
  if (handle_ == nullptr) {
    SetErrorText("File not open");
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Cleared so that the test after a zero-byte write can tell a reason given by the system from a
  // stale one.
  SetLastError(0);
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    // A block of 0x280000 bytes goes out as two pieces of 0x100000 and one of 0x80000. A failure
    // on a later piece leaves the earlier ones in the file.
    DWORD piece = static_cast<DWORD>(n < kWritePiece ? n : kWritePiece);
    DWORD written = 0;
    if (!WriteFile(handle_, bytes, piece, &written, nullptr)) {
      SetWindowsErrorText();
      return false;
    }
    // A full disk first takes what still fits and reports success for fewer bytes; the
    // rest is tried again, so that the call after it names the system's reason.
    if (written == 0) {
      SetErrorText("Not all data could be written");
      if (GetLastError() == 0) SetLastError(kShortWriteError);
      return false;
    }
    bytes += written;
    n -= static_cast<int32_t>(written);
  }
  return true;
}

int64_t FileStream::MovePointer(int64_t distance, DWORD method, bool withHigh) {
  if (handle_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  LONG high = static_cast<LONG>(distance >> 32);
  SetLastError(0);
  DWORD low = SetFilePointer(handle_, static_cast<LONG>(distance), withHigh ? &high : nullptr, method);
  // 0xFFFFFFFF is also a valid low half of a large position, so it counts as failure only together
  // with an error. That is why the last error is cleared before the call.
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
  // For 5 GiB, high is 1 and low is 0x40000000, joined to 0x140000000. low is unsigned, so its top
  // bit does not spill into the high half.
  return withHigh ? (static_cast<int64_t>(high) << 32) | low : low;
}

// The range is checked in 64 bits before the cast, which could otherwise wrap a large position
// into a valid one. The length itself is allowed and means the end.
bool FileStream::SeekInMemory(int64_t position) {
  return position >= 0 && position <= memory_.Length() && memory_.SeekAbsolute(static_cast<int32_t>(position));
}

bool FileStream::SeekRelative(int32_t delta) {
  if (delta == 0) return true;
  if (memoryMode_) return memory_.SeekRelative(delta);
  return MovePointer(delta, FILE_CURRENT, true) >= 0;
}

bool FileStream::SeekAbsolute(int32_t position) {
  if (memoryMode_) return SeekInMemory(position);
  return MovePointer(position, FILE_BEGIN, false) >= 0;
}

bool FileStream::SeekFromEnd(int32_t offset) {
  if (memoryMode_) return SeekInMemory(int64_t{memory_.Length()} + offset);
  if (handle_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The high half extends the sign of offset; with 0, an offset of -2 would be taken as 4294967294
  // forward.
  LONG high = offset < 0 ? -1 : 0;
  DWORD low = SetFilePointer(handle_, offset, &high, FILE_END);
  return low != INVALID_SET_FILE_POINTER;
}

int64_t FileStream::Tell64() {
  if (memoryMode_) return memory_.Tell();
  return MovePointer(0, FILE_CURRENT, true);
}

bool FileStream::Seek64(int64_t position) {
  if (memoryMode_) return SeekInMemory(position);
  return MovePointer(position, FILE_BEGIN, true) >= 0;
}

int32_t FileStream::Tell() {
  int64_t position = Tell64();
  if (position < 0) return -1;
  if (position > 0x7fffffff) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return -1;
  }
  return static_cast<int32_t>(position);
}

bool FileStream::NotAtEnd() {
  int32_t position = Tell();
  return position >= 0 && position < GetSize();
}

// Measures by moving the file pointer to the end and back, so the position is briefly wrong for
// anyone else using the handle.
int64_t FileStream::GetSize64() {
  if (memoryMode_) return memory_.Length();
  int64_t noted = Tell64();
  if (noted < 0) return -1;
  int64_t size = MovePointer(0, FILE_END, true);
  Seek64(noted);
  return size;
}

// Limited to 32 bits through Tell: a file above 0x7fffffff bytes gives -1, where GetSize64 gives
// the size.
int32_t FileStream::GetSize() {
  PushPosition();
  int32_t size = SeekFromEnd(0) ? Tell() : -1;
  PopPosition();
  return size;
}

int32_t FileStream::PushPosition() {
  int32_t position = Tell();
  // A failed Tell is pushed as -1 too, so each push still has its matching pop.
  positions_.Add(position);
  return position;
}

int32_t FileStream::PopPosition() {
  int32_t* last = positions_.Last();
  if (last == nullptr) return static_cast<int32_t>(0x80000000u);
  // Copied before the removal, because last points into the list.
  int32_t position = *last;
  positions_.RemoveLast();
  SeekAbsolute(position);
  return position;
}

bool FileStream::SetCreationAndWriteTime(const FILETIME& utc) { return SetTime(&utc, nullptr, &utc); }
