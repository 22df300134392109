// The progress calls of a run without a page: no dialog is created, and every status and
// progress call still sets its text and pumps the thread's messages. And the page itself,
// from the program's own templates (the test carries the installer's resources): its texts by
// layout and run, its refusal to let the session end, and the frame's static colours.
#include "installer/status_line.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <iterator>
#include <string>

#include "installer/background_window.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/wizard_frame.h"

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

constexpr UINT kProbeMessage = WM_APP + 7;

bool ProbeStillQueued() {
  MSG message;
  return PeekMessageW(&message, nullptr, kProbeMessage, kProbeMessage, PM_REMOVE) != FALSE;
}

class StatusLine : public ::testing::Test {
protected:
  void SetUp() override {
    Settings.texts.Reset(1, 120);
    *Settings.texts.At(113, 0) = L"Preparing <product>";
    Settings.productName = L"Tidewater Notes";
  }
  void TearDown() override {
    CloseProgressDialog();
    Settings.texts.Reset(0, 0);
    Settings.productName = String();
    Settings.productTitle = String();
    Settings.pageLayouts[6] = 0;
    SilentMode = UninstallMode = false;
    ProductFlags = 0;
  }
  // Every text "M<id>", as the end-to-end payloads have them.
  static void NumberTexts() {
    for (int id = 0; id < 120; ++id) *Settings.texts.At(id, 0) = (L"M" + std::to_wstring(id)).c_str();
  }
};

constexpr uint64_t kShowProgress = uint64_t{0x80000} << 32;

std::wstring WindowText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}
std::wstring ItemText(int id) { return WindowText(GetDlgItem(ProgressDialog, id)); }

TEST_F(StatusLine, NoPageIsCreatedWithoutTheProgressOptionOrWhenSilent) {
  const struct {
    bool silent;
    uint64_t flags;
  } rows[] = {{false, 0}, {true, uint64_t{0x80000} << 32}, {true, 0}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SilentMode = rows[i].silent;
    ProductFlags = rows[i].flags;
    EXPECT_FALSE(CreateProgressDialog()) << "row " << i;
    EXPECT_EQ(ProgressDialog, nullptr) << "row " << i;
  }
  CloseProgressDialog();
  EXPECT_EQ(ProgressDialog, nullptr);
}

TEST_F(StatusLine, EveryCallPumpsTheQueueAlsoWithoutAPage) {
  ASSERT_EQ(ProgressDialog, nullptr);
  struct Row {
    const char* name;
    bool (*call)();
  };
  const Row rows[] = {
      {"position", [] { SetProgressPosition(40); return false; }},
      {"text", [] { return ShowStatusText(L"x"); }},
      {"8-bit text", [] { return ShowStatusTextA("x"); }},
      {"path", [] { return ShowStatusPath(L"C:\\x"); }},
      {"file", [] { return ShowStatusFile("C:\\x"); }},
      {"message", [] { return ShowStatusMessage(113); }},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kProbeMessage, 0, 0));
    EXPECT_FALSE(row.call()) << row.name;
    EXPECT_FALSE(ProbeStillQueued()) << row.name;
  }
}

// A window that posts to itself whenever it gets a message: each status call takes one
// bounded pass and comes back, whatever the window keeps queuing.
int selfPostings = 0;
LRESULT CALLBACK PostsToItself(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kProbeMessage) return DefWindowProcW(window, message, wParam, lParam);
  ++selfPostings;
  PostMessageW(window, kProbeMessage, 0, 0);
  return 0;
}

TEST_F(StatusLine, AWindowPostingToItselfCantHoldTheRun) {
  WNDCLASSW kind = {};
  kind.lpfnWndProc = PostsToItself;
  kind.hInstance = GetModuleHandleW(nullptr);
  kind.lpszClassName = L"VqPostsToItself";
  RegisterClassW(&kind);
  HWND window = CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, kind.hInstance,
                                nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, kProbeMessage, 0, 0);
  EXPECT_FALSE(ShowStatusText(L"x"));
  EXPECT_GT(selfPostings, 0);
  EXPECT_LE(selfPostings, 100);
  DestroyWindow(window);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(StatusLine, AQuitInTheQueueIsReported) {
  PostQuitMessage(0);
  EXPECT_TRUE(ShowStatusText(L"x"));
  EXPECT_FALSE(ShowStatusText(L"y"));
}

TEST_F(StatusLine, TextsArriveInUtf16) {
  ShowStatusTextA("Caf\xe9 \x80");  // code page 1252, whatever the ANSI code page
  EXPECT_EQ(Wide(CurrentStatusText()), L"Caf\u00e9 \u20ac");
  ShowStatusFile("|Gr\xc3\xbc\xc3\x9f" "e\\a.txt");
  EXPECT_EQ(Wide(CurrentStatusText()), L"Gr\u00fc\u00dfe\\a.txt");
  ShowStatusFile("C:\\plain");
  EXPECT_EQ(Wide(CurrentStatusText()), L"C:\\plain");
  PageChangeTime = 0;
  ShowStatusMessage(113);
  EXPECT_EQ(Wide(CurrentStatusText()), L"Preparing Tidewater Notes");
  EXPECT_NE(PageChangeTime, 0u);
  ShowStatusMessage(500);  // past the table: an empty line
  EXPECT_EQ(CurrentStatusText().LengthW(), 0);
}

// Layouts 0 to 3 and a value the settings do not name, which takes the banner's template.
TEST_F(StatusLine, EachLayoutShowsItsTemplateWithTheRunsTexts) {
  NumberTexts();
  Settings.productTitle = L"Tidewater Title";
  const struct {
    int layout;
    const wchar_t* title;
    bool banner;
    int picture;  // the layout's picture control, 0 for none
  } rows[] = {{0, L"M54", false, 0}, {1, L"M54", false, 1021}, {2, L"M65", true, 1032}, {3, L"M54", false, 1021},
              {5, L"M65", true, 1032}};
  for (const auto& row : rows) {
    Settings.pageLayouts[6] = uint32_t(row.layout);
    ProductFlags = kShowProgress;
    ASSERT_TRUE(CreateProgressDialog()) << row.layout;
    EXPECT_EQ(WindowText(ProgressDialog), row.title) << row.layout;
    EXPECT_EQ(ItemText(1009), L"M39") << row.layout;
    EXPECT_EQ(ItemText(1003), L"M49") << row.layout;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(ProgressDialog, 1003))) << row.layout;
    EXPECT_EQ(GetDlgItem(ProgressDialog, 1034) != nullptr, row.banner) << row.layout;
    if (row.banner) {
      EXPECT_EQ(ItemText(1034), L"Tidewater Title") << row.layout;
      EXPECT_EQ(ItemText(1035), L"M54") << row.layout;
    }
    if (row.picture != 0) EXPECT_NE(GetDlgItem(ProgressDialog, row.picture), nullptr) << row.layout;
    EXPECT_TRUE(IsWindowVisible(ProgressDialog)) << row.layout;
    CloseProgressDialog();
    EXPECT_EQ(ProgressDialog, nullptr);
  }
}

// The uninstaller's page: its own title and caption, no Cancel, a session end refused, and
// the status line and bar as the run moves them.
TEST_F(StatusLine, AnUninstallationShowsItsTextsWithoutCancel) {
  NumberTexts();
  UninstallMode = true;
  ProductFlags = kShowProgress;
  ASSERT_TRUE(CreateProgressDialog());
  EXPECT_EQ(WindowText(ProgressDialog), L"M55");
  EXPECT_EQ(ItemText(1009), L"M71");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(ProgressDialog, 1003)));
  EXPECT_EQ(SendMessageW(ProgressDialog, WM_QUERYENDSESSION, 0, 0), 0);
  ShowStatusMessage(70);
  EXPECT_EQ(ItemText(1011), L"M70");
  SetProgressPosition(100);
  EXPECT_EQ(SendMessageW(GetDlgItem(ProgressDialog, 1007), PBM_GETPOS, 0, 0), 100);
}

// The frame's static colours: the panel layout's texts black and transparent, the banner's
// texts in the look's page text colour in any layout, everything else left to the system.
TEST_F(StatusLine, TheFrameColoursItsStaticTexts) {
  NumberTexts();
  Background.pageTextColor.value = 0x123456;
  const struct {
    int layout;
    int id;
    bool coloured;
    uint32_t textColor;
  } rows[] = {{3, 1009, true, 0}, {3, 1011, true, 0}, {1, 1009, false, 0}, {1, 1011, false, 0},
              {2, 1034, true, 0x123456}, {2, 1035, true, 0x123456}, {2, 1009, false, 0}};
  HDC dc = CreateCompatibleDC(nullptr);
  for (size_t i = 0; i < std::size(rows); ++i) {
    Settings.pageLayouts[6] = uint32_t(rows[i].layout);
    ProductFlags = kShowProgress;
    ASSERT_TRUE(CreateProgressDialog()) << i;
    SetTextColor(dc, 0xABCDEF);
    INT_PTR brush = WizardDialogCommonProc(ProgressDialog, WM_CTLCOLORSTATIC, WPARAM(dc),
                                           LPARAM(GetDlgItem(ProgressDialog, rows[i].id)), rows[i].layout);
    if (rows[i].coloured) {
      EXPECT_EQ(brush, INT_PTR(GetStockObject(NULL_BRUSH))) << i;
      EXPECT_EQ(GetTextColor(dc), rows[i].textColor) << i;
      EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << i;
    } else {
      EXPECT_EQ(brush, 0) << i;
      EXPECT_EQ(GetTextColor(dc), 0xABCDEFu) << i;
    }
    SetBkMode(dc, OPAQUE);
    CloseProgressDialog();
  }
  DeleteDC(dc);
  Background.pageTextColor.value = 0;
}

// H 0x100000 gives the page the installer's icons (here the system's application icon in
// their place, since the test program has none of its own); without it the page has none.
TEST_F(StatusLine, ThePageCarriesTheInstallersIconsOnlyWhenAskedTo) {
  NumberTexts();
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  ASSERT_TRUE(Background.smallIcon.LoadFromResource(32512, user32, GetSystemMetrics(SM_CXSMICON)));
  ASSERT_TRUE(InstallerLargeIcon.LoadFromResource(32512, user32, GetSystemMetrics(SM_CXICON)));
  for (bool asked : {false, true}) {
    ProductFlags = kShowProgress | (asked ? uint64_t{0x100000} << 32 : 0);
    ASSERT_TRUE(CreateProgressDialog()) << asked;
    HICON small = reinterpret_cast<HICON>(SendMessageW(ProgressDialog, WM_GETICON, ICON_SMALL, 0));
    HICON big = reinterpret_cast<HICON>(SendMessageW(ProgressDialog, WM_GETICON, ICON_BIG, 0));
    EXPECT_EQ(small, asked ? Background.smallIcon.Get() : nullptr) << asked;
    EXPECT_EQ(big, asked ? InstallerLargeIcon.Get() : nullptr) << asked;
    CloseProgressDialog();
  }
  Background.smallIcon.Release();
  InstallerLargeIcon.Release();
}

// From the uninstall record's phase on, the run can no longer be cancelled.
TEST_F(StatusLine, CancelClosesForTheRestOfTheRun) {
  NumberTexts();
  ProductFlags = kShowProgress;
  ASSERT_TRUE(CreateProgressDialog());
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(ProgressDialog, 1003)));
  CloseProgressCancel();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(ProgressDialog, 1003)));
}

}  // namespace
