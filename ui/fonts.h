// Fonts: creation from style bits, the installed-face test with its answer cache, face fallbacks and the font cache.
#pragma once
#include <cstdint>

#include "core/collection.h"
#include "core/platform.h"
#include "core/string_buffer.h"

// Style bits of CreateFontFromStyle.
constexpr uint32_t kFontBold = 1;
constexpr uint32_t kFontItalic = 2;
constexpr uint32_t kFontUnderline = 4;
constexpr uint32_t kFontStrikeOut = 16;

// CreateFontA of the face; a negative weight means 700 with kFontBold and 400 without it.
HFONT CreateFontFromStyle(const char* face, int height, uint32_t style, int charset, int weight, int escapement,
                          int orientation, int quality, int pitchAndFamily, int clipPrecision, int outputPrecision);

// The longest face name GDI knows, without its terminator.
constexpr int kMaxFaceNameLength = 31;
// The cache's key of a face name: its first 31 characters in lower case.
String InstalledFaceKey(const char* face);
// Whether the screen's fonts include the face (EnumFontFamiliesExA, any character set);
// false for a null or blank name. Each answer is kept for the process by InstalledFaceKey.
bool IsFontInstalled(const char* face);

using FaceTest = bool (*)(const char* face);
// The first name of the list the test accepts; else "MS Shell Dlg 2" when accepted; else "Arial".
String FirstInstalledFaceWith(Collection<String>& faces, FaceTest isInstalled);
// FirstInstalledFaceWith IsFontInstalled.
String FirstInstalledFace(Collection<String>& faces);
// The comma-separated names, each trimmed of blanks, through FirstInstalledFace.
String FirstInstalledFaceOfList(const char* faces);

// Posts WM_FONTCHANGE to every top-level window.
void BroadcastFontChange();

// Fonts shared by several windows, given back when memory runs short. This program never
// adds one, so trimming has nothing to delete.
class FontCache {
public:
  // True when a font was deleted.
  static bool Trim() { return false; }
};
