// Shortcuts: final names, the fields and show command read back, desktop and programs folders, and the second shortcut of Windows 98.
#include "system/shortcuts.h"

#include "core/platform.h"
#include "system/shell_folders.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace {

// Creates shortcuts inside a temporary folder named after the process and reads them back, partly
// through the shell's link object and partly from the file's bytes. The tests swap entries in the
// shared table of shell functions for fakes: one answers folder queries from folderOf, others
// record or break change notices. The table and folderOf outlive a test, so the swaps are undone
// at the end. The Windows 98 case starts a copy of this program as a child process, and the
// child's exit code names the first check that failed.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// The test's own folder under the prefix's temporary folder; the shell's desktop and
// programs folders are made to point into it.
std::wstring TestFolder() {
  // GetTempPathW ends its result with a backslash, so the name is appended without one. The
  // process id keeps parallel runs apart and lets a parent work out the folder of its child.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"vq-shortcuts-" + std::to_wstring(GetCurrentProcessId());
}

// Indexed by CSIDL value. An empty entry makes the fake report failure for that folder.
std::wstring folderOf[64];

// Called through an untyped pointer, so the parameters and calling convention must match
// SHGetSpecialFolderPathW exactly; the compiler cannot check it.
BOOL WINAPI FakeSpecialFolder(HWND, wchar_t* buffer, int folderId, BOOL) {
  if (folderId < 0 || folderId >= 64 || folderOf[folderId].empty()) return FALSE;
  wcscpy(buffer, folderOf[folderId].c_str());
  return TRUE;
}

void PointShellFoldersAt(const std::wstring& folder, bool commonIsUsers) {
  folderOf[CSIDL_DESKTOPDIRECTORY] = folder + L"\\Desktop";
  folderOf[CSIDL_COMMON_DESKTOPDIRECTORY] = folder + L"\\Common Desktop";
  folderOf[CSIDL_PROGRAMS] = folder + L"\\Programs";
  // With commonIsUsers the two programs paths differ in case alone, "\Programs" against
  // "\PROGRAMS", so code that compares them exactly would take them for two folders.
  folderOf[CSIDL_COMMON_PROGRAMS] = commonIsUsers ? folder + L"\\PROGRAMS" : folder + L"\\Common Programs";
}

// The running program serves as a shortcut target that is sure to exist.
std::wstring ProgramPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

struct LinkFields {
  std::wstring target, arguments, folder, icon;
  // Starts at -1 so that an index of 0 in a result proves it was read from the link.
  int iconIndex = -1;
  DWORD showCommand = 0;  // from the file's header: Load always gives 1 under Wine
  bool loaded = false;
};

// Needs COM initialised on the calling thread. When the link object cannot be made or the file
// does not load, loaded stays false and the text fields stay empty.
LinkFields ReadLink(const std::wstring& path) {
  LinkFields fields;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return fields;
  // Stays null when the interface is refused, which is why it is tested before Load and again
  // before Release.
  IPersistFile* file = nullptr;
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (file && file->Load(path.c_str(), STGM_READ) == S_OK) {
    wchar_t text[1024];
    fields.loaded = true;
    // SLGP_RAWPATH asks for the path as stored, with environment variables left unexpanded. The
    // comparison is with S_OK because S_FALSE also counts as success but means there is no path.
    if (link->GetPath(text, 1024, nullptr, SLGP_RAWPATH) == S_OK) fields.target = text;
    if (link->GetArguments(text, 1024) == S_OK) fields.arguments = text;
    if (link->GetWorkingDirectory(text, 1024) == S_OK) fields.folder = text;
    if (link->GetIconLocation(text, 1024, &fields.iconIndex) == S_OK) fields.icon = text;
  }
  if (file) file->Release();
  link->Release();
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    DWORD got = 0;
    // The show command is the four-byte field at offset 0x3C of the link file's header. If the
    // read fails the field stays 0, which no test expects, so the failure shows as a mismatch.
    SetFilePointer(handle, 0x3C, nullptr, FILE_BEGIN);
    ReadFile(handle, &fields.showCommand, 4, &got, nullptr);
    CloseHandle(handle);
  }
  return fields;
}

// True for folders as well as files.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folder and everything in it.
void RemoveTree(const std::wstring& folder) {
  // The shell takes a list of names closed by an empty one, so the text must end in two zeros: one
  // is appended here and c_str() supplies the other.
  std::wstring from = folder + L'\0';
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  // Without this flag a prompt or an error box could hold up an unattended run.
  operation.fFlags = FOF_NO_UI;
  SHFileOperationW(&operation);
}

class Shortcuts : public testing::Test {
protected:
  void SetUp() override {
    // COM is set up per thread. ReadLink and CreateShortcut both need it, and TearDown gives back
    // this one initialisation.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    folder_ = TestFolder();
    CreateDirectoryW(folder_.c_str(), nullptr);
    // Copied before the next line changes the table, since GetShellEntryPoints returns the live
    // table and not a copy.
    saved_ = GetShellEntryPoints();
    GetShellEntryPoints().shGetSpecialFolderPathW = reinterpret_cast<void*>(&FakeSpecialFolder);
    PointShellFoldersAt(folder_, false);
  }
  // Puts the whole table back, so that a later test does not reach the fake by accident.
  void TearDown() override {
    GetShellEntryPoints() = saved_;
    CoUninitialize();
    RemoveTree(folder_);
  }
  std::wstring folder_;
  ShellEntryPoints saved_;
};

// CreateShortcut writes the final name back into its first argument, so the link is read under the
// name the call reports, not under the one passed in.
TEST_F(Shortcuts, NamesFieldsAndShowCommand) {
  const std::wstring program = ProgramPath();
  const std::wstring missing = folder_ + L"\\missing.exe";
  struct Row {
    const wchar_t* name;
    // ".LNK" is added unless the name already ends in that extension in any case: "Tools" becomes
    // "Tools.LNK", while "TOOLS.LnK" stays as it is.
    const wchar_t* finalName;
    const wchar_t* arguments;
    const wchar_t* workingFolder;
    const wchar_t* storedFolder;
    const wchar_t* icon;  // empty: the target's
    // As the rows show, 2 starts the target minimised and 4 maximised; with both set, as in 6,
    // minimised wins. Bit 1 makes no difference to a shortcut created by its full path.
    unsigned flags;
    DWORD showCommand;
    // The target need not exist: the link must still be written and must keep the path it was
    // given.
    bool missingTarget;
  };
  // SetUp makes the test folder alone, so the names with subfolders also require CreateShortcut to
  // create the folders on the way, two levels of them for "Deep\er".
  const Row rows[] = {
      {L"Tools.lnk", L"Tools.lnk", L"", L"", L"", L"", 0, SW_SHOWNORMAL, false},
      {L"Tools", L"Tools.LNK", L"/a \"b c\"", L"C:", L"C:\\", L"C:\\icons\\x.ico", 2, SW_SHOWMINNOACTIVE, false},
      // A folder in the way that merely looks like a shortcut.
      {L"My.lnk files\\Tool", L"My.lnk files\\Tool.LNK", L"", L"C:\\", L"C:\\", L"", 4, SW_SHOWMAXIMIZED, false},
      {L"Deep\\er\\TOOLS.LnK", L"Deep\\er\\TOOLS.LnK", L"-x", L"  D:\\Apps\\  ", L"D:\\Apps", L"", 6,
       SW_SHOWMINNOACTIVE, false},
      {L"Gone", L"Gone.LNK", L"", L"\tC:\\Apps\\\\\r\n", L"C:\\Apps", L"", 1, SW_SHOWNORMAL, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const std::wstring target = row.missingTarget ? missing : program;
    String path((folder_ + L"\\" + row.name).c_str());
    // A marker value: if the call fails and the message still shows it, the call set no error of
    // its own.
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(CreateShortcut(path, String(target.c_str()), String(row.arguments), String(row.workingFolder),
                               String(row.icon), row.flags))
        << i << " " << GetLastError();
    EXPECT_EQ(Wide(path), folder_ + L"\\" + row.finalName) << i;
    LinkFields fields = ReadLink(Wide(path));
    // Stops the test here, since the comparisons below would say nothing about a link that did not
    // load.
    ASSERT_TRUE(fields.loaded) << i;
    EXPECT_EQ(fields.target, target) << i;
    EXPECT_EQ(fields.arguments, row.arguments) << i;
    EXPECT_EQ(fields.folder, row.storedFolder) << i;
    // An empty icon argument must be stored as the target's own path, not left blank in the link.
    EXPECT_EQ(fields.icon, row.icon[0] ? std::wstring(row.icon) : target) << i;
    EXPECT_EQ(fields.iconIndex, 0) << i;
    EXPECT_EQ(fields.showCommand, row.showCommand) << i;
  }
  // An empty target is refused before anything is written. The marker in the last error proves
  // that the code comes from this call, and the check looks for the name with the extension the
  // link would have had.
  String path((folder_ + L"\\NoTarget").c_str());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CreateShortcut(path, String(), String(), String(), String(), 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Exists(folder_ + L"\\NoTarget.LNK"));
}

// The same relative name goes through both calls. Bit 1 of the flags moves the link from the
// user's folder to the common one; bits 2 and 4 choose the show command, which the programs call
// alone honours.
TEST_F(Shortcuts, DesktopAndProgramsFolders) {
  const String program(ProgramPath().c_str());
  const String none;
  struct Row {
    bool desktop;
    unsigned flags;
    // Relative to the test folder, as PointShellFoldersAt lays it out.
    const wchar_t* where;
    DWORD showCommand;
  };
  const Row rows[] = {
      // A desktop shortcut never carries a show command.
      {true, 0x4, L"\\Desktop\\Sub\\Tool.LNK", SW_SHOWNORMAL},
      {true, 0x1 | 0x2, L"\\Common Desktop\\Sub\\Tool.LNK", SW_SHOWNORMAL},
      {false, 0x2, L"\\Programs\\Sub\\Tool.LNK", SW_SHOWMINNOACTIVE},
      {false, 0x1 | 0x4, L"\\Common Programs\\Sub\\Tool.LNK", SW_SHOWMAXIMIZED},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String out(L"sentinel");
    // Starts with text so that an empty result proves the call cleared it. The desktop call has no
    // such argument, which is why the check below skips the desktop rows.
    String second(L"sentinel");
    bool created = rows[i].desktop
                       ? CreateDesktopShortcut(String(L"Sub\\Tool"), program, none, none, &out, none, rows[i].flags)
                       : CreateProgramsShortcut(String(L"Sub\\Tool"), program, none, none, &out, &second, none,
                                                rows[i].flags);
    EXPECT_TRUE(created) << i;
    EXPECT_EQ(Wide(out), folder_ + rows[i].where) << i;
    if (!rows[i].desktop) {
      EXPECT_EQ(second.Length(), 0) << i;
    }
    EXPECT_EQ(ReadLink(Wide(out)).showCommand, rows[i].showCommand) << i;
  }
  String out(L"sentinel");
  SetLastError(0xdeadbeef);
  // An empty name is refused with the same error as an empty target.
  EXPECT_FALSE(CreateDesktopShortcut(String(), program, none, none, &out, none, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Without COM there is no link object, and nothing is written.
TEST(ShortcutsWithoutCom, NoLinkObject) {
  // A plain test without the fixture, because SetUp would initialise COM. The folder is
  // deliberately not created.
  std::wstring folder = TestFolder() + L"-nocom";
  String path((folder + L"\\Tool").c_str());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CreateShortcut(path, String(ProgramPath().c_str()), String(), String(), String(), 0));
  // The reason COM gives for refusing the object must reach the caller through the last error.
  EXPECT_EQ(GetLastError(), DWORD(CO_E_NOTINITIALIZED));
  // Looks for the folder rather than the link: the link object has to be obtained before any
  // parent folder is made.
  EXPECT_FALSE(Exists(folder));
}

// Holds the latest notice and a running count. It is a global because the shell's callback form
// has no room for a context pointer.
struct NotifyRecord {
  int calls = 0;
  LONG event = 0;
  UINT flags = 0;
  std::string item;
};
NotifyRecord notified;

void WINAPI RecordChangeNotify(LONG event, UINT flags, const void* item1, const void*) {
  ++notified.calls;
  notified.event = event;
  notified.flags = flags;
  // Reads the item as 8-bit text, which is right for SHCNF_PATHA. A notice without an item is
  // recorded as empty text.
  notified.item = item1 ? static_cast<const char*>(item1) : "";
}

TEST(ShellNotifications, EventsAndBlankPaths) {
  ShellEntryPoints saved = GetShellEntryPoints();
  GetShellEntryPoints().shChangeNotify = reinterpret_cast<void*>(&RecordChangeNotify);
  // Empty, blank and null paths must all give false without reaching the shell, as the count of 0
  // below confirms.
  for (const char* blank : {"", " \t ", static_cast<const char*>(nullptr)}) EXPECT_FALSE(NotifyFolderChanged(blank));
  EXPECT_EQ(notified.calls, 0);
  EXPECT_TRUE(NotifyFolderChanged("C:\\Apps"));
  EXPECT_EQ(notified.event, SHCNE_UPDATEDIR);
  EXPECT_EQ(notified.flags, UINT(SHCNF_PATHA));
  EXPECT_EQ(notified.item, "C:\\Apps");
  EXPECT_TRUE(NotifyAssociationsChanged());
  EXPECT_EQ(notified.calls, 2);
  EXPECT_EQ(notified.event, SHCNE_ASSOCCHANGED);
  EXPECT_EQ(notified.flags, UINT(SHCNF_IDLIST));
  // A null entry stands for a system without the function: the call gives false, and the count
  // stays at 2.
  GetShellEntryPoints().shChangeNotify = nullptr;
  EXPECT_FALSE(NotifyAssociationsChanged());
  EXPECT_EQ(notified.calls, 2);
  GetShellEntryPoints() = saved;
}

// Writes through a null pointer to raise an access violation; volatile keeps the compiler from
// dropping the write.
void WINAPI FaultingChangeNotify(LONG, UINT, const void*, const void*) { *static_cast<volatile int*>(nullptr) = 1; }

TEST(ShellNotifications, FaultingShellGivesFalse) {
  ShellEntryPoints saved = GetShellEntryPoints();
  GetShellEntryPoints().shChangeNotify = reinterpret_cast<void*>(&FaultingChangeNotify);
  // The process survives this line only if the fault is caught inside the call and turned into
  // false.
  EXPECT_FALSE(NotifyFolderChanged("C:\\Apps"));
  EXPECT_FALSE(NotifyAssociationsChanged());
  GetShellEntryPoints() = saved;
}

struct {
  UINT flags = 0;
  std::string narrow;
  std::wstring wide;
} desktopNotified;

void WINAPI RecordDesktopNotify(LONG, UINT flags, const void* item, const void*) {
  desktopNotified.flags = flags;
  // The flags say how the untyped item is to be read. Text for the other form would be misread, so
  // the two go to separate fields.
  if (flags == SHCNF_PATHW) desktopNotified.wide = static_cast<const wchar_t*>(item);
  else desktopNotified.narrow = static_cast<const char*>(item);
}

// The 8-bit folders are ANSI text where the code page holds the name and '|' with UTF-8
// where it doesn't; the shell hears of the desktop in a form it can read.
TEST(ShellNotifications, DesktopFoldersInEightBitsAndTheirNotice) {
  // The expected bytes below hold for code page 1252 alone: it has U+00E9 as E9 and U+00C5 as C5
  // but has no place for U+0416, which becomes the UTF-8 bytes D0 96 after the bar.
  ASSERT_EQ(GetACP(), 1252u);
  ShellEntryPoints saved = GetShellEntryPoints();
  GetShellEntryPoints().shGetSpecialFolderPathW = reinterpret_cast<void*>(&FakeSpecialFolder);
  GetShellEntryPoints().shChangeNotify = reinterpret_cast<void*>(&RecordDesktopNotify);
  folderOf[CSIDL_DESKTOPDIRECTORY] = L"C:\\Users\\caf\u00e9\\Desktop";
  folderOf[CSIDL_COMMON_DESKTOPDIRECTORY] = L"C:\\Users\\\u0416\\Desktop";
  folderOf[CSIDL_FONTS] = L"C:\\Fonts \u00c5";
  EXPECT_EQ(std::string(GetDesktopDirA().TextA()), "C:\\Users\\caf\xe9\\Desktop");
  EXPECT_EQ(std::string(GetCommonDesktopDirA().TextA()), "|C:\\Users\\\xd0\x96\\Desktop");
  EXPECT_EQ(std::string(GetFontsDirA().TextA()), "C:\\Fonts \xc5");
  EXPECT_TRUE(NotifyDesktopChanged(false));
  EXPECT_EQ(desktopNotified.flags, UINT(SHCNF_PATHA));
  EXPECT_EQ(desktopNotified.narrow, "C:\\Users\\caf\xe9\\Desktop");
  // The argument true picks the common desktop. Its name does not fit the code page, so the notice
  // must carry the wide path and not the text with the bar, which the shell would take literally.
  EXPECT_TRUE(NotifyDesktopChanged(true));
  EXPECT_EQ(desktopNotified.flags, UINT(SHCNF_PATHW));
  EXPECT_EQ(desktopNotified.wide, L"C:\\Users\\\u0416\\Desktop");
  // folderOf is not part of the saved table, so its entries are cleared separately.
  for (int id : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_FONTS}) folderOf[id].clear();
  GetShellEntryPoints() = saved;
}

// Windows 98 as Wine's version for a copy of this program: a common programs shortcut
// there gets a second one in the user's programs folder, unless the two are one folder.
const wchar_t kChildVariable[] = L"VQ_SHORTCUT_CHILD";

// In the child: 0 when every expectation held, else the number of the first that failed.
int Windows98Expectations() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  // The parent rebuilds this name from the child's process id in order to delete the folder, so
  // the suffix must be the same in both places.
  std::wstring folder = TestFolder() + L"-98";
  // Not restored afterwards, because the child exits as soon as this function returns.
  GetShellEntryPoints().shGetSpecialFolderPathW = reinterpret_cast<void*>(&FakeSpecialFolder);
  const String program(ProgramPath().c_str());
  const String none;
  String first, second(L"sentinel");
  PointShellFoldersAt(folder, false);
  if (!CreateProgramsShortcut(String(L"Sub\\Tool"), program, none, none, &first, &second, none, 0x1 | 0x4)) return 2;
  if (Wide(first) != folder + L"\\Common Programs\\Sub\\Tool.LNK") return 3;
  if (Wide(second) != folder + L"\\Programs\\Sub\\Tool.LNK") return 4;
  // The show command goes to the common shortcut alone; the second one opens normally even though
  // bit 4 was passed.
  if (!Exists(Wide(second)) || ReadLink(Wide(second)).showCommand != SW_SHOWNORMAL) return 5;
  if (ReadLink(Wide(first)).showCommand != SW_SHOWMAXIMIZED) return 6;
  // The same folder but for case: no second shortcut.
  PointShellFoldersAt(folder, true);
  // Set again because the first call left a path here; an empty value must come from the next
  // call.
  second = L"sentinel";
  if (!CreateProgramsShortcut(String(L"Other"), program, none, none, &first, &second, none, 0x1)) return 7;
  if (second.Length() != 0) return 8;
  // Not common: none either.
  second = L"sentinel";
  if (!CreateProgramsShortcut(String(L"Third"), program, none, none, &first, &second, none, 0) ||
      second.Length() != 0)
    return 9;
  CoUninitialize();
  return 0;
}

TEST(ShortcutsUnderWindows98, CommonShortcutGetsASecond) {
  // Asked with no buffer, the function returns the size needed, which is above 0 when the variable
  // is set. Without this branch the child would start a further copy of itself.
  if (GetEnvironmentVariableW(kChildVariable, nullptr, 0) > 0) {
    // Leaves before the test framework can finish, so the exit code is the number of the failed
    // check and nothing else.
    ExitProcess(Windows98Expectations());
  }
  std::wstring self = ProgramPath();
  std::wstring name = L"vq-shortcuts-win98.exe";
  // Placed beside the original so that libraries in the same folder are still found. Wine looks up
  // its per-program settings by file name, so the different name keeps the version change away
  // from this process.
  std::wstring copy = self.substr(0, self.rfind(L'\\') + 1) + name;
  std::wstring keyPath = L"Software\\Wine\\AppDefaults\\" + name;
  ASSERT_TRUE(CopyFileW(self.c_str(), copy.c_str(), FALSE));
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  // The size is in bytes and includes the closing zero: 6 characters of 2 bytes make 12.
  RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"win98"), 12);
  RegCloseKey(key);
  std::wstring command = L"\"" + copy + L"\" --gtest_filter=ShortcutsUnderWindows98.*";
  // The child inherits this environment, so the variable must be set before the start. It is
  // removed right after, or this process would take itself for the child.
  SetEnvironmentVariableW(kChildVariable, L"1");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  // CreateProcessW may write to the command line, so it gets the string's own buffer and not a
  // constant.
  BOOL started = CreateProcessW(copy.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &child);
  SetEnvironmentVariableW(kChildVariable, nullptr);
  DWORD code = 0xdeadbeef;
  if (started) {
    // If the child is still running after a minute, the exit code read next is STILL_ACTIVE, which
    // is not 0, so the test fails instead of hanging.
    WaitForSingleObject(child.hProcess, 60000);
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  // Cleaning up comes before the assertions, since a failed ASSERT returns at once and would leave
  // the copy and the registry key behind.
  DeleteFileW(copy.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, keyPath.c_str());
  // The child's process id names its folder: clear what it left there.
  RemoveTree(TestFolder().substr(0, TestFolder().rfind(L'-') + 1) + std::to_wstring(child.dwProcessId) + L"-98");
  ASSERT_TRUE(started);
  EXPECT_EQ(code, 0u);
}

}  // namespace
