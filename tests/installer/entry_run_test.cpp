// End-to-end runs of the installer executable: usage texts, the uninstall branch, the fatal
// path's boxes and exit codes, and silent runs that show nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/platform.h"
#include "installer/command_line_atoms.h"
#include "installer/fatal_errors.h"
#include "installer_launch.h"

// The built installer.exe, linked into this test program (tests/installer/CMakeLists.txt).
extern "C" const char binary_installer_image_bin_start[];
extern "C" const char binary_installer_image_bin_end[];

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

std::wstring FromAnsi(const char* text) {
  String wide;
  wide.SetWidenedA(text);
  return Wide(wide);
}

// The installer image as installer.exe in a fresh folder of the prefix's temporary folder.
class InstallerRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"vq-entry-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    exe_ = folder_ + L"\\installer.exe";
    DWORD size = DWORD(binary_installer_image_bin_end - binary_installer_image_bin_start);
    ASSERT_TRUE(WriteProgramFile(exe_, binary_installer_image_bin_start, size));
  }
  static void TearDownTestSuite() {
    DeleteFileW(exe_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  // A run that shows exactly one error box and ends with exit code 1; gives its text.
  static std::wstring OneErrorBox(const std::wstring& arguments) {
    InstallerRun run = RunInstallerWith(exe_, arguments);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u) << "arguments: " << std::string(arguments.begin(), arguments.end());
    if (run.boxes.size() != 1) {
      ADD_FAILURE() << run.boxes.size() << " boxes";
      return std::wstring();
    }
    EXPECT_EQ(run.boxes[0].caption, L"Error");
    return run.boxes[0].text;
  }

  static std::wstring Usage(const wchar_t* complaint) {
    return Wide(UsageTextW(String(complaint), String(L"installer.exe")));
  }

  static std::wstring folder_;
  static std::wstring exe_;
};

std::wstring InstallerRuns::folder_;
std::wstring InstallerRuns::exe_;

TEST_F(InstallerRuns, RefusedAtomsShowTheUsageText) {
  EXPECT_EQ(OneErrorBox(L"/a /auto"), Usage(L"Illegal command line atom:\r\n/auto"));
  EXPECT_EQ(OneErrorBox(L"\"C:\\x y\""), Usage(L"Unexpected command line parameter:\r\n\"C:\\x y\""));
  // Characters outside the ANSI code page reach the box as typed.
  EXPECT_EQ(OneErrorBox(L"/\u03A9\u4E2D"), Usage(L"Illegal command line atom:\r\n/\u03A9\u4E2D"));
}

TEST_F(InstallerRuns, UninstallWithoutANameAsksForOne) {
  EXPECT_EQ(OneErrorBox(L"/u"), Usage(L"Product name required"));
  EXPECT_EQ(OneErrorBox(L"/U:\"\""), Usage(L"Product name required"));
}

// An uninstall ends with 0 whatever it found; the box is the error box of the refusals.
TEST_F(InstallerRuns, UninstallOfAProductNotInstalledSaysSo) {
  InstallerRun run = RunInstallerWith(exe_, L"/u:\"Some Product\"");
  EXPECT_EQ(run.exitCode, 0u);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, L"Error");
  EXPECT_EQ(run.boxes[0].text, L"No product named 'Some Product' is installed.");
}

TEST_F(InstallerRuns, AnInstallerWithoutPayloadSaysSo) {
  std::wstring text = OneErrorBox(L"");
  EXPECT_EQ(text, FromAnsi(kNoInstallationDataText));
}

// The application manifest that Windows reads at the start: no elevation asked for, so no
// legacy-installer detection and no virtual store for HKLM and Program Files writes, and the
// systems from Vista to 10 declared.
TEST_F(InstallerRuns, TheExecutableCarriesItsManifest) {
  HMODULE image = LoadLibraryExW(exe_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(resource, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, resource)));
  std::string manifest(bytes, SizeofResource(image, resource));
  FreeLibrary(image);
  const char* const parts[] = {
      "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
      "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>",  // Vista
      "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // 7
      "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",  // 8
      "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",  // 8.1
      "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // 10
  };
  for (const char* part : parts) EXPECT_NE(manifest.find(part), std::string::npos) << part << "\nin\n" << manifest;
  EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
}

TEST_F(InstallerRuns, SilentRunsShowNoBox) {
  const wchar_t* const lines[] = {L"/silent", L"/silent /auto", L"/silent /u"};
  for (const wchar_t* line : lines) {
    InstallerRun run = RunInstallerWith(exe_, line);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u) << std::string(line, line + wcslen(line));
    EXPECT_TRUE(run.boxes.empty()) << std::string(line, line + wcslen(line));
  }
}

}  // namespace
