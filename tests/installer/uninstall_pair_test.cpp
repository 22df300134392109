// The uninstall pair end to end (one product using every step an installation records, its
// batches, deletion rules and AutoClose records, installed and removed, the prefix compared
// with itself before), and the uninstaller's AutoClose records acting on running windows.
#include <gtest/gtest.h>

#include "core/platform.h"

#include <shlobj.h>

#include <map>
#include <string>
#include <vector>

#include "attached_runs.h"
#include "registry_dump.h"
#include "tests/system/test_folder.h"
#include "uninstall_runs.h"

// The AutoClose helper (tests/installer/autoclose_target.cpp), carried by this test.
extern "C" const char binary_vq_autoclose_target_image_bin_start[];
extern "C" const char binary_vq_autoclose_target_image_bin_end[];

namespace {

// How the helper ends: WM_CLOSE, WM_QUIT, terminated by the uninstaller.
constexpr DWORD kClosedExitCode = 7;
constexpr DWORD kQuitExitCode = 0;
constexpr DWORD kTerminatedExitCode = 1;
constexpr DWORD kStillRunning = STILL_ACTIVE;

std::wstring ShellFolder(int id) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, id, nullptr, 0, path);
  return path;
}

// The SharedDLLs values by name, as they stand.
std::map<std::wstring, DWORD> SharedCounts() {
  std::map<std::wstring, DWORD> counts;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_READ, &key) != ERROR_SUCCESS) return counts;
  wchar_t name[MAX_PATH + 1];
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = MAX_PATH, value = 0, size = sizeof(value), type = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS) {
      break;
    }
    if (type == REG_DWORD) counts[std::wstring(name, nameLength)] = value;
  }
  RegCloseKey(key);
  return counts;
}

// The count of the file of that name, whatever folder the installer gave it, that the install
// added to SharedDLLs (-1: none). The prefix is a copy
// of one other tests use, so a file of the same name of theirs may already be counted there.
long SharedCountOf(const std::wstring& fileName, const std::map<std::wstring, DWORD>& before) {
  long count = -1;
  for (const auto& [path, value] : SharedCounts()) {
    if (before.count(path) == 0 && path.size() > fileName.size() &&
        _wcsicmp(path.c_str() + path.size() - fileName.size(), fileName.c_str()) == 0) {
      count = long(value);
    }
  }
  return count;
}

std::wstring WindowsPath(const wchar_t* tail) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  return std::wstring(windows) + tail;
}

// The AutoClose helper written into the folder; its path, or empty with a failure added.
std::wstring WriteHelper(const std::wstring& folder) {
  std::wstring program = folder + L"\\autoclose_target.exe";
  if (WriteProgramFile(program, binary_vq_autoclose_target_image_bin_start,
                       unsigned(binary_vq_autoclose_target_image_bin_end - binary_vq_autoclose_target_image_bin_start))) {
    return program;
  }
  ADD_FAILURE() << "cannot write the helper";
  return std::wstring();
}

// One running helper.
struct Helper {
  PROCESS_INFORMATION process = {};
};

// The helper with its window of the class and title up.
Helper StartHelper(const std::wstring& program, const wchar_t* windowClass, const std::wstring& title) {
  Helper helper;
  std::wstring command = L"\"" + program + L"\" " + windowClass + L" \"" + title + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &helper.process)) {
    ADD_FAILURE() << "cannot start the helper " << Narrow(title);
    return helper;
  }
  for (int i = 0; i < 200 && FindWindowW(windowClass, title.c_str()) == nullptr; ++i) Sleep(50);
  EXPECT_NE(FindWindowW(windowClass, title.c_str()), nullptr) << Narrow(title);
  return helper;
}

bool StillRunning(const Helper& helper) {
  return helper.process.hProcess != nullptr && WaitForSingleObject(helper.process.hProcess, 0) == WAIT_TIMEOUT;
}

// How the helper ended within the wait, or STILL_ACTIVE (then it is ended here).
DWORD Outcome(Helper& helper, DWORD expected) {
  if (helper.process.hProcess == nullptr) return DWORD(-1);
  DWORD code = kStillRunning;
  DWORD waitMs = expected == kStillRunning ? 1000 : 10000;
  if (WaitForSingleObject(helper.process.hProcess, waitMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(helper.process.hProcess, &code);
  } else {
    TerminateProcess(helper.process.hProcess, 99);
    WaitForSingleObject(helper.process.hProcess, 5000);
  }
  CloseHandle(helper.process.hProcess);
  CloseHandle(helper.process.hThread);
  helper.process = {};
  return code;
}

// The uninstaller's records (make_installers.py, UninstAutoClose) with the actions close, quit
// and end, one of them by a "*" title; the install-only record does not reach the uninstaller.
TEST(UninstallAutoClose, TheUninstallersRecordsActOnTheirWindows) {
  TestFolder folder{L"uninstclose"};
  const std::wstring key = ProductKey(L"Vexamo Uninst AutoClose");
  const std::wstring dir = folder / L"inst";
  std::wstring program = WriteHelper(folder.Path());
  ASSERT_FALSE(program.empty());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
  // A temporary folder of its own: delunins.bat is then not the one of the uninstall runs
  // beside it.
  TemporaryFolderOverride ownTemp(folder / L"temp");
  InstallerRun install = RunAttachedInstaller(folder.Path(), "UninstAutoClose", L"/silent /d:\"" + dir + L"\"");
  EXPECT_TRUE(install.boxes.empty());
  ASSERT_TRUE(KeyExists(key));
  struct {
    const wchar_t* title;
    DWORD outcome;
    Helper helper;
  } rows[] = {{L"Vexamo Uninst Close", kClosedExitCode, {}},
              {L"Vexamo Uninst Quit", kQuitExitCode, {}},
              {L"Vexamo Uninst End", kTerminatedExitCode, {}},
              {L"Vexamo Uninst Install", kStillRunning, {}}};
  for (auto& row : rows) row.helper = StartHelper(program, L"VqUninstAutoClose", row.title);
  InstallerRun run = RunInstallerWith(dir + L"\\Uninstall\\uninstall.exe", L"/silent /u:\"Vexamo Uninst AutoClose\"");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_FALSE(KeyExists(key));
  for (auto& row : rows) EXPECT_EQ(Outcome(row.helper, row.outcome), row.outcome) << Narrow(row.title);
  EXPECT_TRUE(WaitFor(TempPath(L"delunins.bat"), true)) << "the batch did not end";
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
}

// The pair (tests/installer/uninstall_pair.sh runs the two halves in a prefix of its own,
// restarting its session between them): what the installation and its removal leave on C:
// and in the registry.
const wchar_t kPairFolder[] = L"C:\\vq-pair";
const wchar_t kPairProduct[] = L"C:\\vq-pair-product";
const wchar_t kPairKeyName[] = L"Vexamo Uninst Pair";
const wchar_t kPairClass[] = L"VqPairAutoClose";
// The user's hive under HKU, where each HKCU entry of the snapshot appears a second time.
const wchar_t kUserHive[] = L"HKU\\S-1-5-21-0-0-0-1000";
const wchar_t kOldValuesKey[] = L"Software\\VexamoPairOld";

std::wstring PairSnapshotFile() { return std::wstring(kPairFolder) + L"\\before.txt"; }

// Wine writes its monitor's values at the first window a prefix shows; shown here, before
// the first snapshot, they are the same in both.
void ShowOneWindow() {
  HWND window = CreateWindowExW(0, L"STATIC", L"vq-pair", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  MSG message;
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(25);
  }
  DestroyWindow(window);
}

Snapshot PairSnapshot() {
  Snapshot all = SnapshotFolder(L"C:", {L"C:\\vq-tests", kPairFolder});
  for (auto& entry : DumpWholeRegistry()) all.insert(entry);
  return all;
}

bool SetUserText(const wchar_t* path, const wchar_t* name, const wchar_t* text) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, path, name, REG_SZ, text, DWORD((wcslen(text) + 1) * sizeof(wchar_t))) ==
         ERROR_SUCCESS;
}

TEST(UninstallPair, Before) {
  ShowOneWindow();
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const std::map<std::wstring, DWORD> sharedBefore = SharedCounts();
  // The value that the [Registry2] operation 4 deletes, beside one that it leaves.
  ASSERT_TRUE(SetUserText(kOldValuesKey, L"Four", L"old"));
  ASSERT_TRUE(SetUserText(kOldValuesKey, L"Stay", L"old"));
  CreateDirectoryW(kPairFolder, nullptr);
  std::wstring program = WriteHelper(kPairFolder);
  ASSERT_FALSE(program.empty());
  ASSERT_TRUE(TestFolder::Write(PairSnapshotFile(), SnapshotText(PairSnapshot())));

  // At install the install-only record and the record of both phases act; the uninstall
  // records leave their windows alone.
  Helper installOnly = StartHelper(program, kPairClass, L"Vexamo Pair Install");
  Helper bothEarly = StartHelper(program, kPairClass, L"Vexamo Pair Close Early");
  Helper quit = StartHelper(program, kPairClass, L"Vexamo Pair Quit");
  Helper end = StartHelper(program, kPairClass, L"Vexamo Pair End");
  InstallerRun install = RunAttachedInstaller(kPairFolder, "UninstPair", std::wstring(L"/silent /d:\"") + kPairProduct + L"\"");
  EXPECT_TRUE(install.boxes.empty());
  EXPECT_EQ(Outcome(installOnly, kClosedExitCode), kClosedExitCode);
  EXPECT_EQ(Outcome(bothEarly, kClosedExitCode), kClosedExitCode);
  EXPECT_TRUE(StillRunning(quit));
  EXPECT_TRUE(StillRunning(end));

  std::wstring command = ReadText(ProductKey(kPairKeyName), L"QuietUninstallString");
  std::wstring exe, arguments;
  ASSERT_TRUE(SplitCommand(command, exe, arguments)) << Narrow(command);
  // What the uninstall is to take back is there.
  const std::wstring product = kPairProduct;
  EXPECT_TRUE(TestFolder::Exists(product + L"\\bin\\vqcom.dll"));
  EXPECT_TRUE(KeyExists(L".vqpair", HKEY_CLASSES_ROOT));
  EXPECT_TRUE(KeyExists(L"Software\\Vexamo Pair Product"));
  EXPECT_TRUE(KeyExists(L"Software\\VexamoPairEntries\\Made", HKEY_CURRENT_USER));
  DWORD level = 0, size = sizeof(level);
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\VexamoPairLevel", L"Level", RRF_RT_REG_DWORD, nullptr, &level,
                         &size),
            ERROR_SUCCESS);
  EXPECT_EQ(level, 7u);
  EXPECT_TRUE(TestFolder::Exists(ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Pair Notes.lnk"));
  EXPECT_TRUE(TestFolder::Exists(WindowsPath(L"\\Fonts\\vqpairsans.ttf")));
  wchar_t font[MAX_PATH] = {};
  DWORD fontSize = sizeof(font) - sizeof(wchar_t);
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                         L"Vexamo Pair Sans (TrueType)", RRF_RT_REG_SZ, nullptr, font, &fontSize),
            ERROR_SUCCESS);
  EXPECT_STREQ(font, L"vqpairsans.ttf");
  // Counted: the shared file, the system-folder file and the COM server beside the type library.
  for (const wchar_t* shared : {L"\\shared.dll", L"\\vqpairsys.dll", L"\\vqcom.dll", L"\\types.tlb"}) {
    EXPECT_EQ(SharedCountOf(shared, sharedBefore), 1) << Narrow(shared);
  }
  EXPECT_TRUE(TestFolder::Exists(WindowsPath(L"\\inf\\vqdrv.inf")));
  wchar_t marker[MAX_PATH] = {};
  ExpandEnvironmentStringsW(L"%ProgramFiles%\\Vexamo Msi Fixture\\msi_marker.txt", marker, MAX_PATH);
  EXPECT_TRUE(TestFolder::Exists(marker));
  // The batches' files: the pre-installation one taken by the install-phase rule, the later
  // ones there for the uninstall-phase rules.
  EXPECT_FALSE(TestFolder::Exists(product + L"\\pre.tmp"));
  EXPECT_TRUE(TestFolder::Exists(product + L"\\post.made"));
  EXPECT_TRUE(TestFolder::Exists(product + L"\\exit.made"));
  EXPECT_TRUE(TestFolder::Exists(product + L"\\sub\\dated.made"));
  // What the snapshots cannot tell: Wine's firewall keeps no exception, so the log and the
  // record show that they were added and are listed for the uninstaller.
  const std::string log = TestFolder::Read(product + L"\\Uninstall\\Install.log");
  const std::string dat = TestFolder::Read(product + L"\\Uninstall\\Uninstall.DAT");
  const std::string productA = Narrow(product);
  EXPECT_EQ(log.find("*** FAILURE SUMMARY ***"), std::string::npos) << log;
  EXPECT_NE(log.find("Deleted file: " + productA + "\\pre.tmp\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Added firewall exception: " + productA + "\\vqpair.exe\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Added firewall exception: TCP port 8089\r\nAdded firewall exception: UDP port 8089\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(dat.find("[Firewall]\r\n%InstallDir%\\vqpair.exe;Vexamo Pair;0;0\r\n8089;Vexamo Pair Port;3;0\r\n"),
            std::string::npos)
      << dat;

  // At uninstall the record of both phases closes a window started since, the uninstall
  // records quit and end theirs, and the install-only record is gone.
  Helper both = StartHelper(program, kPairClass, L"Vexamo Pair Close");
  Helper installAgain = StartHelper(program, kPairClass, L"Vexamo Pair Install");
  InstallerRun run = RunInstallerWith(exe, arguments);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(Outcome(both, kClosedExitCode), kClosedExitCode);
  EXPECT_EQ(Outcome(quit, kQuitExitCode), kQuitExitCode);
  EXPECT_EQ(Outcome(end, kTerminatedExitCode), kTerminatedExitCode);
  EXPECT_EQ(Outcome(installAgain, kStillRunning), kStillRunning);
  EXPECT_TRUE(WaitFor(exe, true)) << "the uninstaller stayed";
  EXPECT_TRUE(WaitFor(TempPath(L"delunins.bat"), true)) << "the batch did not end";
  EXPECT_TRUE(WaitFor(kPairProduct, true)) << "the install folder stayed";
}

// Differences named with their reason: each path is whole, or with a final "*" everything
// that starts with it.
struct NamedDifference {
  const char* reason;
  std::vector<std::wstring> paths;
};

// The lines "KEY HKCU\..." and "VAL HKCU\...", each also under the user's hive.
std::vector<std::wstring> WithUserHive(const std::vector<std::wstring>& lines) {
  std::vector<std::wstring> out = lines;
  for (const std::wstring& line : lines) {
    size_t root = line.find(L"HKCU\\");
    if (root != std::wstring::npos) out.push_back(line.substr(0, root) + kUserHive + line.substr(root + 4));
  }
  return out;
}

// What the installation leaves on purpose; each must show among the differences.
std::vector<NamedDifference> KeptByTheProduct() {
  wchar_t system[MAX_PATH] = {}, wow64[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  std::vector<std::wstring> systemFile = {std::wstring(system) + L"\\vqpairsys.dll"};
  // The 64-bit prefix's 32-bit system folder shows under both of its names.
  if (GetSystemWow64DirectoryW(wow64, MAX_PATH) > 0) systemFile.push_back(std::wstring(wow64) + L"\\vqpairsys.dll");
  const std::wstring entries = L"HKCU\\Software\\VexamoPairEntries";
  const std::wstring imported = L"HKCU\\Software\\VexamoPairImported";
  return {
      {"a system-folder file (kind 6) is never removed; only its count goes", systemFile},
      {"[Registry2] operations 1 and 6 write values that the uninstallation keeps",
       WithUserHive({L"KEY " + entries, L"KEY " + entries + L"\\Kept", L"VAL " + entries + L"\\Kept\\One",
                     L"VAL " + entries + L"\\Kept\\Six"})},
      {"[Registry2] operation 4 deleted a value at installation, which the uninstallation does not bring back",
       WithUserHive({L"VAL HKCU\\" + std::wstring(kOldValuesKey) + L"\\Four"})},
      {"a custom Uninstall value elsewhere is deleted, but not the key that was made to hold it",
       WithUserHive({L"KEY HKCU\\Software\\VexamoPairLevel"})},
      {"the .reg import is not taken back", WithUserHive({L"KEY " + imported, L"VAL " + imported + L"\\Merged"})},
  };
}

// Wine's own: the host's fonts that a new session registers, the display driver's keys that
// each session makes anew under a GUID of its own, the session's counters, the console's
// defaults that its host saves when a batch's console opens, the mount manager's drives, which
// it records anew at each session start (the shortcut runs' floppy drive B: among them).
const std::vector<std::wstring> kWinesOwn = {
    L"VAL HKLM\\System\\MountedDevices\\",
    L"VAL HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\\DejaVu",
    L"VAL HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Fonts\\DejaVu",
    L"VAL HKCU\\Software\\Wine\\Fonts\\External Fonts\\DejaVu",
    L"VAL HKU\\S-1-5-21-0-0-0-1000\\Software\\Wine\\Fonts\\External Fonts\\DejaVu",
    L"KEY HKLM\\System\\CurrentControlSet\\Control\\Video\\",
    L"VAL HKLM\\System\\CurrentControlSet\\Control\\Video\\",
    L"VAL HKLM\\System\\CurrentControlSet\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}\\0000\\DriverDateData",
    L"VAL HKLM\\System\\CurrentControlSet\\Control\\ServiceCurrent\\",
    L"VAL HKCU\\Console\\",
    L"VAL HKU\\S-1-5-21-0-0-0-1000\\Console\\",
};

// Wine's own leftovers of the product's steps, named one by one so that nothing of the
// product's hides behind them.
std::vector<NamedDifference> LeftByWine() {
  const std::wstring installer = L"KEY HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\";
  const std::wstring classes = L"KEY HKLM\\Software\\Classes\\Installer";
  return {
      {"SetupUninstallOEMInfW removes the INF copy but, unlike Windows, not the precompiled file that "
       "SetupCopyOEMInfW made beside it",
       {WindowsPath(L"\\inf\\vqdrv.pnf")}},
      {"the Windows Installer's folder and keys, which Windows always has, made by the first package and "
       "empty again after its removal",
       {WindowsPath(L"\\Installer\\"), classes, classes + L"\\Features", classes + L"\\Products",
        classes + L"\\UpgradeCodes", installer + L"UpgradeCodes", installer + L"UserData",
        installer + L"UserData\\S-1-5-18", installer + L"UserData\\S-1-5-18\\Components",
        installer + L"UserData\\S-1-5-18\\Products"}},
      {"the console host's key, made when a batch's console first opens", WithUserHive({L"KEY HKCU\\Console"})},
  };
}

bool Covers(const std::wstring& named, const std::wstring& path) {
  if (!named.empty() && named.back() == L'*') {
    return path.size() + 1 >= named.size() && _wcsnicmp(path.c_str(), named.c_str(), named.size() - 1) == 0;
  }
  return _wcsicmp(path.c_str(), named.c_str()) == 0;
}

// Takes the differences that the entry names out of the list; whether there were any.
bool TakeNamed(std::vector<std::wstring>& differences, const NamedDifference& entry) {
  bool taken = false;
  for (auto line = differences.begin(); line != differences.end();) {
    std::wstring path = line->substr(2, line->find(L" = ") - 2);
    bool named = false;
    for (const std::wstring& name : entry.paths) named = named || Covers(name, path);
    taken = taken || named;
    line = named ? differences.erase(line) : line + 1;
  }
  return taken;
}

// The firewall exceptions are added and removed, but Wine's firewall keeps nothing, so the
// snapshots cannot tell them.
TEST(UninstallPair, After) {
  ShowOneWindow();
  std::string before = TestFolder::Read(PairSnapshotFile());
  ASSERT_NE(before, "<missing>");
  std::vector<std::wstring> differences = SnapshotDifferences(SnapshotFromText(before), PairSnapshot(), kWinesOwn);
  for (const NamedDifference& kept : KeptByTheProduct()) {
    EXPECT_TRUE(TakeNamed(differences, kept)) << "not left: " << kept.reason;
  }
  for (const NamedDifference& own : LeftByWine()) TakeNamed(differences, own);
  std::string text;
  for (const std::wstring& line : differences) text += Narrow(line) + "\n";
  EXPECT_TRUE(differences.empty()) << text;
  RegDeleteTreeW(HKEY_CURRENT_USER, kOldValuesKey);
}

}  // namespace
