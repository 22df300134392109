// The uninstaller's support offer end to end: a product installed silently whose record offers
// support, then its plain /u: driven as a user meets it: the page over the uninstaller's window,
// Get Support opening the link with nothing removed, Uninstall and the window's Close going on
// to the removal; an offer that is no link, and the quiet command, show no page.
#include <gtest/gtest.h>

#include "core/platform.h"

#include <string>
#include <vector>

#include "attached_runs.h"
#include "registry_dump.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"
#include "tests/system/test_folder.h"
#include "uninstall_runs.h"

namespace {

constexpr int kMessageBoxText = 0xFFFF;
constexpr int kGetSupport = 1001;
constexpr int kUninstall = 1003;
constexpr int kOfferText = 1009;
constexpr DWORD kRunLimitMs = 60000;
const wchar_t kBackgroundClass[] = L"ZOR Window Class";
// What the products offer (make_installers.py, described_support), trimmed.
const wchar_t kOfferLink[] = L"http://127.0.0.1/vq-support";

std::wstring TextOfItem(HWND dialog, int id) { return ReadControl(GetDlgItem(dialog, id)).text; }

// Screenshots go beside the test program, into the prefix's test folder.
void SaveScreenshot(HWND window, const std::wstring& name) {
  Screenshot shot;
  if (CaptureWindow(window, shot)) WritePngFile(shot, name + L".png");
}

// One run of the uninstaller, ended at the close of the scope whatever happened.
class UninstallerProcess {
public:
  explicit UninstallerProcess(const std::wstring& commandLine) { id_ = StartProgram(commandLine, &process_); }
  ~UninstallerProcess() {
    if (process_ == nullptr) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 0xDEAD);
    WaitForSingleObject(process_, kRunLimitMs);
    CloseHandle(process_);
  }
  UninstallerProcess(const UninstallerProcess&) = delete;
  UninstallerProcess& operator=(const UninstallerProcess&) = delete;

  bool Started() const { return id_ != 0; }
  bool Running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
  // A window of the run with that title holding the control, null when none came in time.
  HWND Window(const wchar_t* title, int controlId, DWORD timeoutMs = kDriverWaitMs) const {
    return WaitForWindow(WindowQuery{id_, L"#32770", title, controlId}, timeoutMs);
  }
  // The exit code once it ended; 0xDEAD when it did not end in time.
  DWORD ExitCode() const {
    DWORD code = 0xDEAD;
    if (WaitForSingleObject(process_, kRunLimitMs) == WAIT_OBJECT_0) GetExitCodeProcess(process_, &code);
    return code;
  }

private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// The confirmation, read and answered Yes; false when it did not come as it should.
bool ConfirmUninstall(const UninstallerProcess& run) {
  HWND box = run.Window(L"M55", kMessageBoxText);
  if (box == nullptr) return false;
  EXPECT_EQ(TextOfItem(box, kMessageBoxText), L"M53");
  return ClickButton(GetDlgItem(box, IDYES));
}

// What the support offer page showed.
struct OfferPage {
  HWND window = nullptr;
  std::wstring title, text, getSupport, uninstall, ownerClass;
};

OfferPage ReadOfferPage(const UninstallerProcess& run, const std::wstring& shotName) {
  OfferPage page;
  page.window = run.Window(L"M110", kOfferText);
  if (page.window == nullptr) return page;
  Sleep(200);  // the page's button bar is laid out after it is shown
  page.title = ReadControl(page.window).text;
  page.text = TextOfItem(page.window, kOfferText);
  page.getSupport = TextOfItem(page.window, kGetSupport);
  page.uninstall = TextOfItem(page.window, kUninstall);
  page.ownerClass = ReadControl(GetWindow(page.window, GW_OWNER)).className;
  SaveScreenshot(page.window, shotName);
  return page;
}

void ExpectOfferPage(const OfferPage& page, const wchar_t* ownerClass = kBackgroundClass) {
  ASSERT_NE(page.window, nullptr) << "no support offer page";
  EXPECT_EQ(page.title, L"M110");
  EXPECT_EQ(page.text, L"M109");
  EXPECT_EQ(page.getSupport, L"M110");
  EXPECT_EQ(page.uninstall, L"M104");
  EXPECT_EQ(page.ownerClass, ownerClass) << "the owner of the page";
}

// Each case installs one product of the set into a folder of its own, with a temporary folder
// of its own for the self-deleting batch, and leaves neither folder nor key behind.
class SupportOfferRun : public ::testing::Test {
public:
  void TearDown() override {
    WaitFor(TempPath(L"delunins.bat"), true, 20000);
    if (!product_.empty()) DeleteKey();
  }

  // The folders as they are before anything of the product is there, then the install. An
  // automatic install shows the window and records it for the uninstaller; a silent one
  // records that the uninstaller has none.
  void Install(const char* installer, const wchar_t* product, const wchar_t* mode = L"/a") {
    product_ = std::wstring(L"Vexamo Support ") + product;
    DeleteKey();
    TestFolder::RemoveTree(dir_);
    before_ = SnapshotFolder(folder_.Path(), {});
    InstallerRun run = RunAttachedInstaller(folder_.Path(), installer, std::wstring(mode) + L" /d:\"" + dir_ + L"\"");
    EXPECT_TRUE(run.boxes.empty());
    ASSERT_TRUE(KeyExists(Key())) << installer;
    ASSERT_TRUE(TestFolder::Exists(Uninstaller()));
  }

  std::wstring Key() const { return ProductKey(product_); }
  void DeleteKey() const { DeleteKeyTree(HKEY_LOCAL_MACHINE, Key()); }
  std::wstring Uninstaller() const { return dir_ + L"\\Uninstall\\uninstall.exe"; }
  std::wstring BesideUninstaller(const wchar_t* name) const { return dir_ + L"\\Uninstall\\" + name; }
  // The key's command as Windows runs it: its program, a space, the rest.
  std::wstring Command(const wchar_t* value) const {
    std::wstring exe, arguments;
    std::wstring command = ReadText(Key(), value);
    EXPECT_TRUE(SplitCommand(command, exe, arguments)) << Narrow(command);
    EXPECT_EQ(exe, Uninstaller());
    return L"\"" + exe + L"\" " + arguments;
  }

  // The recording build's request beside the uninstaller that runs: each shell opening is
  // written to "shell-opens.txt" there instead of made. The request is put on the record's
  // list, so that an uninstall removes it as one of the product's files.
  void RecordShellOpenings() {
    ASSERT_TRUE(TestFolder::Write(BesideUninstaller(L"record-shell-opens"), ""));
    const std::wstring data = BesideUninstaller(L"Uninstall.DAT");
    ASSERT_TRUE(TestFolder::Write(data, Narrow(BesideUninstaller(L"record-shell-opens")) + "\r\n" +
                                            TestFolder::Read(data)));
  }

  // The product's key as the installer wrote it, in a 32-bit program's view.
  Snapshot KeySnapshot() const {
    Snapshot key;
    DumpRegistry(HKEY_LOCAL_MACHINE, DumpViewPath(Key()), L"key", key);
    return key;
  }

  void ExpectGetSupportRemovesNothing(const char* installer, const wchar_t* product) {
    Install(installer, product);
    RecordShellOpenings();
    Snapshot files = SnapshotFolder(dir_, {});
    Snapshot key = KeySnapshot();
    ASSERT_FALSE(key.empty());
    {
      UninstallerProcess run(Command(L"UninstallString"));
      ASSERT_TRUE(run.Started());
      ASSERT_TRUE(ConfirmUninstall(run));
      OfferPage page = ReadOfferPage(run, L"support-offer-" + std::wstring(product));
      ExpectOfferPage(page);
      ASSERT_NE(page.window, nullptr);
      ASSERT_TRUE(ClickButton(GetDlgItem(page.window, kGetSupport)));
      EXPECT_EQ(run.ExitCode(), 0u);
    }
    EXPECT_EQ(TestFolder::Read(BesideUninstaller(L"shell-opens.txt")), "|" + Narrow(kOfferLink) + "||\r\n");
    ASSERT_TRUE(DeleteFileW(BesideUninstaller(L"shell-opens.txt").c_str()));
    std::vector<std::wstring> changed = SnapshotDifferences(files, SnapshotFolder(dir_, {}), {});
    EXPECT_TRUE(changed.empty()) << Narrow(changed.empty() ? L"" : changed[0]);
    changed = SnapshotDifferences(key, KeySnapshot(), {});
    EXPECT_TRUE(changed.empty()) << Narrow(changed.empty() ? L"" : changed[0]);
    EXPECT_FALSE(TestFolder::Exists(TempPath(L"delunins.bat"))) << "a batch was written";
  }

  // Everything gone: the folders as before the install, the key, and the batch ended.
  void ExpectRemoved(const char* name) {
    EXPECT_FALSE(KeyExists(Key())) << name;
    EXPECT_TRUE(WaitFor(dir_, true)) << name << ": the install folder stayed";
    EXPECT_TRUE(WaitFor(TempPath(L"delunins.bat"), true)) << name << ": the batch did not end";
    std::vector<std::wstring> left = SnapshotDifferences(before_, SnapshotFolder(folder_.Path(), {}), {});
    std::string text;
    for (const std::wstring& line : left) text += Narrow(line) + "\n";
    EXPECT_TRUE(left.empty()) << name << ":\n" << text;
  }

  TestFolder folder_{L"support"};
  std::wstring temp_ = folder_ / L"temp";
  TemporaryFolderOverride ownTemp_{temp_};
  std::wstring dir_ = folder_ / L"inst";
  std::wstring product_;
  Snapshot before_;
};

// Get Support opens the trimmed link through the shell (recorded) and ends the run with 0:
// the installation, its record and its key are as they were, and no batch is left to run.
TEST_F(SupportOfferRun, GetSupportOpensTheLinkAndRemovesNothing) {
  ExpectGetSupportRemovesNothing("SupportLink", L"Link");
}

// A 64-bit product's uninstaller runs with the file-system redirection off; the offer is
// taken all the same.
TEST_F(SupportOfferRun, GetSupportOfA64BitProductOpensTheLinkToo) {
  ExpectGetSupportRemovesNothing("SupportLink64", L"Link64");
}

// Uninstall and the window's Close both decline the offer: the removal follows, nothing is
// opened, and the prefix is as before the install. After a silent install the uninstaller
// has no window, and the page has no owner.
TEST_F(SupportOfferRun, UninstallAndCloseGoOnToTheRemoval) {
  const struct {
    const char* name;
    bool close;
    const wchar_t* installMode;
    const wchar_t* ownerClass;
  } rows[] = {{"Uninstall", false, L"/a", kBackgroundClass},
              {"Close", true, L"/a", kBackgroundClass},
              {"Uninstall without the window", false, L"/silent", L""}};
  for (const auto& row : rows) {
    Install("SupportLink", L"Link", row.installMode);
    RecordShellOpenings();
    {
      UninstallerProcess run(Command(L"UninstallString"));
      ASSERT_TRUE(run.Started());
      ASSERT_TRUE(ConfirmUninstall(run));
      OfferPage page = ReadOfferPage(run, L"support-offer-" + std::wstring(row.name, row.name + strlen(row.name)));
      ExpectOfferPage(page, row.ownerClass);
      ASSERT_NE(page.window, nullptr) << row.name;
      ASSERT_TRUE(row.close ? CloseWindowFromOutside(page.window) : ClickButton(GetDlgItem(page.window, kUninstall)));
      EXPECT_EQ(run.ExitCode(), 0u) << row.name;
    }
    // An opening would have left shell-opens.txt, and with it the uninstaller's folder.
    ExpectRemoved(row.name);
  }
}

// No page for an offer that is no link, nor in the quiet command's automatic mode: the
// removal follows the confirmation (or, quiet, comes without it).
TEST_F(SupportOfferRun, NoPageWithoutALinkOrInTheQuietCommand) {
  const struct {
    const char* name;
    const char* installer;
    const wchar_t* product;
    const wchar_t* command;
  } rows[] = {{"no link", "SupportNoLink", L"NoLink", L"UninstallString"},
              {"quiet", "SupportLink", L"Link", L"QuietUninstallString"}};
  for (const auto& row : rows) {
    Install(row.installer, row.product);
    RecordShellOpenings();
    bool quiet = std::wstring(row.command) == L"QuietUninstallString";
    bool pageShown = false;
    {
      UninstallerProcess run(Command(row.command));
      ASSERT_TRUE(run.Started());
      if (!quiet) {
        ASSERT_TRUE(ConfirmUninstall(run)) << row.name;
      }
      // Until the run ends; a page found is closed, so that the run goes on.
      for (DWORD waited = 0; run.Running() && waited < kRunLimitMs; waited += kPollMs) {
        HWND page = run.Window(L"M110", kOfferText, 0);
        if (page != nullptr) pageShown = CloseWindowFromOutside(page);
        Sleep(kPollMs);
      }
      EXPECT_EQ(run.ExitCode(), 0u) << row.name;
    }
    EXPECT_FALSE(pageShown) << row.name;
    ExpectRemoved(row.name);
  }
}

}  // namespace
