// The button bar laid out on real dialogs: widening, packing from the right, overflow, centring, images.
#include "installer/button_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "installer/run_state.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"

namespace {

constexpr int kFirstButtonId = 1001;
constexpr short kRowTop = 40;
constexpr short kButtonHeight = 14;
constexpr uint32_t kButtonImagesF = 0x400;

struct TemplateButton {
  short x;
  short cx;
  const wchar_t* caption;
};

void AppendWords(std::vector<WORD>& out, const wchar_t* text) {
  for (const wchar_t* p = text; *p != 0; ++p) out.push_back(WORD(*p));
  out.push_back(0);
}

void AppendDword(std::vector<WORD>& out, DWORD value) {
  out.push_back(LOWORD(value));
  out.push_back(HIWORD(value));
}

// A dialog template in memory: the buttons in one row, in the font of the installer's pages.
std::vector<WORD> DialogTemplate(short cx, const std::vector<TemplateButton>& buttons) {
  std::vector<WORD> t;
  AppendDword(t, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT);
  AppendDword(t, 0);
  t.push_back(WORD(buttons.size()));
  t.insert(t.end(), {10, 10, WORD(cx), 60, 0, 0});
  AppendWords(t, L"Button bar");
  t.push_back(8);
  AppendWords(t, L"MS Shell Dlg");
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (t.size() % 2 != 0) t.push_back(0);  // items start on a DWORD
    AppendDword(t, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
    AppendDword(t, 0);
    t.insert(t.end(), {WORD(buttons[i].x), WORD(kRowTop), WORD(buttons[i].cx), WORD(kButtonHeight),
                       WORD(kFirstButtonId + i), 0xFFFF, 0x0080});
    AppendWords(t, buttons[i].caption);
    t.push_back(0);
  }
  return t;
}

INT_PTR CALLBACK IdleDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// One dialog for one layout pass, destroyed with the object.
class BarDialog {
public:
  BarDialog(short cx, const std::vector<TemplateButton>& buttons) : count_(int(buttons.size())) {
    std::vector<WORD> t = DialogTemplate(cx, buttons);
    dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(t.data()),
                                         nullptr, IdleDialogProc, 0);
  }
  ~BarDialog() { DestroyWindow(dialog_); }
  HWND Window() const { return dialog_; }
  // One horizontal dialog base unit in pixels: four horizontal dialog units.
  int Unit() const {
    RECT r = {0, 0, 4, 8};
    MapDialogRect(dialog_, &r);
    return r.right;
  }
  int ClientWidth() const { return ClientRect(dialog_).right; }
  // The buttons' rectangles (exclusive), in template order.
  std::vector<RECT> Rects() const {
    std::vector<RECT> rects;
    for (int i = 0; i < count_; ++i) rects.push_back(ReadControl(GetDlgItem(dialog_, kFirstButtonId + i)).rect);
    return rects;
  }
  std::wstring Caption(int i) const { return ReadControl(GetDlgItem(dialog_, kFirstButtonId + i)).text; }
  void LayOut(int flags) const {
    ButtonBar bar;
    for (int i = 0; i < count_; ++i)
      bar.AddButton(dialog_, kFirstButtonId + i, &ButtonImageHolder(kNextButtonImage + i % 2), kNextButtonImage + i % 2);
    bar.Layout(dialog_, flags);
  }

private:
  HWND dialog_ = nullptr;
  int count_ = 0;
};

int Width(const RECT& r) { return r.right - r.left; }

bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!EqualRect(&a[i], &b[i])) return false;
  }
  return true;
}

// Screenshots go to a folder of the run's own in the temporary folder.
std::wstring ScreenshotFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"vq-button-bar-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void SaveScreenshot(HWND window, const wchar_t* name) {
  const std::wstring folder = ScreenshotFolder();
  // The dialog has had no message loop: it paints now.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  Screenshot shot;
  ASSERT_TRUE(CaptureWindow(window, shot));
  EXPECT_TRUE(WritePngFile(shot, folder + L"\\" + name));
}

const wchar_t kLong[] = L"A caption far too long for the width it was given";

enum class Expect { kKeepsWidths, kGrows, kOverflows, kCentred };

struct LayoutRow {
  const char* name;
  short dialogCx;
  std::vector<TemplateButton> buttons;
  int flags;
  Expect expect;
};

}  // namespace

TEST(ButtonBarLayout, RowsArePackedFromTheRightWithOneBaseUnitBetweenButtons) {
  const LayoutRow rows[] = {
      {"a caption that fits", 200, {{140, 50, L"OK"}}, 0, Expect::kKeepsWidths},
      {"two that grow", 300, {{200, 10, L"Go back a step"}, {220, 10, L"Go on with the next step"}}, 0, Expect::kGrows},
      {"overflow spread by the stepper", 120,
       {{5, 20, kLong}, {30, 20, kLong}, {55, 20, kLong}, {80, 20, kLong}}, 0, Expect::kOverflows},
      {"centring ignored on overflow", 120,
       {{5, 20, kLong}, {30, 20, kLong}, {55, 20, kLong}, {80, 20, kLong}}, ButtonBar::kCentreRow, Expect::kOverflows},
      {"centred when it fits", 301, {{10, 40, L"Yes"}, {60, 40, L"No"}}, ButtonBar::kCentreRow, Expect::kCentred},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const LayoutRow& row = rows[i];
    SCOPED_TRACE(row.name);
    BarDialog dialog(row.dialogCx, row.buttons);
    ASSERT_NE(dialog.Window(), nullptr);
    const std::vector<RECT> before = dialog.Rects();
    dialog.LayOut(row.flags);
    std::vector<RECT> after = dialog.Rects();
    const int unit = dialog.Unit();
    ASSERT_GT(unit, 0);
    // Left to right: the template's order is the row's.
    for (size_t b = 0; b + 1 < after.size(); ++b) EXPECT_EQ(after[b + 1].left - after[b].right, unit) << "gap " << b;
    for (size_t b = 0; b < after.size(); ++b) {
      EXPECT_EQ(after[b].top, before[b].top) << b;
      EXPECT_EQ(after[b].bottom, before[b].bottom) << b;
    }
    const int leftMargin = after.front().left;
    const int rightMargin = dialog.ClientWidth() - after.back().right;
    switch (row.expect) {
      case Expect::kKeepsWidths:
        EXPECT_EQ(Width(after[0]), Width(before[0]));
        EXPECT_EQ(rightMargin, unit);
        break;
      case Expect::kGrows:
        for (size_t b = 0; b < after.size(); ++b) EXPECT_GT(Width(after[b]), Width(before[b])) << b;
        EXPECT_EQ(rightMargin, unit);
        break;
      case Expect::kOverflows: {
        EXPECT_EQ(leftMargin, unit);
        EXPECT_EQ(rightMargin, unit);
        // Equal captions need equal widths; the overflow comes off them in whole pixels.
        for (const RECT& r : after) EXPECT_LE(std::abs(Width(r) - Width(after[0])), 1);
        BarDialog plain(row.dialogCx, row.buttons);
        plain.LayOut(row.flags ^ ButtonBar::kCentreRow);
        EXPECT_TRUE(SameRects(plain.Rects(), after)) << "the centring flag changes nothing on overflow";
        break;
      }
      case Expect::kCentred:
        for (size_t b = 0; b < after.size(); ++b) EXPECT_EQ(Width(after[b]), Width(before[b])) << b;
        // An odd spare pixel stays on the right.
        EXPECT_GE(rightMargin - leftMargin, 0);
        EXPECT_LE(rightMargin - leftMargin, 1);
        EXPECT_GT(leftMargin, unit);
        break;
    }
    if (i == 2) SaveScreenshot(dialog.Window(), L"overflow.png");
  }
}

TEST(ButtonBarLayout, AMissingControlIsNotAdded) {
  BarDialog dialog(100, {{10, 40, L"OK"}});
  ButtonBar bar;
  EXPECT_FALSE(bar.AddButton(dialog.Window(), 4711, &ButtonImageHolder(kNextButtonImage), kNextButtonImage));
  EXPECT_EQ(bar.Buttons().count, 0);
  EXPECT_TRUE(bar.AddButton(dialog.Window(), kFirstButtonId, &ButtonImageHolder(kNextButtonImage), kNextButtonImage));
  EXPECT_EQ(bar.Buttons().count, 1);
}

// Wine's start-up clears F 0x400, so the pictures are seen here only, with the flag forced;
// Wine's buttons show a picture only with BS_BITMAP, so the holders are what is read back.
TEST(ButtonBarLayout, ForcedImagesGiveEachCaptionOneLeadingBlankOnce) {
  const uint32_t savedFlags2 = ProductFlags2;
  ProductFlags2 |= kButtonImagesF;
  BarDialog dialog(200, {{60, 50, L" Back"}, {120, 50, L"Next"}});
  ASSERT_NE(dialog.Window(), nullptr);
  dialog.LayOut(0);
  EXPECT_EQ(dialog.Caption(0), L" Back");
  EXPECT_EQ(dialog.Caption(1), L" Next");
  dialog.LayOut(0);
  EXPECT_EQ(dialog.Caption(0), L" Back");
  EXPECT_EQ(dialog.Caption(1), L" Next");
  // Each picture is the resource resampled to the smaller side of 10 x 10 dialog units.
  RECT square = {0, 0, 10, 10};
  MapDialogRect(dialog.Window(), &square);
  const LONG side = std::min(square.right, square.bottom);
  for (int image : {kNextButtonImage, kCancelButtonImage}) {
    ASSERT_FALSE(ButtonImageHolder(image).IsEmpty()) << image;
    BITMAP bitmap = {};
    ASSERT_NE(GetObjectW(ButtonImageHolder(image).Get(), sizeof bitmap, &bitmap), 0) << image;
    EXPECT_EQ(bitmap.bmWidth, side) << image;
    EXPECT_EQ(bitmap.bmHeight, side) << image;
  }
  SaveScreenshot(dialog.Window(), L"images.png");
  ProductFlags2 = savedFlags2;
}
