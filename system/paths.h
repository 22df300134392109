// Text operations on file paths: checks, pieces, extensions, joining and absolute paths.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// '\' is the only separator. A drive prefix is an ASCII letter and ':'. An 8-bit path
// that begins with '|' holds UTF-8 after the bar; the 8-bit operations keep the bar.
// Null texts read as empty.

// Options of the path and file-name checks.
constexpr int kPathAllowStar = 0x1;
constexpr int kPathAllowQuestion = 0x2;
constexpr int kPathTrimBlanks = 0x4;      // else a blank at either end is invalid
constexpr int kPathMustBeAbsolute = 0x20;
constexpr int kPathRefuseUtf8Bar = 0x40;  // 8-bit form: a leading '|' is invalid
constexpr int kPathAllowTrailingSeparator = 0x80;
constexpr int kPathSlashIsSeparator = 0x800;  // 8-bit form: '/' becomes '\' first

// The illegal characters for the wildcard bits of the options (options & 3).
const wchar_t* InvalidFileNameCharsW(int options);
const wchar_t* InvalidPathCharsW(int options);
const char* InvalidPathCharsA(int options);

bool IsValidPathW(const String& path, int options);
bool IsValidPathA(const String& path, int options);
bool IsValidFileNameW(const wchar_t* name, int options);
// After leading blanks (and, 8-bit, a leading '|'): "\\" or a letter, ':' and '\'.
bool IsAbsolutePathW(const wchar_t* text);
bool IsAbsolutePathA(const char* text);
// After leading blanks: not empty, no drive prefix, and no leading '\'.
bool IsRelativePathW(const wchar_t* text);

// Index after the last '\'; else after the first ':'; else 0.
int GetFileNameOffsetW(const wchar_t* text);
int GetFileNameOffsetA(const char* text);
String GetFileNameW(const wchar_t* text);
// Keeps a leading '|' on the name.
String GetFileNameA(const char* text);
// The last '\' before the first ';' outside double quotes; else the first ':' before
// that ';'; else -1.
int FindLastSeparatorW(const String& text);
int FindLastSeparatorA(const String& text);
// The folder part without its trailing '\', except that a drive root keeps it and a bare
// drive prefix stays as it is; empty when there is no separator.
String GetDirectoryW(const String& text);
String GetDirectoryA(const String& text);
// Cuts the folder part off the front and gives it (its '\' dropped unless a ':' precedes
// it); an empty String, nothing cut, when the separator is at index 0 or absent.
String SplitFolderW(String& path);
// Cuts the file name off the end and gives it; the folder left loses a trailing '\'
// when it is longer than 3 units.
String SplitOffFileNameW(String& path);
// folder = through the last '\', name = the rest; without '\' a leading drive prefix is
// the folder. True when a separator or drive prefix was found, else for a non-empty name.
bool SplitPathW(const wchar_t* text, String& folder, String& name);
// The same; a leading '|' is kept on the name too. A null text empties both: false.
bool SplitPathA(const char* text, String& folder, String& name);
// Cuts the text after the separator, keeping it; false, unchanged, when there is none or
// it is the last character.
bool StripFileNameW(String& path);
bool StripFileNameA(String& path);
void StripFolderW(String& path);

// The last '.' after the last '\'; -1 when none.
int FindExtensionDotW(const wchar_t* text);
// base and extension around that '.'; without one the whole text and "". False for a blank text.
bool SplitExtensionW(const wchar_t* text, String& base, String& extension);
bool RemoveExtensionW(String& path);
// Appends '.' unless the extension starts with one, then the extension; nothing for null.
void AddExtensionW(String& path, const wchar_t* extension);
// Nothing for a null extension or a blank path.
void ReplaceExtensionW(String& path, const wchar_t* extension);
// Only for a path that is not blank, does not end with ':' or '\' and has no extension.
bool AddExtensionIfNoneW(String& path, const wchar_t* extension);
// The upper-case drive letter of a leading drive prefix (8-bit: after a leading '|'), else fallback.
wchar_t GetDriveLetterW(const wchar_t* text, wchar_t fallback);
char GetDriveLetterA(const char* text, char fallback);
// Removes the trimmed folder (with a trailing '\') from the start of the path, ignoring case.
bool MakeRelativeToFolderW(String& path, const wchar_t* folder);

// Appends the name with one '\' between: a name starting with '\' replaces one trailing
// '\'; none is added after ':' or '\' or to an empty String. Nothing for an empty name.
void AppendPathW(String& path, const wchar_t* name);
String JoinPathW(const String& a, const String& b);
String JoinPath3W(const String& a, const String& b, const String& c);
// The same rule for 8-bit path text, a leading '|' of the name not counting as its first
// character. When one part carries the bar and the other not, the other is converted from
// the ANSI code page to UTF-8 and the result has a single leading '|'.
void AppendPathA(String& path, const char* name);
String JoinPathA(const String& a, const String& b);

// Option of MakeAbsolutePathW: the base may be relative.
constexpr int kAbsoluteAllowRelativeBase = 0x1;
// Resolves the path against the base folder ("..\" steps, a leading '\', a drive without
// '\', a relative path); true when the path was changed.
bool MakeAbsolutePathW(String& path, const wchar_t* base, int options);
// PathCanonicalizeW; true when it worked and changed the text.
bool CanonicalizePathW(String& path);

// GetShortPathNameW / GetLongPathNameW; the text itself when the call fails, "" for "".
String GetShortPathW(const wchar_t* text);
String GetLongPathW(const wchar_t* text);
// GetShortPathW of 8-bit path text, given back as ToNarrowPath with kNarrowPathAsciiOnly.
String GetShortPathA(const char* text);

// 8-bit path text and UTF-16 paths. Code page 0 (or -1) is the ANSI code page.
// The text after a leading '|' converted from UTF-8, any other text from the code page;
// the conversion's result. The in-place form drops the bar.
bool NarrowPathToWide(const String& narrow, String& out, int codePage);
bool NarrowPathToWideInPlace(String& text, int codePage);
// ToNarrowPath's code page that keeps ASCII text only: anything else becomes '|' and UTF-8.
constexpr int kNarrowPathAsciiOnly = -1;
// ASCII text unit by unit; otherwise the text in the code page ('?' for what it lacks)
// when that converts back to the very same UTF-16 text, else '|' and the UTF-8 form.
// False, out emptied, when a conversion fails.
bool ToNarrowPath(const String& wide, String& out, int codePage);
bool ToNarrowPathInPlace(String& text, int codePage);
