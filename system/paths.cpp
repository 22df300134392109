// Text operations on file paths: checks, pieces and extensions.
#include "system/paths.h"

#include "core/char_classes.h"
#include "system/path_units.h"

using namespace path_units;

namespace {

// Indexed by options & 3 (bit 0x1 allows '*', bit 0x2 allows '?').
const wchar_t* const kFileNameChars[4] = {L"\\/\"<>|:;\r\n*?", L"\\/\"<>|:;\r\n?", L"\\/\"<>|:;\r\n*",
                                          L"\\/\"<>|:;\r\n"};
// The sets for whole paths leave out '\' and ':', since IsValidPathT checks where those stand.
const wchar_t* const kPathCharsW[4] = {L"/\"<>|;*?", L"/\"<>|;?", L"/\"<>|;*", L"/\"<>|;"};
const char* const kPathCharsA[4] = {"/\"<>|;*?", "/\"<>|;?", "/\"<>|;*", "/\"<>|;"};

const wchar_t* PathChars(int options, wchar_t) { return kPathCharsW[options & 3]; }
const char* PathChars(int options, char) { return kPathCharsA[options & 3]; }

template <class Char>
bool HasDrivePrefix(const Char* text) {
  return IsAsciiLetter(text[0]) && text[1] == ':';
}

// 1 when an 8-bit text starts with the UTF-8 bar, else 0.
template <class Char>
int BarLength(const Char* text, bool narrow) {
  return narrow && text[0] == '|' ? 1 : 0;
}

template <class Char>
int LastIndexOf(const Char* text, int n, Char c) {
  for (int i = n - 1; i >= 0; --i) {
    if (text[i] == c) return i;
  }
  return -1;
}

template <class Char>
int FirstIndexOf(const Char* text, int n, Char c) {
  for (int i = 0; i < n; ++i) {
    if (text[i] == c) return i;
  }
  return -1;
}

template <class Char>
bool HasAnyOf(const Char* text, int n, const Char* set) {
  for (int i = 0; i < n; ++i) {
    for (const Char* s = set; *s; ++s) {
      if (text[i] == *s) return true;
    }
  }
  return false;
}

// Needs a root as well as a drive: "C:\x" and "\\srv" pass, "C:x" and "\x" don't. Blanks are
// skipped before the bar is looked for, not after it.
template <class Char>
bool IsAbsolute(const Char* text, bool narrow) {
  while (IsSpace(*text)) ++text;
  text += BarLength(text, narrow);
  if (text[0] == '\\' && text[1] == '\\') return true;
  return HasDrivePrefix(text) && text[2] == '\\';
}

// The checks on a private copy: blanks, quotes, the bar and slashes settled first.
template <class Char>
bool IsValidPathT(const String& path, int options, bool narrow) {
  String trimmed(path);
  if (options & kPathTrimBlanks) TrimBlanks(trimmed, Char());
  const Char* text = Text(trimmed, Char());
  int n = Count(trimmed, Char());
  // Blanks at the ends are refused unless kPathTrimBlanks removed them above; a path of nothing
  // but blanks fails either way.
  if (n == 0 || IsSpace(text[0]) || IsSpace(text[n - 1])) return false;
  bool slashes = narrow && (options & kPathSlashIsSeparator);
  String copy;
  for (int i = 0; i < n; ++i) {
    Char c = text[i];
    if (slashes && c == '/') c = '\\';
    // Quotes are left out of the copy, so a quoted path is judged by the text inside them and
    // positions below count without them.
    if (c != '"') AppendUnit(copy, c);
  }
  Char last = text[n - 1];
  if (slashes && last == '/') last = '\\';
  if (!(options & kPathAllowTrailingSeparator) && last == '\\') return false;
  const Char* p = Text(copy, Char());
  int count = Count(copy, Char());
  if (BarLength(p, narrow)) {
    if (options & kPathRefuseUtf8Bar) return false;
    ++p;
    --count;
  }
  // p is already past the bar, hence narrow is false here: a second '|' must not be skipped too.
  if ((options & kPathMustBeAbsolute) && !IsAbsolute(p, false)) return false;
  int colonAt = -1;
  // The one colon allowed is that of a drive, at index 1 after a letter. Its place is remembered
  // so that the loop below can refuse every other colon.
  if (count >= 2 && p[1] == ':') {
    if (!IsAsciiLetter(p[0])) return false;
    colonAt = 1;
  }
  for (int i = 0; i < count; ++i) {
    if (i == colonAt) continue;
    if (p[i] == ':') return false;
    // A doubled backslash may only open the path: "\\srv\share" passes with its pair at 0 and 1,
    // while "C:\\x" and "a\\b" fail.
    if (i > 0 && p[i] == '\\' && p[i - 1] == '\\' && !(i == 1 && colonAt < 0)) return false;
  }
  return !HasAnyOf(p, count, PathChars(options, Char()));
}

// A colon counts only when there is no backslash: "C:\a" gives 3 and "C:a" gives 2. With neither
// the result is 0, and a leading bar then belongs to the name.
template <class Char>
int FileNameOffset(const Char* text) {
  int n = Measure(text);
  int slash = LastIndexOf(text, n, Char('\\'));
  if (slash >= 0) return slash + 1;
  int colon = FirstIndexOf(text, n, Char(':'));
  return colon >= 0 ? colon + 1 : 0;
}

// The search ends at the first ';' outside quotes, so only the first entry of a list counts:
// "a\b;c\d" has its limit at 3 and gives 1. The colon is again the fallback, and -1 means no
// separator.
template <class Char>
int LastSeparator(const String& path) {
  const Char* text = Text(path, Char());
  int n = Count(path, Char());
  int limit = n;
  bool quoted = false;
  for (int i = 0; i < n; ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ';' && !quoted) {
      limit = i;
      break;
    }
  }
  int slash = LastIndexOf(text, limit, Char('\\'));
  return slash >= 0 ? slash : FirstIndexOf(text, limit, Char(':'));
}

// The separator is dropped unless it belongs to a drive: "C:\a\b" gives "C:\a", but "C:\b" gives
// "C:\" and "C:b" gives "C:". For "\x" nothing is left before the separator, so the result is
// empty.
template <class Char>
String Directory(const String& path, bool narrow) {
  int pos = LastSeparator<Char>(path);
  if (pos < 0) return String();
  const Char* text = Text(path, Char());
  int bar = BarLength(text, narrow);
  bool driveRoot = pos == bar + 2 && text[bar + 1] == ':';
  int end = (text[pos] == ':' || driveRoot) ? pos + 1 : pos;
  return end > bar ? Range(text, 0, end) : String();
}

// Unlike Directory this keeps the separator: "C:\a\b" becomes "C:\a\". False when there is no
// separator or nothing follows it; the path is then unchanged.
template <class Char>
bool StripFileNameT(String& path) {
  int pos = LastSeparator<Char>(path);
  int n = Count(path, Char());
  if (pos < 0 || pos == n - 1) return false;
  Keep(path, 0, pos + 1, Char());
  return true;
}

// The text must not lie inside folder or name, because folder is assigned before the name is read
// from it. Without a backslash or drive the whole text, bar included, is the name.
template <class Char>
bool SplitPathT(const Char* text, String& folder, String& name, bool narrow) {
  int n = Measure(text);
  int bar = BarLength(text, narrow);
  String barText;
  if (bar) AppendUnit(barText, Char('|'));
  int slash = LastIndexOf(text, n, Char('\\'));
  int folderEnd = slash >= 0 ? slash + 1 : (HasDrivePrefix(text + bar) ? bar + 2 : 0);
  if (folderEnd == 0) {
    folder.Free();
    name = Range(text, 0, n);
    return n > 0;
  }
  folder = Range(text, 0, folderEnd);
  // Each half needs its own bar to be readable alone: "|C:\a\b" splits into "|C:\a\" and "|b".
  name = barText;
  AppendUnits(name, text + folderEnd, n - folderEnd);
  return true;
}

// A letter found is returned in upper case, the fallback exactly as given.
template <class Char>
Char DriveLetter(const Char* text, Char fallback, bool narrow) {
  text += BarLength(text, narrow);
  return HasDrivePrefix(text) ? static_cast<Char>(ToUpperAscii(text[0])) : fallback;
}

}  // namespace

const wchar_t* InvalidFileNameCharsW(int options) { return kFileNameChars[options & 3]; }
const wchar_t* InvalidPathCharsW(int options) { return kPathCharsW[options & 3]; }
const char* InvalidPathCharsA(int options) { return kPathCharsA[options & 3]; }

bool IsValidPathW(const String& path, int options) { return IsValidPathT<wchar_t>(path, options, false); }
bool IsValidPathA(const String& path, int options) { return IsValidPathT<char>(path, options, true); }

// The name is not trimmed: kPathTrimBlanks only lifts the refusal of blanks at its ends.
bool IsValidFileNameW(const wchar_t* name, int options) {
  int n = StrLenW(name);
  if (n == 0) return false;
  if (!(options & kPathTrimBlanks) && (IsSpace(name[0]) || IsSpace(name[n - 1]))) return false;
  return !HasAnyOf(name, n, InvalidFileNameCharsW(options));
}

bool IsAbsolutePathW(const wchar_t* text) { return text && IsAbsolute(text, false); }
bool IsAbsolutePathA(const char* text) { return text && IsAbsolute(text, true); }

// Not the opposite of IsAbsolutePathW: "C:x" and "\x" are neither relative nor absolute, and both
// functions give false for them.
bool IsRelativePathW(const wchar_t* text) {
  if (text == nullptr) return false;
  while (IsSpace(*text)) ++text;
  return *text != 0 && !HasDrivePrefix(text) && *text != L'\\';
}

int GetFileNameOffsetW(const wchar_t* text) { return text ? FileNameOffset(text) : 0; }
int GetFileNameOffsetA(const char* text) { return text ? FileNameOffset(text) : 0; }

String GetFileNameW(const wchar_t* text) { return String(text ? text + FileNameOffset(text) : L""); }

String GetFileNameA(const char* text) {
  if (text == nullptr) return String();
  int offset = FileNameOffset(text);
  String name(text + offset);
  // The offset has skipped the bar together with the folder, so it is put back to keep the name
  // marked as UTF-8. At offset 0 the name still has it.
  if (offset > 0 && text[0] == '|') name.PrependA("|");
  return name;
}

int FindLastSeparatorW(const String& text) { return LastSeparator<wchar_t>(text); }
int FindLastSeparatorA(const String& text) { return LastSeparator<char>(text); }

String GetDirectoryW(const String& text) { return Directory<wchar_t>(text, false); }
String GetDirectoryA(const String& text) { return Directory<char>(text, true); }

// Moves the folder out and leaves the rest in path: "C:\a\b" gives "C:\a" and leaves "b", while
// "C:\b" gives "C:\" with its root. A separator at 0 or none gives an empty result and an
// untouched path. The folder is copied before RemoveFirstW because text points into path.
String SplitFolderW(String& path) {
  int pos = FindLastSeparatorW(path);
  if (pos <= 0) return String();
  const wchar_t* text = path.TextW();
  int end = (text[pos] == L'\\' && text[pos - 1] != L':') ? pos : pos + 1;
  String folder = Range(text, 0, end);
  path.RemoveFirstW(pos + 1);
  return folder;
}

String SplitOffFileNameW(String& path) {
  int offset = GetFileNameOffsetW(path.TextW());
  String name(path.TextW() + offset);
  path.KeepRangeW(0, offset);
  int n = path.LengthW();
  // The length test keeps the backslash of "C:\", which is 3 units long; a short folder such as
  // "a\" keeps its own for the same reason.
  if (n > 3 && path.CharAtW(n - 1) == L'\\') path.RemoveLastW(1);
  return name;
}

bool SplitPathW(const wchar_t* text, String& folder, String& name) {
  return SplitPathT(text ? text : L"", folder, name, false);
}

bool SplitPathA(const char* text, String& folder, String& name) {
  if (text == nullptr) {
    folder.Free();
    name.Free();
    return false;
  }
  return SplitPathT(text, folder, name, true);
}

bool StripFileNameW(String& path) { return StripFileNameT<wchar_t>(path); }
bool StripFileNameA(String& path) { return StripFileNameT<char>(path); }

void StripFolderW(String& path) { path.RemoveFirstW(GetFileNameOffsetW(path.TextW())); }

// A dot inside a folder name doesn't count: in "a.b\c" the dot at 1 lies before the backslash at
// 3, giving -1. A leading dot does count, so ".x" gives 0.
int FindExtensionDotW(const wchar_t* text) {
  if (text == nullptr) return -1;
  int n = StrLenW(text);
  int dot = LastIndexOf(text, n, L'.');
  return dot > LastIndexOf(text, n, L'\\') ? dot : -1;
}

// Only the last extension is split off, without its dot: "a.tar.gz" gives "a.tar" and "gz". True
// means the text wasn't blank, not that an extension was found. The text must not lie inside base
// or extension, which are changed before it is last read.
bool SplitExtensionW(const wchar_t* text, String& base, String& extension) {
  base = String(text ? text : L"");
  extension.Free();
  if (StrIsBlankW(text)) return false;
  int dot = FindExtensionDotW(text);
  if (dot < 0) return true;
  extension = String(text + dot + 1);
  base.KeepRangeW(0, dot);
  return true;
}

bool RemoveExtensionW(String& path) {
  int dot = FindExtensionDotW(path.TextW());
  if (dot < 0) return false;
  path.KeepRangeW(0, dot);
  return true;
}

// An extension may come with or without its dot. An empty one still adds a dot, so
// ReplaceExtensionW with "" turns "a.txt" into "a.".
void AddExtensionW(String& path, const wchar_t* extension) {
  if (extension == nullptr) return;
  if (extension[0] != L'.') path.AppendCharW(L'.');
  path.AppendW(extension);
}

void ReplaceExtensionW(String& path, const wchar_t* extension) {
  if (extension == nullptr || StrIsBlankW(path.TextW())) return;
  RemoveExtensionW(path);
  AddExtensionW(path, extension);
}

// True only when something was appended. A path ending in ':' or '\' has no file name to extend
// and is left alone.
bool AddExtensionIfNoneW(String& path, const wchar_t* extension) {
  if (extension == nullptr || StrIsBlankW(path.TextW())) return false;
  wchar_t last = StrLastCharW(path.TextW());
  if (last == L':' || last == L'\\' || FindExtensionDotW(path.TextW()) >= 0) return false;
  AddExtensionW(path, extension);
  return true;
}

wchar_t GetDriveLetterW(const wchar_t* text, wchar_t fallback) {
  return text ? DriveLetter(text, fallback, false) : fallback;
}

char GetDriveLetterA(const char* text, char fallback) { return text ? DriveLetter(text, fallback, true) : fallback; }

bool MakeRelativeToFolderW(String& path, const wchar_t* folder) {
  String prefix(folder);
  prefix.TrimSpaceW();
  if (prefix.Length() == 0) return false;
  // The closing backslash makes the match end at a folder boundary; without it "C:\ab" would count
  // as lying in "C:\a".
  if (StrLastCharW(prefix.TextW()) != L'\\') prefix.AppendCharW(L'\\');
  int n = prefix.LengthW();
  // The folder itself without a closing backslash is shorter than the prefix and gives false; with
  // one it matches and leaves an empty path. Case is ignored: "C:\a\b" in "C:\A" loses 5 units and
  // becomes "b".
  if (path.LengthW() < n || CompareNoCaseW(path.TextW(), prefix.TextW(), n) != 0) return false;
  path.RemoveFirstW(n);
  return true;
}
