// Silent installations checked at the run's ends from outside: the restore point that Wine's
// System Restore refuses, word for word in Install.log; the session number kept with the
// product; the uninstaller without its payload with the settings' icon in its resources, and
// still starting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/platform.h"
#include "attached_runs.h"
#include "tests/system/test_folder.h"

namespace {

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr WORD kEnglishUs = 1033;

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }
std::string Contents(const std::string& text) { return "\nin\n" + text; }

// tests/installer/CMakeLists.txt: the .ico that the payloads carry.
std::string FixtureIcon() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10));
  if (found == nullptr) return "";
  return std::string(static_cast<const char*>(LockResource(LoadResource(nullptr, found))), SizeofResource(nullptr, found));
}

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  memcpy(&value, bytes.data() + at, 4);
  return value;
}

// Resource id of type in US English, "<none>" when the module has none.
std::string ResourceOf(HMODULE module, WORD type, WORD id) {
  HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), kEnglishUs);
  if (found == nullptr) return "<none>";
  return std::string(static_cast<const char*>(LockResource(LoadResource(module, found))), SizeofResource(module, found));
}

// Each case installs its product ("Vexamo Completion " and the case's word) into a folder of
// its own; the Uninstall key starts and ends absent.
class CompletionRun : public ::testing::Test {
protected:
  void TearDown() override { DeleteUninstallKey(); }

  void UseProduct(const wchar_t* word) {
    keyName_ = std::wstring(L"Vexamo Completion ") + word;
    DeleteUninstallKey();
  }

  // A silent run of the named installer into dir; Install.log's bytes.
  std::string Install(const char* name, const std::wstring& dir) {
    std::wstring exe = WriteAttachedInstaller(folder_.Path(), name);
    InstallerRun run = RunInstallerWith(exe, L"/silent /d:\"" + dir + L"\"");
    ExpectAnInstallationRun(run, exe);
    EXPECT_TRUE(run.boxes.empty());
    return TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  }

  bool ReadUninstallValue(const wchar_t* name, DWORD wantedType, void* data, DWORD size) {
    HKEY key;
    std::wstring path = std::wstring(kUninstallRoot) + L"\\" + keyName_;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
      return false;
    DWORD type = 0;
    bool ok = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
              type == wantedType;
    RegCloseKey(key);
    return ok;
  }

  void DeleteUninstallKey() {
    HKEY parent;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) != ERROR_SUCCESS)
      return;
    RegDeleteKeyExW(parent, keyName_.c_str(), KEY_WOW64_32KEY, 0);
    RegCloseKey(parent);
  }

  std::wstring keyName_;
  TestFolder folder_{L"completion"};
};

// Wine's SRSetRestorePointW refuses with status 0, whose system text is empty: the run logs
// the refusal, goes on, and does not try to commit what it never began.
TEST_F(CompletionRun, ARefusedRestorePointIsLoggedAndTheRunGoesOnWithItsSession) {
  UseProduct(L"RestorePoint");
  std::wstring dir = folder_ / L"product";
  std::string log = Install("CompletionRestorePoint", dir);
  const std::string refused = "Creating restore point...FAILED\r\nFailed, code 0: \r\n\r\n";
  size_t at = log.find(refused);
  ASSERT_NE(at, std::string::npos) << Contents(log);
  EXPECT_TRUE(at == 0 || log[at - 1] == '\n') << "the line starts the log's line" << Contents(log);
  EXPECT_EQ(log.find("restore point", at + refused.size()), std::string::npos) << Contents(log);
  EXPECT_EQ(TestFolder::Read(dir + L"\\a.txt"), "alpha");
  EXPECT_NE(log.find("\r\nUninstaller >>> " + Narrow(dir) + "\\Uninstall\\uninstall.exe\r\n"), std::string::npos)
      << Contents(log);

  // The session number drawn at start-up is kept with the product, in 1 .. 2^63 - 1.
  ULONGLONG session = 0;
  ASSERT_TRUE(ReadUninstallValue(L"Session", REG_QWORD, &session, sizeof(session)));
  EXPECT_GE(session, 1u);
  EXPECT_LE(session, 0x7FFFFFFFFFFFFFFFull);
}

// The icon's images are RT_ICON 1 and 2 byte for byte; the group lists them under those ids
// with the .ico's rows, all in US English; and the uninstaller still starts: an unknown atom
// gets its usage box.
TEST_F(CompletionRun, TheImageUninstallerCarriesTheSettingsIcon) {
  UseProduct(L"Icon");
  std::wstring dir = folder_ / L"product";
  std::string log = Install("CompletionIcon", dir);
  EXPECT_EQ(log.find("icon"), std::string::npos) << Contents(log);
  std::wstring uninstaller = dir + L"\\Uninstall\\uninstall.exe";
  std::string ico = FixtureIcon();
  ASSERT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\2\0", 6));

  HMODULE module = LoadLibraryExW(uninstaller.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  std::string group = ResourceOf(module, 14, 1);
  ASSERT_EQ(group.size(), 6u + 2 * 14) << group;
  EXPECT_EQ(group.substr(0, 6), std::string("\0\0\1\0\2\0", 6));
  for (int i = 0; i < 2; i++) {
    std::string row = ico.substr(6 + 16 * i, 16);
    EXPECT_EQ(group.substr(6 + 14 * i, 12), row.substr(0, 12)) << i;
    EXPECT_EQ(group.substr(6 + 14 * i + 12, 2), std::string(1, char(i + 1)) + '\0') << i;
    EXPECT_EQ(ResourceOf(module, 3, WORD(i + 1)), ico.substr(Le32(row, 12), Le32(row, 8))) << i;
  }
  EXPECT_EQ(ResourceOf(module, 3, 3), "<none>");
  // As the program loads its icon at start-up: resource 1 at the small and the large size.
  for (int metric : {SM_CXSMICON, SM_CXICON}) {
    int size = GetSystemMetrics(metric);
    HICON loaded = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    EXPECT_NE(loaded, nullptr) << size;
    if (loaded != nullptr) DestroyIcon(loaded);
  }
  FreeLibrary(module);

  InstallerRun run = RunInstallerWith(uninstaller, L"/x");
  ExpectAnInstallationRun(run, uninstaller);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text.rfind(L"Illegal command line atom:\r\n/x\r\n\r\nUsage:\r\n", 0), 0u)
      << Narrow(run.boxes[0].text);
}

// An icon that can't be read leaves the uninstaller as it was written (with the installer's
// own icon), and says so.
TEST_F(CompletionRun, ADamagedIconLeavesTheUninstallerWithTheInstallersIcon) {
  UseProduct(L"DamagedIcon");
  std::wstring dir = folder_ / L"product";
  std::string log = Install("CompletionDamagedIcon", dir);
  std::string uninstallerLine = "\r\nUninstaller >>> " + Narrow(dir) + "\\Uninstall\\uninstall.exe\r\n";
  EXPECT_NE(log.find(uninstallerLine + "Failed to replace uninstaller icon.\r\n"), std::string::npos) << Contents(log);
  std::wstring uninstaller = dir + L"\\Uninstall\\uninstall.exe";
  HMODULE module = LoadLibraryExW(uninstaller.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  std::wstring installer = WriteAttachedInstaller(folder_.Path(), "CompletionDamagedIcon");
  HMODULE own = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(ResourceOf(own, 14, 1), "<none>");
  EXPECT_EQ(ResourceOf(module, 14, 1), ResourceOf(own, 14, 1));
  EXPECT_EQ(ResourceOf(module, 3, 1), ResourceOf(own, 3, 1));
  FreeLibrary(own);
  DeleteFileW(installer.c_str());
  FreeLibrary(module);
  InstallerRun run = RunInstallerWith(uninstaller, L"/x");
  ExpectAnInstallationRun(run, uninstaller);
  EXPECT_EQ(run.boxes.size(), 1u);
}

bool UnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// A 64-bit product's run works with the redirection off; the program it starts at its end is
// started with the redirection back on, so that "system32" means what it means to the
// installer: the 32-bit command interpreter, which reports an x86 processor.
TEST_F(CompletionRun, ARunOfA64BitProductEndsWithTheRedirectionRestored) {
  UseProduct(L"Bitness64");
  std::wstring dir = folder_ / L"product";
  std::wstring launched = folder_ / L"architecture.txt";
  std::wstring exe = WriteAttachedInstaller(folder_.Path(), "CompletionBitness64");
  InstallerRun run = RunInstallerWith(exe, L"/silent /d:\"" + dir + L"\" /r:\"C:\\windows\\system32\\cmd.exe /c echo %PROCESSOR_ARCHITECTURE%>" + launched + L"\"");
  ExpectAnInstallationRun(run, exe);
  if (!UnderWow64()) {
    EXPECT_FALSE(TestFolder::Exists(dir)) << "32-bit Windows refuses a 64-bit product";
    return;
  }
  EXPECT_EQ(TestFolder::Read(dir + L"\\a.txt"), "alpha");
  std::string architecture;
  for (int i = 0; i < 100 && (architecture = TestFolder::Read(launched)).find("\r\n") == std::string::npos; ++i) Sleep(100);
  EXPECT_EQ(architecture, "x86\r\n");
}

}  // namespace
