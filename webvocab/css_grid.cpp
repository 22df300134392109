// CSS grid values: line names, track sizes, repeat(), track lists, templates and grid lines.
#include "webvocab/css_values.h"

#include "webvocab/css_reading.h"

using namespace css;

namespace {

bool PositiveInteger(Streng& v) {
  int32_t n;
  return CssReadInteger(v, n, false) && n > 0;
}

bool TrackBreadth(Streng& v, uint32_t flags) { return CssTrackBreadth(v, flags); }
bool Flexible(Streng& v, uint32_t flags) { return CssFlexibleBreadthForMinmax(v, flags); }
bool Fixed(Streng& v, uint32_t flags) { return CssFixedBreadth(v, flags); }
bool LengthPercentage(Streng& v, uint32_t flags) { return CssLengthPercentage(v, flags); }

// Line names (optional) and one item, both after blanks; on failure nothing is taken.
bool NamedItem(Streng& v, bool (*item)(Streng&)) {
  int32_t before = At(v);
  Blanks(v);
  if (CssLineNames(v)) Blanks(v);
  return item(v) || Back(v, before);
}

bool TrackItem(Streng& v) { return CssTrackRepeat(v) || CssTrackSize(v); }
bool FixedItem(Streng& v) { return CssFixedRepeat(v) || CssFixedSize(v); }

// Named items in a row, each round taking something, until one takes nothing.
int NamedItems(Streng& v, bool (*item)(Streng&)) {
  int taken = 0;
  for (int32_t before = At(v); NamedItem(v, item) && At(v) > before; before = At(v)) ++taken;
  return taken;
}

// One or more named items up to ")".
template <bool (*item)(Streng&)> bool NamedItemsBody(Streng& v) { return NamedItems(v, item) > 0 && Close(v); }

// "repeat(", the count, ",", then the body up to and including ")".
bool Repeat(Streng& v, bool (*count)(Streng&), bool (*body)(Streng&)) {
  int32_t start = At(v);
  if (!v.MatchA("repeat(")) return false;
  Blanks(v);
  return (count(v) && Comma(v) && body(v)) || Back(v, start);
}

bool AutoFill(Streng& v) { return v.MatchA("auto-fill") || PositiveInteger(v); }
bool AutoKeyword(Streng& v) { return v.MatchAnyA("auto-fill", "auto-fit", nullptr); }

// One or more line-name lists up to ")": each list is an item of its own, where the
// named items of the track repeats would take every second list as the next one's names.
bool LineNamesBody(Streng& v) {
  int lists = 0;
  for (;;) {
    Blanks(v);
    if (!CssLineNames(v)) break;
    ++lists;
  }
  return lists > 0 && Close(v);
}
bool NameSetItem(Streng& v) { return CssLineNames(v) || CssNameRepeat(v); }

// Optional trailing line names after blanks.
void TrailingNames(Streng& v) {
  int32_t before = At(v);
  Blanks(v);
  if (!CssLineNames(v)) v.SeekAbsolute(before);
}

bool AutoRepeatList(Streng& v) {
  NamedItems(v, FixedItem);
  if (!NamedItem(v, CssAutoRepeat)) return false;
  NamedItems(v, FixedItem);
  TrailingNames(v);
  return true;
}

bool Subgrid(Streng& v) {
  if (!v.MatchA("subgrid")) return false;
  int32_t before = At(v);
  Blanks(v);
  if (!CssLineNameSet(v)) v.SeekAbsolute(before);
  return true;
}

bool NoneOrMasonry(Streng& v) { return v.MatchAnyA("none", "masonry", nullptr); }

bool IsSpan(const Streng& name) { return name.Data().EqualsA("span"); }

}  // namespace

bool CssLineNames(Streng& v) {
  int32_t start = At(v);
  if (!v.MatchCharA('[')) return false;
  for (;;) {
    Blanks(v);
    if (v.MatchCharA(']')) return true;
    if (!CssIdentifier(v)) return Back(v, start);
  }
}

bool CssLineNameSet(Streng& v) {
  if (!NameSetItem(v)) return false;
  for (;;) {
    int32_t before = At(v);
    Blanks(v);
    if (!NameSetItem(v)) {
      v.SeekAbsolute(before);
      return true;
    }
  }
}

bool CssNameRepeat(Streng& v) { return Repeat(v, AutoFill, LineNamesBody); }

bool CssTrackBreadth(Streng& v, uint32_t flags) {
  return v.MatchAnyA("auto", "max-content", "min-content", nullptr) || CssLengthPercentage(v, flags | kCssAllowFr);
}

bool CssFlexibleBreadthForMinmax(Streng& v, uint32_t flags) {
  if (v.MatchAnyA("min-content", "max-content", "auto", nullptr)) return true;
  return CssMathValue(v, LengthPercentage, flags) || CssLengthPercentage(v, flags & ~kCssAllowFr);
}

bool CssFitContent(Streng& v) {
  int32_t start = At(v);
  if (!v.MatchA("fit-content(")) return false;
  Blanks(v);
  return (CssLengthPercentage(v) && Close(v)) || Back(v, start);
}

bool CssMinmax(Streng& v, CssOperand first, CssOperand second) {
  int32_t start = At(v);
  if (!v.MatchA("minmax(")) return false;
  Blanks(v);
  return (first(v, 0) && Comma(v) && second(v, 0) && Close(v)) || Back(v, start);
}

bool CssTrackSize(Streng& v) {
  return CssFitContent(v) || CssMinmax(v, Flexible, TrackBreadth) || CssTrackBreadth(v);
}

bool CssFixedSize(Streng& v) {
  return CssMinmax(v, Fixed, TrackBreadth) || CssMinmax(v, Flexible, Fixed) || CssFixedBreadth(v);
}

bool CssTrackRepeat(Streng& v) { return Repeat(v, PositiveInteger, NamedItemsBody<CssTrackSize>); }

bool CssFixedRepeat(Streng& v) { return Repeat(v, PositiveInteger, NamedItemsBody<CssFixedSize>); }

bool CssAutoRepeat(Streng& v) { return Repeat(v, AutoKeyword, NamedItemsBody<CssFixedSize>); }

bool CssTrackList(Streng& v) {
  int32_t start = At(v);
  if (NamedItems(v, TrackItem) == 0) return Back(v, start);
  TrailingNames(v);
  return true;
}

bool CssTrackListWithAutoRepeat(Streng& v) {
  int32_t start = At(v);
  return AutoRepeatList(v) || Back(v, start);
}

bool CssGridTemplate(Streng& v) {
  // The alternative that reads furthest wins, so that a track list is not cut short by
  // an alternative that only matches its beginning.
  bool (*const alternatives[])(Streng&) = {NoneOrMasonry, CssTrackListWithAutoRepeat, CssTrackList, Subgrid};
  int32_t start = At(v), furthest = -1;
  for (auto alternative : alternatives) {
    v.SeekAbsolute(start);
    if (alternative(v) && At(v) > furthest) furthest = At(v);
  }
  if (furthest < 0) return Back(v, start);
  v.SeekAbsolute(furthest);
  return true;
}

bool CssGridLine(Streng& v) {
  if (v.MatchKeywordA("auto")) return true;
  int32_t start = At(v);
  bool spanFirst = v.MatchKeywordA("span");
  if (spanFirst && Blanks(v) == 0) return Back(v, start);
  int32_t n;
  Streng name;
  bool integer = CssReadInteger(v, n, true);
  int32_t taken = At(v);
  bool named = false;
  if (integer) {
    if (Blanks(v) > 0 && CssIdentifier(v, &name) && !IsSpan(name)) {
      named = true;
      taken = At(v);
    }
    v.SeekAbsolute(taken);
  } else {
    named = CssIdentifier(v, &name) && !IsSpan(name);
    if (!named) return Back(v, start);
    taken = At(v);
    if (Blanks(v) > 0 && CssReadInteger(v, n, true)) taken = At(v);
    v.SeekAbsolute(taken);
  }
  if (!spanFirst) {
    if (Blanks(v) == 0 || !v.MatchKeywordA("span")) v.SeekAbsolute(taken);
  }
  return true;
}
