// End-to-end runs around what an installation loads, starts and reads: libraries planted
// beside the installer, the /r: program given as a bare name or an unquoted path with a blank,
// and the installer's own file swapped while the run is held before it writes the uninstaller.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/platform.h"
#include "attached_runs.h"
#include "tests/system/test_folder.h"

// The marker library and the marker program, linked into this test program
// (tests/installer/CMakeLists.txt).
extern "C" const char binary_vq_marker_image_bin_start[];
extern "C" const char binary_vq_marker_image_bin_end[];
extern "C" const char binary_vq_marker_program_image_bin_start[];
extern "C" const char binary_vq_marker_program_image_bin_end[];

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

bool PlantMarkerLibrary(const std::wstring& path) {
  return WriteProgramFile(path, binary_vq_marker_image_bin_start,
                          DWORD(binary_vq_marker_image_bin_end - binary_vq_marker_image_bin_start));
}

bool PlantMarkerProgram(const std::wstring& path) {
  return WriteProgramFile(path, binary_vq_marker_program_image_bin_start,
                          DWORD(binary_vq_marker_program_image_bin_end - binary_vq_marker_program_image_bin_start));
}

void DeleteUninstallKey(const std::wstring& name) {
  HKEY parent;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                    KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) != ERROR_SUCCESS)
    return;
  RegDeleteKeyExW(parent, name.c_str(), KEY_WOW64_32KEY, 0);
  RegCloseKey(parent);
}

// A started program may still be on its way when the run ends.
bool AppearsSoon(const std::wstring& path) {
  for (int i = 0; i < 100 && !TestFolder::Exists(path); ++i) Sleep(50);
  return TestFolder::Exists(path);
}

class GuardedRuns : public ::testing::Test {
protected:
  // Only the case's own key: the cases run side by side, each with a product of its own.
  void TearDown() override {
    if (!key_.empty()) DeleteUninstallKey(key_);
  }

  // The installer "Guarded<Word>" written into the folder; its product's key is "Vexamo Guarded <Word>".
  std::wstring WriteInstaller(const std::wstring& folder, const char* installer) {
    std::string word = std::string(installer).substr(strlen("Guarded"));
    key_ = L"Vexamo Guarded " + std::wstring(word.begin(), word.end());
    DeleteUninstallKey(key_);
    return WriteAttachedInstaller(folder, installer);
  }

  InstallerRun Run(const std::wstring& exe, const std::wstring& arguments) {
    InstallerRun run = RunInstallerWith(exe, arguments);
    ExpectAnInstallationRun(run, exe);
    EXPECT_TRUE(run.boxes.empty()) << Narrow(arguments);
    return run;
  }

  TestFolder folder_{L"guarded"};
  std::wstring key_;
};

// The libraries the installer loads after its start (its entry tables and single loads), and
// those that the system's own libraries load by name or import on its behalf (the revocation
// check of the signature check, the look of windows, the COM and crypto plumbing), shell32
// and shlwapi with shcore.dll, which Wine's shlwapi.dll imports: the installer binds the
// shell's functions at run time, as an import of shlwapi had Wine's loader take a planted
// shcore.dll from the program's folder. Not here: the libraries of the installer's import
// table, which the loader resolves before the installer runs (Windows takes them from its
// known libraries).
const wchar_t* const kPlantedLibraries[] = {
    L"psapi.dll",   L"crypt32.dll",  L"wintrust.dll", L"cryptnet.dll", L"powrprof.dll", L"wininet.dll",
    L"rasapi32.dll", L"normaliz.dll", L"dwmapi.dll",   L"msimg32.dll",  L"oleaut32.dll",
    L"msi.dll",     L"setupapi.dll", L"srclient.dll", L"ws2_32.dll",   L"dbghelp.dll",  L"version.dll",
    L"uxtheme.dll", L"winhttp.dll",  L"secur32.dll",  L"bcrypt.dll",   L"rsaenh.dll",   L"imagehlp.dll",
    L"sechost.dll", L"combase.dll", L"rpcrt4.dll", L"ucrtbase.dll", L"imm32.dll", L"comctl32.dll", L"gdi32.dll",
    L"shcore.dll", L"shlwapi.dll", L"shell32.dll",
};

// A signed installer with integrity mode 2 beside a planted library installs and does not
// load it: one run per name, so that each name is judged by itself.
TEST_F(GuardedRuns, LibrariesPlantedBesideTheInstallerAreNotLoaded) {
  // The marker itself works: loaded by its path, it leaves its mark.
  std::wstring control = folder_ / L"control.dll";
  ASSERT_TRUE(PlantMarkerLibrary(control));
  EXPECT_EQ(LoadLibraryW(control.c_str()), nullptr);
  ASSERT_TRUE(TestFolder::Exists(control + L".loaded"));

  std::wstring product = folder_ / L"product";
  int row = 0;
  for (const wchar_t* name : kPlantedLibraries) {
    SCOPED_TRACE(Narrow(name));
    std::wstring downloads = folder_ / (L"downloads" + std::to_wstring(row++));
    CreateDirectoryW(downloads.c_str(), nullptr);
    std::wstring exe = WriteInstaller(downloads, "GuardedSigned");
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(PlantMarkerLibrary(downloads + L"\\" + name));
    DeleteFileW((product + L"\\a.txt").c_str());
    Run(exe, L"/silent /d:\"" + product + L"\"");
    EXPECT_EQ(TestFolder::Read(product + L"\\a.txt"), "alpha");
    EXPECT_FALSE(TestFolder::Exists(downloads + L"\\" + name + L".loaded"));
  }
}

// The /r: program is the command's first argument as given, relative to the install folder.
TEST_F(GuardedRuns, TheLaunchedProgramIsNeverSearchedFor) {
  std::wstring downloads = folder_ / L"downloads";
  CreateDirectoryW(downloads.c_str(), nullptr);
  std::wstring exe = WriteInstaller(downloads, "GuardedLaunch");
  ASSERT_FALSE(exe.empty());
  std::wstring product = folder_ / L"product";
  CreateDirectoryW(product.c_str(), nullptr);
  // Beside the installer, at the piece of a blank path before its blank, and where they belong.
  std::wstring besideInstaller = downloads + L"\\rev.exe";
  std::wstring beforeTheBlank = folder_ / L"rev.exe";
  std::wstring blankFolder = folder_ / L"rev dir";
  CreateDirectoryW(blankFolder.c_str(), nullptr);
  std::wstring behindTheBlank = blankFolder + L"\\app.exe";
  std::wstring inProduct = product + L"\\tool.exe";
  for (const std::wstring& path : {besideInstaller, beforeTheBlank, behindTheBlank, inProduct})
    ASSERT_TRUE(PlantMarkerProgram(path));
  const struct {
    std::wstring program;  // the /r: value; a back-quote stands for a double quote
    std::wstring started;  // the marker program that must start, or empty
  } cases[] = {
      {L"rev.exe", L""},
      {behindTheBlank, L""},
      {L"`" + behindTheBlank + L"` /x", behindTheBlank},
      {L"tool.exe", inProduct},
  };
  const std::wstring planted[] = {besideInstaller, beforeTheBlank, behindTheBlank, inProduct};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.program));
    Run(exe, L"/silent /d:\"" + product + L"\" /r:\"" + c.program + L"\"");
    if (!c.started.empty()) {
      EXPECT_TRUE(AppearsSoon(c.started + L".started"));
    }
    // As long as a start would take.
    Sleep(500);
    for (const std::wstring& path : planted) {
      if (path == c.started) continue;
      EXPECT_FALSE(TestFolder::Exists(path + L".started")) << Narrow(path);
    }
    for (const std::wstring& path : planted) DeleteFileW((path + L".started").c_str());
  }
  std::string log = TestFolder::Read(product + L"\\Uninstall\\Install.log");
  EXPECT_NE(log.find("Failed to launch command: rev.exe\r\n"), std::string::npos) << log;
}

// Another program tries to put its own file under the installer's name while the run is held
// before the uninstaller is written: the installer's file can be neither replaced, renamed,
// deleted nor written, and a swap of its whole folder leaves the uninstaller the real one.
TEST_F(GuardedRuns, AFileSwappedUnderTheInstallersNameDoesNotBecomeTheUninstaller) {
  std::wstring downloads = folder_ / L"downloads";
  CreateDirectoryW(downloads.c_str(), nullptr);
  std::wstring exe = WriteInstaller(downloads, "GuardedHold");
  ASSERT_FALSE(exe.empty());
  std::string real = TestFolder::Read(exe);
  std::wstring product = folder_ / L"product";
  std::wstring moved = folder_ / L"downloads-moved";
  const std::string fake = "MZ this is not the installer";

  struct Attempts {
    bool held = false;
    bool replaced = false, renamed = false, deleted = false, opened = false, folderMoved = false;
  } attempts;
  std::thread intruder([&] {
    std::wstring held = downloads + L"\\held.txt";
    for (int i = 0; i < 1200 && !TestFolder::Exists(held); ++i) Sleep(50);
    attempts.held = TestFolder::Exists(held);
    std::wstring other = folder_ / L"other.exe";
    TestFolder::Write(other, fake);
    attempts.replaced = MoveFileExW(other.c_str(), exe.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    attempts.renamed = MoveFileW(exe.c_str(), (exe + L".old").c_str()) != FALSE;
    attempts.deleted = DeleteFileW(exe.c_str()) != FALSE;
    HANDLE writer = CreateFileW(exe.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    attempts.opened = writer != INVALID_HANDLE_VALUE;
    if (attempts.opened) CloseHandle(writer);
    // The folder itself: Wine lets it move while the file in it is open.
    attempts.folderMoved = MoveFileW(downloads.c_str(), moved.c_str()) != FALSE;
    if (attempts.folderMoved) {
      CreateDirectoryW(downloads.c_str(), nullptr);
      TestFolder::Write(exe, fake);
    }
    TestFolder::Write(downloads + L"\\go.txt", "");
  });
  SetEnvironmentVariableW(L"VQ_HOLD_AT", L"30");
  Run(exe, L"/silent /d:\"" + product + L"\"");
  SetEnvironmentVariableW(L"VQ_HOLD_AT", nullptr);
  intruder.join();

  ASSERT_TRUE(attempts.held);
  EXPECT_FALSE(attempts.replaced);
  EXPECT_FALSE(attempts.renamed);
  EXPECT_FALSE(attempts.deleted);
  EXPECT_FALSE(attempts.opened);
  std::string uninstaller = TestFolder::Read(product + L"\\Uninstall\\uninstall.exe");
  EXPECT_EQ(uninstaller.size(), real.size());
  EXPECT_TRUE(uninstaller == real) << (attempts.folderMoved ? "after the folder was swapped" : "");
  if (attempts.folderMoved) {
    EXPECT_EQ(TestFolder::Read(exe), fake);
    EXPECT_EQ(TestFolder::Read(moved + L"\\GuardedHold.exe"), real);
  }
}

}  // namespace
