// Point, Size and Rect with the layout operations of the user interface and the installer's pages.
#pragma once
#include <cstdint>

struct Point {
  int32_t x = 0;
  int32_t y = 0;

  double DistanceSquared(const Point& other) const;
};

struct Size {
  int32_t cx = 0;
  int32_t cy = 0;

  // Both multiplied by f, halves rounded away from zero.
  void Scale(double f);
};

// Alignment flags of Rect::AlignIn; 0 in a part leaves that direction alone.
constexpr int kAlignLeft = 1;
constexpr int kAlignRight = 2;
constexpr int kAlignCentre = 3;
constexpr int kAlignHorizontalMask = 3;
constexpr int kAlignTop = 8;
constexpr int kAlignBottom = 0x10;
constexpr int kAlignMiddle = 0x18;
constexpr int kAlignVerticalMask = 0x18;

// Inclusive coordinates: width = right - left + 1. Every operation changes the rectangle in place.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return static_cast<int32_t>(int64_t{right} - left + 1); }
  int32_t Height() const { return static_cast<int32_t>(int64_t{bottom} - top + 1); }
  bool IsNormalised() const { return left <= right && top <= bottom; }

  void Set(int32_t l, int32_t t, int32_t r, int32_t b);
  void Clear();
  void Offset(int32_t dx, int32_t dy);
  void Offset(const Point& p);
  void OffsetBack(const Point& p);
  // Move the rectangle so that one edge lies at the coordinate; the first two give the old edge.
  int32_t SetLeftKeepWidth(int32_t x);
  int32_t SetTopKeepHeight(int32_t y);
  void SetRightKeepWidth(int32_t x);
  void SetBottomKeepHeight(int32_t y);
  // A new width (height) about the old centre.
  void SetWidthCentred(int32_t w);
  void SetHeightCentred(int32_t h);
  // The size s about the old centre.
  void CentreSize(const Size& s);
  void CentreOn(const Point& p);
  void AlignIn(const Rect& outer, int flags);
  void ClipTo(const Rect& other);
  // The area of the intersection; 0 when it is empty in either direction.
  int32_t IntersectArea(Rect other) const;
  // Both edges move inwards; once they cross, both meet at their middle.
  void DeflateX(int32_t d);
  void DeflateY(int32_t d);
  void Deflate(int32_t dx, int32_t dy);
  // The largest centred rectangle of s's aspect inside this one; nothing unless this is
  // normalised and s has a positive size.
  void FitAspect(const Size& s);
  // The largest whole multiple of s that fits, centred; FitAspect when s itself is too large.
  void FitSize(const Size& s);
  // The size scaled by f, re-centred.
  void ScaleAboutCentre(double f);
};
