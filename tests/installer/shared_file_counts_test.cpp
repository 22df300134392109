// The SharedDLLs counts of a run's shared files, in a registry sandbox standing in for HKLM.
#include "installer/shared_file_counts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/system/registry_sandbox.h"

namespace {

// A missing value reads as 0. One of another type reads as 0xFFFFFFFF, so it cannot pass for a
// count.
DWORD Count(HKEY key, const wchar_t* name) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) return 0;
  return type == REG_DWORD ? value : 0xFFFFFFFF;
}

void Fill(PtrVector<String>& list, std::initializer_list<const char*> entries) {
  list.Clear();
  for (const char* entry : entries) list.Add(String(entry));
}

TEST(SharedFilePaths, TheMarksComeOffInTheirOrder) {
  // The marks are tried once each, in the order "^", space, \xA9. "a.dll ^" therefore loses both
  // marks, "a.dll^^" only one, and "a.dll^ \xA9" only the last, because the first two were tried
  // while \xA9 still stood at the end.
  const struct {
    const char* entry;
    const char* path;
  } rows[] = {{"C:\\a.dll", "C:\\a.dll"},        {"C:\\a.dll^", "C:\\a.dll"},  {"C:\\a.dll ", "C:\\a.dll"},
              {"C:\\a.tlb\xA9", "C:\\a.tlb"},    {"C:\\a.dll ^", "C:\\a.dll"}, {"C:\\a.dll^^", "C:\\a.dll^"},
              {"C:\\a.dll^ \xA9", "C:\\a.dll^ "}};
  for (const auto& row : rows) EXPECT_STREQ(SharedFilePath(String(row.entry)).TextA(), row.path) << row.entry;
}

class SharedCounts : public ::testing::Test {
 protected:
  SharedCounts() {
    machine_ = sandbox_.Create(L"Machine");
    override_ = std::make_unique<RootOverride>(HKEY_LOCAL_MACHINE, machine_);
  }
  ~SharedCounts() override {
    // The override comes off while the key it points to is still open.
    override_.reset();
    if (counts_ != nullptr) RegCloseKey(counts_);
    RegCloseKey(machine_);
  }
  // Not part of the constructor, so that a case can run without the key; counts_ then stays null.
  void CreateCountsKey() {
    RegCreateKeyExW(machine_, kSharedDllsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &counts_, nullptr);
  }

  RegistrySandbox sandbox_;
  HKEY machine_ = nullptr;
  HKEY counts_ = nullptr;
  std::unique_ptr<RootOverride> override_;
};

// A file listed twice in a run, or by the product's earlier run in any case, counts once.
TEST_F(SharedCounts, EachFileCountsOncePerProduct) {
  // Ends the case before it could write to the real HKLM.
  ASSERT_TRUE(override_->Ok());
  CreateCountsKey();
  // Starting from 4 shows that an existing count is raised to 5, not replaced by 1.
  DWORD four = 4;
  RegSetValueExW(counts_, L"C:\\x\\a.dll", 0, REG_DWORD, reinterpret_cast<BYTE*>(&four), sizeof four);
  PtrVector<String> list;
  // The leading "|" marks a UTF-8 path: the bytes CE A9 are U+03A9, the name the count is then
  // looked up under.
  Fill(list, {"C:\\x\\a.dll^", "C:\\x\\b.dll", "C:\\x\\a.dll^", "C:\\x\\c.tlb\xA9", "|C:\\x\\\xCE\xA9.dll"});
  String sharedFiles("\"C:\\X\\B.DLL\"");
  String failure;
  IncrementSharedFileCounts(list, sharedFiles, failure);
  EXPECT_EQ(Count(counts_, L"C:\\x\\a.dll"), 5u);
  EXPECT_EQ(Count(counts_, L"C:\\x\\b.dll"), 0u);
  EXPECT_EQ(Count(counts_, L"C:\\x\\c.tlb"), 1u);
  EXPECT_EQ(Count(counts_, L"C:\\x\\\u03A9.dll"), 1u);
  // New entries are appended in quotes with their marks, in order of first appearance. b.dll is
  // not added again, since it was there in another case.
  EXPECT_STREQ(sharedFiles.TextA(), "\"C:\\X\\B.DLL\";\"C:\\x\\a.dll^\";\"C:\\x\\c.tlb\xA9\";\"|C:\\x\\\xCE\xA9.dll\"");
  EXPECT_STREQ(failure.TextA(), "");

  // The next run of the same product finds them all in its SharedFiles.
  IncrementSharedFileCounts(list, sharedFiles, failure);
  EXPECT_EQ(Count(counts_, L"C:\\x\\a.dll"), 5u);
  EXPECT_EQ(Count(counts_, L"C:\\x\\c.tlb"), 1u);
}

TEST_F(SharedCounts, AMissingKeyIsReportedOnlyWhenThereIsSomethingToCount) {
  ASSERT_TRUE(override_->Ok());
  PtrVector<String> list;
  String sharedFiles, failure;
  // With an empty list the missing key does not matter and no failure is reported.
  IncrementSharedFileCounts(list, sharedFiles, failure);
  EXPECT_EQ(failure.LengthW(), 0);
  Fill(list, {"C:\\x\\a.dll"});
  IncrementSharedFileCounts(list, sharedFiles, failure);
  std::wstring text(failure.TextW(), failure.LengthW());
  EXPECT_EQ(
      text.rfind(L"Registry error: unable to increment shared file reference counts.\r\nHKLM\\Software\\Microsoft\\"
                 L"Windows\\CurrentVersion\\SharedDLLs\r\nCode 2: ",
                 0),
      0u)
      << text;
  // A file that was not counted must not be recorded either, or the product's next run would take
  // it as counted and skip it.
  EXPECT_EQ(sharedFiles.Length(), 0);
}

}  // namespace
