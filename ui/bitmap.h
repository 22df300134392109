// Bitmap: a device-independent bitmap kept as a .bmp file stores it after its file header, with its mask.
#pragma once
#include <cstdint>

#include "core/geometry.h"
#include "core/platform.h"
#include "core/string_buffer.h"

// The raster operations of the transparent drawing.
constexpr DWORD kRopMaskAnd = 0x8800C6;     // SRCAND
constexpr DWORD kRopImagePaint = 0xEE0086;  // SRCPAINT
// Resize flags: colours premultiplied by the result's alpha.
constexpr int kResizePremultiplied = 1;

// One pixel's raw value in a pixel buffer of the size and depth (rows bottom-up for a
// positive height, top-down for a negative one; y counted from the top): a palette index,
// an RGB 5-5-5 word, or red | green << 8 | blue << 16 with a 32-bit pixel's alpha in the
// top byte. -1 for a position outside the picture or a depth that is not 1, 2, 4, 8, 16, 24 or 32.
int64_t ReadPixelValue(int x, int y, const void* pixels, int width, int height, int depth);
// The same position written; false outside.
bool WritePixelValue(int x, int y, void* pixels, int width, int height, int depth, uint32_t value);

class Bitmap {
public:
  Bitmap();
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);

  // No pixels described, no transparency, no cached mask state; the bytes are kept.
  void Reset();
  // Both byte strings freed, then Reset.
  void Clear();
  // Zero size, depth, palette and pixel offset.
  void ClearInfo();

  // Reads the header of the DIB bytes: a 12-byte core header or a 40- or 124-byte info
  // header; any other size clears the description and gives false.
  bool ParseInfoHeader(const String& dib);
  // Parses the held bytes and checks that they hold what the header describes: a depth of
  // 1, 2, 4, 8, 16, 24 or 32, uncompressed (or bit fields), a positive width, a height
  // other than 0 and INT_MIN, at most 2^depth palette entries at 8 bits and less, and
  // header, palette, masks and every row inside the bytes. False leaves an empty bitmap.
  bool Validate();

  // A .bmp file: a relative path is taken from the program's folder and ".bmp" added to a
  // name without extension. The file's size field is bounded by the file before anything
  // is read. False (an empty bitmap) on any failure.
  bool LoadBmpFile(const wchar_t* path);
  // DIB bytes without file header.
  bool LoadFromMemory(const void* bytes, int length);
  bool LoadFromBytes(const void* bytes, int length);
  // A bitmap resource (RT_BITMAP) of the program, by name or MAKEINTRESOURCEW number.
  bool LoadFromResource(const wchar_t* name);

  // File header + DIB bytes; false, out untouched, when empty.
  bool ToBmpFileImage(String& out) const;
  // The image as the whole file, which replaces an existing one only once written in full.
  bool SaveBmpFile(const wchar_t* path) const;

  // A 40-byte header and, at 8 bits and less, a zeroed palette of 2^depth entries; pixels
  // uninitialised. False for a size of 0 or less, an unknown depth or pixels too large.
  bool Create(int width, int height, int depth);

  int64_t GetPixelValue(int x, int y) const;
  bool SetPixelValue(int x, int y, uint32_t value);
  // The colour of a raw value; -1 for an index outside the palette.
  int64_t ColorOfValue(uint32_t value) const;
  // -1 outside the picture.
  int64_t GetPixelColor(int x, int y) const;
  // 32 bits: the pixel; otherwise 0 (transparent) for the transparent index or colour or a
  // pixel under the mask, else the colour with alpha 0xFF. 0 outside the picture.
  uint32_t GetPixelArgb(int x, int y) const;
  // Grows a 40-byte header's palette up to 2^depth entries when needed; false beyond or above 8 bits.
  bool SetPaletteEntry(int index, uint32_t color);
  // -1 for an index outside the palette.
  int64_t PaletteEntry(int index) const;

  // The whole bitmap stretched into the rectangle; false when empty.
  bool DrawPart(HDC dc, const Rect& destination, DWORD rop);
  // The source part (rows from the top) into the destination: 32 bits alpha-blended, other
  // depths through the mask when there is transparency, else copied.
  bool DrawTransparent(HDC dc, const Rect& destination, const Rect& source);
  bool Draw(HDC dc, const Rect& destination);
  // A DIB section with the size, depth and pixels; null when empty.
  HBITMAP MakeHBitmap() const;

  // Area-averaged, alpha-weighted resampling into 32 bits (into target when given, else in
  // place); false when empty.
  bool Resize(int width, int height, double opacity, int flags, Bitmap* target);

  // A 1-bit mask whose bits are 1 where the pixel is transparent; false without
  // transparency, when empty, or at 32 bits.
  bool BuildMask();
  bool MaskBitSet(int x, int y) const;
  // Once: below 16 bits the transparent index's palette entry becomes black; at 16 and 24
  // bits every pixel under the mask becomes 0 and the transparent colour is dropped.
  void ApplyMask();

  bool IsEmpty() const { return width_ <= 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Depth() const { return depth_; }
  int PaletteSize() const { return paletteSize_; }
  int PaletteEntrySize() const { return paletteEntrySize_; }
  int PixelOffset() const { return pixelOffset_; }
  int TransparentIndex() const { return transparentIndex_; }
  void SetTransparentIndex(int index) { transparentIndex_ = index; }
  uint32_t TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(uint32_t color) { transparentColor_ = color; }
  const String& DibBytes() const { return dib_; }
  const String& MaskBytes() const { return mask_; }

private:
  int Rows() const { return height_ < 0 ? -height_ : height_; }
  const uint8_t* Pixels() const { return reinterpret_cast<const uint8_t*>(dib_.Data()) + pixelOffset_; }
  uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(dib_.Data()) + pixelOffset_; }
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(dib_.Data()); }
  bool HasTransparentColor() const { return transparentIndex_ < 0 && transparentColor_ < 0x1000000; }
  bool IsTransparentValue(uint32_t value) const;
  bool ParseCoreHeader(const String& dib);
  bool ParseInfoHeaderFields(const String& dib, int headerSize);
  bool HoldsDescribedBytes(const String& dib) const;
  bool DrawMasked(HDC dc, const Rect& destination, const Rect& source);
  bool DrawBlended(HDC dc, const Rect& destination, const Rect& source);
  Rect StretchSource(const Rect& source) const;
  void TakeResized(String& dib);

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t depth_ = 0;
  int32_t paletteSize_ = 0;
  int32_t paletteEntrySize_ = 0;
  int32_t pixelOffset_ = 0;
  int32_t maskPixelOffset_ = 0;
  int32_t transparentIndex_ = -1;
  String dib_;
  String mask_;
  int32_t cachedMaskIndex_ = -1;
  uint32_t transparentColor_ = 0xFFFFFFFFu;
  bool maskApplied_ = false;
  // Set by ParseInfoHeader: the compression is one whose rows the pixel functions can read.
  bool plainRows_ = false;
};
