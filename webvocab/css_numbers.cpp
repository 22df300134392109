// CSS numbers, integers, lengths, angles, times, resolutions and the math functions.
#include "webvocab/css_values.h"

#include "webvocab/css_reading.h"

using namespace css;

namespace {

bool ReadN(Streng& v, double& n, bool allowSign = true) { return v.ReadNumberA(n, allowSign ? 0 : kNumberNoSign); }

// n, then '%' when percent, a unit when units, or neither when 0 or bare; restoring.
bool NumberWith(Streng& v, uint32_t flags, bool percent, bool bare) {
  int32_t start = At(v);
  double n;
  if (!ReadN(v, n)) return false;
  if (percent && v.MatchCharA('%')) return true;
  if (CssLengthUnit(v, flags)) return true;
  // Tested after the unit, so that "0px" takes its "px" too and does not stop behind the 0.
  if (bare || n == 0) return true;
  return Back(v, start);
}

// This overload serves readers with flags and passes 0; the next serves readers without. The type
// of the function named as template argument decides which one is used.
template <bool (*Value)(Streng&, uint32_t)> bool ToEnd(Streng& v) {
  int32_t start = At(v);
  return (Value(v, 0) && v.AtEnd()) || Back(v, start);
}

template <bool (*Value)(Streng&)> bool ToEnd(Streng& v) {
  int32_t start = At(v);
  return (Value(v) && v.AtEnd()) || Back(v, start);
}

// count arguments of the operand separated by ',', then ")".
bool Arguments(Streng& v, CssOperand operand, uint32_t flags, int count) {
  for (int i = 0; i < count; ++i) {
    Blanks(v);
    if (i > 0 && !v.MatchCharA(',')) return false;
    Blanks(v);
    if (!operand(v, flags)) return false;
  }
  Blanks(v);
  return v.MatchCharA(')');
}

// Operands and operators must alternate, starting and ending with an operand, so "1px + )" is
// refused. Only the form is checked; nothing is computed, and operator precedence plays no part.
bool CalcBody(Streng& v, CssOperand operand, uint32_t flags) {
  for (;;) {
    Blanks(v);
    if (!operand(v, flags)) return false;
    Blanks(v);
    if (v.MatchCharA(')')) return true;
    if (!v.MatchAnyA("+", "-", "*", "/", nullptr)) return false;
  }
}

// Gives CssLength the one-parameter form that SeparatedTail is handed; a default argument does not
// change a function's type.
bool Fallback(Streng& v) { return CssLength(v); }

const char* const kEnvNames[] = {
    "safe-area-inset-top", "safe-area-inset-right", "safe-area-inset-bottom", "safe-area-inset-left",
    "titlebar-area-x", "titlebar-area-y", "titlebar-area-width", "titlebar-area-height",
    "keyboard-inset-top", "keyboard-inset-right", "keyboard-inset-bottom", "keyboard-inset-left",
    "keyboard-inset-width", "keyboard-inset-height", nullptr};

}  // namespace

bool CssReadInteger(Streng& v, int32_t& out, bool allowSign) {
  String text;
  if (!v.ReadIntTextA(text, allowSign)) return false;
  const char* p = text.TextA();
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t magnitude = 0;
  // The cap is applied after each digit, so the product stays far inside 64 bits however long the
  // text is. "99999999999" ends at 2147483648, which becomes INT32_MAX below, or INT32_MIN after a
  // '-'.
  for (; *p; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > INT64_C(2147483648)) magnitude = INT64_C(2147483648);
  }
  int64_t value = negative ? -magnitude : magnitude;
  out = static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
  return true;
}

bool CssLengthUnit(Streng& v, uint32_t flags) {
  if (v.MatchAnyA("px", "em", "pt", "pc", "in", "cm", "mm", "rem", "ex", "ch", "vw", "vh", "vmin", "vmax", "Q", nullptr)) {
    return true;
  }
  return (flags & kCssAllowFr) && v.MatchA("fr");
}

// Passes itself as the operand, so the arguments of a math function follow the same rules as the
// plain value and may hold further math functions.
bool CssLength(Streng& v, uint32_t flags) {
  return CssMathValue(v, CssLength, flags) || NumberWith(v, flags, false, false);
}

bool CssLengthPercentage(Streng& v, uint32_t flags) {
  return CssMathValue(v, CssLengthPercentage, flags) || NumberWith(v, flags, true, false);
}

bool CssFixedBreadth(Streng& v, uint32_t flags) { return CssLengthPercentage(v, flags); }

bool CssNumberLength(Streng& v, uint32_t flags) {
  return CssMathValue(v, CssNumberLength, flags) || NumberWith(v, flags, false, true);
}

bool CssLooseLength(Streng& v, uint32_t flags) {
  return CssMathValue(v, CssLooseLength, flags) || NumberWith(v, flags, true, true);
}

bool CssNumber(Streng& v) {
  double n;
  return ReadN(v, n);
}

bool CssNumbers(Streng& v, int count) {
  int32_t start = At(v);
  for (int i = 0; i < count; ++i) {
    // Blanks are required between numbers, as "1.5.5" could otherwise be read as two of them.
    if (i > 0 && Blanks(v) == 0) return Back(v, start);
    if (!CssNumber(v)) return Back(v, start);
  }
  return true;
}

bool CssNumberPercentage(Streng& v) {
  if (!CssNumber(v)) return false;
  v.MatchCharA('%');
  return true;
}

// One number is required and up to three more are taken. A failed attempt gives back its blanks
// and ends the loop without failing the value; a fifth number stays unread.
bool CssNumberPercentages(Streng& v) {
  if (!CssNumberPercentage(v)) return false;
  for (int i = 1; i < 4; ++i) {
    int32_t before = At(v);
    if (Blanks(v) == 0 || !CssNumberPercentage(v)) {
      v.SeekAbsolute(before);
      break;
    }
  }
  return true;
}

bool CssPercentage(Streng& v) {
  int32_t start = At(v);
  return (CssNumber(v) && v.MatchCharA('%')) || Back(v, start);
}

// Does not put the number back itself when the end test fails; CssAnimationToken seeks to 0 after
// it.
bool CssNumberThenBlanks(Streng& v) { return CssNumber(v) && EndAfterBlanks(v); }

bool CssInteger(Streng& v, uint32_t flags) {
  int32_t n;
  return CssReadInteger(v, n, !(flags & kCssNoSign));
}

bool CssAngle(Streng& v, uint32_t flags) {
  int32_t start = At(v);
  double n;
  if (!ReadN(v, n)) return false;
  // The unit is tried first so that it is taken even after 0. Without one, the number must be 0
  // unless kCssAnyBareNumber is set: "0" passes and "45" does not.
  if (!v.MatchAnyA("deg", "rad", "turn", "grad", nullptr) && n != 0 && !(flags & kCssAnyBareNumber)) return Back(v, start);
  if ((flags & kCssEndAfterBlanks) && !EndAfterBlanks(v)) return Back(v, start);
  return true;
}

bool CssTime(Streng& v, bool allowSign) {
  int32_t start = At(v);
  double n;
  if (!ReadN(v, n, allowSign)) return false;
  // A zero needs no unit, and nothing checks what follows it, so the caller has to test the end.
  if (v.MatchAtEndA("s") || v.MatchAtEndA("ms") || n == 0) return true;
  return Back(v, start);
}

bool CssResolution(Streng& v) {
  int32_t start = At(v);
  double n;
  return (ReadN(v, n, false) && v.MatchAnyA("dpi", "dpcm", "dppx", "x", nullptr)) || Back(v, start);
}

bool CssLengthToEnd(Streng& v) { return ToEnd<CssLength>(v); }
bool CssLengthPercentageToEnd(Streng& v) { return ToEnd<CssLengthPercentage>(v); }
bool CssNumberLengthToEnd(Streng& v) { return ToEnd<CssNumberLength>(v); }
bool CssLooseLengthToEnd(Streng& v) { return ToEnd<CssLooseLength>(v); }
bool CssNumberToEnd(Streng& v) { return ToEnd<CssNumber>(v); }
bool CssNumberPercentageToEnd(Streng& v) { return ToEnd<CssNumberPercentage>(v); }
bool CssPercentageToEnd(Streng& v) { return ToEnd<CssPercentage>(v); }

bool CssMathFunction(Streng& v, CssOperand operand, uint32_t flags) {
  int32_t start = At(v);
  Nesting nesting;
  // Math functions may hold math functions through their operand, so depth is limited here, before
  // any text is taken, to keep a long run of "calc(" from using up the stack.
  if (nesting.TooDeep()) return false;
  // Operands are followed by an operator, ',' or ')', so the demand for the end of the value must
  // not reach them. CssMathValue applies it once, after the outermost ")".
  uint32_t inner = flags & ~kCssEndAfterBlanks;
  bool read = false;
  if (v.MatchA("calc(")) {
    read = CalcBody(v, operand, inner);
  } else if (v.MatchA("env(")) {
    read = CssEnv(v);
  } else if (v.MatchA("abs(")) {
    read = Arguments(v, operand, inner, 1);
  } else if (v.MatchA("min(") || v.MatchA("max(")) {
    read = Arguments(v, operand, inner, 2);
  } else if (v.MatchA("clamp(")) {
    read = Arguments(v, operand, inner, 3);
  }
  return read || Back(v, start);
}

bool CssMathValue(Streng& v, CssOperand operand, uint32_t flags) {
  int32_t start = At(v);
  if (!CssMathFunction(v, operand, flags)) return false;
  return !(flags & kCssEndAfterBlanks) || EndAfterBlanks(v) || Back(v, start);
}

// Called with "env(" already taken, and returns false wherever it stopped; CssMathFunction does
// the rewinding.
bool CssEnv(Streng& v) {
  Blanks(v);
  Streng name;
  if (!CssIdentifier(v, &name)) return false;
  // The whole identifier is read before the comparison, so a longer name that merely begins like a
  // known one is refused.
  if (!name.Data().EqualsAnyA(kEnvNames)) return false;
  Blanks(v);
  if (!SeparatedTail(v, ',', Fallback)) return false;
  Blanks(v);
  return v.MatchCharAtEndA(')');
}
