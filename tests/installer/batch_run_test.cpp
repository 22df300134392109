// End-to-end silent installations with batches, conditional deletions and AutoClose records,
// checked from outside: the batches' own files, Install.log, Uninstall.DAT and the closed program.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/platform.h"
#include "attached_runs.h"
#include "tests/support/scoped_variable.h"
#include "tests/system/test_folder.h"

// The AutoClose target (tests/installer/autoclose_target.cpp), carried by this test.
extern "C" const char binary_vq_autoclose_target_image_bin_start[];
extern "C" const char binary_vq_autoclose_target_image_bin_end[];

namespace {

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// As tests/installer/make_installers.py names them.
const wchar_t kTargetTitle[] = L"Vexamo Batch Run Target";
constexpr DWORD kClosedExitCode = 7;

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

void DeleteProductKey(const wchar_t* word) {
  HKEY parent;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) != ERROR_SUCCESS)
    return;
  RegDeleteKeyExW(parent, (std::wstring(L"Vexamo Batches ") + word).c_str(), KEY_WOW64_32KEY, 0);
  RegCloseKey(parent);
}

std::map<std::string, std::string> ReadSetOutput(const std::wstring& path) {
  std::map<std::string, std::string> variables;
  std::string text = TestFolder::Read(path);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t equals = line.find('=');
    if (equals != std::string::npos) variables[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 2;
  }
  return variables;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each case installs a product of its own: a product key that a case beside it left would
// make its run an installation over that case's folder.
class BatchRun : public ::testing::Test {
protected:
  // Only the case's own key: a case beside it may be in the middle of writing its own.
  void TearDown() override {
    if (!word_.empty()) DeleteProductKey(word_.c_str());
  }

  // The installer "Batch<Word>", whose product's key is "Vexamo Batches <Word>".
  InstallerRun Install(const char* name, const std::wstring& dir, const std::wstring& more = L"") {
    std::string word = std::string(name).substr(strlen("Batch"));
    word_.assign(word.begin(), word.end());
    DeleteProductKey(word_.c_str());
    std::wstring exe = WriteAttachedInstaller(folder_.Path(), name);
    exe_ = exe;
    InstallerRun run = RunInstallerWith(exe, L"/silent /d:\"" + dir + L"\"" + more);
    ExpectAnInstallationRun(run, exe);
    EXPECT_TRUE(run.boxes.empty());
    return run;
  }

  TestFolder folder_{L"batch-run"};
  std::wstring exe_, word_;
};

// The AutoClose target with its window up.
bool StartTarget(const std::wstring& program, PROCESS_INFORMATION& process) {
  std::wstring command = L"\"" + program + L"\" VqAutoCloseTarget \"" + kTargetTitle + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  for (int i = 0; i < 200; ++i) {
    if (FindWindowW(L"VqAutoCloseTarget", kTargetTitle) != nullptr) return true;
    Sleep(50);
  }
  return false;
}

// One product with every batch, an install-phase deletion and AutoClose records of each phase.
TEST_F(BatchRun, BatchesDeletionsAndAutoCloseOfASilentRun) {
  std::wstring program = folder_ / L"autoclose_target.exe";
  ASSERT_TRUE(WriteProgramFile(program, binary_vq_autoclose_target_image_bin_start,
                               unsigned(binary_vq_autoclose_target_image_bin_end - binary_vq_autoclose_target_image_bin_start)));
  PROCESS_INFORMATION target = {};
  ASSERT_TRUE(StartTarget(program, target));
  std::wstring dir = folder_.Path() + L"\\Every Product";
  Install("BatchEvery", dir);
  // The target got WM_CLOSE in phase 17.
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(target.hProcess, 10000), DWORD(WAIT_OBJECT_0));
  GetExitCodeProcess(target.hProcess, &code);
  if (code == STILL_ACTIVE) TerminateProcess(target.hProcess, 1);
  EXPECT_EQ(code, kClosedExitCode);
  CloseHandle(target.hProcess);
  CloseHandle(target.hThread);

  // The Pre-Installation batch saw the run state.
  std::map<std::string, std::string> env = ReadSetOutput(dir + L"\\pre-env.txt");
  EXPECT_EQ(env["InstallDir"], Narrow(dir));
  EXPECT_EQ(env["UninstallDir"], Narrow(dir) + "\\Uninstall");
  EXPECT_EQ(env["ProductName"], "Vexamo 100% & Co");
  EXPECT_EQ(env["Version"], "3.0 & <b>");
  EXPECT_EQ(env["Automatic"], "1");
  EXPECT_EQ(env["Existing"], "0");
  EXPECT_EQ(env["InstallerFilepath"], Narrow(exe_));
  EXPECT_EQ(env["InstallerFilename"], Narrow(exe_.substr(exe_.rfind(L'\\') + 1)));
  EXPECT_EQ(env["InstallDrive"], "C:");
  EXPECT_EQ(env["CompanyName"], "Vexamo Publisher");
  EXPECT_EQ(env.count("OldVersion"), 0u);
  // What the batch wrote before the data phase met its deletion rule; the payload's own
  // .log file came after it.
  EXPECT_FALSE(TestFolder::Exists(dir + L"\\old.log"));
  EXPECT_EQ(TestFolder::Read(dir + L"\\keep.log"), "kept");
  EXPECT_EQ(TestFolder::Read(dir + L"\\exit.txt"), "exit\r\n");
  EXPECT_FALSE(TestFolder::Exists(dir + L"\\SETUPBAT.BAT"));
  EXPECT_FALSE(TestFolder::Exists(dir + L"\\tw_batch.log"));

  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  EXPECT_TRUE(Contains(log, "\r\nRunning Pre-Installation Batch...\r\npre-out\r\n\r\n\r\n")) << log;
  EXPECT_TRUE(Contains(log, "Deleted file: " + Narrow(dir) + "\\old.log\r\n")) << log;
  EXPECT_TRUE(Contains(log, "\r\nRunning Post-Installation Batch...\r\npost-out\r\nsecond line\r\n\r\n\r\n")) << log;
  EXPECT_FALSE(Contains(log, "Installation-Exit")) << log;

  // The uninstaller's AutoClose records, those asking after the question among them, and
  // its deletion rule.
  std::string dat = TestFolder::Read(dir + L"\\Uninstall\\Uninstall.DAT");
  EXPECT_TRUE(Contains(dat, "[AutoClose]\r\nVqUninstallOnly,,,3\r\nVqAskAfterQuestion,,,2\r\n")) << dat;
  EXPECT_FALSE(Contains(dat, "VqInstallOnly")) << dat;
  EXPECT_TRUE(Contains(dat, "[ConditionalDelete]\r\n*.log,0,,8\r\n")) << dat;
}

// The /b1: and /b3: additions: back-quotes become double quotes and "~~" a line break.
TEST_F(BatchRun, CommandLineAdditions) {
  std::wstring dir = folder_.Path() + L"\\Additions";
  Install("BatchAdditions", dir,
          L" /b1:\"echo `one two`>`%InstallDir%\\b1.txt`~~echo second>>`%InstallDir%\\b1.txt`\""
          L" /b3:\"echo three>`%InstallDir%\\b3.txt`\"");
  EXPECT_EQ(TestFolder::Read(dir + L"\\b1.txt"), "\"one two\"\r\nsecond\r\n");
  EXPECT_EQ(TestFolder::Read(dir + L"\\b3.txt"), "three\r\n");
}

// A missing interpreter is logged, and the run goes on.
TEST_F(BatchRun, MissingInterpreter) {
  ScopedVariable missing(L"COMSPEC", L"C:\\vq-no-such-folder\\cmd.exe");
  std::wstring dir = folder_.Path() + L"\\No Interpreter";
  Install("BatchNoInterpreter", dir, L" /b1:\"echo one>`%InstallDir%\\b1.txt`\"");
  EXPECT_FALSE(TestFolder::Exists(dir + L"\\b1.txt"));
  EXPECT_EQ(TestFolder::Read(dir + L"\\a.txt"), "alpha");
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  EXPECT_TRUE(Contains(log, "\r\nRunning Pre-Installation Batch...\r\nThe CLI C:\\vq-no-such-folder\\cmd.exe does not exist!\r\n"))
      << log;
}

// A deletion rule's date that does not parse ends the run at the settings, whatever its
// phase, before anything was written.
TEST_F(BatchRun, InvalidDeletionDateIsFatalBeforeAnythingChanged) {
  std::wstring dir = folder_.Path() + L"\\Bad Date";
  Install("BatchBadDate", dir);
  EXPECT_FALSE(TestFolder::Exists(dir));
  std::wstring exe = WriteAttachedInstaller(folder_.Path(), "BatchBadDate");
  InstallerRun shown = RunInstallerWith(exe, L"/a /d:\"" + dir + L"\"");
  ExpectAnInstallationRun(shown, exe);
  ASSERT_EQ(shown.boxes.size(), 1u);
  EXPECT_TRUE(Contains(Narrow(shown.boxes[0].text), "Error code: 65")) << Narrow(shown.boxes[0].text);
  EXPECT_FALSE(TestFolder::Exists(dir));
}

}  // namespace
