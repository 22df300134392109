// Tests of reboot-time moves and deletions: the system's pending operations and the wininit.ini "[rename]" section.
#include "system/reboot_ops.h"

#include "core/platform.h"
#include "system/file_ops.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Schedules reboot-time operations against the machine's registry and files in a test folder, then
// checks what was recorded, since nothing is carried out while a test runs. One test queues moves
// and deletions, reads the pending value back as a flat list of strings and looks up source and
// target pairs in it, while a guard object restores the value on exit. The others compare an ini
// file's text after a rename is added to it, and check path shortening for present and absent
// files.
const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// The pending value's strings; Wine carries them out when a new session starts, so the
// suite's one wineserver lives from the scheduling to this reading.
std::vector<std::wstring> PendingOperations(bool* exists = nullptr) {
  std::vector<std::wstring> out;
  HKEY key;
  if (exists) *exists = false;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return out;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, kPendingValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    // Two spare zero units keep the last string terminated even if the stored data lacks its own
    // zero, so building the strings below stays inside the buffer.
    std::vector<wchar_t> data(size / 2 + 2, 0);
    if (RegQueryValueExW(key, kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
        ERROR_SUCCESS) {
      if (exists) *exists = true;
      size_t units = size / 2;
      // Empty strings are kept, because an empty target marks a deletion. The five units "ab", 0,
      // 0, 0 move start through 0, 3, 4 and 5 and give "ab", "" and ""; dropping the last leaves
      // the pair "ab" and "".
      for (size_t start = 0; start < units;) {
        std::wstring item(data.data() + start);
        out.push_back(item);
        start += item.size() + 1;
      }
      // The list ends with an empty string of its own.
      if (!out.empty() && out.back().empty()) out.pop_back();
    }
  }
  RegCloseKey(key);
  return out;
}

// Puts the pending value back as it was before the test.
class PendingGuard {
public:
  PendingGuard() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    DWORD size = 0;
    had_ = RegQueryValueExW(key, kPendingValue, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
    if (had_) {
      // Type and raw bytes are kept as they are, without splitting, so the destructor can write
      // back exactly what was read.
      saved_.resize(size);
      RegQueryValueExW(key, kPendingValue, nullptr, &type_, saved_.data(), &size);
    }
    RegCloseKey(key);
  }
  // Runs even when an ASSERT leaves the test early. A value that was absent is deleted again, not
  // written back empty.
  ~PendingGuard() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (had_) {
      RegSetValueExW(key, kPendingValue, 0, type_, saved_.data(), static_cast<DWORD>(saved_.size()));
    } else {
      RegDeleteValueW(key, kPendingValue);
    }
    RegCloseKey(key);
  }

private:
  bool had_ = false;
  DWORD type_ = REG_MULTI_SZ;
  std::vector<BYTE> saved_;
};

// The index of the pair (source, target) in the pending list; -1 when absent.
int FindPair(const std::vector<std::wstring>& list, const std::wstring& source, const std::wstring& target) {
  // Sources sit at even indexes with their targets right after, so stepping by two never takes a
  // target for a source. A pair at the front gives 0, which is why callers test for 0 or more.
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    if (_wcsicmp(list[i].c_str(), source.c_str()) == 0 && _wcsicmp(list[i + 1].c_str(), target.c_str()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

TEST(RebootOperations, MoveAndDeleteArePending) {
  PendingGuard guard;
  TestFolder folder(L"reboot");
  std::wstring source = folder / L"new.dll";
  std::wstring target = folder / L"in use.dll";
  std::wstring doomed = folder / L"old.dll";
  ASSERT_TRUE(TestFolder::Write(source, "new"));
  ASSERT_TRUE(TestFolder::Write(target, "old"));
  ASSERT_TRUE(TestFolder::Write(doomed, "x"));
  // The move returns true and still sets a last error; clearing it first proves that the 170 below
  // was set during the call.
  SetLastError(0);
  EXPECT_TRUE(MoveFileWithOptions(source.c_str(), target.c_str(), kMoveAtReboot));
  EXPECT_EQ(GetLastError(), 170u);
  EXPECT_EQ(TestFolder::Read(target), "old");  // only scheduled
  EXPECT_EQ(TestFolder::Read(source), "new");
  EXPECT_TRUE(DeleteFileWithOptions(doomed.c_str(), kDeleteAtReboot));
  EXPECT_TRUE(TestFolder::Exists(doomed));
  // A file in use is scheduled when asked to be on failure.
  std::wstring busy = folder / L"busy.dll";
  ASSERT_TRUE(TestFolder::Write(busy, "b"));
  // Sharing for reading but not for deletion makes an immediate delete fail for as long as this
  // handle is open.
  HANDLE held = CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileWithOptions(busy.c_str(), 0));
  EXPECT_TRUE(DeleteFileWithOptions(busy.c_str(), kDeleteAtRebootOnFailure));
  CloseHandle(held);

  std::vector<std::wstring> pending = PendingOperations();
  EXPECT_GE(FindPair(pending, L"\\??\\" + source, L"!\\??\\" + target), 0);
  EXPECT_GE(FindPair(pending, L"\\??\\" + doomed, L""), 0);
  EXPECT_GE(FindPair(pending, L"\\??\\" + busy, L""), 0);
}

TEST(RebootOperations, WininitRenameSection) {
  TestFolder folder(L"wininit");
  std::wstring ini = folder / L"wininit.ini";
  struct Row {
    const char* before;  // null: no file
    const char* after;
  };
  // The new entry goes right under the section header, found in any letter case, or under a header
  // added at the end. A line break is put in first unless the text before already ends with one:
  // "a=b" gains one, "[other]\r\n" does not, and an empty or absent file starts with one.
  const Row rows[] = {
      {nullptr, "\r\n[rename]\r\nC:\\T.DLL=C:\\S.DLL"},
      {"", "\r\n[rename]\r\nC:\\T.DLL=C:\\S.DLL"},
      {"[other]\r\na=b", "[other]\r\na=b\r\n[rename]\r\nC:\\T.DLL=C:\\S.DLL"},
      {"[other]\r\n", "[other]\r\n[rename]\r\nC:\\T.DLL=C:\\S.DLL"},
      {"[Rename]\r\nNUL=C:\\X", "[Rename]\r\nC:\\T.DLL=C:\\S.DLL\r\nNUL=C:\\X"},
      {"[a]\r\n[RENAME]", "[a]\r\n[RENAME]\r\nC:\\T.DLL=C:\\S.DLL"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Removes the previous row's file, so that the null row really starts without one.
    DeleteFileW(ini.c_str());
    if (rows[i].before != nullptr) ASSERT_TRUE(TestFolder::Write(ini, rows[i].before)) << "row " << i;
    // The target is passed first and the source second, matching the target=source order of the
    // line written.
    EXPECT_TRUE(AddWininitRenameTo(ini.c_str(), "C:\\T.DLL", "C:\\S.DLL")) << "row " << i;
    EXPECT_EQ(TestFolder::Read(ini), rows[i].after) << "row " << i;
  }
  // A blank target or a null source is refused.
  EXPECT_FALSE(AddWininitRenameTo(ini.c_str(), " ", "C:\\S.DLL"));
  EXPECT_FALSE(AddWininitRenameTo(ini.c_str(), "C:\\T.DLL", nullptr));
}

TEST(RebootOperations, ShortAnsiPaths) {
  TestFolder folder(L"shortansi");
  std::wstring longName = folder / L"a rather long file name.dll";
  ASSERT_TRUE(TestFolder::Write(longName, "x"));
  String shortForm = ShortAnsiPath(String(longName.c_str()));
  std::string text(shortForm.TextA(), shortForm.Length());
  EXPECT_EQ(text.find(' '), std::string::npos) << text;
  // Short names exist only for files that are there, so this path must come back unchanged, with
  // its space.
  std::wstring missing = folder / L"not yet\\there.dll";
  String kept = ShortAnsiPath(String(missing.c_str()));
  // Narrowing character by character matches the ANSI text only while the test folder's path is
  // plain ASCII.
  EXPECT_EQ(std::string(kept.TextA(), kept.Length()), std::string(missing.begin(), missing.end()));
}

}  // namespace
