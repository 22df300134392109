// The progress page of automatic runs, seen and driven from outside as a user would: its texts in
// each layout, its bar, a refused end of the session, and its Cancel with the question it asks,
// checked against the files, Install.log and the registry the run leaves. The recording build
// holds each run at the points the test names (tests/installer/recording_installer.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform.h"
#include "attached_runs.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"
#include "tests/system/test_folder.h"

namespace {

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr DWORD kRunEndMs = 60000;
constexpr DWORD kHoldWaitMs = 60000;
constexpr int kCaption = 1009;
constexpr int kBar = 1007;
constexpr int kStatus = 1011;
constexpr int kCancel = 1003;
constexpr int kBannerTitle = 1034;
constexpr int kBannerText = 1035;

std::string Repeated(const std::string& word, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += word;
  return text;
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Screenshots stay in the prefix after the run, for a person to look at.
std::wstring ScreenshotPath(const std::wstring& name) {
  std::wstring folder = L"C:\\vq-screenshots";
  CreateDirectoryW(folder.c_str(), nullptr);
  folder += L"\\progress_run_test";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\" + name;
}

bool WaitForFile(const std::wstring& path, DWORD timeoutMs) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 50, Sleep(50)) {
    if (TestFolder::Exists(path)) return true;
  }
  return false;
}

bool UninstallKeyExists(const std::wstring& name) {
  HKEY key;
  std::wstring path = std::wstring(kUninstallRoot) + L"\\" + name;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

void DeleteUninstallKey(const std::wstring& name) {
  HKEY parent;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) != ERROR_SUCCESS)
    return;
  RegDeleteKeyExW(parent, name.c_str(), KEY_WOW64_32KEY, 0);
  RegCloseKey(parent);
}

// One run of an attached payload on the recording build, held where the environment says,
// its temporary folder one of the test's own so that what it leaves there can be seen.
class HeldRun {
public:
  HeldRun(const TestFolder& folder, const char* payload, const std::vector<std::pair<const wchar_t*, const wchar_t*>>& holds)
      : folder_(folder), installDir_(folder / L"app"), temp_(folder / L"temp") {
    CreateDirectoryW(temp_.c_str(), nullptr);
    exe_ = WriteAttachedInstaller(folder.Path(), payload);
    for (const wchar_t* name : {L"VQ_HOLD_AT", L"VQ_HOLD_AFTER_FILE", L"VQ_HOLD_AT_PAGE_CLOSE"})
      SetEnvironmentVariableW(name, nullptr);
    for (const auto& [name, value] : holds) SetEnvironmentVariableW(name, value);
    SetEnvironmentVariableW(L"TMP", temp_.c_str());
    SetEnvironmentVariableW(L"TEMP", temp_.c_str());
    processId_ = StartProgram(L"\"" + exe_ + L"\" /a /d:\"" + installDir_ + L"\"", &process_);
  }
  ~HeldRun() {
    if (process_ != nullptr) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 0xDEAD);
      WaitForSingleObject(process_, kRunEndMs);
      CloseHandle(process_);
    }
  }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  bool Started() const { return processId_ != 0; }
  DWORD ProcessId() const { return processId_; }
  const std::wstring& InstallDir() const { return installDir_; }
  const std::wstring& Temp() const { return temp_; }

  // Waits until the run holds at the point the marker file names ("file-held.txt", ...).
  bool WaitUntilHeld(const wchar_t* marker) { return WaitForFile(folder_ / marker, kHoldWaitMs); }
  void Release(const wchar_t* goFile) { TestFolder::Write(folder_ / goFile, ""); }
  HWND Page() { return WaitForWindow(WindowQuery{processId_, L"#32770", L"", kBar}); }
  // The exit code once the process ended, or 0xDEAD after the time ran out.
  unsigned long WaitForEnd() {
    if (WaitForSingleObject(process_, kRunEndMs) != WAIT_OBJECT_0) return 0xDEAD;
    DWORD code = 0xDEAD;
    GetExitCodeProcess(process_, &code);
    return code;
  }
  bool StillRunning() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

private:
  const TestFolder& folder_;
  std::wstring installDir_;
  std::wstring temp_;
  std::wstring exe_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
};

std::wstring ItemText(HWND dialog, int id) { return ReadControl(GetDlgItem(dialog, id)).text; }
bool ItemEnabled(HWND dialog, int id) { return ReadControl(GetDlgItem(dialog, id)).enabled; }

void SaveScreenshot(HWND window, const std::wstring& name) {
  Screenshot shot;
  ASSERT_TRUE(CaptureWindow(window, shot)) << Narrow(name);
  EXPECT_TRUE(WritePngFile(shot, ScreenshotPath(name))) << Narrow(name);
}

// The answer to a shutdown request sent as Windows sends it: false refuses the end.
bool AllowsEndOfSession(HWND page) {
  DWORD_PTR answer = 0xdeadbeef;
  if (!SendMessageTimeoutW(page, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer)) return true;
  return answer != 0;
}

// Alignment 27 of the settings: centred both ways on the work area, which without a window
// manager is the whole screen.
void ExpectCentredOnTheScreen(HWND page) {
  RECT r = {};
  ASSERT_TRUE(GetWindowRect(page, &r));
  EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
}

// The files the three records leave (tests/installer/make_installers.py), as a silent run of the same payload leaves them.
void ExpectFiles(const std::wstring& dir, bool third) {
  EXPECT_EQ(TestFolder::Read(dir + L"\\one.txt"), Repeated("one ", 40));
  EXPECT_EQ(TestFolder::Read(dir + L"\\two.txt"), Repeated("two ", 400));
  EXPECT_EQ(TestFolder::Read(dir + L"\\three.txt"), third ? "three" : "<missing>");
}

struct LayoutRow {
  const char* payload;
  const wchar_t* windowTitle;
  const wchar_t* bannerTitle;  // null: the layout has no banner
  const wchar_t* bannerText;
};

const LayoutRow kLayouts[] = {{"ProgressLayout0", L"M54", nullptr, nullptr},
                              {"ProgressLayout1", L"M54", nullptr, nullptr},
                              {"ProgressLayout2", L"M65", L"M114", L"M54"},
                              {"ProgressLayout3", L"M54", nullptr, nullptr}};

class ProgressPage : public ::testing::TestWithParam<int> {};

// Held after the first file, at the uninstall record's phase and before the page closes: the
// texts of the layout, Cancel offered until the record is written, the bar at its end.
TEST_P(ProgressPage, ShowsTheRunInItsLayoutAndRefusesTheEndOfTheSession) {
  const LayoutRow& row = kLayouts[GetParam()];
  const std::wstring key = L"Vexamo E2E ProgressLayout" + std::to_wstring(GetParam());
  const std::wstring tag = L"progress-layout" + std::to_wstring(GetParam());
  DeleteUninstallKey(key);
  TestFolder folder(tag.c_str());
  HeldRun run(folder, row.payload,
              {{L"VQ_HOLD_AFTER_FILE", L"1"}, {L"VQ_HOLD_AT", L"30"}, {L"VQ_HOLD_AT_PAGE_CLOSE", L"1"}});
  ASSERT_TRUE(run.Started());

  ASSERT_TRUE(run.WaitUntilHeld(L"file-held.txt"));
  HWND page = run.Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ReadControl(page).text, row.windowTitle);
  EXPECT_EQ(ItemText(page, kCaption), L"M39");
  EXPECT_EQ(ItemText(page, kCancel), L"M49");
  EXPECT_TRUE(ItemEnabled(page, kCancel));
  EXPECT_FALSE(ItemText(page, kStatus).empty());
  if (row.bannerTitle != nullptr) {
    EXPECT_EQ(ItemText(page, kBannerTitle), row.bannerTitle);
    EXPECT_EQ(ItemText(page, kBannerText), row.bannerText);
  }
  EXPECT_FALSE(AllowsEndOfSession(page));
  ExpectCentredOnTheScreen(page);
  SaveScreenshot(page, tag + L".png");
  run.Release(L"file-go.txt");

  ASSERT_TRUE(run.WaitUntilHeld(L"held.txt"));
  EXPECT_FALSE(ItemEnabled(page, kCancel));
  run.Release(L"go.txt");

  ASSERT_TRUE(run.WaitUntilHeld(L"page-held.txt"));
  EXPECT_EQ(ReadControl(GetDlgItem(page, kBar)).progress, 100);
  EXPECT_EQ(ItemText(page, kStatus), L"M36");
  EXPECT_FALSE(AllowsEndOfSession(page));
  SaveScreenshot(page, tag + L"-done.png");
  run.Release(L"page-go.txt");

  EXPECT_EQ(run.WaitForEnd(), 1u);
  ExpectFiles(run.InstallDir(), true);
  EXPECT_TRUE(TestFolder::Exists(run.InstallDir() + L"\\Uninstall\\Install.log"));
  EXPECT_TRUE(UninstallKeyExists(key));
  DeleteUninstallKey(key);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgressPage, ::testing::Range(0, 4));

// With L 0x200000 the page shows Cancel disabled, and a click on it asks nothing.
TEST(ProgressCancel, IsDisabledWhenTheSettingsForbidCancelling) {
  const std::wstring key = L"Vexamo E2E ProgressNoCancel";
  DeleteUninstallKey(key);
  TestFolder folder(L"progress-nocancel");
  HeldRun run(folder, "ProgressNoCancel", {{L"VQ_HOLD_AFTER_FILE", L"1"}});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitUntilHeld(L"file-held.txt"));
  HWND page = run.Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ItemText(page, kCancel), L"M49");
  EXPECT_FALSE(ItemEnabled(page, kCancel));
  ClickButton(GetDlgItem(page, kCancel));
  EXPECT_EQ(WaitForWindow(WindowQuery{run.ProcessId(), L"#32770", L"M20", 0}, 1000), nullptr);
  run.Release(L"file-go.txt");
  EXPECT_EQ(run.WaitForEnd(), 1u);
  ExpectFiles(run.InstallDir(), true);
  DeleteUninstallKey(key);
}

// The question after a click on Cancel: the box M28 captioned M20, owned by the run.
HWND ClickCancelAndWaitForQuestion(HeldRun& run, HWND page) {
  EXPECT_TRUE(ClickButton(GetDlgItem(page, kCancel)));
  HWND box = WaitForWindow(WindowQuery{run.ProcessId(), L"#32770", L"M20", 0});
  if (box == nullptr) return nullptr;
  bool asks = false;
  for (const ControlState& c : ReadControls(box)) asks = asks || c.text == L"M28";
  EXPECT_TRUE(asks);
  return box;
}

// Each answer has a product of its own: the cases run side by side.
class CancelledRun : public ::testing::Test {
protected:
  std::wstring key_;
  void SetUp() override {
    const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    key_ = strstr(name, "Yes") != nullptr ? L"Vexamo E2E ProgressCancelYes" : L"Vexamo E2E ProgressCancelNo";
    DeleteUninstallKey(key_);
  }
  void TearDown() override { DeleteUninstallKey(key_); }
};

TEST_F(CancelledRun, NoToTheQuestionGoesOn) {
  TestFolder folder(L"progress-cancel-no");
  HeldRun run(folder, "ProgressCancelNo", {{L"VQ_HOLD_AFTER_FILE", L"2"}});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitUntilHeld(L"file-held.txt"));
  HWND page = run.Page();
  ASSERT_NE(page, nullptr);
  HWND box = ClickCancelAndWaitForQuestion(run, page);
  ASSERT_NE(box, nullptr);
  SaveScreenshot(box, L"cancel-question.png");
  ASSERT_TRUE(ClickButton(GetDlgItem(box, IDNO)));
  for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(50);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_TRUE(run.StillRunning());
  EXPECT_TRUE(IsWindow(page));
  run.Release(L"file-go.txt");
  EXPECT_EQ(run.WaitForEnd(), 1u);
  ExpectFiles(run.InstallDir(), true);
  EXPECT_TRUE(UninstallKeyExists(key_));
}

// Yes after the second file: the run ends at once with the two files whole, the third never
// begun, and Install.log naming the cancel; no uninstall record, nothing left in the
// temporary folder.
TEST_F(CancelledRun, YesToTheQuestionEndsTheRunWithItsLog) {
  TestFolder folder(L"progress-cancel-yes");
  HeldRun run(folder, "ProgressCancelYes", {{L"VQ_HOLD_AFTER_FILE", L"2"}});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitUntilHeld(L"file-held.txt"));
  // The run's temporary log lies in the temporary folder the test gave it.
  EXPECT_EQ(TestFolder::CountMatching(run.Temp(), L"VQT*"), 1);
  HWND page = run.Page();
  ASSERT_NE(page, nullptr);
  HWND box = ClickCancelAndWaitForQuestion(run, page);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(ClickButton(GetDlgItem(box, IDYES)));
  EXPECT_EQ(run.WaitForEnd(), 1u);

  const std::wstring dir = run.InstallDir();
  ExpectFiles(dir, false);
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  ASSERT_NE(log, "<missing>");
  EXPECT_EQ(log.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(log.find("Installation log for: Vexamo E2E\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(Narrow(dir) + "\\one.txt\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(Narrow(dir) + "\\two.txt\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("three.txt"), std::string::npos) << log;
  const std::string end = "*** FAILURE SUMMARY ***\r\nM98";
  ASSERT_GE(log.size(), end.size());
  EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
  EXPECT_FALSE(UninstallKeyExists(key_));
  EXPECT_FALSE(TestFolder::Exists(dir + L"\\Uninstall\\Uninstall.DAT"));
  EXPECT_EQ(TestFolder::CountMatching(run.Temp(), L"VQT*"), 0);
}

}  // namespace
