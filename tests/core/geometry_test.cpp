// Rectangles, colours and the arithmetic helpers of the layout code.
#include "core/geometry.h"

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/arithmetic.h"
#include "core/color.h"
#include "tests/support/child_process.h"

namespace {

using Edges = std::array<int32_t, 4>;

// Turns a rectangle into an array in the order left, top, right, bottom, so that one comparison
// covers the four edges and a failure prints them together.
Edges Of(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

Rect Make(Edges e) {
  Rect r;
  r.Set(e[0], e[1], e[2], e[3]);
  return r;
}

// Right and bottom edges are inclusive: {0, 0, 9, 9} is 10 by 10. Rounding differs between
// operations: SetWidthCentred(4) halves the free room, (10 - 4) / 2 = 3, giving 3..6, while
// CentreSize starts from the midpoint 9 / 2 = 4 and subtracts 2, giving 2..5.
TEST(Rect, LayoutOperations) {
  // 100 by 100 with inclusive edges. A 10 wide rectangle has 90 free, so centring puts its left
  // edge at 100 + 45 = 145.
  const Rect outer = Make({100, 200, 199, 299});
  struct Row {
    Edges start;
    // A std::function rather than a plain function pointer, because the AlignIn rows capture the
    // outer rectangle.
    std::function<void(Rect&)> op;
    // Edge cases among the results: deflating by more than half collapses an axis to its midpoint
    // (0..9 by 6 gives 4..4), FitSize enlarges by a whole factor (30 by 20 in 100 by 50 becomes 60
    // by 40, not 75 by 50), and an empty size or an inverted rectangle leaves the edges as they
    // were.
    Edges expected;
  } rows[] = {
      {{0, 0, 9, 9}, [](Rect& r) { r.SetWidthCentred(4); }, {3, 0, 6, 9}},
      {{0, 0, 9, 9}, [](Rect& r) { r.SetHeightCentred(4); }, {0, 3, 9, 6}},
      {{0, 0, 9, 9}, [](Rect& r) { r.CentreSize(Size{4, 4}); }, {2, 2, 5, 5}},
      {{0, 0, 9, 9}, [](Rect& r) { r.CentreOn(Point{20, 30}); }, {15, 25, 24, 34}},
      {{0, 0, 9, 9}, [](Rect& r) { r.Offset(2, -3); }, {2, -3, 11, 6}},
      {{0, 0, 9, 9}, [](Rect& r) { r.OffsetBack(Point{2, -3}); }, {-2, 3, 7, 12}},
      {{5, 6, 9, 9}, [](Rect& r) { EXPECT_EQ(5, r.SetLeftKeepWidth(0)); }, {0, 6, 4, 9}},
      {{5, 6, 9, 9}, [](Rect& r) { EXPECT_EQ(6, r.SetTopKeepHeight(0)); }, {5, 0, 9, 3}},
      {{5, 6, 9, 9}, [](Rect& r) { r.SetRightKeepWidth(20); }, {16, 6, 20, 9}},
      {{5, 6, 9, 9}, [](Rect& r) { r.SetBottomKeepHeight(20); }, {5, 17, 9, 20}},
      {{0, 0, 9, 9}, [](Rect& r) { r.DeflateX(6); }, {4, 0, 4, 9}},
      {{0, 0, 9, 9}, [](Rect& r) { r.DeflateY(2); }, {0, 2, 9, 7}},
      {{0, 0, 9, 9}, [](Rect& r) { r.Deflate(1, 7); }, {1, 4, 8, 4}},
      {{0, 0, 9, 9}, [](Rect& r) { r.ClipTo(Make({5, -5, 20, 3})); }, {5, 0, 9, 3}},
      {{0, 0, 99, 49}, [](Rect& r) { r.FitSize(Size{30, 20}); }, {19, 4, 78, 43}},
      {{0, 0, 99, 49}, [](Rect& r) { r.FitSize(Size{200, 20}); }, {0, 20, 99, 29}},
      {{0, 0, 99, 49}, [](Rect& r) { r.FitSize(Size{0, 20}); }, {0, 0, 99, 49}},
      {{0, 0, 99, 49}, [](Rect& r) { r.FitAspect(Size{1, 1}); }, {25, 0, 74, 49}},
      {{9, 0, 0, 49}, [](Rect& r) { r.FitAspect(Size{1, 1}); }, {9, 0, 0, 49}},
      {{0, 0, 9, 9}, [](Rect& r) { r.ScaleAboutCentre(0.5); }, {2, 2, 6, 6}},
      {{0, 0, 9, 9}, [](Rect& r) { r.Clear(); }, {0, 0, 0, 0}},
      // Centring adds half the free room to the outer edge (not half of their sum).
      {{0, 0, 9, 9}, [&outer](Rect& r) { r.AlignIn(outer, kAlignCentre | kAlignMiddle); }, {145, 245, 154, 254}},
      {{0, 0, 9, 9}, [&outer](Rect& r) { r.AlignIn(outer, kAlignLeft | kAlignBottom); }, {100, 290, 109, 299}},
      {{0, 0, 9, 9}, [&outer](Rect& r) { r.AlignIn(outer, kAlignRight | kAlignTop); }, {190, 200, 199, 209}},
      {{0, 0, 9, 9}, [&outer](Rect& r) { r.AlignIn(outer, 0); }, {0, 0, 9, 9}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Rect r = Make(rows[i].start);
    rows[i].op(r);
    EXPECT_EQ(rows[i].expected, Of(r)) << "row " << i;
  }
}

TEST(Rect, SizesAndAreas) {
  Rect r = Make({0, 0, 9, 9});
  EXPECT_EQ(10, r.Width());
  EXPECT_EQ(10, r.Height());
  // Shared area counts inclusive cells: 0..9 and 5..20 share 5..9 on both axes, so 5 x 5 = 25. A
  // neighbour starting at 10 shares nothing, and a rectangle with equal edges still covers one
  // cell.
  struct Row {
    Edges other;
    int32_t area;
  } rows[] = {
      {{5, 5, 20, 20}, 25}, {{10, 0, 20, 9}, 0}, {{0, 10, 9, 20}, 0}, {{-5, -5, 30, 30}, 100}, {{3, 3, 3, 3}, 1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].area, r.IntersectArea(Make(rows[i].other))) << "row " << i;
  }
  // Each side is 2^32 - 1 long, more than an int32_t holds, so the area must be worked out in a
  // wider type and saturate at INT_MAX.
  Rect huge = Make({INT_MIN, INT_MIN, INT_MAX - 1, INT_MAX - 1});
  EXPECT_EQ(INT_MAX, huge.IntersectArea(huge));
  EXPECT_EQ(25.0, (Point{1, 2}).DistanceSquared(Point{4, -2}));
  Size s{3, -5};
  // Halves round away from zero: 4.5 becomes 5 and -7.5 becomes -8.
  s.Scale(1.5);
  EXPECT_EQ(5, s.cx);
  EXPECT_EQ(-8, s.cy);
}

// Three digits are doubled one by one (0f8 gives 00, FF, 88); other counts are read as one number,
// so 1234 is 00, 12, 34. Digits after the sixth are ignored, a non-digit ends the number, and one
// leading # is skipped, which is why ##1 has no digits and fails.
TEST(Color, ParsesHexDigits) {
  struct Row {
    const char* text;
    bool ok;
    uint32_t value;
  } rows[] = {
      {"#0f8", true, MakeColor(0, 0xFF, 0x88)},
      {"F80", true, MakeColor(255, 136, 0)},
      {"1234", true, MakeColor(0, 0x12, 0x34)},
      {"#A1B2C3", true, MakeColor(0xA1, 0xB2, 0xC3)},
      {"a1b2c3d4", true, MakeColor(0xA1, 0xB2, 0xC3)},
      {"#7g", true, MakeColor(0, 0, 7)},
      {"", false, kNoColor},
      {"#xyz", false, kNoColor},
      {"##1", false, kNoColor},
      {nullptr, false, kNoColor},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Color c;
    // Preset so that a failing parse has to write kNoColor itself rather than leave the old colour
    // standing.
    c.value = 0x123456;
    EXPECT_EQ(rows[i].ok, c.ParseHex(rows[i].text)) << "row " << i;
    EXPECT_EQ(rows[i].value, c.value) << "row " << i;
  }
}

TEST(Color, BuildsBlendsAndFormats) {
  // Red lies in the lowest byte and blue in the third, so 255, 0, 128 reads as 0x8000FF.
  EXPECT_EQ(MakeColor(255, 0, 128), 0x8000FFu);
  // Components outside 0..255 are clamped, not masked: 300 becomes 255 and -5 becomes 0.
  EXPECT_EQ(0x8000FFu, MakeColor(300, -5, 128));
  Color c;
  // Red lies halfway between 0 and 255, and 127.5 rounds up to 128.
  c.SetBlend(MakeColor(0, 100, 200), MakeColor(255, 0, 200), 0.5f);
  EXPECT_EQ(128, c.Red());
  EXPECT_EQ(50, c.Green());
  EXPECT_EQ(200, c.Blue());
  // A factor above 1 is held at 1 and yields the second colour; otherwise the components would run
  // past 255.
  c.SetBlend(MakeColor(0, 0, 0), MakeColor(255, 255, 255), 2.0f);
  EXPECT_EQ(MakeColor(255, 255, 255), c.value);
  // Five-bit components are stretched to eight bits and cut: blue 16 gives 16 x 255 / 31 = 131.6,
  // stored as 131, while red and green at 31 reach 255.
  c.SetFromRgb555(0x7C00 | 0x3E0 | 0x10);
  EXPECT_EQ(MakeColor(255, 255, 131), c.value);
  EXPECT_EQ(MakeColor(0, 0, 8), Rgb555ToColor(1));
  String hex;
  c.SetRGB(0x0A, 0xBC, 0xFF);
  // The text has red first, the reverse of the byte order in the stored value, and keeps the
  // leading zero of 0A.
  c.ToHex(hex);
  EXPECT_STREQ("0ABCFF", hex.TextA());
}

TEST(Arithmetic, DivisionAndRounding) {
  // Rounding goes towards positive infinity, so 7 / -2 = -3.5 gives -3. Division by zero yields
  // INT_MAX, and so does INT_MIN / -1, whose true quotient 2^31 does not fit.
  struct DivRow {
    int a, b, up;
  } divs[] = {
      {7, 2, 4},   {7, -2, -3}, {5, 0, INT_MAX}, {-8, 2, -4}, {-7, 2, -3},        {8, 2, 4},
      {-8, -2, 4}, {0, 3, 0},   {1, INT_MIN, 0}, {-1, INT_MIN, 1}, {INT_MIN, -1, INT_MAX},
  };
  for (size_t i = 0; i < std::size(divs); ++i) {
    EXPECT_EQ(divs[i].up, DivRoundUp(divs[i].a, divs[i].b)) << "row " << i;
  }
  // A multiple of zero or below leaves the number alone. The next multiple of 4 above INT_MAX
  // would be 2^31, so the result stays at INT_MAX.
  struct MultipleRow {
    int a, b, rounded;
  } multiples[] = {{10, 4, 12}, {8, 4, 8}, {5, 1, 5}, {5, 0, 5}, {5, -3, 5}, {INT_MAX, 4, INT_MAX}};
  for (size_t i = 0; i < std::size(multiples); ++i) {
    EXPECT_EQ(multiples[i].rounded, RoundUpToMultiple(multiples[i].a, multiples[i].b)) << "row " << i;
  }
  // Halves round away from zero, while the ceiling goes upwards (-2.5 gives -3 and -2). NaN
  // becomes 0 and values beyond int saturate, cases in which a plain cast would be undefined.
  struct RoundRow {
    double x;
    int rounded, ceiling;
  } rounds[] = {
      {2.5, 3, 3},    {-2.5, -3, -2}, {2.4, 2, 3},
      {-2.4, -2, -2}, {3.0, 3, 3},    {NAN, 0, 0},
      {1e20, INT_MAX, INT_MAX},
      {-1e20, INT_MIN, INT_MIN},
  };
  for (size_t i = 0; i < std::size(rounds); ++i) {
    EXPECT_EQ(rounds[i].rounded, RoundToInt(rounds[i].x)) << "row " << i;
    EXPECT_EQ(rounds[i].rounded, RoundToInt(static_cast<float>(rounds[i].x))) << "row " << i;
    EXPECT_EQ(rounds[i].ceiling, CeilToInt(rounds[i].x)) << "row " << i;
  }
}

TEST(Arithmetic, MinimaClampsAndSwaps) {
  int v = 12;
  Clamp(v, 0, 10);
  EXPECT_EQ(10, v);
  v = -3;
  Clamp(v, 0, 10);
  EXPECT_EQ(0, v);
  EXPECT_EQ(5, ClampInt(5, 0, 10));
  EXPECT_EQ(-1, Min(-1, 1));
  EXPECT_EQ(1, Max(-1, 1));
  EXPECT_EQ(-7, Min3(3, -7, 0));
  int a = 4;
  // The in-place forms store the result in their first argument and also return it, so both are
  // checked.
  EXPECT_EQ(2, MinInPlace(a, 2));
  EXPECT_EQ(2, a);
  EXPECT_EQ(9, MaxInPlace(a, 9));
  EXPECT_EQ(9, a);
  // Read as signed, 0xFFFFFFFF would be -1 and the two results would swap.
  EXPECT_EQ(1u, MinUnsigned(0xFFFFFFFFu, 1));
  EXPECT_EQ(0xFFFFFFFFu, MaxUnsigned(0xFFFFFFFFu, 1));
  EXPECT_EQ(-0.5, MinDouble(-0.5, 0.5));
  int64_t big = INT64_MAX;
  EXPECT_EQ(-5, Min64InPlace(big, -5));
  EXPECT_EQ(-5, big);
  EXPECT_EQ(INT64_MAX, Max64(INT64_MAX, INT64_MIN));
  EXPECT_EQ(INT64_MIN, Min64(INT64_MAX, INT64_MIN));
  int x = 1, y = 2;
  Swap(x, y);
  EXPECT_EQ(2, x);
  EXPECT_EQ(1, y);

  uint16_t u16 = 0x1234;
  SwapBytes16(u16);
  EXPECT_EQ(0x3412, u16);
  uint32_t u32 = 0x12345678;
  SwapBytes32(u32);
  EXPECT_EQ(0x78563412u, u32);
  EXPECT_EQ(0x3412, SwapBytes16Value(0x1234));
  EXPECT_EQ(0x78563412u, SwapBytes32Value(0x12345678));
  String pairs("abcde");
  // Only whole pairs are swapped; the fifth byte has no partner and stays.
  pairs.SwapBytePairs();
  EXPECT_STREQ("badce", pairs.TextA());
  EXPECT_FALSE(Failed(0));
  EXPECT_TRUE(Failed(-1));
  EXPECT_TRUE(Failed(2));
}

// The steps are differences of the running total a x k / b cut towards zero: for 10 / 3 the totals
// 3, 6, 10 give steps 3, 3, 4. The remainder is spread without drift, and a negative sign mirrors
// the sequence.
TEST(FractionStepper, StepsAddUpExactly) {
  struct Row {
    int32_t a, b;
    std::vector<int32_t> steps;
  } rows[] = {
      {10, 3, {3, 3, 4}},
      {-10, 3, {-3, -3, -4}},
      {10, -3, {-3, -3, -4}},
      {-10, -3, {3, 3, 4}},
      {2, 4, {0, 1, 0, 1}},
      {7, 7, {1, 1, 1, 1, 1, 1, 1}},
      {0, 2, {0, 0}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    FractionStepper stepper;
    stepper.Init(rows[i].a, rows[i].b);
    std::vector<int32_t> steps;
    for (size_t k = 0; k < rows[i].steps.size(); ++k) steps.push_back(stepper.Next());
    EXPECT_EQ(rows[i].steps, steps) << "row " << i;
  }
  FractionStepper wide;
  // 1000003 / 641 is 1560 with a remainder of 43, so repeating the cut quotient would end 43 short
  // of the exact sum.
  wide.Init(1000003, 641);
  int64_t sum = 0;
  for (int k = 0; k < 641; ++k) sum += wide.Next();
  EXPECT_EQ(1000003, sum);
}

TEST(FractionStepper, ZeroStepsIsAnInternalError) {
  if (InChildCase()) {
    FractionStepper stepper;
    // A zero step count has no quotient; Init treats it as a caller's mistake and ends the
    // process, so this runs in a child.
    stepper.Init(5, 0);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(kFatalExitCode, r.exitCode);
  EXPECT_EQ("Internal Fatal Error\r\nModule: vq_core\r\nLine: 37467", r.fatalText);
}

}  // namespace
