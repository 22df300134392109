// Tests of the 8-bit path forms of the file operations, folders and file streams: ANSI names and '|' UTF-8 names reach the same files as their UTF-16 forms.
#include "system/directories.h"
#include "system/file_find.h"
#include "system/file_ops.h"
#include "system/file_stream.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Ascii(const std::wstring& s) { return std::string(s.begin(), s.end()); }
std::string Text(const String& s) { return std::string(s.TextA(), s.Length()); }

// One name per form of 8-bit path text, with the UTF-16 name it must reach.
struct NameRow {
  const char* narrow;   // after the test folder's ASCII path and '\'
  const wchar_t* wide;  // the same name in UTF-16
  bool barred;          // the whole path carries the UTF-8 bar
  const char* utf8;     // the name in UTF-8
  bool ascii;           // the name is ASCII
};
const NameRow kNames[] = {
    {"plain", L"plain", false, "plain", true},
    {"caf\xe9", L"caf\u00e9", false, "caf\xc3\xa9", false},                   // in code page 1252
    {"\xd0\x96\xd0\xb8", L"\u0416\u0438", true, "\xd0\x96\xd0\xb8", false},  // Cyrillic: only as UTF-8
};

class NarrowForms : public testing::Test {
protected:
  NarrowForms() : folder_(L"narrow") {}
  void SetUp() override { ASSERT_EQ(GetACP(), 1252u); }
  std::string Narrow(const NameRow& row, const char* suffix) const {
    return (row.barred ? "|" : "") + Ascii(folder_.Path()) + "\\" + row.narrow + suffix;
  }
  std::wstring Wide(const NameRow& row, const wchar_t* suffix) const { return folder_ / row.wide + suffix; }
  TestFolder folder_;
};

TEST_F(NarrowForms, FileOperationsReachTheSameFiles) {
  for (const NameRow& row : kNames) {
    std::string file = Narrow(row, ".txt");
    std::wstring wide = Wide(row, L".txt");
    SCOPED_TRACE(row.narrow);
    EXPECT_EQ(WriteStringToFileA(file.c_str(), String("one")), kFileOk);
    EXPECT_EQ(TestFolder::Read(wide), "one");
    EXPECT_EQ(WriteDataToFileA(file.c_str(), "two", 3), kFileOk);
    EXPECT_TRUE(FileExistsA(file.c_str()));
    String read;
    EXPECT_EQ(ReadFileToString(file.c_str(), read), kFileOk);
    EXPECT_EQ(Text(read), "two");
    EXPECT_TRUE(FileEqualsBytesA(file.c_str(), "two", 3));
    EXPECT_TRUE(AppendToFileA(file.c_str(), String("+"), 0, 0, nullptr));
    EXPECT_EQ(TestFolder::Read(wide), "two+");
    EXPECT_TRUE(SetFileAttributeFlagA(file.c_str(), FILE_ATTRIBUTE_READONLY, true));
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(SetAttributeBitsA(file.c_str(), 0, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    FileStamp stamp, wideStamp;
    EXPECT_TRUE(GetWriteStampA(file.c_str(), stamp, 1));
    EXPECT_TRUE(GetWriteStampW(wide.c_str(), wideStamp, 1));
    EXPECT_EQ(stamp.Compare(wideStamp), 0);
    std::string copy = Narrow(row, " copy.txt");
    std::string moved = Narrow(row, " moved.txt");
    EXPECT_TRUE(CopyFileWithOptionsA(file.c_str(), copy.c_str(), 0));
    EXPECT_EQ(TestFolder::Read(Wide(row, L" copy.txt")), "two+");
    EXPECT_TRUE(MoveFileWithOptionsA(copy.c_str(), moved.c_str(), 0));
    EXPECT_FALSE(TestFolder::Exists(Wide(row, L" copy.txt")));
    EXPECT_TRUE(DeleteFileWithOptionsA(moved.c_str(), 0));
    EXPECT_FALSE(TestFolder::Exists(Wide(row, L" moved.txt")));
    EXPECT_TRUE(DeleteFileWithOptionsA(file.c_str(), 0));
    EXPECT_FALSE(FileExistsA(file.c_str()));
  }
  // A bar with nothing after it names nothing.
  EXPECT_FALSE(AppendToFileA("|", String("x"), 0, 0, nullptr));
  EXPECT_FALSE(FileExistsA(nullptr));
}

TEST_F(NarrowForms, FoldersAndTheCurrentDirectory) {
  String saved = GetCurrentDirectoryPathW();
  for (const NameRow& row : kNames) {
    SCOPED_TRACE(row.narrow);
    std::string tree = Narrow(row, "\\a\\b");
    EXPECT_TRUE(CreateDirectoryTreeA(tree.c_str()));
    EXPECT_TRUE(DirectoryExistsW(Wide(row, L"\\a\\b").c_str()));
    EXPECT_TRUE(CreateFolderOfFileA(Narrow(row, "\\c\\file.txt").c_str()));
    EXPECT_TRUE(DirectoryExistsW(Wide(row, L"\\c").c_str()));
    std::string folder = Narrow(row, "");
    EXPECT_TRUE(SetCurrentDirectoryPathA(folder.c_str()));
    // The current directory comes back ASCII as it is and anything else under the bar.
    std::string expected = (row.ascii ? "" : "|") + Ascii(folder_.Path()) + "\\" + row.utf8;
    EXPECT_EQ(Text(GetCurrentDirectoryPathA()), expected);
    EXPECT_TRUE(SetCurrentDirectoryPath(saved.TextW()));
    EXPECT_TRUE(RemoveEmptyDirectoryA(tree.c_str(), 0));
    EXPECT_FALSE(TestFolder::Exists(Wide(row, L"\\a\\b")));
  }
  EXPECT_FALSE(SetCurrentDirectoryPathA("  "));
}

TEST_F(NarrowForms, StreamsAndTemporaryNames) {
  for (const NameRow& row : kNames) {
    SCOPED_TRACE(row.narrow);
    std::string file = Narrow(row, ".bin");
    FileStream stream;
    ASSERT_EQ(stream.Open(file.c_str(), kOpenCreateAlways), kFileOk);
    EXPECT_TRUE(stream.Write("abc", 3));
    // The 8-bit final path is ASCII-only text: the ANSI name too goes under the bar.
    String final = stream.GetFinalPathA(0);
    EXPECT_EQ(final.StartsWithCharA('|'), !row.ascii);
    stream.Close();
    EXPECT_EQ(TestFolder::Read(Wide(row, L".bin")), "abc");
    std::wstring wide = Wide(row, L".bin");
    ASSERT_EQ(stream.Open(wide.c_str(), kOpenExisting | kOpenWideName), kFileOk);
    stream.Close();

    std::string folder = Narrow(row, " temp");
    ASSERT_TRUE(CreateDirectoryTreeA(folder.c_str()));
    String name = CreateTempFileNameA(folder.c_str(), "dat", kTempNoFallback);
    ASSERT_GT(name.Length(), 0);
    EXPECT_EQ(name.StartsWithCharA('|'), !row.ascii);
    EXPECT_TRUE(FileExistsA(name.TextA()));
    EXPECT_TRUE(Text(name).size() > 4 && Text(name).substr(Text(name).size() - 4) == ".dat");
  }
}

struct SeenByFilter {
  std::set<std::string> names;
  std::string folder;
};

int SkipTheAnsiName(const FileInfoW& entry, const String& folder, void* data) {
  auto* seen = static_cast<SeenByFilter*>(data);
  seen->names.insert(Text(entry.name));
  seen->folder = Text(folder);
  return Text(entry.name) == "caf\xe9.txt" ? kFilterSkip : kFilterKeep;
}

// Names come back in the Finder's code page where it holds them, else under the bar;
// the 8-bit filter sees them so, with the 8-bit folder.
TEST_F(NarrowForms, SearchesGiveEightBitNames) {
  for (const NameRow& row : kNames) ASSERT_TRUE(TestFolder::Write(Wide(row, L".txt"), "x"));
  std::string pattern = "|" + Ascii(folder_.Path()) + "\\*.txt";
  struct Row {
    int codePage;
    std::set<std::string> names;
  };
  const Row rows[] = {
      {0, {"plain.txt", "caf\xe9.txt", "|\xd0\x96\xd0\xb8.txt"}},
      {1251, {"plain.txt", "|caf\xc3\xa9.txt", "\xc6\xe8.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.codePage);
    Finder finder;
    finder.codePage = row.codePage;
    std::set<std::string> names;
    FileInfoW entry;
    for (bool found = finder.FindFirstA(pattern.c_str(), &entry); found; found = finder.FindNext(&entry))
      names.insert(Text(entry.name));
    EXPECT_EQ(names, row.names);
    EXPECT_EQ(Text(finder.FolderA()), Ascii(folder_.Path()));
  }
  Finder filtered;
  SeenByFilter seen;
  filtered.SetCallbackA(&SkipTheAnsiName, &seen);
  std::set<std::string> kept;
  FileInfoW entry;
  for (bool found = filtered.FindFirstA(pattern.c_str(), &entry); found; found = filtered.FindNext(&entry))
    kept.insert(Text(entry.name));
  EXPECT_EQ(seen.names, rows[0].names);
  EXPECT_EQ(seen.folder, Ascii(folder_.Path()));
  EXPECT_EQ(kept, (std::set<std::string>{"plain.txt", "|\xd0\x96\xd0\xb8.txt"}));
  FileInfoW one;
  EXPECT_TRUE(one.ReadA((Ascii(folder_.Path()) + "\\caf\xe9.txt").c_str(), kTimeUtc));
  EXPECT_EQ(Text(one.name), "caf\xe9.txt");
  EXPECT_FALSE(one.ReadA(nullptr, kTimeUtc));
}

}  // namespace
