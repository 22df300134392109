// Point, Size and Rect with the layout operations of the user interface and the installer's pages.
#include "core/geometry.h"

#include <algorithm>
#include <climits>

#include "core/arithmetic.h"

namespace {

// Coordinates are summed in 64 bits and stored back modulo 2^32, so that no edge sum is undefined.
int32_t Coord(int64_t v) { return static_cast<int32_t>(v); }

// Moves [low, high] so that it has the new length about its old centre.
void CentreSpan(int32_t& low, int32_t& high, int32_t length) {
  low = Coord((int64_t{high} + low - length + 1) >> 1);
  high = Coord(int64_t{low} + length - 1);
}

// Deflates [low, high] by d from both sides; crossing edges meet at their middle.
void DeflateSpan(int32_t& low, int32_t& high, int32_t d) {
  low = Coord(int64_t{low} + d);
  high = Coord(int64_t{high} - d);
  if (low > high) low = high = Coord((int64_t{low} + high) >> 1);
}

// The start of [low, high] aligned in [outerLow, outerHigh]: 1 to the low edge, 2 to the
// high edge, 3 centred.
int64_t AlignedStart(int part, int32_t low, int32_t high, int32_t outerLow, int32_t outerHigh) {
  int64_t span = int64_t{high} - low;
  if (part == 1) return outerLow;
  if (part == 2) return outerHigh - span;
  return outerLow + (((int64_t{outerHigh} - outerLow) - span) >> 1);
}

}  // namespace

double Point::DistanceSquared(const Point& other) const {
  double dx = static_cast<double>(other.x) - x;
  double dy = static_cast<double>(other.y) - y;
  return dx * dx + dy * dy;
}

void Size::Scale(double f) {
  cx = RoundToInt(cx * f);
  cy = RoundToInt(cy * f);
}

void Rect::Set(int32_t l, int32_t t, int32_t r, int32_t b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
}

void Rect::Clear() { Set(0, 0, 0, 0); }

void Rect::Offset(int32_t dx, int32_t dy) {
  left = Coord(int64_t{left} + dx);
  right = Coord(int64_t{right} + dx);
  top = Coord(int64_t{top} + dy);
  bottom = Coord(int64_t{bottom} + dy);
}

void Rect::Offset(const Point& p) { Offset(p.x, p.y); }

void Rect::OffsetBack(const Point& p) { Offset(Coord(-int64_t{p.x}), Coord(-int64_t{p.y})); }

int32_t Rect::SetLeftKeepWidth(int32_t x) {
  int32_t old = left;
  Offset(Coord(int64_t{x} - left), 0);
  return old;
}

int32_t Rect::SetTopKeepHeight(int32_t y) {
  int32_t old = top;
  Offset(0, Coord(int64_t{y} - top));
  return old;
}

void Rect::SetRightKeepWidth(int32_t x) { Offset(Coord(int64_t{x} - right), 0); }

void Rect::SetBottomKeepHeight(int32_t y) { Offset(0, Coord(int64_t{y} - bottom)); }

void Rect::SetWidthCentred(int32_t w) { CentreSpan(left, right, w); }

void Rect::SetHeightCentred(int32_t h) { CentreSpan(top, bottom, h); }

void Rect::CentreSize(const Size& s) {
  left = Coord((int64_t{left} + right - s.cx) / 2);
  top = Coord((int64_t{top} + bottom - s.cy) / 2);
  right = Coord(int64_t{left} + s.cx - 1);
  bottom = Coord(int64_t{top} + s.cy - 1);
}

void Rect::CentreOn(const Point& p) {
  Offset(Coord(int64_t{p.x} - Width() / 2 - left), Coord(int64_t{p.y} - Height() / 2 - top));
}

void Rect::AlignIn(const Rect& outer, int flags) {
  int horizontal = flags & kAlignHorizontalMask;
  if (horizontal != 0) SetLeftKeepWidth(Coord(AlignedStart(horizontal, left, right, outer.left, outer.right)));
  int vertical = (flags & kAlignVerticalMask) >> 3;
  if (vertical != 0) SetTopKeepHeight(Coord(AlignedStart(vertical, top, bottom, outer.top, outer.bottom)));
}

void Rect::ClipTo(const Rect& other) {
  left = std::max(left, other.left);
  top = std::max(top, other.top);
  right = std::min(right, other.right);
  bottom = std::min(bottom, other.bottom);
}

int32_t Rect::IntersectArea(Rect other) const {
  other.ClipTo(*this);
  int64_t w = int64_t{other.right} - other.left + 1;
  int64_t h = int64_t{other.bottom} - other.top + 1;
  if (w <= 0 || h <= 0) return 0;
  // Each side may reach 2^32 - 1, whose square does not fit 64 bits; the area saturates anyway.
  return static_cast<int32_t>(
      std::min<int64_t>(std::min<int64_t>(w, INT_MAX) * std::min<int64_t>(h, INT_MAX), INT_MAX));
}

void Rect::DeflateX(int32_t d) { DeflateSpan(left, right, d); }

void Rect::DeflateY(int32_t d) { DeflateSpan(top, bottom, d); }

void Rect::Deflate(int32_t dx, int32_t dy) {
  DeflateX(dx);
  DeflateY(dy);
}

void Rect::FitAspect(const Size& s) {
  if (!IsNormalised() || s.cx <= 0 || s.cy <= 0) return;
  int64_t w = Width();
  int64_t h = Height();
  if (static_cast<double>(h) / s.cy > static_cast<double>(w) / s.cx) {
    SetHeightCentred(Coord(s.cy * w / s.cx));
  } else {
    SetWidthCentred(Coord(s.cx * h / s.cy));
  }
}

void Rect::FitSize(const Size& s) {
  if (s.cx <= 0 || s.cy <= 0) return;
  int64_t k = std::min(int64_t{Width()} / s.cx, int64_t{Height()} / s.cy);
  if (k <= 0) {
    FitAspect(s);
    return;
  }
  CentreSize(Size{Coord(s.cx * k), Coord(s.cy * k)});
}

void Rect::ScaleAboutCentre(double f) {
  Size s{Width(), Height()};
  s.Scale(f);
  CentreSize(s);
}
