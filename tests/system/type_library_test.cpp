// Type libraries: a widl-built library registered and unregistered for its path, and the failures.
#include "system/type_library.h"

#include "core/platform.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

namespace {

// Writes a type library carried as a resource to a test folder, registers and unregisters it by
// path, and looks under HKEY_CLASSES_ROOT for the effect. The registry outlasts the tests, so a
// successful registration is undone within the same test.
const wchar_t kTypeLibKey[] = L"TypeLib\\{6A1E5C3B-2F4D-4E8A-9B71-0C2D3E4F5A61}";

std::string FixtureBytes() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10));
  // A missing resource gives an empty file, which the assertion on registering then reports.
  if (found == nullptr) return "";
  return std::string(static_cast<const char*>(LockResource(LoadResource(nullptr, found))), SizeofResource(nullptr, found));
}

bool Registered() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kTypeLibKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::wstring RegisteredPath() {
  wchar_t path[MAX_PATH] = {};
  // RegQueryValueW counts in bytes, not characters.
  LONG size = sizeof path;
  std::wstring key = std::wstring(kTypeLibKey) + L"\\1.2\\0\\win32";
  if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), path, &size) != ERROR_SUCCESS) return L"<none>";
  return path;
}

class TypeLibraryRoundTrip : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(TypeLibraryRoundTrip, RegistersForItsOwnPathAndUnregisters) {
  TestFolder folder(L"typelib");
  std::wstring path = folder / L"fixture.tlb";
  ASSERT_TRUE(TestFolder::Write(path, FixtureBytes()));
  // A registration left from elsewhere would make the checks below meaningless.
  ASSERT_FALSE(Registered());
  ASSERT_TRUE(RegisterTypeLibrary(path.c_str()));
  EXPECT_TRUE(Registered());
  EXPECT_EQ(RegisteredPath(), path);
  EXPECT_TRUE(UnregisterTypeLibrary(path.c_str()));
  EXPECT_FALSE(Registered());
}

TEST_F(TypeLibraryRoundTrip, NarrowFormsTakeUtf8AfterTheBar) {
  TestFolder folder(L"typelib-a");
  ASSERT_TRUE(TestFolder::Write(folder / L"\u00e9.tlb", FixtureBytes()));
  // Spells out by hand the path TestFolder builds, so the two must stay in step. After the bar the
  // name is UTF-8, where U+00E9 is C3 A9.
  std::string narrow = "|C:\\vq-typelib-a-" + std::to_string(GetCurrentProcessId()) + "\\\xc3\xa9.tlb";
  ASSERT_TRUE(RegisterTypeLibraryA(narrow.c_str()));
  EXPECT_TRUE(Registered());
  EXPECT_TRUE(UnregisterTypeLibraryA(narrow.c_str()));
  EXPECT_FALSE(Registered());
}

TEST_F(TypeLibraryRoundTrip, FailuresKeepTheLoadersResult) {
  TestFolder folder(L"typelib-bad");
  std::wstring junk = folder / L"junk.tlb";
  ASSERT_TRUE(TestFolder::Write(junk, "not a type library"));
  // One file exists but holds no library; the other does not exist.
  for (const std::wstring& path : {junk, folder / L"absent.tlb"}) {
    SetLastError(0);
    EXPECT_FALSE(RegisterTypeLibrary(path.c_str()));
    EXPECT_NE(GetLastError(), 0u);
    // Failing HRESULTs are negative when read as signed, whereas a plain Windows error such as 2
    // would be positive.
    EXPECT_TRUE(static_cast<HRESULT>(GetLastError()) < 0) << "an HRESULT";
    SetLastError(0);
    EXPECT_FALSE(UnregisterTypeLibrary(path.c_str()));
    EXPECT_NE(GetLastError(), 0u);
  }
  EXPECT_FALSE(Registered());
}

}  // namespace
