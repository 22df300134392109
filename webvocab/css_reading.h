// Small cursor helpers shared by the CSS validators.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/streng.h"
#include "webvocab/css_values.h"

namespace css {

inline int32_t At(Streng& v) { return v.Tell(); }
// Puts the cursor back and fails.
inline bool Back(Streng& v, int32_t at) {
  v.SeekAbsolute(at);
  return false;
}
inline int Peek(Streng& v) { return v.AtEnd() ? -1 : v.ByteAtCursor(); }
inline int32_t Blanks(Streng& v) { return v.SkipSpaceA(); }
inline bool BlankOrEnd(Streng& v) { return v.AtEnd() || Blanks(v) > 0; }
inline bool EndAfterBlanks(Streng& v) {
  Blanks(v);
  return v.AtEnd();
}
// Blanks, then ")".
bool Close(Streng& v);
// Blanks, ",", blanks.
bool Comma(Streng& v);
// The whole value is one of the words.
bool WholeValue(Streng& v, std::initializer_list<const char*> words);
bool ColorToEnd(Streng& v);
// When the separator follows: blanks and the reader, which must then read. False only
// when it does not.
bool SeparatedTail(Streng& v, char separator, bool (*reader)(Streng&));
// Quoted strings, each followed by optional blanks; their number.
int StringRun(Streng& v);
// A byte that opens a number: a digit, '-' or '.'.
inline bool StartsNumeric(int c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }
// One keyword of the null-ended list that ends the value.
bool KeywordAtEnd(Streng& v, const char* const* keywords);
// Items separated by ',' with optional blanks around; the blanks after the last are taken.
bool CommaList(Streng& v, bool (*item)(Streng&));
// Up to max values, each followed by blanks or the end, through the end; at least one
// unless emptyAllowed.
bool BlankList(Streng& v, bool (*value)(Streng&), int max, bool emptyAllowed);
// One keyword of the list matched at the cursor, followed by blanks (all taken) or the end.
bool WordOf(Streng& v, const char* const* words);
// A stream over a copy of the bytes.
void Load(Streng& v, const char* data, int32_t length);

// Counts one function's nesting for as long as it lives.
class Nesting {
public:
  Nesting();
  ~Nesting();
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  bool TooDeep() const;
};

}  // namespace css
