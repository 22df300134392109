// Joining paths, making them absolute, and the system's canonical, short and long forms.
#include "system/paths.h"

#include <shlwapi.h>

#include <algorithm>

#include "core/char_classes.h"
#include "system/blank_edges.h"

namespace {

constexpr int kCanonicalUnits = 32000;

bool StartsWithUpStep(const String& path) { return StrEqualNW(path.TextW(), L"..\\", 3); }

bool HasDrivePrefixW(const String& text) { return IsAsciiLetter(text.CharAtW(0)) && text.CharAtW(1) == L':'; }

// The base's folders as "..\" steps see them. A drive or '\' root is a floor the steps
// are lost on; a network base stops at its server, a relative base at its first folder,
// and the steps left over stay in the path.
class BaseFolder {
public:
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

}  // namespace

void AppendPathW(String& path, const wchar_t* name) {
  if (StrIsEmptyW(name)) return;
  wchar_t last = StrLastCharW(path.TextW());
  if (name[0] == L'\\') {
    if (last == L'\\') path.RemoveLastW(1);
  } else if (path.Length() > 0 && last != L':' && last != L'\\') {
    path.AppendCharW(L'\\');
  }
  path.AppendW(name);
}

String JoinPathW(const String& a, const String& b) {
  if (a.Length() == 0) return b;
  if (b.Length() == 0) return a;
  String joined(a);
  AppendPathW(joined, b.TextW());
  return joined;
}

String JoinPath3W(const String& a, const String& b, const String& c) { return JoinPathW(a, JoinPathW(b, c)); }

bool MakeAbsolutePathW(String& path, const wchar_t* base, int options) {
  String rest(path);
  TrimBlanksW(rest);
  String baseText(base);
  TrimLeadingBlanksW(baseText);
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
    if (!HasDrivePrefixW(from)) return false;
    result.AssignW(from.TextW(), 2);
    result.Append(rest);
  } else if (rest.CharAtW(1) != L':') {
    result = from;
    AppendSeparatorUnlessThere(result);
    result.Append(rest);
  } else if (rest.CharAtW(2) != L'\\') {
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

bool CanonicalizePathW(String& path) {
  String canonical;
  wchar_t* buffer = canonical.SetLengthExactW(kCanonicalUnits);
  buffer[0] = 0;
  if (!PathCanonicalizeW(buffer, path.TextW())) return false;
  canonical.FixLengthW();
  if (StrEqualW(canonical.TextW(), path.TextW())) return false;
  path.Take(canonical);
  return true;
}

String GetShortPathW(const wchar_t* text) { return SystemPathForm(text, GetShortPathNameW); }

String GetLongPathW(const wchar_t* text) { return SystemPathForm(text, GetLongPathNameW); }
