// Device contexts, fills, frames, text, gradients, tiled stretching and DIB sections.
#include "ui/gdi_drawing.h"

#include <climits>
#include <cstring>

#include "core/color.h"
#include "core/cstring.h"
#include "system/dynamic_library.h"
#include "ui/gdi_holders.h"

namespace {

constexpr uint32_t kColorBits = 0xFFFFFF;
constexpr int kMaxTextOutUnits = 8192;
constexpr int kGradientRowsPerBandStep = 224;
constexpr int kMaxGradientBandHeight = 3;
constexpr int kFallbackTextHeight = 20;
constexpr int kLargestTileSplit = 6;

// An inclusive 9 becomes 10. INT32_MAX stays as it is, since adding 1 would overflow a signed
// integer.
int32_t ExclusiveEdge(int32_t inclusive) { return inclusive == INT32_MAX ? inclusive : inclusive + 1; }

// Channel 0 is the low byte, which is red in a COLORREF: 0x123456 gives 0x56, 0x34 and 0x12 for i
// = 0, 1 and 2.
int Channel(uint32_t color, int i) { return static_cast<int>((color >> (8 * i)) & 0xFF); }

// Only the marker length makes the text be scanned for its terminator; with another length the
// text needs none, and a negative length counts as empty.
int TextUnits(const wchar_t* text, int length) { return length == kMeasureTextLength ? StrLenW(text) : Max(length, 0); }

// The length of the line at text (up to CR or LF or the end) and where the next begins.
int LineLength(const wchar_t* text, int units, int& next) {
  int n = 0;
  while (n < units && text[n] != L'\r' && text[n] != L'\n') n++;
  // Steps over one break, with CR LF taken as a single one: "ab\r\ncd" gives n = 2 and next = 4.
  // LF followed by CR counts as two breaks. At the end of the text next stays equal to n, which
  // ForEachLine takes as its signal to stop.
  next = n;
  if (next < units && text[next] == L'\r') next++;
  if (next < units && text[next] == L'\n' && (next == n || text[n] == L'\r')) next++;
  return n;
}

// Calls line(start, units) for each line; a break at the very end begins no further line.
template <class LineCall>
void ForEachLine(const wchar_t* text, int units, LineCall&& line) {
  int start = 0;
  // The body runs before the test, so an empty text still yields one call with a line of 0 units;
  // MeasureText relies on this to give empty text a height.
  do {
    int next = 0;
    int n = LineLength(text + start, units - start, next);
    line(text + start, n);
    start += next;
    if (next == n) break;
  } while (start < units);
}

Size LineExtent(HDC dc, const wchar_t* text, int units) {
  SIZE extent = {0, 0};
  // GDI adds any justification left in the context to the extents it reports, so it is cleared
  // before measuring. The context keeps the cleared setting afterwards.
  SetTextJustification(dc, 0, 0);
  if (!GetTextExtentPoint32W(dc, text, units, &extent)) return Size();
  return Size{extent.cx, extent.cy};
}

// Wine measures no text as 0 high, so an empty line takes the font's height.
Size MeasuredLine(HDC dc, const wchar_t* text, int units) {
  if (units > 0) return LineExtent(dc, text, units);
  TEXTMETRICW metrics;
  return Size{0, GetTextMetricsW(dc, &metrics) ? static_cast<int32_t>(metrics.tmHeight) : 0};
}

constinit bool gradient_fill_bound = false;
constinit GradientFillFunction gradient_fill = nullptr;

void BindGradientFill() {
  if (gradient_fill_bound) return;
  // Set before the attempt, so a failed load is not repeated at each gradient; the slot then stays
  // null and the bands are drawn.
  gradient_fill_bound = true;
  // Kept until the process ends, as the bound slot points into it.
  HMODULE msimg32 = LoadLibraryWithFlags("msimg32.dll", kLoadFromSystemFolder);
  void* address = nullptr;
  if (GetProcFromModule(msimg32, "GradientFill", &address))
    gradient_fill = reinterpret_cast<GradientFillFunction>(address);
}

TRIVERTEX Vertex(int32_t x, int32_t y, uint32_t color) {
  TRIVERTEX v = {};
  v.x = x;
  v.y = y;
  // COLOR16 keeps the intensity in its high byte, so a channel of 255 becomes 0xFF00. Alpha stays
  // 0.
  v.Red = static_cast<COLOR16>(Channel(color, 0) << 8);
  v.Green = static_cast<COLOR16>(Channel(color, 1) << 8);
  v.Blue = static_cast<COLOR16>(Channel(color, 2) << 8);
  return v;
}

// The two vertices are opposite corners, and the GRADIENT_RECT names them by index. The lower
// corner is exclusive, hence the widened edges. The slot must not be null here;
// FillVerticalGradient checks it first.
bool FillWithGradientFill(HDC dc, const Rect& r, uint32_t topColor, uint32_t bottomColor) {
  TRIVERTEX vertices[2] = {Vertex(r.left, r.top, topColor),
                           Vertex(ExclusiveEdge(r.right), ExclusiveEdge(r.bottom), bottomColor)};
  GRADIENT_RECT rect = {0, 1};
  return gradient_fill(dc, vertices, 2, &rect, 1, GRADIENT_FILL_RECT_V) != FALSE;
}

constinit StretchDibitsFunction stretch_dibits = nullptr;

int CallStretchDibits(HDC dc, const Rect& d, int sx, int sy, int sw, int sh, const void* pixels, const BITMAPINFO* info,
                      DWORD rop) {
  StretchDibitsFunction call = stretch_dibits != nullptr ? stretch_dibits : ::StretchDIBits;
  return call(dc, d.left, d.top, d.Width(), d.Height(), sx, sy, sw, sh, pixels, info, DIB_RGB_COLORS, rop);
}

// StretchDIBits returns a count of scan lines, so both 0 and GDI_ERROR mean that nothing was
// drawn.
bool Stretched(int result) { return result != 0 && result != static_cast<int>(GDI_ERROR); }

// One split of destination and source into n x n tiles; false at the first tile that fails.
bool StretchTiles(HDC dc, const void* pixels, const BITMAPINFO* info, const Rect& d, const Rect& s, DWORD rop, int n) {
  FractionStepper destinationRows, sourceRows;
  destinationRows.Init(d.Height(), n);
  sourceRows.Init(s.Height(), n);
  // StretchDIBits counts a picture's source rows from its last stored row, so the top tile
  // row takes the source's highest rows.
  int32_t top = d.top;
  // Starts one past the last source row and is lowered before each use, so it holds the first
  // source row of the current tile row. With source rows 0 to 99 and n = 2, the top tiles read
  // from row 50 and the bottom ones from row 0.
  int32_t sourceBottom = s.bottom + 1;
  for (int row = 0; row < n; row++) {
    int32_t height = destinationRows.Next();
    int32_t sourceHeight = sourceRows.Next();
    sourceBottom -= sourceHeight;
    // Started afresh for each tile row, so the column seams fall at the same places in all rows.
    FractionStepper destinationColumns, sourceColumns;
    destinationColumns.Init(d.Width(), n);
    sourceColumns.Init(s.Width(), n);
    int32_t left = d.left;
    int32_t sourceLeft = s.left;
    for (int column = 0; column < n; column++) {
      int32_t width = destinationColumns.Next();
      int32_t sourceWidth = sourceColumns.Next();
      Rect tile;
      // The rectangle is inclusive, hence the - 1; a width of 0 puts the right edge before the
      // left one, and the test below skips such a tile.
      tile.Set(left, top, left + width - 1, top + height - 1);
      // A destination smaller than the split has empty tiles, which hold nothing to draw.
      if (width > 0 && height > 0 &&
          !Stretched(
              CallStretchDibits(dc, tile, sourceLeft, sourceBottom, sourceWidth, sourceHeight, pixels, info, rop)))
        return false;
      left += width;
      sourceLeft += sourceWidth;
    }
    top += height;
  }
  return true;
}

bool IsDrawableSide(int32_t side) { return side - 1 >= 0 && side - 1 < 0x7fffffff; }

}  // namespace

RECT ToSystemRect(const Rect& r) { return RECT{r.left, r.top, ExclusiveEdge(r.right), ExclusiveEdge(r.bottom)}; }

HGDIOBJ SelectObjectSafe(HDC dc, HGDIOBJ object) {
  // The previous object is returned so that the caller can select it back. When nothing was
  // selected the result is null, and passing that back here does nothing, so callers can restore
  // without a check.
  if (dc == nullptr || object == nullptr) return nullptr;
  return SelectObject(dc, object);
}

bool DeleteObjectSafe(HGDIOBJ object) { return object != nullptr && DeleteObject(object) != FALSE; }

// Null is passed on, as CreateCompatibleDC takes it to mean a memory context that matches the
// screen.
HDC CreateCompatibleDc(HDC dc) { return CreateCompatibleDC(dc); }

bool DeleteDcSafe(HDC dc) { return dc != nullptr && DeleteDC(dc) != FALSE; }

// Each context obtained here has to go back through ReleaseScreenDc, not DeleteDcSafe, and on the
// same thread.
HDC GetScreenDc() { return GetDC(nullptr); }

void ReleaseScreenDc(HDC dc) {
  if (dc != nullptr) ReleaseDC(nullptr, dc);
}

// This makes a new brush that the caller has to delete. With BS_HOLLOW the colour and hatch fields
// are ignored.
HBRUSH CreateHollowBrush() {
  LOGBRUSH brush = {BS_HOLLOW, 0, 0};
  return CreateBrushIndirect(&brush);
}

HBRUSH CreateSolidBrushColor(uint32_t color) { return CreateSolidBrush(color & kColorBits); }

// This and the next two return stock objects, which belong to the system and need no deleting.
HBRUSH GetNullBrush() { return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }

HBRUSH GetWhiteBrush() { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }

HFONT GetDefaultGuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

COLORREF SetDcTextColor(HDC dc, uint32_t color) {
  return dc == nullptr ? CLR_INVALID : SetTextColor(dc, color & kColorBits);
}

COLORREF SetBkColorSafe(HDC dc, uint32_t color) {
  return dc == nullptr ? CLR_INVALID : SetBkColor(dc, color & kColorBits);
}

bool SetBkTransparent(HDC dc, bool transparent) {
  if (dc == nullptr) return false;
  return SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE) != OPAQUE;
}

void SetStretchQuality(HDC dc, bool fast) {
  if (dc == nullptr) return;
  SetStretchBltMode(dc, fast ? COLORONCOLOR : HALFTONE);
  // HALFTONE needs the brush origin set after the mode, or brushes come out misaligned. The old
  // origin is not kept, so a caller that used another one must set it again.
  if (!fast) SetBrushOrgEx(dc, 0, 0, nullptr);
}

int TextHeight(HDC dc) {
  TEXTMETRICW metrics;
  if (dc == nullptr || !GetTextMetricsW(dc, &metrics)) return kFallbackTextHeight;
  return metrics.tmHeight;
}

bool FillRectColor(HDC dc, const Rect& r, uint32_t color) {
  if (dc == nullptr || !r.IsNormalised()) return false;
  GdiObjectHolder brush(CreateSolidBrushColor(color), true);
  if (brush.IsEmpty()) return false;
  // FillRect leaves out the right and bottom edges, so the widened rectangle is what makes the
  // inclusive edges get painted.
  RECT system = ToSystemRect(r);
  return FillRect(dc, &system, static_cast<HBRUSH>(brush.Get())) != 0;
}

bool DrawRectangleOutline(HDC dc, const Rect& r) {
  if (dc == nullptr) return false;
  GdiObjectHolder brush(CreateHollowBrush(), true);
  HGDIOBJ old = SelectObjectSafe(dc, brush.Get());
  RECT system = ToSystemRect(r);
  bool drawn = Rectangle(dc, system.left, system.top, system.right, system.bottom) != FALSE;
  // The old brush must go back before the function returns, since GDI does not delete a brush that
  // is still selected. If no hollow brush could be made, old is null and the context's own brush
  // was used and stays selected.
  SelectObjectSafe(dc, old);
  return drawn;
}

bool DrawRectangleWithPen(HDC dc, const Rect& r, HPEN pen) {
  if (dc == nullptr || pen == nullptr) return false;
  HGDIOBJ old = SelectObject(dc, pen);
  // The outline call swaps only the brush, so the pen selected here is the one it draws with. The
  // pen remains the caller's.
  bool drawn = DrawRectangleOutline(dc, r);
  SelectObjectSafe(dc, old);
  return drawn;
}

Rect ThickFrameOutline(const Rect& r, int width) {
  width = Max(width, 1);
  Rect outline;
  // The pen is centred on the outline, and an even width lies one pixel further to the left and
  // top. For 0 to 99 and a width of 4, the outline runs from 2 to 98, so the strokes cover 0 to 3
  // and 96 to 99.
  outline.Set(r.left + width / 2, r.top + width / 2, r.right - (width - 1) / 2, r.bottom - (width - 1) / 2);
  return outline;
}

bool DrawThickFrame(HDC dc, const Rect& r, HPEN pen, int width) {
  // The width is not read from the pen; the caller must pass the one the pen was made with, or the
  // frame leaves the rectangle or falls short of its edge.
  return DrawRectangleWithPen(dc, ThickFrameOutline(r, width), pen);
}

bool DrawTextClipped(HDC dc, const wchar_t* text, int x, int y, const Rect& clip, int length) {
  if (dc == nullptr || text == nullptr) return false;
  RECT system = ToSystemRect(clip);
  return ExtTextOutW(dc, x, y, ETO_CLIPPED, &system, text, static_cast<UINT>(TextUnits(text, length)), nullptr) !=
         FALSE;
}

void DrawMultilineText(HDC dc, int x, int y, int width, int lineHeight, const wchar_t* text, int length,
                       int alignment) {
  if (dc == nullptr || text == nullptr) return;
  ForEachLine(text, TextUnits(text, length), [&](const wchar_t* line, int units) {
    // Cut before measuring, so that the alignment is worked out for the part that is really drawn.
    units = Min(units, kMaxTextOutUnits);
    int left = x;
    if (alignment == kTextAlignCentre || alignment == kTextAlignRight) {
      // With a width of 100 and a line of 60, 40 are free: centred text moves by 20, right-aligned
      // text by 40. A line wider than the width gives a negative value and starts to the left of
      // x.
      int free = width - LineExtent(dc, line, units).cx;
      left += alignment == kTextAlignCentre ? free / 2 : free;
    }
    TextOutW(dc, left, y, line, units);
    // The lambda holds y by reference, so it carries over from line to line; empty lines move it
    // too.
    y += lineHeight;
  });
}

Size MeasureText(HDC dc, const wchar_t* text, int length, int flags) {
  if (dc == nullptr || text == nullptr) return Size();
  int units = TextUnits(text, length);
  // Without the flag, CR and LF are not treated as breaks but measured along with the other
  // characters.
  if ((flags & kMeasureMultiline) == 0) return LineExtent(dc, text, units);
  Size total;
  ForEachLine(text, units, [&](const wchar_t* line, int n) {
    Size extent = MeasuredLine(dc, line, n);
    total.cx = Max(total.cx, extent.cx);
    total.cy += extent.cy;
  });
  return total;
}

GradientBands::GradientBands(const Rect& r, uint32_t topColor, uint32_t bottomColor) : rect_(r) {
  // The band count stays 0 in this case, so the first call of Next already returns false.
  if (!r.IsNormalised()) return;
  int height = r.Height();
  // A height of 100 gives bands of 1 row, 500 gives 250 bands of 2 rows, and 1000 is held at 3
  // rows and needs 334 bands.
  bandHeight_ = ClampInt(height / kGradientRowsPerBandStep, 1, kMaxGradientBandHeight);
  bandCount_ = DivRoundUp(height, bandHeight_);
  for (int i = 0; i < 3; i++) {
    channel_[i] = Channel(topColor, i);
    // The difference is top minus bottom and may be negative, which is why Next subtracts the
    // steps. From 200 to 100 in 50 bands each step is 2: the first band has 198, the last 100.
    steppers_[i].Init(channel_[i] - Channel(bottomColor, i), bandCount_);
  }
}

bool GradientBands::Next(Rect& band, uint32_t& color) {
  if (done_ >= bandCount_) return false;
  for (int i = 0; i < 3; i++) channel_[i] -= steppers_[i].Next();
  // Worked out in 64 bits, since the end of the last band may pass the 32-bit range before it is
  // limited. With rows 0 to 999 in bands of 3, the last band starts at 999 and would end at 1001,
  // so it is cut to 999.
  int64_t top = int64_t{rect_.top} + int64_t{done_} * bandHeight_;
  band.Set(rect_.left, static_cast<int32_t>(top), rect_.right,
           static_cast<int32_t>(Min64(top + bandHeight_ - 1, rect_.bottom)));
  color = MakeColor(channel_[0], channel_[1], channel_[2]);
  done_++;
  return true;
}

GradientFillFunction SetGradientFillSlot(GradientFillFunction function) {
  // Binding comes first so that the caller gets the system's function back to restore later, and
  // so that a later gradient does not bind again and overwrite the replacement.
  BindGradientFill();
  GradientFillFunction old = gradient_fill;
  gradient_fill = function;
  return old;
}

bool FillVerticalGradient(HDC dc, const Rect& r, uint32_t topColor, uint32_t bottomColor) {
  if (dc == nullptr || !r.IsNormalised()) return false;
  BindGradientFill();
  // A GradientFill that is present but fails also falls through to the bands, which then cover the
  // whole rectangle.
  if (gradient_fill != nullptr && FillWithGradientFill(dc, r, topColor, bottomColor)) return true;
  GradientBands bands(r, topColor, bottomColor);
  Rect band;
  uint32_t color = 0;
  // In the loop the fill stands before the && so that it still runs after a failure: the remaining
  // bands are painted, and the result tells whether all of them were.
  bool filled = true;
  while (bands.Next(band, color)) filled = FillRectColor(dc, band, color) && filled;
  return filled;
}

StretchDibitsFunction SetStretchDibitsFunction(StretchDibitsFunction function) {
  // The first caller gets the system's function rather than null, so the returned value can be
  // called or put back as it is.
  StretchDibitsFunction old = stretch_dibits != nullptr ? stretch_dibits : ::StretchDIBits;
  stretch_dibits = function;
  return old;
}

bool StretchDibTiled(HDC dc, const void* pixels, const BITMAPINFO* info, const Rect& destination, const Rect& source,
                     DWORD rop) {
  if (dc == nullptr || !IsDrawableSide(destination.Width()) || !IsDrawableSide(destination.Height())) return false;
  if (Stretched(CallStretchDibits(dc, destination, source.left, source.top, source.Width(), source.Height(), pixels,
                                  info, rop)))
    return true;
  // Smaller pieces help only against a lack of memory, so other errors end here. The error code
  // has to be read before another system call can change it.
  if (GetLastError() != ERROR_NOT_ENOUGH_MEMORY) return false;
  // Each split begins again at the first tile, so tiles drawn by a split that then failed are
  // drawn once more.
  for (int n = 2; n <= kLargestTileSplit; n += 2) {
    if (StretchTiles(dc, pixels, info, destination, source, rop, n)) return true;
  }
  return false;
}

bool AlphaBlendRect(HDC destinationDc, HDC sourceDc, const Rect& destination, const Rect& source) {
  if (destinationDc == nullptr || sourceDc == nullptr) return false;
  // AC_SRC_ALPHA expects a 32-bit source whose colour channels are already multiplied by their
  // alpha.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return GdiAlphaBlend(destinationDc, destination.left, destination.top, destination.Width(), destination.Height(),
                       sourceDc, source.left, source.top, source.Width(), source.Height(), blend) != FALSE;
}

int DibStride(int width, int depth) {
  // Bits are rounded up to bytes, then bytes to a multiple of 4: 5 pixels of 24 bits take 15 bytes
  // and get a stride of 16. The result is capped at the largest multiple of 4 that an int can
  // hold.
  int64_t bytes = (int64_t{width} * depth + 7) / 8;
  return static_cast<int>(Min64((bytes + 3) & ~int64_t{3}, INT32_MAX & ~3));
}

int64_t DibImageSize(int width, int height, int depth) {
  // A negative height marks a picture stored from the top row down. It is widened before the sign
  // changes, as the lowest int has no positive counterpart.
  int64_t rows = height < 0 ? -int64_t{height} : int64_t{height};
  return int64_t{DibStride(width, depth)} * rows;
}

void InitBitmapInfoHeader(int width, int height, int depth, BITMAPINFOHEADER& out, uint32_t imageSize) {
  memset(&out, 0, sizeof out);
  out.biSize = sizeof out;
  out.biWidth = width;
  out.biHeight = height;
  out.biPlanes = 1;
  out.biBitCount = static_cast<WORD>(depth);
  out.biCompression = BI_RGB;
  // The computed size is limited to what the 32-bit field can hold; a size given by the caller is
  // stored unchanged.
  out.biSizeImage =
      imageSize != 0 ? imageSize : static_cast<uint32_t>(Min64(DibImageSize(width, height, depth), UINT32_MAX));
}

HBITMAP CreateDibSectionWithPixels(int width, int height, int depth, const void* pixels) {
  int64_t size = DibImageSize(width, height, depth);
  // A negative height is allowed, a height of 0 is not. The size limit also keeps the copy length
  // below within range.
  if (width <= 0 || height == 0 || size > INT32_MAX) return nullptr;
  // CreateDIBSection reads a palette of 2^depth entries after the header at 8 bits and less,
  // so the room for it is there, zeroed, though the section gets no palette of its own.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD palette[256];
  } info = {};
  InitBitmapInfoHeader(width, height, depth, info.header, 0);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  // The source must hold the full size, with its rows padded to the stride and in the order that
  // the sign of the height implies. The caller owns the returned bitmap, and its pixel memory
  // lives as long as the bitmap does.
  if (section != nullptr && pixels != nullptr && bits != nullptr) memcpy(bits, pixels, static_cast<size_t>(size));
  return section;
}
