// The uninstaller end to end: products installed silently and removed by the command their
// Uninstall key gives, checked from outside (files, keys, counters, the record kept after a
// failure, the self-deleting batch), the runs it refuses, and the parts it builds on.
#include <gtest/gtest.h>

#include "core/platform.h"

#include <sddl.h>
#include <shlobj.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "attached_runs.h"
#include "core/string_buffer.h"
#include "installer/hidden_batch.h"
#include "installer/record_protection.h"
#include "installer/registry_pruning.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "installer/uninstall_paths.h"
#include "installer/uninstaller_state.h"
#include "system/security.h"
#include "installer/self_delete_batch.h"
#include "installer/uninstaller.h"
#include "registry_dump.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"
#include "tests/system/test_folder.h"
#include "uninstall_runs.h"

extern "C" const char binary_vq_marker_program_image_bin_start[];
extern "C" const char binary_vq_marker_program_image_bin_end[];
extern "C" const char binary_vq_autoclose_target_image_bin_start[];
extern "C" const char binary_vq_autoclose_target_image_bin_end[];

namespace {

// The look of the product "UninstShown" keeps for its uninstaller: its fill and its picture.
constexpr uint32_t kShownCorner = 0x103060u;
constexpr uint32_t kShownPicture = 0x20C040u;

// The product name every product of the set shows (make_installers.py SILENT_SETTINGS).
const wchar_t kDisplayName[] = L"Vexamo E2E";
bool WriteText(const std::wstring& path, const wchar_t* name, const std::wstring& text) {
  return RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), name, REG_SZ, text.c_str(),
                         DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The counter of a shared file; -1 when it has none.
long SharedCount(const std::wstring& file) {
  DWORD value = 0, size = sizeof(value);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSharedDlls, file.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return -1;
  }
  return long(value);
}

void SetSharedCount(const std::wstring& file, long count) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  if (count < 0) {
    RegDeleteValueW(key, file.c_str());
  } else {
    DWORD value = DWORD(count);
    RegSetValueExW(key, file.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  }
  RegCloseKey(key);
}

void RemoveFolderTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolderTree(child);
      else DeleteFileW(child.c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

std::wstring ShellFolder(int id) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, id, nullptr, 0, path);
  return path;
}

// The shared folder of the set's products: Common Files and the publisher's name.
std::wstring SharedFolderFile(const wchar_t* name) {
  return ShellFolder(CSIDL_PROGRAM_FILES_COMMON) + L"\\Vexamo Publisher\\" + name;
}

// A run driven from outside as a user would meet it: each message box answered by its
// caption, the background window and the progress page read while they are there.
struct DrivenBox {
  std::wstring caption;
  std::wstring text;
};

struct DrivenRoad {
  InstallerRun run;
  std::vector<DrivenBox> boxes;
  bool window = false;
  std::wstring windowTitle;
  uint32_t windowCorner = 0xFFFFFFFF;  // 0xRRGGBB of the window's fill and of its picture
  uint32_t windowPicture = 0xFFFFFFFF;
  bool page = false;
  std::wstring pageTitle, pageCaption;
  bool pageCancelEnabled = true;
  std::vector<std::wstring> statusTexts;  // 1011's texts as they came, a repeat not again
};

// The button pressed on a box with that caption whose text begins so; a box of no row gets
// IDOK, or IDYES.
struct BoxAnswer {
  std::wstring caption;
  std::wstring textStart;
  int button;
};

constexpr DWORD kDrivePollMs = 20;
constexpr DWORD kPaintSettleMs = 150;
constexpr int kMessageBoxText = 0xFFFF;
constexpr int kPageStatus = 1011;
constexpr int kPageCaption = 1009;
constexpr int kPageCancel = 1003;

struct ProcessWindows {
  DWORD processId;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
  auto* collected = reinterpret_cast<ProcessWindows*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == collected->processId && IsWindowVisible(window)) collected->windows.push_back(window);
  return TRUE;
}

// Screenshots go beside the test program, into the prefix's test folder.
void SaveScreenshot(HWND window, const std::wstring& name) {
  Screenshot shot;
  if (CaptureWindow(window, shot)) WritePngFile(shot, name + L".png");
}

class RoadDriver {
public:
  RoadDriver(std::vector<BoxAnswer> answers, std::wstring shotName)
      : answers_(std::move(answers)), shotName_(std::move(shotName)) {}

  DrivenRoad Run(const std::wstring& exe, const std::wstring& arguments) {
    HANDLE process = nullptr;
    DWORD id = StartProgram(L"\"" + exe + L"\" " + arguments, &process);
    if (id == 0) return road_;
    road_.run.started = true;
    for (DWORD waited = 0; WaitForSingleObject(process, kDrivePollMs) == WAIT_TIMEOUT; waited += kDrivePollMs) {
      if (waited >= kInstallerRunTimeoutMs) {
        road_.run.timedOut = true;
        TerminateProcess(process, 0xDEAD);
        WaitForSingleObject(process, INFINITE);
        break;
      }
      Observe(id);
    }
    GetExitCodeProcess(process, &road_.run.exitCode);
    CloseHandle(process);
    return road_;
  }

private:
  void Observe(DWORD processId) {
    ProcessWindows collected{processId, {}};
    EnumWindows(CollectWindow, LPARAM(&collected));
    for (HWND window : collected.windows) {
      std::wstring className = ReadControl(window).className;
      if (className == L"ZOR Window Class") background_ = window;
      if (className != L"#32770") continue;
      if (GetDlgItem(window, kPageStatus) != nullptr) ReadPage(window);
      else if (GetDlgItem(window, kMessageBoxText) != nullptr && answered_.insert(window).second) Answer(window);
    }
    if (background_ != nullptr && !road_.window) {
      road_.window = true;
      road_.windowTitle = ReadControl(background_).text;
    }
  }

  void ReadPage(HWND page) {
    if (!road_.page) {
      road_.page = true;
      road_.pageTitle = ReadControl(page).text;
      road_.pageCaption = ReadControl(GetDlgItem(page, kPageCaption)).text;
      road_.pageCancelEnabled = ReadControl(GetDlgItem(page, kPageCancel)).enabled;
      SaveScreenshot(page, shotName_ + L"-page");
    }
    std::wstring status = ReadControl(GetDlgItem(page, kPageStatus)).text;
    if (road_.statusTexts.empty() || road_.statusTexts.back() != status) road_.statusTexts.push_back(status);
  }

  // The first box comes over a painted window: its fill and picture are read then.
  void ReadWindowPixels() {
    if (background_ == nullptr || road_.windowCorner != 0xFFFFFFFF) return;
    // No window of its prefix may lie over it for the reading (the second display keeps the
    // other prefix's off), so it is raised over them; it repaints after each raise.
    Screenshot shot;
    uint32_t corner = 0xFFFFFFFF, picture = 0xFFFFFFFF;
    // Read until it shows the shown product's look (a repaint after the raise can lag under
    // load), at most 20 s; any other product's window is read at the end of that wait. It is
    // raised again each second, as other tests' topmost boxes come and go over it.
    for (int i = 0; i < 200; ++i, Sleep(100)) {
      if (i % 10 == 0) SetWindowPos(background_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      if (!CaptureWindow(background_, shot)) continue;
      // Left of the centre, where a picture of half the window's size lies but no box does.
      corner = shot.PixelAt(2, 2);
      picture = shot.PixelAt(shot.width * 3 / 10, shot.height / 2);
      if (corner == kShownCorner && picture == kShownPicture) break;
    }
    SetWindowPos(background_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    road_.windowCorner = corner;
    road_.windowPicture = picture;
    WritePngFile(shot, shotName_ + L"-window.png");
  }

  void Answer(HWND box) {
    DrivenBox shown{ReadControl(box).text, ReadControl(GetDlgItem(box, kMessageBoxText)).text};
    road_.boxes.push_back(shown);
    // A box found at its first showing may not have painted its text yet.
    Sleep(kPaintSettleMs);
    ReadWindowPixels();
    SaveScreenshot(box, shotName_ + L"-box" + std::to_wstring(road_.boxes.size()));
    int button = GetDlgItem(box, IDOK) != nullptr ? IDOK : IDYES;
    for (const BoxAnswer& answer : answers_) {
      if (answer.caption == shown.caption && shown.text.rfind(answer.textStart, 0) == 0) button = answer.button;
    }
    ClickButton(GetDlgItem(box, button));
  }

  std::vector<BoxAnswer> answers_;
  std::wstring shotName_;
  DrivenRoad road_;
  std::set<HWND> answered_;
  HWND background_ = nullptr;
};

// The texts of the uninstaller's boxes and page, "M<id>" (the formats with their "%s"), put
// into an installed record as a later [Strings] section, which the reader takes over the first.
std::string ShownTexts() {
  const int ids[] = {10, 15, 20, 30, 34, 35, 49, 53, 55, 56, 57, 58, 59, 65, 67, 68,
                     69, 70, 71, 74, 79, 80, 99, 100, 101, 104, 107, 108, 109, 110, 111};
  std::string text = "\r\n\r\n[Strings]\r\n";
  for (int id : ids) {
    bool format = id == 10 || id == 35 || id == 56 || id == 107;
    text += "~" + std::to_string(id) + "\r\nM" + std::to_string(id) + (format ? " %s" : "") + "\r\n";
  }
  return text;
}

// Each case installs one product of the set into a folder of its own and leaves neither
// the folder nor the product's key behind, whatever the uninstaller did.
class UninstallRun : public ::testing::Test {
public:
  // Windows always has the counters' key; a fresh Wine prefix lacks it.
  void SetUp() override {
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      RegCloseKey(key);
    }
  }
  void TearDown() override {
    if (!product_.empty()) DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductKey(product_));
    WaitFor(TempPath(L"delunins.bat"), true, 20000);
  }

  void Install(const char* installer, const wchar_t* product, const wchar_t* dir = L"inst") {
    product_ = std::wstring(L"Vexamo Uninst ") + product;
    DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductKey(product_));
    dir_ = folder_ / dir;
    InstallerRun run = RunAttachedInstaller(folder_.Path(), installer, L"/silent /d:\"" + dir_ + L"\"");
    EXPECT_TRUE(run.boxes.empty());
    ASSERT_TRUE(KeyExists(ProductKey(product_))) << installer;
    ASSERT_TRUE(TestFolder::Exists(Uninstaller()));
  }

  std::wstring Uninstaller() const { return dir_ + L"\\Uninstall\\uninstall.exe"; }
  std::wstring DataFile() const { return dir_ + L"\\Uninstall\\Uninstall.DAT"; }
  std::wstring Key() const { return ProductKey(product_); }

  // The key's command, run exactly as Windows would (quiet: the QuietUninstallString).
  InstallerRun RunRecorded(bool quiet = true) {
    std::wstring exe, arguments;
    std::wstring command = ReadText(Key(), quiet ? L"QuietUninstallString" : L"UninstallString");
    EXPECT_TRUE(SplitCommand(command, exe, arguments)) << Narrow(command);
    return RunInstallerWith(exe, arguments);
  }

  InstallerRun RunWith(const std::wstring& arguments) { return RunInstallerWith(Uninstaller(), arguments); }

  std::wstring QuietArguments() const { return L"/a /u:\"" + product_ + L"\""; }

  // A whole uninstall: exit 0, no box, and the batch's end awaited.
  void ExpectRemoved(const InstallerRun& run) {
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_FALSE(KeyExists(Key()));
    EXPECT_TRUE(WaitFor(Uninstaller(), true)) << "the uninstaller stayed";
    EXPECT_TRUE(WaitFor(TempPath(L"delunins.bat"), true)) << "the batch did not end";
  }

  // The key's interactive command, driven.
  DrivenRoad RunPlain(std::vector<BoxAnswer> answers, const std::wstring& shotName) {
    std::wstring exe, arguments;
    std::wstring command = ReadText(Key(), L"UninstallString");
    EXPECT_TRUE(SplitCommand(command, exe, arguments)) << Narrow(command);
    return RoadDriver(std::move(answers), shotName).Run(exe, arguments);
  }

  // A shown product installed as /a installs it: with its page (and window), no box.
  void InstallShown(const char* installer, const wchar_t* product) {
    product_ = std::wstring(L"Vexamo Uninst ") + product;
    DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductKey(product_));
    dir_ = folder_ / L"inst";
    std::wstring exe = WriteAttachedInstaller(folder_.Path(), installer);
    DrivenRoad install = RoadDriver({}, L"install-shown").Run(exe, L"/a /d:\"" + dir_ + L"\"");
    DeleteFileW(exe.c_str());
    ExpectAnInstallationRun(install.run, exe);
    EXPECT_TRUE(install.boxes.empty()) << Narrow(install.boxes.empty() ? L"" : install.boxes[0].text);
    ASSERT_TRUE(KeyExists(Key()));
  }

  void ChangeFlags(const wchar_t* name, int64_t set, int64_t clear = 0) {
    int64_t flags = _wtoi64(ReadText(Key(), name).c_str());
    WriteText(Key(), name, std::to_wstring((flags | set) & ~clear));
  }

  void AppendToData(const std::string& text) {
    std::string data = TestFolder::Read(DataFile());
    ASSERT_TRUE(TestFolder::Write(DataFile(), data + text));
  }

  TestFolder folder_{L"uninst"};
  // notify_run_test's uninstall may run beside these cases.
  TemporaryFolderOverride ownTemp_{folder_ / L"temp"};
  std::wstring product_, dir_;
};

// The key's quiet command and /silent both remove every file, folder and the key; the
// batch then takes the uninstaller and the folders.
TEST_F(UninstallRun, TheRecordedCommandRemovesTheWholeInstallation) {
  const wchar_t* modes[] = {L"quiet", L"/silent"};
  for (const wchar_t* mode : modes) {
    Install("UninstPlain", L"Plain");
    InstallerRun run = mode[0] == L'/' ? RunWith(L"/silent /u:\"" + product_ + L"\"") : RunRecorded();
    ExpectRemoved(run);
    EXPECT_TRUE(WaitFor(dir_, true)) << Narrow(mode) << ": the install folder stayed";
  }
}

// A file held open stays, listed in the rewritten record; the key stays for a second run,
// which completes once the file is free.
TEST_F(UninstallRun, AHeldFileStaysListedUntilASecondRunRemovesIt) {
  Install("UninstPlain", L"Plain");
  std::wstring held = dir_ + L"\\a.txt";
  HANDLE file = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  InstallerRun first = RunRecorded();
  EXPECT_EQ(first.exitCode, 0u);
  EXPECT_TRUE(first.boxes.empty());
  EXPECT_TRUE(KeyExists(Key()));
  EXPECT_FALSE(TestFolder::Exists(dir_ + L"\\sub\\deep\\b.bin"));
  std::string data = TestFolder::Read(DataFile());
  EXPECT_EQ(data.find(Narrow(held) + "\r\n"), 0u) << data;
  EXPECT_EQ(data.find("b.bin"), std::string::npos) << data;
  EXPECT_NE(data.find("~58\r\nCould not delete:\r\n"), std::string::npos) << data;
  EXPECT_TRUE(TestFolder::Exists(Uninstaller()));
  CloseHandle(file);
  ExpectRemoved(RunRecorded());
  EXPECT_TRUE(WaitFor(dir_, true));
}

// A counter of 3 becomes 2 and keeps the file; a counter of 1 goes with the file.
TEST_F(UninstallRun, ASharedFileGoesOnlyWithItsLastCount) {
  const struct {
    long before;
    long after;
    bool kept;
  } rows[] = {{-1, -1, false}, {2, 2, true}};
  for (const auto& row : rows) {
    std::wstring shared = SharedFolderFile(L"shared.dll");
    SetSharedCount(shared, row.before);
    Install("UninstShared", L"Shared");
    EXPECT_EQ(SharedCount(shared), row.before < 0 ? 1 : row.before + 1);
    InstallerRun run = RunRecorded();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(KeyExists(Key()));
    EXPECT_EQ(SharedCount(shared), row.after) << row.before;
    EXPECT_EQ(TestFolder::Exists(shared), row.kept) << row.before;
    WaitFor(TempPath(L"delunins.bat"), true);
    SetSharedCount(shared, -1);
    DeleteFileW(shared.c_str());
    RemoveFolderTree(dir_);
  }
}

// The " " mark: never deleted, but its count goes.
TEST_F(UninstallRun, ANeverDeletedSharedFileLosesOnlyItsCount) {
  std::wstring kept = SharedFolderFile(L"kept.dll");
  Install("UninstNeverMark", L"Never");
  EXPECT_EQ(SharedCount(kept), 1);
  InstallerRun run = RunRecorded();
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(SharedCount(kept), -1);
  EXPECT_EQ(TestFolder::Read(kept), "k");
  DeleteFileW(kept.c_str());
}

// An [MSI] line of three fields is skipped; one of two naming a package that is not there
// is tried, fails, and keeps the record and the line.
TEST_F(UninstallRun, AnMsiLineOfThreeFieldsIsSkipped) {
  const struct {
    const char* line;
    bool kept;
  } rows[] = {{"\"C:\\vq-no-package\\p.msi\",0,1", false}, {"\"C:\\vq-no-package\\p.msi\",0", true}};
  for (const auto& row : rows) {
    Install("UninstPlain", L"Plain");
    AppendToData(std::string("\r\n\r\n[MSI]\r\n") + row.line + "\r\n");
    InstallerRun run = RunRecorded();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(KeyExists(Key()), row.kept) << row.line;
    if (row.kept) {
      EXPECT_NE(TestFolder::Read(DataFile()).find(std::string("[MSI]\r\n") + row.line), std::string::npos);
    }
    WaitFor(TempPath(L"delunins.bat"), true);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, Key());
    RemoveFolderTree(dir_);
  }
}

// X\A\B\C below the install folder X: C, B go; A stays with a file of the user's, and so
// does X.
TEST_F(UninstallRun, FoldersGoFromTheDeepestUpToTheFirstThatStays) {
  Install("UninstFolders", L"Folders", L"X");
  ASSERT_TRUE(TestFolder::Exists(dir_ + L"\\A\\B\\C\\c.txt"));
  ASSERT_TRUE(TestFolder::Write(dir_ + L"\\A\\mine.txt", "mine"));
  ExpectRemoved(RunRecorded());
  EXPECT_FALSE(TestFolder::Exists(dir_ + L"\\A\\B"));
  EXPECT_EQ(TestFolder::Read(dir_ + L"\\A\\mine.txt"), "mine");
  EXPECT_FALSE(TestFolder::Exists(dir_ + L"\\Uninstall"));
}

// A listed folder on the desktop goes; the emptied desktop itself stays. (Other programs put
// their shortcuts and files on the shared desktop meanwhile; when none is there, the desktop
// is the emptied folder the rule keeps.)
TEST_F(UninstallRun, AFolderOnAnEmptyDesktopGoesButTheDesktopStays) {
  std::wstring desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
  ASSERT_FALSE(desktop.empty());
  Install("UninstPlain", L"Plain");
  std::wstring listed = desktop + L"\\Vexamo Uninst Folder";
  ASSERT_TRUE(CreateDirectoryW(listed.c_str(), nullptr));
  std::string data = TestFolder::Read(DataFile());
  ASSERT_TRUE(TestFolder::Write(DataFile(), "~" + Narrow(listed) + "\r\n" + data));
  ExpectRemoved(RunRecorded());
  EXPECT_FALSE(TestFolder::Exists(listed));
  EXPECT_TRUE(TestFolder::Exists(desktop));
  RemoveDirectoryW(listed.c_str());
}

// Started from a copy elsewhere, the uninstaller leaves the copy and the batch takes the
// installed uninstaller; a read-only uninstaller goes too.
TEST_F(UninstallRun, TheBatchDeletesOnlyTheInstalledUninstaller) {
  Install("UninstPlain", L"Plain");
  std::wstring copy = folder_ / L"copy.exe";
  ASSERT_TRUE(CopyFileW(Uninstaller().c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(SetFileAttributesW(Uninstaller().c_str(), FILE_ATTRIBUTE_READONLY));
  ExpectRemoved(RunInstallerWith(copy, QuietArguments()));
  EXPECT_TRUE(WaitFor(dir_, true));
  EXPECT_TRUE(TestFolder::Exists(copy));
}

// H 0x2000 restarts Windows after a successful automatic uninstall, without a question.
TEST_F(UninstallRun, RebootAfterUninstallIsRequestedWithoutAQuestion) {
  Install("UninstReboot", L"Reboot");
  std::wstring request = dir_ + L"\\Uninstall\\restart-request.txt";
  InstallerRun run = RunRecorded();
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(TestFolder::Read(request), "kind=2 options=0 reason=0x80040002\r\n");
  EXPECT_FALSE(KeyExists(Key()));
  EXPECT_TRUE(WaitFor(Uninstaller(), true));
}

// /r: starts its program once the uninstall succeeded.
TEST_F(UninstallRun, TheProgramOfSlashRIsStarted) {
  Install("UninstPlain", L"Plain");
  std::wstring marker = folder_ / L"vqmark.exe";
  ASSERT_TRUE(WriteProgramFile(marker, binary_vq_marker_program_image_bin_start,
                               unsigned(binary_vq_marker_program_image_bin_end - binary_vq_marker_program_image_bin_start)));
  ExpectRemoved(RunWith(QuietArguments() + L" /r:\"" + marker + L"\""));
  EXPECT_TRUE(WaitFor(marker + L".started", false, 30000));
}

// Another uninstall's batch still waiting under delunins.bat is left as it is: this run's batch
// takes the next free name, and the uninstaller still goes.
TEST_F(UninstallRun, AWaitingBatchOfAnotherUninstallIsNotOverwritten) {
  Install("UninstPlain", L"Plain");
  const std::wstring waiting = TempPath(L"delunins.bat");
  ASSERT_TRUE(TestFolder::Write(waiting, "rem another uninstall\r\n"));
  InstallerRun run = RunRecorded();
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(KeyExists(Key()));
  EXPECT_TRUE(WaitFor(Uninstaller(), true)) << "the uninstaller stayed";
  EXPECT_TRUE(WaitFor(TempPath(L"delunins1.bat"), true)) << "the batch did not end";
  EXPECT_EQ(TestFolder::Read(waiting), "rem another uninstall\r\n");
  DeleteFileW(waiting.c_str());
}

// L 0x400 takes the install folder with everything in it, the user's files too.
TEST_F(UninstallRun, TheInstallFolderGoesWholeWithL400) {
  Install("UninstTree", L"Tree");
  ASSERT_TRUE(TestFolder::Write(dir_ + L"\\mine.txt", "mine"));
  ExpectRemoved(RunRecorded());
  EXPECT_TRUE(WaitFor(dir_, true));
}

// H 0x400000 keeps Install.log, and with it its folder.
TEST_F(UninstallRun, InstallLogStaysWithH400000) {
  Install("UninstKeepLog", L"KeepLog");
  ExpectRemoved(RunRecorded());
  EXPECT_TRUE(TestFolder::Exists(dir_ + L"\\Uninstall\\Install.log"));
  EXPECT_FALSE(TestFolder::Exists(dir_ + L"\\a.txt"));
  EXPECT_FALSE(TestFolder::Exists(DataFile()));
}

// The first uninstall batch runs before anything is removed, the second once the files are
// gone; each leaves its marker beside the install folder.
TEST_F(UninstallRun, TheUninstallBatchesRunBeforeAndAfterTheRemoval) {
  Install("UninstBatches", L"Batches");
  ExpectRemoved(RunRecorded());
  EXPECT_EQ(TestFolder::Read(folder_ / L"batch1.txt").rfind("there", 0), 0u);
  EXPECT_EQ(TestFolder::Read(folder_ / L"batch2.txt").rfind("gone", 0), 0u);
}

// A 64-bit product (bitness 1) is removed with the redirection off.
TEST_F(UninstallRun, BitnessOneIsRemovedToo) {
  Install("UninstBitness", L"Bitness");
  ExpectRemoved(RunRecorded());
  EXPECT_TRUE(WaitFor(dir_, true));
}

// The runs the user ends leave the installation and its key as they were.
void ExpectUnchanged(const Snapshot& files, const Snapshot& key, UninstallRun& run, const char* name) {
  Snapshot keyAfter;
  DumpRegistry(HKEY_LOCAL_MACHINE, DumpViewPath(run.Key()), L"key", keyAfter);
  EXPECT_TRUE(SnapshotDifferences(files, SnapshotFolder(run.dir_, {}), {}).empty()) << name;
  EXPECT_TRUE(SnapshotDifferences(key, keyAfter, {}).empty()) << name;
}

std::wstring FontsFile(const wchar_t* name) { return ShellFolder(CSIDL_FONTS) + L"\\" + name; }

// Writes the value as 8-bit text would be.
bool WriteDword(const std::wstring& path, const wchar_t* name, DWORD value) {
  return RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), name, REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

const wchar_t kShownFont[] = L"vqshownfont.ttf";

void PrepareFontQuestion(UninstallRun& t) {
  WriteText(t.Key(), L"ProductFonts", L"\"Vexamo Shown Font\" \"vqshownfont.ttf\"");
  WriteDword(t.Key(), L"UninstallFonts", 1);
  TestFolder::Write(FontsFile(kShownFont), "not really a font");
}

HANDLE HeldFile = INVALID_HANDLE_VALUE;
PROCESS_INFORMATION AskedHelper = {};

void StartAskedHelper(UninstallRun& t) {
  t.AppendToData("\r\n\r\n[AutoClose]\r\nVqShownAsk,,Vexamo Helper,2\r\n");
  std::wstring helper = t.folder_ / L"vqhelper.exe";
  WriteProgramFile(helper, binary_vq_autoclose_target_image_bin_start,
                   unsigned(binary_vq_autoclose_target_image_bin_end - binary_vq_autoclose_target_image_bin_start));
  HANDLE process = nullptr;
  DWORD id = StartProgram(L"\"" + helper + L"\" VqShownAsk \"Vexamo Helper Window\"", &process);
  AskedHelper.hProcess = process;
  EXPECT_NE(WaitForWindow({id, L"VqShownAsk", L"", 0}), nullptr);
}

void EndAskedHelper() {
  if (AskedHelper.hProcess == nullptr) return;
  TerminateProcess(AskedHelper.hProcess, 0);
  WaitForSingleObject(AskedHelper.hProcess, 10000);
  CloseHandle(AskedHelper.hProcess);
  AskedHelper = {};
}

// A plain /u: run with the texts "M<id>": what it asks and tells, in order (each box's
// caption and the start of its text, "<dir>" the install folder; an empty caption is not
// compared), how the user answers (every other box with OK or Yes), and what is left.
struct PlainRow {
  const char* name;
  const char* installer;
  const wchar_t* product;
  std::function<void(UninstallRun&)> prepare;
  std::vector<BoxAnswer> answers;
  std::vector<DrivenBox> boxes;
  unsigned long exitCode;
  bool removed;
  std::function<void(UninstallRun&)> check;
};

const DrivenBox kConfirm{L"M55", L"M53"};

void ExpectBoxes(const PlainRow& row, const DrivenRoad& road, const std::wstring& dir) {
  if (road.boxes.size() != row.boxes.size()) {
    ADD_FAILURE() << row.name << ": " << road.boxes.size() << " boxes, the last "
                  << Narrow(road.boxes.empty() ? L"" : road.boxes.back().text);
    return;
  }
  for (size_t i = 0; i < row.boxes.size(); ++i) {
    std::wstring start = row.boxes[i].text;
    for (size_t at = start.find(L"<dir>"); at != std::wstring::npos; at = start.find(L"<dir>")) start.replace(at, 5, dir);
    if (!row.boxes[i].caption.empty()) {
      EXPECT_EQ(road.boxes[i].caption, row.boxes[i].caption) << row.name << " " << i;
    }
    EXPECT_EQ(road.boxes[i].text.substr(0, start.size()), start) << row.name << " " << i << ": "
                                                                 << Narrow(road.boxes[i].text);
  }
}

void RunPlainRows(UninstallRun& t, const std::vector<PlainRow>& rows) {
  for (const PlainRow& row : rows) {
    t.Install(row.installer, row.product);
    t.AppendToData(ShownTexts());
    if (row.prepare) row.prepare(t);
    Snapshot files = SnapshotFolder(t.dir_, {});
    Snapshot key;
    DumpRegistry(HKEY_LOCAL_MACHINE, DumpViewPath(t.Key()), L"key", key);
    EXPECT_FALSE(key.empty()) << row.name;
    DrivenRoad road = t.RunPlain(row.answers, L"uninstall-" + std::wstring(row.name, row.name + strlen(row.name)));
    EXPECT_FALSE(road.run.timedOut) << row.name;
    EXPECT_EQ(road.run.exitCode, row.exitCode) << row.name;
    ExpectBoxes(row, road, t.dir_);
    if (row.check) row.check(t);
    if (row.exitCode == 1) ExpectUnchanged(files, key, t, row.name);
    EXPECT_EQ(KeyExists(t.Key()), !row.removed) << row.name;
    if (row.removed) {
      EXPECT_TRUE(WaitFor(t.Uninstaller(), true)) << row.name << ": the uninstaller stayed";
    }
    WaitFor(TempPath(L"delunins.bat"), true);
    DeleteFileW(FontsFile(kShownFont).c_str());
    SetSharedCount(SharedFolderFile(L"shared.dll"), -1);
    DeleteFileW(SharedFolderFile(L"shared.dll").c_str());
    DeleteKeyTree(HKEY_LOCAL_MACHINE, t.Key());
    RemoveFolderTree(t.dir_);
  }
}

// The questions: the confirmation (No: nothing changed), the font and shared-file questions
// (No keeps), a support offer that is no link (no page: support_offer_run_test drives the
// page), and a running application to close.
TEST_F(UninstallRun, PlainRunsAskBeforeTheyRemove) {
  RunPlainRows(*this, {
      {"declined", "UninstPlain", L"Plain", nullptr, {{L"M55", L"M53", IDNO}}, {kConfirm}, 1, false, nullptr},
      {"confirmed", "UninstPlain", L"Plain", nullptr, {}, {kConfirm}, 0, true, nullptr},
      {"font kept", "UninstPlain", L"Plain", PrepareFontQuestion, {{L"M57", L"", IDNO}},
       {kConfirm, {L"M57", L"M56 Vexamo Shown Font"}}, 0, true,
       [](UninstallRun&) { EXPECT_TRUE(TestFolder::Exists(FontsFile(kShownFont))); }},
      {"font removed", "UninstPlain", L"Plain", PrepareFontQuestion, {},
       {kConfirm, {L"M57", L"M56 Vexamo Shown Font"}}, 0, true,
       [](UninstallRun&) { EXPECT_FALSE(TestFolder::Exists(FontsFile(kShownFont))); }},
      {"shared file kept", "UninstShared", L"Shared", [](UninstallRun& t) { t.ChangeFlags(L"ProductFlags", 0x20000); },
       {{L"M59", L"", IDNO}}, {kConfirm, {L"M59", L"M35 " + SharedFolderFile(L"shared.dll")}}, 0, true,
       [](UninstallRun&) {
         EXPECT_EQ(SharedCount(SharedFolderFile(L"shared.dll")), -1);
         EXPECT_TRUE(TestFolder::Exists(SharedFolderFile(L"shared.dll")));
       }},
      {"support offer that is no link", "UninstPlain", L"Plain",
       [](UninstallRun& t) { WriteText(t.Key(), L"SupportOffer", L"ask us"); }, {}, {kConfirm}, 0, true, nullptr},
      {"application asked for", "UninstPlain", L"Plain", StartAskedHelper, {{L"M55", L"M107", IDCANCEL}},
       {kConfirm, {L"M55", L"M107 Vexamo Helper"}, {L"M111", L"M101"}}, 1, false,
       [](UninstallRun&) { EndAskedHelper(); }},
  });
}

// What the run tells afterwards: a file it could not delete (the record kept), the
// completion message with F 0x40000, the reboot question of H 0x2000, and a batch that
// could not be written, after which the run goes on.
TEST_F(UninstallRun, PlainRunsTellWhatHappened) {
  const std::wstring noBatch = L"Unable to create batch file \"<dir>\\SETUPBAT.BAT\".\r\n\r\n";
  RunPlainRows(*this, {
      {"held file", "UninstPlain", L"Plain",
       [](UninstallRun& t) {
         HeldFile = CreateFileW((t.dir_ + L"\\a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
       },
       {}, {kConfirm, {L"M20", L"M10 M58 <dir>\\a.txt\r\n"}}, 0, false,
       [](UninstallRun& t) {
         CloseHandle(HeldFile);
         HeldFile = INVALID_HANDLE_VALUE;
         EXPECT_TRUE(TestFolder::Exists(t.dir_ + L"\\a.txt"));
       }},
      {"completion message", "UninstPlain", L"Plain",
       [](UninstallRun& t) { t.ChangeFlags(L"ProductFlags2", 0x40000); }, {}, {kConfirm, {L"M15", L"M34"}}, 0, true,
       nullptr},
      {"reboot taken", "UninstReboot", L"Reboot", nullptr, {}, {kConfirm, {L"M20", L"M74"}}, 0, true,
       [](UninstallRun& t) {
         EXPECT_EQ(TestFolder::Read(t.dir_ + L"\\Uninstall\\restart-request.txt"),
                   "kind=2 options=0 reason=0x80040002\r\n");
       }},
      {"reboot declined", "UninstReboot", L"Reboot", nullptr, {{L"M20", L"M74", IDNO}}, {kConfirm, {L"M20", L"M74"}},
       0, true,
       [](UninstallRun& t) { EXPECT_FALSE(TestFolder::Exists(t.dir_ + L"\\Uninstall\\restart-request.txt")); }},
      {"batch file not written", "UninstBatches", L"Batches",
       [](UninstallRun& t) { CreateDirectoryW((t.dir_ + L"\\SETUPBAT.BAT").c_str(), nullptr); }, {},
       {kConfirm, {L"Error", noBatch}, {L"Error", noBatch}}, 0, true,
       [](UninstallRun& t) {
         EXPECT_FALSE(TestFolder::Exists(t.dir_ + L"\\a.txt"));
         RemoveDirectoryW((t.dir_ + L"\\SETUPBAT.BAT").c_str());
       }},
  });
}

// The status texts of the removal's steps among what the page showed, in their order.
std::vector<std::wstring> StepTexts(const DrivenRoad& road) {
  std::vector<std::wstring> steps;
  for (const std::wstring& text : road.statusTexts) {
    if (text.size() <= 4 && text.rfind(L"M", 0) == 0) steps.push_back(text);
  }
  return steps;
}

// After an /a install that keeps the progress option: the confirmation, then the page (title,
// caption, Cancel disabled) with each step's text held long enough to be read, in order; the
// product then goes as the quiet command takes it. Each text is held by the wait of the step
// after it: the association's by the fonts' (a font that is not there), the MSI step's text
// by its own wait after its (skipped) line.
TEST_F(UninstallRun, PlainRunShowsItsPage) {
  InstallShown("UninstShownPage", L"ShownPage");
  AppendToData("\r\n\r\n[MSI]\r\n\"C:\\vq-no-package\\p.msi\",0,1\r\n");
  WriteText(Key(), L"ProductFonts", L"\"Vexamo Absent Font\" \"vqabsentfont.ttf\"");
  DrivenRoad road = RunPlain({}, L"uninstall-shown-page");
  EXPECT_EQ(road.run.exitCode, 0u);
  ASSERT_EQ(road.boxes.size(), 1u);
  EXPECT_EQ(road.boxes[0].caption, L"M55");
  EXPECT_EQ(road.boxes[0].text, L"M53");
  EXPECT_FALSE(road.window);
  EXPECT_TRUE(road.page);
  EXPECT_EQ(road.pageTitle, L"M55");
  EXPECT_EQ(road.pageCaption, L"M71");
  EXPECT_FALSE(road.pageCancelEnabled);
  EXPECT_EQ(StepTexts(road), (std::vector<std::wstring>{L"M70", L"M67", L"M68", L"M108", L"M69"}));
  EXPECT_FALSE(KeyExists(Key()));
  EXPECT_FALSE(KeyExists(L".vqshown", HKEY_CLASSES_ROOT));
  EXPECT_TRUE(WaitFor(Uninstaller(), true)) << "the uninstaller stayed";
  EXPECT_TRUE(WaitFor(dir_, true)) << "the install folder stayed";
}

// The quiet command shows the page too, and no box.
TEST_F(UninstallRun, AutomaticRunShowsThePageWithoutABox) {
  InstallShown("UninstShownPage", L"ShownPage");
  std::wstring exe, arguments;
  ASSERT_TRUE(SplitCommand(ReadText(Key(), L"QuietUninstallString"), exe, arguments));
  DrivenRoad road = RoadDriver({}, L"uninstall-shown-quiet").Run(exe, arguments);
  EXPECT_EQ(road.run.exitCode, 0u);
  EXPECT_TRUE(road.boxes.empty());
  EXPECT_TRUE(road.page);
  EXPECT_EQ(road.pageCaption, L"M71");
  EXPECT_FALSE(KeyExists(Key()));
  EXPECT_TRUE(WaitFor(Uninstaller(), true));
}

// After an /a install that keeps its look and picture: the window in the stored colour and
// title, the picture drawn on it, the confirmation over it; then the removal.
TEST_F(UninstallRun, PlainRunShowsItsWindow) {
  InstallShown("UninstShown", L"Shown");
  DrivenRoad road = RunPlain({}, L"uninstall-shown");
  EXPECT_EQ(road.run.exitCode, 0u);
  ASSERT_EQ(road.boxes.size(), 1u);
  EXPECT_EQ(road.boxes[0].caption, L"M55");
  EXPECT_TRUE(road.window);
  EXPECT_EQ(road.windowTitle, L"Vexamo Shown");
  EXPECT_EQ(road.windowCorner, kShownCorner);
  EXPECT_EQ(road.windowPicture, kShownPicture);
  EXPECT_TRUE(road.page);
  EXPECT_FALSE(KeyExists(Key()));
  EXPECT_TRUE(WaitFor(Uninstaller(), true));
}

// What a box tells about an unusable record; the uninstall then ends with 0.
TEST_F(UninstallRun, AnUnusableRecordIsToldAndEndsWithZero) {
  Install("UninstPlain", L"Plain");
  ASSERT_TRUE(DeleteFileW(DataFile().c_str()));
  const std::wstring blank = ProductKey(L"Vexamo Uninst Blank");
  ASSERT_TRUE(WriteText(blank, L"InstallLocation", L" "));
  ASSERT_TRUE(WriteText(blank, L"DisplayName", L"Vexamo Blank"));
  const struct {
    std::wstring arguments;
    std::wstring text;
  } rows[] = {
      {L"/u:\"Vexamo Uninst Nobody\"", L"No product named 'Vexamo Uninst Nobody' is installed."},
      {L"/u:\"Vexamo Uninst Blank\"",
       L"The uninstall information for Vexamo Blank is corrupt.\r\n\r\nThe uninstallation cannot be performed."},
      {L"/u:\"" + product_ + L"\"", std::wstring(L"The uninstall information for ") + kDisplayName +
                                        L" could not be loaded.\r\n\r\nFilepath: " + DataFile() + L"\r\nCode "},
  };
  for (const auto& row : rows) {
    InstallerRun run = RunWith(row.arguments);
    EXPECT_EQ(run.exitCode, 0u) << Narrow(row.arguments);
    ASSERT_EQ(run.boxes.size(), 1u) << Narrow(row.arguments);
    EXPECT_EQ(run.boxes[0].text.substr(0, row.text.size()), row.text) << Narrow(run.boxes[0].text);
    InstallerRun automatic = RunWith(L"/a " + row.arguments);
    EXPECT_EQ(automatic.exitCode, 0u);
    EXPECT_TRUE(automatic.boxes.empty()) << Narrow(row.arguments);
  }
  EXPECT_TRUE(KeyExists(Key()));
  EXPECT_TRUE(TestFolder::Exists(dir_ + L"\\a.txt"));
  DeleteKeyTree(HKEY_LOCAL_MACHINE, blank);
}

TEST_F(UninstallRun, SlashUWithoutANameShowsTheUsage) {
  Install("UninstPlain", L"Plain");
  InstallerRun run = RunWith(L"/u");
  EXPECT_EQ(run.exitCode, 1u);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text.find(L"Product name required\r\n\r\nUsage:\r\n"), 0u);
  EXPECT_TRUE(KeyExists(Key()));
}

// The batch's text: the uninstaller deleted with bounded retries, the folders from the
// deepest up, itself last; every '%' of a path doubled.
TEST(SelfDeleteBatch, TextRemovesTheUninstallerAndTheFoldersInOrder) {
  String text = BuildSelfDeleteBatch(String(L"C:\\App 100%\\Data\\Uninstall\\u.exe"), String(L"C:\\App 100%"),
                                     String(L"Data\\Uninstall"), String(L"C:\\T\\delunins.bat"));
  const wchar_t expected[] =
      L"set vqTries=0\r\n:Repeat\r\ndel /f \"C:\\App 100%%\\Data\\Uninstall\\u.exe\"\r\n"
      L"if not exist \"C:\\App 100%%\\Data\\Uninstall\\u.exe\" goto Deleted\r\n"
      L"set /a vqTries+=1\r\nif %vqTries% geq 60 goto Deleted\r\nping -n 2 127.0.0.1 >nul\r\n"
      L"goto Repeat\r\n:Deleted\r\nCHOICE /T 3 /D Y\r\n"
      L"rd \"C:\\App 100%%\\Data\\Uninstall\"\r\nrd \"C:\\App 100%%\\Data\"\r\nrd \"C:\\App 100%%\"\r\n"
      L"del \"C:\\T\\delunins.bat\"\r\n";
  EXPECT_STREQ(text.TextW(), expected);
  String none = BuildSelfDeleteBatch(String(), String(L"C:\\A"), String(), String(L"C:\\T\\d.bat"));
  EXPECT_STREQ(none.TextW(), L"CHOICE /T 3 /D Y\r\nrd \"C:\\A\"\r\ndel \"C:\\T\\d.bat\"\r\n");
}

// Only an uninstaller inside the uninstall-data folder is ever deleted.
TEST(SelfDeleteBatch, OnlyTheUninstallerInsideTheDataFolderIsDeleted) {
  const String data(L"C:\\App\\Uninstall");
  const struct {
    const wchar_t* running;
    const wchar_t* named;
    const wchar_t* deleted;
  } rows[] = {
      {L"C:\\App\\Uninstall\\u.exe", L"C:\\App\\Uninstall\\u.exe", L"C:\\App\\Uninstall\\u.exe"},
      {L"C:\\Downloads\\setup.exe", L"C:\\App\\Uninstall\\u.exe", L"C:\\App\\Uninstall\\u.exe"},
      {L"C:\\Downloads\\setup.exe", L"C:\\Elsewhere\\u.exe", L""},
      {L"C:\\App\\u.exe", L"", L""},
  };
  for (const auto& row : rows) {
    EXPECT_STREQ(UninstallerToDelete(String(row.running), String(row.named), data).TextW(), row.deleted)
        << Narrow(row.running);
  }
}

// The first free name of delunins.bat, delunins1.bat to delunins9.bat; delunins.bat when none is.
TEST(SelfDeleteBatch, ABatchStillWaitingKeepsItsName) {
  TestFolder folder(L"batch names");
  const String temp(folder.Path().c_str());
  EXPECT_STREQ(SelfDeleteBatchPath(temp).TextW(), (folder / L"delunins.bat").c_str());
  ASSERT_TRUE(TestFolder::Write(folder / L"delunins.bat", "rem"));
  ASSERT_TRUE(TestFolder::Write(folder / L"delunins1.bat", "rem"));
  EXPECT_STREQ(SelfDeleteBatchPath(temp).TextW(), (folder / L"delunins2.bat").c_str());
  for (int i = 2; i <= 9; ++i) ASSERT_TRUE(TestFolder::Write(folder / (L"delunins" + std::to_wstring(i) + L".bat"), "rem"));
  EXPECT_STREQ(SelfDeleteBatchPath(temp).TextW(), (folder / L"delunins.bat").c_str());
}

TEST(HiddenBatch, APathWithABlankAndNoShortNameIsQuoted) {
  EXPECT_STREQ(HiddenBatchCommand(String(L"C:\\w\\cmd.exe"), String(L"C:\\vq-none\\a b\\x.bat")).TextW(),
               L"\"C:\\w\\cmd.exe\" /c \"C:\\vq-none\\a b\\x.bat\"");
  EXPECT_STREQ(HiddenBatchCommand(String(L"C:\\w\\cmd.exe"), String(L"C:\\vq-none\\x.bat")).TextW(),
               L"\"C:\\w\\cmd.exe\" /c C:\\vq-none\\x.bat");
}

// A started batch runs hidden and on its own: its marker appears after the call returned.
TEST(HiddenBatch, ABatchInAFolderWithABlankRuns) {
  TestFolder folder(L"hidden batch");
  std::wstring batch = folder / L"run me.bat";
  std::wstring marker = folder / L"ran.txt";
  ASSERT_TRUE(TestFolder::Write(batch, "echo ran>\"" + Narrow(marker) + "\"\r\n"));
  ASSERT_TRUE(RunBatchHidden(String(batch.c_str())));
  EXPECT_TRUE(WaitFor(marker, false, 30000));
}

// The climbs and the tree deletion stop at the shell's folders and the protected ones.
TEST(KeptFolders, TheShellsAndTheSystemsFoldersAreKept) {
  const int kept[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU,
                      CSIDL_PROGRAMS,         CSIDL_COMMON_PROGRAMS,         CSIDL_STARTUP,   CSIDL_COMMON_STARTUP,
                      CSIDL_PERSONAL,         CSIDL_COMMON_DOCUMENTS,        CSIDL_APPDATA,   CSIDL_COMMON_APPDATA,
                      CSIDL_PROFILE,          CSIDL_WINDOWS,                 CSIDL_PROGRAM_FILES};
  for (int id : kept) {
    std::wstring folder = ShellFolder(id);
    EXPECT_TRUE(IsKeptFolder(String(folder.c_str()))) << Narrow(folder);
    EXPECT_TRUE(IsKeptFolder(String((folder + L"\\").c_str()))) << Narrow(folder);
  }
  EXPECT_TRUE(IsKeptFolder(String(L"C:\\")));
  EXPECT_FALSE(IsKeptFolder(String(L"C:\\vq-not-kept")));
  EXPECT_FALSE(IsKeptFolder(String((ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Product").c_str())));
}

TEST(CompareLongerFirst, OrdersByLengthOnly) {
  EXPECT_TRUE(CompareLongerFirst(String("C:\\X\\A\\B"), String("C:\\X\\A")));
  EXPECT_FALSE(CompareLongerFirst(String("C:\\X\\A"), String("C:\\X\\A\\B")));
  EXPECT_FALSE(CompareLongerFirst(String("C:\\X\\B"), String("C:\\X\\A")));
  EXPECT_FALSE(CompareLongerFirst(String("C:\\X\\A"), String("C:\\X\\B")));
}

// The product's key goes with its subkeys, its parents only while empty; a name that
// breaks the rule prunes nothing.
TEST(PruneEmptyRegistryKeys, TakesTheKeyAndItsEmptiedParents) {
  const wchar_t* base = L"Software\\VexamoPrune";
  const struct {
    const wchar_t* name;
    bool sibling;
    bool baseKept;
    bool productKept;
  } rows[] = {
      {L"VexamoPrune\\A\\B", false, false, false},
      {L"VexamoPrune\\A\\B", true, true, false},
      {L"VexamoPrune\\\\A\\B", false, true, true},
      {L"VexamoPrune\\A\\B\\", false, true, true},
  };
  for (const auto& row : rows) {
    DeleteKeyTree(HKEY_CURRENT_USER, base);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VexamoPrune\\A\\B\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    if (row.sibling) RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VexamoPrune\\Other", 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &key, nullptr) == ERROR_SUCCESS && RegCloseKey(key);
    PruneEmptyRegistryKeys(String(row.name), true, KEY_ALL_ACCESS);
    EXPECT_EQ(KeyExists(base, HKEY_CURRENT_USER), row.baseKept) << Narrow(row.name);
    EXPECT_EQ(KeyExists(L"Software\\VexamoPrune\\A\\B", HKEY_CURRENT_USER), row.productKept) << Narrow(row.name);
    EXPECT_TRUE(KeyExists(L"Software", HKEY_CURRENT_USER));
  }
  DeleteKeyTree(HKEY_CURRENT_USER, base);
}

// The security seam: the install folder's DACL as Windows would give it (Everyone's entry and
// the Administrators'), and what is written to the record's file. Wine keeps no file DACLs.
struct DaclWrite {
  std::wstring path;
  SECURITY_INFORMATION bits = 0;
  std::vector<std::wstring> sids;
  int calls = 0;
};
DaclWrite RecordedDaclWrite;

void AddEntry(ACL* acl, WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(sid);
  CreateWellKnownSid(type, nullptr, sid, &size);
  AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid);
}

DWORD WINAPI FolderDacl(LPCWSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL* dacl, PACL*,
                        PSECURITY_DESCRIPTOR* descriptor) {
  DWORD size = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE);
  auto* acl = static_cast<ACL*>(LocalAlloc(LPTR, size));
  InitializeAcl(acl, size, ACL_REVISION);
  AddEntry(acl, WinWorldSid);
  AddEntry(acl, WinBuiltinAdministratorsSid);
  *dacl = acl;
  *descriptor = acl;
  return 0;
}

DWORD WINAPI RecordDaclWrite(LPWSTR path, SE_OBJECT_TYPE, SECURITY_INFORMATION bits, PSID, PSID, PACL dacl, PACL) {
  DaclWrite& write = RecordedDaclWrite;
  ++write.calls;
  write.path = path;
  write.bits = bits;
  write.sids.clear();
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text)) write.sids.push_back(text);
    LocalFree(text);
  }
  return 0;
}

// With H 0x40000 the rewritten Uninstall.DAT gets the folder's entries less Everyone's,
// protected from inheritance; without it nothing is written.
TEST(RecordProtection, TheRecordLosesEveryonesAccessWithH40000) {
  TestFolder folder(L"protect");
  SecurityEntryPoints& slots = GetSecurityEntryPoints();
  SecurityEntryPoints saved = slots;
  slots.getNamedSecurityInfoW = reinterpret_cast<void*>(FolderDacl);
  slots.setNamedSecurityInfoW = reinterpret_cast<void*>(RecordDaclWrite);
  InstallDirW = String(folder.Path().c_str());
  for (uint64_t flags : {0x40000ull << 32, 0ull}) {
    RecordedDaclWrite = DaclWrite();
    ProductFlags = flags;
    EXPECT_TRUE(WriteUninstallData());
    if (flags == 0) {
      EXPECT_EQ(RecordedDaclWrite.calls, 0);
      continue;
    }
    EXPECT_EQ(RecordedDaclWrite.calls, 1);
    EXPECT_EQ(RecordedDaclWrite.path, std::wstring(GetUninstallDataPath().TextW()));
    EXPECT_EQ(RecordedDaclWrite.bits, DWORD(DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION));
    EXPECT_EQ(RecordedDaclWrite.sids, std::vector<std::wstring>{L"S-1-5-32-544"});
  }
  slots = saved;
  ProductFlags = 0;
}

}  // namespace
