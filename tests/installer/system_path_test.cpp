// EditPathText over a table of PATH texts; EditSystemPath on the real Environment key, restored byte for byte.
#include "installer/system_path.h"

#include "core/platform.h"
#include "installer/run_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// The expected text is the whole PATH after the edit, so the rows with changed false repeat their
// input.
struct PathRow {
  const wchar_t* path;
  bool add;
  const wchar_t* expected;
  bool changed;
};

constexpr const wchar_t* kApp = L"C:\\Apps\\Tool";

// An entry counts only as a whole between separators, and without regard to case: "c:\apps\tool"
// is already there, while "Tool2" and "D:\C:\Apps\Tool" are other folders. Adding puts one
// separator before the entry unless the text ends in one; removing takes one separator along, so
// the first, middle and last positions leave no empty entry.
const PathRow kRows[] = {
    {L"C:\\Windows;C:\\Bin", true, L"C:\\Windows;C:\\Bin;C:\\Apps\\Tool", true},
    {L"C:\\Windows;", true, L"C:\\Windows;C:\\Apps\\Tool", true},
    {L"C:\\Windows;c:\\apps\\tool;D:\\X", true, L"C:\\Windows;c:\\apps\\tool;D:\\X", false},
    {L"C:\\Windows;C:\\APPS\\Tool", true, L"C:\\Windows;C:\\APPS\\Tool", false},
    {L"C:\\Windows;C:\\Apps\\Tool2", true, L"C:\\Windows;C:\\Apps\\Tool2;C:\\Apps\\Tool", true},
    {L"C:\\Windows;C:\\Apps\\Tool;D:\\X", false, L"C:\\Windows;D:\\X", true},
    {L"C:\\Apps\\Tool;D:\\X", false, L"D:\\X", true},
    {L"C:\\Windows;C:\\Apps\\Tool", false, L"C:\\Windows", true},
    {L"C:\\Windows;C:\\Apps\\Tool;", false, L"C:\\Windows;", true},
    {L"C:\\Windows;D:\\C:\\Apps\\Tool;E:\\", false, L"C:\\Windows;D:\\C:\\Apps\\Tool;E:\\", false},
    {L"C:\\Windows;C:\\Apps\\Tool2", false, L"C:\\Windows;C:\\Apps\\Tool2", false},
    {L"C:\\Windows", false, L"C:\\Windows", false},
};

TEST(PathText, AddsAndRemovesWholeEntries) {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    String path(kRows[i].path);
    // The text is edited in place and the result tells whether it changed, so both are checked for
    // each row.
    EXPECT_EQ(EditPathText(path, String(kApp), kRows[i].add), kRows[i].changed) << "row " << i;
    EXPECT_EQ(Wide(path), kRows[i].expected) << "row " << i;
  }
}

constexpr const wchar_t* kEnvironment = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Reads the value as stored. Without RRF_NOEXPAND the references such as %SystemRoot% would come
// back replaced, and writing those bytes back would lose them. A failed read, which includes a
// value larger than the buffer, gives an empty vector.
std::vector<BYTE> ReadRawPath(DWORD* type) {
  std::vector<BYTE> bytes(65536);
  DWORD size = static_cast<DWORD>(bytes.size());
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kEnvironment, L"Path", RRF_RT_ANY | RRF_NOEXPAND, type, bytes.data(),
                   &size) != ERROR_SUCCESS)
    return {};
  bytes.resize(size);
  return bytes;
}

// The stored bytes include the terminating zero, and there may be more than one. They are stripped
// so that searches and comparisons see the text alone.
std::wstring AsText(const std::vector<BYTE>& bytes) {
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

// This edits the machine's real PATH. The assertions all stand before the first edit; after it
// only expectations follow, so a failed check still reaches the restoring write at the end.
TEST(SystemPath, AddedAndRemovedOnTheEnvironmentKey) {
  DWORD type = 0;
  std::vector<BYTE> before = ReadRawPath(&type);
  ASSERT_FALSE(before.empty());
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring root = std::wstring(temp) + L"vq-path-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  // The folder has to exist, since one that does not is left out of PATH, as the "missing" case
  // below shows.
  ASSERT_TRUE(CreateDirectoryW((root + L"\\bin").c_str(), nullptr));
  // The entry is given relative to the install folder: "bin" must turn up in PATH as this root
  // followed by "\bin".
  InstallDirW = String(root.c_str());

  EditSystemPath(true, String(L"bin"));
  DWORD addedType = 0;
  std::wstring added = AsText(ReadRawPath(&addedType));
  // The edit stores the value as REG_EXPAND_SZ whatever type it had before, which is why the byte
  // comparison below is limited to a value that already had that type.
  EXPECT_EQ(addedType, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_NE(added.find(root + L"\\bin"), std::wstring::npos) << "added";
  EditSystemPath(true, String(L"missing"));
  EXPECT_EQ(AsText(ReadRawPath(&addedType)), added) << "a missing folder is not added";

  EditSystemPath(false, String(L"bin"));
  DWORD afterType = 0;
  std::vector<BYTE> after = ReadRawPath(&afterType);
  bool endedInSeparator = AsText(before).ends_with(L";");
  // A PATH ending in ';' gets the folder without a second ';', and the removal then takes
  // the ';' with it: only a PATH without one comes back as it was.
  if (!endedInSeparator) {
    EXPECT_EQ(AsText(after), AsText(before));
    if (type == REG_EXPAND_SZ) {
      EXPECT_EQ(after, before) << "restored byte for byte";
    }
  }
  // Puts back the saved bytes under their saved type, for instance where the PATH ended in a
  // separator and the pair of edits left it one character shorter.
  if (after != before)
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kEnvironment, L"Path", type, before.data(), static_cast<DWORD>(before.size()));
  RemoveDirectoryW((root + L"\\bin").c_str());
  RemoveDirectoryW(root.c_str());
}

}  // namespace
