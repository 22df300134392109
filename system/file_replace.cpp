// Whole-file writes that keep the old file until its successor is complete, and opens that follow no link.
#include "system/file_replace.h"

#include <zlib.h>

#include "core/handle.h"
#include "core/random.h"
#include "system/directories.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/file_stamp.h"
#include "system/kernel32_functions.h"
#include "system/paths.h"

bool (*WholeFileWriteBytes)(FileStream& file, const void* data, int32_t length) =
    [](FileStream& file, const void* data, int32_t length) { return file.Write(data, length); };
void (*BeforeWholeFileReadBack)(const String& writtenPathW) = nullptr;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kTempNameTries = 400;
// "The file's contents are corrupted.": the bytes read back were not those written.
constexpr int kFileContentsCorrupted = 14;
constexpr DWORD kFinalPathFirstUnits = 512;
// The pieces a file is read in, for a copy or a check, whatever its size.
constexpr int32_t kFilePiece = 1 << 20;

using GetFinalPathFn = DWORD(WINAPI*)(HANDLE, wchar_t*, DWORD, DWORD);

GetFinalPathFn FinalPathFunction() {
  return FindKernel32FunctionAs<GetFinalPathFn>(Kernel32Function::GetFinalPathNameByHandleW);
}

// Empty when the system cannot tell. The answer grows once if the first buffer was short.
String FinalPathOf(HANDLE handle, GetFinalPathFn finalPath) {
  String answer;
  DWORD units = kFinalPathFirstUnits;
  for (int round = 0; round < 2; ++round) {
    wchar_t* buffer = answer.SetLengthExactW(int(units));
    DWORD n = finalPath(handle, buffer, units, 0);
    if (n == 0) break;
    if (n < units) {
      answer.SetLengthExactW(int(n));
      StripFinalPathPrefixW(answer);
      return answer;
    }
    units = n + 1;
  }
  return String();
}

// The folder as the system resolves it: links, junctions and the 32-bit system-folder
// redirection followed. False, with the open's error, when the folder cannot be opened.
bool ResolvedFolder(const String& folder, GetFinalPathFn finalPath, String& resolved) {
  KernelHandle handle(CreateFileW(folder.TextW(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.IsValid()) return false;
  resolved = FinalPathOf(handle.Get(), finalPath);
  if (resolved.LengthW() == 0) resolved = folder;
  return true;
}

// The last base resolved, for the many files of one folder tree. Only the base is kept: each
// file's own folder is resolved afresh and must match it, so a base turned into a link since
// refuses the write rather than passing it.
struct ResolvedBaseMemo {
  String base;
  String resolved;
};
ResolvedBaseMemo lastResolvedBase;

bool ResolvedBaseFolder(const String& base, GetFinalPathFn finalPath, String& resolved) {
  if (lastResolvedBase.base.LengthW() > 0 && lastResolvedBase.base.EqualsW(base)) {
    resolved = lastResolvedBase.resolved;
    return true;
  }
  if (!ResolvedFolder(base, finalPath, resolved)) return false;
  lastResolvedBase.base = base;
  lastResolvedBase.resolved = resolved;
  return true;
}

// Where a file must turn out to be, worked out before anything is opened: the base as the
// system resolves it, followed by the file's path below the base.
struct ExpectedPlace {
  String target;
  String folder;
  String resolvedFile;    // empty when the system gives no final paths
  String resolvedFolder;
};

String FullPathOf(const wchar_t* path) {
  String full;
  DWORD units = MAX_PATH;
  for (int round = 0; round < 2; ++round) {
    wchar_t* buffer = full.SetLengthExactW(int(units));
    DWORD n = GetFullPathNameW(path, units, buffer, nullptr);
    if (n == 0) break;
    if (n < units) {
      full.SetLengthExactW(int(n));
      return full;
    }
    units = n + 1;
  }
  return String(path);
}

String BelowBase(const String& base, const String& path) {
  int skip = base.LengthW();
  if (skip < path.LengthW() && path.CharAtW(skip) == L'\\') ++skip;
  return path.SubstrW(skip, path.LengthW() - skip);
}

String JoinResolved(const String& resolvedBase, const String& rest) {
  return rest.LengthW() == 0 ? resolvedBase : JoinPathW(resolvedBase, rest);
}

// The folders located lately, for the many files of a few folders: where each must turn out
// to be. A folder turned into a link since is still refused, as every file's own final path
// must lie in it; a refusal forgets them all, so that the next file looks afresh.
struct LocatedFolderMemo {
  static constexpr int kRemembered = 64;
  struct Entry {
    String folder;
    String base;
    String resolvedFolder;
  };
  Entry entries[kRemembered];
  int used = 0;
  int next = 0;

  const String* Find(const String& folder, const String& base) const {
    for (int i = 0; i < used; ++i) {
      if (entries[i].folder.EqualsW(folder) && entries[i].base.EqualsW(base)) return &entries[i].resolvedFolder;
    }
    return nullptr;
  }
  void Remember(const String& folder, const String& base, const String& resolvedFolder) {
    Entry& entry = entries[next];
    entry.folder = folder;
    entry.base = base;
    entry.resolvedFolder = resolvedFolder;
    next = (next + 1) % kRemembered;
    if (used < kRemembered) ++used;
  }
  void Forget() {
    used = 0;
    next = 0;
  }
};
LocatedFolderMemo locatedFolders;

int RefuseLink() {
  locatedFolders.Forget();
  SetLastError(kErrorLinkRefused);
  return kFileAccessDenied;
}

// A file error code: 0, or 4 (last error 3) when the file's folder is missing, 9 when the
// file lies outside its base, the folder open's code otherwise, and 12 with
// kErrorLinkRefused when the folder is reached through a link.
int LocateFolder(const String& base, ExpectedPlace& place) {
  DWORD attributes = GetFileAttributesW(place.folder.TextW());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return kFileNoDirectory;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return RefuseLink();
  GetFinalPathFn finalPath = FinalPathFunction();
  if (finalPath == nullptr) return kFileOk;
  // A file straight in its base, the common case, needs one folder resolved, not two.
  String resolvedBase, resolvedFolder;
  if (!ResolvedFolder(place.folder, finalPath, resolvedFolder) ||
      (!base.EqualsNoCaseW(place.folder) && !ResolvedBaseFolder(base, finalPath, resolvedBase)))
    return FileErrorFromOpenError(GetLastError(), place.folder, false);
  if (resolvedBase.LengthW() == 0) resolvedBase = resolvedFolder;
  place.resolvedFolder = JoinResolved(resolvedBase, BelowBase(base, place.folder));
  if (!resolvedFolder.EqualsNoCaseW(place.resolvedFolder)) return RefuseLink();
  return kFileOk;
}

int LocateTarget(const wchar_t* path, const String& baseW, ExpectedPlace& place) {
  place.target = FullPathOf(path);
  place.folder = GetDirectoryW(place.target);
  String base = baseW.LengthW() > 0 ? baseW : place.folder;
  if (place.folder.LengthW() == 0 || !IsInsideFolderTextW(base, place.folder)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kFileInvalidParameter;
  }
  // Each folder is resolved once while it is remembered: the open, the final path and the
  // close are each a round trip to the wineserver under Wine.
  if (const String* located = locatedFolders.Find(place.folder, base)) {
    place.resolvedFolder = *located;
  } else {
    int code = LocateFolder(base, place);
    if (code != kFileOk) return code;
    if (place.resolvedFolder.LengthW() > 0) locatedFolders.Remember(place.folder, base, place.resolvedFolder);
  }
  if (place.resolvedFolder.LengthW() > 0)
    place.resolvedFile = JoinResolved(place.resolvedFolder, GetFileNameW(place.target.TextW()));
  return kFileOk;
}

using GetInformationExFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*, DWORD);

// The attributes of an open file. GetFileInformationByHandle also asks for the volume's
// serial number, which under Wine took 2 to 4 ms a file (measured on the benchmark's
// product): more than all the rest of a small file's write. The basic information is the
// file's own.
bool AttributesOfHandle(HANDLE handle, DWORD& attributes) {
  auto basicInformation =
      FindKernel32FunctionAs<GetInformationExFn>(Kernel32Function::GetFileInformationByHandleEx);
  if (basicInformation != nullptr) {
    FILE_BASIC_INFO basic;
    if (!basicInformation(handle, FileBasicInfo, &basic, sizeof(basic))) return false;
    attributes = basic.FileAttributes;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  attributes = info.dwFileAttributes;
  return true;
}

// The open object is a plain file at the place expected: not a link opened as itself (Windows),
// not a file a link led to (Wine's Unix links, which it follows whatever the flags say).
bool IsExpectedFile(HANDLE handle, const String& resolvedPath) {
  DWORD attributes = 0;
  if (!AttributesOfHandle(handle, attributes)) return false;
  if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (resolvedPath.LengthW() == 0) return true;
  GetFinalPathFn finalPath = FinalPathFunction();
  return finalPath == nullptr || FinalPathOf(handle, finalPath).EqualsNoCaseW(resolvedPath);
}

int Refuse() { return RefuseLink(); }

enum class TargetState { kMissing, kPresent };

// Probes the target with delete access, as the replacing move needs it: a file that another
// program holds gives the sharing error here, before anything is written.
int ProbeTarget(const ExpectedPlace& place, TargetState& state) {
  KernelHandle probe(CreateFileW(place.target.TextW(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!probe.IsValid()) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      state = TargetState::kMissing;
      return kFileOk;
    }
    return FileErrorFromOpenError(error, place.target, true);
  }
  DWORD attributes = 0;
  if (AttributesOfHandle(probe.Get(), attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return kFileIsFolder;
  }
  state = TargetState::kPresent;
  return IsExpectedFile(probe.Get(), place.resolvedFile) ? kFileOk : Refuse();
}

void RemoveOwnFile(const String& path) {
  DWORD error = GetLastError();
  SetFileAttributesW(path.TextW(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.TextW());
  SetLastError(error);
}

// The attributes a new file is created with: the write's under its mask. Creating a file
// adds the archive bit, so only a set that holds it is exact from the create on; any other
// is set again once the file is complete.
DWORD CreatedAttributes(const WholeFileWrite& write) {
  DWORD attributes = write.attributes & write.attributeMask;
  return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool CreatedWithItsAttributes(const WholeFileWrite& write) {
  return (write.attributes & write.attributeMask & FILE_ATTRIBUTE_ARCHIVE) != 0;
}

// Opens path as a new file, created now, never one that was there.
int CreateNewFile(FileStream& file, const String& path, DWORD attributes) {
  return file.OpenW(path.TextW(), kOpenCreateNew | kOpenNoRead | kOpenNoSharingRetries,
                    attributes | FILE_FLAG_OPEN_REPARSE_POINT);
}

// A new "VQT" file beside the target; its path, or empty with the last error.
String CreateFileBeside(FileStream& file, const ExpectedPlace& place, DWORD attributes) {
  for (int tries = 0; tries < kTempNameTries; ++tries) {
    String name;
    name.FormatW(L"VQT%4X.tmp", static_cast<unsigned>(Random31() & 0xFFFF));
    String path = JoinPathW(place.folder, name);
    if (CreateNewFile(file, path, attributes) == kFileOk) return path;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return String();
}

uint32_t CrcAfter(uint32_t crc, const void* data, int32_t length) {
  return static_cast<uint32_t>(crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(length)));
}

// Every piece from where the source stands, with their CRC-32 when they are to be read back.
bool WritePieces(FileStream& file, PieceSource& pieces, bool readBack, uint32_t& crc, WholeFileOutcome& outcome) {
  for (;;) {
    const void* data = nullptr;
    int32_t length = 0;
    if (!pieces.NextPiece(data, length)) {
      outcome.sourceFailed = true;
      SetLastError(ERROR_READ_FAULT);
      return false;
    }
    if (length == 0) return true;
    if (readBack) crc = CrcAfter(crc, data, length);
    if (!WholeFileWriteBytes(file, data, length)) return false;
  }
}

// The bytes; crc gets the CRC-32 of pieces written.
bool WriteContent(FileStream& file, const WholeFileWrite& write, uint32_t& crc, WholeFileOutcome& outcome) {
  if (write.pieces != nullptr) return WritePieces(file, *write.pieces, write.readBack, crc, outcome);
  if (write.source != nullptr) {
    int64_t size = write.source->GetSize64();
    return size >= 0 && file.AppendRange(*write.source, 0, size);
  }
  return write.length <= 0 || WholeFileWriteBytes(file, write.data, write.length);
}

// The written file read back in pieces: its CRC-32 is that of the pieces, so a file of any
// size is checked without being held.
bool FileHasCrc(const String& path, uint32_t expected) {
  FilePieces written;
  if (!written.Open(path)) return false;
  uint32_t crc = 0;
  for (;;) {
    const void* data = nullptr;
    int32_t length = 0;
    if (!written.NextPiece(data, length)) return false;
    if (length == 0) return crc == expected;
    crc = CrcAfter(crc, data, length);
  }
}

// The zone's offset is looked up for each date and time it converts, a registry-backed
// search under Wine; a product's files share few times, so each distinct one is converted once.
struct UtcOfLocalMemo {
  static constexpr int kSlots = 16;
  FILETIME local[kSlots] = {};
  FILETIME utc[kSlots] = {};
  int used = 0;
  int next = 0;
};
UtcOfLocalMemo utcOfLocal;

bool SameFileTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool UtcOfLocal(const FILETIME& local, FILETIME& utc) {
  UtcOfLocalMemo& memo = utcOfLocal;
  for (int i = 0; i < memo.used; ++i) {
    if (SameFileTime(memo.local[i], local)) {
      utc = memo.utc[i];
      return true;
    }
  }
  if (!FileTimeLocalToUtc(local, utc)) return false;
  memo.local[memo.next] = local;
  memo.utc[memo.next] = utc;
  memo.next = (memo.next + 1) % UtcOfLocalMemo::kSlots;
  if (memo.used < UtcOfLocalMemo::kSlots) ++memo.used;
  return true;
}

int FillFile(FileStream& file, const WholeFileWrite& write, uint32_t& crc, WholeFileOutcome& outcome) {
  if (!WriteContent(file, write, crc, outcome)) {
    DWORD error = GetLastError();
    file.Close();
    SetLastError(error != 0 ? error : ERROR_WRITE_FAULT);
    return kFileWriteFailed;
  }
  FILETIME utc;
  if (write.localTime != nullptr && UtcOfLocal(*write.localTime, utc)) file.SetCreationAndWriteTime(utc);
  if (!file.Close()) return kFileWriteFailed;
  return kFileOk;
}

// The written file checked and given its attributes; false on a read-back mismatch (last error 0).
bool FinishFile(const String& path, const WholeFileWrite& write, uint32_t crc) {
  if (write.readBack && write.source == nullptr) {
    if (BeforeWholeFileReadBack != nullptr) BeforeWholeFileReadBack(path);
    bool same = write.pieces != nullptr ? FileHasCrc(path, crc) : FileEqualsBytesW(path.TextW(), write.data, write.length);
    if (!same) {
      SetLastError(0);
      return false;
    }
  }
  if (write.attributeMask != 0 && !CreatedWithItsAttributes(write))
    SetAttributeBitsW(path.TextW(), write.attributes, write.attributeMask);
  return true;
}

int CodeOfMoveError(DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return kFileLocked;
  if (error == ERROR_ACCESS_DENIED) return kFileAccessDenied;
  return kFileWriteFailed;
}

int ReplaceExisting(const ExpectedPlace& place, const WholeFileWrite& write, WholeFileOutcome& outcome) {
  FileStream file;
  String temp = CreateFileBeside(file, place, CreatedAttributes(write));
  if (temp.LengthW() == 0) return FileErrorFromOpenError(GetLastError(), place.folder, true);
  if (!IsExpectedFile(file.Handle(), JoinResolved(place.resolvedFolder, GetFileNameW(temp.TextW())))) {
    file.Close();
    RemoveOwnFile(temp);
    return Refuse();
  }
  uint32_t crc = 0;
  int code = FillFile(file, write, crc, outcome);
  if (code == kFileOk && !FinishFile(temp, write, crc)) {
    outcome.mismatch = true;
    code = kFileContentsCorrupted;
  }
  if (code != kFileOk) {
    RemoveOwnFile(temp);
    return code;
  }
  if (MoveFileExW(temp.TextW(), place.target.TextW(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return kFileOk;
  code = CodeOfMoveError(GetLastError());
  if (write.keepCompleteReplacement)
    outcome.keptW = temp;
  else
    RemoveOwnFile(temp);
  return code;
}

// file: the target, just created new.
int FillCreated(FileStream& file, const ExpectedPlace& place, const WholeFileWrite& write, WholeFileOutcome& outcome) {
  if (!IsExpectedFile(file.Handle(), place.resolvedFile)) {
    // A link at the name or on the way (Wine follows its Unix links whatever the flags say):
    // the file just made lies behind it, and goes.
    String made = file.GetFinalPathW(kFinalPathDos);
    file.Close();
    RemoveOwnFile(made);
    return Refuse();
  }
  uint32_t crc = 0;
  int code = FillFile(file, write, crc, outcome);
  if (code == kFileOk && !FinishFile(place.target, write, crc)) {
    outcome.mismatch = true;
    code = kFileContentsCorrupted;
  }
  if (code == kFileOk) return kFileOk;
  DWORD error = GetLastError();
  SetFileAttributesW(place.target.TextW(), FILE_ATTRIBUTE_NORMAL);
  outcome.partialRemoved = DeleteFileW(place.target.TextW()) != FALSE;
  outcome.partialLeft = !outcome.partialRemoved;
  SetLastError(error);
  return code;
}

}  // namespace

bool FilePieces::Open(const String& pathW) {
  if (file_.OpenW(pathW.TextW(), kOpenExisting | kOpenNoWrite | kOpenShareRead) != kFileOk) return false;
  size_ = file_.GetSize64();
  left_ = size_;
  return size_ >= 0;
}

bool FilePieces::NextPiece(const void*& data, int32_t& length) {
  length = left_ < kFilePiece ? static_cast<int32_t>(left_) : kFilePiece;
  data = nullptr;
  if (length == 0) return true;
  char* buffer = piece_.Length() >= length ? piece_.Data() : piece_.TrySetLength(length);
  if (buffer == nullptr || !file_.Read(buffer, length)) return false;
  left_ -= length;
  data = buffer;
  return true;
}

void FilePieces::Close() {
  file_.Close();
  left_ = 0;
  size_ = 0;
}

bool FilePieces::Rewind() {
  left_ = size_;
  return file_.Seek64(0);
}

int WriteWholeFileW(const wchar_t* path, const WholeFileWrite& write, WholeFileOutcome* outcome) {
  WholeFileOutcome local;
  WholeFileOutcome& out = outcome != nullptr ? *outcome : local;
  out = WholeFileOutcome();
  if (IsBlankPathW(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return kFileInvalidName;
  }
  ExpectedPlace place;
  int code = LocateTarget(path, write.baseW, place);
  // Without its folder there is no file either.
  out.presenceKnown = code == kFileNoDirectory;
  if (code != kFileOk) return code;
  SetLastError(0);
  // Most targets are new: creating one is the check that it was not there, and only a name
  // that could not be created is probed for what holds it.
  FileStream file;
  int created = CreateNewFile(file, place.target, CreatedAttributes(write));
  out.presenceKnown = created == kFileOk;
  if (created == kFileOk) return FillCreated(file, place, write, out);
  DWORD createError = GetLastError();
  TargetState state = TargetState::kMissing;
  code = ProbeTarget(place, state);
  out.targetExisted = state == TargetState::kPresent;
  out.presenceKnown = code == kFileOk || code == kFileIsFolder;
  if (code != kFileOk) return code;
  if (state == TargetState::kPresent) {
    SetLastError(0);
    return ReplaceExisting(place, write, out);
  }
  // Nothing could be opened at the name, yet the name is taken: a link whose target does
  // not exist, which creating would make.
  if (created == kFileExists) return Refuse();
  SetLastError(createError);
  return created;
}

int OpenFileBelowBaseW(FileStream& file, const wchar_t* path, uint32_t mode, const String& baseW) {
  ExpectedPlace place;
  int code = LocateTarget(path, baseW, place);
  if (code != kFileOk) return code;
  uint32_t rule = mode & kOpenCreationMask;
  uint32_t others = mode & ~kOpenCreationMask;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  code = file.OpenW(path, others | kOpenExisting, flags);
  if (code == kFileNotFound && rule == kOpenOrCreate) code = file.OpenW(path, others | kOpenCreateNew, flags);
  if (code != kFileOk) return code;
  if (IsExpectedFile(file.Handle(), place.resolvedFile)) return kFileOk;
  file.Close();
  return Refuse();
}

bool IsInsideFolderTextW(const String& folder, const String& path) {
  int n = folder.LengthW();
  if (n > 0 && folder.CharAtW(n - 1) == L'\\') --n;
  if (n == 0 || path.LengthW() < n || !path.StartsWithNoCaseW(folder.TextW(), n)) return false;
  return path.LengthW() == n || path.CharAtW(n) == L'\\';
}

bool IsReparsePointW(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
