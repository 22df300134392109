// Blank (space, tab, CR, LF) edges of text, as the system layer's checks and trims see them.
#include "system/blank_edges.h"

void TrimBlanksW(String& text) {
  UnitRange range = NonBlankRange(text.TextW(), text.LengthW());
  if (range.Count() == text.LengthW()) return;
  text.KeepRangeW(range.start, range.Count());
}

void TrimLeadingBlanksW(String& text) {
  int start = 0;
  while (start < text.LengthW() && IsSpace(text.CharAtW(start))) ++start;
  if (start > 0) text.RemoveFirstW(start);
}
