// The CSS value-type validators: each reads one value of its type at the stream's cursor.
#pragma once
#include <cstdint>

#include "core/collection.h"
#include "core/ptr_vector.h"
#include "core/streng.h"

VQ_ELEMENT_TYPE_NAME(Streng, "class Streng")

// Flags of the dimension validators.
constexpr uint32_t kCssAllowFr = 1;         // a length unit may also be fr
constexpr uint32_t kCssNoSign = 2;          // CssInteger: no sign
constexpr uint32_t kCssAnyBareNumber = 4;   // CssAngle: any number without unit
constexpr uint32_t kCssEndAfterBlanks = 8;  // the value ends after optional blanks

// Flag of SplitCssValue: a part that ends with ',' or is followed by one takes the rest.
constexpr uint32_t kCssSplitCommaTail = 1;

// Functions nested deeper than this are refused.
constexpr int kCssMaxNesting = 32;

// The address check of url() (options 0x100 relative links, 0x1000 inline images): the
// network layer's link rules, unless a test puts its own in; null puts the rules back.
using CssUrlCheck = bool (*)(const char* address, int length, uint32_t options);
void SetCssUrlCheck(CssUrlCheck check);
constexpr uint32_t kCssUrlOptions = 0x100 | 0x1000;

using CssOperand = bool (*)(Streng& value, uint32_t flags);
using CssReader = bool (*)(Streng& value);

// Characters and names.
bool IsCssNameChar(int byte);
bool IsCssNameStartChar(int byte);
bool CssIsEscape(Streng& value);
bool CssIdentifier(Streng& value, OutputStream* out = nullptr);
bool CssIdentifierToEnd(Streng& value);
bool CssCustomIdentifier(Streng& value, OutputStream* out = nullptr);
bool CssPropertyName(Streng& value, OutputStream* out = nullptr);
bool CssHashId(Streng& value);
bool CssString(Streng& value, String* content = nullptr);

// Numbers and dimensions. An integer saturates at the int32 limits.
bool CssReadInteger(Streng& value, int32_t& out, bool allowSign);
bool CssLengthUnit(Streng& value, uint32_t flags = 0);
bool CssLength(Streng& value, uint32_t flags = 0);
bool CssLengthPercentage(Streng& value, uint32_t flags = 0);
bool CssFixedBreadth(Streng& value, uint32_t flags = 0);
bool CssNumberLength(Streng& value, uint32_t flags = 0);
bool CssLooseLength(Streng& value, uint32_t flags = 0);
bool CssNumber(Streng& value);
bool CssNumbers(Streng& value, int count);
bool CssNumberPercentage(Streng& value);
bool CssNumberPercentages(Streng& value);
bool CssPercentage(Streng& value);
bool CssNumberThenBlanks(Streng& value);
bool CssInteger(Streng& value, uint32_t flags = 0);
bool CssAngle(Streng& value, uint32_t flags = 0);
bool CssTime(Streng& value, bool allowSign);
bool CssResolution(Streng& value);
bool CssLengthToEnd(Streng& value);
bool CssLengthPercentageToEnd(Streng& value);
bool CssNumberLengthToEnd(Streng& value);
bool CssLooseLengthToEnd(Streng& value);
bool CssNumberToEnd(Streng& value);
bool CssNumberPercentageToEnd(Streng& value);
bool CssPercentageToEnd(Streng& value);
bool CssMathFunction(Streng& value, CssOperand operand, uint32_t flags);
bool CssMathValue(Streng& value, CssOperand operand, uint32_t flags);
bool CssEnv(Streng& value);

// Colours.
bool CssColorAtCursor(Streng& value);
bool CssColor(Streng& value);
bool CssColorOrTransparent(Streng& value);

// Images and gradients.
bool CssUrl(Streng& value);
bool CssUrlBody(Streng& value);
bool CssUrlBodyToEnd(Streng& value);
bool CssImage(Streng& value);
bool CssImageToEnd(Streng& value);
bool CssImageFunction(Streng& value);
bool CssImageArguments(Streng& value);
bool CssElement(Streng& value);
bool CssGradient(Streng& value);
// From just after a gradient's "(" through its ")"; every part trimmed.
bool SplitGradientArguments(Streng& value, PtrVector<Streng>& parts);
// The parts from index first on.
bool CssColorStopList(PtrVector<Streng>& parts, int first = 0);

// Positions, sizes and shapes.
bool CssPosition(Streng& value);
bool CssPositionList(Streng& value);
bool CssAutoOrPosition(Streng& value);
bool CssTransformOrigin(Streng& value);
bool CssSize(Streng& value);
bool CssSizeToEnd(Streng& value);
bool CssSizeKeywordOrLength(Streng& value);
bool CssBackgroundSizeList(Streng& value);
bool CssRadiusValue(Streng& value);
bool CssBox(Streng& value);
bool CssBoxList(Streng& value);
bool CssFillRule(Streng& value);
bool CssBasicShapeAtCursor(Streng& value);
bool CssBasicShape(Streng& value);
bool CssRay(Streng& value);
bool CssRaySize(Streng& value);
bool CssOffsetPath(Streng& value);
bool CssOffsetRotate(Streng& value);
bool CssOffsetLength(Streng& value);

// Grid.
bool CssLineNames(Streng& value);
bool CssLineNameSet(Streng& value);
bool CssNameRepeat(Streng& value);
bool CssTrackBreadth(Streng& value, uint32_t flags = 0);
bool CssFlexibleBreadthForMinmax(Streng& value, uint32_t flags = 0);
bool CssFitContent(Streng& value);
bool CssMinmax(Streng& value, CssOperand first, CssOperand second);
bool CssTrackSize(Streng& value);
bool CssFixedSize(Streng& value);
bool CssTrackRepeat(Streng& value);
bool CssFixedRepeat(Streng& value);
bool CssAutoRepeat(Streng& value);
bool CssTrackList(Streng& value);
bool CssTrackListWithAutoRepeat(Streng& value);
bool CssGridTemplate(Streng& value);
bool CssGridLine(Streng& value);

// Keyword sets and small functions.
bool CssFontVariantCaps(Streng& value);
bool CssFontVariantEastAsian(Streng& value);
bool CssFontVariantLigatures(Streng& value);
bool CssFontVariantNumeric(Streng& value);
bool CssContentAlignment(Streng& value);
bool CssSelfAlignment(Streng& value);
bool CssAutoOrSelfAlignment(Streng& value);
bool CssTextEmphasisStyle(Streng& value);
bool CssPaint(Streng& value);
bool CssLeader(Streng& value);
bool CssAttr(Streng& value);
bool CssSymbols(Streng& value);
bool CssCounterStyle(Streng& value);
bool CssListStyleType(Streng& value);
bool CssCounter(Streng& value);
bool CssMaskClipList(Streng& value);
bool CssMaskCompositeList(Streng& value);
bool CssMaskMode(Streng& value);
bool CssMaskType(Streng& value);
bool CssRepeatStyleList(Streng& value);
bool CssAnimationToken(Streng& value);

// At top-level blanks (and commas); every part trimmed, empty ones dropped. False when no
// part results, a quote stays open or the parentheses do not balance.
bool SplitCssValue(const String& text, PtrVector<Streng>& parts, uint32_t flags);
