// The Color word (red | green << 8 | blue << 16, the COLORREF order) with its parsers and blends.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// All bits set: no colour.
constexpr uint32_t kNoColor = 0xFFFFFFFFu;

// Each component clamped to 0..255.
uint32_t MakeColor(int r, int g, int b);
// The five-bit components (red in bits 10-14, blue in 0-4) scaled to 0..255.
uint32_t Rgb555ToColor(uint32_t v);

struct Color {
  uint32_t value = kNoColor;

  int Red() const { return value & 0xFF; }
  int Green() const { return (value >> 8) & 0xFF; }
  int Blue() const { return (value >> 16) & 0xFF; }

  void SetRGB(int r, int g, int b);
  // One leading '#' skipped, then ParseHexDigits.
  bool ParseHex(const char* text);
  // Up to six hexadecimal digits at the start: three are doubled (F80 is 255, 136, 0);
  // any other count is right-aligned as RRGGBB (1234 is 0, 0x12, 0x34). Without a digit
  // the colour becomes kNoColor and the result is false.
  bool ParseHexDigits(const char* text);
  // "RRGGBB" in upper case.
  void ToHex(String& out) const;
  // Each component from + (to - from) x t, rounded half away from zero, then clamped.
  void SetBlend(uint32_t from, uint32_t to, float t);
  void SetFromRgb555(uint32_t v);
};
