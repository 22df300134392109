// Font creation, the installed-face test and its cache, face fallbacks.
#include "ui/fonts.h"

#include "core/hash_table.h"
#include "core/list.h"
#include "ui/gdi_drawing.h"

namespace {

// The enumeration's callback gives this back at its first call, so that the enumeration's
// result tells whether it called it at all.
constexpr int kFaceFoundMarker = 53172;
constexpr int kFaceCacheFirstSize = 50;
constexpr double kFaceCacheCrowding = 4.0;
constexpr double kFaceCacheGrowth = 2.5;
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;

// A nonzero return lets GDI go on to the next font, so this may run several times for one face;
// each call gives the same value, and the last one becomes the enumeration's result.
int CALLBACK StopAtFirstFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM) { return kFaceFoundMarker; }

bool EnumeratesFace(const String& key) {
  HDC screen = GetScreenDc();
  if (screen == nullptr) return false;
  LOGFONTA font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  // No terminator is copied: the zeroed LOGFONTA supplies it, and the key's limit of 31 characters
  // leaves room for it in the 32-character field.
  memcpy(font.lfFaceName, key.Data(), static_cast<size_t>(key.Length()));
  int result = EnumFontFamiliesExA(screen, &font, StopAtFirstFace, 0, 0);
  ReleaseScreenDc(screen);
  return result == kFaceFoundMarker;
}

HashTable<bool, String>& InstalledFaces() {
  // Built on first use; C++ makes that construction safe when two threads get here at once.
  static HashTable<bool, String> faces;
  return faces;
}

}  // namespace

HFONT CreateFontFromStyle(const char* face, int height, uint32_t style, int charset, int weight, int escapement,
                          int orientation, int quality, int pitchAndFamily, int clipPrecision, int outputPrecision) {
  // An explicit weight wins over the bold bit: 300 with kFontBold stays 300, and 0 is passed on
  // for GDI to choose.
  if (weight < 0) weight = (style & kFontBold) != 0 ? kBoldWeight : kNormalWeight;
  return CreateFontA(height, 0, escapement, orientation, weight, (style & kFontItalic) != 0,
                     (style & kFontUnderline) != 0, (style & kFontStrikeOut) != 0, static_cast<DWORD>(charset),
                     static_cast<DWORD>(outputPrecision), static_cast<DWORD>(clipPrecision),
                     static_cast<DWORD>(quality), static_cast<DWORD>(pitchAndFamily), face);
}

String InstalledFaceKey(const char* face) {
  String key(face != nullptr ? face : "");
  if (key.Length() > kMaxFaceNameLength) key.SetLength(kMaxFaceNameLength);
  key.MakeLowerA();
  return key;
}

bool IsFontInstalled(const char* face) {
  String key = InstalledFaceKey(face);
  // A blank name must stop here, because an empty lfFaceName makes GDI list every face and the
  // answer would be true.
  if (key.IsBlankA()) return false;
  HashTable<bool, String>& faces = InstalledFaces();
  if (!faces.SizeIfNoBuckets(kFaceCacheFirstSize)) {
    if (bool* known = faces.FindValue(key)) return *known;
  }
  // Misses are stored as well as hits, so walking the same fallback list again does not enumerate
  // again.
  bool installed = EnumeratesFace(key);
  faces.Set(key, installed);
  faces.GrowIfCrowded(kFaceCacheCrowding, kFaceCacheGrowth);
  return installed;
}

String FirstInstalledFaceWith(Collection<String>& faces, FaceTest isInstalled) {
  Iterator it;
  for (String* face = faces.Begin(it); face != nullptr; face = faces.Next(it)) {
    if (isInstalled(face->TextA())) return *face;
  }
  if (isInstalled("MS Shell Dlg 2")) return String("MS Shell Dlg 2");
  // Returned without a test, so the caller gets a face name even when the test rejects everything.
  return String("Arial");
}

String FirstInstalledFace(Collection<String>& faces) { return FirstInstalledFaceWith(faces, IsFontInstalled); }

String FirstInstalledFaceOfList(const char* faces) {
  List<String> names;
  // A null list acts as an empty one and ends at the fallback faces.
  String(faces != nullptr ? faces : "").SplitA(names, ",", String::kSplitTrim);
  return FirstInstalledFace(names);
}

// Posted rather than sent, so a window that does not answer cannot block the caller.
void BroadcastFontChange() { PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }
