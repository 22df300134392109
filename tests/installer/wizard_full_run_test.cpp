// The whole interactive install as a user makes it, driven page by page from outside: the second
// language chosen, the greeting's link, a long licence that must be read to its end, the readme,
// the folder with its space lines, the Start-menu name, the progress page and the summary's
// actions, checked against what the run leaves, what it opened and how it started the program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "wizard_runs.h"

const wchar_t kScreenshotFolder[] = L"wizard_full_run_test";

namespace {

constexpr int kLanguageList = 1017;
constexpr int kGreetingLink = 1040;
constexpr int kBrowse = 1013;
constexpr int kSpaceRequired = 1036;
constexpr int kSpaceAvailable = 1037;
constexpr int kProgressBar = 1007;
constexpr int kStatus = 1011;
constexpr int kProgramBox = 1025;
constexpr int kFolderBox = 1023;
constexpr int kDocumentBox = 1029;
constexpr DWORD kStateWaitMs = 10000;
constexpr DWORD kHoldWaitMs = 60000;
// Longer than a few ticks of the licence page's 200 ms scroll check.
constexpr DWORD kScrollChecksMs = 800;

const wchar_t kGreetingLinkUrl[] = L"https://127.0.0.1/vq-greeting-link";
const wchar_t kDocumentUrl[] = L"https://127.0.0.1/vq-document";
// The summary's program lists its environment into its working folder (make_installers.py);
// the installer's own environment carries the mark, the desktop shell's does not.
const wchar_t kProgramListing[] = L"summary-env.txt";
const wchar_t kInstallerMarkName[] = L"VQ_SUMMARY_STARTER";

// A value no earlier run has given: a process started then (the desktop's among them) may
// still carry its own.
std::wstring FreshMark() {
  return L"run-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
}

// Environment variables for the run started while this lives: the recording build's holds and
// the mark its children inherit.
class RunEnvironment {
public:
  explicit RunEnvironment(std::vector<std::pair<const wchar_t*, std::wstring>> values)
      : values_(std::move(values)), mark_(FreshMark()) {
    // Wine starts the desktop's process for the first program that asks for the desktop, and
    // that process inherits the program's environment: the test asks before the mark is set.
    GetDesktopWindow();
    values_.push_back({kInstallerMarkName, mark_});
    for (const auto& [name, value] : values_) SetEnvironmentVariableW(name, value.c_str());
  }
  ~RunEnvironment() {
    for (const auto& value : values_) SetEnvironmentVariableW(value.first, nullptr);
  }
  RunEnvironment(const RunEnvironment&) = delete;
  RunEnvironment& operator=(const RunEnvironment&) = delete;

  // The line a child's listing of its environment shows when it inherited the run's.
  std::string MarkLine() const { return Narrow(std::wstring(kInstallerMarkName) + L"=" + mark_); }

private:
  std::vector<std::pair<const wchar_t*, std::wstring>> values_;
  std::wstring mark_;
};

template <class Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 50, Sleep(50)) {
    if (condition()) return true;
  }
  return condition();
}

bool WaitForFile(const std::wstring& path, DWORD timeoutMs) {
  return WaitUntil([&] { return TestFolder::Exists(path); }, timeoutMs);
}

// The file once its writer has closed it (no one else holds it open), or "<missing>".
std::string ReadWhenClosed(const std::wstring& path, DWORD timeoutMs) {
  WaitUntil([&] {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }, timeoutMs);
  return TestFolder::Read(path);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The file of a recorded opening "verb|file|parameters|folder".
std::string OpenedFile(const std::string& line) {
  const size_t first = line.find('|');
  if (first == std::string::npos) return std::string();
  const size_t second = line.find('|', first + 1);
  return line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// "<label> <size>": a number and one of the units a size text is given in.
void ExpectSizeLine(const std::wstring& line, const std::wstring& label) {
  SCOPED_TRACE(Narrow(line));
  ASSERT_EQ(line.compare(0, label.size() + 1, label + L" "), 0);
  const std::wstring size = line.substr(label.size() + 1);
  const size_t digits = size.find_first_not_of(L"0123456789.,");
  ASSERT_GT(digits, 0u);
  ASSERT_NE(digits, std::wstring::npos);
  const std::wstring unit = size.substr(digits);
  EXPECT_TRUE(unit == L" bytes" || unit == L" KB" || unit == L" MB" || unit == L" GB" || unit == L" TB");
}

// FormatMessage's text for the error, without its closing line break.
std::string SystemErrorText(DWORD error) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  return std::string(text, n);
}

void ExpectButtons(HWND page, const wchar_t* next, const wchar_t* cancel, bool nextEnabled = true) {
  EXPECT_EQ(ItemText(page, kNext), next);
  EXPECT_EQ(ItemText(page, kCancel), cancel);
  EXPECT_EQ(ItemEnabled(page, kNext), nextEnabled);
}

// The list in the payload's order with English chosen first; the second language relabels the
// page at once.
void ChooseTheSecondLanguage(WizardRun& run) {
  HWND page = run.Page(L"M94", kLanguageList);
  ASSERT_NE(page, nullptr) << "language";
  const ControlState list = ReadControl(GetDlgItem(page, kLanguageList));
  EXPECT_EQ(list.items, (std::vector<std::wstring>{L"English", L"Second"}));
  EXPECT_EQ(list.selection, 0);
  EXPECT_EQ(ItemText(page, kText), L"M82");
  ExpectButtons(page, L"M48", L"M49");
  SaveScreenshot(page, L"language.png");
  ASSERT_TRUE(SelectListItem(GetDlgItem(page, kLanguageList), 1));
  EXPECT_TRUE(WaitUntil([&] { return ReadControl(page).text == L"N94"; }, kStateWaitMs));
  EXPECT_EQ(ItemText(page, kText), L"N82");
  ExpectButtons(page, L"N48", L"N49");
  SaveScreenshot(page, L"language-second.png");
  run.Press(page, kNext);
}

// The link's own click, as the mouse gives it to the link control: its address is opened.
void FollowTheGreetingLink(WizardRun& run, const TestFolder& folder) {
  HWND page = run.Page(L"N65", kText);
  ASSERT_NE(page, nullptr) << "greeting";
  EXPECT_EQ(ItemText(page, kText), L"N1");
  ExpectButtons(page, L"N48", L"N49");
  HWND link = GetDlgItem(page, kGreetingLink);
  const std::wstring markup = ItemText(page, kGreetingLink);
  EXPECT_NE(markup.find(L"N105"), std::wstring::npos) << Narrow(markup);
  SaveScreenshot(page, L"greeting.png");
  ASSERT_TRUE(MouseMessageAt(link, WM_LBUTTONDOWN, 3, 3));
  ASSERT_TRUE(MouseMessageAt(link, WM_LBUTTONUP, 3, 3));
  const std::wstring opens = folder / L"shell-opens.txt";
  EXPECT_TRUE(WaitForFile(opens, kStateWaitMs)) << "the link opened nothing";
  run.Press(page, kNext);
}

// Next waits until the long text has been scrolled to its end, and stays enabled after.
void ReadTheLicenceToItsEnd(WizardRun& run) {
  HWND page = run.Page(L"N44", kTextView);
  ASSERT_NE(page, nullptr) << "licence";
  EXPECT_EQ(ItemText(page, kText), L"N47");
  ExpectButtons(page, L"N45", L"N46", false);
  HWND viewer = GetDlgItem(page, kTextView);
  Sleep(kScrollChecksMs);
  EXPECT_FALSE(ItemEnabled(page, kNext)) << "unread";
  SaveScreenshot(page, L"licence-unread.png");
  ASSERT_TRUE(ScrollVertically(viewer, SB_PAGEDOWN));
  Sleep(kScrollChecksMs);
  EXPECT_FALSE(ItemEnabled(page, kNext)) << "one page down";
  ASSERT_TRUE(ScrollVertically(viewer, SB_BOTTOM));
  EXPECT_TRUE(WaitUntil([&] { return ItemEnabled(page, kNext); }, kStateWaitMs)) << "at the end";
  SaveScreenshot(page, L"licence-read.png");
  ASSERT_TRUE(ScrollVertically(viewer, SB_TOP));
  Sleep(kScrollChecksMs);
  EXPECT_TRUE(ItemEnabled(page, kNext)) << "back at the top";
  run.Press(page, kNext);
}

void PassTheReadme(WizardRun& run) {
  HWND page = run.Page(L"N50", kTextView);
  ASSERT_NE(page, nullptr) << "readme";
  EXPECT_EQ(ItemText(page, kText), L"N51");
  EXPECT_EQ(ItemText(page, kTextView), L"Readme text.");
  ExpectButtons(page, L"N48", L"N49");
  run.Press(page, kNext);
}

// The page in the language of the letter, with or without its space lines, Next as the page
// that follows it makes it.
void TypeTheFolder(WizardRun& run, const std::wstring& target, const wchar_t* letter, bool spaceLines,
                   const wchar_t* next) {
  auto text = [letter](int id) { return letter + std::to_wstring(id); };
  HWND page = run.Page(text(24).c_str(), kFolderEdit);
  ASSERT_NE(page, nullptr) << "folder";
  EXPECT_EQ(ItemText(page, kText), text(11));
  EXPECT_EQ(ItemText(page, kFolderEdit), L"C:\\vq-wizard-full-default");
  EXPECT_EQ(ItemText(page, kBrowse), text(52));
  ExpectButtons(page, next, text(49).c_str());
  if (spaceLines) {
    EXPECT_TRUE(WaitUntil([&] { return !ItemText(page, kSpaceAvailable).empty(); }, kStateWaitMs));
    ExpectSizeLine(ItemText(page, kSpaceRequired), text(92));
    ExpectSizeLine(ItemText(page, kSpaceAvailable), text(93));
  } else {
    EXPECT_EQ(ItemText(page, kSpaceRequired), L"");
    EXPECT_EQ(ItemText(page, kSpaceAvailable), L"");
  }
  SaveScreenshot(page, spaceLines ? L"folder.png" : L"folder-direct.png");
  ASSERT_TRUE(SetControlText(GetDlgItem(page, kFolderEdit), target));
  run.Press(page, kNext);
}

void TypeTheStartMenuName(WizardRun& run, const std::wstring& name) {
  HWND page = run.Page(L"N89", kFolderEdit);
  ASSERT_NE(page, nullptr) << "start menu";
  EXPECT_EQ(ItemText(page, kText), L"N88");
  EXPECT_EQ(ItemText(page, kFolderEdit), L"Vexamo Wizard");
  EXPECT_EQ(ItemText(page, kBrowse), L"N52");
  ExpectButtons(page, L"N90", L"N49");
  ASSERT_TRUE(SetControlText(GetDlgItem(page, kFolderEdit), name));
  EXPECT_TRUE(ItemEnabled(page, kNext));
  run.Press(page, kNext);
}

// Held after the first file and again before the page closes: the status line and the bar
// have moved between the two reads. Of the payload's two files the first, installed, is on the
// status line; the bar stands where the data phase starts its first file.
void WatchTheProgressPage(WizardRun& run, const TestFolder& folder, const std::wstring& target) {
  ASSERT_TRUE(WaitForFile(folder / L"file-held.txt", kHoldWaitMs)) << "no hold after the first file";
  HWND page = run.Page(L"N54", kProgressBar);
  ASSERT_NE(page, nullptr) << "progress";
  EXPECT_EQ(ItemText(page, kText), L"N39");
  EXPECT_EQ(ItemText(page, kCancel), L"N49");
  const std::wstring firstStatus = ItemText(page, kStatus);
  const int firstPosition = ReadControl(GetDlgItem(page, kProgressBar)).progress;
  EXPECT_EQ(firstStatus, target + L"\\a.txt");
  EXPECT_EQ(firstPosition, 28);
  SaveScreenshot(page, L"progress.png");
  TestFolder::Write(folder / L"file-go.txt", "");

  ASSERT_TRUE(WaitForFile(folder / L"page-held.txt", kHoldWaitMs)) << "no hold before the page closes";
  EXPECT_EQ(ItemText(page, kStatus), L"N36");
  EXPECT_NE(ItemText(page, kStatus), firstStatus);
  EXPECT_EQ(ReadControl(GetDlgItem(page, kProgressBar)).progress, 100);
  SaveScreenshot(page, L"progress-done.png");
  TestFolder::Write(folder / L"page-go.txt", "");
}

struct SummaryBox {
  int id;
  const wchar_t* text;
  int checkedAtStart;
};

// Each offer with its text and first state, every box checked before OK.
void ChooseEverySummaryAction(WizardRun& run, const wchar_t* letter, const std::vector<SummaryBox>& boxes) {
  const std::wstring title = std::wstring(letter) + L"43";
  HWND page = run.Page(title.c_str(), kViewLogBox);
  ASSERT_NE(page, nullptr) << "summary";
  EXPECT_EQ(ItemText(page, kText), std::wstring(letter) + L"42");
  EXPECT_EQ(ItemText(page, kNext), std::wstring(letter) + L"95");
  for (const SummaryBox& box : boxes) {
    SCOPED_TRACE(box.id);
    const ControlState state = ReadControl(GetDlgItem(page, box.id));
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.text, box.text);
    EXPECT_EQ(state.checked, box.checkedAtStart);
    if (state.checked != BST_CHECKED) {
      ASSERT_TRUE(ClickButton(GetDlgItem(page, box.id)));
    }
  }
  for (const SummaryBox& box : boxes) {
    SCOPED_TRACE(box.id);
    EXPECT_TRUE(WaitUntil([&] { return ReadControl(GetDlgItem(page, box.id)).checked == BST_CHECKED; },
                          kStateWaitMs));
  }
  SaveScreenshot(page, std::wstring(L"summary-") + letter + L".png");
  run.Press(page, kNext);
}

// The program's listing in its working folder, and whether it had the installer's environment.
void ExpectInstalled(WizardRun& run, const std::wstring& key, const std::wstring& target,
                     const std::wstring& startMenu, const RunEnvironment& environment, bool startedByTheInstaller) {
  EXPECT_EQ(run.WaitForEnd(), 1u);
  EXPECT_EQ(TestFolder::Read(target + L"\\a.txt"), "alpha");
  const std::string log = TestFolder::Read(target + L"\\Uninstall\\Install.log");
  EXPECT_NE(log.find(Narrow(L"Install location: " + target)), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed to launch"), std::string::npos) << log;
  EXPECT_EQ(ReadUninstallValue(key, L"InstallLocation"), target);
  EXPECT_EQ(ReadUninstallValue(key, L"ProductStartMenu"), startMenu);
  // The program is started without waiting for it.
  const std::string listing = ReadWhenClosed(target + L"\\" + kProgramListing, kStateWaitMs);
  ASSERT_NE(listing, "<missing>") << "the summary's program did not run in the install folder";
  EXPECT_EQ(listing.find(environment.MarkLine()) != std::string::npos, startedByTheInstaller) << listing;
}

}  // namespace

// Every page in the second language, the link and the summary's openings recorded instead of
// made; the program is started by the desktop's shell, so with its environment and not the
// installer's (the prefix's desktop answers as Windows' does).
TEST(WizardFullRun, FreshInstallThroughTwoLanguagesAndEveryPage) {
  TestFolder folder(L"wizard-full");
  const std::wstring key = L"Vexamo E2E Wizard Full";
  const std::wstring target = folder / L"full app";
  const std::wstring startMenu = L"Vexamo Full\\Group";
  ASSERT_TRUE(TestFolder::Write(folder / L"record-shell-opens", ""));
  RunEnvironment environment({{L"VQ_HOLD_AFTER_FILE", L"1"}, {L"VQ_HOLD_AT_PAGE_CLOSE", L"1"}});
  WizardRun run(folder, "WizardFull", key);
  ASSERT_TRUE(run.Started());

  ChooseTheSecondLanguage(run);
  FollowTheGreetingLink(run, folder);
  ReadTheLicenceToItsEnd(run);
  PassTheReadme(run);
  TypeTheFolder(run, target, L"N", true, L"N48");
  TypeTheStartMenuName(run, startMenu);
  WatchTheProgressPage(run, folder, target);
  ChooseEverySummaryAction(run, L"N",
                           {{kProgramBox, L"N84", BST_CHECKED}, {kFolderBox, L"N83", BST_UNCHECKED},
                            {kDocumentBox, L"N87", BST_UNCHECKED}, {kViewLogBox, L"N85", BST_UNCHECKED}});
  ExpectInstalled(run, key, target, startMenu, environment, false);
  EXPECT_EQ(TestFolder::Read(target + L"\\bin\\b.txt"), "beta");
  // The log's section ends with the closing text in the chosen language.
  const std::string log = TestFolder::Read(target + L"\\Uninstall\\Install.log");
  EXPECT_EQ(log.substr(log.size() < 7 ? 0 : log.size() - 7), "\r\nN43\r\n") << log;
  // The uninstaller's texts are kept in the language the run was made in, its title among them.
  const std::string data = TestFolder::Read(target + L"\\Uninstall\\Uninstall.DAT");
  EXPECT_NE(data.find("\r\n[Strings]\r\n~10\r\nN10\r\n"), std::string::npos) << data;
  EXPECT_NE(data.find("~49\r\nN49\r\n"), std::string::npos);
  EXPECT_NE(data.find("~999\r\nN114\r\n"), std::string::npos);


  // The link, then the summary's folder (made absolute against the install folder), the log and
  // the document (an address, opened as it stands), in the order they were chosen.
  const std::vector<std::string> opens = Lines(TestFolder::Read(folder / L"shell-opens.txt"));
  ASSERT_EQ(opens.size(), 4u) << TestFolder::Read(folder / L"shell-opens.txt");
  EXPECT_EQ(OpenedFile(opens[0]), Narrow(kGreetingLinkUrl));
  EXPECT_EQ(OpenedFile(opens[1]), Narrow(target + L"\\bin"));
  EXPECT_EQ(OpenedFile(opens[2]), Narrow(target + L"\\Uninstall\\Install.log"));
  EXPECT_EQ(OpenedFile(opens[3]), Narrow(kDocumentUrl));

}

// With F 0x100000 the summary's program goes straight to the process runner; one language shows
// no language page, and no greeting is asked for; with no Start-menu page after it the folder
// page's Next reads as the last page's.
TEST(WizardFullRun, DirectStartRunsTheProgramThroughTheProcessRunner) {
  TestFolder folder(L"wizard-full-direct");
  const std::wstring key = L"Vexamo E2E Wizard FullDirect";
  const std::wstring target = folder / L"direct app";
  ASSERT_TRUE(TestFolder::Write(folder / L"record-shell-opens", ""));
  RunEnvironment environment({});
  WizardRun run(folder, "WizardFullDirect", key);
  ASSERT_TRUE(run.Started());
  TypeTheFolder(run, target, L"M", false, L"M90");
  ChooseEverySummaryAction(run, L"M", {{kProgramBox, L"M84", BST_CHECKED}});
  ExpectInstalled(run, key, target, L"Vexamo Wizard", environment, true);
  EXPECT_FALSE(TestFolder::Exists(folder / L"shell-opens.txt")) << TestFolder::Read(folder / L"shell-opens.txt");
}

// The summary closed from its title bar takes none of its offers, not even one checked at the
// start: nothing is started or opened, and the installation stays.
TEST(WizardFullRun, SummaryClosedFromItsTitleBarTakesNoAction) {
  TestFolder folder(L"wizard-full-closed");
  const std::wstring key = L"Vexamo E2E Wizard FullDirect";
  const std::wstring target = folder / L"closed app";
  ASSERT_TRUE(TestFolder::Write(folder / L"record-shell-opens", ""));
  WizardRun run(folder, "WizardFullDirect", key);
  ASSERT_TRUE(run.Started());
  TypeTheFolder(run, target, L"M", false, L"M90");
  HWND page = run.Page(L"M43", kViewLogBox);
  ASSERT_NE(page, nullptr) << "summary";
  EXPECT_EQ(ReadControl(GetDlgItem(page, kProgramBox)).checked, BST_CHECKED);
  ASSERT_TRUE(ClickButton(GetDlgItem(page, kViewLogBox)));
  EXPECT_TRUE(WaitUntil([&] { return ReadControl(GetDlgItem(page, kViewLogBox)).checked == BST_CHECKED; },
                        kStateWaitMs));
  ASSERT_TRUE(CloseWindowFromOutside(page));
  EXPECT_EQ(run.WaitForEnd(), 1u);
  EXPECT_EQ(TestFolder::Read(target + L"\\a.txt"), "alpha");
  EXPECT_EQ(ReadUninstallValue(key, L"InstallLocation"), target);
  Sleep(1000);  // a program started at the end would have written its listing by now
  EXPECT_FALSE(TestFolder::Exists(target + L"\\" + kProgramListing));
  EXPECT_FALSE(TestFolder::Exists(folder / L"shell-opens.txt")) << TestFolder::Read(folder / L"shell-opens.txt");
}

// A summary program that cannot be started leaves its command and the reason at the end of
// Install.log, after the run's section; the run still ends as installed.
TEST(WizardFullRun, ProgramThatCannotStartIsNamedInTheLog) {
  TestFolder folder(L"wizard-full-missing");
  const std::wstring key = L"Vexamo E2E Wizard FullMissing";
  const std::wstring target = folder / L"missing app";
  WizardRun run(folder, "WizardFullMissingProgram", key);
  ASSERT_TRUE(run.Started());
  TypeTheFolder(run, target, L"M", false, L"M90");
  HWND page = run.Page(L"M43", kViewLogBox);
  ASSERT_NE(page, nullptr) << "summary";
  EXPECT_EQ(ReadControl(GetDlgItem(page, kProgramBox)).checked, BST_CHECKED);
  run.Press(page, kNext);
  EXPECT_EQ(run.WaitForEnd(), 1u);
  EXPECT_EQ(ReadUninstallValue(key, L"InstallLocation"), target);
  const std::string log = TestFolder::Read(target + L"\\Uninstall\\Install.log");
  const std::string line = "\r\nM43\r\nFailed to launch app: \"" + Narrow(target) + "\\bin\\missing.exe\" /x\r\n";
  const size_t at = log.find(line);
  ASSERT_NE(at, std::string::npos) << log;
  // The reason is the system's own text for a program file that is not there.
  EXPECT_EQ(log.substr(at + line.size()), SystemErrorText(ERROR_FILE_NOT_FOUND) + "\r\n");
}
