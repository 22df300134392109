// The CSS shorthand validators: token shorthands, background, transition and animation.
#include "webvocab/css_property_validators.h"

#include "webvocab/css_values.h"

using namespace css;

namespace {

using Reader = bool (*)(Streng&);

// With once set, a reader that has taken a token is passed over for the later ones.
struct Candidate {
  Reader reader;
  bool once;
};

// Each token to the first candidate that takes it from the token's start; false for a
// token that none takes. used[k] tells afterwards whether candidate k took one.
bool TakeTokens(PtrVector<Streng>& tokens, const Candidate* candidates, int count, bool* used) {
  for (int t = 0; t < tokens.count; ++t) {
    Streng& token = tokens.At(t);
    bool taken = false;
    // The order of the candidates decides when several readers accept the same token: the first
    // one gets it.
    for (int k = 0; k < count && !taken; ++k) {
      if (candidates[k].once && used[k]) continue;
      // The previous reader may have moved the cursor before refusing, so each try starts from the
      // front.
      token.SeekAbsolute(0);
      // A once candidate is skipped as soon as its flag is set, so a later token cannot clear it.
      // Callers may therefore read used[] as "this part was present".
      taken = used[k] = candidates[k].reader(token);
    }
    if (!taken) return false;
  }
  return true;
}

bool BorderStyle(Streng& v) { return CssKeywordProperty<kCssKeywordListBorderBottomStyle>(v); }
bool ColorAtStart(Streng& v) { return CssColorAtCursor(v); }
bool Tokens(Streng& v, PtrVector<Streng>& tokens, int max) {
  SplitCssValue(v.Data(), tokens, 0);
  // An empty list is refused and max is inclusive; callers without a limit of their own pass
  // INT32_MAX.
  return tokens.count >= 1 && tokens.count <= max;
}

// A token's trailing ',' removed and the blanks before it; true when it had one.
bool DropComma(Streng& token) {
  String text = token.Data();
  // Without a comma the token keeps its bytes and its cursor. With one, "red ," becomes "red" and
  // a lone "," becomes empty, which the layer loops accept as a bare separator.
  if (!text.RemoveTrailingCharA(',')) return false;
  text.TrimEndSpaceA();
  Load(token, text.Data(), text.Length());
  return true;
}

// A length-percentage, or two around "/", or one followed by "/", as the whole token; 0
// when no length-percentage starts it, 1 accepted, -1 refused.
int NumericPosition(Streng& token) {
  // Expects the cursor at the token's start. A 0 can leave it elsewhere, so the caller rewinds
  // before trying other readers.
  if (!StartsNumeric(Peek(token)) || !CssLengthPercentage(token)) return 0;
  if (token.AtEnd()) return 1;
  // Examples: "10px", "10px/" and "10px/20px" give 1, while "10px/red" gives -1.
  if (!token.MatchCharA('/')) return -1;
  if (token.AtEnd()) return 1;
  return CssLengthPercentageToEnd(token) ? 1 : -1;
}

// The parts that may appear once per background layer. Positions, sizes and images have no flag
// here and are not counted.
struct LayerFlags {
  bool color = false, repeat = false, origin = false, clip = false, attachment = false;
};

bool BackgroundToken(Streng& token, LayerFlags& layer) {
  int numeric = NumericPosition(token);
  // A refusal is final: a token that began as a length is not offered to the other readers.
  if (numeric != 0) return numeric > 0;
  if (token.Data().EqualsAnyA("left", "right", "top", "bottom", "center", "cover", "contain", "/", nullptr)) return true;
  token.SeekAbsolute(0);
  if (CssBackgroundImageProperty(token)) return true;
  // The table points into the caller's flags. Origin stands before clip, so a box keyword that
  // both lists hold sets the origin first and the clip when it comes again in the same layer.
  struct {
    bool* flag;
    Reader reader;
  } const steps[] = {{&layer.color, CssColorProperty},
                     {&layer.repeat, CssBackgroundRepeatProperty},
                     {&layer.origin, CssKeywordProperty<kCssKeywordListBackgroundOrigin>},
                     {&layer.clip, CssKeywordProperty<kCssKeywordListBackgroundClip>},
                     {&layer.attachment, CssKeywordProperty<kCssKeywordListBackgroundAttachment>}};
  for (const auto& step : steps) {
    if (*step.flag) continue;
    token.SeekAbsolute(0);
    if (step.reader(token)) return *step.flag = true;
  }
  return false;
}

bool TimeFromStart(Streng& token) {
  // CssTransitionTimingFunctionProperty has already tried this token and moved its cursor.
  token.SeekAbsolute(0);
  return CssTime(token, true);
}

bool PropertyToken(Streng& token) {
  // A prefixed name such as "-webkit-transform" loses its first dash here, and CssPropertyName
  // starts at the "w".
  token.MatchCharA('-');
  return CssPropertyName(token) && token.AtEnd();
}

}  // namespace

bool CssBorderProperty(Streng& v) {
  if (WholeValue(v, {"0"})) return true;
  PtrVector<Streng> tokens;
  const Candidate candidates[] = {{BorderStyle, true}, {ColorAtStart, true}, {CssBorderWidthProperty, true}};
  // Three candidates of one use each: a fourth token finds no reader, so the open token limit does
  // not let more parts in.
  bool used[3] = {};
  return Tokens(v, tokens, INT32_MAX) && TakeTokens(tokens, candidates, 3, used);
}

bool CssBorderImageProperty(Streng& v) {
  PtrVector<Streng> tokens;
  // The numeric readers overlap, so order gives meaning: a number that slice and width both accept
  // counts as the slice, and the next such number as the width.
  const Candidate candidates[] = {{CssBackgroundImageProperty, true},
                                  {CssBorderImageSliceProperty, true},
                                  {CssBorderImageWidthProperty, true},
                                  {CssBorderImageOutsetProperty, true},
                                  {CssKeywordProperty<kCssKeywordListBorderImageRepeat>, true}};
  bool used[5] = {};
  return Tokens(v, tokens, INT32_MAX) && TakeTokens(tokens, candidates, 5, used);
}

bool CssBorderStyleProperty(Streng& v) {
  PtrVector<Streng> tokens;
  // The same reader may serve all of the one to four sides, hence once is false.
  const Candidate candidates[] = {{BorderStyle, false}};
  bool used[1] = {};
  return Tokens(v, tokens, 4) && TakeTokens(tokens, candidates, 1, used);
}

bool CssOutlineProperty(Streng& v) {
  if (WholeValue(v, {"0"})) return true;
  PtrVector<Streng> tokens;
  const Candidate candidates[] = {{CssOutlineStyleProperty, true}, {CssBorderWidthProperty, true}, {CssOutlineColorProperty, true}};
  bool used[3] = {};
  // The style is mandatory: colour and width without it are refused through used[0].
  return Tokens(v, tokens, 4) && TakeTokens(tokens, candidates, 3, used) && used[0];
}

bool CssTextDecorationProperty(Streng& v) {
  PtrVector<Streng> tokens;
  if (!SplitCssValue(v.Data(), tokens, 0)) return false;
  // The four parts may come in any order and each at most once; the line keywords are tried before
  // the style keywords.
  const Candidate candidates[] = {{CssKeywordProperty<kCssKeywordListTextDecorationLine>, true},
                                  {CssKeywordProperty<kCssKeywordListTextDecorationStyle>, true},
                                  {ColorToEnd, true},
                                  {CssTextDecorationThicknessProperty, true}};
  bool used[4] = {};
  return TakeTokens(tokens, candidates, 4, used);
}

bool CssAnimationProperty(Streng& v) {
  PtrVector<Streng> tokens;
  const Candidate candidates[] = {{CssAnimationToken, false}};
  bool used[1] = {};
  return Tokens(v, tokens, INT32_MAX) && TakeTokens(tokens, candidates, 1, used);
}

bool CssBackgroundProperty(Streng& v) {
  PtrVector<Streng> tokens;
  if (!SplitCssValue(v.Data(), tokens, 0)) return false;
  LayerFlags layer;
  for (int t = 0; t < tokens.count; ++t) {
    Streng& token = tokens.At(t);
    if (DropComma(token)) {
      // A comma on the last token would open a layer with nothing in it.
      if (t == tokens.count - 1) return false;
      bool accepted = token.Length() == 0 || BackgroundToken(token, layer);
      // The token that carried the comma still belongs to the old layer, so it is tested before
      // the flags are cleared. In "red, blue" both words can then set the colour flag.
      layer = LayerFlags();
      if (!accepted) return false;
    } else if (!BackgroundToken(token, layer)) {
      return false;
    }
  }
  return true;
}

bool CssTransitionProperty(Streng& v) {
  if (WholeValue(v, {"none"})) return true;
  PtrVector<Streng> tokens;
  if (!SplitCssValue(v.Data(), tokens, 0)) return false;
  bool timing = false, property = false;
  int times = 0;
  for (int t = 0; t < tokens.count; ++t) {
    Streng& token = tokens.At(t);
    bool closesLayer = DropComma(token);
    if (closesLayer && t == tokens.count - 1) return false;
    if (token.Length() > 0) {
      // The timing function goes first, since a word like "ease" could also pass as a property
      // name. In "opacity 1s ease 2s" the tokens become property, first time, timing and second
      // time.
      if (!timing && CssTransitionTimingFunctionProperty(token)) {
        timing = true;
      } else if (TimeFromStart(token)) {
        // A third time in one layer, or a time with bytes after it, fails at once and is not
        // retried as a property name.
        if (times == 2 || !token.AtEnd()) return false;
        ++times;
      } else {
        token.SeekAbsolute(0);
        if (property || !PropertyToken(token)) return false;
        property = true;
      }
    }
    if (closesLayer) {
      // The counts apply per layer, so the comma starts them afresh, also when its token was
      // empty.
      timing = property = false;
      times = 0;
    }
  }
  return true;
}
