// Blank (space, tab, CR, LF) edges of text, as the system layer's checks and trims see them.
#pragma once
#include "core/char_classes.h"
#include "core/string_buffer.h"

// The range of units left after skipping blanks at both ends of n units.
struct UnitRange {
  int start;
  int end;  // one past the last unit kept
  int Count() const { return end - start; }
};

template <class Char>
UnitRange NonBlankRange(const Char* text, int n) {
  int start = 0;
  int end = n;
  while (start < end && IsSpace(text[start])) ++start;
  while (end > start && IsSpace(text[end - 1])) --end;
  return {start, end};
}

// Keeps only the non-blank middle of a UTF-16 String.
void TrimBlanksW(String& text);
// Removes leading blanks only.
void TrimLeadingBlanksW(String& text);
