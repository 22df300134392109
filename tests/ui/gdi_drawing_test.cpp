// Fills, frames, text measuring, gradient bands with and without GradientFill, tiled stretching and DIB helpers.
#include "ui/gdi_drawing.h"

#include "core/color.h"
#include "tests/ui/dib_surface.h"
#include "ui/gdi_holders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Colours are in COLORREF order, with red in the lowest byte and blue in the third.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kWhite = 0xFFFFFF;

// Rectangles here include their right and bottom edges: 2 to 4 is three pixels wide, and a height
// of 100 runs from 0 to 99.
Rect MakeRect(int l, int t, int r, int b) {
  Rect rect;
  rect.Set(l, t, r, b);
  return rect;
}

// Empties the GradientFill slot for the test's life, so the bands are drawn.
class NoGradientFill {
public:
  // The setter returns the function it replaces, and the destructor puts that back even when a
  // failed ASSERT leaves the test early.
  NoGradientFill() : old_(SetGradientFillSlot(nullptr)) {}
  ~NoGradientFill() { SetGradientFillSlot(old_); }

private:
  GradientFillFunction old_;
};

TEST(FillRectColor, FillsWithTheLowColourBits) {
  // The top byte takes no part in the fill: 0x01000000 and 0xFF000000 added to a colour paint the
  // same plain colour, and all ones paint white.
  struct Row {
    uint32_t color;
    uint32_t painted;
  } rows[] = {{kRed, kRed}, {0x01000000 | kGreen, kGreen}, {0xFF000000 | kBlue, kBlue}, {0xFFFFFFFF, kWhite}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    DibSurface surface(8, 8, 0x123456);
    ASSERT_TRUE(FillRectColor(surface.Dc(), MakeRect(2, 2, 4, 5), rows[i].color)) << i;
    EXPECT_EQ(surface.Color(2, 2), rows[i].painted) << i;
    // The corner (4, 5) belongs to the rectangle; the two pixels checked next lie one step beyond
    // its right and bottom edges and keep the background.
    EXPECT_EQ(surface.Color(4, 5), rows[i].painted) << i;
    EXPECT_EQ(surface.Color(5, 5), 0x123456u) << i;
    EXPECT_EQ(surface.Color(4, 6), 0x123456u) << i;
  }
}

TEST(FillRectColor, LeavesAnInvertedRectangleAndANullContextAlone) {
  DibSurface surface(8, 8, 0x123456);
  // With inclusive edges, a right edge one less than the left is a width of zero, the nearest case
  // to a valid rectangle. The next line does the same for the height.
  EXPECT_FALSE(FillRectColor(surface.Dc(), MakeRect(4, 2, 3, 5), kRed));
  EXPECT_FALSE(FillRectColor(surface.Dc(), MakeRect(2, 5, 4, 4), kRed));
  EXPECT_FALSE(FillRectColor(nullptr, MakeRect(2, 2, 4, 4), kRed));
  EXPECT_EQ(surface.Color(3, 3), 0x123456u);
}

// A wide pen is centred on its line, so the outline moves inwards to keep the paint inside. Width
// 3 moves every side by one. Width 4 moves left and top by two but right and bottom by one, since
// an even pen covers one pixel more before its line than after it: an outline at 12 paints 10 to
// 13, one at 29 paints 27 to 30.
TEST(DrawThickFrame, InsetsTheOutlineByHalfTheWidth) {
  struct Row {
    int width;
    Rect outline;
  } rows[] = {{0, MakeRect(10, 20, 30, 40)},
              {1, MakeRect(10, 20, 30, 40)},
              {3, MakeRect(11, 21, 29, 39)},
              {4, MakeRect(12, 22, 29, 39)}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    Rect outline = ThickFrameOutline(MakeRect(10, 20, 30, 40), rows[i].width);
    EXPECT_EQ(outline.left, rows[i].outline.left) << i;
    EXPECT_EQ(outline.top, rows[i].outline.top) << i;
    EXPECT_EQ(outline.right, rows[i].outline.right) << i;
    EXPECT_EQ(outline.bottom, rows[i].outline.bottom) << i;
  }
}

TEST(DrawThickFrame, PaintsInsideTheRectangleOnly) {
  // An odd and an even width, because only the even one needs different insets on opposite sides.
  for (int width : {3, 4}) {
    DibSurface surface(40, 40, kWhite);
    // The pen's width has to equal the width passed to DrawThickFrame, which the inset is worked
    // out from.
    GdiObjectHolder pen(CreatePen(PS_SOLID, width, kRed), true);
    ASSERT_TRUE(DrawThickFrame(surface.Dc(), MakeRect(5, 5, 30, 30), static_cast<HPEN>(pen.Get()), width));
    // The middle of each side: painted from the rectangle's edge inwards, nothing outside it.
    EXPECT_EQ(surface.Color(5, 18), kRed) << width;
    EXPECT_EQ(surface.Color(30, 18), kRed) << width;
    EXPECT_EQ(surface.Color(18, 5), kRed) << width;
    EXPECT_EQ(surface.Color(18, 30), kRed) << width;
    EXPECT_EQ(surface.Color(4, 18), kWhite) << width;
    EXPECT_EQ(surface.Color(31, 18), kWhite) << width;
    EXPECT_EQ(surface.Color(18, 4), kWhite) << width;
    EXPECT_EQ(surface.Color(18, 31), kWhite) << width;
    // The centre stays white: the frame must not be filled.
    EXPECT_EQ(surface.Color(18, 18), kWhite) << width;
  }
}

// Bands grow from one row to two between heights 447 and 448, and stay at three even for 5000. The
// count rounds up, so the last band may be short: 1000 rows give 333 bands of three and one of a
// single row, 5000 give 1666 of three and one of two.
TEST(GradientBands, SplitsTheHeightIntoBandsOfOneToThreeRows) {
  struct Row {
    int height;
    int bandHeight;
    int bands;
  } rows[] = {{1, 1, 1}, {100, 1, 100}, {447, 1, 447}, {448, 2, 224}, {1000, 3, 334}, {5000, 3, 1667}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    Rect r = MakeRect(3, 7, 12, 7 + rows[i].height - 1);
    GradientBands bands(r, 0x10C8F0, 0x302010);
    EXPECT_EQ(bands.BandHeight(), rows[i].bandHeight) << i;
    EXPECT_EQ(bands.BandCount(), rows[i].bands) << i;
    Rect band;
    uint32_t color = 0;
    int n = 0;
    // Each band must start right below the one before it, which rules out gaps and overlaps.
    int nextTop = r.top;
    while (bands.Next(band, color)) {
      EXPECT_EQ(band.top, nextTop) << i << " band " << n;
      EXPECT_EQ(band.left, 3) << i;
      EXPECT_EQ(band.right, 12) << i;
      nextTop = band.bottom + 1;
      n++;
    }
    EXPECT_EQ(n, rows[i].bands) << i;
    // Band and colour are read after Next has returned false, so that last call must leave the
    // values of the final band in place. The short last band is cut at the rectangle's bottom, and
    // its colour is the bottom colour without rounding loss.
    EXPECT_EQ(band.bottom, r.bottom) << i;
    EXPECT_EQ(color, 0x302010u) << i;
  }
}

// The first of 100 bands is already one hundredth of the way down: red 200 - 2 = 198, green 100 -
// 1 = 99, blue 0 + 1 = 1. Counting from one is what lets the last band reach the bottom colour
// exactly.
TEST(GradientBands, StartsOneStepBelowTheTopColour) {
  GradientBands bands(MakeRect(0, 0, 0, 99), MakeColor(200, 100, 0), MakeColor(0, 0, 100));
  Rect band;
  uint32_t color = 0;
  ASSERT_TRUE(bands.Next(band, color));
  EXPECT_EQ(color, MakeColor(198, 99, 1));
}

// The painted rows against the bands' own colours, and the last row the bottom colour exactly.
void ExpectBandsPainted(int height) {
  // Has to be alive while FillVerticalGradient runs, or the system's GradientFill would draw
  // instead of the bands.
  NoGradientFill banded;
  DibSurface surface(4, height, kWhite);
  ASSERT_TRUE(surface.IsReady());
  Rect r = MakeRect(0, 0, 3, height - 1);
  uint32_t top = MakeColor(250, 20, 130), bottom = MakeColor(10, 240, 60);
  ASSERT_TRUE(FillVerticalGradient(surface.Dc(), r, top, bottom));
  // A second walk over the same rectangle and colours supplies the expected rows, so the painting
  // is held to the class tested above.
  GradientBands bands(r, top, bottom);
  Rect band;
  uint32_t color = 0;
  int drawn = 0;
  while (bands.Next(band, color)) {
    for (int y = band.top; y <= band.bottom; y++) ASSERT_EQ(surface.Color(2, y), color) << height << " row " << y;
    drawn++;
  }
  // Fits only the heights 100 and 1000; a further height needs its own count here.
  EXPECT_EQ(drawn, height == 100 ? 100 : 334);
  EXPECT_EQ(surface.Color(0, height - 1), bottom);
  EXPECT_EQ(surface.Color(3, height - 1), bottom);
}

TEST(FillVerticalGradient, WithoutGradientFillDrawsOneHundredBandsOfOneRow) { ExpectBandsPainted(100); }

TEST(FillVerticalGradient, WithoutGradientFillDrawsThreeHundredThirtyFourBandsOfThreeRows) { ExpectBandsPainted(1000); }

// The default values matter: assigning a fresh GradientCall clears the record, and fields that the
// recorder skips stay zero.
struct GradientCall {
  int calls = 0;
  TRIVERTEX vertices[2] = {};
  ULONG vertexCount = 0;
  GRADIENT_RECT rect = {};
  ULONG mode = 0;
};
// Global because GradientFill's signature has no room for a pointer of the test's own.
GradientCall gradient_call;

// Copies the vertices and the mesh because they belong to the caller and may be gone after the
// call. The counts are checked first, so an unexpected number is recorded without reading past the
// arrays. TRUE reports success although nothing is drawn.
BOOL WINAPI RecordGradientFill(HDC, PTRIVERTEX vertices, ULONG count, PVOID mesh, ULONG meshCount, ULONG mode) {
  gradient_call.calls++;
  gradient_call.vertexCount = count;
  if (count == 2) memcpy(gradient_call.vertices, vertices, sizeof gradient_call.vertices);
  if (meshCount == 1) gradient_call.rect = *static_cast<GRADIENT_RECT*>(mesh);
  gradient_call.mode = mode;
  return TRUE;
}

TEST(FillVerticalGradient, GivesGradientFillTheCornersAndSixteenBitChannels) {
  gradient_call = GradientCall();
  GradientFillFunction old = SetGradientFillSlot(RecordGradientFill);
  DibSurface surface(4, 4, kWhite);
  // The rectangle reaches far beyond the 4 x 4 surface, which is harmless because the recorder
  // paints nothing.
  bool drawn = FillVerticalGradient(surface.Dc(), MakeRect(1, 2, 30, 40), MakeColor(0x12, 0x34, 0x56),
                                    MakeColor(0xAB, 0xCD, 0xEF));
  // Restored before the first ASSERT, since a failing one returns at once and would leave the
  // recorder in the slot for later tests.
  SetGradientFillSlot(old);
  ASSERT_TRUE(drawn);
  ASSERT_EQ(gradient_call.calls, 1);
  EXPECT_EQ(gradient_call.vertexCount, 2u);
  EXPECT_EQ(gradient_call.mode, static_cast<ULONG>(GRADIENT_FILL_RECT_V));
  const TRIVERTEX& a = gradient_call.vertices[0];
  const TRIVERTEX& b = gradient_call.vertices[1];
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(a.y, 2);
  // GradientFill leaves out the right and bottom edge, so the inclusive 30 and 40 are passed as 31
  // and 41.
  EXPECT_EQ(b.x, 31);
  EXPECT_EQ(b.y, 41);
  // Channels move to the high byte of 16 bits: 0x12 becomes 0x1200, with the low byte zero.
  EXPECT_EQ(a.Red, 0x1200);
  EXPECT_EQ(a.Green, 0x3400);
  EXPECT_EQ(a.Blue, 0x5600);
  EXPECT_EQ(a.Alpha, 0);
  EXPECT_EQ(b.Red, 0xAB00);
  EXPECT_EQ(b.Green, 0xCD00);
  EXPECT_EQ(b.Blue, 0xEF00);
  // The mesh holds indexes into the vertex array: 0 is the upper left corner and 1 the lower
  // right.
  EXPECT_EQ(gradient_call.rect.UpperLeft, 0u);
  EXPECT_EQ(gradient_call.rect.LowerRight, 1u);
}

TEST(FillVerticalGradient, WithGradientFillStartsAtTheTopColour) {
  for (int height : {100, 1000}) {
    DibSurface surface(4, height, kWhite);
    uint32_t top = MakeColor(240, 0, 0), bottom = MakeColor(0, 0, 240);
    ASSERT_TRUE(FillVerticalGradient(surface.Dc(), MakeRect(0, 0, 3, height - 1), top, bottom)) << height;
    // An exact top colour in row 0 tells the two ways of drawing apart at height 100: the bands
    // would start one step lower, near red 238.
    EXPECT_EQ(surface.Color(1, 0), top) << height;
    uint32_t last = surface.Color(1, height - 1);
    // The lower vertex lies one row past the last painted one, so the bottom colour is approached
    // but need not be reached. The margin is 240 / 50 + 1 = 5: red may be up to 5 and blue must be
    // at least 235.
    EXPECT_LE(last & 0xFF, 240u / 50 + 1) << height;
    EXPECT_GE((last >> 16) & 0xFF, 240u - 240u / 50 - 1) << height;
  }
}

TEST(FillVerticalGradient, RefusesANullContextAndAnInvertedRectangle) {
  DibSurface surface(4, 4, kWhite);
  EXPECT_FALSE(FillVerticalGradient(nullptr, MakeRect(0, 0, 3, 3), kRed, kBlue));
  EXPECT_FALSE(FillVerticalGradient(surface.Dc(), MakeRect(0, 3, 3, 2), kRed, kBlue));
  EXPECT_EQ(surface.Color(0, 0), kWhite);
}

// A carriage return with a line feed counts as one break, but two carriage returns as two. Empty
// lines have full height, and a break at the very end adds no line: "Wide line", an empty line and
// "i" make three in the last row.
TEST(MeasureText, AddsTheLinesHeightsAndTakesTheWidestLine) {
  DibSurface surface(4, 4, kWhite);
  HDC dc = surface.Dc();
  // Every size below depends on the selected font, so all measurements share this one context.
  SelectObject(dc, GetDefaultGuiFont());
  Size one = MeasureText(dc, L"Wide line", kMeasureTextLength, 0);
  Size narrow = MeasureText(dc, L"i", kMeasureTextLength, 0);
  // Without a real height and a clear difference in width, the comparisons below would pass for
  // wrong results too.
  ASSERT_GT(one.cy, 0);
  ASSERT_GT(one.cx, narrow.cx);
  struct Row {
    const wchar_t* text;
    int lines;
  } rows[] = {{L"i\r\nWide line", 2}, {L"Wide line\ni\n", 2}, {L"i\r\rWide line", 3}, {L"Wide line\r\n\r\ni\r", 3}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    Size all = MeasureText(dc, rows[i].text, kMeasureTextLength, kMeasureMultiline);
    EXPECT_EQ(all.cx, one.cx) << i;
    EXPECT_EQ(all.cy, rows[i].lines * one.cy) << i;
  }
  // The length of 1 ends the text before its break, so just the "i" is measured although the
  // string goes on.
  Size cut = MeasureText(dc, L"i\nWide line", 1, kMeasureMultiline);
  EXPECT_EQ(cut.cx, narrow.cx);
  EXPECT_EQ(cut.cy, one.cy);
  // A missing context or text gives an empty size instead of a failure.
  Size none = MeasureText(nullptr, L"x", 1, 0);
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 0);
  none = MeasureText(dc, nullptr, 1, kMeasureMultiline);
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 0);
}

// Rows 0 .. height-1 that hold a pixel other than white.
std::vector<int> InkedRows(const DibSurface& surface, int width, int height) {
  std::vector<int> rows;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      if (surface.Color(x, y) != kWhite) {
        rows.push_back(y);
        // One inked pixel is enough, so each row is listed once and in rising order; callers rely
        // on that when they take front and back as the topmost and lowest ink.
        break;
      }
    }
  }
  return rows;
}

TEST(DrawMultilineText, MovesDownALineHeightPerLineAndDrawsNoFinalBreak) {
  DibSurface surface(200, 200, kWhite);
  HDC dc = surface.Dc();
  SelectObject(dc, GetDefaultGuiFont());
  SetTextColor(dc, 0);
  // Keeps the text's background from being painted, so ink means glyph pixels.
  SetBkMode(dc, TRANSPARENT);
  int height = TextHeight(dc);
  // Glyphs must fit well inside the 50 rows given to each line, or ink from one line could reach
  // the next.
  ASSERT_LT(height, 40);
  // The lines step by the given 50, not by the font's height: the first H falls in rows 0 to 49,
  // the empty line in 50 to 99, the second H in 100 to 149, and the closing break adds nothing.
  DrawMultilineText(dc, 0, 0, 200, 50, L"H\r\n\nH\r\n", kMeasureTextLength, kTextAlignLeft);
  std::vector<int> rows = InkedRows(surface, 200, 200);
  ASSERT_FALSE(rows.empty());
  for (int y : rows) EXPECT_TRUE(y < 50 || (y >= 100 && y < 150)) << y;
  EXPECT_LT(rows.front(), 50);
  EXPECT_GE(rows.back(), 100);
}

TEST(DrawMultilineText, RightAlignsEachLineInTheWidth) {
  DibSurface surface(200, 40, kWhite);
  HDC dc = surface.Dc();
  SelectObject(dc, GetDefaultGuiFont());
  SetTextColor(dc, 0);
  SetBkMode(dc, TRANSPARENT);
  // The box starts at 10 and is 150 wide, so ink must end before column 160 and start no earlier
  // than 160 less the measured width.
  DrawMultilineText(dc, 10, 0, 150, 20, L"H", 1, kTextAlignRight);
  int width = MeasureText(dc, L"H", 1, 0).cx;
  for (int y = 0; y < 40; y++) {
    for (int x = 0; x < 200; x++) {
      if (surface.Color(x, y) != kWhite) {
        EXPECT_GE(x, 160 - width) << x;
        EXPECT_LT(x, 160) << x;
      }
    }
  }
}

TEST(TextHeight, GivesTwentyWithoutAContext) { EXPECT_EQ(TextHeight(nullptr), 20); }

// A source of 12 x 12 distinct colours in 24 bits, stored in the given row order.
struct SourcePicture {
  BITMAPINFOHEADER header = {};
  std::vector<uint8_t> pixels;

  explicit SourcePicture(bool topDown) {
    // A negative height in the header marks the rows as stored from the top down.
    InitBitmapInfoHeader(12, topDown ? -12 : 12, 24, header, 0);
    pixels.resize(static_cast<size_t>(DibImageSize(12, 12, 24)));
    for (int y = 0; y < 12; y++) {
      // Bottom-up storage turns the rows around: picture row 0 is stored as row 11.
      int stored = topDown ? y : 11 - y;
      for (int x = 0; x < 12; x++) {
        // A row takes 12 * 3 = 36 bytes, already a multiple of four, and each pixel is stored as
        // blue, green, red.
        uint8_t* p = &pixels[static_cast<size_t>(stored * DibStride(12, 24) + x * 3)];
        p[0] = static_cast<uint8_t>(x * 20);  // blue
        p[1] = static_cast<uint8_t>(y * 20);  // green
        p[2] = 0x80;                          // red
      }
    }
  }
  static uint32_t ColorAt(int x, int y) { return MakeColor(0x80, y * 20, x * 20); }
};

// Steers and counts the calls of LimitedStretch. It is global because the replaced function takes
// no pointer of the test's own.
struct StretchSeam {
  int calls = 0;
  int largestArea = 0;  // destinations larger than this run out of memory
  DWORD error = ERROR_NOT_ENOUGH_MEMORY;
};
StretchSeam stretch_seam;
StretchDibitsFunction real_stretch = nullptr;

// Stands in for StretchDIBits and pretends to lack memory for large areas. A failure needs both
// the zero return and the last error, since the error decides whether tiling is tried. Smaller
// areas go to the real function, which SetUp must have stored first.
int WINAPI LimitedStretch(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                          const BITMAPINFO* info, UINT usage, DWORD rop) {
  stretch_seam.calls++;
  if (w * h > stretch_seam.largestArea) {
    SetLastError(stretch_seam.error);
    return 0;
  }
  return real_stretch(dc, x, y, w, h, sx, sy, sw, sh, bits, info, usage, rop);
}

class StretchDibTiledTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The counters are cleared before the hook goes in; the setter hands back the function used so
    // far, which LimitedStretch forwards to.
    stretch_seam = StretchSeam();
    real_stretch = SetStretchDibitsFunction(LimitedStretch);
  }
  // Runs after a failed ASSERT as well, so the limiting hook never outlasts its test.
  void TearDown() override { SetStretchDibitsFunction(nullptr); }
};

// The sides of the tiles go 12, 6, 3, 2. A failed tile abandons its grid and the next finer one
// starts over from the first tile. With a limit of 9, the whole picture (144) and one 6 x 6 tile
// (36) fail, then 16 tiles of 3 x 3 succeed: 18 calls. After 2 x 2 tiles fail it gives up. An
// error other than lack of memory ends it after one call.
TEST_F(StretchDibTiledTest, FallsBackToTilesOnlyWhenMemoryRunsOut) {
  struct Row {
    int largestArea;
    DWORD error;
    bool drawn;
    int calls;
  } rows[] = {
      {144, ERROR_NOT_ENOUGH_MEMORY, true, 1},             // the whole picture at once
      {36, ERROR_NOT_ENOUGH_MEMORY, true, 1 + 4},          // 2 x 2 tiles of 6 x 6
      {9, ERROR_NOT_ENOUGH_MEMORY, true, 1 + 1 + 16},      // the first 2 x 2 tile fails, then 4 x 4
      {4, ERROR_NOT_ENOUGH_MEMORY, true, 1 + 1 + 1 + 36},  // 6 x 6 tiles of 2 x 2
      {1, ERROR_NOT_ENOUGH_MEMORY, false, 1 + 1 + 1 + 1},
      {36, ERROR_INVALID_PARAMETER, false, 1},
  };
  for (bool topDown : {false, true}) {
    SourcePicture source(topDown);
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
      stretch_seam.calls = 0;
      stretch_seam.largestArea = rows[i].largestArea;
      stretch_seam.error = rows[i].error;
      // A new white surface for each row, so pixels of an earlier drawing cannot hide a tile that
      // is missing.
      DibSurface surface(12, 12, kWhite);
      bool drawn = StretchDibTiled(surface.Dc(), source.pixels.data(), reinterpret_cast<BITMAPINFO*>(&source.header),
                                   MakeRect(0, 0, 11, 11), MakeRect(0, 0, 11, 11), SRCCOPY);
      EXPECT_EQ(drawn, rows[i].drawn) << i << " top-down " << topDown;
      EXPECT_EQ(stretch_seam.calls, rows[i].calls) << i << " top-down " << topDown;
      // Wine takes the source rows of a top-down picture's tiles from no one consistent end:
      // only its whole picture is compared.
      if (!rows[i].drawn || (topDown && rows[i].calls > 1)) continue;
      for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 12; x++)
          ASSERT_EQ(surface.Color(x, y), SourcePicture::ColorAt(x, y))
              << i << " top-down " << topDown << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(StretchDibTiledTest, RefusesANullContextAndAnEmptyDestination) {
  SourcePicture source(false);
  const BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(&source.header);
  DibSurface surface(12, 12, kWhite);
  // Well above the 144 pixels of the picture, so the hook would let a valid call through; a count
  // of zero then proves that each refusal came before any stretching.
  stretch_seam.largestArea = 1000;
  EXPECT_FALSE(
      StretchDibTiled(nullptr, source.pixels.data(), info, MakeRect(0, 0, 11, 11), MakeRect(0, 0, 11, 11), SRCCOPY));
  EXPECT_FALSE(StretchDibTiled(surface.Dc(), source.pixels.data(), info, MakeRect(5, 0, 4, 11), MakeRect(0, 0, 11, 11),
                               SRCCOPY));
  // The inclusive width is 2^32, which wraps to zero in 32 bits, so it has to be refused and not
  // computed as an int.
  EXPECT_FALSE(StretchDibTiled(surface.Dc(), source.pixels.data(), info, MakeRect(INT32_MIN, 0, INT32_MAX, 11),
                               MakeRect(0, 0, 11, 11), SRCCOPY));
  EXPECT_EQ(stretch_seam.calls, 0);
}

// Rows are padded to four bytes: 33 pixels of one bit need 5 bytes and take 8, and 3 pixels of 24
// bits need 9 and take 12. The size uses the height without its sign, so -5 gives 60. The last
// size is 2^34, too large for 32 bits.
TEST(DibHelpers, StrideAndImageSize) {
  struct Row {
    int width, height, depth, stride;
    int64_t size;
  } rows[] = {{1, 1, 1, 4, 4},  {33, 2, 1, 8, 16}, {3, -5, 24, 12, 60},
              {5, 2, 4, 4, 8},  {7, 3, 2, 4, 12},  {2, 2, 16, 4, 8},
              {3, 1, 16, 8, 8}, {1, 1, 32, 4, 4},  {65536, 65536, 32, 262144, int64_t{262144} * 65536}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    EXPECT_EQ(DibStride(rows[i].width, rows[i].depth), rows[i].stride) << i;
    EXPECT_EQ(DibImageSize(rows[i].width, rows[i].height, rows[i].depth), rows[i].size) << i;
  }
}

TEST(DibHelpers, HeaderAndSectionWithPixels) {
  BITMAPINFOHEADER header;
  // Filled with junk first, so a field that InitBitmapInfoHeader forgets to set would not pass as
  // zero.
  memset(&header, 0xbd, sizeof header);
  InitBitmapInfoHeader(3, -2, 24, header, 0);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 3);
  EXPECT_EQ(header.biHeight, -2);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
  // A size argument of zero is worked out from the picture: a stride of 12 times 2 rows. The
  // second call shows that any other value, here 99, is stored as given.
  EXPECT_EQ(header.biSizeImage, 24u);
  EXPECT_EQ(header.biClrUsed, 0u);
  InitBitmapInfoHeader(3, 2, 24, header, 99);
  EXPECT_EQ(header.biSizeImage, 99u);

  uint8_t pixels[16];
  // Sixteen different byte values, 1 to 106, so that swapped or missing bytes are noticed.
  for (int i = 0; i < 16; i++) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
  GdiObjectHolder section(CreateDibSectionWithPixels(2, 2, 32, pixels), true);
  ASSERT_FALSE(section.IsEmpty());
  DIBSECTION info = {};
  // The full DIBSECTION size comes back only for a DIB section, not for an ordinary bitmap, and
  // bmBits then points at its pixels.
  ASSERT_EQ(GetObjectW(section.Get(), sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(memcmp(info.dsBm.bmBits, pixels, 16), 0);
  GdiObjectHolder eight(CreateDibSectionWithPixels(4, 4, 8, nullptr), true);
  EXPECT_FALSE(eight.IsEmpty());
  EXPECT_EQ(CreateDibSectionWithPixels(0, 4, 8, nullptr), nullptr);
  // 2^20 pixels of four bytes by 2^12 rows is 2^34 bytes; the call must answer with null.
  EXPECT_EQ(CreateDibSectionWithPixels(1 << 20, 1 << 12, 32, nullptr), nullptr);
}

TEST(GdiObjectHolder, DeletesOnlyWhatItOwns) {
  HBRUSH owned = CreateSolidBrush(kRed);
  {
    GdiObjectHolder holder(owned, true);
    // Stock objects belong to the system, so the holder is told not to own this one.
    GdiObjectHolder stock(GetStockObject(BLACK_BRUSH), false);
    // A marker that Release must leave in place, so cleaning up cannot overwrite the error of an
    // earlier call.
    SetLastError(0xdeadbeef);
    holder.Release();
    EXPECT_EQ(GetLastError(), 0xdeadbeefu);
    EXPECT_TRUE(holder.IsEmpty());
    // Release empties the holder but keeps its ownership flag, so being empty and being owned are
    // separate states.
    EXPECT_TRUE(holder.Owned());
  }
  EXPECT_EQ(GetObjectType(owned), 0u);
  EXPECT_NE(GetObjectType(GetStockObject(BLACK_BRUSH)), 0u);
}

TEST(DeviceContextWrappers, TolerateNullHandles) {
  EXPECT_EQ(SelectObjectSafe(nullptr, GetWhiteBrush()), nullptr);
  EXPECT_FALSE(DeleteObjectSafe(nullptr));
  EXPECT_FALSE(DeleteDcSafe(nullptr));
  // This call and SetStretchQuality below give nothing to check; getting past them with a null
  // handle is the test.
  ReleaseScreenDc(nullptr);
  EXPECT_EQ(SetDcTextColor(nullptr, kRed), CLR_INVALID);
  EXPECT_FALSE(SetBkTransparent(nullptr, true));
  SetStretchQuality(nullptr, false);
  DibSurface surface(2, 2, kWhite);
  SetBkMode(surface.Dc(), OPAQUE);
  // The result tells whether the background was transparent before the call. Opaque at first gives
  // false; the second call gives true and puts opaque back, so a caller can restore the mode by
  // passing the earlier result.
  EXPECT_FALSE(SetBkTransparent(surface.Dc(), true));
  EXPECT_TRUE(SetBkTransparent(surface.Dc(), false));
  EXPECT_EQ(GetBkMode(surface.Dc()), OPAQUE);
}

}  // namespace
