// The one rule for names joined below a folder, the full form of a path, containment and reparse points on a path.
#include "system/file_names.h"

#include <initializer_list>

namespace {

constexpr wchar_t kRefusedInNames[] = L"\\/:*?\"<>|;";

bool IsSeparator(wchar_t c, bool slashToo) { return c == L'\\' || (slashToo && c == L'/'); }

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c; }

bool SameAsciiNoCase(const wchar_t* name, int units, const wchar_t* word) {
  for (int i = 0; i < units; ++i) {
    if (word[i] == 0 || UpperAscii(name[i]) != word[i]) return false;
  }
  return word[units] == 0;
}

// Windows also opens COM and LPT ports under the superscript digits one to three.
bool IsPortDigit(wchar_t c) { return (c >= L'1' && c <= L'9') || c == 0xB9 || c == 0xB2 || c == 0xB3; }

bool IsRefusedUnit(wchar_t c) {
  if (c < 0x20) return true;
  for (const wchar_t* r = kRefusedInNames; *r; ++r) {
    if (*r == c) return true;
  }
  return false;
}

bool IsDotStep(const wchar_t* name, int units) { return units == 1 && name[0] == L'.'; }
bool IsUpStep(const wchar_t* name, int units) { return units == 2 && name[0] == L'.' && name[1] == L'.'; }

// The units of the root that HasPlainNamesW leaves aside: "X:" with its '\', a leading '\',
// or "\\" (the server and share that follow are checked as names).
int RootUnits(const String& path) {
  const int n = path.LengthW();
  const wchar_t* t = path.TextW();
  if (n >= 2 && t[1] == L':') return n >= 3 && IsSeparator(t[2], true) ? 3 : 2;
  if (n >= 2 && IsSeparator(t[0], true) && IsSeparator(t[1], true)) return 2;
  if (n >= 1 && IsSeparator(t[0], true)) return 1;
  return 0;
}

DWORD AttributesOf(const String& path) { return GetFileAttributesW(path.TextW()); }

}  // namespace

bool IsDosDeviceNameW(const wchar_t* name, int units) {
  int base = 0;
  while (base < units && name[base] != L'.') ++base;
  while (base > 0 && name[base - 1] == L' ') --base;
  if (base == 3) {
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"}) {
      if (SameAsciiNoCase(name, 3, device)) return true;
    }
    return false;
  }
  if (base == 4 && IsPortDigit(name[3])) return SameAsciiNoCase(name, 3, L"COM") || SameAsciiNoCase(name, 3, L"LPT");
  return SameAsciiNoCase(name, base, L"CONIN$") || SameAsciiNoCase(name, base, L"CONOUT$");
}

bool IsPlainNameW(const wchar_t* name, int units) {
  if (units <= 0 || name[0] == L' ') return false;
  // A name made only of dots and blanks ends in one of them too.
  wchar_t last = name[units - 1];
  if (last == L'.' || last == L' ') return false;
  for (int i = 0; i < units; ++i) {
    if (IsRefusedUnit(name[i])) return false;
  }
  return !IsDosDeviceNameW(name, units);
}

bool IsPlainRelativePathW(const String& path, int options) {
  const wchar_t* text = path.TextW();
  int n = path.LengthW();
  if (n == 0) return (options & kNamesEmptyAllowed) != 0;
  const bool slashToo = (options & kNamesSlashSeparates) != 0;
  if ((options & kNamesClosingSeparator) && !(options & kNamesOneName) && n > 1 && text[n - 1] == L'\\') --n;
  int start = 0;
  for (int i = 0; i <= n; ++i) {
    if (i < n && !IsSeparator(text[i], slashToo)) continue;
    if ((options & kNamesOneName) && i < n) return false;
    if (!IsPlainNameW(text + start, i - start)) return false;
    start = i + 1;
  }
  return true;
}

bool HasPlainNamesW(const String& path, bool stayBelow) {
  const wchar_t* text = path.TextW();
  const int n = path.LengthW();
  const int root = RootUnits(path);
  // A path that starts with a variable is placed by what the variable holds.
  const bool relative = root == 0 && !(n > 0 && text[0] == L'%');
  int depth = 0;
  int start = root;
  for (int i = root; i <= n; ++i) {
    if (i < n && !IsSeparator(text[i], true)) continue;
    const wchar_t* name = text + start;
    const int units = i - start;
    start = i + 1;
    if (units == 0 || IsDotStep(name, units)) continue;
    if (IsUpStep(name, units)) {
      if (--depth < 0 && stayBelow && relative) return false;
      continue;
    }
    if (!IsPlainNameW(name, units)) return false;
    ++depth;
  }
  return true;
}

bool GetFullPathFormW(const String& path, String& out) {
  out.SetEmpty();
  if (path.LengthW() == 0) return false;
  DWORD size = MAX_PATH;
  // The needed size comes back when the buffer is too small; the path may change between
  // the calls, so the retries are bounded.
  for (int round = 0; round < 4; ++round) {
    wchar_t* buffer = out.SetLengthExactW(int(size));
    DWORD n = GetFullPathNameW(path.TextW(), size, buffer, nullptr);
    if (n == 0 || n > 0x7FFF) break;
    if (n < size) {
      out.SetLengthExactW(int(n));
      return true;
    }
    size = n + 1;
  }
  out.SetEmpty();
  return false;
}

bool LiesInsideW(const String& base, const String& target) {
  String outer, inner;
  if (!GetFullPathFormW(base, outer) || !GetFullPathFormW(target, inner)) return false;
  if (outer.LengthW() > 3) outer.RemoveTrailingCharW(L'\\');
  if (inner.LengthW() > 3) inner.RemoveTrailingCharW(L'\\');
  if (inner.EqualsNoCaseW(outer)) return true;
  outer.EnsureTrailingCharW(L'\\');
  return inner.StartsWithNoCaseW(outer);
}

bool CrossesReparsePointW(const String& path) {
  String full;
  if (!GetFullPathFormW(path, full)) return false;
  const int n = full.LengthW();
  // The root itself (a drive or a share) is not the user's to replace.
  int i = RootUnits(full);
  if (i == 2 && full.StartsWithW(L"\\\\")) {
    for (int separators = 0; i < n && separators < 2; ++i) separators += full.CharAtW(i) == L'\\';
  }
  for (; i <= n; ++i) {
    if (i < n && full.CharAtW(i) != L'\\') continue;
    String step = full.SubstrW(0, i);
    if (step.LengthW() == 0 || step.EndsWithCharW(L'\\')) continue;
    DWORD attributes = AttributesOf(step);
    // Nothing further down exists once a step does not.
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  }
  return false;
}
