// Interactive install runs driven page by page from outside, as a user would: the greeting, the
// licence and readme pages, the folder page with its refusals, the start-menu page and the summary,
// checked against the files, Install.log, the Uninstall key and the exit code the run leaves.
#include <gtest/gtest.h>

#include <string>

#include "wizard_runs.h"

const wchar_t kScreenshotFolder[] = L"wizard_run_test";

// The marker program, which writes its command line beside itself when started.
extern "C" const char binary_vq_marker_program_image_bin_start[];
extern "C" const char binary_vq_marker_program_image_bin_end[];

namespace {

// Greeting, licence and readme, each read and left with Next.
void PassTheTextPages(WizardRun& run, const std::wstring& shotPrefix) {
  HWND greeting = run.Page(L"M65", kText);
  ASSERT_NE(greeting, nullptr) << "greeting";
  EXPECT_NE(ItemText(greeting, kText).find(L"M1"), std::wstring::npos);
  EXPECT_EQ(ItemText(greeting, kNext), L"M48");
  SaveScreenshot(greeting, shotPrefix + L"-greeting.png");
  run.Press(greeting, kNext);

  HWND licence = run.Page(L"M44", kTextView);
  ASSERT_NE(licence, nullptr) << "licence";
  EXPECT_EQ(ItemText(licence, kText), L"M47");
  // A licence that needs no scrolling counts as read to its end.
  EXPECT_TRUE(ItemEnabled(licence, kNext));
  SaveScreenshot(licence, shotPrefix + L"-licence.png");
  run.Press(licence, kNext);

  HWND readme = run.Page(L"M50", kTextView);
  ASSERT_NE(readme, nullptr) << "readme";
  EXPECT_EQ(ItemText(readme, kText), L"M51");
  EXPECT_EQ(ItemText(readme, kTextView), L"Readme text.");
  run.Press(readme, kNext);
}

// The start-menu name typed, then the summary left without any of its offers.
void PassTheClosingPages(WizardRun& run, const std::wstring& startMenu) {
  HWND menu = run.Page(L"M89", kFolderEdit);
  ASSERT_NE(menu, nullptr) << "start menu";
  EXPECT_EQ(ItemText(menu, kFolderEdit), L"Vexamo Wizard");
  ASSERT_TRUE(SetControlText(GetDlgItem(menu, kFolderEdit), L"..\\out"));
  EXPECT_FALSE(ItemEnabled(menu, kNext));
  ASSERT_TRUE(SetControlText(GetDlgItem(menu, kFolderEdit), startMenu));
  EXPECT_TRUE(ItemEnabled(menu, kNext));
  run.Press(menu, kNext);

  HWND summary = run.Page(L"M43", kViewLogBox);
  ASSERT_NE(summary, nullptr) << "summary";
  EXPECT_EQ(ItemText(summary, kText), L"M42");
  EXPECT_EQ(ItemText(summary, kViewLogBox), L"M85");
  EXPECT_EQ(ReadControl(GetDlgItem(summary, kViewLogBox)).checked, BST_UNCHECKED);
  SaveScreenshot(summary, L"summary.png");
  run.Press(summary, kNext);
}

void ExpectInstalled(WizardRun& run, const std::wstring& key, const std::wstring& folder, const std::wstring& startMenu) {
  EXPECT_EQ(run.WaitForEnd(), 1u);
  EXPECT_EQ(TestFolder::Read(folder + L"\\a.txt"), "alpha");
  std::string log = TestFolder::Read(folder + L"\\Uninstall\\Install.log");
  EXPECT_NE(log.find(Narrow(L"Install location: " + folder)), std::string::npos) << log;
  EXPECT_EQ(ReadUninstallValue(key, L"InstallLocation"), folder);
  EXPECT_EQ(ReadUninstallValue(key, L"ProductStartMenu"), startMenu);
}

}  // namespace

// A fresh install through every page, with the folder and the start-menu name typed.
TEST(WizardRun, FreshInstallThroughEveryPage) {
  TestFolder folder(L"wizard-fresh");
  const std::wstring key = L"Vexamo E2E Wizard Fresh";
  const std::wstring target = folder / L"typed app";
  WizardRun run(folder, "WizardFresh", key);
  ASSERT_TRUE(run.Started());
  PassTheTextPages(run, L"fresh");

  HWND page = run.Page(L"M24", kFolderEdit);
  ASSERT_NE(page, nullptr) << "folder";
  EXPECT_EQ(ItemText(page, kFolderEdit), L"C:\\vq-wizard-default");
  EXPECT_EQ(ItemText(page, kText), L"M11");
  EXPECT_EQ(ItemText(page, kNext), L"M48");
  SaveScreenshot(page, L"folder.png");
  ASSERT_TRUE(SetControlText(GetDlgItem(page, kFolderEdit), L"  \"" + target + L"\\\"  "));
  run.Press(page, kNext);

  PassTheClosingPages(run, L"Vexamo Typed\\Group");
  ExpectInstalled(run, key, target, L"Vexamo Typed\\Group");
}

// Each refused folder shows its message, and the page comes back with what was typed.
TEST(WizardRun, RefusedFoldersShowTheirMessageAndThePageAgain) {
  TestFolder folder(L"wizard-loop");
  const std::wstring key = L"Vexamo E2E Wizard FolderLoop";
  const std::wstring target = folder / L"app";
  WizardRun run(folder, "WizardFolderLoop", key);
  ASSERT_TRUE(run.Started());
  PassTheTextPages(run, L"loop");
  const struct {
    const wchar_t* typed;
    const wchar_t* text;
  } refusals[] = {{L"C:\\", L"M17"}, {L"Q:\\vq-missing", L"M16 Q"}};
  for (const auto& row : refusals) {
    SCOPED_TRACE(Narrow(row.typed));
    HWND page = run.Page(L"M24", kFolderEdit);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(SetControlText(GetDlgItem(page, kFolderEdit), row.typed));
    run.Press(page, kNext);
    HWND box = run.Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ItemText(box, kMessageBoxTextId), row.text);
    run.Press(box, IDOK);
  }
  HWND page = run.Page(L"M24", kFolderEdit);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ItemText(page, kFolderEdit), L"Q:\\vq-missing");
  ASSERT_TRUE(SetControlText(GetDlgItem(page, kFolderEdit), target));
  run.Press(page, kNext);
  PassTheClosingPages(run, L"Vexamo Loop");
  ExpectInstalled(run, key, target, L"Vexamo Loop");
}

// The greeting as an OK/Cancel box after the greeting sound: Cancel ends the run with 1 and
// without the cancel message.
TEST(WizardRun, GreetingBoxCancelEndsWithoutTheCancelMessage) {
  TestFolder folder(L"wizard-greeting");
  WizardRun run(folder, "WizardGreetingBox", L"Vexamo E2E Wizard GreetingBox");
  ASSERT_TRUE(run.Started());
  HWND box = run.Box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ReadControl(box).text, L"M65");
  EXPECT_EQ(ItemText(box, kMessageBoxTextId), L"M1");
  SaveScreenshot(box, L"greeting-box.png");
  run.Press(box, IDCANCEL);
  EXPECT_EQ(run.Box(1500), nullptr) << "a box after the greeting's Cancel";
  EXPECT_EQ(run.WaitForEnd(), 1u);
  EXPECT_FALSE(TestFolder::Exists(L"C:\\vq-wizard-default"));
  // The sound, played before the greeting, reaches the player whole.
  EXPECT_EQ(TestFolder::Read(folder / L"greeting-sound.txt"), "40 bytes\r\n");
}

// The password page comes also in an automatic run; a wrong password is refused with its
// message and the page stays, the right one lets the run install.
TEST(WizardRun, WrongPasswordIsRefusedAndTheRightOneInstalls) {
  TestFolder folder(L"wizard-password");
  const std::wstring key = L"Vexamo E2E Wizard Password";
  const std::wstring target = folder / L"app";
  WizardRun run(folder, "WizardPassword", key, L"/a /d:\"" + target + L"\"");
  ASSERT_TRUE(run.Started());
  HWND page = run.Page(L"M75", kPasswordEdit);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ItemText(page, kText), L"M76");
  EXPECT_EQ(ItemText(page, 1039), L"M27");
  SaveScreenshot(page, L"password.png");
  ASSERT_TRUE(SetControlText(GetDlgItem(page, kPasswordEdit), L"Secret"));
  run.Press(page, kNext);
  HWND box = run.Box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ReadControl(box).text, L"M21");
  EXPECT_EQ(ItemText(box, kMessageBoxTextId), L"M102");
  run.Press(box, IDOK);
  for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(50);
  ASSERT_TRUE(IsWindow(page));
  EXPECT_FALSE(TestFolder::Exists(target));
  ASSERT_TRUE(SetControlText(GetDlgItem(page, kPasswordEdit), L"secret"));
  run.Press(page, kNext);
  EXPECT_EQ(run.WaitForEnd(), 1u);
  EXPECT_EQ(TestFolder::Read(target + L"\\a.txt"), "alpha");
  EXPECT_EQ(ReadUninstallValue(key, L"InstallLocation"), target);
}

// An installed version that must go first: the page's Uninstall starts the key's command with
// /r: naming this installer, Cancel starts nothing; the run ends with 1 either way.
TEST(WizardRun, MustUninstallStartsTheInstalledUninstallerOrEnds) {
  const std::wstring key = L"Vexamo E2E Wizard MustUninstall";
  const struct {
    int press;
    bool started;
  } rows[] = {{kCancel, false}, {kNext, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.started ? "Uninstall" : "Cancel");
    TestFolder folder(L"wizard-must");
    const std::wstring installed = folder / L"old";
    const std::wstring uninstaller = folder / L"old uninstall.exe";
    const std::wstring record = uninstaller + L".started";
    ASSERT_TRUE(CreateDirectoryW(installed.c_str(), nullptr));
    ASSERT_TRUE(WriteProgramFile(uninstaller, binary_vq_marker_program_image_bin_start,
                                 DWORD(binary_vq_marker_program_image_bin_end - binary_vq_marker_program_image_bin_start)));
    HKEY written = nullptr;
    const std::wstring path = std::wstring(kUninstallRoot) + L"\\" + key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, &written, nullptr),
              ERROR_SUCCESS);
    auto put = [written](const wchar_t* name, const std::wstring& text) {
      RegSetValueExW(written, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(2 * (text.size() + 1)));
    };
    put(L"InstallLocation", installed);
    put(L"DisplayVersion", L"1.0");
    put(L"UninstallString", L"\"" + uninstaller + L"\" /u:\"Old\"");
    RegCloseKey(written);
    std::wstring program;
    {
      WizardRun run(folder, "WizardMustUninstall", std::wstring());
      ASSERT_TRUE(run.Started());
      program = run.Program();
      PassTheTextPages(run, L"must");
      HWND page = run.Page(L"M21", kText);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(ItemText(page, kText), L"M9");
      EXPECT_EQ(ItemText(page, kNext), L"M104");
      run.Press(page, row.press);
      EXPECT_EQ(run.WaitForEnd(), 1u);
    }
    if (row.started) {
      for (int i = 0; i < 200 && !TestFolder::Exists(record); ++i) Sleep(50);
      std::string line;
      for (int i = 0; i < 40 && line.empty(); ++i, Sleep(50)) line = TestFolder::Read(record);
      EXPECT_EQ(line, Narrow(L"\"" + uninstaller + L"\" /u:\"Old\" /r:\"" + program + L"\""));
    } else {
      Sleep(500);
      EXPECT_FALSE(TestFolder::Exists(record));
    }
    EXPECT_FALSE(TestFolder::Exists(installed + L"\\a.txt"));
    DeleteUninstallKey(key);
  }
}
