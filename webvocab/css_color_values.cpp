// CSS colour values: keywords, hexadecimal colours, the colour functions and the colour names.
#include "webvocab/css_values.h"

#include "webvocab/css_colors.h"
#include "webvocab/css_reading.h"

using namespace css;

namespace {

// An unsigned number of 0..255, or 0..100 before '%'.
bool Component(Streng& v) {
  double n;
  if (!v.ReadNumberA(n, kNumberNoSign)) return false;
  // The '%' decides the range: "200" passes as a plain number, while "200%" is refused for being
  // above 100.
  if (v.MatchCharA('%')) return n <= 100;
  return n <= 255;
}

bool Alpha(Streng& v) {
  double n;
  return v.ReadNumberA(n, kNumberNoSign) && n <= 1;
}

// The caller has already taken the name and its "(". Without withAlpha a fourth value fails at the
// ")" test, so three values are exact.
bool ComponentsThenClose(Streng& v, bool withAlpha) {
  Blanks(v);
  if (!Component(v) || !Comma(v) || !Component(v) || !Comma(v) || !Component(v)) return false;
  if (withAlpha && (!Comma(v) || !Alpha(v))) return false;
  Blanks(v);
  return v.MatchCharA(')');
}

bool Hwb(Streng& v) {
  Blanks(v);
  if (!CssAngle(v, kCssAnyBareNumber) || Blanks(v) == 0 || !CssPercentage(v) || Blanks(v) == 0 || !CssPercentage(v)) {
    return false;
  }
  Blanks(v);
  if (!SeparatedTail(v, '/', CssNumberPercentage)) return false;
  return Close(v);
}

bool HexColor(Streng& v) {
  if (!v.MatchCharA('#')) return false;
  String digits;
  if (!v.ReadHexRunA(&digits)) return false;
  int n = digits.Length();
  return n == 3 || n == 6 || n == 8;
}

bool ColorName(Streng& v) {
  Streng name;
  if (!CssIdentifier(v, &name)) return false;
  // The name is passed as written, since the lookup folds ASCII case itself and refuses lengths
  // outside 1 to 20; null means the colour value is not wanted.
  return FindCssColorName(name.Data().Data(), name.Length(), nullptr);
}

}  // namespace

// A reader may stop halfway through a broken value, so a failure ends in Back, which puts the
// cursor at start again. The names are matched with their "(", so "rgb(" cannot take the beginning
// of "rgba(".
bool CssColorAtCursor(Streng& v) {
  int32_t start = At(v);
  if (v.MatchAnyNoCaseA("currentcolor", "transparent", "-webkit-focus-ring-color", nullptr)) return true;
  bool read = false;
  if (Peek(v) == '#') {
    read = HexColor(v);
  } else if (v.MatchA("rgb(") || v.MatchA("hsl(")) {
    read = ComponentsThenClose(v, false);
  } else if (v.MatchA("rgba(") || v.MatchA("hsla(")) {
    read = ComponentsThenClose(v, true);
  } else if (v.MatchA("hwb(")) {
    read = Hwb(v);
  } else {
    read = ColorName(v);
  }
  return read || Back(v, start);
}

bool CssColor(Streng& v) {
  int32_t start = At(v);
  return CssColorAtCursor(v) || Back(v, start);
}

bool CssColorOrTransparent(Streng& v) { return v.MatchA("transparent") || CssColor(v); }
