// CSS url(), image functions, element(), cross-fade(), image-set() and the gradients.
#include "webvocab/css_values.h"

#include "net/url.h"
#include "webvocab/css_reading.h"

using namespace css;

namespace {

// The address may hold any bytes up to its length; the link check reads a C string.
bool CheckWithLinkRules(const char* address, int length, uint32_t options) {
  // The copy is needed because the address can point into the middle of a longer value, as it does
  // for an unquoted url, and has no terminator at its own end.
  String text(address, length);
  return IsValidUrl(text.TextA(), static_cast<int>(options));
}

// The check shared by all url reading. It is never null, because SetCssUrlCheck turns null into
// this default.
CssUrlCheck url_check = CheckWithLinkRules;

bool AddressPasses(const char* address, int length) {
  // Empty addresses are refused before the call, so a check set by SetCssUrlCheck gets a length of
  // at least 1.
  if (length <= 0) return false;
  return url_check(address, length, kCssUrlOptions);
}

bool ImageSetEntry(Streng& v) {
  if (v.MatchA("image(")) {
    if (!CssImageArguments(v)) return false;
  } else if (!CssString(v)) {
    return false;
  }
  int described = 0;
  for (;;) {
    Blanks(v);
    if (v.MatchA("type(")) {
      Blanks(v);
      if (!CssString(v) || !Close(v)) return false;
    } else if (!CssResolution(v)) {
      break;
    }
    ++described;
  }
  // A source alone is not enough: at least one resolution or type() must follow it, in any order.
  return described > 0;
}

bool ImageSet(Streng& v) {
  for (;;) {
    Blanks(v);
    if (!ImageSetEntry(v)) return false;
    Blanks(v);
    if (v.MatchCharA(')')) return true;
    // After a comma the loop demands another entry, so a trailing comma before ")" fails.
    if (!v.MatchCharA(',')) return false;
  }
}

bool CrossFade(Streng& v) {
  Blanks(v);
  // The percentage may stand before or after the first image, but not on both sides: when it came
  // first, a second one is left unread and fails at the comma.
  bool percentFirst = CssPercentage(v);
  Blanks(v);
  if (!CssImage(v)) return false;
  Blanks(v);
  if (!percentFirst) CssPercentage(v);
  if (!Comma(v)) return false;
  if (!CssColor(v) && !CssImage(v)) return false;
  return Close(v);
}

bool TokenIsKeyword(const String& token) {
  return token.EqualsAnyA("circle", "ellipse", "at", "closest-side", "closest-corner", "farthest-side", "farthest-corner",
                          "left", "right", "top", "bottom", "center", nullptr);
}

// The first part of a radial gradient: 0 invalid, 1 keywords alone, 2 no keyword.
int RadialShape(Streng& part) {
  // Sorts the tokens so the caller knows whether this part is a shape or already a colour stop.
  // "circle at 50% 50%" has keywords and numbers and gives 1, "red 10%" gives 2, and "circle red"
  // mixes both and gives 0. Numbers alone set neither flag and also give 2.
  PtrVector<Streng> tokens;
  SplitCssValue(part.Data(), tokens, 0);
  bool keyword = false, other = false;
  for (int i = 0; i < tokens.count; ++i) {
    Streng& token = tokens.At(i);
    if (StartsNumeric(Peek(token))) {
      int32_t n;
      if (!CssReadInteger(token, n, true)) return 0;
      // A number must be an integer that is bare or ends in "%" or "px"; any other unit makes the
      // whole part invalid.
      if (!token.AtEnd() && !token.MatchAtEndA("%") && !token.MatchAtEndA("px")) return 0;
    } else if (TokenIsKeyword(token.Data())) {
      keyword = true;
    } else {
      other = true;
    }
  }
  if (keyword && other) return 0;
  return keyword ? 1 : 2;
}

const char* const kDirections[] = {"left", "right", "top", "bottom", "top left", "left top", "top right", "right top",
                                   "bottom left", "left bottom", "bottom right", "right bottom", nullptr};
const char* const kToDirections[] = {"to left", "to right", "to top", "to bottom", "to top left", "to left top",
                                     "to top right", "to right top", "to bottom left", "to left bottom",
                                     "to bottom right", "to right bottom", nullptr};

// The prefixed gradients name the side they start from, the standard ones the side they go to.
bool IsDirection(const String& part, bool prefixed) { return part.EqualsAnyA(prefixed ? kDirections : kToDirections); }

bool LinearGradient(Streng& v, bool prefixed) {
  PtrVector<Streng> parts;
  if (!SplitGradientArguments(v, parts) || parts.count < 1) return false;
  Streng& first = parts.At(0);
  // A direction is no colour stop, so the stop list starts at part 1.
  if (IsDirection(first.Data(), prefixed)) return CssColorStopList(parts, 1);
  if (StartsNumeric(Peek(first))) {
    double n;
    if (!first.ReadNumberA(n, 0)) return false;
    // An angle needs its unit unless it is zero: "45deg" and "0" pass, "45" is refused.
    if (!first.MatchAnyAtEndA("deg", "turn", "rad", "grad", nullptr) && !(n == 0 && first.AtEnd())) return false;
    return CssColorStopList(parts, 1);
  }
  return CssColorStopList(parts, 0);
}

bool RadialGradient(Streng& v) {
  PtrVector<Streng> parts;
  if (!SplitGradientArguments(v, parts) || parts.count < 1) return false;
  int shape = RadialShape(parts.At(0));
  if (shape == 0) return false;
  return CssColorStopList(parts, shape == 1 ? 1 : 0);
}

bool WebkitStop(Streng& v) {
  if (v.MatchA("from(") || v.MatchA("to(")) {
    Blanks(v);
    return CssColorAtCursor(v) && Close(v);
  }
  if (!v.MatchA("color-stop(")) return false;
  Blanks(v);
  return CssNumberPercentage(v) && Comma(v) && CssColorAtCursor(v) && Close(v);
}

bool WebkitGradient(Streng& v) {
  Blanks(v);
  bool radial = v.MatchA("radial");
  if (!radial && !v.MatchA("linear")) return false;
  // Two points are read, each with its radius after it when the gradient is radial: "linear, left
  // top, left bottom" or "radial, 10 10, 5, 10 10, 30".
  for (int i = 0; i < 2; ++i) {
    if (!Comma(v) || !CssPosition(v)) return false;
    if (radial && (!Comma(v) || !CssLengthPercentage(v))) return false;
  }
  for (;;) {
    if (!Comma(v) || !WebkitStop(v)) return false;
    Blanks(v);
    // This ")" must also end the value; otherwise the loop goes on and wants another comma and
    // stop.
    if (v.MatchCharAtEndA(')')) return true;
  }
}

}  // namespace

void SetCssUrlCheck(CssUrlCheck check) { url_check = check != nullptr ? check : CheckWithLinkRules; }

bool CssUrl(Streng& v) {
  int32_t start = At(v);
  return (v.MatchA("url(") && CssUrlBody(v)) || Back(v, start);
}

// Expects the cursor just after "url(". A failed address check comes after the cursor has moved
// past the ")", so callers that try alternatives must restore it, as CssUrl does.
bool CssUrlBody(Streng& v) {
  Blanks(v);
  String address;
  if (CssString(v, &address)) return Close(v) && AddressPasses(address.Data(), address.Length());
  int32_t from = At(v);
  const String& data = v.Data();
  int32_t close = from;
  while (close < data.Length() && data.At(close) != ')') ++close;
  if (close >= data.Length()) return false;
  int32_t end = close;
  // Trims blanks before the ")"; those in front were skipped above. For "url( a.png )" the address
  // is the five bytes of "a.png".
  while (end > from && (data.At(end - 1) == ' ' || data.At(end - 1) == '\t' || data.At(end - 1) == '\r' ||
                        data.At(end - 1) == '\n')) {
    --end;
  }
  v.SeekAbsolute(close + 1);
  return AddressPasses(data.Data() + from, end - from);
}

bool CssUrlBodyToEnd(Streng& v) { return CssUrlBody(v) && v.AtEnd(); }

bool CssImage(Streng& v) {
  int32_t start = At(v);
  Nesting nesting;
  // Images can contain images, since cross-fade() reads its operands through CssImage again; this
  // bounds the recursion before anything is read.
  if (nesting.TooDeep()) return false;
  if (CssUrl(v) || CssImageFunction(v)) return true;
  if (v.MatchA("image-set(")) return ImageSet(v) || Back(v, start);
  if (CssElement(v)) return true;
  if (v.MatchA("cross-fade(")) return CrossFade(v) || Back(v, start);
  return CssGradient(v) || Back(v, start);
}

bool CssImageToEnd(Streng& v) {
  int32_t start = At(v);
  return (CssImage(v) && v.AtEnd()) || Back(v, start);
}

bool CssImageFunction(Streng& v) {
  int32_t start = At(v);
  return (v.MatchA("image(") && CssImageArguments(v)) || Back(v, start);
}

bool CssImageArguments(Streng& v) {
  Blanks(v);
  int32_t beforeDirection = At(v);
  // The direction counts only with a blank after it. Otherwise it is given back and the text is
  // read as a source or a colour.
  if (v.MatchAnyA("ltr", "rtl", nullptr) && Blanks(v) == 0) v.SeekAbsolute(beforeDirection);
  if (CssUrl(v) || CssString(v) || CssElement(v)) {
    Blanks(v);
    if (v.MatchCharA(',')) {
      Blanks(v);
      // After a source, a comma makes the fallback colour compulsory. Without a source, a colour
      // alone is enough.
      if (!CssColor(v)) return false;
    }
  } else if (!CssColor(v)) {
    return false;
  }
  return Close(v);
}

bool CssElement(Streng& v) {
  int32_t start = At(v);
  return ((v.MatchA("element(") || v.MatchA("-moz-element(")) && CssHashId(v) && v.MatchCharA(')')) || Back(v, start);
}

bool CssGradient(Streng& v) {
  int32_t start = At(v);
  bool read = false;
  if (v.MatchAnyA("-webkit-linear-gradient(", "-o-linear-gradient(", "-ms-linear-gradient(", "-moz-linear-gradient(",
                  nullptr)) {
    // The flag selects the direction words: prefixed forms take "left", the standard ones "to
    // left".
    read = LinearGradient(v, true);
  } else if (v.MatchA("linear-gradient(") || v.MatchA("repeating-linear-gradient(")) {
    read = LinearGradient(v, false);
  } else if (v.MatchA("radial-gradient(") || v.MatchA("repeating-radial-gradient(")) {
    read = RadialGradient(v);
  } else if (v.MatchA("-webkit-gradient(")) {
    read = WebkitGradient(v);
  }
  return read || Back(v, start);
}

// Expects the cursor just after the opening "(", which is why depth starts at 1. Commas inside
// nested brackets do not split: "rgb(1,2,3), blue)" gives two parts. An empty argument list still
// gives one empty part. If the bracket never closes, the cursor stays where it was, though parts
// may hold earlier pieces.
bool SplitGradientArguments(Streng& v, PtrVector<Streng>& parts) {
  parts.Clear();
  const String& data = v.Data();
  int depth = 1;
  int32_t from = At(v);
  for (int32_t i = from; i < data.Length(); ++i) {
    char c = data.At(i);
    if (c == '(') ++depth;
    if (c == ')') --depth;
    bool ends = depth == 0;
    if (ends || (c == ',' && depth == 1)) {
      String part(data.Data() + from, i - from);
      part.TrimSpaceA();
      Streng* stream = parts.AddOwned(new Streng());
      Load(*stream, part.Data(), part.Length());
      from = i + 1;
      if (ends) {
        v.SeekAbsolute(i + 1);
        return true;
      }
    }
  }
  return false;
}

bool CssColorStopList(PtrVector<Streng>& parts, int first) {
  // At least two stops must remain after the skipped direction or shape.
  if (parts.count - first < 2) return false;
  for (int i = first; i < parts.count; ++i) {
    Streng& part = parts.At(i);
    // The caller may have looked at the part already, so reading starts over from its beginning.
    part.SeekAbsolute(0);
    bool color = CssColorOrTransparent(part);
    Blanks(part);
    bool position = CssLengthPercentage(part);
    if (position) {
      Blanks(part);
      CssLengthPercentage(part);
    }
    Blanks(part);
    // A stop may be a colour, a position or both, with up to two positions, as in "red 10% 20%".
    // An empty part has neither and fails.
    if ((!color && !position) || !part.AtEnd()) return false;
  }
  return true;
}
