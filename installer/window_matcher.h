// The window test of an AutoClose rule: class and title patterns against a top-level window.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// Two UTF-16 patterns, each either empty (not tested), "*" and a word (the text contains
// the word) or a whole text (the text equals it); case counts.
class WindowMatcher {
public:
  WindowMatcher(const String& classPattern, const String& titlePattern)
      : classPattern_(classPattern), titlePattern_(titlePattern) {}

  // True when at least one pattern is set and every set one matches the window's class
  // name (at most 255 characters) and title.
  bool Matches(HWND window) const;
  // The same rule over the two texts.
  bool MatchesTexts(const String& className, const String& title) const;

private:
  String classPattern_;
  String titlePattern_;
};
