// Shell folders: the shell's answers, the "Shell Folders" and fixed fallbacks in a sandboxed registry, and Program Files by bitness.
#include "system/shell_folders.h"

#include "core/platform.h"
#include "system/environment.h"
#include "system/os_version.h"
#include "tests/support/scoped_variable.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

namespace {

// Builds from pointer and length, so text after an embedded null would still count in a
// comparison.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// Adds the separator itself, so it relies on the Windows directory coming without a trailing
// backslash.
std::wstring InWindows(const wchar_t* name) { return Wide(GetWindowsDirectoryPathW()) + L"\\" + name; }

using FolderFn = String (*)();

// Pairs a getter with the CSIDL the shell is asked for. The fallback test reuses the getters and
// ignores the ids.
struct FolderRow {
  FolderFn folder;
  int folderId;
};

// Row order matters: FixedFallbacksCreateNoKey matches its expected paths to these rows by index,
// so a row added or moved here needs the same change there.
const FolderRow kFolderTable[] = {
    {GetDesktopDir, CSIDL_DESKTOPDIRECTORY},       {GetCommonDesktopDir, CSIDL_COMMON_DESKTOPDIRECTORY},
    {GetStartMenuDir, CSIDL_STARTMENU},            {GetCommonStartMenuDir, CSIDL_COMMON_STARTMENU},
    {GetProgramsDir, CSIDL_PROGRAMS},              {GetCommonProgramsDir, CSIDL_COMMON_PROGRAMS},
    {GetStartupDir, CSIDL_STARTUP},                {GetCommonStartupDir, CSIDL_COMMON_STARTUP},
    {GetPersonalDir, CSIDL_PERSONAL},              {GetCommonDocumentsDir, CSIDL_COMMON_DOCUMENTS},
    {GetFavoritesDir, CSIDL_FAVORITES},            {GetCommonFavoritesDir, CSIDL_COMMON_FAVORITES},
    {GetAppDataDir, CSIDL_APPDATA},                {GetCommonAppDataDir, CSIDL_COMMON_APPDATA},
    {GetFontsDir, CSIDL_FONTS},                    {GetProfileDir, CSIDL_PROFILE},
    {GetSystemX86Dir, CSIDL_SYSTEMX86},
};

TEST(ShellFolderTable, EachFolderIsTheShellsOwn) {
  for (size_t i = 0; i < std::size(kFolderTable); ++i) {
    wchar_t expected[MAX_PATH] = {};
    // The assert ends the test at the first folder the shell can't give, because the comparison
    // below would then be against an empty buffer. The streamed index names the row.
    ASSERT_EQ(SHGetFolderPathW(nullptr, kFolderTable[i].folderId, nullptr, 0, expected), S_OK) << i;
    EXPECT_EQ(Wide(kFolderTable[i].folder()), expected) << i;
  }
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(Wide(GetSystemDirectoryPath()), system);
  // Wine keeps no MediaPath, DevicePath or IIS root: the fixed folders stand in.
  EXPECT_EQ(Wide(GetMediaDir()), InWindows(L"Media"));
  EXPECT_EQ(Wide(GetDevicePathDir()), InWindows(L"INF"));
  EXPECT_EQ(Wide(GetWebRootDir()), L"c:\\Inetpub\\wwwroot");
  EXPECT_EQ(Wide(GetWebRootParentDir()), L"c:\\Inetpub");
  EXPECT_STREQ(GetFontsKeyPath(), "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
}

// Selectors 1 and 3 expect this process's own folder, 2 and 4 the native one. On 64-bit Windows
// own is the "(x86)" folder, which holds for a 32-bit process; on 32-bit Windows all four
// coincide.
TEST(ProgramFilesSelectors, EachSelectorInThisWindows) {
  std::wstring own = Is64BitWindows() ? L"C:\\Program Files (x86)" : L"C:\\Program Files";
  const std::wstring native = L"C:\\Program Files";
  // Under WoW64 the 64-bit known folders fail, so the variables answer, and without
  // them the 32-bit folder without " (x86)".
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 supplies both variables and pass 1 gives null for both, yet the expected paths are
    // the same, so the answer by variable and the answer without it must agree.
    ScopedVariable programs(L"ProgramW6432", pass == 0 ? native.c_str() : nullptr);
    std::wstring common = native + L"\\Common Files";
    ScopedVariable commonFiles(L"CommonProgramW6432", pass == 0 ? common.c_str() : nullptr);
    const std::wstring expected[] = {own, native, own, native};
    // Selectors count from 1 and the array from 0: selector 4 reads expected[3], the native
    // folder.
    for (int selector = 1; selector <= 4; ++selector) {
      EXPECT_EQ(Wide(GetProgramFilesDir(selector)), expected[selector - 1]) << pass << " " << selector;
      EXPECT_EQ(Wide(GetCommonFilesDir(selector)), expected[selector - 1] + L"\\Common Files")
          << pass << " " << selector;
    }
  }
  // The selector is rewritten in place: 4 becomes 2 on 64-bit Windows and 3 on 32-bit Windows.
  int selector = 4;
  NormalizeBitnessSelector(selector);
  EXPECT_EQ(selector, Is64BitWindows() ? 2 : 3);
}

// The shell gives nothing, and HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are keys of the
// test's own (no COM may run meanwhile: it reads the real machine key).
class ShellFallbacks : public testing::Test {
protected:
  // The entry points are copied before two of them are cleared, so TearDown can put them back.
  // Both sandbox keys are created before the overrides, while HKEY_CURRENT_USER still means the
  // real hive. The process id in the path keeps simultaneous runs apart.
  void SetUp() override {
    ShellEntryPoints& shell = GetShellEntryPoints();
    saved_ = shell;
    shell.shGetSpecialFolderPathW = shell.shGetKnownFolderPath = nullptr;
    base_ = L"Software\\vq-tests\\shell-" + std::to_wstring(GetCurrentProcessId());
    RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user_,
                    nullptr);
    RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &machine_, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, user_);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_);
  }
  // The overrides must go first: with HKEY_CURRENT_USER still redirected, RegDeleteTreeW would
  // look for base_ inside the sandbox and leave the real keys behind.
  void TearDown() override {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(user_);
    RegCloseKey(machine_);
    RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
    GetShellEntryPoints() = saved_;
  }
  // A text value in the sandbox of the user (or the machine).
  void SetValue(bool machine, const wchar_t* subkey, const wchar_t* name, const wchar_t* text) {
    HKEY key = nullptr;
    RegCreateKeyExW(machine ? machine_ : user_, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    // The size is in bytes and includes the terminating null. The type is REG_SZ even for text
    // holding %variables%, so expansion in the getters can't depend on REG_EXPAND_SZ.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD((wcslen(text) + 1) * 2));
    RegCloseKey(key);
  }
  DWORD SubkeyCount(HKEY key) {
    // If the query fails, the count keeps this non-zero value and a check for 0 fails instead of
    // passing by accident.
    DWORD count = 0xdeadbeef;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    return count;
  }

  ShellEntryPoints saved_;
  std::wstring base_;
  HKEY user_ = nullptr;
  HKEY machine_ = nullptr;
};

// No hive is named, as the same path serves the user and the machine; SetValue's first argument
// picks between them.
const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t kCurrentVersion[] = L"Software\\Microsoft\\Windows\\CurrentVersion";

TEST_F(ShellFallbacks, FixedFallbacksCreateNoKey) {
  wchar_t user[256];
  DWORD size = 256;
  GetUserNameW(user, &size);
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring programs = InWindows(L"Start Menu\\Programs");
  // One path for each row of kFolderTable, in its order. Both application data rows expect the
  // Common Files folder.
  const std::wstring expected[] = {
      InWindows(L"Desktop"),    InWindows(L"Desktop"),    InWindows(L"Start Menu"), InWindows(L"Start Menu"),
      programs,                 programs,                 programs + L"\\StartUp",  programs + L"\\StartUp",
      L"c:\\My Documents",      L"c:\\My Documents",      InWindows(L"Favorites"),  InWindows(L"Favorites"),
      Wide(GetCommonFilesDir(3)), Wide(GetCommonFilesDir(3)), InWindows(L"Fonts"),
      InWindows(L"Profiles\\") + user, system,
  };
  // Catches a missing or extra entry, but not two entries in the wrong order.
  static_assert(std::size(expected) == std::size(kFolderTable));
  for (size_t i = 0; i < std::size(kFolderTable); ++i) EXPECT_EQ(Wide(kFolderTable[i].folder()), expected[i]) << i;
  EXPECT_EQ(Wide(GetMediaDir()), InWindows(L"Media"));
  EXPECT_EQ(Wide(GetProgramFilesDir(3)), L"c:\\Program Files");
  EXPECT_EQ(Wide(GetCommonFilesDir(3)), L"c:\\Program Files\\Common Files");
  EXPECT_EQ(GetBootDriveLetter(), 'C');
  // Checked after the getters have run, so a getter that created a key while looking for its value
  // would show up here.
  EXPECT_EQ(SubkeyCount(user_), 0u);
  EXPECT_EQ(SubkeyCount(machine_), 0u);
}

// One backslash is dropped, not all: "C:\Fav\\" gives "C:\Fav\". A drive root keeps its own, so
// "C:\" stays whole.
TEST_F(ShellFallbacks, RegistryValuesLoseOneTrailingBackslash) {
  SetValue(false, kShellFolders, L"Desktop", L"C:\\Users\\X\\Desktop\\");
  SetValue(false, kShellFolders, L"Personal", L"C:\\");
  SetValue(false, kShellFolders, L"Favorites", L"C:\\Fav\\\\");
  SetValue(true, kShellFolders, L"Common Startup", L"C:\\All\\Start Menu\\Programs\\Startup\\");
  SetValue(true, kShellFolders, L"Common Desktop", L"D:\\Pub\\Desk");
  SetValue(true, kCurrentVersion, L"MediaPath", L"E:\\Media\\");
  SetValue(true, kCurrentVersion, L"ProgramFilesDir", L"F:\\Progs");
  SetValue(true, L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup", L"BootDir", L"d:\\");
  SetValue(true, L"SOFTWARE\\Microsoft\\INetStp", L"PathWWWRoot", L"%SystemDrive%\\web\\root");
  struct Row {
    FolderFn folder;
    const wchar_t* expected;
  };
  // Several rows have no value of their own. Common Programs and Common Start Menu come from
  // Common Startup by cutting one and two last parts, common documents from the user's Personal,
  // and Common Files from ProgramFilesDir.
  const Row rows[] = {
      {GetDesktopDir, L"C:\\Users\\X\\Desktop"},
      {GetPersonalDir, L"C:\\"},
      {GetCommonDocumentsDir, L"C:\\"},
      {GetFavoritesDir, L"C:\\Fav\\"},
      {GetCommonStartupDir, L"C:\\All\\Start Menu\\Programs\\Startup"},
      {GetCommonProgramsDir, L"C:\\All\\Start Menu\\Programs"},
      {GetCommonStartMenuDir, L"C:\\All\\Start Menu"},
      {GetCommonDesktopDir, L"D:\\Pub\\Desk"},
      {GetMediaDir, L"E:\\Media"},
      {GetWebRootDir, L"C:\\web\\root"},
      {GetWebRootParentDir, L"C:\\web"},
      {[] { return GetProgramFilesDir(3); }, L"F:\\Progs"},
      {[] { return GetCommonFilesDir(3); }, L"F:\\Progs\\Common Files"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(Wide(rows[i].folder()), rows[i].expected) << i;
  EXPECT_EQ(GetBootDriveLetter(), 'D');
  // "d:\" gave an upper-case 'D'; a drive that isn't a letter falls back to 'C'. The changed
  // answer also shows that the value is read again on each call.
  SetValue(true, L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup", L"BootDir", L"1:\\");
  EXPECT_EQ(GetBootDriveLetter(), 'C');
}

TEST_F(ShellFallbacks, DevicePathTakesItsFirstEntryExpanded) {
  String root(L"%SystemRoot%");
  ASSERT_TRUE(ExpandEnvironmentW(root));
  struct Row {
    const wchar_t* value;
    std::wstring expected;
  };
  // The text is cut at the first semicolon. In the last row the leading variable is expanded
  // whatever its case, while the later %SystemRoot% stays as written.
  const Row rows[] = {
      {L"%SystemRoot%\\inf;C:\\Drivers", Wide(root) + L"\\inf"},
      {L"C:\\Drivers;%SystemRoot%\\inf", L"C:\\Drivers"},
      {L"%systemroot%\\INF\\%SystemRoot%", Wide(root) + L"\\INF\\%SystemRoot%"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Each pass overwrites the same value, so the getter must read the registry afresh every time.
    SetValue(true, kCurrentVersion, L"DevicePath", rows[i].value);
    EXPECT_EQ(Wide(GetDevicePathDir()), rows[i].expected) << i;
  }
}

}  // namespace
