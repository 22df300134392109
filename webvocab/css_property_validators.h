// The CSS property validators: each takes the whole value, its cursor at 0, and gives true when it accepts.
#pragma once

#include "core/streng.h"
#include "webvocab/css_properties.h"
#include "webvocab/css_reading.h"

// The keyword-only rows: one of the list's keywords ending the value.
template <int List> bool CssKeywordProperty(Streng& value) { return css::KeywordAtEnd(value, kCssKeywordLists[List]); }

// Values of one part.
bool CssColorProfileProperty(Streng& value);
// Every function here has the signature of CssValidator, so a table of such pointers can hold it
// beside instances of CssKeywordProperty. IsValidCssValue calls the one it finds on a freshly
// loaded stream and uses only the returned bool, so where the cursor ends up does not matter to
// it.
bool CssAllProperty(Streng& value);
bool CssFillOpacityProperty(Streng& value);
bool CssOpacityProperty(Streng& value);
bool CssFillRuleProperty(Streng& value);
bool CssShapeImageThresholdProperty(Streng& value);
bool CssFlexGrowProperty(Streng& value);
bool CssFontSizeAdjustProperty(Streng& value);
bool CssColumnCountProperty(Streng& value);
bool CssFontWeightProperty(Streng& value);
bool CssFontStretchProperty(Streng& value);
bool CssTextSizeAdjustProperty(Streng& value);
bool CssFontSizeProperty(Streng& value);
bool CssBaselineShiftProperty(Streng& value);
bool CssVerticalAlignProperty(Streng& value);
bool CssBorderBottomWidthProperty(Streng& value);
bool CssBottomProperty(Streng& value);
bool CssMinHeightProperty(Streng& value);
bool CssMaxHeightProperty(Streng& value);
bool CssColumnGapProperty(Streng& value);
bool CssTextDecorationThicknessProperty(Streng& value);
bool CssOffsetDistanceProperty(Streng& value);
bool CssMaxWidthProperty(Streng& value);
bool CssMinWidthProperty(Streng& value);
bool CssWidthProperty(Streng& value);
bool CssFlexBasisProperty(Streng& value);
bool CssColumnWidthProperty(Streng& value);
bool CssLetterSpacingProperty(Streng& value);
bool CssOutlineOffsetProperty(Streng& value);
bool CssLineHeightProperty(Streng& value);
bool CssStrokeDashoffsetProperty(Streng& value);
bool CssBorderImageWidthProperty(Streng& value);
bool CssBorderImageOutsetProperty(Streng& value);
bool CssBorderImageSliceProperty(Streng& value);
bool CssRotateProperty(Streng& value);
bool CssGlyphOrientationHorizontalProperty(Streng& value);
bool CssGlyphOrientationVerticalProperty(Streng& value);
bool CssAnimationDurationProperty(Streng& value);
// Also one of the tests of CssAnimationToken, which runs it over a stream other tests have already
// read and seeks to 0 when it refuses. It must therefore leave the text of the stream unchanged.
bool CssAnimationDelayProperty(Streng& value);
bool CssAnimationIterationCountProperty(Streng& value);
bool CssOrphansProperty(Streng& value);
bool CssZIndexProperty(Streng& value);
bool CssAnimationNameProperty(Streng& value);
bool CssFontLanguageOverrideProperty(Streng& value);
// Judges a whole value, unlike CssColor, which reads a color at the cursor and can be followed by
// more, as its use inside CssPaint shows.
bool CssColorProperty(Streng& value);
bool CssCaretColorProperty(Streng& value);
bool CssOutlineColorProperty(Streng& value);
bool CssStopColorProperty(Streng& value);
bool CssBackgroundImageProperty(Streng& value);
bool CssMarkerProperty(Streng& value);
bool CssFillProperty(Streng& value);
bool CssBackgroundPositionXProperty(Streng& value);
bool CssObjectPositionProperty(Streng& value);
bool CssOffsetAnchorProperty(Streng& value);
bool CssTransformOriginProperty(Streng& value);
bool CssOffsetRotateProperty(Streng& value);
bool CssOutlineStyleProperty(Streng& value);
bool CssMixBlendModeProperty(Streng& value);
// A reader such as CssContentAlignment returns true right after the words it knows, with "center
// left" stopping behind "center". A validator that relies on such a reader has to test the end of
// the value as well.
bool CssAlignContentProperty(Streng& value);
bool CssAlignItemsProperty(Streng& value);
bool CssAlignSelfProperty(Streng& value);
bool CssGridColumnStartProperty(Streng& value);
bool CssDirectionProperty(Streng& value);
bool CssEmptyCellsProperty(Streng& value);
bool CssScrollbarWidthProperty(Streng& value);
bool CssFontVariantCapsProperty(Streng& value);
bool CssFontVariantAlternatesProperty(Streng& value);

// Timing functions.
bool CssAnimationTimingFunctionProperty(Streng& value);
bool CssTransitionTimingFunctionProperty(Streng& value);

// Shorthands and lists.
bool CssBorderProperty(Streng& value);
bool CssBorderImageProperty(Streng& value);
bool CssBorderStyleProperty(Streng& value);
bool CssOutlineProperty(Streng& value);
bool CssTextDecorationProperty(Streng& value);
bool CssAnimationProperty(Streng& value);
bool CssBackgroundProperty(Streng& value);
bool CssTransitionProperty(Streng& value);
bool CssMarginProperty(Streng& value);
bool CssPaddingProperty(Streng& value);
bool CssScrollPaddingProperty(Streng& value);
bool CssScrollMarginProperty(Streng& value);
bool CssBorderWidthProperty(Streng& value);
bool CssBorderColorProperty(Streng& value);
bool CssMaskBorderOutsetProperty(Streng& value);
bool CssMaskBorderWidthProperty(Streng& value);
bool CssMaskBorderSliceProperty(Streng& value);
bool CssMarginInlineProperty(Streng& value);
bool CssBorderSpacingProperty(Streng& value);
bool CssGapProperty(Streng& value);
bool CssBorderRadiusProperty(Streng& value);
bool CssBackgroundRepeatProperty(Streng& value);
bool CssBackgroundSizeProperty(Streng& value);
bool CssMaskSizeProperty(Streng& value);
bool CssMaskRepeatProperty(Streng& value);
bool CssMaskImageProperty(Streng& value);
bool CssMaskClipProperty(Streng& value);
bool CssMaskOriginProperty(Streng& value);
bool CssMaskPositionProperty(Streng& value);
bool CssMaskCompositeProperty(Streng& value);
bool CssTransitionPropertyProperty(Streng& value);
bool CssWillChangeProperty(Streng& value);
// Not interchangeable with CssMaskMode, which accepts a keyword at the cursor and does not look at
// what follows it.
bool CssMaskModeProperty(Streng& value);
bool CssMaskTypeProperty(Streng& value);
bool CssMaskBorderRepeatProperty(Streng& value);
bool CssMaskBorderSourceProperty(Streng& value);
bool CssBackgroundPositionProperty(Streng& value);
bool CssMaskProperty(Streng& value);
bool CssBoxShadowProperty(Streng& value);
bool CssTextShadowProperty(Streng& value);
bool CssStrokeDasharrayProperty(Streng& value);
bool CssFlexProperty(Streng& value);
bool CssColumnsProperty(Streng& value);
bool CssListStyleProperty(Streng& value);
