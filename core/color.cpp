// The Color word (red | green << 8 | blue << 16, the COLORREF order) with its parsers and blends.
#include "core/color.h"

#include "core/arithmetic.h"
#include "core/char_classes.h"

namespace {

// Packs, parses and blends colour words. Colours built from separate components end in MakeColor,
// whose clamp keeps one component out of its neighbour's bits and leaves the top byte 0, so none
// of them equals kNoColor; a failed parse stores that value directly. HexValue relies on its
// caller having passed IsHexDigit first.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  return ToLowerAscii(c) - 'a' + 10;
}

int Component(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

int BlendComponent(uint32_t from, uint32_t to, int shift, float t) {
  int a = Component(from, shift);
  // The signed difference handles falling components: 200 to 100 at t = 0.25 gives 200 - 25 = 175.
  return a + RoundToInt((Component(to, shift) - a) * t);
}

// Multiplying before dividing keeps the precision: 16 gives 4080 / 31 = 131, and 31 gives exactly
// 255.
int Scale5To8(uint32_t v, int shift) { return static_cast<int>(((v >> shift) & 0x1F) * 255 / 31); }

}  // namespace

uint32_t MakeColor(int r, int g, int b) {
  return static_cast<uint32_t>(ClampInt(r, 0, 255) | ClampInt(g, 0, 255) << 8 | ClampInt(b, 0, 255) << 16);
}

uint32_t Rgb555ToColor(uint32_t v) { return MakeColor(Scale5To8(v, 10), Scale5To8(v, 5), Scale5To8(v, 0)); }

void Color::SetRGB(int r, int g, int b) { value = MakeColor(r, g, b); }

bool Color::ParseHex(const char* text) {
  if (text && *text == '#') ++text;
  return ParseHexDigits(text);
}

bool Color::ParseHexDigits(const char* text) {
  int count = 0;
  uint32_t digits = 0;
  // Null text skips the loop and ends as "no digit"; the terminating NUL stops it too.
  while (text && count < 6 && IsHexDigit(text[count])) {
    digits = digits << 4 | HexValue(text[count]);
    ++count;
  }
  if (count == 0) {
    value = kNoColor;
    return false;
  }
  if (count == 3) {
    // Times 17 repeats a hex digit: 8 becomes 136, which is 0x88.
    SetRGB((digits >> 8) * 17, ((digits >> 4) & 0xF) * 17, (digits & 0xF) * 17);
  } else {
    SetRGB(digits >> 16, (digits >> 8) & 0xFF, digits & 0xFF);
  }
  return true;
}

void Color::ToHex(String& out) const { out.FormatA("%02X%02X%02X", Red(), Green(), Blue()); }

void Color::SetBlend(uint32_t from, uint32_t to, float t) {
  SetRGB(BlendComponent(from, to, 0, t), BlendComponent(from, to, 8, t), BlendComponent(from, to, 16, t));
}

void Color::SetFromRgb555(uint32_t v) { value = Rgb555ToColor(v); }
