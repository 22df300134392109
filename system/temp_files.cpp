// Temporary file names ("VQT%4X.%s" or the system's own) and temporary files holding data.
#include "system/file_ops.h"

#include "core/random.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/file_stream.h"
#include "system/paths.h"

namespace {

// Hands out temporary names by creating the files, so a path returned here names a file that
// already exists. Without an extension the system's own naming is tried first; otherwise, or when
// that fails, random names are tried until one can be created. An empty string means failure
// throughout.
constexpr int kNameTries = 400;
// Tries 1 to 200 use the requested folder and 201 to 400 the temporary folder, unless
// kTempNoFallback keeps all 400 in the first.
constexpr int kTempFolderAfter = 200;

// The temporary folder, or false with last error 3 when there is none.
bool FindTempFolder(String& out) {
  out = GetTempDirectory();
  if (out.LengthW() > 0) return true;
  SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

}  // namespace

String CreateTempFileByTries(const String& folder, const wchar_t* extension, uint32_t flags) {
  const wchar_t* ext = extension != nullptr && extension[0] != 0 ? extension : L"tmp";
  String where(folder);
  for (int tries = 1; tries <= kNameTries; ++tries) {
    String name;
    // The mask leaves 16 bits, so the number takes at most four hex digits and there are 65,536
    // names per extension.
    name.FormatW(L"VQT%4X.%s", static_cast<unsigned>(Random31() & 0xFFFF), ext);
    String path = JoinPathW(where, name);
    FileStream file;
    // Created new, never merely tested: another process cannot take the same name between.
    if (file.OpenW(path.TextW(), kOpenCreateNew) == kFileOk) return path;
    if (flags & kTempNoFallback) continue;
    if (tries == kTempFolderAfter && !FindTempFolder(where)) return String();
  }
  return String();
}

String CreateTempFileName(const wchar_t* folder, const wchar_t* extension, uint32_t flags) {
  String where;
  if (folder != nullptr && folder[0] != 0) {
    // The folder is created when absent; without it every attempt to create a file in it would
    // fail.
    if (!CreateDirectoryTreeW(folder)) return String();
    where = String(folder);
  } else if (!FindTempFolder(where)) {
    return String();
  }
  // One leading dot is dropped, so ".txt" and "txt" mean the same. A lone "." becomes empty and
  // takes the system's naming below.
  if (extension != nullptr && extension[0] == L'.') ++extension;
  if (extension == nullptr || extension[0] == 0) {
    wchar_t name[MAX_PATH];
    // The 0 asks Windows to choose a unique number and create the file, so this name is reserved
    // like those made by tries.
    if (GetTempFileNameW(where.TextW(), L"VQT", 0, name) != 0) return String(name);
    return CreateTempFileByTries(where, nullptr, flags);
  }
  return CreateTempFileByTries(where, extension, flags);
}

String CreateTempFileNameWithExtension(const wchar_t* extension) { return CreateTempFileName(nullptr, extension, 0); }

String CreateTempFileWithDataW(const void* data, int32_t length, const wchar_t* extension) {
  String path = CreateTempFileName(nullptr, extension, 0);
  if (path.LengthW() == 0) return path;
  if (WriteDataToFileW(path.TextW(), data, length) != kFileOk) {
    // A failed write removes the file, so the caller is not left with an incomplete one it has no
    // name for.
    DeleteFileW(path.TextW());
    return String();
  }
  return path;
}

String CreateTempFileWithData(const String& data, const wchar_t* extension) {
  return CreateTempFileWithDataW(data.Data(), data.Length(), extension);
}
