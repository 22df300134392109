// Bitmaps at every depth and row order, refused headers, .bmp files, resources, resampling and transparent drawing.
#include "ui/bitmap.h"

#include "tests/system/test_folder.h"
#include "tests/ui/dib_surface.h"
#include "ui/control_images.h"
#include "ui/gdi_holders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Colours have red in the low byte and blue in the high one, the order GDI's COLORREF uses and the
// reverse of the bytes stored in a bitmap.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// The edges are inclusive where the draw tests use them: 1, 1, 4, 4 covers four by four pixels,
// and equal left and right edges still mean one column.
Rect MakeRect(int l, int t, int r, int b) {
  Rect rect;
  rect.Set(l, t, r, b);
  return rect;
}

// Overwrites bytes in place and never grows the string, so the caller must have made it at least
// at + 4 bytes long. memcpy keeps offsets that are not multiples of four legal.
void Put32(std::string& bytes, size_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); }
void Put16(std::string& bytes, size_t at, uint16_t value) { memcpy(&bytes[at], &value, 2); }

// A 40-byte header (or headerSize bytes) followed by the rest.
std::string InfoHeader(int width, int height, int depth, uint32_t compression = BI_RGB, uint32_t colorsUsed = 0,
                       uint32_t headerSize = 40) {
  // Zero-filled, so the fields not set below read as 0. The last write ends at byte 36, so
  // headerSize must not be smaller than that.
  std::string header(headerSize, '\0');
  Put32(header, 0, headerSize);
  Put32(header, 4, static_cast<uint32_t>(width));
  // A negative height survives the cast as its two's complement: -2 is stored as 0xFFFFFFFE, which
  // marks the rows as top-down.
  Put32(header, 8, static_cast<uint32_t>(height));
  Put16(header, 12, 1);
  Put16(header, 14, static_cast<uint16_t>(depth));
  Put32(header, 16, compression);
  Put32(header, 32, colorsUsed);
  return header;
}

// Turns a colour into the three bytes a picture stores: kRed, 0x0000FF, becomes 00 00 FF, with
// blue first.
std::string Bgr(uint32_t color) {
  return std::string{static_cast<char>(color >> 16), static_cast<char>(color >> 8), static_cast<char>(color)};
}

// 2 x 2 at 24 bits: red, green on the top row; blue, white below.
std::string TwoByTwo(bool topDown) {
  // Rows are padded to a multiple of four bytes: two pixels take 6 bytes and 2 zeros make 8. Two
  // rows and the header give 40 + 16 = 56 bytes, with no slack, so cutting a single byte must make
  // the picture refused.
  std::string top = Bgr(kRed) + Bgr(kGreen) + std::string(2, '\0');
  std::string bottom = Bgr(kBlue) + Bgr(kWhite) + std::string(2, '\0');
  // A positive height means the bottom row is stored first, so the order of the two rows flips
  // together with the sign.
  return InfoHeader(2, topDown ? -2 : 2, 24) + (topDown ? top + bottom : bottom + top);
}

bool Load(Bitmap& bitmap, const std::string& dib) {
  return bitmap.LoadFromMemory(dib.data(), static_cast<int>(dib.size()));
}

// Values here are raw pixel contents, palette indexes up to 8 bits, and each fits its depth, such
// as 13 in four bits. The 32-bit one has its top bit set, so it would turn negative if it ever
// passed through a signed 32-bit integer.
TEST(BitmapPixels, EveryDepthReadsBackWhatWasWritten) {
  struct Row {
    int depth;
    uint32_t value;
  } rows[] = {{1, 1}, {2, 3}, {4, 13}, {8, 200}, {16, 0x7C1F}, {24, 0x123456}, {32, 0x80123456}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(5, 3, rows[i].depth)) << i;
    EXPECT_EQ(bitmap.Depth(), rows[i].depth);
    ASSERT_TRUE(bitmap.SetPixelValue(4, 2, rows[i].value)) << i;
    ASSERT_TRUE(bitmap.SetPixelValue(1, 0, rows[i].value)) << i;
    EXPECT_EQ(bitmap.GetPixelValue(4, 2), int64_t{rows[i].value}) << i;
    EXPECT_EQ(bitmap.GetPixelValue(1, 0), int64_t{rows[i].value}) << i;
    // The neighbours must stay 0. Below 8 bits several pixels share a byte, at 4 bits pixels 0 and
    // 1 do, so a write that replaced the whole byte would show here.
    EXPECT_EQ(bitmap.GetPixelValue(3, 2), 0) << i;
    EXPECT_EQ(bitmap.GetPixelValue(0, 0), 0) << i;
    EXPECT_EQ(bitmap.GetPixelValue(2, 0), 0) << i;
    // Every depth checks both coordinates, not only the packed ones.
    const int outside[][2] = {{-1, 0}, {5, 0}, {0, 3}, {0, -1}, {INT_MAX, 0}, {0, INT_MIN}};
    // INT_MAX and INT_MIN catch a bounds check that multiplies or adds before it compares. Outside
    // reads give -1 and outside writes are refused.
    for (const auto& p : outside) {
      EXPECT_EQ(bitmap.GetPixelValue(p[0], p[1]), -1) << i << " at " << p[0] << "," << p[1];
      EXPECT_FALSE(bitmap.SetPixelValue(p[0], p[1], 1)) << i << " at " << p[0] << "," << p[1];
    }
    String image;
    ASSERT_TRUE(bitmap.ToBmpFileImage(image)) << i;
    Bitmap copy;
    // LoadFromMemory takes a picture without the 14-byte file header, so the file image is passed
    // from byte 14 on. The copy proves that header, palette and pixels were written consistently.
    ASSERT_TRUE(copy.LoadFromMemory(image.Data() + 14, image.Length() - 14)) << i;
    EXPECT_EQ(copy.GetPixelValue(4, 2), int64_t{rows[i].value}) << i;
  }
}

TEST(BitmapPixels, AnOpaqueWhitePixelIsNotTakenForOutside) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(1, 1, 32));
  ASSERT_TRUE(bitmap.SetPixelValue(0, 0, 0xFFFFFFFF));
  // The result is compared in 64 bits: an all-ones pixel must come back as 4294967295, because -1
  // is the answer for a point outside.
  EXPECT_EQ(bitmap.GetPixelValue(0, 0), int64_t{0xFFFFFFFF});
  EXPECT_EQ(bitmap.GetPixelArgb(0, 0), 0xFFFFFFFFu);
}

TEST(BitmapPixels, ColoursOfRawValues) {
  Bitmap sixteen;
  ASSERT_TRUE(sixteen.Create(1, 1, 16));
  // Without masks 16-bit pixels are 5-5-5: 0x7C00 is the five red bits full, which must widen from
  // 31 to 255 and move to the low byte of the colour.
  EXPECT_EQ(sixteen.ColorOfValue(0x7C00), int64_t{kRed});
  EXPECT_EQ(sixteen.ColorOfValue(0x001F), int64_t{kBlue});
  Bitmap eight;
  ASSERT_TRUE(eight.Create(1, 1, 8));
  ASSERT_TRUE(eight.SetPaletteEntry(9, kGreen));
  EXPECT_EQ(eight.ColorOfValue(9), int64_t{kGreen});
  // Eight bits index entries 0 to 255, so 256 is the first value with no colour, for reading and
  // for setting alike.
  EXPECT_EQ(eight.ColorOfValue(256), -1);
  EXPECT_FALSE(eight.SetPaletteEntry(256, kGreen));
}

// The same picture is stored both ways and must read alike: y counts from the top whatever the
// storage order. Height keeps its sign, so callers that want a size have to drop it themselves.
TEST(BitmapHeaders, BothRowOrdersReadTheTopRowFirst) {
  for (bool topDown : {false, true}) {
    Bitmap bitmap;
    ASSERT_TRUE(Load(bitmap, TwoByTwo(topDown))) << topDown;
    EXPECT_EQ(bitmap.Height(), topDown ? -2 : 2);
    EXPECT_EQ(bitmap.GetPixelColor(0, 0), int64_t{kRed}) << topDown;
    EXPECT_EQ(bitmap.GetPixelColor(1, 0), int64_t{kGreen}) << topDown;
    EXPECT_EQ(bitmap.GetPixelColor(0, 1), int64_t{kBlue}) << topDown;
    EXPECT_EQ(bitmap.GetPixelColor(1, 1), int64_t{kWhite}) << topDown;
  }
}

// Each row's offset is header plus masks or palette: 40 + 12 = 52 with separate masks, 124 alone
// when the long header already holds them, 12 + 256 * 3 = 780 for the core header, 40 + 256 * 4 =
// 1064 for a full palette and 40 + 2 * 4 = 48 for a declared palette of two.
TEST(BitmapHeaders, PixelOffsetsOfEachHeaderKind) {
  std::string masks(12, '\0');
  // Red, green and blue masks of the 5-5-5 layout, under which the first row's second pixel,
  // 0x7C00, is pure red.
  Put32(masks, 0, 0x7C00);
  Put32(masks, 4, 0x03E0);
  Put32(masks, 8, 0x001F);
  std::string core(12, '\0');
  // The core header is 12 bytes long and has 16-bit width and height at offsets 4 and 6, planes at
  // 8 and depth at 10, so InfoHeader cannot build it.
  Put32(core, 0, 12);
  Put16(core, 4, 2);
  Put16(core, 6, 1);
  Put16(core, 8, 1);
  Put16(core, 10, 8);
  std::string corePalette(768, '\0');
  // Core palettes have three-byte entries, so entry 5 starts at byte 15. Pixel 1 of that row holds
  // index 5 and reads green only if the entry size is taken as 3 and not 4.
  corePalette.replace(3 * 5, 3, Bgr(kGreen));
  struct Row {
    std::string dib;
    int offset;
    int paletteSize;
    int entrySize;
    int64_t color;  // of pixel 1, 0
  } rows[] = {
      {InfoHeader(2, 1, 16, BI_BITFIELDS) + masks + std::string("\x00\x00\x00\x7C", 4), 52, 0, 4, kRed},
      {InfoHeader(1, 1, 32, BI_BITFIELDS, 0, 124) + std::string("\x00\x00\xFF\x00", 4), 124, 0, 4, -1},
      {core + corePalette + std::string("\x00\x05\x00\x00", 4), 780, 256, 3, kGreen},
      {InfoHeader(4, 4, 8) + std::string(1024 + 16, '\0'), 1064, 256, 4, 0},
      {InfoHeader(8, 1, 1, BI_RGB, 2) + std::string(8, '\0') + std::string("\x40\0\0\0", 4), 48, 2, 4, 0},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    Bitmap bitmap;
    ASSERT_TRUE(Load(bitmap, rows[i].dib)) << i;
    EXPECT_EQ(bitmap.PixelOffset(), rows[i].offset) << i;
    EXPECT_EQ(bitmap.PaletteSize(), rows[i].paletteSize) << i;
    EXPECT_EQ(bitmap.PaletteEntrySize(), rows[i].entrySize) << i;
    // A colour of -1 in the table skips the check: that picture is one pixel wide and has no pixel
    // at 1, 0.
    if (rows[i].color >= 0) {
      EXPECT_EQ(bitmap.GetPixelColor(1, 0), rows[i].color) << i;
    }
  }
}

TEST(BitmapHeaders, TheFileImageOfAnEightBitPictureHasOffset1078) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(4, 4, 8));
  String image;
  ASSERT_TRUE(bitmap.ToBmpFileImage(image));
  // File header, info header, 256 four-byte palette entries and four rows of four bytes. The
  // pixels therefore begin at 14 + 40 + 1024 = 1078.
  EXPECT_EQ(image.Length(), 14 + 40 + 1024 + 16);
  EXPECT_EQ(image.At(0), 'B');
  EXPECT_EQ(image.At(1), 'M');
  // The file header stores the whole length at offset 2, zeros in the reserved field at 6 and the
  // pixel offset at 10.
  EXPECT_EQ(image.Int32At(2), image.Length());
  EXPECT_EQ(image.Int32At(6), 0);
  EXPECT_EQ(image.Int32At(10), 1078);
  Bitmap empty;
  String untouched("x");
  // A refused call must leave the caller's string as it was, not cleared or half written.
  EXPECT_FALSE(empty.ToBmpFileImage(untouched));
  EXPECT_STREQ(untouched.TextA(), "x");
}

TEST(BitmapHeaders, RefusesBytesThatDoNotHoldWhatTheHeaderDescribes) {
  std::string good = TwoByTwo(false);
  // Each variant changes one field of a picture that loads, so a refusal can only come from that
  // field.
  auto with = [&](size_t at, uint32_t value) {
    std::string dib = good;
    Put32(dib, at, value);
    return dib;
  };
  // The depth field is 16 bits wide. The 32-bit helper at offset 14 would also overwrite the low
  // half of the compression field behind it.
  auto withDepth = [&](uint16_t depth) {
    std::string dib = good;
    Put16(dib, 14, depth);
    return dib;
  };
  // The large numbers aim at size sums that wrap in 32 bits: 0x40000000 palette entries of four
  // bytes, or as many four-byte rows, come to exactly 2^32, which wraps to 0 and would pass a
  // length check. The rows with too many colours supply all the bytes those colours need, so only
  // the count can refuse them.
  struct Row {
    const char* what;
    std::string dib;
  } rows[] = {
      {"header size 20", with(0, 20)},
      {"header size 108", with(0, 108)},
      {"width 0", with(4, 0)},
      {"negative width", with(4, 0xFFFFFFFF)},
      {"height 0", with(8, 0)},
      {"height INT_MIN", with(8, 0x80000000)},
      {"depth 3", withDepth(3)},
      {"depth 0", withDepth(0)},
      {"run-length compression", with(16, BI_RLE8)},
      {"one pixel byte short", good.substr(0, good.size() - 1)},
      {"only the core header's size", good.substr(0, 12)},
      {"a header cut short", good.substr(0, 30)},
      {"rows beyond the bytes", with(8, 3)},
      {"a palette beyond the bytes", with(32, 0x40000000)},
      {"a palette past 32 bits", with(32, 0xFFFFFFFF)},
      {"a row past 32 bits", InfoHeader(0x7FFFFFFF, 1, 32) + std::string(64, '\0')},
      {"rows past 32 bits", InfoHeader(1, 0x40000000, 32) + std::string(64, '\0')},
      {"more colours than 8 bits hold", InfoHeader(1, 1, 8, BI_RGB, 257) + std::string(257 * 4 + 4, '\0')},
      {"more colours than 1 bit holds", InfoHeader(1, 1, 1, BI_RGB, 3) + std::string(3 * 4 + 4, '\0')},
  };
  for (const Row& row : rows) {
    Bitmap bitmap;
    EXPECT_FALSE(Load(bitmap, row.dib)) << row.what;
    // A refused load leaves a plain empty bitmap: no bytes, no pixel to read, nothing to draw.
    EXPECT_TRUE(bitmap.IsEmpty()) << row.what;
    EXPECT_EQ(bitmap.DibBytes().Length(), 0) << row.what;
    EXPECT_EQ(bitmap.GetPixelValue(0, 0), -1) << row.what;
    EXPECT_FALSE(bitmap.Draw(GetDC(nullptr), MakeRect(0, 0, 1, 1))) << row.what;
  }
  Bitmap bitmap;
  EXPECT_TRUE(Load(bitmap, good));
  // The bitmap holds a good picture at this point, so this also shows that a failed load drops the
  // earlier one.
  EXPECT_FALSE(bitmap.LoadFromMemory(nullptr, 56));
  EXPECT_TRUE(bitmap.IsEmpty());
}

// The picture starts with two of sixteen possible entries. Its one pixel byte, 0x01, holds index 0
// in the high half and index 1 in the low half.
TEST(BitmapPalette, GrowsASmallPaletteUpToTwoToTheDepth) {
  std::string dib =
      InfoHeader(2, 1, 4, BI_RGB, 2) + Bgr(kRed) + '\0' + Bgr(kGreen) + '\0' + std::string("\x01\0\0\0", 4);
  Bitmap bitmap;
  ASSERT_TRUE(Load(bitmap, dib));
  EXPECT_EQ(bitmap.PaletteSize(), 2);
  // Setting entry 4 grows the palette to five entries. The new entries between read as black, and
  // the pixels move up from byte 48 to 40 + 5 * 4 = 60.
  ASSERT_TRUE(bitmap.SetPaletteEntry(4, kBlue));
  EXPECT_EQ(bitmap.PaletteSize(), 5);
  EXPECT_EQ(bitmap.PixelOffset(), 40 + 20);
  // The header's colour count at offset 32 must follow the growth, or the pixel offset worked out
  // from it would point into the palette.
  EXPECT_EQ(bitmap.DibBytes().Int32At(32), 5);
  EXPECT_EQ(bitmap.PaletteEntry(4), int64_t{kBlue});
  EXPECT_EQ(bitmap.PaletteEntry(3), 0);
  // Pixel 1 still finds index 1 and so green, which shows that the pixel bytes moved along with
  // the palette's end.
  EXPECT_EQ(bitmap.GetPixelColor(1, 0), int64_t{kGreen});
  // Four bits can index entries 0 to 15, so the palette does not grow for 16. A 24-bit picture
  // takes no entries at all.
  EXPECT_FALSE(bitmap.SetPaletteEntry(16, kBlue));
  Bitmap deep;
  ASSERT_TRUE(deep.Create(1, 1, 24));
  EXPECT_FALSE(deep.SetPaletteEntry(0, kBlue));
}

TEST(BitmapResize, AnOpaqueRedPixelToThreeByTwo) {
  for (int depth : {24, 8, 32}) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(1, 1, depth));
    if (depth == 8) {
      bitmap.SetPaletteEntry(1, kRed);
      bitmap.SetPixelValue(0, 0, 1);
    } else {
      // At 24 and 32 bits a pixel value has red in its low byte, like the colour constants. The
      // top byte is the alpha and matters only at 32 bits.
      bitmap.SetPixelValue(0, 0, 0xFF000000 | kRed);
    }
    Bitmap target;
    // With a target the source stays as it is and the result goes there. The result has 32 bits
    // whatever the source depth, and sources without alpha come out opaque.
    ASSERT_TRUE(bitmap.Resize(3, 2, 1.0, 0, &target)) << depth;
    EXPECT_EQ(bitmap.Width(), 1) << depth;
    EXPECT_EQ(target.Width(), 3) << depth;
    EXPECT_EQ(target.Height(), 2) << depth;
    EXPECT_EQ(target.Depth(), 32) << depth;
    for (int y = 0; y < 2; y++) {
      for (int x = 0; x < 3; x++)
        EXPECT_EQ(target.GetPixelValue(x, y), int64_t{0xFF0000FF}) << depth << " " << x << "," << y;
    }
  }
}

TEST(BitmapResize, ATransparentSourceGivesTransparentBlack) {
  Bitmap clear;
  ASSERT_TRUE(clear.Create(2, 2, 32));
  // White with alpha 0: the colour must not survive, since the result is expected to be 0 and not
  // 0x00FFFFFF.
  for (int i = 0; i < 4; i++) clear.SetPixelValue(i % 2, i / 2, 0x00FFFFFF);
  // With no target the bitmap replaces its own picture.
  ASSERT_TRUE(clear.Resize(3, 1, 1.0, 0, nullptr));
  EXPECT_EQ(clear.Width(), 3);
  for (int x = 0; x < 3; x++) EXPECT_EQ(clear.GetPixelValue(x, 0), 0) << x;

  Bitmap keyed;
  ASSERT_TRUE(keyed.Create(2, 2, 24));
  for (int i = 0; i < 4; i++) keyed.SetPixelValue(i % 2, i / 2, kMagenta);
  keyed.SetTransparentColor(kMagenta);
  ASSERT_TRUE(keyed.Resize(1, 1, 1.0, 0, nullptr));
  EXPECT_EQ(keyed.GetPixelValue(0, 0), 0);
  // After resizing, the alpha channel carries the transparency, so the colour key is reset to
  // 0xFFFFFFFF, which stands for none.
  EXPECT_EQ(keyed.TransparentColor(), 0xFFFFFFFFu);
}

TEST(BitmapResize, AveragesAreasAndWeightsByAlpha) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(2, 1, 32));
  bitmap.SetPixelValue(0, 0, 0xFF0000FF);  // opaque red
  bitmap.SetPixelValue(1, 0, 0x00FF0000);  // transparent blue: no colour, no alpha
  Bitmap half;
  ASSERT_TRUE(bitmap.Resize(1, 1, 1.0, 0, &half));
  // Alpha averages to (255 + 0) / 2 = 127.5, cut to 0x7F. Colour is weighted by alpha, so the
  // transparent blue adds nothing and red stays at 255 instead of falling to half.
  EXPECT_EQ(half.GetPixelValue(0, 0), int64_t{0x7F0000FF});
  Bitmap premultiplied;
  ASSERT_TRUE(bitmap.Resize(1, 1, 1.0, kResizePremultiplied, &premultiplied));
  // With the premultiplied flag the same red is scaled by the alpha as well: 255 * 127 / 255 =
  // 127, or 0x7F.
  EXPECT_EQ(premultiplied.GetPixelValue(0, 0), int64_t{0x7F00007F});
  Bitmap faded;
  ASSERT_TRUE(bitmap.Resize(2, 1, 0.5, 0, &faded));
  // The factor 0.5 darkens the colour, 255 to 127, and leaves the alpha at 255.
  EXPECT_EQ(faded.GetPixelValue(0, 0), int64_t{0xFF00007F});
  Bitmap empty;
  EXPECT_FALSE(empty.Resize(2, 2, 1.0, 0, nullptr));
}

TEST(BitmapDraw, TheTransparentColourLetsTheBackgroundThrough) {
  for (bool keyed : {true, false}) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 2, 24));
    bitmap.SetPixelValue(0, 0, kMagenta);
    bitmap.SetPixelValue(1, 0, kRed);
    bitmap.SetPixelValue(0, 1, kBlue);
    bitmap.SetPixelValue(1, 1, kMagenta);
    if (keyed) bitmap.SetTransparentColor(kMagenta);
    DibSurface surface(6, 6, kGreen);
    // Drawing twice must give the same pixels, so anything the first call builds or changes in the
    // bitmap may not disturb the second.
    for (int pass = 0; pass < 2; pass++) {
      // Two by two pixels stretch over 1 to 4 both ways, so each covers a two by two block: the
      // red one fills x 3 to 4, y 1 to 2. The corners 0, 0 and 5, 5 lie outside and keep the
      // background.
      ASSERT_TRUE(bitmap.Draw(surface.Dc(), MakeRect(1, 1, 4, 4))) << keyed;
      uint32_t hole = keyed ? kGreen : kMagenta;
      EXPECT_EQ(surface.Color(1, 1), hole) << keyed << " pass " << pass;
      EXPECT_EQ(surface.Color(2, 2), hole) << keyed << " pass " << pass;
      EXPECT_EQ(surface.Color(3, 1), kRed) << keyed << " pass " << pass;
      EXPECT_EQ(surface.Color(1, 3), kBlue) << keyed << " pass " << pass;
      EXPECT_EQ(surface.Color(4, 4), hole) << keyed << " pass " << pass;
      EXPECT_EQ(surface.Color(0, 0), kGreen) << keyed;
      EXPECT_EQ(surface.Color(5, 5), kGreen) << keyed;
    }
  }
}

// The hole can be named by palette index 3 or by that entry's colour, and both ways must draw
// alike.
TEST(BitmapDraw, PalettePicturesThroughTheirTransparentIndexOrColour) {
  for (bool byIndex : {true, false}) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 1, 8));
    bitmap.SetPaletteEntry(3, kMagenta);
    bitmap.SetPaletteEntry(1, kRed);
    bitmap.SetPixelValue(0, 0, 3);
    bitmap.SetPixelValue(1, 0, 1);
    if (byIndex)
      bitmap.SetTransparentIndex(3);
    else
      bitmap.SetTransparentColor(kMagenta);
    DibSurface surface(4, 3, kGreen);
    ASSERT_TRUE(bitmap.Draw(surface.Dc(), MakeRect(1, 1, 2, 1))) << byIndex;
    EXPECT_EQ(surface.Color(1, 1), kGreen) << byIndex;
    EXPECT_EQ(surface.Color(2, 1), kRed) << byIndex;
    // Drawing must leave the palette as it found it, and a set bit in the mask means a transparent
    // pixel.
    EXPECT_EQ(bitmap.PaletteEntry(1), int64_t{kRed}) << byIndex;
    EXPECT_TRUE(bitmap.MaskBitSet(0, 0)) << byIndex;
    EXPECT_FALSE(bitmap.MaskBitSet(1, 0)) << byIndex;
  }
}

// Alpha 0 lets the green through and alpha 255 covers it fully. The point 0, 1 lies left of the
// target and must stay untouched.
TEST(BitmapDraw, AlphaBlendsThirtyTwoBitPictures) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(2, 1, 32));
  bitmap.SetPixelValue(0, 0, 0);
  bitmap.SetPixelValue(1, 0, 0xFF0000FF);
  DibSurface surface(4, 3, kGreen);
  ASSERT_TRUE(bitmap.Draw(surface.Dc(), MakeRect(1, 1, 2, 1)));
  EXPECT_EQ(surface.Color(1, 1), kGreen);
  EXPECT_EQ(surface.Color(2, 1), kRed);
  EXPECT_EQ(surface.Color(0, 1), kGreen);
}

// Wine draws a part of a top-down picture from no one consistent end, so only bottom-up here.
TEST(BitmapDraw, APartOfThePictureFromTheTop) {
  for (bool topDown : {false}) {
    Bitmap bitmap;
    ASSERT_TRUE(Load(bitmap, TwoByTwo(topDown)));
    DibSurface surface(3, 3, kMagenta);
    // The first rectangle is the target and the second the source. The source is row 1 counted
    // from the top, blue and white, although a bottom-up picture stores that row first.
    ASSERT_TRUE(bitmap.DrawTransparent(surface.Dc(), MakeRect(0, 0, 1, 0), MakeRect(0, 1, 1, 1))) << topDown;
    EXPECT_EQ(surface.Color(0, 0), kBlue) << topDown;
    EXPECT_EQ(surface.Color(1, 0), kWhite) << topDown;
    EXPECT_EQ(surface.Color(0, 1), kMagenta) << topDown;
  }
}

TEST(BitmapDraw, NothingForAnEmptyBitmapANullContextOrAnInvertedRectangle) {
  Bitmap empty;
  DibSurface surface(3, 3, kGreen);
  EXPECT_FALSE(empty.Draw(surface.Dc(), MakeRect(0, 0, 1, 1)));
  EXPECT_FALSE(empty.DrawPart(surface.Dc(), MakeRect(0, 0, 1, 1), SRCCOPY));
  EXPECT_EQ(empty.MakeHBitmap(), nullptr);
  Bitmap bitmap;
  ASSERT_TRUE(Load(bitmap, TwoByTwo(false)));
  EXPECT_FALSE(bitmap.Draw(nullptr, MakeRect(0, 0, 1, 1)));
  // Left 1 and right 0 is inverted. With inclusive edges only such a rectangle is empty, since
  // equal edges still cover a pixel.
  EXPECT_FALSE(bitmap.Draw(surface.Dc(), MakeRect(1, 0, 0, 1)));
  EXPECT_EQ(surface.Color(0, 0), kGreen);
}

TEST(BitmapFiles, SavesAndLoadsWithTheExtensionAdded) {
  TestFolder folder(L"bitmap-files");
  Bitmap bitmap;
  ASSERT_TRUE(Load(bitmap, TwoByTwo(false)));
  std::wstring path = folder / L"picture.bmp";
  // The file already exists with other content, so the save has to replace it whole. The
  // comparison below would find any leftover bytes.
  ASSERT_TRUE(TestFolder::Write(path, "an older picture"));
  ASSERT_TRUE(bitmap.SaveBmpFile(path.c_str()));
  String image;
  ASSERT_TRUE(bitmap.ToBmpFileImage(image));
  EXPECT_EQ(TestFolder::Read(path), std::string(image.Data(), static_cast<size_t>(image.Length())));
  Bitmap loaded;
  // The name is given without its extension, and loading adds .bmp.
  ASSERT_TRUE(loaded.LoadBmpFile((folder / L"picture").c_str()));
  EXPECT_EQ(loaded.GetPixelColor(1, 1), int64_t{kWhite});
  Bitmap empty;
  // Saving an empty bitmap fails and must not touch the file, which the load on the next line
  // confirms.
  EXPECT_FALSE(empty.SaveBmpFile(path.c_str()));
  EXPECT_TRUE(loaded.LoadBmpFile(path.c_str()));
  // A missing folder makes the save fail; it is not created on the way.
  EXPECT_FALSE(bitmap.SaveBmpFile((folder / L"no such folder\\picture.bmp").c_str()));
  EXPECT_EQ(GetFileAttributesW((folder / L"no such folder").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(BitmapFiles, RefusesFilesWhoseHeaderDoesNotFit) {
  TestFolder folder(L"bitmap-refused");
  std::string dib = TwoByTwo(false);
  // A 14-byte file header in front of the 56 bytes of picture, 70 in all. The size goes to offset
  // 2 and the pixel offset, 14 + 40 = 54, to offset 10.
  std::string good = "BM" + std::string(12, '\0') + dib;
  Put32(good, 2, static_cast<uint32_t>(good.size()));
  Put32(good, 10, 54);
  auto with = [&](size_t at, uint32_t value) {
    std::string file = good;
    Put32(file, at, value);
    return file;
  };
  // The size field is checked from both sides: 71 claims more than the file has, 69 cuts the last
  // pixel byte off, and 14 leaves no picture at all. 0xFFFFFFF0 would be -16 in a signed integer
  // and so pass a plain "not larger than the file" test.
  struct Row {
    const char* what;
    std::string file;
    bool loads;
  } rows[] = {
      {"good", good, true},
      {"size field beyond the file", with(2, static_cast<uint32_t>(good.size() + 1)), false},
      {"size field of 4 GB", with(2, 0xFFFFFFF0), false},
      {"size field of the file header only", with(2, 14), false},
      {"size field that cuts the pixels", with(2, static_cast<uint32_t>(good.size() - 1)), false},
      {"signature", "BX" + good.substr(2), false},
      {"file header cut short", good.substr(0, 10), false},
      {"empty", "", false},
  };
  for (const Row& row : rows) {
    std::wstring path = folder / L"refused.bmp";
    ASSERT_TRUE(TestFolder::Write(path, row.file)) << row.what;
    Bitmap bitmap;
    EXPECT_EQ(bitmap.LoadBmpFile(path.c_str()), row.loads) << row.what;
    EXPECT_EQ(bitmap.IsEmpty(), !row.loads) << row.what;
  }
  Bitmap bitmap;
  EXPECT_FALSE(bitmap.LoadBmpFile((folder / L"missing.bmp").c_str()));
  EXPECT_FALSE(bitmap.LoadBmpFile(nullptr));
}

TEST(BitmapResources, LoadsTheProgramsBitmap) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromResource(MAKEINTRESOURCEW(7)));
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.GetPixelColor(0, 0), int64_t{kRed});
  EXPECT_EQ(bitmap.GetPixelColor(1, 1), int64_t{kWhite});
  // Resource 8 does not load, and the failure also clears the picture loaded just before.
  EXPECT_FALSE(bitmap.LoadFromResource(MAKEINTRESOURCEW(8)));
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(ControlImages, TheResourceResizedOntoAButton) {
  HWND button =
      CreateWindowExW(0, L"BUTTON", L"", WS_POPUP | BS_BITMAP, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  GdiObjectHolder holder;
  ASSERT_TRUE(SetControlImageFromResource(button, holder, 7, 5));
  ASSERT_FALSE(holder.IsEmpty());
  // The button shows the very handle the holder keeps, not a copy, so the holder has to last as
  // long as the button uses the image.
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(button, BM_GETIMAGE, IMAGE_BITMAP, 0)), holder.Get());
  DIBSECTION section = {};
  // GetObjectW fills a whole DIBSECTION only for a DIB section. For a device-dependent bitmap it
  // returns the smaller BITMAP size, and this would fail.
  ASSERT_EQ(GetObjectW(holder.Get(), sizeof section, &section), static_cast<int>(sizeof section));
  EXPECT_EQ(section.dsBm.bmWidth, 5);
  EXPECT_EQ(section.dsBm.bmHeight, 5);
  EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
  HGDIOBJ first = holder.Get();
  // A failed load keeps the image already set: the holder still has the first handle.
  ASSERT_TRUE(SetControlImageFromResource(button, holder, 8, 5));
  EXPECT_EQ(holder.Get(), first);
  GdiObjectHolder missing;
  EXPECT_FALSE(SetControlImageFromResource(button, missing, 8, 5));
  EXPECT_TRUE(missing.IsEmpty());
  DestroyWindow(button);
}

// Returning 0 leaves each message to the dialog manager's default handling.
INT_PTR CALLBACK DefaultDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A modeless dialog of one bitmap button, id 100, built from a template in memory.
HWND DialogWithBitmapButton() {
  // The template must start on a four-byte boundary, and the zeros supply each field not set
  // below, such as positions and extended styles.
  alignas(4) WORD words[64] = {};
  DLGTEMPLATE* dialog = reinterpret_cast<DLGTEMPLATE*>(words);
  // DS_SETFONT obliges the template to carry a point size and a face name after the title. Without
  // WS_VISIBLE the dialog is created but not shown.
  dialog->style = WS_POPUP | DS_SETFONT;
  dialog->cdit = 1;
  dialog->cx = 100;
  dialog->cy = 60;
  WORD* p = reinterpret_cast<WORD*>(dialog + 1);
  *p++ = 0;  // no menu
  *p++ = 0;  // the standard class
  *p++ = 0;  // no title
  *p++ = 8;
  for (const wchar_t* face = L"MS Shell Dlg"; *face != 0; face++) *p++ = *face;
  *p++ = 0;
  // Item templates must begin on a four-byte boundary, and the face name's length can end between
  // two. Adding 3 and clearing the low two bits rounds up: an address ending in 0x32 becomes 0x34,
  // one ending in 0x34 stays.
  p = reinterpret_cast<WORD*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t{3});
  DLGITEMTEMPLATE* item = reinterpret_cast<DLGITEMTEMPLATE*>(p);
  item->style = WS_CHILD | WS_VISIBLE | BS_BITMAP;
  item->cx = 40;
  item->cy = 40;
  item->id = 100;
  p = reinterpret_cast<WORD*>(item + 1);
  *p++ = 0xFFFF;
  *p++ = 0x0080;  // BUTTON
  *p++ = 0;       // no text
  *p++ = 0;       // no creation data
  return CreateDialogIndirectParamW(nullptr, dialog, nullptr, DefaultDialogProc, 0);
}

TEST(ControlImages, TheDialogUnitsSmallerSideInPixels) {
  HWND dialog = DialogWithBitmapButton();
  ASSERT_NE(dialog, nullptr);
  // Dialog units differ in width and height and depend on the font, so the same 12 units are
  // mapped both ways here and the smaller result is the expected side of the square.
  RECT units = {0, 0, 12, 12};
  MapDialogRect(dialog, &units);
  GdiObjectHolder holder;
  ASSERT_TRUE(SetDialogItemBitmap(dialog, 100, holder, 7, 12));
  DIBSECTION section = {};
  ASSERT_EQ(GetObjectW(holder.Get(), sizeof section, &section), static_cast<int>(sizeof section));
  LONG side = units.right < units.bottom ? units.right : units.bottom;
  EXPECT_EQ(section.dsBm.bmWidth, side);
  EXPECT_EQ(section.dsBm.bmHeight, side);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendDlgItemMessageW(dialog, 100, BM_GETIMAGE, IMAGE_BITMAP, 0)), holder.Get());
  DestroyWindow(dialog);
}

}  // namespace
