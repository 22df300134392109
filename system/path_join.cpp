// Joining paths, making them absolute, and the system's canonical, short and long forms.
#include "system/paths.h"

#include <algorithm>

#include "core/char_classes.h"
#include "core/code_pages.h"
#include "system/path_units.h"
#include "system/shell_library.h"

using namespace path_units;

namespace {

// Joins paths, resolves them against a base folder and asks the system for other forms of a path.
// The joins go through AppendPathText, which decides the backslash between two pieces; the 8-bit
// side first brings both to one encoding when only one carries the UTF-8 bar. MakeAbsolutePathW
// lets BaseFolder use up leading "..\" steps, then builds its result from what is left of both
// texts. It and CanonicalizePathW replace the path only once the new text is complete, so false
// leaves the path as it was.
constexpr int kCanonicalUnits = 32000;

bool StartsWithUpStep(const String& path) { return StrEqualNW(path.TextW(), L"..\\", 3); }

bool HasDrivePrefixW(const String& text) { return IsAsciiLetter(text.CharAtW(0)) && text.CharAtW(1) == L':'; }

// The base's folders as "..\" steps see them. A drive or '\' root is a floor the steps
// are lost on; a network base stops at its server, a relative base at its first folder,
// and the steps left over stay in the path.
class BaseFolder {
public:
  // Sets the shortest length the text may be cut to: 3 for "C:\a", 2 for "C:a", 5 for
  // "\\srv\share" (the length of "\\srv") and 1 for "a\b". Trailing backslashes beyond that length
  // go first, so that a GoUp takes off a folder and not an empty piece.
  explicit BaseFolder(const String& base) : text_(base) {
    bool network = StrEqualNW(text_.TextW(), L"\\\\", 2);
    if (network) {
      floor_ = FirstSlashFrom(2);
      stopsAtFloor_ = true;
    } else if (HasDrivePrefixW(text_)) {
      floor_ = text_.CharAtW(2) == L'\\' ? 3 : 2;
    } else if (text_.CharAtW(0) == L'\\') {
      floor_ = 1;
    } else {
      floor_ = FirstSlashFrom(0);
      stopsAtFloor_ = true;
    }
    while (text_.LengthW() > floor_ && StrLastCharW(text_.TextW()) == L'\\') text_.RemoveLastW(1);
  }

  // False when the steps must stop here and stay in the path.
  bool GoUp() {
    int n = text_.LengthW();
    if (n <= floor_) return !stopsAtFloor_;
    int slash = n - 1;
    while (slash >= 0 && text_.CharAtW(slash) != L'\\') --slash;
    // The cut drops the backslash as well, but never goes below the floor: "C:\a" has its last one
    // at 2 and is kept to 3 units, "C:\". Without a backslash, as in "C:a", slash ends at -1 and
    // the floor decides again.
    text_.KeepRangeW(0, std::max(slash, floor_));
    return true;
  }

  const String& Text() const { return text_; }

private:
  int FirstSlashFrom(int start) const {
    for (int i = start; i < text_.LengthW(); ++i) {
      if (text_.CharAtW(i) == L'\\') return i;
    }
    return text_.LengthW();
  }

  String text_;
  int floor_ = 0;
  bool stopsAtFloor_ = false;
};

void AppendSeparatorUnlessThere(String& path) {
  if (StrLastCharW(path.TextW()) != L'\\') path.AppendCharW(L'\\');
}

// The system call gives 0 on failure and the needed length when the buffer is too small. Both hand
// the text back unchanged, so a caller can't tell them from a path that already has the wanted
// form.
String SystemPathForm(const wchar_t* text, DWORD(WINAPI* convert)(const wchar_t*, wchar_t*, DWORD)) {
  int n = StrLenW(text);
  if (n == 0) return String();
  DWORD size = static_cast<DWORD>(std::max(MAX_PATH, 2 * n));
  String result;
  wchar_t* buffer = result.SetLengthExactW(static_cast<int>(size));
  DWORD got = convert(text, buffer, size);
  if (got == 0 || got >= size) return String(text);
  result.KeepRangeW(0, static_cast<int>(got));
  return result;
}

// The separator rule of both forms, on the path's text from start on (after the bar of
// 8-bit path text): a name starting with '\' replaces one trailing '\'; none is added
// after ':' or '\' or to an empty text.
template <class Char>
void AppendPathText(String& path, int start, const Char* name) {
  int n = Count(path, Char());
  Char last = n > start ? Text(path, Char())[n - 1] : Char(0);
  if (name[0] == '\\') {
    if (last == '\\') Keep(path, 0, n - 1, Char());
  } else if (n > start && last != ':' && last != '\\') {
    AppendUnit(path, Char('\\'));
  }
  AppendUnits(path, name, Measure(name));
}

template <class Char>
String JoinPathText(const String& a, const String& b, void (*append)(String&, const Char*)) {
  if (a.Length() == 0) return b;
  if (b.Length() == 0) return a;
  String joined(a);
  append(joined, Text(b, Char()));
  return joined;
}

}  // namespace

void AppendPathW(String& path, const wchar_t* name) {
  if (StrIsEmptyW(name)) return;
  AppendPathText(path, 0, name);
}

void AppendPathA(String& path, const char* name) {
  if (name == nullptr) return;
  bool nameBar = name[0] == '|';
  const char* nameText = name + (nameBar ? 1 : 0);
  if (*nameText == 0) return;
  bool pathBar = path.Length() > 0 && path.CharAtA(0) == '|';
  // Declared at this level because nameText may point into it until the final append.
  String converted;
  // Text behind a bar is UTF-8 throughout, so the side without one is converted from the ANSI code
  // page before the two meet. If that fails, the path stays as it was.
  if (nameBar && !pathBar) {
    if (!CodePageStringToUtf8(path, converted, kAnsiCodePage)) return;
    converted.PrependA("|");
    path.Take(converted);
  } else if (pathBar && !nameBar) {
    if (!CodePageTextToUtf8(nameText, kMeasureLength, converted, kAnsiCodePage)) return;
    nameText = converted.TextA();
  }
  AppendPathText(path, (pathBar || nameBar) ? 1 : 0, nameText);
}

String JoinPathW(const String& a, const String& b) { return JoinPathText<wchar_t>(a, b, AppendPathW); }

String JoinPathA(const String& a, const String& b) { return JoinPathText<char>(a, b, AppendPathA); }

String JoinPath3W(const String& a, const String& b, const String& c) { return JoinPathW(a, JoinPathW(b, c)); }

// False also means that no base is needed: a path starting with "\\" or "C:\" is left alone. Only
// ".." followed by a backslash counts as a step, so a bare ".." is appended like a name.
bool MakeAbsolutePathW(String& path, const wchar_t* base, int options) {
  String rest(path);
  rest.TrimSpaceW();
  String baseText(base);
  baseText.TrimStartSpaceW();
  if (rest.Length() == 0 || baseText.Length() == 0) return false;
  if (!(options & kAbsoluteAllowRelativeBase) && baseText.CharAtW(0) != L'\\' && !IsAbsolutePathW(baseText.TextW())) {
    return false;
  }
  if (StrEqualNW(rest.TextW(), L"\\\\", 2)) return false;
  BaseFolder folder(baseText);
  while (StartsWithUpStep(rest) && folder.GoUp()) rest.RemoveFirstW(3);
  const String& from = folder.Text();
  String result;
  if (rest.CharAtW(0) == L'\\') {
    // A path starting with '\' keeps nothing of the base but its drive, so a base without one
    // can't complete it.
    if (!HasDrivePrefixW(from)) return false;
    result.AssignW(from.TextW(), 2);
    result.Append(rest);
  } else if (rest.CharAtW(1) != L':') {
    result = from;
    AppendSeparatorUnlessThere(result);
    result.Append(rest);
  } else if (rest.CharAtW(2) != L'\\') {
    // The path's drive goes with the base's folders: "D:x" on "C:\a" gives "D:" + "\a" + "\" +
    // "x".
    result.AssignW(rest.TextW(), 2);
    result.AppendW(from.TextW() + std::min(2, from.LengthW()));
    AppendSeparatorUnlessThere(result);
    result.AppendW(rest.TextW() + 2);
  } else {
    return false;
  }
  path.Take(result);
  return true;
}

// True only when the text changed; a failed call and an already canonical path both give false.
bool CanonicalizePathW(String& path) {
  String canonical;
  wchar_t* buffer = canonical.SetLengthExactW(kCanonicalUnits);
  buffer[0] = 0;
  if (!ShellPathCanonicalizeW(buffer, path.TextW())) return false;
  canonical.FixLengthW();
  if (StrEqualW(canonical.TextW(), path.TextW())) return false;
  path.Take(canonical);
  return true;
}

String GetShortPathW(const wchar_t* text) { return SystemPathForm(text, GetShortPathNameW); }

String GetShortPathA(const char* text) {
  String wide;
  // Code page 0 reads text without a bar as ANSI. The answer follows its own content: a short path
  // that isn't pure ASCII comes back as UTF-8 with a bar, even if the input had none.
  NarrowPathToWide(String(text ? text : ""), wide, 0);
  String narrow;
  ToNarrowPath(GetShortPathW(wide.TextW()), narrow, kNarrowPathAsciiOnly);
  return narrow;
}

String GetLongPathW(const wchar_t* text) { return SystemPathForm(text, GetLongPathNameW); }
