// FileInfoW (one directory entry), Finder (a filtered walk over the entries matching a pattern) and FindFiles.
#pragma once
#include <cstdint>

#include "core/collection.h"
#include "core/platform.h"
#include "core/string_buffer.h"
#include "system/file_stamp.h"

// Time modes: UTC, and anything else for local time.
constexpr int kTimeLocal = 0;
constexpr int kTimeUtc = 1;

struct FileInfoW {
  DWORD attributes = 0;
  int64_t size = 0;  // -1 for a placeholder entry
  String name;       // UTF-16: the entry's name, or its full path after a search that joins them
  String shortName;  // UTF-16 8.3 name, often empty
  FileStamp lastAccess;
  FileStamp lastWrite;
  FileStamp creation;

  bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // The first entry matching the path or pattern; false when there is none.
  bool ReadW(const wchar_t* pattern, int timeMode);
  // The same for 8-bit path text; the name comes back as 8-bit path text (ANSI code page).
  bool ReadA(const char* pattern, int timeMode);
  void SetFromFindData(const WIN32_FIND_DATAW& data, int timeMode);
};

VQ_ELEMENT_TYPE_NAME(FileInfoW, "class FileInfoW")

// Filter results.
constexpr int kFilterKeep = 0;
constexpr int kFilterSkip = 1;
constexpr int kFilterAbort = 2;
using FileFilterW = int (*)(const FileInfoW& entry, const String& folder, void* data);
// The 8-bit filter: the entry's name and the folder are 8-bit path text in the Finder's code page.
using FileFilterA = int (*)(const FileInfoW& entry, const String& folder, void* data);

class Finder {
public:
  Finder() = default;
  Finder(const Finder&) = delete;
  Finder& operator=(const Finder&) = delete;
  ~Finder() { Close(); }

  // Entries are accepted when their names are not ".", ".." and hold none of / " < > | * ? ;
  // an abort from the filter gives false with last error 1235. out may be null.
  bool FindFirstW(const wchar_t* pattern, FileInfoW* out);
  bool FindNext(FileInfoW* out);
  // The pattern is 8-bit path text in the code page; this search's entries (FindNext's
  // too) give their names as 8-bit path text in it.
  bool FindFirstA(const char* pattern, FileInfoW* out);
  void SetCallback(FileFilterW filter, void* data);
  // Used in place of the UTF-16 filter while it is set.
  void SetCallbackA(FileFilterA filter, void* data);
  void Close();

  int timeMode = kTimeUtc;
  int codePage = 0;  // of 8-bit names; 0 is the ANSI code page
  bool aborted = false;
  const String& FolderW() const { return folderW_; }
  const String& FolderA() const { return folderA_; }

private:
  bool Start(const String& pattern, FileInfoW* out);
  // The walk from the entry in data_ on; true when an entry was kept.
  bool TakeEntries(FileInfoW* out);

  HANDLE find_ = nullptr;
  String folderW_;
  String folderA_;
  bool narrowNames_ = false;
  FileFilterW filter_ = nullptr;
  FileFilterA filterA_ = nullptr;
  void* filterData_ = nullptr;
  WIN32_FIND_DATAW data_ = {};
};

// FindFiles options.
constexpr uint32_t kFindFolders = 0x1;
constexpr uint32_t kFindRecursive = 0x2;
constexpr uint32_t kFindBareNames = 0x4;
constexpr uint32_t kFindAppend = 0x10;
constexpr uint32_t kFindNoMessages = 0x4000;
constexpr uint32_t kFindOnlyFolders = 0x10000;
constexpr uint32_t kFindLocalTime = 0x20000;
constexpr uint32_t kFindSkipShellFiles = 0x80000;
constexpr uint32_t kFindMessagesWithInput = 0x200000;

// The total size of the listed files; -2 with last error 1235 when the filter aborted.
// Subfolders that are junctions or symbolic links are never searched, so a link that
// points back up the tree cannot make the search endless.
int64_t FindFiles(const wchar_t* pattern, Collection<FileInfoW>& list, uint32_t options, FileFilterW filter,
                  void* data);
