// CSS keyword sets: font-variant groups, alignments, emphasis styles, paints, counters and mask lists.
#include "webvocab/css_values.h"

#include "webvocab/css_property_validators.h"
#include "webvocab/css_reading.h"

using namespace css;

namespace {

using Group = const char* const*;

// Groups, and the alignment readers after "safe" or "first", go from one word to the next without
// calling Blanks, so stepping over the blanks between words is left to this test.
bool Word(Streng& v, Group words) { return WordOf(v, words); }

// Takes the first entry that matches at the cursor, in list order. An entry that begins another
// one must therefore stand after it; none of the lists passed here holds such a pair.
bool Keyword(Streng& v, Group words) {
  for (; *words; ++words) {
    if (v.MatchA(*words)) return true;
  }
  return false;
}

// Words of the groups, each group at most once, until a word no unused group takes.
bool Groups(Streng& v, const Group* groups, int count) {
  if (v.AtEnd()) return false;
  // One flag for each group, so count may not exceed 8; the longest list passed here has 5 groups.
  bool used[8] = {};
  int taken = 0;
  for (bool more = true; more;) {
    more = false;
    // Every pass starts again from group 0 and ends at the first group that takes a word, which is
    // what lets the groups come in any order. For "jis78 ruby" with the East Asian groups, pass
    // one marks group 1, pass two marks group 0, and pass three finds nothing and ends the loop
    // with taken at 2.
    for (int g = 0; g < count && !more; ++g) {
      if (!used[g] && Word(v, groups[g])) used[g] = more = true;
    }
    if (more) ++taken;
  }
  // True says only that at least one word was taken. In "ruby ruby" the second word stays unread,
  // because its group is used, so a caller that needs the whole value has to test the end itself.
  return taken > 0;
}

const char* const kNormal[] = {"normal", nullptr};
const char* const kNormalOrNone[] = {"normal", "none", nullptr};
const char* const kCaps[] = {"normal", "small-caps", "all-small-caps", "petite-caps", "all-petite-caps", "unicase",
                             "titling-caps", nullptr};
const char* const kRuby[] = {"ruby", nullptr};
const char* const kVariants[] = {"jis78", "jis83", "jis90", "jis04", "simplified", "traditional", nullptr};
const char* const kWidths[] = {"full-width", "proportional-width", nullptr};
// The words of one array exclude each other, since Groups uses an array once. Moving a word to an
// array of its own would let it stand beside its opposite.
const char* const kCommon[] = {"common-ligatures", "no-common-ligatures", nullptr};
const char* const kDiscretionary[] = {"discretionary-ligatures", "no-discretionary-ligatures", nullptr};
const char* const kHistorical[] = {"historical-ligatures", "no-historical-ligatures", nullptr};
const char* const kContextual[] = {"contextual", "no-contextual", nullptr};
const char* const kFigures[] = {"lining-nums", "oldstyle-nums", nullptr};
const char* const kSpacing[] = {"proportional-nums", "tabular-nums", nullptr};
const char* const kFractions[] = {"diagonal-fractions", "stacked-fractions", nullptr};
// A group of its own, apart from kSlashedZero, so that "ordinal slashed-zero" can give both words.
const char* const kOrdinal[] = {"ordinal", nullptr};
const char* const kSlashedZero[] = {"slashed-zero", nullptr};
const char* const kFirstLast[] = {"first", "last", nullptr};
const char* const kSafety[] = {"unsafe", "safe", nullptr};
// These words stand alone. CssContentAlignment tries them before it reads kSafety, so "safe
// stretch" is refused: after "safe" only a kContentPosition word will do.
const char* const kContentPlain[] = {"normal", "space-between", "space-around", "space-evenly", "stretch", "baseline",
                                     nullptr};
// The words that may follow "safe" or "unsafe". kSelfPosition is the same list with "self-start"
// and "self-end" added.
const char* const kContentPosition[] = {"center", "start", "end", "flex-start", "flex-end", nullptr};
const char* const kSelfPosition[] = {"center", "start", "end", "self-start", "self-end", "flex-start", "flex-end",
                                     nullptr};
const char* const kShapes[] = {"dot", "circle", "double-circle", "triangle", "sesame", nullptr};
const char* const kFills[] = {"filled", "open", nullptr};
const char* const kAnimationWords[] = {"forwards", "backwards", "both", "infinite", "paused", "running", nullptr};

bool MaskClipItem(Streng& v) { return v.MatchA("no-clip") || CssBox(v); }
bool MaskCompositeItem(Streng& v) { return v.MatchAnyA("add", "subtract", "intersect", "exclude", nullptr); }

// One keyword for both axes or one for each. A missing second keyword is no failure, so the item
// is true once the first has been read.
bool RepeatStyleItem(Streng& v) {
  // Both words already name their axis, so they return at once and no second keyword is looked
  // for. They are tried before "repeat", which begins them both.
  if (v.MatchAnyA("repeat-x", "repeat-y", nullptr)) return true;
  if (!v.MatchAnyKeywordA("repeat", "space", "round", "no-repeat", nullptr)) return false;
  int32_t before = At(v);
  Blanks(v);
  // The blanks belong to the item only when a second keyword follows. For "round , space" the
  // cursor goes back to just after "round", and the list reader finds the text as the item left
  // it.
  if (!v.MatchAnyKeywordA("repeat", "space", "round", "no-repeat", nullptr)) v.SeekAbsolute(before);
  return true;
}

bool SymbolsItem(Streng& v) { return CssString(v) || CssImage(v); }

}  // namespace

bool CssFontVariantCaps(Streng& v) { return Word(v, kCaps); }

bool CssFontVariantEastAsian(Streng& v) {
  // "normal" excludes the groups: it returns before they are tried, so in "normal ruby" the second
  // word is left unread.
  if (Word(v, kNormal)) return true;
  const Group groups[] = {kRuby, kVariants, kWidths};
  return Groups(v, groups, 3);
}

bool CssFontVariantLigatures(Streng& v) {
  // "none" and "normal" both stand instead of the groups and cannot be mixed with them.
  if (Word(v, kNormalOrNone)) return true;
  const Group groups[] = {kCommon, kDiscretionary, kHistorical, kContextual};
  return Groups(v, groups, 4);
}

bool CssFontVariantNumeric(Streng& v) {
  if (Word(v, kNormal)) return true;
  const Group groups[] = {kFigures, kSpacing, kFractions, kOrdinal, kSlashedZero};
  return Groups(v, groups, 5);
}

bool CssContentAlignment(Streng& v) {
  int32_t start = At(v);
  // "first" and "last" have no meaning alone here: without "baseline" after them the cursor
  // returns to start and the value is refused.
  if (Word(v, kFirstLast)) return v.MatchA("baseline") || Back(v, start);
  if (Keyword(v, kContentPlain)) return true;
  // The result is dropped on purpose, as the word is optional. If it was there but no position
  // follows, as in "unsafe" alone, the Back on the next line returns it too.
  Word(v, kSafety);
  return Keyword(v, kContentPosition) || Back(v, start);
}

// Differs from CssContentAlignment in its words: there is no "space-between" family, and the
// positions include "self-start" and "self-end". The order is the same, with the standalone words
// before the optional "safe" or "unsafe".
bool CssSelfAlignment(Streng& v) {
  int32_t start = At(v);
  if (v.MatchAnyA("normal", "stretch", nullptr)) return true;
  if (Word(v, kFirstLast)) return v.MatchA("baseline") || Back(v, start);
  if (v.MatchA("baseline")) return true;
  Word(v, kSafety);
  return Keyword(v, kSelfPosition) || Back(v, start);
}

bool CssAutoOrSelfAlignment(Streng& v) { return v.MatchA("auto") || CssSelfAlignment(v); }

// Takes "none", a string, or a shape and a fill in either order with the second one optional, so
// "dot", "open" and "open dot" all get past the branches. The end of the value is then tested for
// all of them together.
bool CssTextEmphasisStyle(Streng& v) {
  int32_t start = At(v);
  if (v.MatchA("none") || CssString(v)) {
  } else if (Word(v, kShapes)) {
    // The fill may be absent, so the result is not looked at; the test at the end refuses any
    // other text that follows.
    Keyword(v, kFills);
  } else if (Word(v, kFills)) {
    Keyword(v, kShapes);
  } else {
    return false;
  }
  // The blanks that a word's own test took do not count as the closing ones.
  return v.SkipSpaceToEndA() > 0 || Back(v, start);
}

// The three branches end differently. A keyword must close the value, while a url or a color
// returns as soon as it has been read and leaves the rest to the caller.
bool CssPaint(Streng& v) {
  int32_t start = At(v);
  if (v.MatchAnyA("none", "context-fill", "context-stroke", nullptr)) return EndAfterBlanks(v) || Back(v, start);
  if (v.MatchA("url(")) {
    if (!CssUrlBody(v)) return Back(v, start);
    int32_t after = At(v);
    Blanks(v);
    // A url may be followed by "none" or a color to fall back on. When neither is there, the
    // blanks are given back so that the cursor stands right after the url.
    if (!v.MatchA("none") && !CssColor(v)) v.SeekAbsolute(after);
    return true;
  }
  return CssColor(v);
}

bool CssLeader(Streng& v) {
  int32_t start = At(v);
  if (!v.MatchA("leader(")) return false;
  return ((v.MatchAnyA("dotted", "solid", "space", nullptr) || CssString(v)) && v.MatchCharA(')')) || Back(v, start);
}

bool CssAttr(Streng& v) {
  int32_t start = At(v);
  if (!v.MatchA("attr(")) return false;
  Blanks(v);
  return (CssIdentifier(v) && Close(v)) || Back(v, start);
}

// Reads "symbols(", one type word, then strings and images up to ")". Every failure after the
// opening goes back to start, so CssCounterStyle and CssListStyleType can try their next form from
// the same place.
bool CssSymbols(Streng& v) {
  int32_t start = At(v);
  if (!v.MatchA("symbols(")) return false;
  Blanks(v);
  if (!v.MatchAnyA("cyclic", "numeric", "alphabetic", "symbolic", "fixed", nullptr)) return Back(v, start);
  for (;;) {
    Blanks(v);
    if (v.MatchCharA(')')) return true;
    int32_t before = At(v);
    // An item that reported success without moving would keep this loop running forever, so
    // standing still counts as failure.
    if (!SymbolsItem(v) || At(v) == before) return Back(v, start);
  }
}

// The function form has to come first: the name reader would take "symbols" out of "symbols(" and
// return true with the parenthesis left over.
bool CssCounterStyle(Streng& v) { return CssSymbols(v) || CssCustomIdentifier(v); }

bool CssListStyleType(Streng& v) { return CssSymbols(v) || CssString(v) || CssIdentifier(v); }

// Reads both forms in one pass. For counters(item, ".", decimal) the name is "item", the first
// comma brings the string, and the second comma, taken by the code shared with "counter(", brings
// the style.
bool CssCounter(Streng& v) {
  int32_t start = At(v);
  bool plural = v.MatchA("counters(");
  if (!plural && !v.MatchA("counter(")) return false;
  Blanks(v);
  if (!CssCustomIdentifier(v)) return Back(v, start);
  Blanks(v);
  if (plural) {
    if (v.MatchCharA(')')) return true;
    if (!v.MatchCharA(',')) return Back(v, start);
    Blanks(v);
    if (!CssString(v)) return Back(v, start);
    Blanks(v);
  }
  // The style is optional, but a comma promises one: "counter(item,)" is refused, and the cursor
  // goes back to start.
  if (v.MatchCharA(',')) {
    Blanks(v);
    if (!CssCounterStyle(v)) return Back(v, start);
  }
  return Close(v) || Back(v, start);
}

bool CssMaskClipList(Streng& v) { return CommaList(v, MaskClipItem); }

bool CssMaskCompositeList(Streng& v) { return CommaList(v, MaskCompositeItem); }

bool CssMaskMode(Streng& v) { return v.MatchAnyA("alpha", "luminance", "match-source", nullptr); }

bool CssMaskType(Streng& v) { return v.MatchAnyA("alpha", "luminance", nullptr); }

bool CssRepeatStyleList(Streng& v) { return CommaList(v, RepeatStyleItem); }

// Expects a stream that holds one token alone, with the cursor at 0: the tests look at the value
// as a whole, and the rewinds go to 0, not to a saved position. A plain name such as "slide-in" is
// accepted by the last test when the others refuse it.
bool CssAnimationToken(Streng& v) {
  if (CssAnimationTimingFunctionProperty(v)) return true;
  v.SeekAbsolute(0);
  // No rewind follows this test, so it has to leave the cursor at 0 when it fails; the delay
  // validator after it expects to start there.
  if (css::KeywordAtEnd(v, kAnimationWords)) return true;
  if (CssAnimationDelayProperty(v)) return true;
  v.SeekAbsolute(0);
  if (CssNumberThenBlanks(v)) return true;
  v.SeekAbsolute(0);
  return CssIdentifierToEnd(v);
}
