// The installer's message boxes shown for real and answered from another thread: captions, buttons, texts.
#include "installer/message_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "tests/support/gui_driver.h"

namespace {

constexpr int kMessageBoxTextId = 0xFFFF;
constexpr DWORD kBoxWaitMs = 20000;
constexpr uint64_t kShowErrorsWhenAutomaticH = uint64_t{0x8} << 32;

// What a box showed, read once the hook had relabelled it.
struct SeenBox {
  bool shown = false;
  std::wstring caption;
  std::wstring text;
  std::map<int, ControlState> buttons;
  int unit = 0;
  int clientWidth = 0;
};

std::map<int, ControlState> Buttons(HWND box) {
  std::map<int, ControlState> buttons;
  for (const ControlState& state : ReadControls(box)) {
    if (state.className == L"Button") buttons[state.id] = state;
  }
  return buttons;
}

int RightmostEdge(const std::map<int, ControlState>& buttons) {
  int right = 0;
  for (const auto& entry : buttons) right = std::max(right, int(entry.second.rect.right));
  return right;
}

// Runs show() on this thread while another one waits for the box of this process, reads it
// and presses the button; a call that shows no box ends the wait.
template <class Show> SeenBox WatchBox(Show show, int press) {
  SeenBox seen;
  std::atomic<bool> returned{false};
  std::thread watcher([&] {
    for (DWORD waited = 0; waited < kBoxWaitMs && !returned; waited += 50) {
      HWND box = WaitForWindow(WindowQuery{GetCurrentProcessId(), L"#32770", L"", 0}, 50);
      if (box == nullptr) continue;
      seen.shown = true;
      RECT four = {0, 0, 4, 8};
      MapDialogRect(box, &four);
      seen.unit = four.right;
      // The bar is laid out from the box's own loop: read once the row ends a base unit from
      // the right edge, or after ten seconds (a loaded machine delays the box's timer).
      for (int i = 0; i < 200; ++i) {
        Sleep(50);
        seen.buttons = Buttons(box);
        seen.clientWidth = ClientRect(box).right;
        if (seen.clientWidth - RightmostEdge(seen.buttons) == seen.unit) break;
      }
      seen.caption = ReadControl(box).text;
      seen.text = ReadControl(GetDlgItem(box, kMessageBoxTextId)).text;
      ClickButton(GetDlgItem(box, press));
      return;
    }
  });
  show();
  returned = true;
  watcher.join();
  return seen;
}

class MessageBoxes : public ::testing::Test {
protected:
  void SetUp() override {
    Settings.texts.Reset(1, 120);
    for (int id : {20, 21, 49, 79, 80, 100}) *Settings.texts.At(id, 0) = String::FromManyW(L"M", std::to_wstring(id).c_str(), nullptr);
  }
  void TearDown() override {
    Settings.texts.Reset(0, 0);
    AutomaticMode = false;
    SilentMode = false;
    ProductFlags = 0;
  }
};

}  // namespace

TEST_F(MessageBoxes, ButtonsAreRelabelledAndPackedFromTheRight) {
  const struct {
    UINT type;
    int press;
    int expected;
    std::map<int, std::wstring> captions;
  } rows[] = {
      {MB_YESNO, IDNO, IDNO, {{IDYES, L"M79"}, {IDNO, L"M80"}}},
      {MB_YESNO, IDYES, IDYES, {{IDYES, L"M79"}, {IDNO, L"M80"}}},
      {MB_OKCANCEL, IDCANCEL, IDCANCEL, {{IDCANCEL, L"M49"}}},
      {MB_RETRYCANCEL, IDRETRY, IDRETRY, {{IDRETRY, L"M100"}, {IDCANCEL, L"M49"}}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    int answer = 0;
    SeenBox seen = WatchBox([&] { answer = ShowMessage(String(L"Question"), String(L"Boxes"), rows[i].type); }, rows[i].press);
    ASSERT_TRUE(seen.shown) << "row " << i;
    EXPECT_EQ(answer, rows[i].expected) << "row " << i;
    EXPECT_EQ(seen.caption, L"Boxes") << "row " << i;
    for (const auto& [id, caption] : rows[i].captions) EXPECT_EQ(seen.buttons[id].text, caption) << "row " << i;
    // The bar: a base unit between the buttons and after the last one.
    std::vector<RECT> rects;
    for (const auto& [id, state] : seen.buttons) rects.push_back(state.rect);
    std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
    for (size_t b = 0; b + 1 < rects.size(); ++b) EXPECT_EQ(rects[b + 1].left - rects[b].right, seen.unit) << "row " << i;
    EXPECT_EQ(seen.clientWidth - RightmostEdge(seen.buttons), seen.unit) << "row " << i;
  }
}

TEST_F(MessageBoxes, OkKeepsTheSystemsCaptionAndTheAnswersMapToTrueAndFalse) {
  bool answer = true;
  SeenBox seen = WatchBox([&] { answer = AskOkCancel(String(L"Go on?"), String(L"Ask")); }, IDOK);
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(answer);
  EXPECT_NE(seen.buttons[IDOK].text, L"");
  EXPECT_EQ(seen.buttons[IDCANCEL].text, L"M49");
  seen = WatchBox([&] { answer = AskYesNo(String(L"Go on?"), String(L"Ask")); }, IDNO);
  ASSERT_TRUE(seen.shown);
  EXPECT_FALSE(answer);
}

TEST_F(MessageBoxes, SilentRunsAnswerWithoutABox) {
  SilentMode = true;
  AutomaticMode = true;
  bool yes = false;
  bool ok = false;
  int shown = 0;
  SeenBox seen = WatchBox([&] {
    yes = AskYesNo(String(L"Restart?"), String(L"Ask"));
    ok = AskOkCancel(String(L"Go on?"), String(L"Ask"));
    shown = ShowMessage(String(L"Note"), String(), MB_OK);
  }, IDOK);
  EXPECT_FALSE(seen.shown);
  EXPECT_TRUE(yes);
  EXPECT_TRUE(ok);
  EXPECT_EQ(shown, 1);
}

// Error texts from the payload are formats of the payload texts' formatter: only %s, %d and
// %c take arguments; "%n" (which printf would write through) and "%x" stay text.
TEST_F(MessageBoxes, ErrorFormatsTakeOnlyTheirOwnConversions) {
  SeenBox seen = WatchBox([] { ShowErrorFormatted(String(L"%n at %x: %s, %d%% %c"), {L"name", 7, MessageArgument::Letter(L'Q')}); },
                          IDOK);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, L"%n at %x: name, 7% Q");
  EXPECT_EQ(seen.caption, L"M21");
}

TEST_F(MessageBoxes, ErrorBoxesShowWhereTheModeAllows) {
  const struct {
    bool automatic;
    bool silent;
    uint64_t flags;
    const char* text;
    bool shown;
  } rows[] = {
      {false, false, 0, "Failed", true},
      {true, false, 0, "Failed", false},
      {true, false, kShowErrorsWhenAutomaticH, "Failed", true},
      {true, true, kShowErrorsWhenAutomaticH, "Failed", false},
      {false, false, 0, " \r\n", false},
  };
  Settings.texts.At(21, 0)->SetEmpty();
  for (size_t i = 0; i < std::size(rows); ++i) {
    AutomaticMode = rows[i].automatic;
    SilentMode = rows[i].silent;
    ProductFlags = rows[i].flags;
    SeenBox seen = WatchBox([&] { ShowSystemErrorA(rows[i].text); }, IDOK);
    EXPECT_EQ(seen.shown, rows[i].shown) << "row " << i;
    if (seen.shown) {
      EXPECT_EQ(seen.caption, L"Error") << "row " << i;
      EXPECT_EQ(seen.text, L"Failed") << "row " << i;
    }
  }
}

TEST_F(MessageBoxes, SystemErrorTextsAreWesternEuropean) {
  SeenBox seen = WatchBox([] { ShowSystemErrorA("Zugriff verweigert: \xC4nderung \x80"); }, IDOK);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, L"Zugriff verweigert: \u00C4nderung \u20AC");
}
