// The CSS list validators: box sides, pairs, comma lists, layers, shadows, dashes, flex, columns and list-style.
#include "webvocab/css_property_validators.h"

#include "core/list.h"
#include "webvocab/css_values.h"

using namespace css;

namespace {

using Reader = bool (*)(Streng&);

// One value, or two separated by blanks, then the end.
bool Pair(Streng& v, Reader value) {
  // A second value needs at least one blank before it and nothing after it. A single value with a
  // trailing blank is refused, because the blank is read and no value follows.
  if (!value(v)) return false;
  if (v.AtEnd()) return true;
  return Blanks(v) > 0 && value(v) && v.AtEnd();
}

// One value ending the value, or one, optional blanks and a second ending it.
bool PairCloseUp(Streng& v, Reader value) {
  if (!value(v)) return false;
  if (v.AtEnd()) return true;
  // The count is ignored, so the second value may stand directly against the first, which Pair
  // would refuse.
  Blanks(v);
  return value(v) && v.AtEnd();
}

bool CommaListToEnd(Streng& v, Reader item) { return CommaList(v, item) && v.AtEnd(); }

bool AutoOrLengthPercentage(Streng& v) { return v.MatchA("auto") || CssLengthPercentage(v); }
// Adapts a validator to Reader: CssLengthPercentage has a second, defaulted parameter, and default
// arguments do not apply in calls through a function pointer.
bool LengthPercentage(Streng& v) { return CssLengthPercentage(v); }
bool Length(Streng& v) { return CssLength(v); }
bool BorderWidthValue(Streng& v) { return v.MatchAnyA("thin", "medium", "thick", nullptr) || CssLengthPercentage(v); }
bool AutoOrNumberLength(Streng& v) { return v.MatchA("auto") || CssNumberLength(v); }
bool AutoOrLooseLength(Streng& v) { return v.MatchA("auto") || CssLooseLength(v); }

bool RepeatItem(Streng& v) {
  if (v.MatchAnyA("repeat-x", "repeat-y", nullptr)) return true;
  if (!v.MatchAnyA("repeat", "space", "round", "no-repeat", nullptr)) return false;
  int32_t before = At(v);
  // Without a second word the cursor goes back to before the blanks, which are then left to the
  // caller. "space round" is thus one item, while "repeat-x" above never takes a second word.
  if (Blanks(v) == 0 || !v.MatchAnyA("repeat", "space", "round", "no-repeat", nullptr)) v.SeekAbsolute(before);
  return true;
}

bool SizeItem(Streng& v) { return CssSizeKeywordOrLength(v); }
bool NoneOrImage(Streng& v) { return v.MatchA("none") || CssImage(v); }
bool PropertyNameItem(Streng& v) { return CssPropertyName(v); }
bool CustomIdentifierItem(Streng& v) { return CssCustomIdentifier(v); }

// A number then '%', a length unit or nothing, as the whole part.
bool NumericPart(Streng& part) {
  double n;
  if (!part.ReadNumberA(n, 0)) return false;
  // The unit is optional, so its result is dropped and AtEnd decides: "3" and "50%" pass, while
  // text left after the unit fails.
  if (!part.MatchCharA('%')) CssLengthUnit(part);
  return part.AtEnd();
}

// One pass over a mask layer: whether anything was read.
bool MaskPass(Streng& v, bool& refused) {
  // Each component is optional, so most results below are ignored and progress is measured by the
  // cursor alone. CssMaskProperty repeats the pass until nothing moves, which lets components come
  // in another order: one that stands after a component read late in this pass is picked up by the
  // next.
  int32_t start = At(v);
  CssMaskClipList(v);
  CssBoxList(v);
  CssMaskCompositeList(v);
  CssMaskMode(v);
  NoneOrImage(v);
  if (CssPositionList(v)) {
    Blanks(v);
    if (v.MatchCharA('/')) {
      Blanks(v);
      // A slash after a position commits the layer to a size. Since the slash has already moved
      // the cursor, failure needs its own flag; the pass would otherwise count as progress.
      if (!CssBackgroundSizeList(v)) refused = true;
      Blanks(v);
    }
  }
  CssRepeatStyleList(v);
  CssMaskType(v);
  // Reading the blanks here lets the next pass start on a word.
  Blanks(v);
  return At(v) > start;
}

bool TextShadowLayer(Streng& v) {
  // The colour may come before or after the lengths but not both; colorFirst keeps the later test
  // from accepting a second one.
  bool colorFirst = CssColor(v);
  Blanks(v);
  if (!CssLength(v) || Blanks(v) == 0 || !CssLength(v)) return false;
  int32_t before = At(v);
  // The third length and the trailing colour are tried only after a blank. In "1px 1px#000" the
  // "#000" stays unread, and CssTextShadowProperty then finds neither a comma nor the end.
  if (Blanks(v) > 0) {
    CssLength(v);
    Blanks(v);
    if (!colorFirst && CssColor(v)) Blanks(v);
  } else {
    v.SeekAbsolute(before);
  }
  return true;
}

// WordOf gets no count, so the closing nullptr must stay last.
const char* const kListTypes[] = {
    "none", "disc", "circle", "square", "decimal", "decimal-leading-zero", "lower-roman", "upper-roman", "lower-greek",
    "lower-alpha", "lower-latin", "upper-alpha", "upper-latin", "arabic-indic", "-moz-arabic-indic", "armenian",
    "bengali", "-moz-bengali", "cambodian/khmer", "cjk-earthly-branch", "-moz-cjk-earthly-branch", "cjk-decimal",
    "cjk-heavenly-stem", "-moz-cjk-heavenly-stem", "cjk-ideographic", "devanagari", "-moz-devanagari",
    "ethiopic-numeric", "georgian", "gujarati", "-moz-gujarati", "gurmukhi", "-moz-gurmukhi", "hebrew", "hiragana",
    "hiragana-iroha", "japanese-formal", "japanese-informal", "kannada", "-moz-kannada", "katakana", "katakana-iroha",
    "korean-hangul-formal", "korean-hanja-formal", "korean-hanja-informal", "lao", "-moz-lao", "lower-armenian",
    "malayalam", "-moz-malayalam", "mongolian", "myanmar", "-moz-myanmar", "oriya", "-moz-oriya", "persian",
    "-moz-persian", "simp-chinese-formal", "simp-chinese-informal", "tamil", "-moz-tamil", "telugu", "-moz-telugu",
    "thai", "-moz-thai", "tibetan", "trad-chinese-formal", "trad-chinese-informal", "upper-armenian",
    "disclosure-open", "disclosure-closed", nullptr};

}  // namespace

bool CssMarginProperty(Streng& v) { return BlankList(v, AutoOrLengthPercentage, 4, false); }
bool CssPaddingProperty(Streng& v) { return BlankList(v, LengthPercentage, 4, false); }
bool CssScrollPaddingProperty(Streng& v) { return BlankList(v, AutoOrLengthPercentage, 4, false); }
bool CssScrollMarginProperty(Streng& v) { return BlankList(v, Length, 4, false); }

bool CssBorderWidthProperty(Streng& v) {
  if (!BorderWidthValue(v)) return false;
  for (int count = 1; !v.AtEnd(); ++count) {
    // count is the number of values already read. With four read and text remaining, the value is
    // refused, so "thin 2px thin 2px 1px" fails when count is 4.
    if (count == 4 || Blanks(v) == 0 || !BorderWidthValue(v)) return false;
  }
  return true;
}

bool CssBorderColorProperty(Streng& v) { return BlankList(v, CssColor, 4, true); }
bool CssMaskBorderOutsetProperty(Streng& v) { return BlankList(v, AutoOrNumberLength, 4, false); }
bool CssMaskBorderWidthProperty(Streng& v) { return BlankList(v, AutoOrLooseLength, 4, false); }

bool CssMaskBorderSliceProperty(Streng& v) {
  if (!CssNumberPercentages(v)) return false;
  Blanks(v);
  // The keyword is optional and accepted only after the numbers: "30 fill" passes, while "fill 30"
  // already fails at the first reader.
  v.MatchA("fill");
  return v.AtEnd();
}

bool CssMarginInlineProperty(Streng& v) { return Pair(v, AutoOrLengthPercentage); }
bool CssBorderSpacingProperty(Streng& v) { return Pair(v, Length); }
bool CssGapProperty(Streng& v) { return PairCloseUp(v, LengthPercentage); }
bool CssBorderRadiusProperty(Streng& v) { return CssRadiusValue(v) && v.AtEnd(); }

bool CssBackgroundRepeatProperty(Streng& v) { return CommaListToEnd(v, RepeatItem); }
bool CssBackgroundSizeProperty(Streng& v) { return CommaListToEnd(v, SizeItem); }
bool CssMaskSizeProperty(Streng& v) { return CssBackgroundSizeList(v) && v.AtEnd(); }
bool CssMaskRepeatProperty(Streng& v) { return CssRepeatStyleList(v) && v.AtEnd(); }
bool CssMaskImageProperty(Streng& v) { return CommaListToEnd(v, NoneOrImage); }
bool CssMaskClipProperty(Streng& v) { return CssMaskClipList(v) && v.AtEnd(); }
bool CssMaskOriginProperty(Streng& v) { return CssBoxList(v) && v.AtEnd(); }
bool CssMaskPositionProperty(Streng& v) { return CssPositionList(v) && v.AtEnd(); }
bool CssMaskCompositeProperty(Streng& v) { return CssMaskCompositeList(v) && v.AtEnd(); }
bool CssTransitionPropertyProperty(Streng& v) { return CommaListToEnd(v, PropertyNameItem); }

bool CssWillChangeProperty(Streng& v) {
  // These words count only as the whole value; one followed by more text goes on to the list
  // reader.
  if (v.MatchAnyAtEndA("auto", "scroll-position", "contents", nullptr)) return true;
  return CommaListToEnd(v, CustomIdentifierItem);
}

bool CssMaskModeProperty(Streng& v) { return CssMaskMode(v) && v.AtEnd(); }
bool CssMaskTypeProperty(Streng& v) { return CssMaskType(v) && v.AtEnd(); }

bool CssMaskBorderRepeatProperty(Streng& v) {
  if (!v.MatchAnyA("repeat", "stretch", "round", "space", nullptr)) return false;
  if (v.AtEnd()) return true;
  return Blanks(v) > 0 && v.MatchAnyAtEndA("repeat", "stretch", "round", "space", nullptr);
}

bool CssMaskBorderSourceProperty(Streng& v) { return NoneOrImage(v) && v.AtEnd(); }

bool CssBackgroundPositionProperty(Streng& v) {
  List<String> parts;
  // The delimiter is kept on each part because a comma, unlike a blank, ends a layer and restarts
  // the word count.
  v.Data().SplitA(parts, ", \t\r\n", String::kSplitKeepDelimiter);
  int inLayer = 0;
  Iterator it;
  for (String* part = parts.Begin(it); part; part = parts.Next(it)) {
    part->TrimSpaceA();
    bool closesLayer = part->RemoveTrailingCharA(',');
    part->TrimSpaceA();
    // A part can be empty once its comma is gone. It adds no word but still closes the layer
    // below.
    if (part->Length() > 0) {
      Streng stream;
      Load(stream, part->Data(), part->Length());
      bool accepted = StartsNumeric(Peek(stream)) ? NumericPart(stream)
                                                       : part->EqualsAnyA("left", "right", "top", "bottom", "center", nullptr);
      // At most two words fit in a layer. In "left 10px, top" the count goes 1, 2, back to 0 at
      // the comma, then 1; a third word before the comma would make it 3 and fail.
      if (!accepted || ++inLayer > 2) return false;
    }
    if (closesLayer) inLayer = 0;
  }
  return true;
}

bool CssMaskProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  List<String> layers;
  v.Data().SplitA(layers, ",", String::kSplitKeepEmpty | String::kSplitTrim);
  Iterator it;
  for (String* layer = layers.Begin(it); layer; layer = layers.Next(it)) {
    Streng stream;
    Load(stream, layer->Data(), layer->Length());
    bool refused = false;
    // The condition does all the work. Each repeated pass has moved the cursor forward, so the
    // loop ends, and text still unread afterwards is something no component reader accepts.
    while (MaskPass(stream, refused) && !refused) {
    }
    if (refused || !stream.AtEnd()) return false;
  }
  return true;
}

bool CssBoxShadowProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  bool inset = false, offsets = false, color = false;
  // Each turn reads one component, and the flags allow each kind once per layer, in any order. A
  // repeated kind falls through to the last branch, where the missing comma ends the loop: "red
  // blue" returns false because "blue" is unread.
  for (;;) {
    if (!inset && v.MatchTextA("inset")) {
      Blanks(v);
      inset = true;
    } else if (!offsets && CssLength(v)) {
      Blanks(v);
      if (!CssLength(v)) return false;
      Blanks(v);
      // The third and fourth lengths are optional, and the fourth is tried only when the third was
      // read.
      if (CssLength(v)) {
        Blanks(v);
        CssLength(v);
      }
      Blanks(v);
      offsets = true;
    } else if (!color && CssColor(v)) {
      Blanks(v);
      color = true;
    } else {
      Blanks(v);
      if (!v.MatchCharA(',')) return v.AtEnd();
      Blanks(v);
      inset = offsets = color = false;
    }
  }
}

bool CssTextShadowProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  for (;;) {
    if (!TextShadowLayer(v)) return false;
    Blanks(v);
    // After a comma another layer must follow: a trailing comma leads back to TextShadowLayer,
    // which fails without its two lengths.
    if (!v.MatchCharA(',')) return v.AtEnd();
    Blanks(v);
  }
}

bool CssStrokeDasharrayProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  while (CssLooseLength(v)) {
    bool blanks = Blanks(v) > 0;
    bool comma = v.MatchCharA(',');
    if (comma) Blanks(v);
    // Blanks, a comma or both may separate lengths, so "5 3", "5,3" and "5 , 3" all pass. In
    // "5,,3" the next length read fails at the second comma and the final AtEnd returns false.
    if (!blanks && !comma && !v.AtEnd()) return false;
  }
  return v.AtEnd();
}

bool CssFlexProperty(Streng& v) {
  if (v.MatchAnyAtEndA("auto", "none", "fill", "content", "max-content", "min-content", "fit-content", nullptr)) return true;
  if (!CssLooseLength(v)) return false;
  if (v.AtEnd()) return true;
  Blanks(v);
  int32_t shrink = At(v);
  // A number here is either a separate second factor or the start of the size, and the blank after
  // it decides. In "1 10px" no blank follows the 10, so the cursor returns to it and CssSizeToEnd
  // reads "10px" whole.
  if (CssNumber(v) && v.SkipSpaceToEndA() > 0) {
    if (v.AtEnd()) return true;
  } else {
    v.SeekAbsolute(shrink);
  }
  Blanks(v);
  return CssSizeToEnd(v);
}

bool CssColumnsProperty(Streng& v) {
  bool length = CssLength(v);
  Blanks(v);
  // A number with no blank after it must end the value, so "100px 2" passes and "100px 2em" fails.
  if (CssNumber(v) && Blanks(v) == 0) return v.AtEnd();
  // The length may stand on either side of the number but only once: "2 100px" passes, "100px 2
  // 50px" does not.
  if (!length) CssLength(v);
  return v.AtEnd();
}

bool CssListStyleProperty(Streng& v) {
  // The order is fixed as type, position, then "none" or a url. The first two are optional, so
  // their results are dropped.
  WordOf(v, kListTypes);
  v.MatchAnyThenSpaceOrEndA("inside", "outside", nullptr);
  if (v.AtEnd() || v.MatchAtEndA("none")) return true;
  return CssUrl(v);
}
