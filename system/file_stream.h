// FileStream: one open Windows file behind the two stream interfaces, with open modes, retries and a memory mode.
#pragma once
#include <cstdint>

#include "core/list.h"
#include "core/platform.h"
#include "core/stream.h"
#include "core/streng.h"
#include "core/string_buffer.h"
#include "system/file_errors.h"
#include "system/file_stamp.h"

// Open mode bits.
constexpr uint32_t kOpenOrCreate = 0x0;
constexpr uint32_t kOpenExisting = 0x1;
constexpr uint32_t kOpenCreateNew = 0x2;
constexpr uint32_t kOpenCreateAlways = 0x3;
constexpr uint32_t kOpenCreationMask = 0x3;
constexpr uint32_t kOpenNoRead = 0x8;
constexpr uint32_t kOpenNoWrite = 0x10;
constexpr uint32_t kOpenFatal = 0x20;         // a failure ends the process
constexpr uint32_t kOpenRetryOnce = 0x40;     // any failure: once more after 150 ms
constexpr uint32_t kOpenInMemory = 0x80;
constexpr uint32_t kOpenShareRead = 0x100;
constexpr uint32_t kOpenShareWrite = 0x200;
constexpr uint32_t kOpenAtEnd = 0x400;
constexpr uint32_t kOpenProbe = 0x800;        // closed again at once
constexpr uint32_t kOpenNoSharingRetries = 0x1000;
constexpr uint32_t kOpenWideName = 0x2000;
// Temporary-name kinds (the top three bits).
constexpr uint32_t kOpenTempKindMask = 0xE0000000;
constexpr uint32_t kOpenNewTemp = 0x20000000;          // a new file in the temporary folder
constexpr uint32_t kOpenNewTempInFolder = 0x40000000;  // a new file in the folder named
constexpr uint32_t kOpenInTempFolder = 0x60000000;     // the name inside the temporary folder
constexpr uint32_t kOpenNewTempBeside = 0x80000000;    // a new file in the name's folder
constexpr uint32_t kOpenNewTempWithExtension = 0xA0000000;  // the name is the extension

// Common modes.
constexpr uint32_t kOpenReadShared = 0x111;
constexpr uint32_t kOpenReadWriteShared = 0x301;

// Flags of FileStream::GetFinalPathW.
constexpr uint32_t kFinalPathDos = 0x1;
constexpr uint32_t kFinalPathVolumeGuid = 0x2;
constexpr uint32_t kFinalPathNt = 0x4;
constexpr uint32_t kFinalPathOpened = 0x8;

// Positions are 32-bit signed in the stream slots; the 64-bit members reach beyond 2 GiB.
// The last-error text is replaced by failures only. Not for use by two threads at once.
// The handle is held plainly here, not through a shared handle owner.
class FileStream : public InputStream, public OutputStream {
public:
  FileStream() = default;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream() override;

  // A file error code, 0 on success; mode bit 0x2000 is added, the name is UTF-16.
  int OpenW(const wchar_t* name, uint32_t mode, uint32_t attributes = FILE_ATTRIBUTE_NORMAL);
  // The same for a name that is 8-bit path text (after a leading '|' UTF-8, else the ANSI
  // code page), or UTF-16 text when the mode holds 0x2000.
  int Open(const void* name, uint32_t mode, uint32_t attributes = FILE_ATTRIBUTE_NORMAL);
  // Leaves memory mode, closes, empties the position stack. False when a changed memory
  // copy could not be written back (the last-error text says so); the file is closed
  // all the same.
  bool Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // InputStream.
  bool Read(void* buffer, int32_t n) override;
  int32_t ReadSome(void* buffer, int32_t n) override;
  bool SeekRelative(int32_t delta) override;
  bool AtEnd() override { return false; }
  bool AtEnd16() override { return false; }
  // -1 on failure; -1 with last error 534 beyond 0x7fffffff.
  int32_t Tell() override;
  bool SeekAbsolute(int32_t position) override;
  bool SeekFromEnd(int32_t offset) override;
  bool NotAtEnd() override;
  // OutputStream.
  bool Write(const void* data, int32_t n) override;

  int64_t Tell64();
  bool Seek64(int64_t position);
  int64_t GetSize64();
  int32_t GetSize();
  int32_t PushPosition();
  // 0x80000000, without seeking, when the stack is empty.
  int32_t PopPosition();

  // The whole file; the position stays. A file error code.
  int ReadAll(String& out);
  bool ReadAllOk(String& out) { return ReadAll(out) == kFileOk; }
  // False, out untouched, for a negative offset or length or a range beyond the size;
  // out emptied when the read fails.
  bool ReadRangeAt(String& out, int32_t offset, int32_t length);
  bool EqualsBytes(const void* data, int32_t length);
  // The file becomes the String's bytes.
  bool Rewrite(const String& data);
  bool Truncate();
  bool AppendRange(FileStream& source, int64_t offset, int64_t length);
  bool EnsureFinalLineBreakA();
  bool EnsureFinalLineBreakW16();
  bool EnsureFinalLineBreakW16BE();
  bool Flush();
  bool GetInformation(BY_HANDLE_FILE_INFORMATION& out);
  // The system's final path (GetFinalPathNameByHandleW) for non-zero flags, with
  // "\\?\" dropped before a drive and "\\?\UNC\" turned into "\\"; otherwise the path.
  String GetFinalPathW(uint32_t flags);
  // The same as 8-bit path text: ASCII as it is, anything else '|' and UTF-8.
  String GetFinalPathA(uint32_t flags);

  // Time stamps of the open file; false when closed or when the conversion fails.
  bool SetAccessTime(const FILETIME& utc);
  bool SetAccessTimeLocal(const FILETIME& local);
  bool SetAccessStamp(const FileStamp& utc);
  bool SetAccessStampLocal(const FileStamp& local);
  bool SetCreationTime(const FILETIME& utc);
  bool SetCreationTimeLocal(const FILETIME& local);
  bool SetCreationStamp(const FileStamp& utc);
  bool SetCreationStampLocal(const FileStamp& local);
  // Both in one call and without a flush: for a file whose last byte is written, where
  // nothing that follows can move the stamp again (a whole-file write's times).
  bool SetCreationAndWriteTime(const FILETIME& utc);
  // Flushes first, so that pending writes do not move the stamp again.
  bool SetWriteTime(const FILETIME& utc);
  bool SetWriteTimeLocal(const FILETIME& local);
  bool SetWriteStamp(const FileStamp& utc);
  bool SetWriteStampLocal(const FileStamp& local);

  // The memory copy's data, null when the file could not be read (memory mode stays off).
  const String* LoadIntoMemory();
  // Memory mode off; a changed copy replaces the file. False when that write failed.
  bool LeaveMemoryMode();
  bool InMemoryMode() const { return memoryMode_ != 0; }

  HANDLE Handle() const { return handle_; }
  const String& Path() const { return path_; }
  const String& LastErrorText() const { return lastErrorText_; }
  // CreateFileW calls the last open made, retries included.
  int OpenAttempts() const { return openAttempts_; }

private:
  int OpenRaw(const String& name, uint32_t mode, uint32_t attributes);
  int FailOpen(int code, uint32_t mode);
  // Path field from the temporary-name kind; false for a kind that needs a name it lacks.
  bool ResolvePath(const String& name, uint32_t& mode);
  void SetErrorText(const char* text) { lastErrorText_.SetBytesA(text); }
  void SetWindowsErrorText();
  // Moves the file pointer; the new 64-bit position, or -1.
  int64_t MovePointer(int64_t distance, DWORD method, bool withHigh);
  bool SeekInMemory(int64_t position);
  bool SetTime(const FILETIME* creation, const FILETIME* access, const FILETIME* write);
  bool SetTimeOf(int which, const FILETIME& utc);
  bool SetTimeLocal(int which, const FILETIME& local);
  bool SetStamp(int which, const FileStamp& stamp, bool local);
  template <typename Unit> bool EnsureFinalLineBreak(bool bigEndian);

  HANDLE handle_ = nullptr;
  String path_;
  List<int32_t> positions_;
  Streng memory_;
  String lastErrorText_;
  uint8_t memoryMode_ = 0;
  uint8_t changed_ = 0;
  uint8_t readAllowed_ = 0;
  uint8_t writeAllowed_ = 0;
  int openAttempts_ = 0;
};

// Drops "\\?\" before a drive letter and turns "\\?\UNC\" into "\\"; other forms (a
// volume GUID path) stay as they are.
void StripFinalPathPrefixW(String& path);
