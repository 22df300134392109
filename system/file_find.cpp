// FileInfoW, the Finder walk and FindFiles.
#include "system/file_find.h"

#include "core/list.h"
#include "system/outside_call.h"
#include "system/paths.h"

namespace {

// Walks directory entries and collects the ones that names, filter and options let through. Start
// opens a search, and TakeEntries carries it on from the entry held in data_ until one is kept,
// the entries run out or the filter stops it. FindNext must therefore fetch a new entry before
// calling it. FindFiles runs one such walk for the matching entries and, when recursive, a second
// for the subfolders, calling itself for each.
bool IsDotName(const wchar_t* name) { return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)); }

bool IsAcceptedName(const wchar_t* name) {
  if (name[0] == 0 || IsDotName(name)) return false;
  for (const wchar_t* p = name; *p; ++p) {
    switch (*p) {
      case L'/': case L'"': case L'<': case L'>': case L'|': case L'*': case L'?': case L';':
        return false;
      default:
        break;
    }
  }
  return true;
}

void SetStamp(FileStamp& stamp, const FILETIME& ft, int timeMode) {
  if (timeMode == kTimeUtc) {
    stamp.SetFromFileTime(ft);
  } else {
    stamp.SetFromFileTimeLocal(ft);
  }
}

bool IsShellFile(const String& name) {
  return name.EqualsNoCaseW(L"thumbs.db") || name.EqualsNoCaseW(L"desktop.ini");
}

}  // namespace

bool FileInfoW::ReadW(const wchar_t* pattern, int timeMode) {
  Finder finder;
  finder.timeMode = timeMode;
  return finder.FindFirstW(pattern, this);
}

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. A high
// part of 1 and a low part of 5 give 4294967301.
void FileInfoW::SetFromFindData(const WIN32_FIND_DATAW& data, int timeMode) {
  attributes = data.dwFileAttributes;
  size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  name.AssignW(data.cFileName);
  shortName.AssignW(data.cAlternateFileName);
  SetStamp(lastAccess, data.ftLastAccessTime, timeMode);
  SetStamp(lastWrite, data.ftLastWriteTime, timeMode);
  SetStamp(creation, data.ftCreationTime, timeMode);
}

bool FileInfoW::ReadA(const char* pattern, int timeMode) {
  Finder finder;
  finder.timeMode = timeMode;
  return finder.FindFirstA(pattern, this);
}

void Finder::SetCallback(FileFilterW filter, void* data) {
  filter_ = filter;
  filterData_ = data;
}

// Both setters write the same filterData_, so the later call decides the data pointer whichever
// filter runs.
void Finder::SetCallbackA(FileFilterA filter, void* data) {
  filterA_ = filter;
  filterData_ = data;
}

// A null find_ means that no search is open, which makes repeated calls harmless and lets FindNext
// answer false after the end.
void Finder::Close() {
  if (find_ != nullptr) FindClose(find_);
  find_ = nullptr;
}

bool Finder::TakeEntries(FileInfoW* out) {
  FileInfoW scratch;
  // The filter needs a filled entry even when the caller passes no place for one.
  FileInfoW* entry = out != nullptr ? out : &scratch;
  for (;;) {
    if (aborted) {
      // Closing comes first so that FindClose cannot overwrite the last error set next.
      Close();
      SetLastError(ERROR_REQUEST_ABORTED);
      return false;
    }
    if (IsAcceptedName(data_.cFileName)) {
      entry->SetFromFindData(data_, timeMode);
      int verdict = kFilterKeep;
      // The filter is the caller's code: a fault inside it ends the search, not the process.
      if (filterA_ != nullptr) {
        // The 8-bit filter gets a converted copy, because the entry itself keeps its UTF-16 name
        // unless the search was started with FindFirstA.
        FileInfoW narrow = *entry;
        ToNarrowPathInPlace(narrow.name, codePage);
        if (!CallGuarded([&] { verdict = filterA_(narrow, folderA_, filterData_); })) {
          Close();
          return false;
        }
      } else if (filter_ != nullptr && !CallGuarded([&] { verdict = filter_(*entry, folderW_, filterData_); })) {
        Close();
        return false;
      }
      if (verdict == kFilterKeep) {
        if (narrowNames_) ToNarrowPathInPlace(entry->name, codePage);
        return true;
      }
      // Results other than keep and abort count as skip. An abort goes back to the top of the
      // loop, where the search is closed.
      if (verdict == kFilterAbort) {
        aborted = true;
        continue;
      }
    }
    if (!FindNextFileW(find_, &data_)) {
      Close();
      return false;
    }
  }
}

bool Finder::FindFirstW(const wchar_t* pattern, FileInfoW* out) {
  narrowNames_ = false;
  return Start(String(pattern), out);
}

bool Finder::FindFirstA(const char* pattern, FileInfoW* out) {
  String wide;
  if (pattern == nullptr || !NarrowPathToWide(String(pattern), wide, codePage)) wide.SetEmpty();
  narrowNames_ = true;
  return Start(wide, out);
}

bool Finder::Start(const String& pattern, FileInfoW* out) {
  Close();
  aborted = false;
  String text(pattern);
  if (text.EndsWithCharW(L'\\')) text.RemoveLastW(1);
  folderW_ = GetDirectoryW(text);
  if (!ToNarrowPath(folderW_, folderA_, codePage)) folderA_.SetEmpty();
  HANDLE find = FindFirstFileW(text.TextW(), &data_);
  if (find == INVALID_HANDLE_VALUE) return false;
  find_ = find;
  return TakeEntries(out);
}

bool Finder::FindNext(FileInfoW* out) {
  if (find_ == nullptr) return false;
  // The flag is public, so a caller may set it between two calls; TakeEntries then closes the
  // search without reading further.
  if (aborted) return TakeEntries(out);
  if (!FindNextFileW(find_, &data_)) {
    Close();
    return false;
  }
  return TakeEntries(out);
}

int64_t FindFiles(const wchar_t* pattern, Collection<FileInfoW>& list, uint32_t options, FileFilterW filter,
                  void* data) {
  if (!(options & kFindAppend)) list.Clear();
  String text(pattern);
  // A pattern such as C:\Logs\*.log /s asks for recursion in the text itself, and the suffix must
  // go before the path is used.
  if (text.LengthW() >= 3 && text.EndsWithNoCaseW(String(L" /s"))) {
    text.RemoveLastW(3);
    options |= kFindRecursive;
  }
  if (text.EndsWithCharW(L'\\')) text.RemoveLastW(1);
  CanonicalizePathW(text);
  String folder = GetDirectoryW(text);
  Finder finder;
  finder.timeMode = (options & kFindLocalTime) ? kTimeLocal : kTimeUtc;
  finder.SetCallback(filter, data);
  int64_t total = 0;
  FileInfoW entry;
  for (bool found = finder.FindFirstW(text.TextW(), &entry); found; found = finder.FindNext(&entry)) {
    // The filter has already seen the entry by now, so it is also called for folders and shell
    // files that these options leave out.
    if (entry.IsFolder() ? !(options & (kFindFolders | kFindOnlyFolders))
                         : (options & kFindOnlyFolders) || ((options & kFindSkipShellFiles) && IsShellFile(entry.name))) {
      continue;
    }
    if (!(options & kFindBareNames)) entry.name = JoinPathW(folder, entry.name);
    if (entry.size > 0) total += entry.size;
    list.Add(entry);
  }
  if (finder.aborted) {
    SetLastError(ERROR_REQUEST_ABORTED);
    return -2;
  }
  if (!(options & kFindRecursive)) return total;
  String namePart = GetFileNameW(text.TextW());
  // This walk has no filter and uses *.*, so subfolders are searched even when their names do not
  // match the pattern.
  Finder folders;
  folders.timeMode = finder.timeMode;
  FileInfoW sub;
  for (bool found = folders.FindFirstW(JoinPathW(folder, String(L"*.*")).TextW(), &sub); found;
       found = folders.FindNext(&sub)) {
    if (!sub.IsFolder() || (sub.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    // The name part is carried down: C:\Logs\*.log with the subfolder old becomes
    // C:\Logs\old\*.log.
    String below = JoinPath3W(folder, sub.name, namePart);
    // Without kFindAppend the nested call would clear what has been listed so far.
    int64_t part = FindFiles(below.TextW(), list, options | kFindAppend, filter, data);
    // An abort below must end all levels at once; the sum that follows would just ignore the
    // negative value.
    if (part == -2) return -2;
    if (part > 0) total += part;
  }
  return total;
}
