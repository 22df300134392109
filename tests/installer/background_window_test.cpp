// The background window in the test's own process: its fill, picture, lines, state and the title's fit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "installer/background_window.h"
#include "tests/support/screenshot.h"
#include "ui/gdi_drawing.h"

namespace {

// Colours as the style holds them (red in the low byte) and as a screenshot gives them.
constexpr uint32_t kTop = 0x604020;
constexpr uint32_t kBottom = 0x20A0E0;
constexpr uint32_t kPictureColor = 0x30C010;
constexpr uint32_t kSecondPictureColor = 0xC01090;
constexpr uint32_t kTitleColor = 0x10F0F0;

// Swaps the red and the blue byte and keeps the green: kBottom, 0x20A0E0 as the style holds it, is
// 0xE0A020 in a screenshot.
uint32_t Rgb(uint32_t colorref) {
  return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

int Channel(uint32_t rgb, int shift) { return int(rgb >> shift & 0xFF); }
// Compares channel by channel, so a large difference in one channel cannot hide behind two equal
// ones.
bool Near(uint32_t rgbA, uint32_t rgbB, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(Channel(rgbA, shift) - Channel(rgbB, shift)) > tolerance) return false;
  }
  return true;
}

void ResetStyle() {
  BackgroundStyle& s = Background;
  s.taskbarText = String(L"Vexamo Background");
  s.fullScreen = 1;
  s.monoColor = 0;
  s.topColor.value = kTop;
  // The same as the top colour, so a test that wants a gradient has to ask for one.
  s.bottomColor.value = kTop;
  s.titleColor.value = kTitleColor;
  s.titleShadow = 1;
  s.titlePosition = 0;
  s.displayTitle = String(L"Vexamo Background Title");
  s.defaultTitle = String(L"");
  s.titleSize = 1.0;
  s.copyrightPos = 0;
  s.copyrightText = String(L"");
  s.picture.Clear();
  s.bitmapSize = 0;
  s.stretchMode = 2;
}

// A picture of two colours: the left half of each row one, the right half the other.
void MakePicture(int width, int height) {
  // An ASSERT ends only this helper, not the test that called it.
  Bitmap& picture = Background.picture;
  ASSERT_TRUE(picture.Create(width, height, 24));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.SetPixelValue(x, y, x < width / 2 ? kPictureColor : kSecondPictureColor);
  }
}

// Handles what is queued for this thread and returns without waiting, as the tests have no message
// loop of their own.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::wstring ScreenshotPath(const char* name) {
  const wchar_t* folder = L"C:\\vq-screenshots";
  CreateDirectoryW(folder, nullptr);
  std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
  // The name of a parameterised test holds a slash, as in
  // "DrawsThePictureInItsRectangle/Mode1Size50", which would count as a folder in the path.
  for (char& c : test) {
    if (c == '/') c = '_';
  }
  std::string file = std::string("background_window_") + test + "_" + name + ".png";
  return std::wstring(folder) + L"\\" + std::wstring(file.begin(), file.end());
}

class BackgroundWindowTest : public testing::Test {
protected:
  void SetUp() override { ResetStyle(); }
  // Destroys the window a test leaves open, also when an ASSERT ended it early. The style is reset
  // last, after the messages still queued have been handled.
  void TearDown() override {
    if (window_ != nullptr) DestroyWindow(window_);
    Pump();
    ResetStyle();
  }

  // Overwrites window_, so a test that shows several windows must destroy each one and clear the
  // field before the next call.
  HWND Show(bool minimized = false) {
    window_ = CreateBackgroundWindow(GetModuleHandleW(nullptr), nullptr, minimized);
    Pump();
    return window_;
  }

  // The painted client area once it is ready by the test's own measure (or after 5 s): other
  // tests' windows share the screen and may pass over it for a moment.
  Screenshot Painted(const std::function<bool(const Screenshot&)>& ready, const char* name) {
    Screenshot shot;
    // A hundred rounds with a pause of 50 ms make up the 5 s.
    for (int i = 0; i < 100; ++i) {
      // Repeated in every round, because another topmost window may have come up over this one
      // since.
      SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      // RDW_UPDATENOW has the window painted before the call returns, so the capture below does
      // not race the paint.
      RedrawWindow(window_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
      Pump();
      if (CaptureWindow(window_, shot) && ready(shot)) break;
      Sleep(50);
    }
    // The last shot is written and returned even when it never became ready. The picture then
    // shows what went wrong, and callers must check the shot again themselves.
    EXPECT_TRUE(WritePngFile(shot, ScreenshotPath(name)));
    return shot;
  }
  // Ready once the pixel at the point shows the colour.
  Screenshot Painted(int x, int y, uint32_t rgb, const char* name) {
    return Painted([=](const Screenshot& shot) { return shot.PixelAt(x, y) == rgb; }, name);
  }

  // Null when there is nothing for TearDown to destroy.
  HWND window_ = nullptr;
};

// A global, since the replaced function has no parameter through which a counter could be passed.
int gradient_calls = 0;
// Stands in for the system's gradient function: it counts the call, draws nothing and reports
// failure.
BOOL WINAPI CountedGradient(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG) {
  ++gradient_calls;
  return FALSE;
}

// Equal colours are one fill: the gradient function is not called; different ones call it.
TEST_F(BackgroundWindowTest, EqualColoursAreOneFillWithoutTheGradient) {
  struct Row {
    uint32_t bottom;
    bool gradientCalled;
  } rows[] = {{kTop, false}, {kBottom, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gradientCalled);
    Background.bottomColor.value = row.bottom;
    gradient_calls = 0;
    // Replaced before the window is shown, because the first paint already happens in Show.
    GradientFillFunction old = SetGradientFillSlot(CountedGradient);
    ASSERT_NE(Show(), nullptr);
    // Samples a sparse grid instead of every pixel, which is enough to tell a flat fill from a
    // gradient.
    auto oneColour = [](const Screenshot& shot) {
      for (int y = 0; y < shot.height; y += 37) {
        for (int x = 0; x < shot.width; x += 41) {
          if (shot.PixelAt(x, y) != Rgb(kTop)) return false;
        }
      }
      // An empty shot would pass both loops without one comparison, so a real width is required
      // too.
      return shot.width > 100;
    };
    Screenshot shot = row.gradientCalled ? Painted(0, 0, Rgb(kTop), "gradient") : Painted(oneColour, "one_colour");
    SetGradientFillSlot(old);
    EXPECT_EQ(gradient_calls > 0, row.gradientCalled);
    if (!row.gradientCalled) EXPECT_TRUE(oneColour(shot));
    // The next row needs a new window. The field is cleared so that TearDown does not destroy this
    // one a second time.
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

TEST_F(BackgroundWindowTest, GradientRunsFromTheTopColourToTheBottomColour) {
  Background.bottomColor.value = kBottom;
  ASSERT_NE(Show(), nullptr);
  Screenshot shot = Painted(0, 0, Rgb(kTop), "gradient");
  ASSERT_GT(shot.height, 100);
  // The left edge, the centre and the right edge must agree, which shows that the colour changes
  // only from top to bottom.
  for (int x : {0, shot.width / 2, shot.width - 1}) {
    EXPECT_TRUE(Near(shot.PixelAt(x, 0), Rgb(kTop), 2)) << std::hex << shot.PixelAt(x, 0);
    EXPECT_TRUE(Near(shot.PixelAt(x, shot.height - 1), Rgb(kBottom), 3)) << std::hex << shot.PixelAt(x, shot.height - 1);
  }
  // Half-way down the colour lies between the two.
  uint32_t middle = 0;
  // Averages each channel: 0x204060 and 0xE0A020 give red (32 + 224) / 2 = 128, green (64 + 160) /
  // 2 = 112 and blue (96 + 32) / 2 = 64, so 0x807040.
  for (int shift : {0, 8, 16}) middle |= uint32_t((Channel(Rgb(kTop), shift) + Channel(Rgb(kBottom), shift)) / 2) << shift;
  EXPECT_TRUE(Near(shot.PixelAt(0, shot.height / 2), middle, 4)) << std::hex << shot.PixelAt(0, shot.height / 2);
}

// The rectangle of the picture's colours in the shot; left > right when none.
RECT PictureBox(const Screenshot& shot) {
  // Starts inside out, so the first matching pixel sets all four sides and a shot without one
  // keeps left > right. Right and bottom are the last matching pixels themselves, not one past
  // them as is usual for a RECT.
  RECT box = {shot.width, shot.height, -1, -1};
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      uint32_t pixel = shot.PixelAt(x, y);
      if (pixel != Rgb(kPictureColor) && pixel != Rgb(kSecondPictureColor)) continue;
      if (x < box.left) box.left = x;
      if (y < box.top) box.top = y;
      if (x > box.right) box.right = x;
      if (y > box.bottom) box.bottom = y;
    }
  }
  return box;
}

// The mode goes into stretchMode and the size into bitmapSize, a percentage of the client area.
struct PictureRow {
  int32_t mode;
  int32_t size;
};

class BackgroundPictureTest : public BackgroundWindowTest, public testing::WithParamInterface<PictureRow> {};

// The picture is 40 x 20; the expected box comes from the client size, the size and the mode.
RECT ExpectedBox(int width, int height, const PictureRow& row) {
  // The area the picture may use. A mode that takes neither branch below fills it whole, without
  // regard to the picture's aspect.
  double w = width * row.size / 100.0, h = height * row.size / 100.0;
  double boxWidth = w, boxHeight = h;
  // The largest whole enlargement that fits. In a 1024 x 768 client at size 50 the area is 512 x
  // 384, so min(12, 19) = 12 and mode 2 draws 480 x 240.
  int multiple = int(std::fmin(std::floor(w / 40), std::floor(h / 20)));
  if (row.mode == 2 && multiple >= 1) {
    boxWidth = 40.0 * multiple;
    boxHeight = 20.0 * multiple;
  } else if (row.mode == 1 || row.mode == 2) {
    // Twice as wide as high, like the picture: mode 1 gives 512 x 256 in that same area. Mode 2
    // comes here only when the area is smaller than the picture itself.
    boxWidth = std::fmin(w, h * 2);
    boxHeight = boxWidth / 2;
  }
  double left = (width - boxWidth) / 2, top = (height - boxHeight) / 2;
  // One less on the right and at the bottom, to match the inclusive sides that PictureBox returns.
  // The 480 x 240 example becomes 272, 264, 751, 503.
  return RECT{LONG(left), LONG(top), LONG(left + boxWidth - 1), LONG(top + boxHeight - 1)};
}

TEST_P(BackgroundPictureTest, DrawsThePictureInItsRectangle) {
  const PictureRow& row = GetParam();
  MakePicture(40, 20);
  Background.stretchMode = row.mode;
  Background.bitmapSize = row.size;
  ASSERT_NE(Show(), nullptr);
  RECT client = {};
  GetClientRect(window_, &client);
  int width = client.right, height = client.bottom;
  // The pixel tested lies just right of the centre, so it belongs to the picture's right half. At
  // size 0 the fill shows there instead.
  uint32_t centre = row.size > 0 ? Rgb(kSecondPictureColor) : Rgb(kTop);
  // The pattern repeats every 40 pixels across and is the same in every row. The step of 7 shares
  // no factor with 40, so in time the samples reach every column of a tile. The size plays no
  // part: tiles are expected at 40 x 20 for 50 as for 100.
  auto tiled = [](const Screenshot& shot) {
    for (int y = 0; y < shot.height; y += 13) {
      for (int x = 0; x < shot.width; x += 7) {
        if (shot.PixelAt(x, y) != (x % 40 < 20 ? Rgb(kPictureColor) : Rgb(kSecondPictureColor))) return false;
      }
    }
    return true;
  };
  // Ready when the centre and the corners show what the mode puts there.
  auto ready = [&](const Screenshot& shot) {
    if (row.mode == 3) return tiled(shot);
    return shot.PixelAt(width / 2 + 1, height / 2) == centre && shot.PixelAt(0, 0) == Rgb(kTop) &&
           shot.PixelAt(width - 1, height - 1) == Rgb(kTop);
  };
  Screenshot shot = Painted(ready, "picture");
  ASSERT_EQ(shot.width, width);
  RECT box = PictureBox(shot);
  if (row.size == 0) {
    // PictureBox found no pixel of the picture, so its box is still inside out.
    EXPECT_GT(box.left, box.right) << "no picture at size 0";
    return;
  }
  if (row.mode == 3) {
    // Tiles from the top left corner over the whole client area, each at the picture's size.
    EXPECT_TRUE(tiled(shot));
    return;
  }
  RECT expected = ExpectedBox(width, height, row);
  // Two pixels of leeway cover the rounding of the box and of the stretched edges.
  EXPECT_NEAR(box.left, expected.left, 2);
  EXPECT_NEAR(box.top, expected.top, 2);
  EXPECT_NEAR(box.right, expected.right, 2);
  EXPECT_NEAR(box.bottom, expected.bottom, 2);
  // Outside the box the window keeps its fill.
  EXPECT_EQ(shot.PixelAt(0, 0), Rgb(kTop));
  EXPECT_EQ(shot.PixelAt(width - 1, height - 1), Rgb(kTop));
}

// Rows that are not tiled must leave the corners to the fill, as the test checks them. At size 100
// the picture's 2:1 aspect leaves bands on a client of another shape; mode 7 keeps no aspect and
// is therefore tried only at 50.
INSTANTIATE_TEST_SUITE_P(Modes, BackgroundPictureTest,
                         testing::Values(PictureRow{1, 50}, PictureRow{1, 100}, PictureRow{2, 50}, PictureRow{2, 100},
                                         PictureRow{3, 50}, PictureRow{3, 100}, PictureRow{7, 50}, PictureRow{2, 0}),
                         [](const testing::TestParamInfo<PictureRow>& info) {
                           // Test names may hold only letters, digits and underscores, which gives
                           // names such as "Mode1Size50".
                           return "Mode" + std::to_string(info.param.mode) + "Size" + std::to_string(info.param.size);
                         });

// A picture of two pixels tiles the whole window as a large one does.
TEST_F(BackgroundWindowTest, TinyPictureTilesTheWholeWindow) {
  // One pixel of each colour, so the colour changes with every column.
  MakePicture(2, 1);
  Background.stretchMode = 3;
  Background.bitmapSize = 100;
  ASSERT_NE(Show(), nullptr);
  auto tiled = [](const Screenshot& shot) {
    for (int y = 0; y < shot.height; y += 11) {
      // The step is odd, so the samples fall on even and odd columns in turn and both colours are
      // checked.
      for (int x = 0; x < shot.width; x += 7) {
        if (shot.PixelAt(x, y) != (x % 2 == 0 ? Rgb(kPictureColor) : Rgb(kSecondPictureColor))) return false;
      }
    }
    return shot.width > 100;
  };
  EXPECT_TRUE(tiled(Painted(tiled, "tiny_tiles")));
}

// Looks for the exact colour: smoothed edges of the letters do not count, but one fully covered
// pixel is enough.
bool HasTitlePixel(const Screenshot& shot) {
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.PixelAt(x, y) == Rgb(kTitleColor)) return true;
    }
  }
  return false;
}

// Position 0 draws no title, even with a display title; a NaN size is drawn at the base size.
TEST_F(BackgroundWindowTest, TitleIsDrawnOnlyAtAPosition) {
  struct Row {
    const char* name;
    uint8_t position;
    double size;
    bool drawn;
  } rows[] = {{"position0", 0, 1.0, false}, {"top_centre", 2, 1.0, true}, {"nan_size", 5, std::nan(""), true},
              {"infinite_size", 4, std::numeric_limits<double>::infinity(), true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Background.titlePosition = row.position;
    Background.titleSize = row.size;
    ASSERT_NE(Show(), nullptr);
    // Ready when the corner shows the fill and the title is drawn as expected.
    Screenshot shot = Painted(
        [&](const Screenshot& s) { return s.PixelAt(0, 0) == Rgb(kTop) && HasTitlePixel(s) == row.drawn; }, row.name);
    // Checked again, since Painted also returns a shot that never became ready. In the row without
    // a title the corner's fill is what tells a painted window from one not painted yet.
    EXPECT_EQ(HasTitlePixel(shot), row.drawn);
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

// Spaces, tabs and line ends alone count as blank, but a title with other text keeps its outer
// spaces. No window is needed here, only the style.
TEST(BackgroundStyleTitle, TheDisplayTitleUnlessBlankElseTheDefaultTitle) {
  struct Row {
    const wchar_t* display;
    const wchar_t* expected;
  } rows[] = {{L"Shown", L"Shown"}, {L"", L"Default"}, {L" \t\r\n", L"Default"}, {L" x ", L" x "}};
  for (const Row& row : rows) {
    Background.displayTitle = String(row.display);
    Background.defaultTitle = String(L"Default");
    EXPECT_STREQ(Background.TitleText().TextW(), row.expected) << row.display;
  }
  // This test does not use the fixture, so nothing else would put the shared style back.
  ResetStyle();
}

// The second line has its own position, text and colour.
TEST_F(BackgroundWindowTest, SecondLineIsDrawnAtItsPosition) {
  // The title stays at position 0 and is not drawn, so any pixel of its colour found below comes
  // from the second line.
  Background.copyrightPos = 6;
  Background.copyrightText = String(L"Vexamo second line");
  Background.copyrightColor.value = kTitleColor;
  ASSERT_NE(Show(), nullptr);
  Screenshot shot = Painted([](const Screenshot& s) { return HasTitlePixel(s); }, "second_line");
  EXPECT_TRUE(HasTitlePixel(shot));
}

TEST_F(BackgroundWindowTest, MinimisedWithMinElseOverTheScreenOrTheWorkArea) {
  struct Row {
    const char* name;
    bool minimized;
    uint8_t fullScreen;
  } rows[] = {{"MIN", true, 1}, {"full screen", false, 1}, {"work area", false, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Background.fullScreen = row.fullScreen;
    ASSERT_NE(Show(row.minimized), nullptr);
    EXPECT_EQ(IsIconic(window_) != FALSE, row.minimized);
    // A minimised window still counts as visible, so this holds for every row.
    EXPECT_TRUE(IsWindowVisible(window_));
    // The rectangle of a minimised window says nothing about where it would stand when open, so
    // only the open ones are measured.
    if (!row.minimized) {
      RECT expected = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      // Replaces the screen's rectangle by the part of it that the taskbar leaves free.
      if (row.fullScreen == 0) SystemParametersInfoW(SPI_GETWORKAREA, 0, &expected, 0);
      RECT actual = {};
      GetWindowRect(window_, &actual);
      EXPECT_TRUE(EqualRect(&actual, &expected)) << actual.left << "," << actual.top << "," << actual.right << ","
                                                  << actual.bottom;
      EXPECT_EQ(GetForegroundWindow(), window_);
    }
    wchar_t title[64] = {};
    GetWindowTextW(window_, title, 64);
    EXPECT_STREQ(title, L"Vexamo Background");
    wchar_t kind[64] = {};
    GetClassNameW(window_, kind, 64);
    EXPECT_STREQ(kind, kBackgroundClassName);
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

// The fit's seam: a text as wide as its font's height times the factor below.
int width_per_height = 0;
// Set by the measuring function below, so a test can tell whether the fit measured at all.
bool measured = false;
// Takes the height from the font now selected into the DC, so the fit must select each font it
// tries before it measures. lfHeight may be negative, hence the absolute value: -48 with a factor
// of 20 gives a text 960 wide and 48 high.
Size MeasureByHeight(HDC dc, const wchar_t*, int) {
  measured = true;
  LOGFONTW font = {};
  GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
  return Size{int32_t(std::abs(font.lfHeight) * width_per_height), int32_t(std::abs(font.lfHeight))};
}

constexpr int kFitClientWidth = 1000;
constexpr int kFitMargin = 5;

// The test's own statement of when a title fits: text, shadow and margin together must stay below
// the client width. At 96 dots per inch and a factor of 20, 37 points are 49 pixels and 980 + 0 +
// 5 fits in 1000, while 38 points are 50 pixels and 1005 does not.
bool Fits(HDC dc, double points, int shadow) {
  int height = int(GetDeviceCaps(dc, LOGPIXELSY) * points / 72.0);
  return int64_t{height} * width_per_height + int64_t{height} * shadow / 1300 + kFitMargin < kFitClientWidth;
}

TEST(BackgroundTitleFit, StartsAtMostAtItsLimitAndEndsAtTheSmallestSize) {
  // A factor of 1 fits at once, so those rows keep the points they start with, and a text without
  // width stays at the upper limit. The text that never fits ends at the smallest size. A fit that
  // starts there has nothing smaller to try and need not measure.
  struct Row {
    const char* name;
    double given;  // the points the fit is asked for
    int widthPerHeight;
    double points;  // expected when known, else 0: the largest size that fits
    bool measures;
  } rows[] = {
      {"NaN factor", kTitlePoints * TitleSizeFactor(std::nan("")), 1, kTitlePoints, true},
      {"1e300 factor", kTitlePoints * TitleSizeFactor(1e300), 20, 0, true},
      {"infinite factor", kTitlePoints * TitleSizeFactor(-std::numeric_limits<double>::infinity()), 1, kTitlePoints,
       true},
      {"NaN points", std::nan(""), 0, kMaxTitlePoints, true},
      {"never fits", kTitlePoints, 100000, kMinTitlePoints, true},
      {"6 points", kMinTitlePoints, 100000, kMinTitlePoints, false},
  };
  HDC dc = GetDC(nullptr);
  // Returns the measuring function in use before, which is put back after the rows.
  TitleMeasure old = SetTitleMeasure(MeasureByHeight);
  String text(L"Vexamo");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    width_per_height = row.widthPerHeight;
    // Cleared for each row, or a row that must not measure would see the mark of an earlier one.
    measured = false;
    TitleFont fit = FitBackgroundTitle(dc, text, "Arial", row.given, kFitClientWidth, kFitMargin, 1);
    EXPECT_NE(fit.font, nullptr);
    EXPECT_EQ(measured, row.measures);
    if (row.points > 0) {
      EXPECT_DOUBLE_EQ(fit.points, row.points);
    } else {
      // Down from the limit in whole points: the first size that fits.
      EXPECT_EQ(fit.points, std::floor(fit.points));
      // The size asked for is far above the limit, so ending below it shows that the fit really
      // stepped down.
      EXPECT_LT(fit.points, kMaxTitlePoints);
      EXPECT_TRUE(Fits(dc, fit.points, 1));
      // One point more is already too wide, so the size found is the largest that fits.
      EXPECT_FALSE(Fits(dc, fit.points + 1, 1));
    }
    // The height in pixels is cut down, not rounded: at 96 dots per inch 37 points are 49.33
    // pixels, so 49.
    EXPECT_EQ(fit.height, int(GetDeviceCaps(dc, LOGPIXELSY) * fit.points / 72.0));
    // The caller owns the font the fit returns.
    DeleteObject(fit.font);
  }
  SetTitleMeasure(old);
  ReleaseDC(nullptr, dc);
}

// Only values that are not finite become 1. A huge finite factor passes unchanged, as the fit is
// what limits the size.
TEST(BackgroundTitleFit, SizeFactorsOutsideTheNumbersCountAsOne) {
  EXPECT_EQ(TitleSizeFactor(std::nan("")), 1.0);
  EXPECT_EQ(TitleSizeFactor(std::numeric_limits<double>::infinity()), 1.0);
  EXPECT_EQ(TitleSizeFactor(-std::numeric_limits<double>::infinity()), 1.0);
  EXPECT_EQ(TitleSizeFactor(1e300), 1e300);
  EXPECT_EQ(TitleSizeFactor(2.5), 2.5);
}

// A .bmp file of a 2 x 1 picture at 24 bits: 14 + 40 + 8 bytes.
std::string BmpFile() {
  // All zero at first, so the header fields not set below read as 0. The row's two pixels take 6
  // bytes and are padded to 8, as .bmp rows end on a multiple of four.
  std::string file(62, '\0');
  auto put32 = [&file](int at, uint32_t value) {
    // Lowest byte first, as the format stores its numbers: 62 becomes 3E 00 00 00.
    for (int i = 0; i < 4; ++i) file[at + i] = char(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  // In order: the size of the file, the offset of the pixels (14 + 40), the size of the picture
  // header, the width and the height. The planes and the bits per pixel follow as single low
  // bytes.
  put32(2, 62);
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 1);
  file[26] = 1;
  file[28] = 24;
  // A pixel is stored as blue, green, red. Byte 54 is thus the first pixel's blue, and byte 59 =
  // 54 + 3 + 2 the second one's red.
  file[54] = char(0xFF);  // first pixel blue
  file[59] = char(0xFF);  // second pixel red
  return file;
}

TEST(BackgroundPicture, FileHeaderIsCheckedBeforeThePicture) {
  struct Row {
    const char* name;
    int at;        // byte to change, -1 none
    char value;
    int length;    // the file cut to this length, -1 whole
    bool loads;
  } rows[] = {
      {"whole file", -1, 0, -1, true},
      {"no BM", 1, 'X', -1, false},
      {"size past the bytes", 2, 63, -1, false},
      {"size of the header only", 2, 14, -1, false},
      {"shorter than the header", -1, 0, 10, false},
      {"empty", -1, 0, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string file = BmpFile();
    // Offset 2 is the low byte of the file size in the header: 63 claims one byte more than there
    // is, and 14 leaves no room for a picture.
    if (row.at >= 0) file[row.at] = row.value;
    if (row.length >= 0) file.resize(row.length);
    Bitmap picture;
    EXPECT_EQ(LoadBmpFileImage(String(file.data(), int(file.size())), picture), row.loads);
    // A refused file must leave the picture empty, not half loaded.
    EXPECT_EQ(picture.IsEmpty(), !row.loads);
    if (row.loads) {
      // The colours come back with red in the low byte, so blue reads 0xFF0000 and red 0x0000FF.
      EXPECT_EQ(picture.GetPixelColor(0, 0), 0xFF0000);
      EXPECT_EQ(picture.GetPixelColor(1, 0), 0x0000FF);
    }
  }
}

}  // namespace
