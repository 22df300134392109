// Automatic runs that show the background window: what the window shows while the run holds, and the picture it keeps.
#include "core/platform.h"

#include <gtest/gtest.h>

#include <string>

#include "attached_runs.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"
#include "tests/system/test_folder.h"
#include "ui/bitmap.h"

namespace {

// The look of tests/installer/make_installers.py's background set, as a screenshot gives it.
constexpr uint32_t kFillRgb = 0x204060;
constexpr uint32_t kTitleRgb = 0xF0F010;
constexpr uint32_t kSecondLineRgb = 0xFFE040;
constexpr uint32_t kLeftPictureRgb = 0x10C030;
constexpr uint32_t kRightPictureRgb = 0x9010C0;
constexpr DWORD kWaitMs = 30000;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WaitForFile(const std::wstring& path) {
  for (DWORD waited = 0; waited < kWaitMs; waited += 50, Sleep(50)) {
    if (Exists(path)) return true;
  }
  return false;
}

// The recording build holds before phase 30 (the kept picture) until go.txt appears beside it.
class HeldRun {
public:
  HeldRun(const char* name, const std::wstring& installDir) {
    folder_ = MakeRunFolder(L"vq-background-run-");
    exe_ = WriteAttachedInstaller(folder_, name);
    if (exe_.empty()) return;
    SetEnvironmentVariableW(L"VQ_HOLD_AT", L"30");
    processId_ = StartProgram(L"\"" + exe_ + L"\" /a /d:\"" + installDir + L"\"", &process_);
    SetEnvironmentVariableW(L"VQ_HOLD_AT", nullptr);
  }
  ~HeldRun() {
    if (process_ != nullptr) {
      Release();
      TerminateProcess(process_, 99);
      CloseHandle(process_);
    }
    DeleteFileW((folder_ + L"\\held.txt").c_str());
    DeleteFileW((folder_ + L"\\go.txt").c_str());
    DeleteFileW(exe_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  DWORD ProcessId() const { return processId_; }
  bool Held() const { return processId_ != 0 && WaitForFile(folder_ + L"\\held.txt"); }
  void Release() const { TestFolder::Write(folder_ + L"\\go.txt", "go"); }
  // The exit code once the run has ended, else STILL_ACTIVE.
  DWORD Finish() const {
    Release();
    WaitForSingleObject(process_, 60000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_, &code);
    return code;
  }

private:
  std::wstring folder_;
  std::wstring exe_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
};

bool HasPixel(const Screenshot& shot, uint32_t rgb, int bottom, int top = 0) {
  for (int y = top; y < bottom && y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.PixelAt(x, y) == rgb) return true;
    }
  }
  return false;
}

// The fill at the corners, the title in the top band, the second line in the bottom band (its
// position 6 is the bottom right, the corner pixel stays clear), the picture's two halves either side of
// the centre (half the client area, the picture's aspect kept).
bool LooksPainted(const Screenshot& shot) {
  return shot.PixelAt(0, 0) == kFillRgb && shot.PixelAt(shot.width - 1, shot.height - 1) == kFillRgb &&
         HasPixel(shot, kTitleRgb, shot.height / 8) && HasPixel(shot, kSecondLineRgb, shot.height, shot.height * 7 / 8) &&
         shot.PixelAt(shot.width / 2 - shot.width / 8, shot.height / 2) == kLeftPictureRgb &&
         shot.PixelAt(shot.width / 2 + shot.width / 8, shot.height / 2) == kRightPictureRgb;
}

// The window as painted, once it looks so (or after 10 s): other tests' windows share the
// screen and may pass over it for a moment.
Screenshot PaintedWindow(HWND window, const char* name) {
  Screenshot shot;
  // Other tests' windows share the screen: they must not come up over this one.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (int i = 0; i < 200; ++i, Sleep(50)) {
    if (CaptureWindow(window, shot) && LooksPainted(shot)) break;
  }
  CreateDirectoryW(L"C:\\vq-screenshots", nullptr);
  std::string file = std::string("C:\\vq-screenshots\\background_run_") + name + ".png";
  EXPECT_TRUE(WritePngFile(shot, std::wstring(file.begin(), file.end())));
  return shot;
}

TEST(BackgroundRun, ShowsTheWindowWhileTheRunHoldsAndKeepsThePictureWithItsFlag) {
  struct Row {
    const char* name;
    bool kept;  // L 0x8000; this run's title size is NaN, which paints at the base size
  } rows[] = {{"BackgroundKept", true}, {"BackgroundNotKept", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder install(L"background-install");
    HeldRun run(row.name, install.Path());
    ASSERT_TRUE(run.Held());
    WindowQuery query;
    query.processId = run.ProcessId();
    query.className = L"ZOR Window Class";
    HWND window = WaitForWindow(query);
    ASSERT_NE(window, nullptr);
    ControlState state = ReadControl(window);
    EXPECT_EQ(state.className, L"ZOR Window Class");
    EXPECT_EQ(state.text, L"Vexamo Background Taskbar");
    EXPECT_TRUE(state.visible);
    EXPECT_FALSE(IsIconic(window));

    Screenshot shot = PaintedWindow(window, row.name);
    EXPECT_EQ(shot.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(shot.height, GetSystemMetrics(SM_CYSCREEN));
    for (auto [x, y] : {std::pair{0, 0}, {shot.width - 1, shot.height - 1}, {shot.width / 2, shot.height / 8 + 2}})
      EXPECT_EQ(shot.PixelAt(x, y), kFillRgb) << x << "," << y;
    EXPECT_TRUE(HasPixel(shot, kTitleRgb, shot.height / 8)) << "the title in the top band";
    EXPECT_TRUE(HasPixel(shot, kSecondLineRgb, shot.height, shot.height * 7 / 8)) << "the second line at the bottom";
    // Half the client area, the picture's aspect kept: its two halves either side of the centre.
    EXPECT_EQ(shot.PixelAt(shot.width / 2 - shot.width / 8, shot.height / 2), kLeftPictureRgb);
    EXPECT_EQ(shot.PixelAt(shot.width / 2 + shot.width / 8, shot.height / 2), kRightPictureRgb);

    EXPECT_EQ(run.Finish(), 1u);
    EXPECT_FALSE(IsWindow(window)) << "the window goes with the run";
    std::wstring keptPath = install / L"Uninstall\\Installer Background.bmp";
    ASSERT_EQ(Exists(keptPath), row.kept);
    if (!row.kept) continue;
    Bitmap kept;
    ASSERT_TRUE(kept.LoadBmpFile(keptPath.c_str()));
    EXPECT_EQ(kept.Width(), 40);
    EXPECT_EQ(kept.Height(), 20);
    EXPECT_EQ(kept.GetPixelColor(0, 0), 0x30C010);
    EXPECT_EQ(kept.GetPixelColor(39, 19), 0xC01090);
  }
}

// Icon group 1 of the program holds the installer's own icon at the small and the large size.
TEST(BackgroundRun, TheInstallerCarriesItsIconAtBothSizes) {
  std::wstring folder = MakeRunFolder(L"vq-background-icon-");
  std::wstring exe = WriteAttachedInstaller(folder, "BackgroundKept");
  ASSERT_FALSE(exe.empty());
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
  for (int size : {16, 32}) {
    SCOPED_TRACE(size);
    int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
    ASSERT_NE(image, nullptr);
    ASSERT_GE(SizeofResource(module, image), sizeof(BITMAPINFOHEADER));
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, image)));
    EXPECT_EQ(header->biWidth, size);
    EXPECT_EQ(header->biHeight, 2 * size);  // the colours and the mask
    HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<BITMAPINFOHEADER*>(header)),
                                          SizeofResource(module, image), TRUE, 0x30000, size, size, LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr) DestroyIcon(icon);
  }
  FreeLibrary(module);
  DeleteFileW(exe.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
