// Automatic runs that show boxes, driven from outside: refusals, fatal ends, questions, the ask to close a program.
#include "core/platform.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "attached_runs.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"

extern "C" const char binary_vq_autoclose_target_image_bin_start[];
extern "C" const char binary_vq_autoclose_target_image_bin_end[];

namespace {

constexpr int kMessageBoxTextId = 0xFFFF;
constexpr DWORD kEndMs = 60000;
const wchar_t kTargetClass[] = L"VqBoxesTarget";
const wchar_t kTargetTitle[] = L"Vexamo Boxes Target";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexamo Boxes OldVersion";

struct SeenBox {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
  std::map<int, std::wstring> buttons;
};

std::wstring Folder() {
  static const std::wstring folder = MakeRunFolder(L"vq-boxes-");
  return folder;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The first six bytes of a file, empty when it can't be read.
std::string ReadStart(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  char bytes[6] = {};
  DWORD read = 0;
  ReadFile(file, bytes, sizeof bytes, &read, nullptr);
  CloseHandle(file);
  return std::string(bytes, read);
}

// One run of an attached installer, ended at the close of the test whatever happened.
class BoxRun {
public:
  BoxRun(const char* name, const std::wstring& arguments) {
    exe_ = WriteAttachedInstaller(Folder(), name);
    if (!exe_.empty()) processId_ = StartProgram(L"\"" + exe_ + L"\" " + arguments, &process_);
  }
  ~BoxRun() {
    if (process_ != nullptr) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 0xDEAD);
      WaitForSingleObject(process_, kEndMs);
      CloseHandle(process_);
    }
    DeleteFileW(exe_.c_str());
    DeleteFileW(RestartRequest().c_str());
  }
  bool Started() const { return processId_ != 0; }
  // The next box, once the one before it is gone; its window is null when none came.
  SeenBox NextBox() {
    for (int i = 0; i < 200 && last_ != nullptr && IsWindow(last_); ++i) Sleep(50);
    SeenBox seen;
    seen.window = WaitForWindow(WindowQuery{processId_, L"#32770", L"", kMessageBoxTextId});
    if (seen.window == nullptr) return seen;
    last_ = seen.window;
    Sleep(200);  // the box's hook relabels it as it is activated
    seen.caption = ReadControl(seen.window).text;
    seen.text = ReadControl(GetDlgItem(seen.window, kMessageBoxTextId)).text;
    for (const ControlState& state : ReadControls(seen.window)) {
      if (state.className == L"Button") seen.buttons[state.id] = state.text;
    }
    return seen;
  }
  void Press(const SeenBox& box, int id) { EXPECT_TRUE(ClickButton(GetDlgItem(box.window, id))); }
  void SaveScreenshot(const SeenBox& box, const wchar_t* name) {
    Screenshot shot;
    ASSERT_TRUE(CaptureWindow(box.window, shot));
    EXPECT_TRUE(WritePngFile(shot, Folder() + L"\\" + name));
  }
  // The exit code once it ended; 0xBAD when it did not end in time.
  DWORD ExitCode() const {
    DWORD code = 0xBAD;
    if (WaitForSingleObject(process_, kEndMs) == WAIT_OBJECT_0) GetExitCodeProcess(process_, &code);
    return code;
  }
  // Whether a box is up now.
  bool BoxShown() const { return WaitForWindow(WindowQuery{processId_, L"#32770", L"", kMessageBoxTextId}, 500) != nullptr; }
  std::wstring RestartRequest() const { return Folder() + L"\\restart-request.txt"; }

private:
  std::wstring exe_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HWND last_ = nullptr;
};

// An install folder of the case's own, removed with its content afterwards.
class InstallFolder {
public:
  explicit InstallFolder(const wchar_t* name) : path_(Folder() + L"\\" + name) {}
  ~InstallFolder() {
    for (const wchar_t* file : {L"a.txt", L"Install.log", L"Uninstall\\Install.log", L"Uninstall\\Uninstall.DAT",
                                L"Uninstall\\uninstall.exe"})
      DeleteFileW((path_ + L"\\" + file).c_str());
    RemoveDirectoryW((path_ + L"\\Uninstall").c_str());
    RemoveDirectoryW(path_.c_str());
  }
  const std::wstring& Path() const { return path_; }
  std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }
  std::wstring Argument() const { return L"/a /d:\"" + path_ + L"\""; }

private:
  std::wstring path_;
};

// The program whose window an AutoClose record asks about; ended at the close of the test.
class Target {
public:
  Target() {
    std::wstring program = Folder() + L"\\boxes_target.exe";
    WriteProgramFile(program, binary_vq_autoclose_target_image_bin_start,
                     unsigned(binary_vq_autoclose_target_image_bin_end - binary_vq_autoclose_target_image_bin_start));
    processId_ = StartProgram(L"\"" + program + L"\" " + kTargetClass + L" \"" + kTargetTitle + L"\"", &process_);
    for (int i = 0; i < 200 && Window() == nullptr; ++i) Sleep(50);
  }
  ~Target() {
    if (process_ != nullptr) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 0xDEAD);
      WaitForSingleObject(process_, kEndMs);
      CloseHandle(process_);
    }
    DeleteFileW((Folder() + L"\\boxes_target.exe").c_str());
  }
  HWND Window() const { return FindWindowW(kTargetClass, kTargetTitle); }
  bool Close() const {
    CloseWindowFromOutside(Window());
    return WaitForSingleObject(process_, kEndMs) == WAIT_OBJECT_0;
  }

private:
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
};

void ExpectButtons(const SeenBox& box, const std::map<int, std::wstring>& expected) {
  for (const auto& [id, text] : expected) EXPECT_EQ(box.buttons.count(id) ? box.buttons.at(id) : L"(none)", text) << id;
}

}  // namespace

// Refusals and fatal ends of automatic runs: the error box with caption message 21.
TEST(BoxesRun, ErrorBoxesOfAutomaticRunsCarryTheErrorCaption) {
  const struct {
    const char* name;
    const wchar_t* folder;
    const wchar_t* text;
  } rows[] = {{"BoxesRefusal", nullptr, L"M17"}, {"BoxesChunkFault", L"chunk-fault", L"M13 62"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    InstallFolder folder(row.folder != nullptr ? row.folder : L"unused");
    BoxRun run(row.name, row.folder != nullptr ? folder.Argument() : L"/a /d:\"C:\\\"");
    ASSERT_TRUE(run.Started());
    SeenBox box = run.NextBox();
    ASSERT_NE(box.window, nullptr);
    EXPECT_EQ(box.caption, L"M21");
    EXPECT_EQ(box.text, row.text);
    run.Press(box, IDOK);
    EXPECT_EQ(run.ExitCode(), 1u);
    EXPECT_FALSE(Exists(folder.File(L"a.txt")));
  }
}

// The old-version question of an automatic run over an installed version: OK installs over
// it; Cancel ends the run quietly, without the cancel message, before anything is written.
TEST(BoxesRun, OldVersionQuestionOfAnAutomaticRun) {
  const struct {
    int press;
    bool installed;
  } rows[] = {{IDCANCEL, false}, {IDOK, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.press == IDOK ? "OK" : "Cancel");
    InstallFolder existing(L"old-version");
    ASSERT_TRUE(CreateDirectoryW(existing.Path().c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto put = [key](const wchar_t* name, const std::wstring& text) {
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(2 * (text.size() + 1)));
    };
    put(L"InstallLocation", existing.Path());
    put(L"DisplayVersion", L"2.0");
    RegCloseKey(key);
    {
      BoxRun run("BoxesOldVersion", L"/a");
      ASSERT_TRUE(run.Started());
      SeenBox box = run.NextBox();
      ASSERT_NE(box.window, nullptr);
      EXPECT_EQ(box.caption, L"M20");
      EXPECT_EQ(box.text, L"M72");
      ExpectButtons(box, {{IDCANCEL, L"M49"}});
      EXPECT_NE(box.buttons[IDOK], L"");
      if (!row.installed) run.SaveScreenshot(box, L"old-version.png");
      run.Press(box, row.press);
      EXPECT_EQ(run.ExitCode(), 1u);
      EXPECT_FALSE(run.BoxShown()) << "no M98";
    }
    EXPECT_EQ(Exists(existing.File(L"a.txt")), row.installed);
    EXPECT_EQ(Exists(existing.File(L"Uninstall\\Uninstall.DAT")), row.installed);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
  }
}

// A needed reboot asked about in an automatic run (H 0x200): Yes is recorded, No is not.
TEST(BoxesRun, RebootQuestionOfAnAutomaticRun) {
  const struct {
    int press;
    bool restarted;
  } rows[] = {{IDYES, true}, {IDNO, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.press == IDYES ? "Yes" : "No");
    InstallFolder folder(L"reboot");
    BoxRun run("BoxesReboot", folder.Argument());
    ASSERT_TRUE(run.Started());
    SeenBox box = run.NextBox();
    ASSERT_NE(box.window, nullptr);
    EXPECT_EQ(box.caption, L"M20");
    EXPECT_EQ(box.text, L"M37");
    ExpectButtons(box, {{IDYES, L"M79"}, {IDNO, L"M80"}});
    if (row.restarted) run.SaveScreenshot(box, L"reboot.png");
    run.Press(box, row.press);
    EXPECT_EQ(run.ExitCode(), 1u);
    EXPECT_TRUE(Exists(folder.File(L"a.txt")));
    EXPECT_EQ(Exists(run.RestartRequest()), row.restarted);
    EXPECT_EQ(ReadStart(run.RestartRequest()), row.restarted ? "kind=2" : "");
  }
}

// The record that asks the user to close a program: Retry asks again while its window is
// there and goes on once it is closed.
TEST(BoxesRun, AskToCloseRetriesUntilTheProgramIsClosed) {
  Target target;
  ASSERT_NE(target.Window(), nullptr);
  InstallFolder folder(L"ask-retry");
  BoxRun run("BoxesAskToClose", folder.Argument());
  ASSERT_TRUE(run.Started());
  SeenBox box = run.NextBox();
  ASSERT_NE(box.window, nullptr);
  EXPECT_EQ(box.caption, L"M65");
  EXPECT_EQ(box.text, L"M99 Boxes Target App");
  ExpectButtons(box, {{IDRETRY, L"M100"}, {IDCANCEL, L"M49"}});
  run.SaveScreenshot(box, L"ask-to-close.png");
  run.Press(box, IDRETRY);
  SeenBox again = run.NextBox();
  ASSERT_NE(again.window, nullptr) << "the window is still there";
  EXPECT_EQ(again.text, L"M99 Boxes Target App");
  ASSERT_TRUE(target.Close());
  run.Press(again, IDRETRY);
  EXPECT_EQ(run.ExitCode(), 1u);
  EXPECT_TRUE(Exists(folder.File(L"a.txt")));
}

TEST(BoxesRun, AskToCloseCancelledEndsTheRun) {
  Target target;
  ASSERT_NE(target.Window(), nullptr);
  InstallFolder folder(L"ask-cancel");
  BoxRun run("BoxesAskToClose", folder.Argument());
  ASSERT_TRUE(run.Started());
  SeenBox box = run.NextBox();
  ASSERT_NE(box.window, nullptr);
  EXPECT_EQ(box.caption, L"M65");
  run.Press(box, IDCANCEL);
  EXPECT_EQ(run.ExitCode(), 1u);
  EXPECT_FALSE(run.BoxShown());
  EXPECT_FALSE(Exists(folder.File(L"a.txt")));
  EXPECT_NE(target.Window(), nullptr) << "asked, never closed by the run";
}
