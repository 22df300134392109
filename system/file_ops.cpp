// Whole-file operations: writing, reading, appending, comparing, existence, attributes and time stamps by path.
#include "system/file_ops.h"

#include "core/code_pages.h"
#include "core/cstring.h"
#include "system/file_find.h"
#include "system/file_replace.h"
#include "system/file_stream.h"

namespace {

constexpr int kAppendAttempts = 100;
constexpr DWORD kAppendPauseMs = 10;
constexpr uint32_t kWideReadShared = kOpenReadShared | kOpenWideName;

bool IsEmptyPath(const wchar_t* path) { return path == nullptr || path[0] == 0; }

enum class AppendStep { Done, Failed, Retry };

// Converts an existing 8-bit file to UTF-16LE with its byte-order mark, in place.
bool ConvertToUtf16File(FileStream& file) {
  uint8_t mark[2];
  if (file.GetSize() < 2 || !file.ReadAt(mark, 2, 0) || (mark[0] == 0xFF && mark[1] == 0xFE)) return true;
  String bytes, wide;
  if (file.ReadAll(bytes) != kFileOk || !TextStringToUtf16(bytes, wide, kAnsiCodePage)) return false;
  String converted("\xFF\xFE");
  converted.Append(wide);
  // Rewrite truncates: a conversion shorter than the old bytes leaves no stale tail.
  return file.Rewrite(converted);
}

AppendStep AppendOnce(FileStream& file, const String& data, uint32_t options, int64_t sizeLimit, const char* header) {
  if ((options & kAppendUtf16) && !ConvertToUtf16File(file)) return AppendStep::Failed;
  if (header != nullptr || sizeLimit > 0) {
    int64_t size = file.GetSize64();
    if (header != nullptr && size == 0 && !file.WriteTextA(header)) return AppendStep::Retry;
    if (sizeLimit > 0 && size > sizeLimit) return AppendStep::Done;
  }
  if ((options & kAppendUtf16) && file.GetSize64() == 0 && !file.Write("\xFF\xFE", 2)) return AppendStep::Retry;
  if (((options & kAppendLineBreakA) && !file.EnsureFinalLineBreakA()) ||
      ((options & kAppendLineBreakW16) && !file.EnsureFinalLineBreakW16()) ||
      ((options & kAppendLineBreakW16BE) && !file.EnsureFinalLineBreakW16BE())) {
    return AppendStep::Retry;
  }
  if (data.Length() <= 0) return AppendStep::Done;
  if (!file.SeekFromEnd(0)) return AppendStep::Failed;
  if ((options & kAppendUtf16) && (file.Tell64() & 1)) file.SeekRelative(-1);
  return file.Write(data.Data(), data.Length()) ? AppendStep::Done : AppendStep::Retry;
}

bool ReadStamp(const wchar_t* path, FileStamp FileInfoW::*which, FileStamp& out, int timeMode) {
  FileInfoW info;
  if (IsEmptyPath(path) || !info.ReadW(path, timeMode)) return false;
  out = info.*which;
  return true;
}

using StampSetter = bool (FileStream::*)(const FileStamp&);

bool WriteStamp(const wchar_t* path, StampSetter utc, StampSetter local, const FileStamp& stamp, int timeMode) {
  if (timeMode != kTimeLocal && timeMode != kTimeUtc) return false;
  FileStream file;
  if (file.OpenW(path, kOpenReadWriteShared) != kFileOk) return false;
  return (file.*(timeMode == kTimeUtc ? utc : local))(stamp);
}

}  // namespace

// An existing file is replaced only by a complete successor, never truncated first.
int WriteDataToFileW(const wchar_t* path, const void* data, int32_t length) {
  if (IsBlankPathW(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return kFileInvalidName;
  }
  if (length == kMeasureLength && data != nullptr) length = StrLenA(static_cast<const char*>(data));
  WholeFileWrite write;
  if (data != nullptr && length > 0) {
    write.data = data;
    write.length = length;
  }
  return WriteWholeFileW(path, write);
}

int WriteStringToFileW(const wchar_t* path, const String& data) {
  return WriteDataToFileW(path, data.Data(), data.Length());
}

int ReadFileToStringW(const wchar_t* path, String& out) {
  FileStream file;
  int code = file.OpenW(path, kWideReadShared, FILE_FLAG_SEQUENTIAL_SCAN);
  if (code != kFileOk) {
    out.SetEmpty();
    return code;
  }
  return file.ReadAll(out);
}

bool FileEqualsBytesW(const wchar_t* path, const void* data, int32_t length) {
  FileStream file;
  if (IsEmptyPath(path) || file.OpenW(path, kWideReadShared, FILE_FLAG_SEQUENTIAL_SCAN) != kFileOk) return false;
  return file.EqualsBytes(data, length);
}

bool AppendToFileW(const wchar_t* path, const String& data, uint32_t options, int64_t sizeLimit,
                   const char* header) {
  if (IsEmptyPath(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  uint32_t mode = kOpenNoSharingRetries | ((options & kAppendMustExist) ? kOpenExisting : kOpenOrCreate);
  for (int attempt = 1;; ++attempt) {
    {
      FileStream file;
      int code = OpenFileBelowBaseW(file, path, mode, String());
      if (code == kFileOk) {
        AppendStep step = AppendOnce(file, data, options, sizeLimit, header);
        if (step != AppendStep::Retry) return step == AppendStep::Done;
      } else if (code != kFileLocked) {
        return false;
      }
    }
    if ((options & kAppendNoRetries) || attempt >= kAppendAttempts) return false;
    Sleep(kAppendPauseMs);
  }
}

int64_t GetFileSize64W(const wchar_t* path) {
  FileInfoW info;
  if (IsEmptyPath(path) || !info.ReadW(path, kTimeUtc)) return -1;
  return info.size;
}

bool FileExistsW(const wchar_t* path) {
  FileInfoW info;
  return !IsEmptyPath(path) && info.ReadW(path, kTimeUtc) && !info.IsFolder();
}

bool IsSameFile(const wchar_t* a, const wchar_t* b) {
  if (String(a).EqualsW(b)) return true;
  FileStream first, second;
  BY_HANDLE_FILE_INFORMATION one, two;
  if (first.OpenW(a, kWideReadShared) != kFileOk || second.OpenW(b, kWideReadShared) != kFileOk ||
      !first.GetInformation(one) || !second.GetInformation(two)) {
    return false;
  }
  return one.dwVolumeSerialNumber == two.dwVolumeSerialNumber && one.nFileIndexHigh == two.nFileIndexHigh &&
         one.nFileIndexLow == two.nFileIndexLow && (one.nFileIndexHigh | one.nFileIndexLow) != 0 &&
         one.nFileSizeLow == two.nFileSizeLow;
}

DWORD GetFileAttributesSafeW(const wchar_t* path) {
  return IsEmptyPath(path) ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path);
}

bool SetFileAttributesSafeW(const wchar_t* path, DWORD attributes) {
  return !IsBlankPathW(path) && SetFileAttributesW(path, attributes) != FALSE;
}

bool SetAttributeBitsW(const wchar_t* path, DWORD value, DWORD mask) {
  DWORD old = GetFileAttributesSafeW(path);
  if (old == INVALID_FILE_ATTRIBUTES) return false;
  DWORD changed = (value & mask) | (old & ~mask);
  return changed == old || SetFileAttributesSafeW(path, changed);
}

bool SetFileAttributeFlagW(const wchar_t* path, DWORD bits, bool on) {
  return SetAttributeBitsW(path, on ? bits : 0, bits);
}

bool SetReadOnlyW(const wchar_t* path, bool on) { return SetFileAttributeFlagW(path, FILE_ATTRIBUTE_READONLY, on); }

bool GetAccessStampW(const wchar_t* path, FileStamp& out, int timeMode) {
  return ReadStamp(path, &FileInfoW::lastAccess, out, timeMode);
}
bool GetCreationStampW(const wchar_t* path, FileStamp& out, int timeMode) {
  return ReadStamp(path, &FileInfoW::creation, out, timeMode);
}
bool GetWriteStampW(const wchar_t* path, FileStamp& out, int timeMode) {
  return ReadStamp(path, &FileInfoW::lastWrite, out, timeMode);
}
bool SetAccessStampW(const wchar_t* path, const FileStamp& stamp, int timeMode) {
  return WriteStamp(path, &FileStream::SetAccessStamp, &FileStream::SetAccessStampLocal, stamp, timeMode);
}
bool SetCreationStampW(const wchar_t* path, const FileStamp& stamp, int timeMode) {
  return WriteStamp(path, &FileStream::SetCreationStamp, &FileStream::SetCreationStampLocal, stamp, timeMode);
}
bool SetWriteStampW(const wchar_t* path, const FileStamp& stamp, int timeMode) {
  return WriteStamp(path, &FileStream::SetWriteStamp, &FileStream::SetWriteStampLocal, stamp, timeMode);
}

bool CopyFileTimes(const wchar_t* source, const wchar_t* target, uint32_t skip) {
  FileInfoW info;
  FileStream file;
  if (IsEmptyPath(source) || !info.ReadW(source, kTimeLocal) || file.OpenW(target, kOpenReadWriteShared) != kFileOk) {
    return false;
  }
  bool all = true;
  if (!(skip & kSkipAccessTime)) all = file.SetAccessStampLocal(info.lastAccess) && all;
  if (!(skip & kSkipCreationTime)) all = file.SetCreationStampLocal(info.creation) && all;
  if (!(skip & kSkipWriteTime)) all = file.SetWriteStampLocal(info.lastWrite) && all;
  return all;
}

bool IsBlankPathW(const wchar_t* path) { return path == nullptr || String(path).IsBlankW(); }
