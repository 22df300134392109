// Screenshots for tests: the screen's pixels in a 24-bit DIB, PNG files written with zlib, and pixel reads.
#pragma once
#include "core/platform.h"

#include <cstdint>
#include <string>
#include <vector>

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel: red, green, blue

  // 0xRRGGBB; 0xFFFFFFFF outside the picture.
  uint32_t PixelAt(int x, int y) const;
};

// The area of the screen device context (null: the whole screen), blitted into a 24-bit DIB.
bool CaptureScreen(Screenshot& shot, const RECT* area = nullptr);
// The window's rectangle of the screen.
bool CaptureWindow(HWND window, Screenshot& shot);
// 8-bit RGB PNG, no interlace, filter 0 on each row.
std::string EncodePng(const Screenshot& shot);
bool WritePngFile(const Screenshot& shot, const std::wstring& path);
// Reads back what EncodePng writes (8-bit RGB, filter 0); false for anything else.
bool DecodePng(const std::string& png, Screenshot& shot);
