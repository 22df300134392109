// The shortcut steps in the test's process: the records' texts as the steps work them out,
// read back from the saved links, the file loop's records, the flags, the steps' conditions
// and the root shortcut.
#include "installer/shortcut_steps.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <iterator>
#include <string>

#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_list.h"
#include "lnk_checker.h"
#include "system/shortcuts.h"
#include "tests/system/test_folder.h"

namespace {

std::wstring Std(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

std::string LogBytes() {
  String content;
  if (InstallLog::Stream().ReadAll(content) != kFileOk) return "<unreadable>";
  return Bytes(content);
}

class ShortcutSteps : public ::testing::Test {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Settings = InstallerSettings();
    ShortcutList.Clear();
    ResetUninstallList();
    FailureText.SetEmpty();
    ProductFlags = 0;
    ProductFlags2 = 0;
    RemovableInstallDrive = false;
    InstallDirW = String(folder_.Path().c_str());
    UninstallDataDirW = String((folder_ / L"Uninstall").c_str());
    ASSERT_TRUE(InstallLog::Open());
    InstallLog::Stream().Rewrite(String());
  }
  void TearDown() override {
    DeleteTempLog();
    Settings = InstallerSettings();
    ShortcutList.Clear();
    ResetUninstallList();
    FailureText.SetEmpty();
    ProductFlags = 0;
    RemovableInstallDrive = false;
    InstallDirW.Free();
    UninstallDataDirW.Free();
    CoUninitialize();
  }

  // A record of the run's list that makes its shortcut in the test's folder only.
  ShortcutRecord* InFolder(const wchar_t* name, const wchar_t* target, const wchar_t* arguments) {
    ShortcutRecord* r = ShortcutList.AppendDefault();
    r->name = String(name);
    r->target = String(target);
    r->arguments = String(arguments);
    r->otherFolder = String(folder_.Path().c_str());
    return r;
  }

  TestFolder folder_{L"shortcut-steps"};
};

// "~" and a quoted program: the quoted text, trimmed, is the target; anything else stays
// the arguments of the record's target.
TEST_F(ShortcutSteps, ArgumentsThatNameTheProgram) {
  const std::wstring d = folder_.Path();
  const struct {
    const wchar_t* arguments;
    std::wstring target;
    const wchar_t* rest;
  } rows[] = {
      {L"~\"%InstallDir%\\x.exe\" /s", d + L"\\x.exe", L"/s"},
      {L"~\"C:\\a b.exe\"   -x  -y", L"C:\\a b.exe", L"-x  -y"},
      {L"~\"  C:\\spaced.exe \"", L"C:\\spaced.exe", L""},
      {L"~x.exe /s", d + L"\\given.exe", L"~x.exe /s"},
      {L"\"C:\\q.exe\" /s", d + L"\\given.exe", L"\"C:\\q.exe\" /s"},
  };
  for (int i = 0; i < int(std::size(rows)); ++i)
    InFolder((L"Row" + std::to_wstring(i)).c_str(), L"given.exe", rows[i].arguments);
  CreateShortcuts();
  for (int i = 0; i < int(std::size(rows)); ++i) {
    LinkFields f = ReadLink(folder_ / (L"Row" + std::to_wstring(i) + L".LNK"));
    ASSERT_TRUE(f.loaded) << i;
    EXPECT_EQ(f.target, rows[i].target) << i;
    EXPECT_EQ(f.arguments, rows[i].rest) << i;
  }
  EXPECT_EQ(Std(FailureText), L"");
}

// The file loop's records: which get one, and each text's conversion.
TEST_F(ShortcutSteps, FileRecordsWithShortcuts) {
  const struct {
    uint32_t kind, flags;
    bool listed;
    uint8_t desktop, startMenu, startup, outside;
  } rows[] = {{0, 0, false, 0, 0, 0, 0}, {0, 1, true, 1, 0, 0, 0}, {0, 2, true, 0, 1, 0, 0},
              {0, 0x23, true, 1, 1, 0, 1}, {5, 0, true, 0, 0, 1, 0}, {9, 3, false, 0, 0, 0, 0}};
  for (int i = 0; i < int(std::size(rows)); ++i) {
    ShortcutList.Clear();
    FileRecord record;
    record.kind = rows[i].kind;
    record.flags = rows[i].flags;
    record.version.SetBytesA("Caf\xC3\xA9");
    record.arguments.SetBytesA("-\xE9");
    record.startIn.SetBytesA("|C:\\\xC3\xA9t\xC3\xA9");
    record.shortcutIcon = String(L"i.ico");
    AddFileShortcutRecord(record, String(L"C:\\p\\a.exe"));
    ASSERT_EQ(ShortcutList.count, rows[i].listed ? 1 : 0) << i;
    if (!rows[i].listed) continue;
    const ShortcutRecord& s = ShortcutList.At(0);
    EXPECT_EQ(s.desktop, rows[i].desktop) << i;
    EXPECT_EQ(s.startMenu, rows[i].startMenu) << i;
    EXPECT_EQ(s.startup, rows[i].startup) << i;
    EXPECT_EQ(s.notInUninstallList, rows[i].outside) << i;
    EXPECT_EQ(s.expandTarget, 0) << i;
    EXPECT_EQ(s.noFailureEntry, 0) << i;
    EXPECT_EQ(Std(s.target), L"C:\\p\\a.exe");
    EXPECT_EQ(Std(s.name), L"Caf\u00E9");
    EXPECT_EQ(Std(s.arguments), L"-\u00E9");
    EXPECT_EQ(Std(s.startIn), L"C:\\\u00E9t\u00E9");
    EXPECT_EQ(Std(s.icon), L"i.ico");
  }
}

// The settings' 8-bit texts: code page 1252, the paths in the narrow path form.
TEST_F(ShortcutSteps, SettingsRecordsInUtf16) {
  ShortcutRecord s;
  s.target.SetBytesA("%InstallDir%\\a.exe");
  s.name.SetBytesA("N\xE9");
  s.arguments.SetBytesA("/\xE9");
  s.startIn.SetBytesA("C:\\w");
  s.otherFolder.SetBytesA("|C:\\\xC3\xA9");
  s.icon.SetBytesA("i.ico");
  s.startMenu = 1;
  s.expandTarget = 1;
  s.showMode = 2;
  ShortcutRecord w = WideShortcutRecord(s);
  EXPECT_EQ(Std(w.target), L"%InstallDir%\\a.exe");
  EXPECT_EQ(Std(w.name), L"N\u00E9");
  EXPECT_EQ(Std(w.arguments), L"/\u00E9");
  EXPECT_EQ(Std(w.startIn), L"C:\\w");
  EXPECT_EQ(Std(w.otherFolder), L"C:\\\u00E9");
  EXPECT_EQ(Std(w.icon), L"i.ico");
  EXPECT_EQ(w.startMenu, 1);
  EXPECT_EQ(w.expandTarget, 1);
  EXPECT_EQ(w.showMode, 2);
}

TEST_F(ShortcutSteps, FlagsOfModeAndShowMode) {
  const struct {
    uint8_t mode, show;
    unsigned flags;
  } rows[] = {{0, 0, 0}, {1, 0, kShortcutCommon}, {0, 1, kShortcutMinimized}, {0, 2, kShortcutMaximized},
              {1, 2, kShortcutCommon | kShortcutMaximized}, {2, 3, 0}};
  for (const auto& row : rows) {
    Settings.shortcutMode = row.mode;
    ShortcutRecord r;
    r.showMode = row.show;
    EXPECT_EQ(ShortcutFlagsOf(r), row.flags) << int(row.mode) << " " << int(row.show);
  }
}

// Each step of the phase keeps its own conditions.
TEST_F(ShortcutSteps, EachStepHasItsOwnCondition) {
  EXPECT_FALSE(ShortcutPhaseHasWork());
  ShortcutList.AppendDefault();
  EXPECT_TRUE(CreateShortcutsHasWork());
  RemovableInstallDrive = true;
  EXPECT_TRUE(CreateShortcutsHasWork());
  ProductFlags2 = 0x800;
  EXPECT_FALSE(CreateShortcutsHasWork()) << "F 0x800 keeps them off a removable drive";
  EXPECT_FALSE(ShortcutPhaseHasWork());
  Settings.rootShortcutTarget.SetBytesA("a.exe");
  EXPECT_TRUE(CreateRootShortcutHasWork()) << "the root shortcut does not need the shortcut list";
  EXPECT_TRUE(ShortcutPhaseHasWork());
  RemovableInstallDrive = false;
  EXPECT_FALSE(CreateRootShortcutHasWork());
}

// A shortcut that cannot be saved (its folder is a file): the shared failure entry, unless the
// record says not; nothing listed, nothing logged.
TEST_F(ShortcutSteps, AFailureEntryUnlessTheRecordSaysNot) {
  ProductFlags = 0x100000;
  ASSERT_TRUE(TestFolder::Write(folder_ / L"file", "x"));
  InFolder(L"One", L"C:\\a.exe", L"")->otherFolder = String((folder_ / L"file").c_str());
  ShortcutRecord* quiet = InFolder(L"Two", L"C:\\a.exe", L"");
  quiet->otherFolder = String((folder_ / L"file").c_str());
  quiet->noFailureEntry = 1;
  CreateShortcuts();
  std::string failure = Narrow(Std(FailureText));
  EXPECT_NE(failure.find(Narrow(folder_ / L"file\\One.LNK") + "\r\nCode "), std::string::npos) << failure;
  EXPECT_EQ(failure.find("Two"), std::string::npos) << failure;
  EXPECT_EQ(Bytes(UninstallList), "");
  EXPECT_EQ(LogBytes(), "");
}

// Names that would leave their place, or that Windows would change, make no shortcut: one
// failure entry names the record's name.
TEST_F(ShortcutSteps, NamesThatLeaveTheirPlaceAreRefused) {
  ASSERT_TRUE(CreateDirectoryW((folder_ / L"place").c_str(), nullptr));
  const wchar_t* names[] = {L"..\\Out", L"C:\\Out", L"\\Out", L"Sub\\..\\..\\Out", L"Out.", L"NUL", L"a|b"};
  for (const wchar_t* name : names) {
    FailureText.SetEmpty();
    ShortcutList.Clear();
    InFolder(name, L"C:\\a.exe", L"")->otherFolder = String((folder_ / L"place").c_str());
    CreateShortcuts();
    std::string failure = Narrow(Std(FailureText));
    std::string entry = " " + Narrow(name) + "\r\nCode 123: ";
    EXPECT_NE(failure.find(entry), std::string::npos) << Narrow(name) << ": " << failure;
    EXPECT_EQ(TestFolder::CountMatching(folder_.Path(), L"*.LNK"), 0) << Narrow(name);
    EXPECT_EQ(TestFolder::CountMatching(folder_ / L"place", L"*.LNK"), 0) << Narrow(name);
    EXPECT_FALSE(TestFolder::Exists(L"C:\\Out.LNK")) << Narrow(name);
  }
  EXPECT_EQ(Bytes(UninstallList), "");
}

// A desktop folder that cannot be made and an icon that cannot be written are named; the
// folder's entries are listed all the same, and its shortcut fails with its own entry.
TEST_F(ShortcutSteps, ADesktopFolderThatCannotBeMadeIsNamed) {
  wchar_t desktop[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
  const std::wstring folder = std::wstring(desktop) + L"\\vq-desk-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(TestFolder::Write(folder, "a file where the folder goes"));
  Settings.desktopFolder = String(folder.substr(folder.rfind(L'\\') + 1).c_str());
  Settings.desktopFolderIcon.SetBytesA("ico");
  Settings.uninstallSubdir = L"missing";
  ShortcutRecord* r = ShortcutList.AppendDefault();
  r->desktop = 1;
  r->name = String(L"Link");
  r->target = String(L"C:\\a.exe");
  CreateShortcuts();
  DeleteFileW(folder.c_str());
  std::string failure = Narrow(Std(FailureText));
  EXPECT_EQ(failure.rfind("Failed to create folder " + Narrow(folder) + ": ", 0), 0u) << failure;
  EXPECT_NE(failure.find("Failed to create Desktop shortcut folder icon \"" + Narrow(folder_.Path()) +
                         "\\missing\\Desktop Icon.ico\"\r\n"),
            std::string::npos)
      << failure;
  EXPECT_NE(failure.find(" " + Narrow(folder) + "\\Link.LNK\r\nCode "), std::string::npos) << failure;
  EXPECT_EQ(Bytes(UninstallList), Narrow(folder) + "\\Desktop.ini\r\n~" + Narrow(folder) + "\r\n");
}

TEST_F(ShortcutSteps, NoFolderIconWithoutAnIconName) {
  SetFolderIcon(String(Narrow(folder_.Path()).c_str()), String());
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"Desktop.ini"));
  EXPECT_EQ(GetFileAttributesW(folder_.Path().c_str()) & FILE_ATTRIBUTE_SYSTEM, 0u);
}

// The root shortcut of a removable drive: in the drive's root, named after its expanded name,
// the target text split as a command line, the install folder its working folder.
TEST_F(ShortcutSteps, TheRootShortcutOfARemovableDrive) {
  const std::wstring name = L"vq-root-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring path = L"C:\\" + name + L" Vexamo.lnk";
  ProductFlags = 0x100000;
  Settings.productName = String(L"Vexamo");
  RemovableInstallDrive = true;
  Settings.rootShortcutName = String(Narrow(name + L" <product>").c_str());
  Settings.rootShortcutTarget.SetBytesA("\"%InstallDir%\\run me.exe\" /portable \"x y\"");
  CreateRootShortcut();
  LinkFields f = ReadLink(path);
  DeleteFileW(path.c_str());
  ASSERT_TRUE(f.loaded) << Narrow(path);
  EXPECT_EQ(f.target, folder_ / L"run me.exe");
  EXPECT_EQ(f.arguments, L"/portable \"x y\"");
  EXPECT_EQ(f.workingFolder, folder_.Path());
  EXPECT_EQ(f.showCommand, SW_SHOWNORMAL);
  EXPECT_EQ(LogBytes(), "Root Shortcut(" + Narrow(name) + " Vexamo) >>> " + Narrow(path) + "\r\n");
  EXPECT_EQ(Bytes(UninstallList), Narrow(path) + "\r\n");
  EXPECT_EQ(Std(FailureText), L"");
}

}  // namespace
