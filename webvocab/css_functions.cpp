// The CSS validators of functional values: transform, filter, clip, shapes, offset, content, cursor and paints.
#include "webvocab/css_property_validators.h"

#include "webvocab/css_values.h"

using namespace css;

namespace {

using Reader = bool (*)(Streng&);

// These wrappers give the value readers, some of which also take flags, the one-argument form that
// Reader needs, so one pointer type serves the argument table and BoxAndShape.
bool Number(Streng& v) { return CssNumber(v); }
bool LengthPercentage(Streng& v) { return CssLengthPercentage(v); }
bool Length(Streng& v) { return CssLength(v); }
bool Angle(Streng& v) { return CssAngle(v); }

// Translates one letter of the kind strings in kTransforms. The table writes 'a' for an angle, and
// so does any letter without a case of its own.
Reader ArgumentReader(char kind) {
  switch (kind) {
    case 'n': return Number;
    case 'p': return LengthPercentage;
    case 'l': return Length;
    default: return Angle;
  }
}

// Arguments of the given kinds separated by ","; blanks around each.
bool ArgumentRun(Streng& v, const char* kinds) {
  for (const char* kind = kinds; *kind; ++kind) {
    Blanks(v);
    // The first argument has no comma before it; kind != kinds is true from the second one on.
    if (kind != kinds && !v.MatchCharA(',')) return false;
    Blanks(v);
    if (!ArgumentReader(*kind)(v)) return false;
  }
  Blanks(v);
  return true;
}

// The required arguments, then the optional ones (all or none) after a ",", then ")".
bool TransformArguments(Streng& v, const char* required, const char* optional) {
  if (!ArgumentRun(v, required)) return false;
  // The comma commits to the optional run: "translate(1px)" goes straight to the ")" test, while
  // "translate(1px, 2px)" takes the comma and must then read one more "p". With an empty optional
  // string the comma stays unread and the ")" test fails on it.
  if (*optional && v.MatchCharA(',') && !ArgumentRun(v, optional)) return false;
  return v.MatchCharA(')');
}

// The name includes the "(", so "translate(" does not match "translateX(" and the order of the
// rows is free. The other two strings hold one letter per argument, so "ppl" means two
// length-percentages and a length, in that order.
struct TransformFunction {
  const char* name;
  const char* required;
  const char* optional;
};

const TransformFunction kTransforms[] = {
    {"matrix(", "nnnnnn", ""}, {"matrix3d(", "nnnnnnnnnnnnnnnn", ""}, {"translate(", "p", "p"},
    {"translateX(", "p", ""},  {"translateY(", "p", ""},               {"translateZ(", "l", ""},
    {"translate3d(", "ppl", ""}, {"scale(", "n", "n"},                 {"scaleX(", "n", ""},
    {"scaleY(", "n", ""},      {"scaleZ(", "n", ""},                   {"scale3d(", "nnn", ""},
    {"rotate(", "a", ""},      {"rotateX(", "a", ""},                  {"rotateY(", "a", ""},
    {"rotateZ(", "a", ""},     {"skewX(", "a", ""},                    {"skewY(", "a", ""},
    {"skew(", "a", "a"},       {"rotate3d(", "nnn", "a"},              {"perspective(", "l", ""},
};

const TransformFunction* MatchTransform(Streng& v) {
  for (const TransformFunction& f : kTransforms) {
    if (v.MatchA(f.name)) return &f;
  }
  return nullptr;
}

// One filter function after its name; 0 no name matched, 1 read, -1 refused.
int FilterFunction(Streng& v) {
  // Once a name has matched, a bad argument gives -1 and not 0, because the caller takes 0 as the
  // possible end of the list.
  if (v.MatchA("blur(")) {
    Blanks(v);
    return CssLength(v) && Close(v) ? 1 : -1;
  }
  if (v.MatchAnyA("brightness(", "contrast(", "grayscale(", "invert(", "opacity(", "saturate(", "sepia(", nullptr)) {
    Blanks(v);
    return CssNumberPercentage(v) && Close(v) ? 1 : -1;
  }
  if (v.MatchA("drop-shadow(")) {
    Blanks(v);
    if (!CssLength(v)) return -1;
    Blanks(v);
    if (!CssLength(v)) return -1;
    Blanks(v);
    // The results of the third length and of the colour are ignored since both are optional;
    // whatever they leave unread makes Close fail.
    CssLength(v);
    Blanks(v);
    CssColor(v);
    return Close(v) ? 1 : -1;
  }
  if (v.MatchA("hue-rotate(")) {
    Blanks(v);
    return CssAngle(v) && Close(v) ? 1 : -1;
  }
  // The name is already taken here, so the body reader is called and not CssUrl, which expects
  // "url(" itself.
  if (v.MatchA("url(")) return CssUrlBody(v) ? 1 : -1;
  if (v.MatchA("alpha(")) {
    Blanks(v);
    if (!v.MatchNoCaseA("opacity")) return -1;
    Blanks(v);
    if (!v.MatchCharA('=')) return -1;
    Blanks(v);
    int32_t n;
    // The bound is inclusive: "alpha(opacity=100)" passes and 101 is refused.
    if (!CssReadInteger(v, n, false) || n > 100) return -1;
    return Close(v) ? 1 : -1;
  }
  return 0;
}

bool IsShapeBox(Streng& v) { return v.MatchAnyA("margin-box", "border-box", "padding-box", "content-box", nullptr); }

// A box and a basic shape, each at most once, in either order, at least one; after each
// the separator test; then the end.
bool BoxAndShape(Streng& v, Reader box, bool (*separator)(Streng&)) {
  bool haveBox = false, haveShape = false;
  while (!v.AtEnd()) {
    // A kind already taken is not tried again, so a second box falls through to the shape test and
    // then to the refusal.
    if (!haveBox && box(v)) {
      haveBox = true;
    } else if (!haveShape && CssBasicShape(v)) {
      haveShape = true;
    } else {
      return false;
    }
    if (!separator(v)) return false;
  }
  // An empty value skips the loop and is refused here, with neither part read.
  return haveBox || haveShape;
}

// The lenient separator, for clip-path: box and shape may touch. shape-outside passes
// BlankOrEndTest instead, which can refuse.
bool BlanksAllowed(Streng& v) {
  Blanks(v);
  return true;
}

bool BlankOrEndTest(Streng& v) { return BlankOrEnd(v); }

bool AutoOrPosition(Streng& v) { return v.MatchA("auto") || CssPosition(v); }

const char* const kCursorKeywords[] = {
    "alias", "all-scroll", "auto", "cell", "context-menu", "col-resize", "copy", "crosshair", "default", "e-resize",
    "ew-resize", "grab", "grabbing", "help", "move", "n-resize", "ne-resize", "nesw-resize", "ns-resize", "nw-resize",
    "nwse-resize", "no-drop", "none", "not-allowed", "pointer", "progress", "row-resize", "s-resize", "se-resize",
    "sw-resize", "text", "vertical-text", "w-resize", "wait", "zoom-in", "zoom-out", nullptr};

}  // namespace

bool CssTransformProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  // Blanks between functions are optional. The loop stops at the first text that is no known
  // function, and the end test then refuses any such remainder.
  while (const TransformFunction* f = MatchTransform(v)) {
    if (!TransformArguments(v, f->required, f->optional)) return false;
    Blanks(v);
  }
  return v.AtEnd();
}

bool CssFilterProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  for (;;) {
    Blanks(v);
    int read = FilterFunction(v);
    if (read < 0) return false;
    // No further function is a success just when nothing is left to read.
    if (read == 0) return v.AtEnd();
  }
}

bool CssClipProperty(Streng& v) {
  if (WholeValue(v, {"auto"})) return true;
  if (!v.MatchA("rect(")) return false;
  for (int i = 0; i < 4; ++i) {
    Blanks(v);
    if (i > 0 && !v.MatchCharA(',')) return false;
    Blanks(v);
    if (!CssLength(v)) return false;
  }
  Blanks(v);
  // The ")" must be the last character, so text after the rectangle is refused.
  return v.MatchCharAtEndA(')');
}

bool CssClipPathProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  // A url() stands alone: it cannot be combined with a box or a shape.
  if (v.MatchA("url(")) return CssUrlBody(v) && v.AtEnd();
  return BoxAndShape(v, CssBox, BlanksAllowed);
}

bool CssShapeOutsideProperty(Streng& v) {
  // CssImageToEnd puts the cursor back when it fails, so the box and shape reading starts at the
  // beginning of the value.
  if (WholeValue(v, {"none"}) || CssImageToEnd(v)) return true;
  return BoxAndShape(v, IsShapeBox, BlankOrEndTest);
}

bool CssOffsetPathProperty(Streng& v) { return CssOffsetPath(v) && v.AtEnd(); }

bool CssOffsetProperty(Streng& v) {
  bool position = AutoOrPosition(v);
  Blanks(v);
  bool path = CssOffsetPath(v);
  if (path) {
    Blanks(v);
    // Distance and rotation are optional and may come in either order, but they are looked for
    // only after a path. Without one they stay unread and the final end test refuses them.
    if (CssLengthPercentage(v)) {
      Blanks(v);
      CssOffsetRotate(v);
    } else if (CssOffsetRotate(v)) {
      Blanks(v);
      CssLengthPercentage(v);
    }
    Blanks(v);
  }
  if (!position && !path) return false;
  return SeparatedTail(v, '/', AutoOrPosition) && v.AtEnd();
}

bool CssEnableBackgroundProperty(Streng& v) {
  if (WholeValue(v, {"accumulate"})) return true;
  if (!v.MatchA("new")) return false;
  // "new" may stand alone; numbers count only when a blank divides them from it.
  if (Blanks(v) > 0 && CssNumbers(v, 4)) Blanks(v);
  return v.AtEnd();
}

bool CssContentProperty(Streng& v) {
  if (WholeValue(v, {"normal", "none"})) return true;
  for (;;) {
    Blanks(v);
    if (v.AtEnd()) return true;
    if (CssString(v)) continue;
    if (v.MatchAnyA("open-quote", "close-quote", "no-open-quote", "no-close-quote", nullptr)) {
      // A quote keyword must be followed by a blank or the end, while strings may touch the next
      // item.
      if (!BlankOrEnd(v)) return false;
      continue;
    }
    // The first text that is no content item leaves the loop, and from there just "/" and one
    // string can complete the value, as in "a" / "b".
    if (!CssImage(v) && !CssCounter(v) && !CssLeader(v) && !CssAttr(v)) break;
  }
  // The alternative text.
  if (!v.MatchCharA('/')) return false;
  Blanks(v);
  return CssString(v) && v.AtEnd();
}

// Each round reads an image with an optional pair of numbers and a comma, or the closing keyword.
// In "url(a.cur) 2 3, pointer" the first pass takes everything up to the comma and then finds
// "pointer" at the end.
bool CssCursorProperty(Streng& v) {
  for (;;) {
    int32_t mark = At(v);
    if (CssImage(v)) {
      Blanks(v);
      if (CssNumber(v)) {
        Blanks(v);
        // One number alone is refused: the two come as a pair.
        if (!CssNumber(v)) return false;
      }
      if (!v.MatchCharA(',')) return v.AtEnd();
    }
    Blanks(v);
    if (v.AtEnd()) return false;
    if (KeywordAtEnd(v, kCursorKeywords)) return true;
    // Without an image nothing was taken in this round, so going on would repeat it forever.
    if (At(v) == mark) return false;
  }
}

bool CssStrokeProperty(Streng& v) {
  if (WholeValue(v, {"none", "context-fill", "context-stroke"})) return true;
  if (CssUrl(v)) {
    if (v.AtEnd()) return true;
    // A fallback after the url must be set off by a blank; it is "none" or a colour and ends the
    // value.
    if (Blanks(v) == 0) return false;
    return v.MatchAtEndA("none") || ColorToEnd(v);
  }
  return ColorToEnd(v);
}
