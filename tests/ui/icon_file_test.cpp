// IconFile::Read over good and damaged .ico bytes, and an icon group written into a copy of this program.
#include "ui/icon_file.h"

#include "core/platform.h"
#include "core/streng.h"
#include "system/resource_updater.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the icon reader and the icon writer against one real .ico that this test program carries
// as raw data (type 10, id 1). FixtureIcon copies those bytes out, and StreamOf wraps them for
// IconFile::Read, either whole or after a small patch. The writing tests make a copy of the
// running program, put the icon into that copy between BeginW and End, then load it as data and
// compare its resources with the .ico bytes. An absent fixture gives an empty string.
std::string FixtureIcon() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10));
  if (found == nullptr) return "";
  return std::string(static_cast<const char*>(LockResource(LoadResource(nullptr, found))), SizeofResource(nullptr, found));
}

// The length is passed explicitly because icon bytes contain NULs that would end a plain C string.
Streng StreamOf(const std::string& bytes) {
  Streng stream;
  String data(bytes.data(), static_cast<int>(bytes.size()));
  stream.TakeData(data);
  return stream;
}

// Writes in the machine's byte order, little-endian as .ico files are. Nothing checks the range,
// so at plus the value's size must lie inside the string.
void Put16(std::string& bytes, size_t at, uint16_t value) { memcpy(&bytes[at], &value, 2); }
void Put32(std::string& bytes, size_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); }

// The directory starts after a 6-byte header and has 16 bytes per image, so image 1 has its row at
// 22. Use it on undamaged bytes: substr throws when the offset is past the end.
std::string ImageAt(const std::string& ico, int i) {
  IconEntryHeader entry;
  memcpy(&entry, ico.data() + 6 + 16 * i, 16);
  return ico.substr(entry.imageOffset, entry.bytesInImage);
}

TEST(IconFileRead, ReadsEveryImageAtItsOffset) {
  std::string ico = FixtureIcon();
  ASSERT_GT(ico.size(), 100u);
  Streng stream = StreamOf(ico);
  IconFile icon;
  ASSERT_TRUE(icon.Read(stream));
  EXPECT_EQ(icon.Type(), 1);
  ASSERT_EQ(icon.Count(), 2);
  EXPECT_EQ(icon.Entry(1).width, 32);
  for (int i = 0; i < 2; i++) {
    const String& image = icon.Image(i);
    EXPECT_EQ(std::string(image.Data(), image.Length()), ImageAt(ico, i)) << i;
  }
}

TEST(IconFileRead, RefusesDamagedFiles) {
  const std::string good = FixtureIcon();
  struct Row {
    const char* what;
    // In the rows below, 6 + 8 is the first image's byte count, 6 + 12 its offset and 6 + 16 + 12
    // the second image's offset. An offset of 0xFFFFFFFF plus a size wraps round in 32 bits to
    // size - 1, which a plain sum check would accept.
    void (*damage)(std::string&);
  } rows[] = {
      {"reserved 1", [](std::string& b) { Put16(b, 0, 1); }},
      {"type 3", [](std::string& b) { Put16(b, 2, 3); }},
      {"count 1001", [](std::string& b) { Put16(b, 4, 1001); }},
      {"more rows than bytes", [](std::string& b) { Put16(b, 4, 200); }},
      {"entry past the end", [](std::string& b) { Put32(b, 6 + 16 + 12, static_cast<uint32_t>(b.size()) - 10); }},
      {"size past the end", [](std::string& b) { Put32(b, 6 + 8, 0xFFFFFFF0u); }},
      {"offset wrapping", [](std::string& b) { Put32(b, 6 + 12, 0xFFFFFFFFu); }},
      {"cut short", [](std::string& b) { b.resize(b.size() - 1); }},
      {"header only", [](std::string& b) { b.resize(5); }},
  };
  for (const Row& row : rows) {
    // Each row damages a fresh copy, so faults don't add up.
    std::string bytes = good;
    row.damage(bytes);
    Streng stream = StreamOf(bytes);
    IconFile icon;
    EXPECT_FALSE(icon.Read(stream)) << row.what;
    EXPECT_EQ(icon.Count(), 0) << row.what;
  }
}

// The process id keeps two runs at once from sharing a file. Gives an empty path when the copy
// fails.
std::wstring CopyOfSelf(const wchar_t* name) {
  wchar_t self[MAX_PATH], temp[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  GetTempPathW(MAX_PATH, temp);
  std::wstring path = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId()) + L".exe";
  return CopyFileW(self, path.c_str(), FALSE) ? path : L"";
}

std::string ResourceOf(HMODULE module, int type, int id) {
  HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), 1033);
  if (found == nullptr) return "<none>";
  return std::string(static_cast<const char*>(LockResource(LoadResource(module, found))), SizeofResource(module, found));
}

DWORD RunToEnd(const std::wstring& program) {
  // Listing makes the copy exit without running its tests; otherwise it would reach this test and
  // start copies of its own.
  std::wstring line = L"\"" + program + L"\" --gtest_list_tests";
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, hence the writable buffer.
  if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
    return 0xFFFF;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0xFFFE;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(IconToExecutable, WritesGroupOneInUsEnglish) {
  std::string ico = FixtureIcon();
  std::wstring target = CopyOfSelf(L"vq-icon-");
  ASSERT_FALSE(target.empty());
  Streng stream = StreamOf(ico);
  ResourceUpdater update;
  ASSERT_TRUE(update.BeginW(target.c_str(), false));
  ASSERT_TRUE(WriteIconToExecutable(stream, update));
  ASSERT_TRUE(update.End(false));

  HMODULE module = LoadLibraryExW(target.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  std::string group = ResourceOf(module, 14, 1);
  // A group row in a program has 14 bytes, not 16: a 2-byte resource id replaces the 4-byte file
  // offset. Two images make 6 + 28 = 34.
  ASSERT_EQ(group.size(), 6u + 2 * 14);
  EXPECT_EQ(group.substr(0, 6), std::string("\0\0\1\0\2\0", 6));
  for (int i = 0; i < 2; i++) {
    std::string row = group.substr(6 + 14 * i, 14);
    EXPECT_EQ(row.substr(0, 12), ico.substr(6 + 16 * i, 12)) << i;
    // The ids count from 1, low byte first, and name the type 3 resources checked next.
    EXPECT_EQ(row.substr(12), std::string(1, static_cast<char>(i + 1)) + std::string(1, '\0')) << i;
    EXPECT_EQ(ResourceOf(module, 3, i + 1), ImageAt(ico, i)) << i;
  }
  // The mapping must go before the file can be deleted.
  FreeLibrary(module);
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, target.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  if (icon != nullptr) DestroyIcon(icon);
  EXPECT_EQ(RunToEnd(target), 0u) << "the program with its new icon still starts";
  DeleteFileW(target.c_str());
}

TEST(IconToExecutable, AnUnreadableIconWritesNothing) {
  std::string ico = FixtureIcon();
  Put16(ico, 0, 1);
  std::wstring target = CopyOfSelf(L"vq-icon-bad-");
  ASSERT_FALSE(target.empty());
  Streng stream = StreamOf(ico);
  ResourceUpdater update;
  ASSERT_TRUE(update.BeginW(target.c_str(), false));
  EXPECT_FALSE(WriteIconToExecutable(stream, update));
  ASSERT_TRUE(update.End(false));
  HMODULE module = LoadLibraryExW(target.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // The program's own fixture is raw data, not an icon group, so a group found here could only
  // come from the refused write.
  EXPECT_EQ(ResourceOf(module, 14, 1), "<none>");
  FreeLibrary(module);
  DeleteFileW(target.c_str());
}

}  // namespace
