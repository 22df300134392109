// The wizard's other roads driven from outside as a user would: the folder page's refusals and
// questions, the existing installation's question, Cancel on a page and on the progress page,
// a failed run's question and the completion box, and a start-menu name the settings check
// refuses; checked against the boxes' texts, the files, Install.log, the registry and the exit code.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/string_buffer.h"
#include "wizard_runs.h"

const wchar_t kScreenshotFolder[] = L"wizard_roads_test";

namespace {

constexpr int kProgressBar = 1007;
constexpr int kLanguageList = 1017;
constexpr int kStartMenuNameEdit = 1015;
// The payloads' declared extra space (tests/installer/make_installers.py).
constexpr int64_t kDeclaredSpace = int64_t{1} << 50;
const wchar_t kProductCaption[] = L"Tarrowind Setup";

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// What a box showed before it was answered.
struct BoxSeen {
  std::wstring caption;
  std::wstring text;
};

BoxSeen Read(HWND box) { return BoxSeen{ReadControl(box).text, ItemText(box, kMessageBoxTextId)}; }

BoxSeen AnswerBox(WizardRun& run, int button) {
  HWND box = run.Box();
  if (box == nullptr) {
    ADD_FAILURE() << "no box came";
    return BoxSeen{};
  }
  BoxSeen seen = Read(box);
  run.Press(box, button);
  return seen;
}

// A box of the run captioned so, while another of its windows (the progress page) stays.
HWND BoxCaptioned(WizardRun& run, const wchar_t* caption) {
  return WaitForWindow(WindowQuery{run.ProcessId(), L"#32770", caption, kMessageBoxTextId});
}

std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)) ? std::wstring(path) : std::wstring();
}

std::wstring EnvironmentFolder(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(name, path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(path) : std::wstring();
}

// A box's buttons are laid out after it shows: painted whole before the picture is taken.
void SaveBoxShot(HWND box, const std::wstring& name) {
  RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  SaveScreenshot(box, name);
}

std::string Repeated(const std::string& word, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += word;
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The completion box of a run that had nothing to offer, then the end.
void ExpectCompletionBoxAndEnd(WizardRun& run) {
  HWND box = run.Box();
  ASSERT_NE(box, nullptr) << "completion box";
  BoxSeen seen = Read(box);
  EXPECT_EQ(seen.caption, L"M43");
  EXPECT_EQ(seen.text, L"M42");
  SaveBoxShot(box, L"completion-box.png");
  run.Press(box, IDOK);
  EXPECT_EQ(run.WaitForEnd(), 1u);
}

void ExpectCancelBoxAndEnd(WizardRun& run) {
  BoxSeen seen = AnswerBox(run, IDOK);
  EXPECT_EQ(seen.caption, L"M111");
  EXPECT_EQ(seen.text, L"M98");
  EXPECT_EQ(run.WaitForEnd(), 1u);
}

}  // namespace

// Each refusal's box, then the page again holding what was typed (an empty text brings it
// back at once, empty): a Program Files folder (18; both under WoW64), a folder on the desktop (14), a drive
// without the space the payload declares (the question's No), and the confirmation of a
// folder that exists (22) or will be made (23) answered No, a folder that cannot be made (25,
// below a file); then Yes to both questions installs, and the completion box closes the run.
TEST(WizardRoads, FolderLoopRefusesAsksAndShowsThePageAgain) {
  TestFolder folder(L"roads-loop");
  const std::wstring key = L"Vexamo E2E Roads FolderLoop";
  const std::wstring existing = folder / L"there";
  const std::wstring target = folder / L"new app";
  ASSERT_TRUE(CreateDirectoryW(existing.c_str(), nullptr));
  const std::wstring belowFile = folder / L"a file\\app";
  ASSERT_TRUE(TestFolder::Write(folder / L"a file", "not a folder"));
  const std::wstring programFiles = EnvironmentFolder(L"ProgramFiles");
  // Under WoW64 the 64-bit Program Files folder is refused as well.
  const std::wstring programFiles64 = EnvironmentFolder(L"ProgramW6432");
  const std::wstring onDesktop = ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Vexamo Roads";
  ASSERT_FALSE(programFiles.empty());
  ASSERT_NE(onDesktop, L"\\Vexamo Roads");
  const std::wstring space = L"M19 " + Wide(ByteCountText(kDeclaredSpace)) + L" C ";
  struct Answer {
    std::wstring caption;
    std::wstring text;
    int button;
    bool start = false;  // the text is the start of what the box shows
  };
  struct Row {
    std::wstring typed;
    std::vector<Answer> boxes;
  };
  std::vector<Row> rows = {
      {L"  \"\"  ", {}},
      {programFiles, {{kProductCaption, L"M18 " + programFiles, IDOK}}},
      {onDesktop, {{L"M21", L"M14\r\n\r\n" + onDesktop, IDOK}}},
      {target, {{L"M20", space, IDNO, true}}},
      {existing, {{L"M20", space, IDYES, true}, {L"M24", L"M22 " + existing, IDNO}}},
      {belowFile,
       {{L"M20", space, IDYES, true},
        {L"M24", L"M23 " + belowFile, IDYES},
        {L"M21", L"M25\r\n" + belowFile + L"\r\n\r\n", IDOK, true}}},
      {target, {{L"M20", space, IDYES, true}, {L"M24", L"M23 " + target, IDNO}}},
      {target, {{L"M20", space, IDYES, true}, {L"M24", L"M23 " + target, IDYES}}},
  };
  if (!programFiles64.empty() && programFiles64 != programFiles)
    rows.insert(rows.begin() + 2, Row{programFiles64, {{kProductCaption, L"M18 " + programFiles64, IDOK}}});
  WizardRun run(folder, "RoadsFolderLoop", key);
  ASSERT_TRUE(run.Started());
  std::wstring shown = L"C:\\vq-roads-default";
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ": " + Narrow(rows[i].typed));
    HWND page = run.Page(L"M24", kFolderEdit);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ItemText(page, kFolderEdit), shown);
    // No Start-menu page follows: Next says so.
    EXPECT_EQ(ItemText(page, kNext), L"M90");
    ASSERT_TRUE(SetControlText(GetDlgItem(page, kFolderEdit), rows[i].typed));
    run.Press(page, kNext);
    for (size_t k = 0; k < rows[i].boxes.size(); ++k) {
      const Answer& answer = rows[i].boxes[k];
      HWND box = run.Box();
      ASSERT_NE(box, nullptr) << Narrow(answer.text);
      BoxSeen seen = Read(box);
      EXPECT_EQ(seen.caption, answer.caption);
      if (answer.start) {
        EXPECT_EQ(seen.text.compare(0, answer.text.size(), answer.text), 0) << Narrow(seen.text);
        EXPECT_GT(seen.text.size(), answer.text.size()) << "the free space, or the error's text";
      } else {
        EXPECT_EQ(seen.text, answer.text);
      }
      SaveBoxShot(box, L"loop-" + std::to_wstring(i) + L"-" + std::to_wstring(k) + L".png");
      run.Press(box, answer.button);
    }
    // No question answered No made the folder.
    if (i + 1 < rows.size()) {
      EXPECT_FALSE(TestFolder::Exists(target));
    }
    // An empty text shows the page again at once, without a box.
    shown = rows[i].boxes.empty() ? std::wstring() : rows[i].typed;
  }
  ExpectCompletionBoxAndEnd(run);
  EXPECT_EQ(TestFolder::Read(target + L"\\a.txt"), "alpha");
  EXPECT_EQ(ReadUninstallValue(key, L"InstallLocation"), target);
  EXPECT_FALSE(TestFolder::Exists(existing + L"\\a.txt"));
  EXPECT_FALSE(TestFolder::Exists(onDesktop));
}

// The question by install type (3 without comparing versions; 5, 4, 6 an older, the same and
// a newer version installed), naming the installed location: No cancels with 98 and
// changes nothing, Yes installs over the location without the folder page.
TEST(WizardRoads, ExistingInstallationIsAskedAboutByItsType) {
  const struct {
    const char* payload;
    const wchar_t* key;
    const wchar_t* installed;
    const wchar_t* message;
    int answer;
  } rows[] = {{"RoadsExisting", L"Vexamo E2E Roads Existing", L"2.5", L"M3", IDNO},
              {"RoadsExistingCompared", L"Vexamo E2E Roads ExistingCompared", L"1.0", L"M5", IDNO},
              {"RoadsExistingCompared", L"Vexamo E2E Roads ExistingCompared", L"2.5", L"M4", IDNO},
              {"RoadsExistingCompared", L"Vexamo E2E Roads ExistingCompared", L"9.0", L"M6", IDYES}};
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.message));
    TestFolder folder(L"roads-existing");
    const std::wstring location = folder / L"installed";
    ASSERT_TRUE(CreateDirectoryW(location.c_str(), nullptr));
    DeleteUninstallKey(row.key);
    HKEY written = nullptr;
    const std::wstring path = std::wstring(kUninstallRoot) + L"\\" + row.key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, &written, nullptr),
              ERROR_SUCCESS);
    auto put = [written](const wchar_t* name, const std::wstring& text) {
      const DWORD size = DWORD(2 * (text.size() + 1));
      RegSetValueExW(written, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size);
    };
    put(L"InstallLocation", location);
    put(L"DisplayVersion", row.installed);
    put(L"UninstallString", location + L"\\uninstall.exe");
    RegCloseKey(written);
    {
      // The key is the test's: the run's own clean-up names another.
      WizardRun run(folder, row.payload, std::wstring(row.key) + L" (not written)");
      ASSERT_TRUE(run.Started());
      HWND box = run.Box();
      ASSERT_NE(box, nullptr);
      BoxSeen seen = Read(box);
      EXPECT_EQ(seen.caption, L"M2");
      EXPECT_EQ(seen.text, std::wstring(row.message) + L"\r\n" + location + L"\r\n\r\nM7");
      if (row.answer == IDYES) SaveBoxShot(box, L"existing-question.png");
      run.Press(box, row.answer);
      if (row.answer == IDNO) {
        ExpectCancelBoxAndEnd(run);
        EXPECT_FALSE(TestFolder::Exists(location + L"\\a.txt"));
        EXPECT_FALSE(TestFolder::Exists(location + L"\\Uninstall"));
        EXPECT_EQ(ReadUninstallValue(row.key, L"DisplayVersion"), row.installed);
      } else {
        ExpectCompletionBoxAndEnd(run);
        EXPECT_EQ(TestFolder::Read(location + L"\\a.txt"), "alpha");
        std::string log = TestFolder::Read(location + L"\\Uninstall\\Install.log");
        EXPECT_NE(log.find("Install type: Reinstall\r\n"), std::string::npos) << log;
        EXPECT_EQ(ReadUninstallValue(row.key, L"InstallLocation"), location);
        EXPECT_EQ(ReadUninstallValue(row.key, L"DisplayVersion"), L"2.5");
      }
    }
    DeleteUninstallKey(row.key);
  }
}

// Cancel on the folder page, and on the start-menu page after a folder was taken: the cancel
// box 98 captioned 111, exit 1, no file, no Uninstall key, no Install.log.
TEST(WizardRoads, CancelOnAPageEndsWithTheCancelMessage) {
  const std::wstring key = L"Vexamo E2E Roads Cancel";
  for (bool onStartMenuPage : {false, true}) {
    SCOPED_TRACE(onStartMenuPage ? "start-menu page" : "folder page");
    TestFolder folder(L"roads-cancel");
    const std::wstring target = folder / L"app";
    WizardRun run(folder, "RoadsCancel", key);
    ASSERT_TRUE(run.Started());
    HWND page = run.Page(L"M24", kFolderEdit);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ItemText(page, kNext), L"M48");
    if (onStartMenuPage) {
      ASSERT_TRUE(SetControlText(GetDlgItem(page, kFolderEdit), target));
      run.Press(page, kNext);
      page = run.Page(L"M89", kStartMenuNameEdit);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(ItemText(page, kStartMenuNameEdit), L"Vexamo Roads");
    }
    run.Press(page, kCancel);
    ExpectCancelBoxAndEnd(run);
    EXPECT_FALSE(TestFolder::Exists(L"C:\\vq-roads-default"));
    EXPECT_FALSE(TestFolder::Exists(target + L"\\a.txt"));
    EXPECT_FALSE(TestFolder::Exists(target + L"\\Uninstall"));
    EXPECT_EQ(ReadUninstallValue(key, L"InstallLocation"), L"(no key)");
  }
}

// Cancel on the language page ends the run as the greeting's refusal does: exit 1 without
// the cancel message, nothing made.
TEST(WizardRoads, LanguagePageCancelEndsWithoutTheCancelMessage) {
  TestFolder folder(L"roads-language");
  const std::wstring key = L"Vexamo E2E Roads Languages";
  WizardRun run(folder, "RoadsLanguages", key);
  ASSERT_TRUE(run.Started());
  HWND page = run.Page(L"M94", kLanguageList);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ItemText(page, kText), L"M82");
  EXPECT_EQ(ItemText(page, kCancel), L"M49");
  run.Press(page, kCancel);
  EXPECT_EQ(run.Box(1500), nullptr) << "a box after the language page's Cancel";
  EXPECT_EQ(run.WaitForEnd(), 1u);
  EXPECT_FALSE(TestFolder::Exists(L"C:\\vq-roads-default"));
  EXPECT_EQ(ReadUninstallValue(key, L"InstallLocation"), L"(no key)");
}

// Cancel on the progress page after the first file, answered Yes: Install.log's section,
// ending in the cancel text, is written before the cancel box shows; the file written stays
// whole, none after it is begun, and no uninstall record or temporary log is left.
TEST(WizardRoads, ProgressCancelAnsweredYesEndsAfterTheLog) {
  TestFolder folder(L"roads-progress");
  const std::wstring key = L"Vexamo E2E Roads ProgressCancel";
  const std::wstring target = folder / L"app";
  const std::wstring temp = folder / L"temp";
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  SetEnvironmentVariableW(L"VQ_HOLD_AFTER_FILE", L"1");
  SetEnvironmentVariableW(L"TMP", temp.c_str());
  SetEnvironmentVariableW(L"TEMP", temp.c_str());
  WizardRun run(folder, "RoadsProgressCancel", key, L"/d:\"" + target + L"\"");
  ASSERT_TRUE(run.Started());
  for (int i = 0; i < 1200 && !TestFolder::Exists(folder / L"file-held.txt"); ++i) Sleep(50);
  ASSERT_TRUE(TestFolder::Exists(folder / L"file-held.txt"));
  HWND page = run.Page(L"M54", kProgressBar);
  ASSERT_NE(page, nullptr);
  run.Press(page, kCancel);
  HWND question = BoxCaptioned(run, L"M20");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(ItemText(question, kMessageBoxTextId), L"M28");
  run.Press(question, IDYES);

  HWND box = BoxCaptioned(run, L"M111");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ItemText(box, kMessageBoxTextId), L"M98");
  const std::string log = TestFolder::Read(target + L"\\Uninstall\\Install.log");
  EXPECT_NE(log.find(Narrow(target) + "\\one.txt\r\n"), std::string::npos) << log;
  EXPECT_TRUE(EndsWith(log, "*** FAILURE SUMMARY ***\r\nM98")) << log;
  SaveBoxShot(box, L"progress-cancelled.png");
  run.Press(box, IDOK);
  EXPECT_EQ(run.WaitForEnd(), 1u);

  EXPECT_EQ(TestFolder::Read(target + L"\\one.txt"), Repeated("one ", 40));
  EXPECT_FALSE(TestFolder::Exists(target + L"\\two.txt"));
  EXPECT_FALSE(TestFolder::Exists(target + L"\\three.txt"));
  EXPECT_FALSE(TestFolder::Exists(target + L"\\Uninstall\\Uninstall.DAT"));
  EXPECT_EQ(ReadUninstallValue(key, L"InstallLocation"), L"(no key)");
  EXPECT_EQ(TestFolder::CountMatching(temp, L"VQT*"), 0);
}

// A run with a failure asks whether to view Install.log, naming it; Yes opens it through the
// shell (recorded by the build), No opens nothing. The section is written either way.
TEST(WizardRoads, FailedRunAsksToViewTheLog) {
  const std::wstring key = L"Vexamo E2E Roads Failing";
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    TestFolder folder(L"roads-failing");
    const std::wstring target = folder / L"app";
    const std::wstring logPath = target + L"\\Uninstall\\Install.log";
    ASSERT_TRUE(TestFolder::Write(folder / L"record-shell-opens", ""));
    WizardRun run(folder, "RoadsFailing", key, L"/d:\"" + target + L"\"");
    ASSERT_TRUE(run.Started());
    HWND box = run.Box();
    ASSERT_NE(box, nullptr);
    BoxSeen seen = Read(box);
    EXPECT_EQ(seen.caption, L"M41");
    EXPECT_EQ(seen.text, L"M40 " + logPath);
    if (answer == IDYES) SaveBoxShot(box, L"view-log-question.png");
    run.Press(box, answer);
    EXPECT_EQ(run.Box(1500), nullptr) << "a box after the question";
    EXPECT_EQ(run.WaitForEnd(), 1u);
    EXPECT_EQ(TestFolder::Read(target + L"\\a.txt"), "alpha");
    std::string log = TestFolder::Read(logPath);
    EXPECT_NE(log.find("*** FAILURE SUMMARY ***\r\n"), std::string::npos) << log;
    const std::string opened = TestFolder::Read(folder / L"shell-opens.txt");
    if (answer == IDYES) {
      EXPECT_EQ(opened, "|" + Narrow(logPath) + "||" + Narrow(folder.Path()) + "\r\n");
    } else {
      EXPECT_EQ(opened, "<missing>");
    }
    DeleteUninstallKey(key);
  }
}

// A start-menu name with ".." parts, used without the page (also once its tags are replaced
// with the product name of the command line), ends the run at the settings check as a corrupt
// payload (70): the box unless silent, nothing made, no Uninstall key.
TEST(WizardRoads, StartMenuNameThatClimbsEndsTheRunAtTheSettingsCheck) {
  const struct {
    const char* payload;
    const wchar_t* key;
    const wchar_t* arguments;
    bool box;
  } rows[] = {{"RoadsStartMenuClimbs", L"Vexamo E2E Roads StartMenuClimbs", L"/a", true},
              {"RoadsStartMenuClimbs", L"Vexamo E2E Roads StartMenuClimbs", L"/silent", false},
              {"RoadsStartMenuTagged", L"Vexamo E2E Roads StartMenuTagged", L"/a /n:\"..\"", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.payload) + " " + Narrow(row.arguments));
    TestFolder folder(L"roads-climbs");
    WizardRun run(folder, row.payload, row.key, row.arguments);
    ASSERT_TRUE(run.Started());
    if (row.box) {
      BoxSeen seen = AnswerBox(run, IDOK);
      EXPECT_EQ(seen.caption, L"M21");
      EXPECT_EQ(seen.text, L"M13 70");
    } else {
      EXPECT_EQ(run.Box(1500), nullptr);
    }
    EXPECT_EQ(run.WaitForEnd(), 1u);
    EXPECT_FALSE(TestFolder::Exists(L"C:\\vq-roads-default"));
    EXPECT_EQ(ReadUninstallValue(row.key, L"InstallLocation"), L"(no key)");
  }
}

// The same payload with the product's own name passes the check and installs.
TEST(WizardRoads, StartMenuNameWithItsTagsReplacedPassesTheSettingsCheck) {
  TestFolder folder(L"roads-tagged");
  const std::wstring key = L"Vexamo E2E Roads StartMenuTagged";
  const std::wstring target = folder / L"app";
  WizardRun run(folder, "RoadsStartMenuTagged", key, L"/a /d:\"" + target + L"\"");
  ASSERT_TRUE(run.Started());
  EXPECT_EQ(run.WaitForEnd(), 1u);
  EXPECT_EQ(TestFolder::Read(target + L"\\a.txt"), "alpha");
  EXPECT_EQ(ReadUninstallValue(key, L"ProductStartMenu"), L"Vexamo E2E\\Tools");
}
