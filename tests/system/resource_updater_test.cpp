// ResourceUpdater: updates written into a copy of this program, the errors without an update or without kernel32's functions.
#include "system/resource_updater.h"

#include "core/platform.h"
#include "system/kernel32_functions.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises ResourceUpdater on copies of the running test program, since Windows doesn't let a
// running executable be rewritten. CopyOfSelf makes the target, a test begins an update on it,
// queues data and ends or abandons the update, and ResourceOf loads the file afresh to see what
// reached the disk. The last test empties kernel32 slots, which are shared state and have to be
// filled again before the next step.
const char* const kData = MAKEINTRESOURCEA(10);  // RT_RCDATA

// An empty result means the copy failed. FALSE lets CopyFileW overwrite a file already there.
std::wstring CopyOfSelf(const TestFolder& folder, const wchar_t* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = folder / name;
  return CopyFileW(self, path.c_str(), FALSE) ? path : L"";
}

// The RT_RCDATA resource id in language 1033 of the file; "<none>" when it has none.
std::string ResourceOf(const std::wstring& path, int id) {
  // Loaded as data, the copy runs no code and only its resources are reachable.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return "<unloadable>";
  std::string bytes = "<none>";
  HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(id), 1033);
  if (found != nullptr)
    bytes.assign(static_cast<const char*>(LockResource(LoadResource(module, found))), SizeofResource(module, found));
  // The resource pointer lies inside the loaded module, so the bytes are copied out before this.
  // Unloading also releases the file.
  FreeLibrary(module);
  return bytes;
}

TEST(ResourceUpdater, WithoutAnUpdateEveryCallIsRefusedWithInvalidHandle) {
  ResourceUpdater update;
  // The marker value proves that the 6 read afterwards was set by the refused call and not left
  // from earlier.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(update.End(false));
  EXPECT_EQ(GetLastError(), 6u);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(update.Update(1, kData, 1033, "x", 1));
  EXPECT_EQ(GetLastError(), 6u);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(update.UpdateString(1, kData, 1033, String("x")));
  EXPECT_EQ(GetLastError(), 6u);
}

TEST(ResourceUpdater, WritesAndEndsOnce) {
  TestFolder folder(L"resources");
  std::wstring path = CopyOfSelf(folder, L"a.exe");
  ResourceUpdater update;
  ASSERT_TRUE(update.BeginW(path.c_str(), false));
  EXPECT_TRUE(update.UpdateString(7, kData, 1033, String("seven")));
  EXPECT_TRUE(update.End(false));
  // Compares whole contents: a stored terminator would make six bytes and fail.
  EXPECT_EQ(ResourceOf(path, 7), "seven");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(update.End(false)) << "the handle went with the first End";
  EXPECT_EQ(GetLastError(), 6u);
}

TEST(ResourceUpdater, BeginWhileOpenWritesTheOpenUpdateFirst) {
  TestFolder folder(L"resources-two");
  std::wstring first = CopyOfSelf(folder, L"first.exe");
  std::wstring second = CopyOfSelf(folder, L"second.exe");
  ResourceUpdater update;
  ASSERT_TRUE(update.BeginW(first.c_str(), false));
  ASSERT_TRUE(update.Update(3, kData, 1033, "one", 3));
  ASSERT_TRUE(update.BeginW(second.c_str(), false));
  // No End was called for the first file, so its data can only have been written by the second
  // BeginW.
  EXPECT_EQ(ResourceOf(first, 3), "one");
  ASSERT_TRUE(update.Update(4, kData, 1033, "two", 3));
  EXPECT_TRUE(update.End(true));
  EXPECT_EQ(ResourceOf(second, 4), "<none>") << "a discarded update writes nothing";
}

TEST(ResourceUpdater, AnUpdateLeftOpenIsDiscarded) {
  TestFolder folder(L"resources-left");
  std::wstring path = CopyOfSelf(folder, L"left.exe");
  {
    // The inner scope makes the destructor run before the file is read.
    ResourceUpdater update;
    ASSERT_TRUE(update.BeginW(path.c_str(), false));
    ASSERT_TRUE(update.Update(5, kData, 1033, "five", 4));
  }
  EXPECT_EQ(ResourceOf(path, 5), "<none>");
}

TEST(ResourceUpdater, NarrowPathWithUtf8Bar) {
  TestFolder folder(L"resources-a");
  std::wstring path = CopyOfSelf(folder, L"\u00e9t\u00e9.exe");
  std::string narrow = "|C:\\vq-resources-a-" + std::to_string(GetCurrentProcessId()) + "\\\xc3\xa9t\xc3\xa9.exe";
  ResourceUpdater update;
  ASSERT_TRUE(update.BeginA(narrow.c_str(), false));
  ASSERT_TRUE(update.Update(9, kData, 1033, "nine", 4));
  ASSERT_TRUE(update.End(false));
  EXPECT_EQ(ResourceOf(path, 9), "nine");
}

TEST(ResourceUpdater, EmptiedKernel32SlotsGiveResourceTypeNotFound) {
  TestFolder folder(L"resources-slots");
  std::wstring path = CopyOfSelf(folder, L"slots.exe");
  const Kernel32Function slots[] = {Kernel32Function::BeginUpdateResourceW, Kernel32Function::UpdateResourceA,
                                    Kernel32Function::EndUpdateResourceA};
  for (Kernel32Function slot : slots) {
    ResourceUpdater update;
    HoldKernel32FunctionEmpty(slot, true);
    SetLastError(0xdeadbeef);
    // BeginW fails for any of the three slots, even the one that only End would use.
    EXPECT_FALSE(update.BeginW(path.c_str(), false)) << static_cast<int>(slot);
    EXPECT_EQ(GetLastError(), 1154u) << static_cast<int>(slot);
    HoldKernel32FunctionEmpty(slot, false);
    // With the slot filled the update opens; emptying it again then makes End fail on an open
    // update.
    ASSERT_TRUE(update.BeginW(path.c_str(), false));
    HoldKernel32FunctionEmpty(slot, true);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(update.End(false)) << static_cast<int>(slot);
    EXPECT_EQ(GetLastError(), 1154u) << static_cast<int>(slot);
    HoldKernel32FunctionEmpty(slot, false);
    // Succeeds only if the refused End kept the handle.
    EXPECT_TRUE(update.End(true));
  }
}

}  // namespace
