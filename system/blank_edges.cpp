// Blank (space, tab, CR, LF) edges of text, as the system layer's checks and trims see them.
#include "system/blank_edges.h"

#include "core/char_classes.h"

UnitRange NonBlankRangeW(const wchar_t* text, int n) {
  int start = 0;
  int end = n;
  while (start < end && IsSpace(text[start])) ++start;
  while (end > start && IsSpace(text[end - 1])) --end;
  return {start, end};
}

void TrimBlanksW(String& text) {
  UnitRange range = NonBlankRangeW(text.TextW(), text.LengthW());
  if (range.Count() == text.LengthW()) return;
  text.KeepRangeW(range.start, range.Count());
}

void TrimLeadingBlanksW(String& text) {
  int start = 0;
  while (start < text.LengthW() && IsSpace(text.CharAtW(start))) ++start;
  if (start > 0) text.RemoveFirstW(start);
}
