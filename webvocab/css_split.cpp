// SplitCssValue: a value cut at its top-level blanks and commas.
#include "webvocab/css_values.h"

#include "core/char_classes.h"
#include "webvocab/css_reading.h"

namespace {

// Cuts a CSS value at the blanks and commas that lie outside quotes and parentheses. SplitCssValue
// steps from part to part and shares one SplitState among its PartEnd calls. PartEnd stops short
// of the end only with no quote open and depth zero, so a quote or parenthesis left open in the
// scanned text still shows in the state after the loop.
struct SplitState {
  bool doubleQuoted = false;
  bool singleQuoted = false;
  int depth = 0;
};

// From i, the end of one part: after its ending comma or after its run of blanks.
int32_t PartEnd(const char* d, int32_t n, int32_t i, SplitState& s) {
  for (; i < n; ++i) {
    char c = d[i];
    if (c == '"') {
      s.doubleQuoted = !s.doubleQuoted;
    } else if (s.doubleQuoted) {
    } else if (c == '\'') {
      s.singleQuoted = !s.singleQuoted;
    } else if (s.singleQuoted) {
    } else if (c == '(') {
      ++s.depth;
    } else if (c == ')') {
      if (s.depth > 0) --s.depth;
    } else if (s.depth == 0 && c == ',') {
      return i + 1;
    } else if (s.depth == 0 && IsSpace(c)) {
      while (i < n && IsSpace(d[i])) ++i;
      return i;
    }
  }
  return n;
}

int32_t SkipBlanks(const char* d, int32_t n, int32_t i) {
  while (i < n && IsSpace(d[i])) ++i;
  return i;
}

}  // namespace

bool SplitCssValue(const String& text, PtrVector<Streng>& parts, uint32_t flags) {
  parts.Clear();
  const char* d = text.Data();
  int32_t n = text.Length();
  SplitState state;
  for (int32_t i = SkipBlanks(d, n, 0); i < n; i = SkipBlanks(d, n, i)) {
    int32_t from = i;
    i = PartEnd(d, n, i, state);
    // The comma may close this part or follow its blanks. With the flag, "a b, c" gives "a" and
    // "b, c"; without it, "a", "b," and "c".
    if ((flags & kCssSplitCommaTail) && (d[i - 1] == ',' || (SkipBlanks(d, n, i) < n && d[SkipBlanks(d, n, i)] == ','))) {
      i = n;
    }
    String part(d + from, i - from);
    part.TrimSpaceA();
    if (part.Length() > 0) css::Load(*parts.AddOwned(new Streng()), part.Data(), part.Length());
  }
  return parts.count > 0 && !state.doubleQuoted && !state.singleQuoted && state.depth == 0;
}
