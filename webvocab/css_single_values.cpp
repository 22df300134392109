// The CSS property validators of values of one part: numbers, lengths, colours, images and keywords.
#include "webvocab/css_property_validators.h"

#include "webvocab/css_values.h"

using namespace css;

namespace {

using Reader = bool (*)(Streng&);

// One of the keywords ending the value, else the reader from the start.
bool WordsOr(Streng& v, std::initializer_list<const char*> words, Reader reader) {
  // A word has to reach the end of the value, so "ease" does not take "ease-in" and the order of
  // the list is free. Matching begins at the current cursor, not at 0.
  for (const char* word : words) {
    if (v.MatchAtEndA(word)) return true;
  }
  // The reader gets the value from its first byte wherever the cursor stood. Without a reader the
  // answer is false, which is how Words uses it.
  v.SeekAbsolute(0);
  return reader != nullptr && reader(v);
}

bool Words(Streng& v, std::initializer_list<const char*> words) { return WordsOr(v, words, nullptr); }

template <Reader Value> bool ThenEnd(Streng& v) { return Value(v) && v.AtEnd(); }

bool NumberTo(Streng& v, double limit, double limitPercent) {
  double n;
  if (!v.ReadNumberA(n, 0)) return false;
  Blanks(v);
  // Decides which limit applies. With limits 1 and 100, "0.5" and "50%" pass while "1.5" fails.
  // Blanks may stand before the sign but not after it.
  bool percent = v.MatchCharA('%');
  return v.AtEnd() && n >= 0 && n <= (percent ? limitPercent : limit);
}

// Used for counts, where kCssNoSign is passed on; IntegerToEnd below leaves CssInteger at its
// default for z-index.
bool UnsignedIntegerToEnd(Streng& v) { return CssInteger(v, kCssNoSign) && v.AtEnd(); }
bool IntegerToEnd(Streng& v) { return CssInteger(v) && v.AtEnd(); }
bool AngleToEnd(Streng& v) { return CssAngle(v) && v.AtEnd(); }
// The end test is handed to CssAngle through the flag instead of being made here, unlike in
// AngleToEnd.
bool AngleThenBlanks(Streng& v) { return CssAngle(v, kCssEndAfterBlanks); }
// CssPosition succeeds on a valid beginning, so the end test is what refuses "top foo".
bool PositionToEnd(Streng& v) { return CssPosition(v) && v.AtEnd(); }
// What follows fit-content()'s ")" is not looked at.
bool FitContentOrLengthPercentage(Streng& v) { return CssFitContent(v) || CssLengthPercentageToEnd(v); }

bool UnsignedTimeToEnd(Streng& v) { return CssTime(v, false) && v.AtEnd(); }

// Begins after "steps(". The position is optional: "4)" returns at the first closing test, "4,
// end)" goes on to the word list. In both forms the ")" has to end the value.
bool Steps(Streng& v, std::initializer_list<const char*> positions) {
  Blanks(v);
  if (!CssInteger(v, kCssNoSign)) return false;
  Blanks(v);
  if (v.MatchCharAtEndA(')')) return true;
  if (!v.MatchByte(',')) return false;
  Blanks(v);
  bool position = false;
  // No word in the callers' lists is the beginning of another, so stopping at the first match
  // cannot cut a longer one short.
  for (const char* word : positions) {
    if ((position = v.MatchA(word))) break;
  }
  if (!position) return false;
  Blanks(v);
  return v.MatchCharAtEndA(')');
}

// Four arguments, blanks around each, separated by ",", then ")" ending the value.
bool FourArguments(Streng& v, bool (*argument)(Streng&, int index)) {
  // The comma is tested at the top of rounds 1 to 3, after the previous round has skipped the
  // blanks. A missing argument fails at its reader and a fifth one at the closing ")".
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && !v.MatchCharA(',')) return false;
    Blanks(v);
    if (!argument(v, i)) return false;
    Blanks(v);
  }
  return v.MatchCharAtEndA(')');
}

bool UnsignedIntegerArgument(Streng& v, int) { return CssInteger(v, kCssNoSign); }

bool BezierArgument(Streng& v, int index) {
  double n;
  if (!v.ReadNumberA(n, 0)) return false;
  // Arguments 0 and 2 are the x coordinates of the two control points and must lie in 0 to 1; the
  // y coordinates at 1 and 3 may be outside. "0.2, -2, 0.8, 2" passes, "1.5, 0, 0.5, 1" fails at
  // index 0.
  return index % 2 == 1 || (n >= 0 && n <= 1);
}

}  // namespace

bool CssColorProfileProperty(Streng&) { return true; }

bool CssAllProperty(Streng& v) { return v.MatchAtEndA("unset"); }

// Takes a plain number from 0 to 1 or a percentage from 0 to 100.
bool CssFillOpacityProperty(Streng& v) { return NumberTo(v, 1, 100); }

bool CssOpacityProperty(Streng& v) {
  double n;
  // No percent form here: in "50%" the sign is left over and the end test fails. The range
  // includes both 0 and 1.
  return v.ReadNumberA(n, 0) && EndAfterBlanks(v) && n >= 0 && n <= 1;
}

// The keyword match does not test what follows, so the end is checked separately; trailing blanks
// are allowed.
bool CssFillRuleProperty(Streng& v) { return v.MatchAnyA("evenodd", "nonzero", nullptr) && EndAfterBlanks(v); }

bool CssShapeImageThresholdProperty(Streng& v) { return CssNumberPercentageToEnd(v); }

bool CssFlexGrowProperty(Streng& v) { return CssNumberToEnd(v); }

bool CssFontSizeAdjustProperty(Streng& v) { return WordsOr(v, {"none"}, CssNumberToEnd); }

bool CssColumnCountProperty(Streng& v) { return WordsOr(v, {"auto"}, CssNumberToEnd); }

bool CssFontWeightProperty(Streng& v) { return CssNumberToEnd(v) || Words(v, {"normal", "bold", "bolder", "lighter"}); }

bool CssFontStretchProperty(Streng& v) {
  return CssPercentageToEnd(v) || Words(v, {"ultra-condensed", "extra-condensed", "condensed", "semi-condensed", "normal",
                                            "semi-expanded", "expanded", "extra-expanded", "ultra-expanded"});
}

bool CssTextSizeAdjustProperty(Streng& v) { return WordsOr(v, {"none", "auto"}, CssPercentageToEnd); }

bool CssFontSizeProperty(Streng& v) {
  return WordsOr(v, {"medium", "xx-small", "x-small", "small", "large", "x-large", "xx-large", "smaller", "larger"},
                 CssLengthPercentageToEnd);
}

bool CssBaselineShiftProperty(Streng& v) {
  return WordsOr(v, {"auto", "baseline", "super", "sub"}, CssLengthPercentageToEnd);
}

bool CssVerticalAlignProperty(Streng& v) {
  return WordsOr(v, {"baseline", "sub", "super", "text-top", "text-bottom", "middle", "top", "bottom"},
                 CssLengthPercentageToEnd);
}

bool CssBorderBottomWidthProperty(Streng& v) { return WordsOr(v, {"thin", "medium", "thick"}, CssLengthPercentageToEnd); }

bool CssBottomProperty(Streng& v) { return WordsOr(v, {"auto"}, CssLengthPercentageToEnd); }

bool CssMinHeightProperty(Streng& v) { return CssLengthPercentageToEnd(v); }

bool CssMaxHeightProperty(Streng& v) { return WordsOr(v, {"none"}, CssLengthPercentageToEnd); }

bool CssColumnGapProperty(Streng& v) { return WordsOr(v, {"normal"}, CssLengthPercentageToEnd); }

// Also a token reader for the text-decoration shorthand, so it has to account for the entire token
// and not just its beginning.
bool CssTextDecorationThicknessProperty(Streng& v) {
  return WordsOr(v, {"auto", "from-font"}, CssLengthPercentageToEnd);
}

bool CssOffsetDistanceProperty(Streng& v) { return CssLengthPercentageToEnd(v); }

// The bare "fit-content" is taken as a word because it ends the value. With an argument, as in
// "fit-content(10px)", the word fails and the reader starts again from the front.
bool CssMaxWidthProperty(Streng& v) {
  return WordsOr(v, {"none", "max-content", "min-content", "fit-content"}, FitContentOrLengthPercentage);
}

bool CssMinWidthProperty(Streng& v) {
  return WordsOr(v, {"auto", "max-content", "min-content"}, FitContentOrLengthPercentage);
}

bool CssWidthProperty(Streng& v) { return CssSizeToEnd(v); }

// Adds "content" to what a width accepts; "auto" and the other sizing keywords come from CssSize.
bool CssFlexBasisProperty(Streng& v) { return WordsOr(v, {"content"}, CssSizeToEnd); }

bool CssColumnWidthProperty(Streng& v) { return WordsOr(v, {"auto"}, CssLengthToEnd); }

bool CssLetterSpacingProperty(Streng& v) { return WordsOr(v, {"normal"}, CssLengthToEnd); }

bool CssOutlineOffsetProperty(Streng& v) { return CssLengthToEnd(v); }

bool CssLineHeightProperty(Streng& v) { return WordsOr(v, {"normal"}, CssLooseLengthToEnd); }

bool CssStrokeDashoffsetProperty(Streng& v) { return CssLooseLengthToEnd(v); }

// The border-image shorthand tries this after the slice and before the outset, so widening what it
// accepts can change which part a token counts as there.
bool CssBorderImageWidthProperty(Streng& v) { return WordsOr(v, {"auto"}, CssLooseLengthToEnd); }

bool CssBorderImageOutsetProperty(Streng& v) { return CssNumberLengthToEnd(v); }

bool CssBorderImageSliceProperty(Streng& v) { return WordsOr(v, {"fill"}, CssNumberPercentageToEnd); }

bool CssRotateProperty(Streng& v) { return AngleToEnd(v); }

bool CssGlyphOrientationHorizontalProperty(Streng& v) { return AngleThenBlanks(v); }

bool CssGlyphOrientationVerticalProperty(Streng& v) { return WordsOr(v, {"auto"}, AngleThenBlanks); }

bool CssAnimationDurationProperty(Streng& v) { return UnsignedTimeToEnd(v); }

// Passes true to CssTime where the duration passes false; the transition shorthand also passes
// true for its times.
bool CssAnimationDelayProperty(Streng& v) { return CssTime(v, true) && v.AtEnd(); }

// A fraction such as "2.5" is refused, since an integer has to fill the whole value.
bool CssAnimationIterationCountProperty(Streng& v) { return WordsOr(v, {"infinite"}, UnsignedIntegerToEnd); }

bool CssOrphansProperty(Streng& v) { return UnsignedIntegerToEnd(v); }

bool CssZIndexProperty(Streng& v) { return WordsOr(v, {"auto"}, IntegerToEnd); }

bool CssAnimationNameProperty(Streng& v) { return WordsOr(v, {"none"}, CssIdentifierToEnd); }

bool CssFontLanguageOverrideProperty(Streng& v) { return WordsOr(v, {"normal"}, [](Streng& s) { return CssString(s); }); }

// The background shorthand uses this for its colour flag, so a change here reaches both.
bool CssColorProperty(Streng& v) { return ColorToEnd(v); }

bool CssCaretColorProperty(Streng& v) { return WordsOr(v, {"auto"}, ColorToEnd); }

bool CssOutlineColorProperty(Streng& v) { return WordsOr(v, {"invert"}, ColorToEnd); }

// The keyword is excluded by name, in any letter case, before the general colour reader sees the
// value. The compare covers the whole value and leaves the cursor in place.
bool CssStopColorProperty(Streng& v) { return !v.Data().EqualsNoCaseA("currentcolor") && ColorToEnd(v); }

// Shared with the background and border-image shorthands, where "none" therefore counts as the
// image.
bool CssBackgroundImageProperty(Streng& v) { return WordsOr(v, {"none"}, CssImageToEnd); }

bool CssMarkerProperty(Streng& v) {
  // Blanks after the url are allowed, but no further value.
  return WordsOr(v, {"none"}, [](Streng& s) { return CssUrl(s) && EndAfterBlanks(s); });
}

bool CssFillProperty(Streng& v) { return CssPaint(v) && v.AtEnd(); }

bool CssBackgroundPositionXProperty(Streng& v) {
  // The first byte picks the branch, and there is no second try: a value that starts like a number
  // must be a length-percentage. An empty value peeks as -1, goes to the word list and is refused
  // there.
  int c = Peek(v);
  if (StartsNumeric(c)) return CssLengthPercentageToEnd(v);
  return Words(v, {"left", "right", "top", "bottom", "center"});
}

bool CssObjectPositionProperty(Streng& v) { return PositionToEnd(v); }

// The whole value is either the keyword or a position; "auto" cannot be combined with an offset.
bool CssOffsetAnchorProperty(Streng& v) { return WordsOr(v, {"auto"}, PositionToEnd); }

// The third part is optional inside CssTransformOrigin, which succeeds without it. The end test
// catches anything it left unread.
bool CssTransformOriginProperty(Streng& v) { return CssTransformOrigin(v) && v.AtEnd(); }

bool CssOffsetRotateProperty(Streng& v) { return CssOffsetRotate(v) && v.AtEnd(); }

bool CssOutlineStyleProperty(Streng& v) {
  // An outline takes the border styles plus "auto". The outline shorthand relies on this reader
  // for its mandatory style.
  return v.MatchAtEndA("auto") || CssKeywordProperty<kCssKeywordListBorderBottomStyle>(v);
}

// Uses the list of background-blend-mode, so editing that list changes both properties.
bool CssMixBlendModeProperty(Streng& v) { return CssKeywordProperty<kCssKeywordListBackgroundBlendMode>(v); }

bool CssAlignContentProperty(Streng& v) { return CssContentAlignment(v) && v.AtEnd(); }

bool CssAlignItemsProperty(Streng& v) { return CssSelfAlignment(v) && v.AtEnd(); }

bool CssAlignSelfProperty(Streng& v) { return CssAutoOrSelfAlignment(v) && v.AtEnd(); }

bool CssGridColumnStartProperty(Streng& v) { return CssGridLine(v) && v.AtEnd(); }

bool CssDirectionProperty(Streng& v) { return v.MatchAnyA("ltr", "rtl", nullptr); }

bool CssEmptyCellsProperty(Streng& v) { return v.MatchAnyA("show", "hide", nullptr); }

bool CssScrollbarWidthProperty(Streng& v) { return v.MatchAnyA("auto", "thin", "none", nullptr); }

bool CssFontVariantCapsProperty(Streng& v) { return CssFontVariantCaps(v) && v.AtEnd(); }

bool CssFontVariantAlternatesProperty(Streng&) { return false; }

bool CssAnimationTimingFunctionProperty(Streng& v) {
  // The plain words are settled first; the two function forms follow from the start of the value.
  if (Words(v, {"linear", "ease", "ease-in", "ease-out", "ease-in-out", "step-start", "step-end"})) return true;
  v.SeekAbsolute(0);
  // Just two step positions are known here, so "steps(4, jump-end)" is refused although the
  // transition validator takes it.
  if (v.MatchTextA("steps(")) return Steps(v, {"start", "end"});
  // Integers only: a fraction is refused here.
  return v.MatchA("cubic-bezier(") && FourArguments(v, UnsignedIntegerArgument);
}

bool CssTransitionTimingFunctionProperty(Streng& v) {
  if (Words(v, {"ease", "ease-in", "ease-out", "ease-in-out", "linear", "step-start", "step-end"})) return true;
  v.SeekAbsolute(0);
  // Fractions are allowed for transitions, as in "cubic-bezier(0.25, 0.1, 0.25, 1)", with the
  // range rule of BezierArgument. After a failure the cursor may be inside the arguments, so the
  // shorthand rewinds before its next reader.
  if (v.MatchA("cubic-bezier(")) return FourArguments(v, BezierArgument);
  return v.MatchA("steps(") && Steps(v, {"jump-start", "jump-end", "jump-none", "jump-both", "start", "end"});
}
