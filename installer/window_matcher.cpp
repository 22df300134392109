// WindowMatcher: the AutoClose rules' class and title patterns.
#include "installer/window_matcher.h"

namespace {

// Decides whether a window fits a rule of two patterns. Matches fetches just the texts that a set
// pattern needs and leaves the decision to MatchesTexts. A rule with both patterns empty matches
// nothing, so it can never select every window.
constexpr int kClassNameUnits = 256;
constexpr int kTitleUnits = 32768;

// A star counts only as the first character: "*Note" fits "Untitled - Notepad", while "Note*" is
// compared as a whole text, star included.
bool PatternMatches(const String& pattern, const String& text) {
  if (pattern.CharAtW(0) == L'*') {
    String word = pattern.SubstrW(1, kMeasureLength);
    // "*" alone asks for nothing more than that the text exists.
    return word.LengthW() == 0 || text.ContainsW(word.TextW(), word.LengthW());
  }
  return text.EqualsW(pattern);
}

String ClassNameOf(HWND window) {
  String name;
  wchar_t* units = name.SetLengthExactW(kClassNameUnits);
  int n = GetClassNameW(window, units, kClassNameUnits);
  // The count leaves out the terminating null and is 0 on failure, so this cuts the buffer to the
  // real name or to nothing.
  name.SetLengthExactW(n > 0 ? n : 0);
  return name;
}

String TitleOf(HWND window) {
  String title;
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return title;
  // Leaves room for the terminating null: at most 32767 characters are read into 32768 units.
  if (length >= kTitleUnits) length = kTitleUnits - 1;
  wchar_t* units = title.SetLengthExactW(length + 1);
  int n = GetWindowTextW(window, units, length + 1);
  // The title may change between the two calls, so the length comes from what was really copied.
  title.SetLengthExactW(n > 0 ? n : 0);
  return title;
}

}  // namespace

bool WindowMatcher::MatchesTexts(const String& className, const String& title) const {
  if (classPattern_.LengthW() == 0 && titlePattern_.LengthW() == 0) return false;
  if (classPattern_.LengthW() > 0 && !PatternMatches(classPattern_, className)) return false;
  return titlePattern_.LengthW() == 0 || PatternMatches(titlePattern_, title);
}

bool WindowMatcher::Matches(HWND window) const {
  // Stops before any window text is fetched. MatchesTexts repeats the test because it can be
  // called on its own.
  if (classPattern_.LengthW() == 0 && titlePattern_.LengthW() == 0) return false;
  String className = classPattern_.LengthW() > 0 ? ClassNameOf(window) : String();
  String title = titlePattern_.LengthW() > 0 ? TitleOf(window) : String();
  return MatchesTexts(className, title);
}
