// GDI drawing in inclusive rectangles: device contexts, fills, frames, text, gradients, stretching and DIB sections.
#pragma once
#include <cstdint>

#include "core/arithmetic.h"
#include "core/geometry.h"
#include "core/platform.h"

// The system's exclusive rectangle of an inclusive one; an edge past the 32-bit range stays at its limit.
RECT ToSystemRect(const Rect& r);

// Null-tolerant wrappers: a null context or object gives null, false or 0 without a call.
HGDIOBJ SelectObjectSafe(HDC dc, HGDIOBJ object);
bool DeleteObjectSafe(HGDIOBJ object);
HDC CreateCompatibleDc(HDC dc);
bool DeleteDcSafe(HDC dc);
HDC GetScreenDc();
void ReleaseScreenDc(HDC dc);
HBRUSH CreateHollowBrush();
// The low 24 bits of the colour, so that a value at or above 0x1000000 (none, -1) still makes a brush.
HBRUSH CreateSolidBrushColor(uint32_t color);
HBRUSH GetNullBrush();
HBRUSH GetWhiteBrush();
HFONT GetDefaultGuiFont();
// The previous colour; CLR_INVALID for a null context.
COLORREF SetDcTextColor(HDC dc, uint32_t color);
COLORREF SetBkColorSafe(HDC dc, uint32_t color);
// TRANSPARENT or OPAQUE; true when the previous mode was not OPAQUE.
bool SetBkTransparent(HDC dc, bool transparent);
// Fast: COLORONCOLOR; otherwise HALFTONE, whose brush origin has to be set again afterwards.
void SetStretchQuality(HDC dc, bool fast);

// Fonts' text height: tmHeight of the selected font, 20 when GetTextMetrics fails.
int TextHeight(HDC dc);

// A temporary solid brush of the low 24 bits of the colour; nothing for a rectangle that
// is not normalised. False when nothing was filled.
bool FillRectColor(HDC dc, const Rect& r, uint32_t color);
// Rectangle with a hollow brush and the selected pen (with DrawRectangleWithPen, the given one).
bool DrawRectangleOutline(HDC dc, const Rect& r);
bool DrawRectangleWithPen(HDC dc, const Rect& r, HPEN pen);
// A frame of the pen's width inside the rectangle: the outline is inset by width / 2 at the
// left and top and by (width - 1) / 2 at the right and bottom; width raised to at least 1.
bool DrawThickFrame(HDC dc, const Rect& r, HPEN pen, int width);
// The rectangle DrawThickFrame outlines.
Rect ThickFrameOutline(const Rect& r, int width);

// The length that makes the text functions measure their text.
constexpr int kMeasureTextLength = 0x7fffffff;
// ExtTextOutW with ETO_CLIPPED in the rectangle.
bool DrawTextClipped(HDC dc, const wchar_t* text, int x, int y, const Rect& clip, int length);
// DrawMultilineText alignments.
constexpr int kTextAlignLeft = 0;
constexpr int kTextAlignCentre = 1;
constexpr int kTextAlignRight = 2;
// Each line (split after CR, LF or CR LF; a final break draws no empty line) with TextOutW,
// at most 8192 characters a line; y grows by lineHeight after each line.
void DrawMultilineText(HDC dc, int x, int y, int width, int lineHeight, const wchar_t* text, int length, int alignment);
// MeasureText flags.
constexpr int kMeasureMultiline = 1;
// One line (GetTextExtentPoint32W, text justification cleared first) or, with kMeasureMultiline,
// the widest line by the sum of the lines' heights; 0 x 0 for a null context or text.
Size MeasureText(HDC dc, const wchar_t* text, int length, int flags);

// The solid bands a gradient is drawn in when GradientFill is missing: a band height of
// height / 224 kept within 1 to 3 rows, as many bands as cover the height, each channel
// stepped exactly so that the first band is one step from the top colour and the last has
// the bottom colour.
class GradientBands {
public:
  GradientBands(const Rect& r, uint32_t topColor, uint32_t bottomColor);
  int BandHeight() const { return bandHeight_; }
  int BandCount() const { return bandCount_; }
  // The next band from the top, its bottom limited to the rectangle's; false after the last.
  bool Next(Rect& band, uint32_t& color);

private:
  Rect rect_;
  int bandHeight_ = 1;
  int bandCount_ = 0;
  int done_ = 0;
  int channel_[3] = {0, 0, 0};
  FractionStepper steppers_[3];
};

// GradientFill (msimg32), bound on the first gradient and kept until exit.
using GradientFillFunction = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
// Replaces the slot (null: the bands are drawn) and counts it as bound; the old slot back.
GradientFillFunction SetGradientFillSlot(GradientFillFunction function);
// GradientFill from the top colour at the top to the bottom colour at the bottom, or the
// solid bands without it. False for a null context or a rectangle that is not normalised.
bool FillVerticalGradient(HDC dc, const Rect& r, uint32_t topColor, uint32_t bottomColor);

// The StretchDIBits that StretchDibTiled calls; tests put one in that runs out of memory.
using StretchDibitsFunction = int(WINAPI*)(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*,
                                           UINT, DWORD);
// Null puts the system's function back; the old one is returned.
StretchDibitsFunction SetStretchDibitsFunction(StretchDibitsFunction function);
// The whole source into the whole destination. Only when that runs out of memory, in 2 x 2,
// 4 x 4, then 6 x 6 tiles (the first failing tile gives up that split). False for a null
// context or a destination of no or more than 0x7ffffffe pixels across or down.
bool StretchDibTiled(HDC dc, const void* pixels, const BITMAPINFO* info, const Rect& destination, const Rect& source,
                     DWORD rop);
// GdiAlphaBlend with AC_SRC_OVER, constant alpha 255 and the source's own alpha.
bool AlphaBlendRect(HDC destinationDc, HDC sourceDc, const Rect& destination, const Rect& source);

// DIB rows are padded to whole 32-bit words.
int DibStride(int width, int depth);
// Stride x |height| in 64 bits, as a header from outside may ask for more than a process holds.
int64_t DibImageSize(int width, int height, int depth);
// A zeroed 40-byte header with planes 1, BI_RGB and the image size (computed when 0).
void InitBitmapInfoHeader(int width, int height, int depth, BITMAPINFOHEADER& out, uint32_t imageSize);
// A DIB section without context or palette; the pixels, when given, copied in (image size bytes).
HBITMAP CreateDibSectionWithPixels(int width, int height, int depth, const void* pixels);
