// End-to-end silent installations with shortcuts, read back through the shell's link object:
// each place a record names, the file loop's and the uninstaller's shortcuts, the desktop
// folder with its icon, failures, Install.log's lines, Uninstall.DAT's list and the pin.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <winioctl.h>

#include <cstring>

#include <string>
#include <vector>

#include "attached_runs.h"
#include "lnk_checker.h"
#include "tests/system/test_folder.h"

namespace {

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

std::wstring ShellFolder(int id) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

void DeleteUninstallKey(const std::wstring& name) {
  HKEY parent;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) != ERROR_SUCCESS)
    return;
  RegDeleteKeyExW(parent, name.c_str(), KEY_WOW64_32KEY, 0);
  RegCloseKey(parent);
}

// The lines of Uninstall.DAT's list, before its first section.
std::vector<std::string> ListLines(const std::string& dat) {
  std::vector<std::string> lines;
  size_t end = dat.find("\r\n\r\n[");
  std::string list = dat.substr(0, end);
  for (size_t at = 0; at < list.size();) {
    size_t next = list.find("\r\n", at);
    if (next == std::string::npos) next = list.size();
    lines.push_back(list.substr(at, next - at));
    at = next + 2;
  }
  return lines;
}

bool Lists(const std::string& dat, const std::string& line) {
  for (const std::string& l : ListLines(dat))
    if (l == line) return true;
  return false;
}

struct ExpectedLink {
  std::wstring path;
  std::wstring target;
  std::wstring arguments;
  std::wstring folder;
  std::wstring icon;  // empty: the target's own
  int show;
};

void ExpectLink(const ExpectedLink& e) {
  LinkFields f = ReadLink(e.path);
  ASSERT_TRUE(f.loaded) << Narrow(e.path);
  EXPECT_EQ(f.target, e.target) << Narrow(e.path);
  EXPECT_EQ(f.arguments, e.arguments) << Narrow(e.path);
  EXPECT_EQ(f.workingFolder, e.folder) << Narrow(e.path);
  EXPECT_EQ(f.iconPath, e.icon.empty() ? e.target : e.icon) << Narrow(e.path);
  EXPECT_EQ(f.iconIndex, 0) << Narrow(e.path);
  EXPECT_EQ(f.showCommand, e.show) << Narrow(e.path);
}

class ShortcutRuns : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  static void TearDownTestSuite() { CoUninitialize(); }

  // The case's product ("Vexamo SC " and its word, as tests/installer/make_installers.py
  // names them) installed silently into the folder (by default one of the test's).
  void Install(const char* installer, const wchar_t* word, const std::wstring& dir = std::wstring()) {
    product_ = std::wstring(L"Vexamo SC ") + word;
    DeleteUninstallKey(product_);
    dir_ = dir.empty() ? folder_ / word : dir;
    std::wstring exe = WriteAttachedInstaller(folder_.Path(), installer);
    InstallerRun run = RunInstallerWith(exe, L"/silent /d:\"" + dir_ + L"\"");
    ExpectAnInstallationRun(run, exe);
    EXPECT_TRUE(run.boxes.empty());
    log_ = TestFolder::Read(dir_ + L"\\Uninstall\\Install.log");
    dat_ = TestFolder::Read(dir_ + L"\\Uninstall\\Uninstall.DAT");
  }

  void TearDown() override { RemoveWhatTheRunMade(); }

  // What the run made outside the test's folder goes: the listed files, then the listed
  // folders from the last, then the given leftovers; once.
  void RemoveWhatTheRunMade() {
    std::vector<std::wstring> folders;
    for (const std::string& line : ListLines(dat_)) {
      bool folder = !line.empty() && line[0] == '~';
      std::wstring path(line.begin() + (folder ? 1 : 0), line.end());
      if (folder) folders.push_back(path);
      else DeleteFileW(path.c_str());
    }
    for (auto at = folders.rbegin(); at != folders.rend(); ++at) {
      DeleteFileW((*at + L"\\Desktop.ini").c_str());
      RemoveDirectoryW(at->c_str());
    }
    for (const std::wstring& leftover : leftovers_) {
      TestFolder::RemoveTree(leftover);
    }
    if (!product_.empty()) DeleteUninstallKey(product_);
    dat_.clear();
    leftovers_.clear();
  }

  bool Logged(const std::string& text) const { return log_.find(text) != std::string::npos; }

  TestFolder folder_{L"shortcut-runs"};
  std::wstring product_, dir_;
  std::string log_, dat_;
  std::vector<std::wstring> leftovers_;
};

// Every place of the settings' records, the file loop's shortcuts (kind 0 with both bits, kind
// 5, one kept out of the list) and the uninstaller's five.
TEST_F(ShortcutRuns, EachPlaceGetsItsShortcutWithItsFields) {
  const std::wstring menu = ShellFolder(CSIDL_PROGRAMS) + L"\\Vexamo SC Places";
  const std::wstring desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
  const std::wstring startup = ShellFolder(CSIDL_STARTUP);
  leftovers_ = {menu, desktop + L"\\Quiet Link.LNK"};
  Install("ShortcutsPlaces", L"Places");
  const std::wstring d = dir_;
  const std::wstring data = d + L"\\Uninstall";
  const std::wstring uninstaller = data + L"\\uninstall.exe";
  const std::wstring uninstallerArguments = L"/u:\"Vexamo SC Places\"";
  const std::wstring uninstallerIcon = data + L"\\uninstall.ico";
  const ExpectedLink links[] = {
      // "~" and the quoted program: the program is the target, the switch the arguments.
      {menu + L"\\Split.LNK", d + L"\\x.exe", L"/s", d, L"", SW_SHOWMINNOACTIVE},
      // A start-in folder that does not exist gives way to the install folder; a relative
      // icon lies in the uninstall-data folder.
      {d + L"\\links\\NoStartIn.LNK", d + L"\\x.exe", L"", d, data + L"\\x.ico", SW_SHOWMAXIMIZED},
      {menu + L"\\Tools\\Tool.LNK", d + L"\\tool.exe", L"", d, L"", SW_SHOWNORMAL},
      // A blank name: message 38 with the target's file name.
      {d + L"\\links\\Shortcut to x.exe.LNK", d + L"\\x.exe", L"", d, L"", SW_SHOWNORMAL},
      {startup + L"\\Vexamo SC Places Startup.LNK", d + L"\\x.exe", L"", d, L"", SW_SHOWNORMAL},
      {desktop + L"\\App Link.LNK", d + L"\\app.exe", L"-a 1", d, data + L"\\app.ico", SW_SHOWNORMAL},
      {menu + L"\\App Link.LNK", d + L"\\app.exe", L"-a 1", d, data + L"\\app.ico", SW_SHOWNORMAL},
      {startup + L"\\Starter.LNK", d + L"\\starter.exe", L"", L"C:\\windows", L"", SW_SHOWNORMAL},
      {menu + L"\\Uninstall Vexamo SC Places.LNK", uninstaller, uninstallerArguments, d, uninstallerIcon,
       SW_SHOWNORMAL},
      {desktop + L"\\Uninstall Vexamo SC Places.LNK", uninstaller, uninstallerArguments, d, uninstallerIcon,
       SW_SHOWNORMAL},
      {data + L"\\Uninstall Vexamo SC Places.LNK", uninstaller, uninstallerArguments, d, uninstallerIcon,
       SW_SHOWNORMAL},
      {d + L"\\Uninstall Vexamo SC Places.LNK", uninstaller, uninstallerArguments, d, uninstallerIcon, SW_SHOWNORMAL},
      {menu + L"\\Installation log of Vexamo SC Places.LNK", data + L"\\Install.log", L"", d, L"", SW_SHOWNORMAL},
  };
  for (const ExpectedLink& link : links) {
    ExpectLink(link);
    EXPECT_TRUE(Lists(dat_, Narrow(link.path))) << Narrow(link.path) << "\nin\n" << dat_;
  }
  ExpectLink({desktop + L"\\Quiet Link.LNK", d + L"\\quiet.exe", L"", d, L"", SW_SHOWNORMAL});
  EXPECT_EQ(dat_.find("Quiet Link"), std::string::npos) << "the record keeps it out of the list";
  EXPECT_TRUE(Lists(dat_, "~" + Narrow(menu) + "\\Tools")) << dat_;
  EXPECT_TRUE(Lists(dat_, Narrow(uninstallerIcon))) << dat_;
  EXPECT_EQ(TestFolder::Read(uninstallerIcon), std::string("\0\0\1\0\0\0\0\0", 8));

  for (const std::string& line : std::vector<std::string>{
           "Shortcut \"Start In\" folder \"C:\\vq-no-such-folder\" doesn't exist.\r\n",
        "Start Menu Shortcut(Split) >>> " + Narrow(menu) + "\\Split.LNK\r\n",
        "Shortcut(NoStartIn) >>> " + Narrow(d) + "\\links\\NoStartIn.LNK\r\n",
        "Start Menu Shortcut(Tools\\Tool) >>> " + Narrow(menu) + "\\Tools\\Tool.LNK\r\n",
        "Startup Shortcut(Vexamo SC Places Startup) >>> " + Narrow(startup) + "\\Vexamo SC Places Startup.LNK\r\n",
        "Desktop Shortcut(App Link) >>> " + Narrow(desktop) + "\\App Link.LNK\r\n",
        "Startup Shortcut(Starter) >>> " + Narrow(startup) + "\\Starter.LNK\r\n"}) {
    EXPECT_TRUE(Logged(line)) << line << "\nin\n" << log_;
  }
  EXPECT_FALSE(Logged("FAILURE SUMMARY")) << log_;
}

// Shortcut mode 1: the common folders, and the desktop folder with its icon in Desktop.ini.
TEST_F(ShortcutRuns, CommonModeUsesTheAllUsersFoldersAndTheDesktopFolder) {
  const std::wstring folder = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Vexamo SC Common Folder";
  const std::wstring menu = ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Vexamo SC Common";
  const std::wstring startup = ShellFolder(CSIDL_COMMON_STARTUP);
  leftovers_ = {menu, folder};
  Install("ShortcutsCommonFolder", L"Common");
  const std::wstring d = dir_;
  for (const std::wstring& path : {folder + L"\\Common Link.LNK", menu + L"\\Common Link.LNK",
                                   startup + L"\\Common Link.LNK"}) {
    ExpectLink({path, d + L"\\x.exe", L"", d, L"", SW_SHOWNORMAL});
    EXPECT_TRUE(Lists(dat_, Narrow(path))) << Narrow(path) << "\nin\n" << dat_;
  }
  EXPECT_TRUE(Logged("Desktop Folder Shortcut(Common Link) >>> " + Narrow(folder) + "\\Common Link.LNK\r\n")) << log_;

  const std::wstring icon = d + L"\\Uninstall\\Desktop Icon.ico";
  const std::wstring ini = folder + L"\\Desktop.ini";
  EXPECT_EQ(TestFolder::Read(icon), std::string("\0\0\1\0\0\0\0\0", 8));
  wchar_t value[MAX_PATH] = {};
  GetPrivateProfileStringW(L".ShellClassInfo", L"IconIndex", L"<none>", value, MAX_PATH, ini.c_str());
  EXPECT_EQ(std::wstring(value), L"0");
  wchar_t shortIcon[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameW(icon.c_str(), shortIcon, MAX_PATH), 0u);
  GetPrivateProfileStringW(L".ShellClassInfo", L"IconFile", L"<none>", value, MAX_PATH, ini.c_str());
  EXPECT_EQ(std::wstring(value), std::wstring(shortIcon));
  EXPECT_TRUE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_SYSTEM);
  DWORD iniAttributes = GetFileAttributesW(ini.c_str());
  EXPECT_NE(iniAttributes, INVALID_FILE_ATTRIBUTES);
  const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  EXPECT_EQ(iniAttributes & hiddenSystem, hiddenSystem);
  for (const std::string& line : std::vector<std::string>{Narrow(ini), "~" + Narrow(folder), Narrow(icon)})
    EXPECT_TRUE(Lists(dat_, line)) << line << "\nin\n" << dat_;
}

// A shortcut that cannot be made (a name Windows refuses): the summary names it, unless it is
// one of the uninstaller's, which carry the no-failure-entry option; the next one is made all
// the same.
TEST_F(ShortcutRuns, AFailingShortcutIsNamedUnlessItsRecordSaysNot) {
  const std::wstring menu = ShellFolder(CSIDL_PROGRAMS) + L"\\Vexamo SC Failing";
  leftovers_ = {menu};
  Install("ShortcutsFailing", L"Failing");
  ExpectLink({menu + L"\\Good.LNK", dir_ + L"\\x.exe", L"", dir_, L"", SW_SHOWNORMAL});
  size_t summary = log_.find("\r\n*** FAILURE SUMMARY ***\r\n");
  ASSERT_NE(summary, std::string::npos) << log_;
  EXPECT_NE(log_.find("Not installed: Bad|Name\r\nCode 123: ", summary), std::string::npos) << log_;
  EXPECT_EQ(log_.find("Remove|"), std::string::npos) << log_;
  EXPECT_EQ(dat_.find("|Name"), std::string::npos) << dat_;
  EXPECT_EQ(dat_.find("Remove|"), std::string::npos) << dat_;
}

// The Install.log shortcut needs no uninstaller.
TEST_F(ShortcutRuns, TheInstallLogShortcutComesWithoutAnUninstaller) {
  const std::wstring menu = ShellFolder(CSIDL_PROGRAMS) + L"\\Vexamo SC LogOnly";
  leftovers_ = {menu};
  Install("ShortcutsLogOnly", L"LogOnly");
  ExpectLink({menu + L"\\Installation log of Vexamo SC LogOnly.LNK", dir_ + L"\\Uninstall\\Install.log", L"", dir_, L"",
              SW_SHOWNORMAL});
  EXPECT_FALSE(TestFolder::Exists(dir_ + L"\\Uninstall\\uninstall.exe"));
  EXPECT_FALSE(TestFolder::Exists(menu + L"\\Uninstall Vexamo SC LogOnly.LNK"));
}

const wchar_t kPinAppDefaults[] = L"Software\\Wine\\AppDefaults\\ShortcutsPinWin10.exe";

// The prefixes report Windows 7: the pin is tried and fails (Wine has no "taskbarpin"), and
// the pinned copy is listed for the uninstaller's unpinning.
TEST_F(ShortcutRuns, ThePinIsTriedOnWindows7AndListed) {
  Install("ShortcutsPin", L"Pin");
  std::string line = "Pin to taskbar(" + Narrow(dir_) + "\\x.exe): FAIL\r\n";
  EXPECT_TRUE(Logged(line)) << log_;
  std::string pinned = Narrow(ShellFolder(CSIDL_APPDATA)) +
                       "\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\Vexamo SC Pin Pinned.lnk";
  EXPECT_TRUE(Lists(dat_, pinned)) << pinned << "\nin\n" << dat_;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  EXPECT_FALSE(TestFolder::Exists(std::wstring(temp) + L"Vexamo SC Pin Pinned.LNK")) << "the temporary link goes";
}

// From Windows 10 on no pin is tried.
TEST_F(ShortcutRuns, NoPinFromWindows10On) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPinAppDefaults, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t version[] = L"win10";
  RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof(version));
  RegCloseKey(key);
  Install("ShortcutsPinWin10", L"Pin10");
  RegDeleteKeyW(HKEY_CURRENT_USER, kPinAppDefaults);
  EXPECT_FALSE(Logged("Pin to taskbar")) << log_;
  EXPECT_EQ(dat_.find("User Pinned"), std::string::npos) << dat_;
  EXPECT_NE(log_.find("Installation complete."), std::string::npos) << log_;
}

// Wine's mount manager defines a drive letter over a folder, as winecfg does: its request
// of Wine 8 (include/ddk/mountmgr.h there), the mount point's Unix path behind it.
struct UnixDriveRequest {
  ULONG size;
  ULONG type;
  ULONG fsType;
  DWORD serial;
  ULONGLONG unixDevice;
  WCHAR letter;
  USHORT mountPointOffset;
  USHORT deviceOffset;
  USHORT labelOffset;
};
constexpr DWORD kDefineUnixDrive = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

bool DefineWineDrive(wchar_t letter, ULONG type, const std::string& unixFolder) {
  std::vector<ULONGLONG> buffer((sizeof(UnixDriveRequest) + unixFolder.size() + 1 + 7) / 8, 0);
  auto* request = reinterpret_cast<UnixDriveRequest*>(buffer.data());
  request->size = DWORD(buffer.size() * 8);
  request->type = type;
  request->letter = letter;
  if (!unixFolder.empty()) {
    request->mountPointOffset = sizeof(UnixDriveRequest);
    char* mountPoint = reinterpret_cast<char*>(buffer.data()) + sizeof(UnixDriveRequest);
    memcpy(mountPoint, unixFolder.c_str(), unixFolder.size() + 1);
  }
  HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (manager == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  BOOL done = DeviceIoControl(manager, kDefineUnixDrive, buffer.data(), request->size, nullptr, 0, &returned, nullptr);
  CloseHandle(manager);
  return done != FALSE;
}

// The floppy drive B: over C:\vq-floppy, defined on first use and then kept, with its folder,
// for the prefix's life. Every test program shares the prefix: a letter that went away with
// its folder met the others between two looks (a walk of the prefix found B: leading nowhere
// in it; a write elsewhere was refused as reached through a link).
class FloppyDrive {
public:
  FloppyDrive() {
    const std::wstring folder = L"C:\\vq-floppy";
    CreateDirectoryW(folder.c_str(), nullptr);
    // Relative to the prefix's dosdevices folder, so that a copy of the prefix has its own.
    if (!Defined()) DefineWineDrive(L'b', DRIVE_REMOVABLE, "../drive_c/vq-floppy");
  }
  bool Defined() const { return GetDriveTypeW(L"B:\\") == DRIVE_REMOVABLE; }
};

// From a removable drive: the root shortcut in the drive's root; with F 0x800 no other
// shortcut, and no pin from a removable drive; F 0x8000, 0x20000 and 0x80000 leave out the
// product key, the associations and the firewall exceptions.
TEST_F(ShortcutRuns, TheRootShortcutOfAFloppyDrive) {
  FloppyDrive floppy;
  ASSERT_TRUE(floppy.Defined()) << "no floppy drive B: in this prefix";
  const std::wstring root = L"B:\\Vexamo SC Floppy Root.lnk";
  leftovers_ = {root, L"B:\\product", ShellFolder(CSIDL_PROGRAMS) + L"\\Vexamo SC Floppy"};
  Install("ShortcutsFloppy", L"Floppy", L"B:\\product");
  ExpectLink({root, L"B:\\product\\x.exe", L"/portable", L"B:\\product", L"", SW_SHOWNORMAL});
  EXPECT_TRUE(Logged("Root Shortcut(Vexamo SC Floppy Root) >>> B:\\Vexamo SC Floppy Root.lnk\r\n")) << log_;
  EXPECT_TRUE(Lists(dat_, "B:\\Vexamo SC Floppy Root.lnk")) << dat_;
  EXPECT_FALSE(Logged("Desktop Shortcut(")) << log_;
  EXPECT_FALSE(Logged("Start Menu Shortcut(")) << log_;
  EXPECT_FALSE(TestFolder::Exists(ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Not There.LNK"));
  EXPECT_FALSE(TestFolder::Exists(ShellFolder(CSIDL_PROGRAMS) + L"\\Vexamo SC Floppy"));
  EXPECT_FALSE(Logged("Pin to taskbar")) << log_;
  EXPECT_FALSE(Logged("firewall")) << log_;
  EXPECT_FALSE(Logged("FAILURE SUMMARY")) << log_;
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vexamo SC Floppy", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Vexamo SC Floppy", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L".vqfloppy", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Vexamo.Floppy", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(dat_.find("[Firewall]"), std::string::npos) << dat_;
  EXPECT_EQ(dat_.find("[Associations]"), std::string::npos) << dat_;
  // The listed files go while the drive is there.
  RemoveWhatTheRunMade();
}

}  // namespace
