// Tests of FileInfoW, Finder and FindFiles, FileStamp ordering and the local-time conversions of file times.
#include "system/file_find.h"

#include "core/platform.h"
#include "system/directories.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/ptr_vector.h"

namespace {

// Searches a small tree of real files and checks which entries come back, their total size and how
// filters steer the search. FindTest builds the tree anew for each test that uses it. The stamp
// tests need no files: they compare, format and convert stamps made by Stamp. The last two tests
// depend on the environment the process was started with and skip themselves without it.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The order in which a folder lists its entries is not fixed, so the names are sorted and the
// expected lists are written in ascending order.
std::vector<std::wstring> Names(PtrVector<FileInfoW>& list) {
  std::vector<std::wstring> out;
  for (int i = 0; i < list.count; ++i) out.push_back(Wide(list.At(i).name));
  std::sort(out.begin(), out.end());
  return out;
}

class FindTest : public testing::Test {
protected:
  FindTest() : folder_(L"find") {
    CreateDirectoryTreeW((folder_ / L"sub\\deeper").c_str());
    // The files hold 2, 3, 1, 4 and 5 bytes, so a total tells which files were counted: the three
    // logs give 2 + 4 + 5 = 11, and the top level gives 2 + 3 + 1 = 6.
    TestFolder::Write(folder_ / L"a.log", "12");
    TestFolder::Write(folder_ / L"b.txt", "123");
    TestFolder::Write(folder_ / L"desktop.ini", "x");
    TestFolder::Write(folder_ / L"sub\\c.log", "1234");
    TestFolder::Write(folder_ / L"sub\\deeper\\d.log", "12345");
  }
  std::wstring At(const wchar_t* name) { return folder_ / name; }
  TestFolder folder_;
};

TEST_F(FindTest, FindFilesOptions) {
  struct Row {
    std::wstring pattern;
    uint32_t options;
    int64_t total;
    std::vector<std::wstring> names;
  };
  // The total sums file sizes, so folders in the list add nothing to it. A " /S" at the end of the
  // pattern works like kFindRecursive, and skipping the shell files takes off the one byte of
  // desktop.ini, 6 - 1 = 5.
  const Row rows[] = {
      {At(L"*.log"), 0, 2, {At(L"a.log")}},
      {At(L"*.log"), kFindBareNames, 2, {L"a.log"}},
      {At(L"*.log"), kFindRecursive, 11, {At(L"a.log"), At(L"sub\\c.log"), At(L"sub\\deeper\\d.log")}},
      {At(L"*.log /S"), 0, 11, {At(L"a.log"), At(L"sub\\c.log"), At(L"sub\\deeper\\d.log")}},
      {At(L"*"), 0, 6, {At(L"a.log"), At(L"b.txt"), At(L"desktop.ini")}},
      {At(L"*"), kFindSkipShellFiles, 5, {At(L"a.log"), At(L"b.txt")}},
      {At(L"*"), kFindFolders, 6, {At(L"a.log"), At(L"b.txt"), At(L"desktop.ini"), At(L"sub")}},
      {At(L"*"), kFindOnlyFolders | kFindRecursive, 0, {At(L"sub"), At(L"sub\\deeper")}},
      {At(L"sub\\..\\b.txt"), 0, 3, {At(L"b.txt")}},
      {At(L"none*"), 0, 0, {}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    PtrVector<FileInfoW> list;
    list.Add(FileInfoW());  // emptied first without kFindAppend
    EXPECT_EQ(FindFiles(rows[i].pattern.c_str(), list, rows[i].options | kFindNoMessages, nullptr, nullptr),
              rows[i].total)
        << "row " << i;
    EXPECT_EQ(Names(list), rows[i].names) << "row " << i;
  }
  PtrVector<FileInfoW> list;
  FindFiles(At(L"a.log").c_str(), list, 0, nullptr, nullptr);
  // The first search left one entry in the list; with kFindAppend it stays and the second is added
  // to it.
  FindFiles(At(L"b.txt").c_str(), list, kFindAppend, nullptr, nullptr);
  EXPECT_EQ(list.count, 2);
}

int SkipTxt(const FileInfoW& entry, const String&, void* data) {
  // Counts the calls and not the kept entries, through the pointer handed to FindFiles.
  ++*static_cast<int*>(data);
  return entry.name.EndsWithW(L".txt") ? kFilterSkip : kFilterKeep;
}
int AbortAtOnce(const FileInfoW&, const String&, void*) { return kFilterAbort; }
// The pointer is volatile so that the compiler keeps the write, which then raises an access
// violation inside the callback.
int Crash(const FileInfoW&, const String&, void*) {
  *static_cast<volatile int*>(nullptr) = 0;
  return kFilterKeep;
}

TEST_F(FindTest, FiltersSkipAbortAndFault) {
  PtrVector<FileInfoW> list;
  int calls = 0;
  // Skipped entries do not count towards the total either: the 3 bytes of b.txt are missing from
  // the 6.
  EXPECT_EQ(FindFiles(At(L"*.*").c_str(), list, 0, SkipTxt, &calls), 6 - 3);
  EXPECT_EQ(calls, 4);  // the folder "sub" too, though the search then drops it
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{At(L"a.log"), At(L"desktop.ini")}));
  SetLastError(0);
  // An abort gives -2, which sets it apart from a search that finds nothing and returns 0.
  EXPECT_EQ(FindFiles(At(L"*.*").c_str(), list, kFindRecursive, AbortAtOnce, nullptr), -2);
  EXPECT_EQ(GetLastError(), 1235u);
  Finder finder;
  finder.SetCallback(Crash, nullptr);
  // The fault does not leave the search: the finder turns it into false, and the next step gives
  // false too.
  EXPECT_FALSE(finder.FindFirstW(At(L"*").c_str(), nullptr));
  EXPECT_FALSE(finder.FindNext(nullptr));
}

TEST_F(FindTest, ReadEntries) {
  FileInfoW info;
  // A pattern reads an entry that matches it. Just one log lies at the top level, so the expected
  // name does not depend on the search order.
  ASSERT_TRUE(info.ReadW(At(L"*.log").c_str(), kTimeUtc));
  EXPECT_EQ(Wide(info.name), L"a.log");
  EXPECT_EQ(info.size, 2);
  EXPECT_FALSE(info.IsFolder());
  EXPECT_TRUE(info.lastWrite.HasDate());
  // A closing backslash is accepted on a folder's path.
  EXPECT_TRUE(info.ReadW((At(L"sub") + L"\\").c_str(), kTimeLocal));
  EXPECT_TRUE(info.IsFolder());
  EXPECT_FALSE(info.ReadW(At(L"none.txt").c_str(), kTimeUtc));
  Finder finder;
  int seen = 0;
  // FindFirstW has already filled info, so the body runs before FindNext is called. The three
  // files and "sub" make 4, as the dot entries are left out.
  for (bool found = finder.FindFirstW(At(L"*").c_str(), &info); found; found = finder.FindNext(&info)) {
    EXPECT_NE(Wide(info.name), L".");
    EXPECT_NE(Wide(info.name), L"..");
    ++seen;
  }
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(Wide(finder.FolderW()), folder_.Path());
}

FileStamp Stamp(int year, int month, int day, int hour, int minute, int second) {
  FileStamp s;
  s.year = year;
  s.month = month;
  s.day = day;
  s.hour = hour;
  s.minute = minute;
  s.second = second;
  return s;
}

TEST(FileStamps, CompareAndFormat) {
  // A zero date means that the stamp has no date, and hour -1 that it has no time; Stamp passes
  // such values on unchecked.
  FileStamp noDate = Stamp(0, 0, 0, 10, 0, 0);
  FileStamp noTime = Stamp(2020, 5, 6, -1, 0, 0);
  FileStamp unset;
  struct Row {
    FileStamp a, b;
    int order;
  };
  // One second of difference counts as equal and two seconds do not. A missing part sorts last: a
  // stamp without a date comes after a dated one, and one without a time comes after 01:00 of the
  // same day.
  const Row rows[] = {
      {Stamp(2020, 5, 6, 10, 0, 0), Stamp(2020, 5, 6, 10, 0, 1), 0},
      {Stamp(2020, 5, 6, 10, 0, 0), Stamp(2020, 5, 6, 10, 0, 2), -1},
      {Stamp(2020, 5, 6, 10, 0, 2), Stamp(2020, 5, 6, 10, 0, 0), 1},
      {Stamp(2020, 5, 6, 23, 59, 59), Stamp(2020, 5, 7, 0, 0, 0), -1},
      {Stamp(2019, 12, 31, 0, 0, 0), Stamp(2020, 1, 1, 0, 0, 0), -1},
      {Stamp(2020, 2, 1, 0, 0, 0), Stamp(2020, 1, 9, 0, 0, 0), 1},
      {Stamp(2020, 5, 6, 10, 0, 0), noDate, -1},
      {noDate, Stamp(2020, 5, 6, 10, 0, 0), 1},
      {noTime, Stamp(2020, 5, 6, 1, 0, 0), 1},
      {Stamp(2020, 5, 6, 1, 0, 0), noTime, -1},
      {noTime, noTime, 0},
      {unset, unset, 0},
  };
  // The tests rely on the sign of Compare and not on its size.
  auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(sign(rows[i].a.Compare(rows[i].b)), rows[i].order) << "row " << i;
  }
  String text;
  Stamp(2021, 3, 4, 5, 6, 7).Format(text);
  EXPECT_EQ(std::string(text.TextA(), text.Length()), "2021/03/04 05:06:07");
  DateTime date;
  noTime.ToDateTime(date);
  // Without a time the conversion gives 0, even though the date itself is valid.
  EXPECT_EQ(date.julian, 0);
  Stamp(2000, 1, 1, 0, 0, 0).ToDateTime(date);
  // Julian days begin at noon, so midnight of 2000-01-01 is 2451544.5, and the day number keeps
  // the whole part.
  EXPECT_EQ(date.julian, 2451544);
  FILETIME ft;
  // FILETIME counts from the start of 1601, so a date in 1600 has no value in it.
  EXPECT_FALSE(Stamp(1600, 1, 1, 0, 0, 0).ToFileTime(ft));
  EXPECT_FALSE(noTime.ToFileTime(ft));
}

bool ZoneIs(const char* zone) {
  char value[64] = "";
  DWORD n = GetEnvironmentVariableA("TZ", value, sizeof(value));
  // For a buffer that is too small the call returns the size it needs, so n has to be below the
  // buffer's size before value may be read.
  return n > 0 && n < sizeof(value) && std::string(value) == zone;
}

// Runs only under TZ=Europe/Berlin (tests/system/CMakeLists.txt): each date takes the
// offset in force on it, whatever the date of the run.
TEST(FileTimeBerlin, LocalTimeAcrossDaylightSaving) {
  if (!ZoneIs("Europe/Berlin")) GTEST_SKIP() << "runs with TZ=Europe/Berlin";
  struct Row {
    FileStamp local;
    int utcHour;
  };
  // Berlin is one hour ahead of UTC in winter and two in summer, so noon becomes 11 or 10. In 2021
  // the clocks changed on 28 March and 31 October, and the rows stand on both sides of each
  // change.
  const Row rows[] = {
      {Stamp(2021, 1, 15, 12, 0, 0), 11},
      {Stamp(2021, 7, 15, 12, 0, 0), 10},
      {Stamp(2021, 3, 27, 12, 0, 0), 11},  // the day before summer time
      {Stamp(2021, 3, 29, 12, 0, 0), 10},
      {Stamp(2021, 10, 30, 12, 0, 0), 10},
      {Stamp(2021, 11, 1, 12, 0, 0), 11},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    FILETIME local, utc, back;
    ASSERT_TRUE(rows[i].local.ToFileTime(local)) << "row " << i;
    ASSERT_TRUE(FileTimeLocalToUtc(local, utc)) << "row " << i;
    FileStamp asUtc;
    ASSERT_TRUE(asUtc.SetFromFileTime(utc)) << "row " << i;
    EXPECT_EQ(asUtc.hour, rows[i].utcHour) << "row " << i;
    // Starting from noon, a shift of one or two hours cannot cross midnight, so the day has to
    // stay.
    EXPECT_EQ(asUtc.day, rows[i].local.day) << "row " << i;
    ASSERT_TRUE(FileTimeUtcToLocal(utc, back)) << "row " << i;
    // Going there and back must give the same value to the last tick, which Compare with its
    // tolerance would not show.
    EXPECT_EQ(CompareFileTime(&back, &local), 0) << "row " << i;
    FileStamp viaLocal;
    ASSERT_TRUE(viaLocal.SetFromFileTimeLocal(utc)) << "row " << i;
    EXPECT_EQ(viaLocal.Compare(rows[i].local), 0) << "row " << i;
  }
}

// Runs only in the test that first makes, from the host, a tree with Unix symbolic links
// in it (tests/system/CMakeLists.txt): Wine reports them as folders marked
// FILE_ATTRIBUTE_REPARSE_POINT and cannot make links of its own.
TEST(FileLinks, SearchesAndDeletionsStayInsideTheTree) {
  char marker[8] = "";
  if (GetEnvironmentVariableA("VQ_LINK_TREE", marker, sizeof(marker)) == 0) GTEST_SKIP() << "runs with VQ_LINK_TREE";
  const std::wstring tree = L"C:\\vq-links\\tree";
  const std::wstring outside = L"C:\\vq-links\\outside\\keep.log";
  // If this file were missing from the start, its survival at the end would prove nothing.
  ASSERT_TRUE(TestFolder::Exists(outside));
  ASSERT_NE(GetFileAttributesW((tree + L"\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  PtrVector<FileInfoW> list;
  // real\loop points back at the tree: entering it would recurse until the paths overflow.
  EXPECT_EQ(FindFiles((tree + L"\\*.log").c_str(), list, kFindRecursive, nullptr, nullptr), 2);
  // The 2 bytes and the single name belong to real\a.log; keep.log, which lies outside the tree,
  // must not appear.
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{tree + L"\\real\\a.log"}));
  // The deletion has to remove a link as an entry of its own, since going through it would delete
  // files outside the tree.
  DeleteDirectoryTreeW(tree.c_str(), 0);
  EXPECT_TRUE(TestFolder::Exists(outside));
  EXPECT_FALSE(TestFolder::Exists(tree + L"\\real\\a.log"));
}

}  // namespace
