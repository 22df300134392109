// The progress calls of a run without a page: no dialog is created, and every status and
// progress call still sets its text and pumps the thread's messages.
#include "installer/status_line.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "installer/run_settings.h"
#include "installer/run_state.h"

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
    Settings.texts.Reset(0, 0);
    Settings.productName = String();
    SilentMode = false;
    ProductFlags = 0;
  }
};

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

}  // namespace
