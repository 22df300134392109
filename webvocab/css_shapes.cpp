// CSS positions, sizes, boxes, radii, basic shapes, rays and offset paths.
#include "webvocab/css_values.h"

#include "webvocab/css_reading.h"

using namespace css;

namespace {

// Blanks, then the reader; on failure the cursor goes back before the blanks.
bool AfterBlanks(Streng& v, bool (*reader)(Streng&)) {
  // The position is taken before the blanks, so an absent optional part leaves them unread for
  // whatever the caller tries next.
  int32_t before = At(v);
  Blanks(v);
  return reader(v) || Back(v, before);
}

bool LengthPercentage(Streng& v) { return CssLengthPercentage(v); }
bool Position(Streng& v) { return CssPosition(v); }

bool HorizontalKeyword(Streng& v) { return v.MatchAnyA("left", "center", "right", nullptr); }
bool VerticalKeyword(Streng& v) { return v.MatchAnyA("top", "center", "bottom", nullptr); }

bool AutoOrLengthPercentage(Streng& v) { return v.MatchA("auto") || CssLengthPercentage(v); }

bool SizeItem(Streng& v) { return CssSizeKeywordOrLength(v); }
bool BoxItem(Streng& v) { return CssBox(v); }

// One to four length-percentages separated by blanks.
bool LengthPercentageRun(Streng& v) {
  if (!CssLengthPercentage(v)) return false;
  // The first value is read above, so i starts at 1 and at most three more follow. A fifth value
  // stays unread together with the blanks before it.
  for (int i = 1; i < 4 && AfterBlanks(v, LengthPercentage);) ++i;
  return true;
}

bool Radius(Streng& v) { return CssLengthPercentage(v) || v.MatchAnyA("closest-side", "farthest-side", nullptr); }

// After the radii: optionally "at" and a position, then ")".
bool AtPositionThenClose(Streng& v) {
  int32_t before = At(v);
  // Blanks are required on both sides of "at", as in "10px at left". Without "at" the cursor
  // returns to the end of the radii and Close skips the blanks itself; after "at" a position is
  // mandatory.
  if (Blanks(v) > 0 && v.MatchA("at")) {
    if (Blanks(v) == 0 || !CssPosition(v)) return false;
  } else {
    v.SeekAbsolute(before);
  }
  return Close(v);
}

// Starts just after "circle(", which the caller has matched. Empty parentheses are accepted,
// otherwise a radius comes first.
bool Circle(Streng& v) {
  Blanks(v);
  if (v.MatchCharA(')')) return true;
  return Radius(v) && AtPositionThenClose(v);
}

bool Ellipse(Streng& v) {
  Blanks(v);
  if (v.MatchCharA(')')) return true;
  // Unlike a circle, two radii are needed once there is an argument, with blanks between them.
  return Radius(v) && Blanks(v) > 0 && Radius(v) && AtPositionThenClose(v);
}

bool Inset(Streng& v) {
  Blanks(v);
  // For "10px 5px round 3px)" the run takes two values, fails on "round" and stops after "5px";
  // the blanks are then skipped so that "round" can match.
  if (!LengthPercentageRun(v)) return false;
  Blanks(v);
  if (v.MatchA("round")) {
    Blanks(v);
    if (!CssRadiusValue(v)) return false;
  }
  return Close(v);
}

bool Polygon(Streng& v) {
  Blanks(v);
  if (CssFillRule(v)) {
    Blanks(v);
    // The comma after the fill rule is optional, so the result is ignored. Path insists on it.
    v.MatchCharA(',');
  }
  int points = 0;
  for (;;) {
    Blanks(v);
    if (!CssLengthPercentage(v) || Blanks(v) == 0 || !CssLengthPercentage(v)) return false;
    ++points;
    Blanks(v);
    if (!v.MatchCharA(',')) break;
  }
  // Three pairs are the minimum: "1px 1px, 9px 1px, 5px 8px)" counts 3 and passes, two pairs do
  // not. The loop has skipped the blanks before ")" already.
  return points >= 3 && v.MatchCharA(')');
}

bool Path(Streng& v) {
  Blanks(v);
  if (CssFillRule(v)) {
    Blanks(v);
    if (!v.MatchCharA(',')) return false;
    Blanks(v);
  }
  // The string is checked as a CSS string; the path commands inside it are not examined here.
  return CssString(v) && Close(v);
}

bool RaySize(Streng& v) { return CssRaySize(v); }

}  // namespace

// Reads one axis, then the other if it is there. In "left 10px top 5px" the keyword and its offset
// form the first axis, "top" the second, and AfterBlanks takes the last offset. The first axis
// alone is enough for success, so callers that need the whole value test the end themselves.
bool CssPosition(Streng& v) {
  int32_t start = At(v);
  bool horizontal = HorizontalKeyword(v);
  bool vertical = !horizontal && VerticalKeyword(v);
  bool keyword = horizontal || vertical;
  // Marks the end of what is accepted so far, before blanks are skipped; a length that follows
  // moves it on.
  int32_t taken = At(v);
  if (keyword && Blanks(v) == 0) return true;
  bool length = CssLengthPercentage(v);
  if (!keyword && !length) return Back(v, start);
  if (length) {
    taken = At(v);
    if (Blanks(v) == 0) return true;
  }
  // The other axis: after a vertical keyword a horizontal one, else a vertical one; a
  // length-percentage stands for either.
  bool other = vertical ? HorizontalKeyword(v) : VerticalKeyword(v);
  // No second axis: the cursor goes back to the end of the first, so "top foo" succeeds with "
  // foo" unread.
  if (!other && !CssLengthPercentage(v)) {
    v.SeekAbsolute(taken);
    return true;
  }
  AfterBlanks(v, LengthPercentage);
  return true;
}

bool CssPositionList(Streng& v) { return CommaList(v, Position); }

bool CssAutoOrPosition(Streng& v) { return v.MatchA("auto") || CssPosition(v); }

bool CssTransformOrigin(Streng& v) {
  if (!CssPosition(v)) return false;
  int32_t before = At(v);
  Blanks(v);
  // The extra length is optional, and without it the blanks are given back.
  if (!CssLength(v)) v.SeekAbsolute(before);
  return true;
}

bool CssSize(Streng& v) {
  // The function form goes first. The bare keyword below would match the start of
  // "fit-content(10px)" and then be refused at the "(".
  if (CssFitContent(v)) return true;
  int32_t start = At(v);
  if (v.MatchAnyA("auto", "max-content", "min-content", "fit-content", "-webkit-max-content", "-moz-max-content", nullptr)) {
    return BlankOrEnd(v) || Back(v, start);
  }
  return CssLengthPercentage(v);
}

bool CssSizeToEnd(Streng& v) { return CssSize(v) && v.AtEnd(); }

bool CssSizeKeywordOrLength(Streng& v) {
  if (v.MatchAnyA("cover", "contain", nullptr)) return true;
  if (!AutoOrLengthPercentage(v)) return false;
  int32_t before = At(v);
  // A second value needs blanks before it. In "10px, auto" the comma follows directly, so the item
  // ends there and CommaList sees the comma.
  if (Blanks(v) == 0 || !AutoOrLengthPercentage(v)) v.SeekAbsolute(before);
  return true;
}

bool CssBackgroundSizeList(Streng& v) { return CommaList(v, SizeItem); }

bool CssRadiusValue(Streng& v) {
  if (!LengthPercentageRun(v)) return false;
  int32_t before = At(v);
  Blanks(v);
  // With a slash, as in "1px 2px / 3px", a second run of one to four must follow. Without one the
  // blanks are handed back.
  if (!v.MatchCharA('/')) {
    v.SeekAbsolute(before);
    return true;
  }
  Blanks(v);
  return LengthPercentageRun(v);
}

bool CssBox(Streng& v) {
  return v.MatchAnyA("margin-box", "border-box", "padding-box", "content-box", "fill-box", "stroke-box", "view-box",
                     nullptr);
}

bool CssBoxList(Streng& v) { return CommaList(v, BoxItem); }

bool CssFillRule(Streng& v) { return v.MatchAnyA("nonzero", "evenodd", nullptr); }

// A shape that fails after its name leaves the cursor inside the arguments; CssBasicShape is the
// variant that restores it.
bool CssBasicShapeAtCursor(Streng& v) {
  if (v.MatchA("circle(")) return Circle(v);
  if (v.MatchA("ellipse(")) return Ellipse(v);
  if (v.MatchA("inset(")) return Inset(v);
  if (v.MatchA("polygon(")) return Polygon(v);
  if (v.MatchA("path(")) return Path(v);
  return false;
}

bool CssBasicShape(Streng& v) {
  int32_t start = At(v);
  return CssBasicShapeAtCursor(v) || Back(v, start);
}

bool CssRay(Streng& v) {
  int32_t start = At(v);
  if (!v.MatchA("ray(")) return false;
  bool angle = false, size = false, contain = false;
  // The parts come in free order. A pass either sets a flag that was clear, closes the ray or
  // fails, so the loop ends even when ")" is absent.
  for (;;) {
    Blanks(v);
    if (v.MatchCharA(')')) break;
    if (!angle && CssAngle(v)) {
      angle = true;
    } else if (!size && RaySize(v)) {
      size = true;
    } else if (!contain && v.MatchA("contain")) {
      contain = true;
    } else {
      return Back(v, start);
    }
  }
  // "contain" may be left out, but "ray(45deg)" has no size and is refused with the cursor back at
  // its start.
  return (angle && size) || Back(v, start);
}

bool CssRaySize(Streng& v) {
  if (v.MatchAnyA("closest-side", "farthest-side", "closest-corner", "farthest-corner", nullptr)) return true;
  if (!CssLengthPercentage(v)) return false;
  AfterBlanks(v, LengthPercentage);
  return true;
}

bool CssOffsetPath(Streng& v) {
  int32_t start = At(v);
  // CssRay restores the cursor when it fails, so the tests below begin at the same place.
  if (v.MatchA("none") || CssRay(v)) return true;
  if (v.MatchA("url(")) return CssUrlBody(v) || Back(v, start);
  // Shape and box may come in either order, and the second of the two is optional.
  if (CssBasicShape(v)) {
    AfterBlanks(v, BoxItem);
    return true;
  }
  if (CssBox(v)) {
    AfterBlanks(v, CssBasicShape);
    return true;
  }
  return false;
}

bool CssOffsetRotate(Streng& v) {
  // Accepts "auto 45deg" and "45deg auto" alike. The second part is optional in both branches, and
  // its blanks are returned when it is absent.
  if (v.MatchAnyA("auto", "reverse", nullptr)) {
    int32_t before = At(v);
    Blanks(v);
    if (!CssAngle(v)) v.SeekAbsolute(before);
    return true;
  }
  if (!CssAngle(v)) return false;
  int32_t before = At(v);
  Blanks(v);
  if (!v.MatchAnyA("auto", "reverse", nullptr)) v.SeekAbsolute(before);
  return true;
}

bool CssOffsetLength(Streng& v) { return CssLengthPercentage(v); }
