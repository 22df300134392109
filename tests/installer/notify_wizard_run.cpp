// Notifications of interactive runs driven through their pages (the cases of notify_wizard_run_test), checked in the logs of the nginx of tests/net/with_servers.sh.
// The installers are the recording build with the payloads of make_notify_installers.py's
// "wizard" set, made by tests/installer/notify_runs.sh in the folder VQ_NOTIFY_INSTALLERS names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/network_startup.h"
#include "notify_log.h"
#include "wizard_runs.h"

const wchar_t kScreenshotFolder[] = L"notify_wizard_run_test";

namespace {

constexpr int kLanguageList = 1017;
constexpr int kLink = 1040;
constexpr int kProgressBar = 1007;
constexpr DWORD kPollMs = 50;
constexpr int kPollLimit = 200;

uint64_t SessionOf(const std::wstring& key) {
  uint64_t value = 0;
  DWORD size = sizeof value;
  RegGetValueW(HKEY_LOCAL_MACHINE, (std::wstring(kUninstallRoot) + L"\\" + key).c_str(), L"Session", RRF_RT_QWORD,
               nullptr, &value, &size);
  return value;
}

// The requests nginx kept after the first `from` of them.
std::vector<LoggedRequest> RequestsSince(size_t from) {
  std::vector<LoggedRequest> log = NotificationLog();
  return std::vector<LoggedRequest>(log.begin() + std::min(from, log.size()), log.end());
}

// A click as the mouse gives it, inside the first link of the control (its text starts there).
void ClickFirstLink(HWND link) {
  EXPECT_TRUE(MouseMessageAt(link, WM_LBUTTONDOWN, 4, 4));
  EXPECT_TRUE(MouseMessageAt(link, WM_LBUTTONUP, 4, 4));
}

class NotifyWizardRun : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(ServerPort(), 0) << "run through tests/installer/notify_runs.sh";
    ASSERT_EQ(NetworkStartup(), kNetworkStarted);
    installers_ = NotifyInstallersFolder();
    ASSERT_FALSE(installers_.empty()) << "run through tests/installer/notify_runs.sh";
  }

  // The set's installer copied into the case's folder, beside the request to record the
  // shell's openings instead of making them.
  std::wstring Prepared(const wchar_t* name) {
    const std::wstring exe = folder_ / (std::wstring(name) + L".exe");
    EXPECT_TRUE(CopyFileW((installers_ + L"\\" + name + L".exe").c_str(), exe.c_str(), FALSE)) << Narrow(name);
    EXPECT_TRUE(TestFolder::Write(folder_ / L"record-shell-opens", ""));
    return exe;
  }

  // What the recording build wrote of the shell's openings, once something has.
  std::string ShellOpens() const {
    const std::wstring record = folder_ / L"shell-opens.txt";
    for (int i = 0; i < kPollLimit && !TestFolder::Exists(record); ++i) Sleep(kPollMs);
    return TestFolder::Read(record);
  }

  std::string Url(const std::string& path) const { return "http://" + ServerHost() + path; }

  std::wstring installers_;
  TestFolder folder_{L"notify-wizard"};
};

// Through the greeting, whose link is clicked, the folder page and the summary: the start, the
// link's (while the greeting still waits), the installing and the new install's requests arrive
// in the order of the run, all before it ends, each over WinInet with the product's agent; the
// link opens the product page through the shell.
TEST_F(NotifyWizardRun, EveryEventOfTheDrivenRunArrivesInItsOrderBeforeTheExit) {
  const std::wstring key = L"Vexamo Notify WizardEvery";
  const std::wstring exe = Prepared(L"WizardEvery");
  const std::wstring target = folder_ / L"app";
  uint64_t session = 0;
  {
    WizardRun run(exe, key, L"");
    ASSERT_TRUE(run.Started());
    HWND greeting = run.Page(L"M65", kText);
    ASSERT_NE(greeting, nullptr) << "greeting";
    ASSERT_EQ(ReadControl(GetDlgItem(greeting, kLink)).className, L"SysLink");
    SaveScreenshot(greeting, L"greeting-link.png");
    ClickFirstLink(GetDlgItem(greeting, kLink));
    EXPECT_EQ(ShellOpens(), "|" + Url("/product/page") + "||\r\n");
    // The worker sends it while the page waits for the user, not at the end of the run.
    std::vector<std::string> sent;
    for (int i = 0; i < kPollLimit && (sent = MethodsAndPaths(NotificationLog())).size() < 2; ++i) Sleep(kPollMs);
    const std::vector<std::string> whileShown = {"GET /notify/WizardEvery/start", "GET /notify/WizardEvery/link"};
    EXPECT_EQ(sent, whileShown);
    EXPECT_TRUE(IsWindowVisible(greeting));
    run.Press(greeting, kNext);

    HWND page = run.Page(L"M24", kFolderEdit);
    ASSERT_NE(page, nullptr) << "folder";
    ASSERT_TRUE(SetControlText(GetDlgItem(page, kFolderEdit), target));
    run.Press(page, kNext);

    HWND summary = run.Page(L"M43", kViewLogBox);
    ASSERT_NE(summary, nullptr) << "summary";
    run.Press(summary, kNext);
    EXPECT_EQ(run.WaitForEnd(), 1u);
    EXPECT_EQ(TestFolder::Read(target + L"\\a.txt"), "alpha");
    session = SessionOf(key);
  }

  const std::vector<LoggedRequest> log = NotificationLog();
  const std::vector<std::string> expected = {"GET /notify/WizardEvery/start", "GET /notify/WizardEvery/link",
                                             "GET /notify/WizardEvery/installing", "GET /notify/WizardEvery/new"};
  ASSERT_EQ(MethodsAndPaths(log), expected);
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].host, ServerHost()) << i;
    EXPECT_EQ(log[i].agent, "Tarrowind Setup") << i;
    EXPECT_EQ(log[i].body, "") << i;
  }
  ASSERT_NE(session, 0u) << "the Uninstall key's Session";
  EXPECT_EQ(log[0].uri, FilledStartUri("WizardEvery", "2.0%20beta", session));
}

// The page a cancelled run of the two-language product ends on, in the order they come.
enum class CancelledPage { kLanguage, kGreeting, kFolder, kProgress };

DWORD ProcessOf(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return processId;
}

// A box of the process, found by its caption whatever window stands before it.
HWND BoxOf(DWORD processId, const std::wstring& caption) {
  return WaitForWindow(WindowQuery{processId, L"#32770", caption, kMessageBoxTextId});
}

// Two languages: a Cancel on each page (the folder page's after the second language was
// chosen, the progress page's answered Yes while the run holds after its file) requests the
// start, the installing address when the install had begun, and then the cancel address, with
// no problem report beside it, before the run ends with 1; the later pages' Cancel says so in
// the chosen language, the language page's and the greeting's say nothing.
TEST_F(NotifyWizardRun, ACancelOnAnyPageRequestsTheCancelAddress) {
  const std::wstring key = L"Vexamo Notify WizardLanguages";
  const std::wstring exe = Prepared(L"WizardLanguages");
  const std::string events = "GET /notify/WizardLanguages/";
  const struct Row {
    const char* at;
    CancelledPage cancelled;
    bool secondLanguage;
    const wchar_t* cancelBox;  // null: none
    std::vector<std::string> requests;
  } rows[] = {
      {"language page", CancelledPage::kLanguage, false, nullptr, {events + "start", events + "cancel"}},
      {"greeting", CancelledPage::kGreeting, false, nullptr, {events + "start", events + "cancel"}},
      {"folder page in the second language", CancelledPage::kFolder, true, L"N98",
       {events + "start", events + "cancel"}},
      {"progress page", CancelledPage::kProgress, false, L"M98",
       {events + "start", events + "installing", events + "cancel"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.at);
    const size_t before = NotificationLog().size();
    const std::wstring letter = row.secondLanguage ? L"N" : L"M";
    const std::wstring target = folder_ / L"app";
    SetEnvironmentVariableW(L"VQ_HOLD_AFTER_FILE", row.cancelled == CancelledPage::kProgress ? L"1" : nullptr);
    {
      WizardRun run(exe, key, L"");
      SetEnvironmentVariableW(L"VQ_HOLD_AFTER_FILE", nullptr);
      ASSERT_TRUE(run.Started());
      HWND page = run.Page(L"M94", kLanguageList);
      ASSERT_NE(page, nullptr) << "language";
      const DWORD processId = ProcessOf(page);
      if (row.secondLanguage) {
        ASSERT_TRUE(SelectListItem(GetDlgItem(page, kLanguageList), 1));
        for (int i = 0; i < kPollLimit && ReadControl(page).text != L"N94"; ++i) Sleep(kPollMs);
        EXPECT_EQ(ReadControl(page).text, L"N94");
      }
      const struct {
        std::wstring title;  // empty: any
        int control;
      } next[] = {{letter + L"65", kText}, {letter + L"24", kFolderEdit}, {L"", kProgressBar}};
      for (int i = 0; i < int(row.cancelled); ++i) {
        if (CancelledPage(i) == CancelledPage::kFolder) {
          ASSERT_TRUE(SetControlText(GetDlgItem(page, kFolderEdit), target));
        }
        run.Press(page, kNext);
        page = run.Page(next[i].title.c_str(), next[i].control);
        ASSERT_NE(page, nullptr) << i;
      }
      if (row.cancelled == CancelledPage::kProgress) {
        for (int i = 0; i < kPollLimit && !TestFolder::Exists(folder_ / L"file-held.txt"); ++i) Sleep(kPollMs);
        run.Press(page, kCancel);
        HWND question = BoxOf(processId, L"M20");
        ASSERT_NE(question, nullptr) << "the question";
        EXPECT_EQ(ItemText(question, kMessageBoxTextId), L"M28");
        run.Press(question, IDYES);
      } else {
        run.Press(page, kCancel);
      }
      if (row.cancelBox != nullptr) {
        HWND box = BoxOf(processId, letter + L"111");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ItemText(box, kMessageBoxTextId), row.cancelBox);
        run.Press(box, IDOK);
      } else {
        EXPECT_EQ(run.Box(1500), nullptr) << "a box after the Cancel";
      }
      EXPECT_EQ(run.WaitForEnd(), 1u);
    }
    const std::vector<LoggedRequest> log = RequestsSince(before);
    EXPECT_EQ(MethodsAndPaths(log), row.requests);
    for (const LoggedRequest& r : log) EXPECT_EQ(r.agent, "Tarrowind Setup");
    EXPECT_FALSE(TestFolder::Exists(L"C:\\vq-wizard-default"));
    EXPECT_FALSE(TestFolder::Exists(folder_ / L"shell-opens.txt")) << "nothing opened";
  }
}

}  // namespace
