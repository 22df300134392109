// End-to-end runs of the installer with payloads attached: the version check, the fatal codes
// of the header and the settings, and a well-formed payload that runs until this build ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/platform.h"
#include "installer/fatal_errors.h"
#include "attached_runs.h"

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

class PayloadRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = MakeRunFolder(L"vq-payload-"); }
  static void TearDownTestSuite() { RemoveDirectoryW(folder_.c_str()); }

  static InstallerRun Run(const char* name, const std::wstring& arguments) {
    return RunAttachedInstaller(folder_, name, arguments);
  }

  // The text of the one error box the run showed.
  static std::wstring OneErrorBox(const char* name, const std::wstring& arguments = std::wstring()) {
    InstallerRun run = Run(name, arguments);
    if (run.boxes.size() != 1) {
      ADD_FAILURE() << name << ": " << run.boxes.size() << " boxes";
      return std::wstring();
    }
    EXPECT_EQ(run.boxes[0].caption, L"Error") << name;
    return run.boxes[0].text;
  }

  static std::wstring folder_;
};

std::wstring PayloadRuns::folder_;

TEST_F(PayloadRuns, ACorruptPayloadEndsWithItsCode) {
  const struct {
    const char* name;
    int code;
  } cases[] = {{"Fatal20", 20}, {"Fatal22", 22}, {"Fatal25", 25}, {"Fatal32", 32}, {"Fatal47", 47}};
  for (const auto& c : cases) {
    EXPECT_EQ(OneErrorBox(c.name), Wide(FatalInstallerErrorText(c.code, String(), false, 0))) << c.name;
  }
}

TEST_F(PayloadRuns, AnotherPayloadVersionIsNamed) {
  EXPECT_EQ(OneErrorBox("VersionMismatch", L"/n:\"Demo %s \u03A9\""),
            L"The installer version (43.0) does not match the version of Demo %s \u03A9 (42.0).  "
            L"Close all applications and reinstall Demo %s \u03A9.");
}

// Phases 1 to 3 pass; the settings check then names what the payload's flags ask for that
// this build lacks: the background window, or without it the wizard pages.
TEST_F(PayloadRuns, AWellFormedPayloadRunsUntilThisBuildEnds) {
  EXPECT_EQ(OneErrorBox("WellFormed"), Wide(MissingPartText(L"the background window")));
  EXPECT_EQ(OneErrorBox("WithoutBackgroundWindow"), Wide(MissingPartText(L"the wizard pages")));
}

TEST_F(PayloadRuns, SilentRunsEndWithoutABox) {
  const char* const names[] = {"WellFormed", "Fatal25", "VersionMismatch"};
  for (const char* name : names) EXPECT_TRUE(Run(name, L"/silent").boxes.empty()) << name;
}

// The program that runs the payload phases alone reaches the file head and the data.
TEST_F(PayloadRuns, TheDataAndTheFileHeadAreChecked) {
  const std::wstring lacking = Wide(MissingPartText(L"file installation"));
  const char* const intact[] = {"ProbeWellFormed", "ProbeDataInFile", "ProbeUninstallerImage", "ProbeIntegrity"};
  for (const char* name : intact) EXPECT_EQ(OneErrorBox(name), lacking) << name;
  const struct {
    const char* name;
    int code;
  } cases[] = {{"ProbeIntegrityHeadChanged", 40}, {"ProbeFatal46", 46}, {"ProbeFatal55", 55},
               {"ProbeFatal61", 61}, {"ProbeFatal62", 62}, {"ProbeFatal63", 63}, {"ProbeFatal100", 100},
               {"ProbeFatal110", 110}};
  for (const auto& c : cases) {
    EXPECT_EQ(OneErrorBox(c.name), Wide(FatalInstallerErrorText(c.code, String(), false, 0))) << c.name;
  }
}

}  // namespace
