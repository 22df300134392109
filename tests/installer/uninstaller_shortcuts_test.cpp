// Tests of the uninstaller's icon file: written and listed, left out without icon bytes,
// and logged when the uninstall-data folder cannot take it.
#include "installer/uninstaller_shortcuts.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_list.h"
#include "system/paths.h"
#include "tests/system/test_folder.h"

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

class UninstallerIconTest : public ::testing::Test {
protected:
  void SetUp() override {
    Settings = InstallerSettings();
    ResetUninstallList();
    InstallDirW = String(folder_.Path().c_str());
    Settings.uninstallSubdir = L"Uninstall";
    Settings.uninstallerIcon = String("\0\0\1\0ico", 7);
  }
  void TearDown() override {
    DeleteTempLog();
    Settings = InstallerSettings();
    ResetUninstallList();
    InstallDirW.Free();
  }
  TestFolder folder_{L"uninstaller-icon"};
};

TEST_F(UninstallerIconTest, WrittenAndListed) {
  ASSERT_TRUE(CreateDirectoryW((folder_ / L"Uninstall").c_str(), nullptr));
  const std::wstring icon = folder_ / L"Uninstall\\uninstall.ico";
  EXPECT_EQ(Wide(WriteUninstallerIcon()), icon);
  EXPECT_EQ(TestFolder::Read(icon), std::string("\0\0\1\0ico", 7));
  String narrow;
  ToNarrowPath(String(icon.c_str()), narrow, 0);
  EXPECT_EQ(std::string(UninstallList.TextA()), std::string(narrow.TextA()) + "\r\n");
}

TEST_F(UninstallerIconTest, NothingWithoutIconBytes) {
  ASSERT_TRUE(CreateDirectoryW((folder_ / L"Uninstall").c_str(), nullptr));
  Settings.uninstallerIcon.Free();
  EXPECT_TRUE(AddUninstallerShortcuts());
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

}  // namespace
