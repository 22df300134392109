// ParseFileSpecs: lines, folders, wildcards, duplicates, sorting and the messages of file specifications.
#include "system/file_spec.h"

#include "core/hash_table.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/paths.h"

namespace {

// Turns a multi-line text into a list of files. ParseFileSpecs hands the text line by line to a
// SpecParser, which settles the folder of the line, splits the remainder at semicolons and
// searches for each piece with FindFiles. Results gather in entries_, while seen_ remembers names
// across lines so that repeats can be dropped. Sorting and delivery come after the last line, so
// an aborted search adds nothing to the caller's lists. A faulty line yields a message and parsing
// goes on with the next.
constexpr uint32_t kPassedOn = kSpecFolders | kSpecRecursive | kSpecBareNames | kFindNoMessages | kFindSkipShellFiles |
                               kFindMessagesWithInput;
constexpr int kDuplicateBuckets = 81;

// One listed file with its line and the folder of its line.
struct SpecEntry {
  FileInfoW info;
  int32_t line = 0;
  String folder;
};

}  // namespace

VQ_ELEMENT_TYPE_NAME(SpecEntry, "struct SpecEntry")

namespace {

// Lets the same comparators serve plain FileInfoW lists and the parser's entries. The general form
// has no body, so another element type needs its own specialization.
template <class T> const FileInfoW& InfoOf(const T& element);
template <> const FileInfoW& InfoOf(const FileInfoW& element) { return element; }
template <> const FileInfoW& InfoOf(const SpecEntry& element) { return element.info; }

// The sort passes the addresses of pointer slots, hence the double dereference. Stamps without a
// date come last here and first in NewestFirst, which swaps the arguments.
template <class T> int OldestFirst(const void* a, const void* b) {
  return InfoOf(**static_cast<T* const*>(a)).lastWrite.Compare(InfoOf(**static_cast<T* const*>(b)).lastWrite);
}
template <class T> int NewestFirst(const void* a, const void* b) { return OldestFirst<T>(b, a); }
template <class T> int NameAscending(const void* a, const void* b) {
  return InfoOf(**static_cast<T* const*>(a)).name.CompareNoCaseW(InfoOf(**static_cast<T* const*>(b)).name);
}
template <class T> int NameDescending(const void* a, const void* b) { return NameAscending<T>(b, a); }

bool HasWildcard(const String& text) { return text.ContainsCharW(L'*') || text.ContainsCharW(L'?'); }

// Cuts the text into lines as TakeFirstLineW does; a final line break starts no line.
int CountLines(const String& text) {
  String rest(text);
  int lines = 0;
  while (rest.LengthW() > 0) {
    rest.TakeFirstLineW();
    ++lines;
  }
  return lines;
}

class SpecParser {
public:
  SpecParser(uint32_t options, String* errors, FileFilterW filter, void* data, const wchar_t* folderPattern)
      : options_(options), errors_(errors), filter_(filter), data_(data), folderPattern_(folderPattern) {
    if (!(options & kSpecNoDuplicateCheck)) seen_.SetBuckets(kDuplicateBuckets);
  }

  // False when the search was aborted.
  bool ParseLine(const String& raw, int lineNumber, const String& defaultFolder);
  void Sort();
  void Deliver(Collection<FileInfoW>& list, Collection<int32_t>* lineIndexes, Collection<String>* folders);
  int64_t total = 0;
  bool lineNumbers = false;

private:
  // The list of parts must end with nullptr, which is what stops the loop over them; the attribute
  // lets the compiler warn when it is left out.
  void Message(const wchar_t* first, ...) __attribute__((sentinel));
  String LineText(int lineNumber) const;
  bool ParseSpecification(String spec, const String& folder, uint32_t lineOptions, int lineNumber);
  void Keep(FileInfoW& info, int lineNumber, const String& folder);

  uint32_t options_;
  String* errors_;
  FileFilterW filter_;
  void* data_;
  const wchar_t* folderPattern_;
  // Keyed by the lower-case name. The line number is stored with it, but Keep tests only whether
  // the name is there.
  HashTable<int32_t, String> seen_;
  PtrVector<SpecEntry> entries_;
};

void SpecParser::Message(const wchar_t* first, ...) {
  if (errors_ == nullptr) return;
  va_list parts;
  va_start(parts, first);
  for (const wchar_t* part = first; part != nullptr; part = va_arg(parts, const wchar_t*)) errors_->AppendW(part);
  va_end(parts);
}

String SpecParser::LineText(int lineNumber) const {
  String text;
  if (lineNumbers && !(options_ & kSpecNoLineNumbers)) text.FormatW(L"on line %d ", lineNumber);
  return text;
}

bool SpecParser::ParseLine(const String& raw, int lineNumber, const String& defaultFolder) {
  String line(raw);
  line.TrimSpaceW();
  if (line.LengthW() == 0) return true;
  // Tested after trimming, so an indented ';' also starts a comment.
  if ((options_ & kSpecComments) && line.StartsWithCharW(L';')) return true;
  uint32_t lineOptions = options_ & kPassedOn;
  // Recursion is switched on for this line alone. The suffix is looked for before variables are
  // expanded, so one that comes out of a variable is not recognized.
  if (line.EndsWithW(L" /s")) {
    line.RemoveLastW(3);
    lineOptions |= kFindRecursive;
  }
  ExpandEnvironmentW(line);
  bool namesFolder = line.EndsWithCharW(L'\\') && !line.ContainsCharW(L';') && (options_ & kSpecFolders);
  String cut;
  // A line naming a folder, or one beginning with "..\", stays whole and is resolved against the
  // default folder in ParseSpecification.
  if (!line.StartsWithW(L"..\\") && !namesFolder) cut = SplitFolderW(line);
  String folder = defaultFolder;
  if (cut.LengthW() > 0) {
    folder = cut;
    MakeAbsolutePathW(folder, defaultFolder.TextW(), kAbsoluteAllowRelativeBase);
  }
  // The folder is checked once for the line, so a bad one costs a single message and skips every
  // piece. An empty folder passes, and ParseSpecification then demands an absolute path of each
  // piece.
  if (folder.LengthW() > 0) {
    if (!IsValidFolderPathW(folder.TextW())) {
      Message(L"The specification \"", raw.TextW(), L"\" is illegal syntax.\r\n", nullptr);
      return true;
    }
    if (!IsAbsolutePathW(folder.TextW())) {
      Message(L"The specification \"", raw.TextW(), L"\" cannot be relative.\r\n", nullptr);
      return true;
    }
  }
  String rest(line);
  while (rest.LengthW() > 0) {
    int end = rest.FindCharW(L';', 0, 0);
    // The length is in bytes, two per UTF-16 unit. For "*.cpp;*.h" the semicolon is at 5: 10 bytes
    // give "*.cpp", and removing 6 characters leaves "*.h".
    String spec = end < 0 ? rest : String(rest.TextW(), end * 2);
    if (end < 0) {
      rest.SetEmpty();
    } else {
      rest.RemoveFirstW(end + 1);
    }
    spec.TrimAndUnquoteW();
    if (spec.LengthW() > 0 && !ParseSpecification(spec, folder, lineOptions, lineNumber)) return false;
  }
  return true;
}

bool SpecParser::ParseSpecification(String spec, const String& folder, uint32_t lineOptions, int lineNumber) {
  if (folder.LengthW() > 0) {
    MakeAbsolutePathW(spec, folder.TextW(), 0);
  } else if (!IsAbsolutePathW(spec.TextW())) {
    String where = LineText(lineNumber);
    Message(L"The file specification \"", spec.TextW(), L"\" ", where.TextW(),
            L"is not an absolute path.  Please include the drive and directory.\r\n", nullptr);
    return true;
  }
  String listFolder = folder;
  // A piece that names an existing folder is searched with the caller's pattern, and that folder
  // is reported instead of the line's: C:\logs with *.log lists C:\logs\*.log under C:\logs.
  if (folderPattern_ != nullptr && DirectoryExistsW(spec.TextW())) {
    listFolder = spec;
    spec = JoinPathW(spec, String(folderPattern_));
  }
  PtrVector<FileInfoW> found;
  int64_t size = FindFiles(spec.TextW(), found, lineOptions, filter_, data_);
  // -2 means the search was aborted. The false travels through ParseLine to ParseFileSpecs, which
  // returns kSpecAborted.
  if (size == -2) return false;
  if (found.count == 0) {
    // A missing file can be listed with size -1 in place of a message. This needs one definite
    // name, so a wildcard without matches goes on to the message branch.
    if ((options_ & kSpecListMissing) && !HasWildcard(spec)) {
      FileInfoW placeholder;
      placeholder.name = spec;
      placeholder.size = -1;
      Keep(placeholder, lineNumber, listFolder);
    } else if (!(options_ & kSpecNoMatchSilent)) {
      bool wildcard = HasWildcard(spec);
      String where = LineText(lineNumber);
      Message(spec.EndsWithCharW(L'\\') ? L"The folder" : L"The file", wildcard ? L" specification" : L"", L" \"",
              spec.TextW(), L"\" ", where.TextW(), wildcard ? L"does not match any files.\r\n" : L"does not exist.\r\n",
              nullptr);
    }
  }
  // Negative results are codes, not sizes, and must not lower the total.
  if (size > 0) total += size;
  for (int i = 0; i < found.count; ++i) Keep(found.At(i), lineNumber, listFolder);
  return true;
}

// The first occurrence of a name wins: a later one is reported and dropped, so the entry keeps the
// line and folder where the name first appeared.
void SpecParser::Keep(FileInfoW& info, int lineNumber, const String& folder) {
  if (!(options_ & kSpecNoDuplicateCheck)) {
    String lower(info.name);
    lower.MakeLowerW();
    if (seen_.Find(lower) != nullptr) {
      Message(L"The file \"", lower.TextW(), L"\" occurs more than once.\r\n", nullptr);
      return;
    }
    seen_.Set(lower, lineNumber);
    seen_.GrowIfCrowded(4.0, 2.5);
  }
  SpecEntry* entry = entries_.AppendDefault();
  entry->info = info;
  entry->line = lineNumber - 1;
  entry->folder = folder;
}

void SpecParser::Sort() {
  bool reversed = (options_ & kSpecSortReversed) != 0;
  // With neither sort bit, or with both, the entries stay in the order found. Time sorts newest
  // first unless reversed, names ascending unless reversed.
  switch (options_ & (kSpecSortByTime | kSpecSortByName)) {
    case kSpecSortByTime:
      entries_.Sort(reversed ? OldestFirst<SpecEntry> : NewestFirst<SpecEntry>);
      break;
    case kSpecSortByName:
      entries_.Sort(reversed ? NameDescending<SpecEntry> : NameAscending<SpecEntry>);
      break;
    default:
      break;
  }
}

void SpecParser::Deliver(Collection<FileInfoW>& list, Collection<int32_t>* lineIndexes, Collection<String>* folders) {
  for (int i = 0; i < entries_.count; ++i) {
    SpecEntry& entry = entries_.At(i);
    // Names are shortened only now, after the sort and the duplicate check have used them as
    // found. One pass fills the three collections, which keeps their additions in step.
    if (options_ & kSpecBareNames) StripFolderW(entry.info.name);
    if (options_ & kSpecNoExtensions) RemoveExtensionW(entry.info.name);
    list.Add(entry.info);
    if (lineIndexes) lineIndexes->Add(entry.line);
    if (folders) folders->Add(entry.folder);
  }
}

}  // namespace

int ParseFileSpecs(const String& specification, Collection<FileInfoW>& list, const wchar_t* defaultFolder,
                   String* errors, Collection<int32_t>* lineIndexes, int64_t* total, uint32_t options,
                   Collection<String>* folders, FileFilterW filter, void* data, const wchar_t* folderPattern) {
  String folder(defaultFolder);
  if (errors != nullptr) {
    if (options & kSpecClearErrors) errors->SetEmpty();
    // A missing default folder is reported but does not end the parsing, since lines may name
    // folders of their own.
    if (folder.LengthW() > 0 && !DirectoryExistsW(folder.TextW())) {
      errors->AppendW(L"The default path \"", folder);
      errors->AppendW(L"\" does not exist.\r\n");
    }
  }
  // Returns before anything is cleared: the list, the line indexes and the total keep what they
  // held.
  if ((options & kSpecBlankIsError) && specification.IsBlankW()) {
    if (errors != nullptr) errors->AppendW(L"No files were specified.\r\n");
    return kSpecNothingSpecified;
  }
  if (!(options & kSpecAppend)) list.Clear();
  if ((options & kSpecClearLineIndexes) && lineIndexes != nullptr) lineIndexes->Clear();
  if (total != nullptr) *total = 0;
  // An empty default becomes the current directory and a relative one is resolved against it.
  // Without this step, relative specifications may end in a message.
  if (!(options & kSpecNoCurrentDirectory)) {
    String current = GetCurrentDirectoryPathW();
    if (folder.LengthW() == 0) {
      folder = current;
    } else {
      MakeAbsolutePathW(folder, current.TextW(), 0);
    }
  }
  SpecParser parser(options, errors, filter, data, folderPattern);
  // Must be set before the first ParseLine, because messages are composed while lines are parsed.
  parser.lineNumbers = CountLines(specification) > 1;
  String rest(specification);
  // Blank and comment lines are counted too, so the numbers match the text as the caller wrote it.
  for (int lineNumber = 1; rest.LengthW() > 0; ++lineNumber) {
    String line = rest.TakeFirstLineW();
    if (!parser.ParseLine(line, lineNumber, folder)) return kSpecAborted;
  }
  parser.Sort();
  parser.Deliver(list, lineIndexes, folders);
  if (total != nullptr) *total = parser.total;
  return kSpecDone;
}

int ParseFileSpecsToNames(const String& specification, Collection<String>& names, const wchar_t* defaultFolder,
                          String* errors, Collection<int32_t>* lineIndexes, int64_t* total, uint32_t options,
                          Collection<String>* folders, FileFilterW filter, void* data, const wchar_t* folderPattern) {
  // Cleared up front, so names is emptied even when the specification turns out to be blank and is
  // refused.
  if (!(options & kSpecAppend)) names.Clear();
  PtrVector<FileInfoW> list;
  // The append option concerns names, not the temporary list, and is therefore taken out before
  // the call.
  int result = ParseFileSpecs(specification, list, defaultFolder, errors, lineIndexes, total, options & ~kSpecAppend,
                              folders, filter, data, folderPattern);
  for (int i = 0; i < list.count; ++i) names.Add(list.At(i).name);
  return result;
}

void SortFileInfosByTime(PtrVector<FileInfoW>& list, bool ascending) {
  list.Sort(ascending ? OldestFirst<FileInfoW> : NewestFirst<FileInfoW>);
}

void SortFileInfosByName(PtrVector<FileInfoW>& list, bool descending) {
  // The flag runs opposite to that of SortFileInfosByTime: true here gives the reverse order.
  list.Sort(descending ? NameDescending<FileInfoW> : NameAscending<FileInfoW>);
}
