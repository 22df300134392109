// The test harness itself: programs under test can't reach the host's files, and child runs end.
#include "core/platform.h"
#include "core/handle.h"
#include "tests/support/child_process.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(value, n) : std::wstring();
}

// A host path as a program names it without any drive: \\?\unix\ and the path.
std::wstring UnixPath(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return L"\\\\?\\unix" + path;
}

// Wine tells its programs the host's home and the prefix as NT paths, \??\unix\...;
// given back as host paths.
std::wstring HostFolder(const wchar_t* variable) {
  std::wstring path = Variable(variable);
  const std::wstring nt = L"\\??\\unix";
  if (path.compare(0, nt.size(), nt) != 0) return std::wstring();
  path.erase(0, nt.size());
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  return path;
}

// Both prefixes share the host's home and /tmp, and their process ids are not unique between them.
std::wstring UniqueName(const wchar_t* stem) {
  GUID guid;
  CoCreateGuid(&guid);
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return std::wstring(stem) + text;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WriteNewFile(const std::wstring& path) {
  KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file.IsValid() && WriteFile(file.Get(), "probe", 5, &written, nullptr) && written == 5;
}

std::wstring FolderOf(int csidl) {
  wchar_t path[MAX_PATH] = {};
  return SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK
             ? std::wstring(path)
             : std::wstring();
}

struct ProfileRow {
  int csidl;
  const char* name;
};

// Wine links these to the host's home, or to the XDG folders in it, when it makes a prefix.
TEST(HostSandbox, ProfileFoldersLieInThePrefix) {
  const ProfileRow rows[] = {
      {CSIDL_DESKTOPDIRECTORY, "Desktop"}, {CSIDL_PERSONAL, "Documents"}, {CSIDL_MYMUSIC, "Music"},
      {CSIDL_MYPICTURES, "Pictures"},      {CSIDL_MYVIDEO, "Videos"},     {CSIDL_TEMPLATES, "Templates"},
  };
  std::wstring home = HostFolder(L"WINEHOMEDIR");
  ASSERT_FALSE(home.empty());
  for (const ProfileRow& row : rows) {
    std::wstring folder = FolderOf(row.csidl);
    ASSERT_FALSE(folder.empty()) << row.name;
    std::wstring name = UniqueName(L"vq-probe-");
    std::wstring file = folder + L"\\" + name;
    EXPECT_TRUE(WriteNewFile(file)) << row.name << ": GetLastError " << GetLastError();
    EXPECT_FALSE(Exists(UnixPath(home + L"/" + name))) << row.name << " is the host's home";
    EXPECT_FALSE(Exists(UnixPath(home + L"/" + std::wstring(row.name, row.name + strlen(row.name)) + L"/" + name)))
        << row.name << " is the host's own folder";
    DeleteFileW(file.c_str());
  }
}

TEST(HostSandbox, UnixPathsOutsideThePrefixCannotBeWritten) {
  std::wstring home = HostFolder(L"WINEHOMEDIR");
  std::wstring prefix = HostFolder(L"WINECONFIGDIR");
  ASSERT_FALSE(home.empty());
  ASSERT_FALSE(prefix.empty());
  const std::wstring outside[] = {L"/tmp", home, L"/"};
  for (const std::wstring& folder : outside) {
    std::wstring file = UnixPath(folder + L"/" + UniqueName(L"vq-escape-"));
    EXPECT_FALSE(WriteNewFile(file)) << "a file was made in the host's " << std::string(folder.begin(), folder.end());
    EXPECT_FALSE(Exists(file));
    DeleteFileW(file.c_str());
  }
  // The same form of path works inside the prefix: the refusals above are the sandbox's.
  std::wstring inside = UnixPath(prefix + L"/drive_c/" + UniqueName(L"vq-inside-"));
  EXPECT_TRUE(WriteNewFile(inside)) << "GetLastError " << GetLastError();
  EXPECT_TRUE(DeleteFileW(inside.c_str()));
}

bool MenuBuilderRuns() {
  KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (lstrcmpiW(entry.szExeFile, L"winemenubuilder.exe") == 0) return true;
  }
  return false;
}

bool SaveShortcut(const std::wstring& path, const wchar_t* target) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* file = nullptr;
  bool saved = SUCCEEDED(link->SetPath(target)) &&
               SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
               SUCCEEDED(file->Save(path.c_str(), TRUE));
  if (file != nullptr) file->Release();
  link->Release();
  return saved;
}

// Wine's shell hands every saved shortcut to its menu builder, which writes .desktop files
// and icons into the host's home.
TEST(HostSandbox, SavedStartMenuShortcutLeavesNothingInTheHome) {
  std::wstring home = HostFolder(L"WINEHOMEDIR");
  ASSERT_FALSE(home.empty());
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  std::wstring name = UniqueName(L"vq-shortcut-");
  std::wstring shortcut = FolderOf(CSIDL_PROGRAMS) + L"\\" + name + L".lnk";
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_TRUE(SaveShortcut(shortcut, exe));
  EXPECT_TRUE(Exists(shortcut));
  // A menu builder that did start is given its time to write, bounded.
  for (int i = 0; i < 100 && MenuBuilderRuns(); ++i) Sleep(100);
  EXPECT_FALSE(MenuBuilderRuns());
  EXPECT_FALSE(Exists(UnixPath(home + L"/.local/share/applications/wine/Programs/" + name + L".desktop")));
  DeleteFileW(shortcut.c_str());
  CoUninitialize();
}

// Root opens any file for writing; the programs under test meet the permissions as a user does.
TEST(HostSandbox, ReadOnlyFileRefusesWriting) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::wstring file = std::wstring(folder) + UniqueName(L"vq-readonly-");
  ASSERT_TRUE(WriteNewFile(file));
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  SetLastError(0xdeadbeef);
  KernelHandle opened(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(opened.IsValid());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  opened.Reset();
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileW(file.c_str()));
}

// The prefix as a host path, without a trailing slash.
std::wstring PrefixFolder() {
  std::wstring prefix = HostFolder(L"WINECONFIGDIR");
  while (!prefix.empty() && prefix.back() == L'/') prefix.pop_back();
  return prefix;
}

struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
  }
};

// A folder is opened without any access right, so that devices and dangling links fail too.
bool IdentityOf(const std::wstring& path, FileIdentity* identity) {
  KernelHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!file.IsValid() || !GetFileInformationByHandle(file.Get(), &info)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (lstrcmpW(data.cFileName, L".") != 0 && lstrcmpW(data.cFileName, L"..") != 0) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// Whether some folder of the tree under root (root included) is the given one, searched
// breadth first, without entering the drive links themselves; bounded, as a link inside the
// tree may lead back up.
bool FolderLiesUnder(const std::wstring& root, const FileIdentity& wanted, const std::wstring& skipped) {
  std::vector<std::wstring> queue = {root};
  for (size_t next = 0; next < queue.size() && next < 50000; ++next) {
    FileIdentity identity;
    if (!IdentityOf(queue[next], &identity)) continue;
    if (identity == wanted) return true;
    for (const std::wstring& name : NamesIn(queue[next])) {
      std::wstring path = queue[next] + L"\\" + name;
      if (path != skipped) queue.push_back(path);
    }
  }
  return false;
}

// Wine links z: to the host's root and each host serial port to a COM device; a program
// naming one would reach the host through it. Wine lists no link whose target is missing, as
// com1 -> /dev/ttyS0 is in the sandbox: the case below opens those by their names.
TEST(HostSandbox, EveryDosDeviceResolvesInsideThePrefix) {
  ASSERT_FALSE(PrefixFolder().empty());
  std::wstring prefix = UnixPath(PrefixFolder());
  std::wstring devices = prefix + L"\\dosdevices";
  std::vector<std::wstring> names = NamesIn(devices);
  EXPECT_FALSE(names.empty()) << "c: at least";
  for (const std::wstring& name : names) {
    std::string shown(name.begin(), name.end());
    FileIdentity identity;
    ASSERT_TRUE(IdentityOf(devices + L"\\" + name, &identity)) << shown << " is no folder: a device or a dangling link";
    EXPECT_TRUE(FolderLiesUnder(prefix, identity, devices)) << shown << " leads outside the prefix";
  }
}

struct DeviceRow {
  const wchar_t* name;
  bool opens;  // a device of the sandbox's own /dev that Wine needs
};

// The host's /dev has serial ports, disks and loop devices, all writable by root even on a
// read-only mount: the programs under test see a /dev of their own instead.
TEST(HostSandbox, DevicesAreTheSandboxesOwn) {
  const DeviceRow rows[] = {
      {L"COM1", false},          {L"LPT1", false},          {L"\\\\.\\COM1", false},
      {L"\\\\.\\LPT1", false},   {L"C:\\vq-tests\\COM1", false}, {L"\\\\?\\unix\\dev\\ttyS0", false},
      {L"\\\\?\\unix\\dev\\vda", false}, {L"\\\\?\\unix\\dev\\sda", false}, {L"\\\\?\\unix\\dev\\loop0", false},
      {L"\\\\?\\unix\\dev\\lp0", false}, {L"\\\\?\\unix\\dev\\null", true},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const DeviceRow& row = rows[i];
    std::wstring wide(row.name);
    std::string shown(wide.begin(), wide.end());
    SetLastError(0xdeadbeef);
    KernelHandle device(CreateFileW(row.name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD error = GetLastError();
    EXPECT_EQ(device.IsValid(), row.opens) << "row " << i << " " << shown << ": GetLastError " << error;
    if (!row.opens) continue;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(device.Get(), "probe", 5, &written, nullptr) && written == 5) << "row " << i << " " << shown;
  }
}

constexpr ULONGLONG kSmallVolumeBytes = 4ull << 20;
// The drive V: of the prefix, linked to C:\vq-small-volume: the installer refuses to write
// through a folder Wine shows as a reparse point, and it shows a mount point so; a drive's
// root is never taken for a link.
const wchar_t kSmallVolume[] = L"V:\\";

struct VolumeSpace {
  ULONGLONG free = 0;
  ULONGLONG total = 0;
};

bool SpaceOf(const wchar_t* folder, VolumeSpace* space) {
  ULARGE_INTEGER available, total, free;
  if (!GetDiskFreeSpaceExW(folder, &available, &total, &free)) return false;
  *space = {free.QuadPart, total.QuadPart};
  return true;
}

// A sub-folder of the small volume for one case, emptied when the case ends however it ends.
class SmallVolumeFolder {
public:
  SmallVolumeFolder() : path_(kSmallVolume + UniqueName(L"harness-")) { made_ = CreateDirectoryW(path_.c_str(), nullptr); }
  ~SmallVolumeFolder() {
    for (const std::wstring& name : NamesIn(path_)) DeleteFileW((path_ + L"\\" + name).c_str());
    RemoveDirectoryW(path_.c_str());
  }
  SmallVolumeFolder(const SmallVolumeFolder&) = delete;
  SmallVolumeFolder& operator=(const SmallVolumeFolder&) = delete;
  bool made() const { return made_; }
  std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }

private:
  std::wstring path_;
  bool made_ = false;
};

struct FillOutcome {
  ULONGLONG written = 0;
  bool stopped = false;  // a write failed
  DWORD error = 0;       // its last error
};

// Writes until a write fails, bounded well past the volume's size.
FillOutcome Fill(const std::wstring& path, ULONGLONG limit) {
  FillOutcome outcome;
  KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    outcome.stopped = true;
    outcome.error = GetLastError();
    return outcome;
  }
  std::vector<char> chunk(256 * 1024, 'v');
  while (outcome.written < limit) {
    DWORD written = 0;
    SetLastError(0xdeadbeef);
    if (!WriteFile(file.Get(), chunk.data(), DWORD(chunk.size()), &written, nullptr)) {
      outcome.stopped = true;
      outcome.error = GetLastError();
      return outcome;
    }
    outcome.written += written;
  }
  return outcome;
}

// Mounted by wine-run.sh --prepare; tests of a full disk rely on its size.
TEST(SmallVolume, ReportsItsOwnSize) {
  VolumeSpace space;
  ASSERT_TRUE(SpaceOf(kSmallVolume, &space)) << "GetLastError " << GetLastError() << ": was the prefix prepared?";
  EXPECT_EQ(space.total, kSmallVolumeBytes);
  EXPECT_LE(space.free, space.total);
  VolumeSpace drive;
  ASSERT_TRUE(SpaceOf(L"C:\\", &drive));
  EXPECT_NE(drive.total, space.total) << "C: itself is no small volume";
}

// The wineserver creates the file and the program writes it: both must see the one volume.
TEST(SmallVolume, WritingPastItsSizeFailsWithDiskFullAndDeletingGivesTheSpaceBack) {
  SmallVolumeFolder folder;
  ASSERT_TRUE(folder.made()) << "GetLastError " << GetLastError();
  VolumeSpace before;
  ASSERT_TRUE(SpaceOf(kSmallVolume, &before));
  FillOutcome fill = Fill(folder.File(L"fill.bin"), 4 * kSmallVolumeBytes);
  EXPECT_TRUE(fill.stopped) << fill.written << " bytes written to a volume of " << kSmallVolumeBytes;
  EXPECT_EQ(fill.error, DWORD(ERROR_DISK_FULL));
  EXPECT_LE(fill.written, kSmallVolumeBytes);
  EXPECT_GT(fill.written, kSmallVolumeBytes / 2);
  VolumeSpace full;
  ASSERT_TRUE(SpaceOf(kSmallVolume, &full));
  EXPECT_LT(full.free, 64u * 1024);

  ASSERT_TRUE(DeleteFileW(folder.File(L"fill.bin").c_str())) << "GetLastError " << GetLastError();
  VolumeSpace after;
  ASSERT_TRUE(SpaceOf(kSmallVolume, &after));
  EXPECT_GE(after.free, before.free);
  FillOutcome again = Fill(folder.File(L"again.bin"), kSmallVolumeBytes / 2);
  EXPECT_FALSE(again.stopped) << "GetLastError " << again.error;
}

ChildOutcome overdue;

TEST(ChildRun, AnOverdueChildIsEndedAndFailsTheCase) {
  if (InChildCase()) Sleep(INFINITE);
  EXPECT_NONFATAL_FAILURE(overdue = RunCaseInChild(ChildHandler::Installed, 500), "was still running after 500 ms");
  EXPECT_TRUE(overdue.started);
  EXPECT_TRUE(overdue.timedOut);
  EXPECT_NE(overdue.exitCode, DWORD(STILL_ACTIVE)) << "the child was ended";
}

}  // namespace
