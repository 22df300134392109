// The names a path may hold: the rule for names joined below a folder, full forms, containment, links on the way.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// Options of IsPlainRelativePathW.
constexpr int kNamesOneName = 0x1;            // a single name, no separator at all
constexpr int kNamesSlashSeparates = 0x2;     // '/' separates names as '\' does
constexpr int kNamesClosingSeparator = 0x4;   // one closing '\' is allowed (a folder)
constexpr int kNamesEmptyAllowed = 0x8;       // the empty text (the folder itself)

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (also with the superscript digits
// Windows takes for 1 to 3), CONIN$ and CONOUT$, in any case: Windows opens the device
// whatever extension follows the name, and blanks before the extension do not count.
bool IsDosDeviceNameW(const wchar_t* name, int units);

// One name that Windows keeps as it is: not empty; not only dots and blanks, not ending in
// '.' or ' ' (Windows drops those, so the name would land elsewhere); no leading blank; no
// control character, no \ / : * ? " < > | or ';'; not a device name.
bool IsPlainNameW(const wchar_t* name, int units);

// A relative path of plain names joined by '\': no drive, no leading separator, no empty,
// "." or ".." step, so it stays inside whatever folder it is joined to.
bool IsPlainRelativePathW(const String& path, int options);

// Every name of a path that may be absolute or climb is plain, leaving aside its root (a
// drive prefix, "\\server\share" or a leading '\'), "." and ".." steps and empty steps.
// With stayBelow a relative path's ".." steps must never climb above where it starts.
bool HasPlainNamesW(const String& path, bool stayBelow);

// GetFullPathNameW: "." and ".." steps resolved, trailing dots and blanks dropped as
// Windows drops them. False, out emptied, when the call fails.
bool GetFullPathFormW(const String& path, String& out);

// The full forms of both compared: the target is the base or lies inside it.
bool LiesInsideW(const String& base, const String& target);

// True when the path itself, or an existing folder between it and its root, is a reparse
// point (a junction or symbolic link; Wine reports the host's symbolic links so).
bool CrossesReparsePointW(const String& path);
