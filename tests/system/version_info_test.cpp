// Version resources: the file version as text from real resources (windres-built), translations, and a file without any.
#include "system/version_info.h"

#include "core/platform.h"
#include "system/resource_updater.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds copies of this program that carry a chosen version resource and reads them back through
// the version functions. FileWithVersion does the preparation: it copies the executable, finds the
// fixture in the running program and writes it into the copy with ResourceUpdater. Text arguments
// start as "sentinel" where a test must prove that a failed or empty result clears them.
std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// A copy of this program (which has no version of its own) that carries fixture
// resource id as its version; id 0 leaves the copy without one.
std::wstring FileWithVersion(const TestFolder& folder, int id) {
  std::wstring path = folder / (L"v" + std::to_wstring(id) + L".exe");
  if (!CopyFileW(OwnPath().c_str(), path.c_str(), FALSE)) return L"";
  if (id == 0) return path;
  // The fixtures sit in this program under their own ids. In the copy the resource is stored as id
  // 1, where Windows looks for a file's version.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(16));
  if (found == nullptr) return L"";
  const void* bytes = LockResource(LoadResource(nullptr, found));
  ResourceUpdater update;
  // The order is begin, update, end, and the first failure skips the rest and gives an empty path.
  if (!update.BeginW(path.c_str(), false) ||
      !update.Update(1, MAKEINTRESOURCEA(16), 1033, bytes, SizeofResource(nullptr, found)) || !update.End(false))
    return L"";
  return path;
}

// Uses the stored length, so a zero byte inside the text would show up in the comparison.
std::string Text(const String& s) { return std::string(s.TextA(), s.Length()); }

TEST(FileVersionText, FromRealResources) {
  TestFolder folder(L"version");
  // In the padded form each part between dots is filled with zeros to ten characters and its
  // letters become capitals: "0b" gives "000000000B". The eleven characters of "12345678901" are
  // kept whole.
  struct Row {
    int id;
    const char* plain;
    const char* padded;
  } rows[] = {
      {11, "2.0.1.5", "0000000002.0000000000.0000000001.0000000005"},
      {12, "3.4", "0000000003.0000000004"},  // no translation list: 040904E4
      {13, "", ""},                          // blanks only
      {14, "7.0b.12345678901", "0000000007.000000000B.12345678901"},
      {15, "", ""},  // the listed translation's block is missing
      {0, "", ""},   // no version resource at all
  };
  for (const Row& row : rows) {
    std::wstring path = FileWithVersion(folder, row.id);
    ASSERT_FALSE(path.empty()) << row.id;
    String plain("sentinel"), padded("sentinel");
    GetFileVersionText(plain, path.c_str(), false);
    GetFileVersionText(padded, path.c_str(), true);
    EXPECT_EQ(Text(plain), row.plain) << row.id;
    EXPECT_EQ(Text(padded), row.padded) << row.id;
  }
}

TEST(FileVersionText, TranslationsOfTheFile) {
  TestFolder folder(L"version-tr");
  struct Row {
    // Eight hexadecimal digits, language first and then code page: 040904B0 is 0x0409 with 0x04B0.
    int id;
    const char* first;
  } rows[] = {{11, "040904B0"}, {12, "040904E4"}, {14, "040704E4"}};
  for (const Row& row : rows) {
    String translation;
    // Also true for id 12, which has no translation list: the default pair counts as an answer
    // here, while GetTranslation returns false for the same file.
    EXPECT_TRUE(GetVersionTranslationOfFile(FileWithVersion(folder, row.id).c_str(), translation)) << row.id;
    EXPECT_EQ(Text(translation), row.first) << row.id;
  }
  String translation("sentinel");
  EXPECT_FALSE(GetVersionTranslationOfFile(FileWithVersion(folder, 0).c_str(), translation));
  EXPECT_EQ(translation.Length(), 0);
}

TEST(FileVersionText, MissingTranslationListGivesTheDefaultPair) {
  TestFolder folder(L"version-def");
  String block, pairs;
  ASSERT_TRUE(ReadVersionInfoW(FileWithVersion(folder, 12).c_str(), block));
  EXPECT_FALSE(GetTranslation(block, pairs));
  // One pair takes four bytes: the language in the first two, the code page in the next two.
  ASSERT_EQ(pairs.Length(), 4);
  EXPECT_EQ(pairs.Word16At(0), 0x0409);
  EXPECT_EQ(pairs.Word16At(2), 0x04E4);
  String text("sentinel");
  // Pairs are counted from 0, so index 1 lies past the single pair and must empty the text.
  FormatTranslation(pairs, 1, text);
  EXPECT_EQ(text.Length(), 0) << "a pair beyond the list";
}

TEST(FileVersionText, NarrowPathsAndFilesWithoutVersion) {
  TestFolder folder(L"version-a");
  std::wstring path = FileWithVersion(folder, 11);
  // U+4E2D is not in code page 1252, so this name can reach the narrow function only as UTF-8
  // after the bar.
  std::wstring renamed = folder / L"\u00e9\u4e2d.exe";
  ASSERT_TRUE(MoveFileW(path.c_str(), renamed.c_str()));
  std::string utf8 = "|C:\\vq-version-a-" + std::to_string(GetCurrentProcessId()) + "\\\xc3\xa9\xe4\xb8\xad.exe";
  String block;
  EXPECT_TRUE(ReadVersionInfoA(utf8.c_str(), block));
  String missing("sentinel");
  // A file that cannot be opened gives false and clears the block.
  EXPECT_FALSE(ReadVersionInfoW((folder / L"absent.exe").c_str(), missing));
  EXPECT_EQ(missing.Length(), 0);
  String value("sentinel");
  // The file exists but has no version resource, so the lookup fails before any named string can
  // be found.
  EXPECT_FALSE(GetFileVersionString(FileWithVersion(folder, 0).c_str(), "FileVersion", value));
  EXPECT_EQ(value.Length(), 0);
}

}  // namespace
