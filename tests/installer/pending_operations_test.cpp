// Tests of the pruning of PendingFileRenameOperations in a sandbox that stands in for HKLM:
// moves onto installed files in any letter case, deletions of installed files and with an
// empty source, unrelated pairs, an odd item count, and a list left alone.
#include "installer/pending_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/install_log.h"
#include "installer/run_state.h"
#include "tests/system/registry_sandbox.h"

namespace {

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kValue[] = L"PendingFileRenameOperations";

std::vector<std::wstring> deletedSources;
bool RecordDeletion(const String& path) {
  deletedSources.emplace_back(path.TextW(), path.LengthW());
  return true;
}

std::wstring MultiString(const std::vector<std::wstring>& items) {
  std::wstring data;
  for (const std::wstring& item : items) data += item + L'\0';
  return data + L'\0';
}

class PendingOperationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(machine_.Ok());
    deletedSources.clear();
    SetPendingSourceDeleter(RecordDeletion);
    installed_.SetBuckets(8);
    for (const wchar_t* path : {L"c:\\tidewater\\notes.exe", L"c:\\tidewater\\readme.txt", L"c:\\tidewater\\\u00e9t\u00e9.txt"})
      installed_.Set(String(path), true);
  }
  void TearDown() override {
    SetPendingSourceDeleter(nullptr);
    DeleteTempLog();
    UninstallMode = false;
  }
  static std::string LogText() {
    String content;
    if (InstallLog::Stream().ReadAll(content) != 0) return "<unreadable>";
    return std::string(content.TextA(), content.Length());
  }

  void Store(const std::wstring& data) {
    HKEY key = sandbox_.Create(kSessionManager);
    ASSERT_NE(key, nullptr);
    RegSetValueExW(key, kValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   DWORD(data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  std::wstring Stored() {
    HKEY key = sandbox_.Create(kSessionManager);
    std::wstring data(4096, L'\0');
    DWORD size = DWORD(data.size() * sizeof(wchar_t)), type = 0;
    LONG error = RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS) return L"<none>";
    data.resize(size / sizeof(wchar_t));
    return data;
  }

  RegistrySandbox sandbox_;
  RootOverride machine_{HKEY_LOCAL_MACHINE, sandbox_.Key()};
  HashTable<bool, String> installed_;
};

TEST_F(PendingOperationsTest, PairsOfTheInstalledSetGo) {
  Store(MultiString({
      // A move onto an installed file, its destination in other case with the replace mark.
      L"\\??\\C:\\Temp\\VQT1A.tmp", L"!\\??\\C:\\TIDEWATER\\Notes.EXE",
      // An unrelated move stays.
      L"\\??\\C:\\Other\\new.dll", L"!\\??\\C:\\Other\\old.dll",
      // A deletion of an installed file, beyond ASCII in other case.
      L"\\??\\C:\\Tidewater\\\u00c9T\u00c9.txt", L"",
      // A deletion with an empty source.
      L"", L"",
      // An unrelated deletion stays.
      L"\\??\\C:\\Other\\gone.txt", L"",
  }));
  ASSERT_TRUE(InstallLog::Open());
  RemovePendingFileOperations(installed_);
  // The empty deletion goes without a line of its own.
  EXPECT_EQ(LogText(),
            "\r\nFile \"c:\\tidewater\\notes.exe\" was removed from the list of pending moves.\r\n"
            "File \"c:\\tidewater\\\xc3\xa9t\xc3\xa9.txt\" was removed from the list of pending deletions.\r\n");
  EXPECT_EQ(Stored(), MultiString({L"\\??\\C:\\Other\\new.dll", L"!\\??\\C:\\Other\\old.dll",
                                   L"\\??\\C:\\Other\\gone.txt", L""}));
  // The source of the removed move would otherwise stay behind.
  EXPECT_EQ(deletedSources, std::vector<std::wstring>{L"C:\\Temp\\VQT1A.tmp"});
}

// The last item without a partner is a deletion; here of an installed file.
// The uninstaller prunes the same way and logs nothing.
TEST_F(PendingOperationsTest, OddItemCountEndsInADeletion) {
  Store(MultiString({L"\\??\\C:\\Other\\a.tmp", L"\\??\\C:\\Other\\a.dll", L"\\??\\C:\\Tidewater\\readme.txt"}));
  ASSERT_TRUE(InstallLog::Open());
  UninstallMode = true;
  RemovePendingFileOperations(installed_);
  EXPECT_EQ(LogText(), "");
  EXPECT_EQ(Stored(), MultiString({L"\\??\\C:\\Other\\a.tmp", L"\\??\\C:\\Other\\a.dll"}));
  EXPECT_TRUE(deletedSources.empty());
}

// Nothing removed: the value is not rewritten, so its odd count stays as it was.
TEST_F(PendingOperationsTest, UnrelatedListIsLeftAlone) {
  const std::wstring data = MultiString({L"\\??\\C:\\Other\\z.txt"});
  Store(data);
  RemovePendingFileOperations(installed_);
  EXPECT_EQ(Stored(), data);
}

TEST_F(PendingOperationsTest, NoKeyOrNoValueChangesNothing) {
  RemovePendingFileOperations(installed_);
  EXPECT_FALSE(sandbox_.Exists(kSessionManager));
  sandbox_.CreateClosed(kSessionManager);
  RemovePendingFileOperations(installed_);
  EXPECT_EQ(Stored(), L"<none>");
}

}  // namespace
