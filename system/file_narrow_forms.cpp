// The 8-bit path forms of the file operations, folders and file streams: each converts its
// paths (after a leading '|' UTF-8, else the ANSI code page) and calls the UTF-16 form.
#include "system/directories.h"
#include "system/file_ops.h"
#include "system/file_stream.h"
#include "system/paths.h"

namespace {

// The UTF-16 path of 8-bit path text; empty for a null text or one that does not
// convert, so the UTF-16 form gives its answer for an empty path.
String WidePath(const char* path) {
  String wide;
  if (path == nullptr || !NarrowPathToWide(String(path), wide, 0)) wide.SetEmpty();
  return wide;
}

// Null stays null: the UTF-16 forms tell a missing folder or extension from an empty one.
struct OptionalWidePath {
  explicit OptionalWidePath(const char* path) : given(path != nullptr), text(WidePath(path)) {}
  const wchar_t* Get() const { return given ? text.TextW() : nullptr; }
  bool given;
  String text;
};

String AsciiOnlyNarrow(String wide) {
  if (!ToNarrowPathInPlace(wide, kNarrowPathAsciiOnly)) wide.SetEmpty();
  return wide;
}

}  // namespace

int FileStream::Open(const void* name, uint32_t mode, uint32_t attributes) {
  if (mode & kOpenWideName) return OpenW(static_cast<const wchar_t*>(name), mode, attributes);
  return OpenW(WidePath(static_cast<const char*>(name)).TextW(), mode, attributes);
}

String FileStream::GetFinalPathA(uint32_t flags) { return AsciiOnlyNarrow(GetFinalPathW(flags)); }

int WriteDataToFileA(const char* path, const void* data, int32_t length) {
  return WriteDataToFileW(WidePath(path).TextW(), data, length);
}

int WriteStringToFileA(const char* path, const String& data) {
  return WriteStringToFileW(WidePath(path).TextW(), data);
}

int ReadFileToString(const char* path, String& out) { return ReadFileToStringW(WidePath(path).TextW(), out); }

bool FileEqualsBytesA(const char* path, const void* data, int32_t length) {
  return FileEqualsBytesW(WidePath(path).TextW(), data, length);
}

bool AppendToFileA(const char* path, const String& data, uint32_t options, int64_t sizeLimit, const char* header) {
  String wide = WidePath(path);
  if (wide.LengthW() == 0) return false;
  return AppendToFileW(wide.TextW(), data, options, sizeLimit, header);
}

bool FileExistsA(const char* path) { return FileExistsW(WidePath(path).TextW()); }

bool SetAttributeBitsA(const char* path, DWORD value, DWORD mask) {
  return SetAttributeBitsW(WidePath(path).TextW(), value, mask);
}

bool SetFileAttributeFlagA(const char* path, DWORD bits, bool on) {
  return SetFileAttributeFlagW(WidePath(path).TextW(), bits, on);
}

bool GetWriteStampA(const char* path, FileStamp& out, int timeMode) {
  return GetWriteStampW(WidePath(path).TextW(), out, timeMode);
}

bool CopyFileWithOptionsA(const char* source, const char* target, uint32_t options) {
  return CopyFileWithOptions(WidePath(source).TextW(), WidePath(target).TextW(), options);
}

bool MoveFileWithOptionsA(const char* source, const char* target, uint32_t options) {
  return MoveFileWithOptions(WidePath(source).TextW(), WidePath(target).TextW(), options);
}

bool DeleteFileWithOptionsA(const char* path, uint32_t options) {
  return DeleteFileWithOptions(WidePath(path).TextW(), options);
}

String CreateTempFileNameA(const char* folder, const char* extension, uint32_t flags) {
  OptionalWidePath wideFolder(folder);
  OptionalWidePath wideExtension(extension);
  String name = CreateTempFileName(wideFolder.Get(), wideExtension.Get(), flags);
  return name.LengthW() > 0 ? AsciiOnlyNarrow(name) : name;
}

bool CreateDirectoryTreeA(const char* path) { return CreateDirectoryTreeW(WidePath(path).TextW()); }

bool CreateFolderOfFileA(const char* filePath) { return CreateFolderOfFileW(WidePath(filePath).TextW()); }

bool RemoveEmptyDirectoryA(const char* path, uint32_t options) {
  return RemoveEmptyDirectoryW(WidePath(path).TextW(), options);
}

String GetCurrentDirectoryPathA() { return AsciiOnlyNarrow(GetCurrentDirectoryPathW()); }

bool SetCurrentDirectoryPathA(const char* path) { return SetCurrentDirectoryPath(WidePath(path).TextW()); }
