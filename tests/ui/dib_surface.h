// A memory device context drawing into a top-down 32-bit DIB section whose pixels the tests read.
#pragma once
#include "core/platform.h"

#include <cstdint>

class DibSurface {
public:
  DibSurface(int width, int height, uint32_t fill) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    section_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, section_);
    Fill(fill);
  }
  ~DibSurface() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(section_);
  }
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  HDC Dc() const { return dc_; }
  bool IsReady() const { return bits_ != nullptr && dc_ != nullptr; }
  // The colour (red | green << 8 | blue << 16) at the point.
  uint32_t Color(int x, int y) const {
    GdiFlush();
    uint32_t bgr = bits_[y * width_ + x];
    return ((bgr >> 16) & 0xFF) | (bgr & 0xFF00) | ((bgr & 0xFF) << 16);
  }
  // The pixel as stored: blue, green, red, alpha from the low byte up.
  uint32_t Raw(int x, int y) const {
    GdiFlush();
    return bits_[y * width_ + x];
  }
  void Fill(uint32_t color) {
    uint32_t bgr = ((color >> 16) & 0xFF) | (color & 0xFF00) | ((color & 0xFF) << 16);
    for (int i = 0; i < width_ * height_; i++) bits_[i] = bgr;
  }

private:
  int width_;
  int height_;
  HBITMAP section_ = nullptr;
  uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};
