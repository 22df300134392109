// The shared cursor helpers of the CSS validators and the nesting count.
#include "webvocab/css_reading.h"

namespace css {

namespace {

// The worker thread may validate too, so each thread counts its own nesting.
thread_local int nesting_depth = 0;

}  // namespace

bool Close(Streng& v) {
  Blanks(v);
  return v.MatchCharA(')');
}

bool Comma(Streng& v) {
  Blanks(v);
  if (!v.MatchCharA(',')) return false;
  Blanks(v);
  return true;
}

// The compare is against the full contents, so the cursor position plays no part and does not
// move.
bool WholeValue(Streng& v, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (v.Data().EqualsA(word)) return true;
  }
  return false;
}

bool ColorToEnd(Streng& v) { return CssColor(v) && v.AtEnd(); }

// Blanks before the separator are not skipped here. Once the separator matches, the tail is no
// longer optional and a refusing reader does not put the cursor back.
bool SeparatedTail(Streng& v, char separator, bool (*reader)(Streng&)) {
  if (!v.MatchCharA(separator)) return true;
  Blanks(v);
  return reader(v);
}

int StringRun(Streng& v) {
  int strings = 0;
  while (CssString(v)) {
    ++strings;
    Blanks(v);
  }
  return strings;
}

bool KeywordAtEnd(Streng& v, const char* const* keywords) {
  for (; *keywords; ++keywords) {
    if (v.MatchAtEndA(*keywords)) return true;
  }
  return false;
}

bool CommaList(Streng& v, bool (*item)(Streng&)) {
  if (!item(v)) return false;
  for (;;) {
    Blanks(v);
    int32_t comma = At(v);
    if (!v.MatchCharA(',')) return true;
    Blanks(v);
    // A comma without an item after it is given back: in "10px , x" the cursor returns to the
    // comma at 5, so a caller that wants the end still refuses.
    if (!item(v)) {
      v.SeekAbsolute(comma);
      return true;
    }
  }
}

bool BlankList(Streng& v, bool (*value)(Streng&), int max, bool emptyAllowed) {
  int count = 0;
  while (!v.AtEnd()) {
    // With max 2, "a b c" fails at c because count is already 2.
    if (count == max || !value(v) || !BlankOrEnd(v)) return false;
    ++count;
  }
  return count > 0 || emptyAllowed;
}

bool WordOf(Streng& v, const char* const* words) {
  for (; *words; ++words) {
    if (v.MatchThenSpaceOrEndA(*words)) return true;
  }
  return false;
}

void Load(Streng& v, const char* data, int32_t length) {
  v.Clear();
  v.Write(data, length);
  v.SeekAbsolute(0);
}

Nesting::Nesting() { ++nesting_depth; }
Nesting::~Nesting() { --nesting_depth; }
// The constructor has already counted the asking function, so a depth equal to the limit still
// passes.
bool Nesting::TooDeep() const { return nesting_depth > kCssMaxNesting; }

}  // namespace css
