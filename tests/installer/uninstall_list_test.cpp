// Tests of the uninstall list: the lines and marks of each entry type, the folder set that
// lists a folder once in any letter case, the reset, and which file kinds go at uninstall.
#include "installer/uninstall_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "system/paths.h"

namespace {

std::string Narrow(const String& s) { return std::string(s.TextA(), s.Length()); }

class UninstallListTest : public ::testing::Test {
protected:
  void SetUp() override { ResetUninstallList(); }
  void TearDown() override { ResetUninstallList(); }
};

struct EntryRow {
  const wchar_t* path;
  int type;
  bool added;
  const char* line;  // what the list holds afterwards
};

// Each row runs on an empty list, through the W form and, with the ASCII paths, the A form.
const EntryRow kEntryRows[] = {
    {L"C:\\Tidewater\\notes.exe", kUninstallFile, true, "C:\\Tidewater\\notes.exe\r\n"},
    {L"C:\\Tidewater\\Data", kUninstallFolder, true, "~C:\\Tidewater\\Data\r\n"},
    {L"\\HKCU\\Software\\Tidewater\\Level", kUninstallRegistryValue, true, "!\\HKCU\\Software\\Tidewater\\Level\r\n"},
    {L"\\HKLM\\Software\\Tidewater", kUninstallRegistryKey, true, "^\\HKLM\\Software\\Tidewater\r\n"},
    {L"\\HKLM\\Software\\Tidewater", kUninstallRegistryKey64, true, "*\\HKLM\\Software\\Tidewater\r\n"},
    {L"C:\\Tidewater\\a.dll", 7, true, "C:\\Tidewater\\a.dll\r\n"},
    {L"C:\\Tidewater\\a.dll", -1, true, "C:\\Tidewater\\a.dll\r\n"},
    {L"C:\\a", kUninstallFile, true, "C:\\a\r\n"},
    {L"C:\\", kUninstallFolder, false, ""},
    {L"C:\\", kUninstallFile, false, ""},
    {L"abc", kUninstallRegistryKey, false, ""},
    {L"", kUninstallFile, false, ""},
    {L"C:\\Tide\r\n^\\HKLM\\Software", kUninstallFile, false, ""},
    {L"C:\\Tide\nwater", kUninstallFolder, false, ""},
    // A name no ANSI code page holds goes in UTF-8 behind the bar.
    {L"C:\\\U00010348.txt", kUninstallFile, true, "|C:\\\xF0\x90\x8D\x88.txt\r\n"},
};

TEST_F(UninstallListTest, EachTypeGivesItsLine) {
  for (size_t i = 0; i < std::size(kEntryRows); ++i) {
    const EntryRow& row = kEntryRows[i];
    String wide(row.path);
    ResetUninstallList();
    EXPECT_EQ(AddUninstallEntryW(wide, row.type), row.added) << "row " << i;
    EXPECT_EQ(Narrow(UninstallList), row.line) << "row " << i;
    if (!wide.IsAsciiW()) continue;
    String narrow;
    narrow.SetNarrowedW(wide);
    ResetUninstallList();
    EXPECT_EQ(AddUninstallEntryA(narrow, row.type), row.added) << "A, row " << i;
    EXPECT_EQ(Narrow(UninstallList), row.line) << "A, row " << i;
  }
}

TEST_F(UninstallListTest, EntriesFollowEachOther) {
  EXPECT_TRUE(AddUninstallEntryA("C:\\T\\one.txt", kUninstallFile));
  EXPECT_TRUE(AddUninstallEntryA("C:\\T", kUninstallFolder));
  EXPECT_TRUE(AddUninstallEntryA("C:\\T\\one.txt", kUninstallFile));
  EXPECT_EQ(Narrow(UninstallList), "C:\\T\\one.txt\r\n~C:\\T\r\nC:\\T\\one.txt\r\n");
}

// The folder set compares UTF-16 paths lower-cased, beyond ASCII too, and whatever form
// (code page or bar) the narrow path took.
TEST_F(UninstallListTest, FolderIsListedOnceInAnyCase) {
  EXPECT_TRUE(AddUninstallEntryW(String(L"C:\\Donn\u00e9es\\\u00c4rger"), kUninstallFolder));
  EXPECT_FALSE(AddUninstallEntryW(String(L"c:\\DONN\u00c9ES\\\u00e4RGER"), kUninstallFolder));
  EXPECT_TRUE(AddUninstallEntryW(String(L"C:\\Donn\u00e9es"), kUninstallFolder));
  EXPECT_TRUE(AddUninstallEntryW(String(L"C:\\\U00010348"), kUninstallFolder));
  EXPECT_FALSE(AddUninstallEntryA(String("|c:\\\xF0\x90\x8D\x88"), kUninstallFolder));
  EXPECT_EQ(UninstallFolderSet.count, 3);
  // A file of the same path is no folder: it is listed whatever the set holds.
  EXPECT_TRUE(AddUninstallEntryW(String(L"C:\\Donn\u00e9es"), kUninstallFile));

  // The lines keep the first spelling of each folder, in the narrow form of that spelling.
  std::string expected;
  const std::pair<const char*, const wchar_t*> lines[] = {{"~", L"C:\\Donn\u00e9es\\\u00c4rger"},
                                                          {"~", L"C:\\Donn\u00e9es"},
                                                          {"~", L"C:\\\U00010348"},
                                                          {"", L"C:\\Donn\u00e9es"}};
  for (const auto& [mark, path] : lines) {
    String narrow;
    ASSERT_TRUE(ToNarrowPath(String(path), narrow, 0));
    expected += mark + Narrow(narrow) + "\r\n";
  }
  EXPECT_EQ(Narrow(UninstallList), expected);
}

// Far more folders than buckets: each is still found again.
TEST_F(UninstallListTest, ManyFoldersStayDistinct) {
  for (int i = 0; i < 600; ++i)
    ASSERT_TRUE(AddUninstallEntryA(String::FromFormatA("C:\\P\\Folder%d", i), kUninstallFolder)) << i;
  for (int i = 0; i < 600; ++i)
    ASSERT_FALSE(AddUninstallEntryA(String::FromFormatA("c:\\p\\FOLDER%d", i), kUninstallFolder)) << i;
  EXPECT_EQ(UninstallFolderSet.count, 600);
}

TEST_F(UninstallListTest, ResetEmptiesListAndFolderSet) {
  AddUninstallEntryA("C:\\T\\one.txt", kUninstallFile);
  AddUninstallEntryA("C:\\T", kUninstallFolder);
  ResetUninstallList();
  EXPECT_EQ(UninstallList.Length(), 0);
  EXPECT_EQ(UninstallFolderSet.count, 0);
  EXPECT_EQ(UninstallFolderSet.BucketCount(), 40);
  EXPECT_TRUE(AddUninstallEntryA("C:\\T", kUninstallFolder));
  EXPECT_EQ(Narrow(UninstallList), "~C:\\T\r\n");
}

TEST(UninstallFileKinds, RemovedAtUninstall) {
  struct Row {
    int kind;
    bool fixedDrive, removableDrive;
  };
  const Row rows[] = {{0, true, true},   {1, false, true},  {2, false, false}, {3, false, false},
                      {4, false, false}, {5, true, true},   {6, false, false}, {7, false, false},
                      {8, false, false}, {9, true, true},   {10, true, true},  {11, true, true},
                      {12, true, true},  {13, false, false}, {-1, false, false}};
  for (const Row& row : rows) {
    EXPECT_EQ(IsRemovedAtUninstall(row.kind, false), row.fixedDrive) << "kind " << row.kind;
    EXPECT_EQ(IsRemovedAtUninstall(row.kind, true), row.removableDrive) << "kind " << row.kind;
  }
}

}  // namespace
