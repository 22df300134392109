// Tests of the uninstaller's icon file: written and listed, left out without icon bytes,
// and logged when the uninstall-data folder cannot take it.
#include "installer/uninstaller_shortcuts.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/shortcut_steps.h"
#include "installer/uninstall_list.h"
#include "system/paths.h"
#include "tests/system/test_folder.h"

namespace {

// The length is passed explicitly, so the copy does not depend on a terminating zero.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// The installer code works on globals, so they are reset both before and after each test. SetUp
// leaves the Uninstall subfolder uncreated: tests that expect a written icon make it themselves,
// and the failure test relies on its absence.
class UninstallerIconTest : public ::testing::Test {
protected:
  void SetUp() override {
    Settings = InstallerSettings();
    ResetUninstallList();
    InstallDirW = String(folder_.Path().c_str());
    Settings.uninstallSubdir = L"Uninstall";
    // The length 7 is needed because the bytes begin with zeros: a conversion that stops at the
    // first zero would give an empty icon, which is the case NothingWithoutIconBytes covers.
    Settings.uninstallerIcon = String("\0\0\1\0ico", 7);
  }
  void TearDown() override {
    DeleteTempLog();
    Settings = InstallerSettings();
    ResetUninstallList();
    InstallDirW.Free();
  }
  // As a member it is built before SetUp and destroyed after TearDown, so its path is valid in
  // both.
  TestFolder folder_{L"uninstaller-icon"};
};

TEST_F(UninstallerIconTest, WrittenAndListed) {
  ASSERT_TRUE(CreateDirectoryW((folder_ / L"Uninstall").c_str(), nullptr));
  const std::wstring icon = folder_ / L"Uninstall\\uninstall.ico";
  EXPECT_EQ(Wide(WriteUninstallerIcon()), icon);
  EXPECT_EQ(TestFolder::Read(icon), std::string("\0\0\1\0ico", 7));
  String narrow;
  // The list holds the narrow form of the path, so the expected entry goes through the same
  // conversion before its line break is added.
  ToNarrowPath(String(icon.c_str()), narrow, 0);
  EXPECT_EQ(std::string(UninstallList.TextA()), std::string(narrow.TextA()) + "\r\n");
}

TEST_F(UninstallerIconTest, NothingWithoutIconBytes) {
  ASSERT_TRUE(CreateDirectoryW((folder_ / L"Uninstall").c_str(), nullptr));
  Settings.uninstallerIcon.Free();
  // The fixture does not reset the flags, so they are set only around the call.
  ProductFlags = 0x4;
  EXPECT_TRUE(AddUninstallerShortcuts());
  ProductFlags = 0;
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"Uninstall\\uninstall.ico"));
  EXPECT_EQ(UninstallList.Length(), 0);
}

TEST_F(UninstallerIconTest, FailedWriteIsLoggedAndUsesNoIcon) {
  ASSERT_TRUE(InstallLog::Open());
  EXPECT_EQ(WriteUninstallerIcon().Length(), 0);
  EXPECT_EQ(UninstallList.Length(), 0);
  String content;
  ASSERT_EQ(InstallLog::Stream().ReadAll(content), 0);
  const std::string expected = "Failed to install uninstaller icon to " +
                               std::string(folder_.Path().begin(), folder_.Path().end()) +
                               "\\Uninstall\\uninstall.ico\r\nThe directory does not exist.\r\n";
  EXPECT_EQ(std::string(content.TextA(), content.Length()), expected);
}

// The records the flags ask for, in their order; the Install.log one needs no uninstaller and
// is the only one that reports its failure.
TEST_F(UninstallerIconTest, TheRecordsTheFlagsAskFor) {
  ASSERT_TRUE(CreateDirectoryW((folder_ / L"Uninstall").c_str(), nullptr));
  Settings.uninstallerFileName = L"uninstall.exe";
  Settings.uninstallKeyName = L"Vexamo Key";
  UninstallDataDirW = String((folder_ / L"Uninstall").c_str());
  const std::wstring data = folder_ / L"Uninstall";
  const std::wstring uninstaller = data + L"\\uninstall.exe";
  // With the uninstaller, four records point to it and the log's comes last, five in all; without
  // it only the log's remains.
  for (bool withUninstaller : {true, false}) {
    ShortcutList.Clear();
    // The upper flags are built as uint64_t because shifting an int by 32 is undefined.
    ProductFlags = (withUninstaller ? 0x4 | 0x2 : 0) | (uint64_t{0x2 | 0x40 | 0x8000000} << 32);
    ProductFlags2 = 0x200000;
    EXPECT_TRUE(AddUninstallerShortcuts());
    ASSERT_EQ(ShortcutList.count, withUninstaller ? 5 : 1);
    // Stops before the last record, so the round with a single record skips these checks.
    for (int i = 0; i + 1 < ShortcutList.count; ++i) {
      const ShortcutRecord& r = ShortcutList.At(i);
      EXPECT_EQ(Wide(r.target), uninstaller) << i;
      EXPECT_EQ(Wide(r.arguments), L"/u:\"Vexamo Key\"") << i;
      EXPECT_EQ(Wide(r.icon), data + L"\\uninstall.ico") << i;
      EXPECT_EQ(r.noFailureEntry, 1) << i;
      // Exactly one place may be set for each record, at its own index: record 2, for example,
      // must give 0, 0, 1, 0, the uninstall-data folder.
      const int places[] = {r.startMenu, r.desktop, Wide(r.otherFolder) == data,
                            Wide(r.otherFolder) == folder_.Path()};
      for (int p = 0; p < 4; ++p) EXPECT_EQ(places[p], p == i ? 1 : 0) << i << " " << p;
    }
    const ShortcutRecord& log = ShortcutList.At(ShortcutList.count - 1);
    EXPECT_EQ(Wide(log.target), data + L"\\Install.log");
    EXPECT_EQ(log.startMenu, 1);
    EXPECT_EQ(log.noFailureEntry, 0);
    EXPECT_EQ(log.arguments.Length(), 0);
  }
  // TearDown leaves these globals alone, so they are cleared here for the tests that follow.
  ProductFlags = 0;
  ProductFlags2 = 0;
  ShortcutList.Clear();
  UninstallDataDirW.Free();
}

}  // namespace
