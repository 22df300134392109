// The CSS validators of keyword combinations: display, font-variant, alignment, emphasis and the small keyword sets.
#include "webvocab/css_property_validators.h"

#include "core/char_classes.h"
#include "webvocab/css_values.h"

using namespace css;

namespace {

using Words = const char* const*;

// Matches beginnings, not whole words, and the first hit in list order wins. A list used here must
// therefore put a longer keyword before any keyword it starts with.
bool AnyAtStart(Streng& v, Words words) {
  for (; *words; ++words) {
    if (v.MatchA(*words)) return true;
  }
  return false;
}

// The whole-word counterpart of AnyAtStart: a keyword that merely begins a longer word is not
// meant to match.
bool AnyWord(Streng& v, Words words) {
  for (; *words; ++words) {
    if (v.MatchWordA(*words)) return true;
  }
  return false;
}

// Keywords matched at the start, separated by blanks; the value ends after the last.
bool SeparatedKeywords(Streng& v, Words words) {
  for (;;) {
    // After a blank another keyword is required, so a value with trailing blanks is refused.
    if (!AnyAtStart(v, words)) return false;
    if (v.AtEnd()) return true;
    if (Blanks(v) == 0) return false;
  }
}

// Words of the groups, each group at most once, then the end; at least one word.
bool EachGroupOnce(Streng& v, const Words* groups, int count, bool (*word)(Streng&, Words)) {
  // The size limits count to 4; the callers here pass 3.
  bool used[4] = {};
  int taken = 0;
  while (!v.AtEnd()) {
    bool read = false;
    // The search stops at the first hit and the next round begins again at group 0, which lets the
    // groups come in any order. No blanks are skipped here, so the word function must take the
    // break after its word.
    for (int g = 0; g < count && !read; ++g) {
      if (!used[g] && word(v, groups[g])) used[g] = read = true;
    }
    if (!read) return false;
    ++taken;
  }
  return taken > 0;
}

// A keyword of first, at least one blank and one of second ending the value, or the end.
bool KeywordThenOptional(Streng& v, Words first, Words second) {
  // A failure can leave the cursor after the first keyword, so a caller that tries another order
  // must go back first.
  if (!AnyAtStart(v, first)) return false;
  if (v.AtEnd()) return true;
  return Blanks(v) > 0 && KeywordAtEnd(v, second);
}

// The null at the end of each list stops the loops that walk it.
const char* const kOuter[] = {"block", "inline", "run-in", nullptr};
const char* const kInnerShort[] = {"table", "flex", "grid", "ruby", nullptr};
const char* const kFlow[] = {"flow", "flow-root", nullptr};
const char* const kInner[] = {"flow", "flow-root", "table", "flex", "grid", "ruby", nullptr};
const char* const kDisplayWhole[] = {
    "list-item", "table-row-group", "table-header-group", "table-footer-group", "table-row", "table-cell",
    "table-column-group", "table-column", "table-caption", "ruby-base", "ruby-text", "ruby-base-container",
    "ruby-text-container", "contents", "none", "inline-block", "inline-list-item", "inline-table", "inline-flex",
    "inline-grid", nullptr};
const char* const kSafety[] = {"unsafe", "safe", nullptr};
const char* const kFirstLast[] = {"first", "last", nullptr};
const char* const kJustifyContentWhole[] = {"normal", "space-between", "space-around", "space-evenly", "stretch", nullptr};
const char* const kJustifyContentPosition[] = {"flex-start", "flex-end", "center", "start", "end", "left", "right", nullptr};
const char* const kJustifyItemsPosition[] = {"center", "start", "end", "self-start", "self-end", "flex-start", "flex-end",
                                             "left", "right", nullptr};
const char* const kJustifySelfPosition[] = {"left", "right", "center", "start", "end", "self-start", "self-end",
                                            "flex-start", "flex-end", nullptr};
const char* const kLeftRightCenter[] = {"left", "right", "center", nullptr};
const char* const kLeftRight[] = {"left", "right", nullptr};
const char* const kOverUnder[] = {"over", "under", nullptr};
const char* const kOverscroll[] = {"contain", "none", "auto", nullptr};
const char* const kSnapAxis[] = {"x", "y", "block", "inline", "both", nullptr};
const char* const kSnapStrictness[] = {"mandatory", "proximity", nullptr};
const char* const kSnapAlign[] = {"none", "start", "end", "center", nullptr};
const char* const kSkips[] = {"objects", "edges", "box-decoration", "spaces", "leading-spaces", "trailing-spaces", nullptr};
const char* const kSynthesis[] = {"weight", "style", "small-caps", nullptr};
const char* const kContain[] = {"size", "layout", "style", "paint", nullptr};
// Read through AnyAtStart, so the order matters: with "row" before "row-reverse", the shorter word
// would match and leave "-reverse" behind.
const char* const kFlexFlow[] = {"row-reverse", "row", "column-reverse", "column", "wrap-reverse", "wrap", "nowrap", nullptr};
const char* const kPaintFill[] = {"fill", nullptr};
const char* const kPaintStroke[] = {"stroke", nullptr};
const char* const kPaintMarkers[] = {"markers", nullptr};
const char* const kPanX[] = {"pan-left", "pan-right", "pan-x", nullptr};
const char* const kPanY[] = {"pan-up", "pan-down", "pan-y", nullptr};
const char* const kPinch[] = {"pinch-zoom", nullptr};

// Compares addresses, not text: the group must hold the kPinch array itself to be read with
// AnyWord.
bool PinchOrPan(Streng& v, Words words) { return words == kPinch ? AnyWord(v, words) : WordOf(v, words); }

// Reads an outer word followed by nothing, by one inner word, or by a flow word and "list-item" in
// either order. "block flow list-item" takes "block", finds no short inner word, takes "flow" and
// then "list-item".
bool OuterFirst(Streng& v) {
  if (!WordOf(v, kOuter)) return false;
  int32_t after = At(v);
  if (WordOf(v, kInnerShort)) return v.AtEnd();
  v.SeekAbsolute(after);
  bool listItem = v.MatchWordA("list-item");
  // The second "list-item" is tried only if none came before the flow word, so it cannot appear
  // twice.
  if (WordOf(v, kFlow) && !listItem) v.MatchWordA("list-item");
  return v.AtEnd();
}

// justify-content from the cursor.
bool JustifyContentAt(Streng& v) {
  if (KeywordAtEnd(v, kJustifyContentWhole)) return true;
  // The safety word is optional, so its result is ignored; a position must still follow and end
  // the value.
  AnyAtStart(v, kSafety);
  Blanks(v);
  return KeywordAtEnd(v, kJustifyContentPosition);
}

bool JustifyItemsAt(Streng& v) {
  int32_t start = At(v);
  if (v.MatchAnyAtEndA("normal", "stretch", "baseline", nullptr)) return true;
  // "first" and "last" have no meaning alone here: "baseline" must follow and end the value.
  if (WordOf(v, kFirstLast)) return v.MatchAtEndA("baseline") || Back(v, start);
  if (v.MatchA("legacy")) {
    if (v.AtEnd()) return true;
    if (Blanks(v) > 0 && KeywordAtEnd(v, kLeftRightCenter)) return true;
    // Every alternative begins at start, so the words taken by a failed pairing are given back
    // before the next one is tried.
    v.SeekAbsolute(start);
  }
  // Together with the block above this allows "legacy" on either side: "legacy left" and "left
  // legacy" both pass.
  if (AnyAtStart(v, kLeftRightCenter)) {
    if (v.AtEnd()) return true;
    if (Blanks(v) > 0 && v.MatchAtEndA("legacy")) return true;
    v.SeekAbsolute(start);
  }
  AnyAtStart(v, kSafety);
  Blanks(v);
  return KeywordAtEnd(v, kJustifyItemsPosition) || Back(v, start);
}

bool JustifySelfAt(Streng& v) {
  int32_t start = At(v);
  if (v.MatchAnyAtEndA("auto", "normal", "stretch", "baseline", nullptr)) return true;
  if (AnyAtStart(v, kFirstLast)) return (Blanks(v) > 0 && v.MatchAtEndA("baseline")) || Back(v, start);
  int32_t beforeSafety = At(v);
  // A safety word without a blank after it is given back, so the position list sees the
  // unshortened text and decides.
  if (AnyAtStart(v, kSafety) && Blanks(v) == 0) v.SeekAbsolute(beforeSafety);
  return KeywordAtEnd(v, kJustifySelfPosition) || Back(v, start);
}

// An alignment, then when blanks follow the second validator on the rest, else the end.
bool PlacePair(Streng& v, bool (*first)(Streng&), bool (*second)(Streng&)) {
  if (!first(v)) return false;
  // A blank commits to the second validator, which must read to the end itself. "center start"
  // gives "center" to the first and "start" to the second, while "center" alone ends at the test
  // below.
  if (Blanks(v) > 0) return second(v);
  return v.AtEnd();
}

bool AutoOrSelf(Streng& v) { return CssAutoOrSelfAlignment(v); }

// Takes one unquoted name including the comma after it. Letters, digits, '-' and spaces are
// accepted; other characters fail. last is set only when the value ends, so the caller must pass
// it in as false.
bool FontFamilyName(Streng& v, bool& last) {
  for (;;) {
    int c = Peek(v);
    if (c < 0) {
      last = true;
      return true;
    }
    v.SeekRelative(1);
    if (c == ',') return true;
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != '-' && c != ' ') return false;
  }
}

bool AlternatesGroup(Streng&) { return false; }

}  // namespace

bool CssDisplayProperty(Streng& v) {
  if (WholeValue(v, {"-webkit-box", "-webkit-flex", "-ms-flexbox", "-webkit-inline-box", "-webkit-inline-flex",
                     "-ms-inline-flexbox"})) {
    return true;
  }
  if (OuterFirst(v)) return true;
  // OuterFirst can fail after taking the outer word, so the next form starts from the beginning.
  v.SeekAbsolute(0);
  if (WordOf(v, kInner)) {
    // Here the inner word comes first and the outer one is optional, as in "flex inline"; the end
    // test refuses anything else.
    AnyAtStart(v, kOuter);
    return v.AtEnd();
  }
  return KeywordAtEnd(v, kDisplayWhole);
}

bool CssFontVariantEastAsianProperty(Streng& v) { return CssFontVariantEastAsian(v) && v.AtEnd(); }
bool CssFontVariantLigaturesProperty(Streng& v) { return CssFontVariantLigatures(v) && v.AtEnd(); }
bool CssFontVariantNumericProperty(Streng& v) { return CssFontVariantNumeric(v) && v.AtEnd(); }

bool CssFontVariantProperty(Streng& v) {
  bool (*const groups[])(Streng&) = {AlternatesGroup, CssFontVariantCaps, CssFontVariantEastAsian,
                                     CssFontVariantLigatures, CssFontVariantNumeric};
  // One flag per entry of groups; this size and the loop bound below must follow any change to
  // that list.
  bool used[5] = {};
  bool any = false;
  for (bool read = true; read;) {
    read = false;
    for (int g = 0; g < 5 && !read; ++g) {
      int32_t before = At(v);
      // A group counts only if it moved the cursor. Otherwise a reader that succeeds on nothing
      // would use up its turn and set any for an empty value.
      if (!used[g] && groups[g](v) && At(v) > before) used[g] = read = any = true;
    }
  }
  return any && v.AtEnd();
}

bool CssFontFamilyProperty(Streng& v) {
  for (;;) {
    Blanks(v);
    if (CssString(v)) {
      Blanks(v);
      // Quoted names need their comma taken here, whereas FontFamilyName takes the comma after an
      // unquoted name itself.
      if (v.MatchCharA(',')) continue;
      return v.AtEnd();
    }
    bool last = false;
    if (!FontFamilyName(v, last)) return false;
    if (last) return true;
  }
}

bool CssJustifyContentProperty(Streng& v) { return JustifyContentAt(v); }
bool CssJustifyItemsProperty(Streng& v) { return JustifyItemsAt(v); }
bool CssJustifySelfProperty(Streng& v) { return JustifySelfAt(v); }
// In the three place properties the first reader takes the align part and the second takes the
// justify part up to the end.
bool CssPlaceContentProperty(Streng& v) { return PlacePair(v, CssContentAlignment, JustifyContentAt); }
bool CssPlaceItemsProperty(Streng& v) { return PlacePair(v, CssSelfAlignment, JustifyItemsAt); }
bool CssPlaceSelfProperty(Streng& v) { return PlacePair(v, AutoOrSelf, JustifySelfAt); }

bool CssContainProperty(Streng& v) {
  // The three single words must be the whole value; they cannot be mixed with the words of
  // kContain.
  return WholeValue(v, {"strict", "content", "none"}) || SeparatedKeywords(v, kContain);
}

bool CssFlexFlowProperty(Streng& v) { return SeparatedKeywords(v, kFlexFlow); }

bool CssFontSynthesisProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  // The loop below would accept an empty value without reading a word, so it is refused first.
  if (v.AtEnd()) return false;
  while (!v.AtEnd()) {
    if (!WordOf(v, kSynthesis)) return false;
  }
  return true;
}

// The same list serves both places, so one or two of its keywords are accepted.
bool CssOverscrollBehaviorProperty(Streng& v) { return KeywordThenOptional(v, kOverscroll, kOverscroll); }

bool CssScrollSnapAlignProperty(Streng& v) {
  if (!WordOf(v, kSnapAlign)) return false;
  // The second keyword is optional; if the text is something else it stays unread and the end test
  // fails.
  WordOf(v, kSnapAlign);
  return v.AtEnd();
}

bool CssScrollSnapTypeProperty(Streng& v) {
  // The axis may stand alone or be followed by a strictness, as in "x mandatory"; the reverse
  // order is refused.
  return WholeValue(v, {"none"}) || KeywordThenOptional(v, kSnapAxis, kSnapStrictness);
}

bool CssTextDecorationSkipProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  if (v.AtEnd()) return false;
  // The reading happens in the condition, and the loop stops at the first text that is no skip
  // word.
  while (WordOf(v, kSkips)) {
  }
  return v.AtEnd();
}

bool CssTextEmphasisPositionProperty(Streng& v) {
  // Both sides are required, in either order: "over right" and "right over" pass, "over" alone
  // does not.
  if (WordOf(v, kOverUnder)) return KeywordAtEnd(v, kLeftRight);
  return WordOf(v, kLeftRight) && KeywordAtEnd(v, kOverUnder);
}

bool CssTextEmphasisStyleProperty(Streng& v) { return CssTextEmphasisStyle(v) && v.AtEnd(); }

bool CssTextEmphasisProperty(Streng& v) {
  bool color = false, style = false;
  while (!v.AtEnd()) {
    if (!color && CssColor(v)) {
      // The colour reader stops right after the colour, so the break before a style is checked
      // here.
      if (!BlankOrEnd(v)) return false;
      color = true;
    } else if (!style && CssTextEmphasisStyle(v)) {
      style = true;
    } else {
      return false;
    }
  }
  return color || style;
}

bool CssTextOverflowProperty(Streng& v) {
  if (WholeValue(v, {"clip", "ellipsis"})) return true;
  if (!CssString(v)) return false;
  Blanks(v);
  // A second string is optional, so its result is ignored and the end test decides.
  CssString(v);
  return v.AtEnd();
}

bool CssTextUnderlinePositionProperty(Streng& v) {
  if (WholeValue(v, {"auto", "from-font"})) return true;
  if (v.MatchWordA("under")) {
    AnyAtStart(v, kLeftRight);
  } else if (WordOf(v, kLeftRight)) {
    v.MatchWordA("under");
  } else {
    return false;
  }
  return v.SkipSpaceToEndA() > 0;
}

bool CssTextCombineUprightProperty(Streng& v) {
  if (WholeValue(v, {"none", "all"})) return true;
  if (!v.MatchWordA("digits")) return false;
  return v.AtEnd() || CssNumber(v);
}

bool CssPaintOrderProperty(Streng& v) {
  // An empty value is accepted at this point; EachGroupOnce would refuse it for having no word.
  if (WholeValue(v, {"normal"}) || v.AtEnd()) return true;
  // Each word is a group of its own, so none can be repeated, while any order and any subset of
  // the three is allowed.
  const Words groups[] = {kPaintFill, kPaintStroke, kPaintMarkers};
  return EachGroupOnce(v, groups, 3, AnyWord);
}

bool CssTouchActionProperty(Streng& v) {
  if (WholeValue(v, {"auto", "none", "manipulation"})) return true;
  // One word per axis plus the pinch: "pan-x pan-y pinch-zoom" passes, but "pan-left pan-right"
  // fails because both come from kPanX.
  const Words groups[] = {kPanX, kPanY, kPinch};
  return EachGroupOnce(v, groups, 3, PinchOrPan);
}

bool CssListStyleTypeProperty(Streng& v) { return CssListStyleType(v) && EndAfterBlanks(v); }

bool CssQuotesProperty(Streng& v) {
  if (WholeValue(v, {"auto", "none"})) return true;
  int strings = StringRun(v);
  // Strings come in open and close pairs, so two or four pass while one or three are refused.
  return v.AtEnd() && strings >= 2 && strings % 2 == 0;
}

bool CssCounterIncrementProperty(Streng& v) {
  for (;;) {
    Blanks(v);
    if (v.AtEnd()) return true;
    if (!CssIdentifier(v)) return false;
    Blanks(v);
    // The number after each name is optional, so "a 2 b" is read as "a" with 2 and then "b"
    // without one.
    CssNumber(v);
  }
}

bool CssFontFeatureSettingsProperty(Streng& v) {
  if (WholeValue(v, {"normal"})) return true;
  for (;;) {
    Blanks(v);
    String tag;
    if (!CssString(v, &tag)) return v.AtEnd();
    // A feature tag has exactly four characters, such as "liga".
    if (tag.Length() != 4) return false;
    Blanks(v);
    // The setting is "on", "off", a number or nothing; if none of them fits, the comma or end test
    // below refuses the text.
    if (!v.MatchAnyA("on", "off", nullptr)) CssNumber(v);
    Blanks(v);
    if (!v.MatchCharA(',')) return v.AtEnd();
  }
}

bool CssFontVariationSettingsProperty(Streng& v) {
  if (WholeValue(v, {"normal"})) return true;
  return CssString(v) && Blanks(v) > 0 && CssNumberToEnd(v);
}

bool CssAspectRatioProperty(Streng& v) {
  if (WholeValue(v, {"auto"})) return true;
  if (!CssNumber(v) || Blanks(v) == 0) return v.AtEnd();
  if (!v.MatchCharA('/')) return false;
  Blanks(v);
  return CssNumberToEnd(v);
}

bool CssScaleProperty(Streng& v) {
  return WholeValue(v, {"none"}) || BlankList(v, [](Streng& s) { return CssNumber(s); }, 3, false);
}

bool CssInitialLetterProperty(Streng& v) {
  if (WholeValue(v, {"normal"})) return true;
  if (!CssNumber(v)) return false;
  Blanks(v);
  // The integer after the size is optional, and the end test catches anything that is not one.
  CssInteger(v);
  return v.AtEnd();
}

bool CssScrollbarColorProperty(Streng& v) {
  if (WholeValue(v, {"auto"})) return true;
  if (!CssColor(v)) return false;
  // A blank after the first colour commits to a second one, so one or two colours are accepted.
  if (Blanks(v) > 0 && !CssColor(v)) return false;
  return v.AtEnd();
}

bool CssGridAreaProperty(Streng& v) {
  for (int lines = 1;; ++lines) {
    // Up to four lines: "1 / 2 / 3 / 4" ends in the fourth round, and a further "/" starts a fifth
    // that is refused.
    if (lines > 4 || !CssGridLine(v)) return false;
    Blanks(v);
    if (v.AtEnd()) return true;
    if (!v.MatchCharA('/')) return false;
    Blanks(v);
  }
}

bool CssGridRowProperty(Streng& v) {
  if (!CssGridLine(v)) return false;
  Blanks(v);
  if (v.MatchCharA('/')) {
    Blanks(v);
    if (!CssGridLine(v)) return false;
  }
  return v.AtEnd();
}

bool CssGridAutoColumnsProperty(Streng& v) {
  if (!CssTrackSize(v)) return false;
  for (int32_t before = At(v); !v.AtEnd(); before = At(v)) {
    Blanks(v);
    // Each round must move the cursor, or a reader that succeeds without taking anything would
    // keep the loop running. Trailing blanks are refused because a track size must follow them.
    if (!CssTrackSize(v) || At(v) == before) return false;
  }
  return true;
}

bool CssGridAutoFlowProperty(Streng& v) {
  const char* const rowColumn[] = {"row", "column", nullptr};
  const char* const dense[] = {"dense", nullptr};
  if (KeywordThenOptional(v, rowColumn, dense)) return true;
  // The first attempt may have taken "row" and a blank. Without the return to 0, "row dense row"
  // could pass on its last two words.
  v.SeekAbsolute(0);
  return KeywordThenOptional(v, dense, rowColumn);
}

bool CssGridTemplateColumnsProperty(Streng& v) { return CssGridTemplate(v) && v.AtEnd(); }

bool CssGridTemplateProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  if (CssGridTemplate(v)) {
    // The first form is rows, "/" and columns. Once the "/" is found the result is final; without
    // it the value is read again from the start as rows of strings.
    Blanks(v);
    if (v.MatchCharA('/')) {
      Blanks(v);
      return CssGridTemplate(v) && v.AtEnd();
    }
  }
  v.SeekAbsolute(0);
  int rows = 0;
  for (;;) {
    int32_t before = At(v);
    // One row is optional line names, a string, an optional track size and optional line names.
    // For "a a" 40px "b b" the loop counts two rows.
    if (CssLineNames(v)) Blanks(v);
    if (!CssString(v)) {
      // Names with no string after them belong to no row, so they are given back and left for the
      // tests after the loop.
      v.SeekAbsolute(before);
      break;
    }
    Blanks(v);
    if (CssTrackSize(v)) Blanks(v);
    if (CssLineNames(v)) Blanks(v);
    ++rows;
  }
  return rows > 0 && SeparatedTail(v, '/', CssTrackList) && v.AtEnd();
}

bool CssGridTemplateAreasProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  // At least one string is needed, so an empty value fails.
  return StringRun(v) > 0 && v.AtEnd();
}
