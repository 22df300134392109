// Tests of file specifications: names found, messages byte for byte, results, sorting, abort and the side lists.
#include "system/file_spec.h"

#include "core/list.h"
#include "core/platform.h"
#include "system/directories.h"
#include "tests/system/file_entries.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Parses file specifications against a small real tree and compares the entries found, the full
// message text and the result code. Tables hold paths with a placeholder that Fill replaces by the
// scratch folder, so one row serves as input and as expectation. Further tests follow the lists of
// line numbers and folders that run beside the entries, the total size, the sort options, the
// variant that returns names only, and a filter that aborts the parse.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
// Applied to both sides when messages are compared, so that a mismatch prints as plain text. It
// cuts each unit to a char, which is exact only for ASCII.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The tests rely on this tree: a.log with 2 bytes, b.txt with 3 and sub\c.log with 4, together 9.
class FileSpecs : public testing::Test {
protected:
  FileSpecs() : folder_(L"spec") {
    CreateDirectoryTreeW((folder_ / L"sub").c_str());
    TestFolder::Write(folder_ / L"a.log", "12");
    TestFolder::Write(folder_ / L"b.txt", "123");
    TestFolder::Write(folder_ / L"sub\\c.log", "1234");
    lower_ = folder_.Path();
    // The message about a name that occurs twice quotes the path in lower case, so the expectation
    // needs the folder in that form.
    std::transform(lower_.begin(), lower_.end(), lower_.begin(), ::towlower);
  }
  // "<F>" stands for the test's folder, "<f>" for it in lower case.
  std::wstring Fill(const std::wstring& text) const {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 3, L"<F>") == 0 || text.compare(i, 3, L"<f>") == 0) {
        out += text[i + 1] == L'F' ? folder_.Path() : lower_;
        // Two here and one from the loop step over the three characters of the placeholder.
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }
  TestFolder folder_;
  std::wstring lower_;
};

TEST_F(FileSpecs, NamesMessagesAndResults) {
  // Read by the row with %VQ_SPEC_DIR%. The loop below has no ASSERT, so the line that removes the
  // variable is always reached.
  SetEnvironmentVariableW(L"VQ_SPEC_DIR", folder_.Path().c_str());
  struct Row {
    std::wstring spec;
    uint32_t options;
    std::wstring defaultFolder;
    // Compared with a sorted list, so these must be written in sorted order, whatever the order in
    // the specification.
    std::vector<std::wstring> names;
    std::wstring errors;
    int result;
  };
  // A message gives the line only when the specification has several lines and kSpecNoLineNumbers
  // is off. Missing files leave the result at 0; only the blank specification under
  // kSpecBlankIsError gives 3. kSpecListMissing lists a missing plain name but still reports a
  // pattern without matches. In the row with quotes, "a.log" has no folder and takes that of the
  // name before it.
  const Row rows[] = {
      {L"<F>\\a.log\r\n<F>\\missing.txt", 0, L"", {L"<F>\\a.log"},
       L"The file \"<F>\\missing.txt\" on line 2 does not exist.\r\n", 0},
      {L"<F>\\missing.txt", 0, L"", {}, L"The file \"<F>\\missing.txt\" does not exist.\r\n", 0},
      {L"<F>\\a.log\n<F>\\missing.txt", kSpecNoLineNumbers, L"", {L"<F>\\a.log"},
       L"The file \"<F>\\missing.txt\" does not exist.\r\n", 0},
      {L"<F>\\*.none", 0, L"", {}, L"The file specification \"<F>\\*.none\" does not match any files.\r\n", 0},
      {L"<F>\\nodir\\", kSpecFolders, L"", {}, L"The folder \"<F>\\nodir\\\" does not exist.\r\n", 0},
      {L"<F>\\sub\\", kSpecFolders, L"", {L"<F>\\sub"}, L"", 0},
      {L"<F>\\a.log; <F>\\A.LOG", 0, L"", {L"<F>\\a.log"}, L"The file \"<f>\\a.log\" occurs more than once.\r\n", 0},
      {L"<F>\\a.log; <F>\\A.LOG", kSpecNoDuplicateCheck, L"", {L"<F>\\a.log", L"<F>\\a.log"}, L"", 0},
      {L"a.log", kSpecNoCurrentDirectory, L"", {},
       L"The file specification \"a.log\" is not an absolute path.  Please include the drive and directory.\r\n", 0},
      {L"<F>\\gone.txt", kSpecListMissing, L"", {L"<F>\\gone.txt"}, L"", 0},
      {L"<F>\\*.gone", kSpecListMissing, L"", {}, L"The file specification \"<F>\\*.gone\" does not match any files.\r\n",
       0},
      {L"<F>\\missing.txt", kSpecNoMatchSilent, L"", {}, L"", 0},
      {L"<F>\\*.log /s", 0, L"", {L"<F>\\a.log", L"<F>\\sub\\c.log"}, L"", 0},
      {L"*.log;b.txt", 0, L"<F>", {L"<F>\\a.log", L"<F>\\b.txt"}, L"", 0},
      {L"sub\\*.log", 0, L"<F>", {L"<F>\\sub\\c.log"}, L"", 0},
      {L" \r\n ", kSpecBlankIsError, L"", {}, L"No files were specified.\r\n", 3},
      {L"", 0, L"", {}, L"", 0},
      {L"a.log", 0, L"<F>\\nope", {},
       L"The default path \"<F>\\nope\" does not exist.\r\nThe file \"<F>\\nope\\a.log\" does not exist.\r\n", 0},
      {L"<F>\\bad.\\x.txt", 0, L"", {}, L"The specification \"<F>\\bad.\\x.txt\" is illegal syntax.\r\n", 0},
      {L"; a comment\r\n<F>\\a.log", kSpecComments, L"", {L"<F>\\a.log"}, L"", 0},
      {L"%VQ_SPEC_DIR%\\b.txt", 0, L"", {L"<F>\\b.txt"}, L"", 0},
      {L"<F>\\\"b.txt\"; \"a.log\"", 0, L"", {L"<F>\\a.log", L"<F>\\b.txt"}, L"", 0},
      {L"<F>\\*.log /s", kSpecBareNames | kSpecNoExtensions, L"", {L"a", L"c"}, L"", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    PtrVector<FileInfoW> list;
    // Starts with text that kSpecClearErrors must drop; without that, "old " would stand in front
    // of every message compared below.
    String errors(L"old ");
    int64_t total = -7;
    std::wstring defaultFolder = Fill(rows[i].defaultFolder);
    int result = ParseFileSpecs(String(Fill(rows[i].spec).c_str()), list, defaultFolder.c_str(), &errors, nullptr,
                                &total, rows[i].options | kSpecClearErrors, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(result, rows[i].result) << "row " << i;
    std::vector<std::wstring> names = SortedNames(list);
    std::vector<std::wstring> expected;
    for (const std::wstring& name : rows[i].names) expected.push_back(Fill(name));
    EXPECT_EQ(names, expected) << "row " << i;
    EXPECT_EQ(Narrow(Wide(errors)), Narrow(Fill(rows[i].errors))) << "row " << i;
  }
  SetEnvironmentVariableW(L"VQ_SPEC_DIR", nullptr);
}

TEST_F(FileSpecs, SideListsSortingAndFolderPattern) {
  FileStamp old;
  old.year = 2001;
  old.month = 1;
  old.day = 1;
  old.hour = 0;
  FILETIME ft;
  ASSERT_TRUE(old.ToFileTime(ft));
  // SetFileTime needs a handle opened for writing. Only the write time is passed, which makes
  // b.txt clearly the oldest of the three.
  HANDLE file = CreateFileW((folder_ / L"b.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetFileTime(file, nullptr, nullptr, &ft);
  CloseHandle(file);
  // a.log stands alone on the first line, while b.txt and c.log share the second.
  String spec(Fill(L"<F>\\a.log\r\n<F>\\b.txt;<F>\\sub\\c.log").c_str());
  struct Row {
    uint32_t options;
    std::vector<std::wstring> order;
  };
  // By time only the place of b.txt is certain, since the other two were written moments apart.
  // Those rows therefore list no full order.
  const Row rows[] = {
      {kSpecSortByName, {L"<F>\\a.log", L"<F>\\b.txt", L"<F>\\sub\\c.log"}},
      {kSpecSortByName | kSpecSortReversed, {L"<F>\\sub\\c.log", L"<F>\\b.txt", L"<F>\\a.log"}},
      {kSpecSortByTime | kSpecSortReversed, {L"<F>\\b.txt"}},  // the oldest first
      {kSpecSortByTime, {}},
      {kSpecSortByTime | kSpecSortByName, {L"<F>\\a.log", L"<F>\\b.txt", L"<F>\\sub\\c.log"}},  // no sort
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    PtrVector<FileInfoW> list;
    List<int32_t> lines;
    List<String> folders;
    int64_t total = 0;
    ASSERT_EQ(ParseFileSpecs(spec, list, L"", nullptr, &lines, &total, rows[i].options, &folders, nullptr, nullptr,
                             nullptr),
              0)
        << "row " << i;
    ASSERT_EQ(list.count, 3) << "row " << i;
    EXPECT_EQ(total, 9) << "row " << i;
    for (size_t k = 0; k < rows[i].order.size(); ++k) {
      EXPECT_EQ(Wide(list.At(static_cast<int>(k)).name), Fill(rows[i].order[k])) << "row " << i << " entry " << k;
    }
    if (rows[i].options == (kSpecSortByTime | kSpecSortReversed) || rows[i].options == kSpecSortByTime) {
      // Newest first puts b.txt at index 2, reversed puts it at 0.
      int last = rows[i].options == kSpecSortByTime ? 2 : 0;
      EXPECT_EQ(Wide(list.At(last).name), Fill(L"<F>\\b.txt")) << "row " << i;
    }
    // Each entry keeps its own line and folder through the sort.
    Iterator it;
    int k = 0;
    for (int32_t* line = lines.Begin(it); line != nullptr; line = lines.Next(it), ++k) {
      bool first = Wide(list.At(k).name) == Fill(L"<F>\\a.log");
      EXPECT_EQ(*line, first ? 0 : 1) << "row " << i << " entry " << k;
    }
    // The loop stops at the end of the list and would pass with entries missing, so the counts are
    // checked as well.
    EXPECT_EQ(lines.count, 3);
    EXPECT_EQ(folders.count, 3);
  }
  PtrVector<FileInfoW> list;
  List<String> folders;
  String sub(Fill(L"<F>\\sub").c_str());
  // The specification names a folder without a pattern; the last argument supplies one, and the
  // files inside are found.
  ASSERT_EQ(ParseFileSpecs(sub, list, L"", nullptr, nullptr, nullptr, 0, &folders, nullptr, nullptr, L"*.*"), 0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(Wide(list.At(0).name), Fill(L"<F>\\sub\\c.log"));
  EXPECT_EQ(Wide(*folders.First()), Fill(L"<F>\\sub"));

  List<String> names;
  // An entry from before the call must be gone afterwards, which the count of 1 confirms.
  names.Add(String(L"dropped"));
  EXPECT_EQ(ParseFileSpecsToNames(String(Fill(L"<F>\\*.log").c_str()), names, L"", nullptr, nullptr, nullptr, 0,
                                  nullptr, nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(names.count, 1);
  EXPECT_EQ(Wide(*names.First()), Fill(L"<F>\\a.log"));
}

// Stops the search at the first entry offered. The parse must then return kSpecAborted and set
// 1235 (ERROR_REQUEST_ABORTED).
int AbortOnFirst(const FileInfoW&, const String&, void*) { return kFilterAbort; }

TEST_F(FileSpecs, AbortAndDirectSorts) {
  PtrVector<FileInfoW> list;
  SetLastError(0);
  EXPECT_EQ(ParseFileSpecs(String(Fill(L"<F>\\*.*").c_str()), list, L"", nullptr, nullptr, nullptr, 0, nullptr,
                           AbortOnFirst, nullptr, nullptr),
            kSpecAborted);
  EXPECT_EQ(GetLastError(), 1235u);
  FileInfoW a, b;
  // In plain character order "B.txt" would come before "a.txt", so finding a.txt first shows that
  // the sort ignores case.
  a.name = String(L"B.txt");
  b.name = String(L"a.txt");
  a.lastWrite.year = 2020;
  a.lastWrite.month = 1;
  a.lastWrite.day = 2;
  a.lastWrite.hour = 0;
  b.lastWrite = a.lastWrite;
  // One day older than the other entry, so that sorting by time, reversed, puts a.txt first.
  b.lastWrite.day = 1;
  // The checks of index 0 below need a list of just these two, so the aborted parse must have left
  // no entries in it.
  list.Add(a);
  list.Add(b);
  SortFileInfosByName(list, false);
  EXPECT_EQ(Wide(list.At(0).name), L"a.txt");
  SortFileInfosByName(list, true);
  EXPECT_EQ(Wide(list.At(0).name), L"B.txt");
  SortFileInfosByTime(list, true);
  EXPECT_EQ(Wide(list.At(0).name), L"a.txt");
  SortFileInfosByTime(list, false);
  EXPECT_EQ(Wide(list.At(0).name), L"B.txt");
}

}  // namespace
