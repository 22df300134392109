// The installed-face test and its cache key, the face fallbacks, fonts from style bits, and the GUI module's bindings.
#include "ui/fonts.h"

#include "core/list.h"
#include "ui/gui_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Copies the first face handed over into the string behind out, and its zero return stops the
// enumeration there, so later faces cannot overwrite it.
int CALLBACK TakeFirstFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM out) {
  *reinterpret_cast<std::string*>(out) = font->lfFaceName;
  return 0;
}

// A face the prefix has, found without the code under test.
std::string SomeInstalledFace() {
  // Stays empty when the enumeration finds no face, so callers assert on that before they use the
  // name.
  std::string face;
  HDC screen = GetDC(nullptr);
  LOGFONTA font = {};
  // Together with the empty face name of the zeroed struct, this character set makes GDI enumerate
  // faces of every character set.
  font.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(screen, &font, TakeFirstFace, reinterpret_cast<LPARAM>(&face), 0);
  ReleaseDC(nullptr, screen);
  return face;
}

// A key holds what fits a LOGFONT face name beside its terminator. The second row has 40
// characters and keeps 26 letters and five digits, ending in "01234". Null and empty input share
// the empty key.
TEST(InstalledFaceKey, KeepsThirtyOneCharactersInLowerCase) {
  struct Row {
    const char* face;
    const char* key;
  } rows[] = {{"DejaVu Sans", "dejavu sans"},
              {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd", "abcdefghijklmnopqrstuvwxyz01234"},
              {"", ""},
              {nullptr, ""}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    EXPECT_STREQ(InstalledFaceKey(rows[i].face).TextA(), rows[i].key) << i;
  }
}

TEST(IsFontInstalled, FindsAnInstalledFaceWithoutRegardToCase) {
  std::string face = SomeInstalledFace();
  ASSERT_FALSE(face.empty());
  EXPECT_TRUE(IsFontInstalled(face.c_str()));
  std::string upper = face;
  // The cast to unsigned char keeps toupper defined for bytes above 127, which a signed char would
  // pass as negative numbers.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(IsFontInstalled(upper.c_str()));
  // Asks for the first spelling once more, so an answer remembered from the upper-case call must
  // agree with it.
  EXPECT_TRUE(IsFontInstalled(face.c_str()));
}

TEST(IsFontInstalled, RefusesBlankAndUnknownFaces) {
  // The last face has 40 characters, so it is refused in its shortened form as well.
  struct Row {
    const char* face;
  } rows[] = {{nullptr}, {""}, {"   "}, {"Vq No Such Face"}, {"Vq No Such Face That Runs To Forty Chars"}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    EXPECT_FALSE(IsFontInstalled(rows[i].face)) << i;
    // The same question a second time: a remembered refusal must still read as false.
    EXPECT_FALSE(IsFontInstalled(rows[i].face)) << i << " (cached)";
  }
}

TEST(IsFontInstalled, TestsALongNameByItsFirstThirtyOneCharacters) {
  // An installed face padded past the 31 characters GDI compares is still that face.
  std::string face = SomeInstalledFace();
  ASSERT_FALSE(face.empty());
  // The subtraction below is unsigned and would wrap for a longer name; the strict limit also
  // leaves room for at least one space.
  ASSERT_LT(face.size(), 31u);
  // "Arial" would get 26 spaces to reach 31 characters, and the 13 characters added next make 44.
  std::string padded = face + std::string(31 - face.size(), ' ');
  padded += "and nine more";
  ASSERT_GE(padded.size(), 40u);
  // Both names agree in their first 31 characters, so the two answers are compared with each
  // other. Whether GDI matches a face with trailing spaces is left open.
  EXPECT_EQ(IsFontInstalled(padded.c_str()), IsFontInstalled((face + std::string(31 - face.size(), ' ')).c_str()));
}

// Global because the test function handed to FirstInstalledFaceWith receives nothing but a face.
// Null accepts no face at all.
const char* accepted_face = nullptr;
bool AcceptsOnly(const char* face) { return accepted_face != nullptr && strcmp(face, accepted_face) == 0; }

// The first row accepts nothing and still yields Arial, so Arial is the last resort without being
// tested. The "Second" row shows that a refused name is passed over and the search goes on in list
// order.
TEST(FirstInstalledFace, FallsBackToMsShellDlg2ThenArial) {
  struct Row {
    const char* accepted;
    const char* result;
  } rows[] = {{nullptr, "Arial"},
              {"MS Shell Dlg 2", "MS Shell Dlg 2"},
              {"Second", "Second"},
              {"First", "First"},
              {"Arial", "Arial"}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    accepted_face = rows[i].accepted;
    List<String> faces;
    faces.Add(String("First"));
    faces.Add(String("Second"));
    EXPECT_STREQ(FirstInstalledFaceWith(faces, AcceptsOnly).TextA(), rows[i].result) << i;
  }
  accepted_face = nullptr;
  List<String> none;
  EXPECT_STREQ(FirstInstalledFaceWith(none, AcceptsOnly).TextA(), "Arial");
}

TEST(FirstInstalledFaceOfList, TrimsEachNameOfTheList) {
  std::string face = SomeInstalledFace();
  ASSERT_FALSE(face.empty());
  // The installed face stands between a tab and a space, and behind a name that is refused, so it
  // is found only if both ends are trimmed.
  std::string list = " Vq No Such Face ,\t" + face + " , Vq Another";
  EXPECT_STREQ(FirstInstalledFaceOfList(list.c_str()).TextA(), face.c_str());
  // The empty entry between the two commas must not be taken for a face.
  String fallback = FirstInstalledFaceOfList("Vq No Such Face,,Vq Another");
  // Which fallback comes out depends on whether the system has MS Shell Dlg 2, so both are
  // accepted.
  EXPECT_TRUE(strcmp(fallback.TextA(), "MS Shell Dlg 2") == 0 || strcmp(fallback.TextA(), "Arial") == 0);
  EXPECT_STREQ(FirstInstalledFaceOfList(nullptr).TextA(), fallback.TextA());
}

// A weight of -1 lets the style decide: 700 with the bold bit, 400 without. An explicit weight
// wins over that bit, even zero, as the last row shows.
TEST(CreateFontFromStyle, TakesTheStyleBitsAndTheWeight) {
  struct Row {
    uint32_t style;
    int weight;
    LONG expectedWeight;
  } rows[] = {{kFontBold, -1, 700},
              {0, -1, 400},
              {kFontItalic | kFontUnderline | kFontStrikeOut, 300, 300},
              {kFontBold | kFontItalic, 0, 0}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    HFONT font = CreateFontFromStyle("Tahoma", -13, rows[i].style, DEFAULT_CHARSET, rows[i].weight, 0, 0,
                                     DEFAULT_QUALITY, DEFAULT_PITCH, CLIP_DEFAULT_PRECIS, OUT_DEFAULT_PRECIS);
    ASSERT_NE(font, nullptr) << i;
    LOGFONTA described = {};
    // GetObjectA describes the font as it was requested, not the face GDI picks for it, so the
    // name check below holds even where Tahoma is missing.
    ASSERT_EQ(GetObjectA(font, sizeof described, &described), static_cast<int>(sizeof described)) << i;
    EXPECT_EQ(described.lfWeight, rows[i].expectedWeight) << i;
    EXPECT_EQ(described.lfHeight, -13) << i;
    EXPECT_EQ(described.lfItalic != 0, (rows[i].style & kFontItalic) != 0) << i;
    EXPECT_EQ(described.lfUnderline != 0, (rows[i].style & kFontUnderline) != 0) << i;
    EXPECT_EQ(described.lfStrikeOut != 0, (rows[i].style & kFontStrikeOut) != 0) << i;
    EXPECT_STREQ(described.lfFaceName, "Tahoma") << i;
    DeleteObject(font);
  }
}

TEST(FontCache, TrimHasNothingToDelete) { EXPECT_FALSE(FontCache::Trim()); }

TEST(GuiModule, BindsTheOptionalFunctionsThatTheSystemHas) {
  const GuiEntryPoints& bound = TheGuiModule().EntryPoints();
  EXPECT_NE(bound.enumDisplayMonitors, nullptr);
  EXPECT_NE(bound.getMonitorInfoA, nullptr);
  EXPECT_NE(bound.blockInput, nullptr);
  // Reads as an implication: a bound dwmFlush requires the DWM library to be loaded, while a
  // missing one is accepted either way.
  EXPECT_EQ(bound.dwmFlush != nullptr, TheGuiModule().IsDwmLoaded() && bound.dwmFlush != nullptr);
  EXPECT_FALSE(TheGuiModule().ReleaseMemory());
}

TEST(GuiModule, DeletesTheOlderSharedMonospaceFont) {
  HFONT first = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier New");
  HFONT second = CreateFontA(-14, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier New");
  // The setter takes ownership: each call deletes the font it replaces, so the test must not
  // delete first or second itself.
  SetSharedMonospaceFont(first);
  EXPECT_EQ(SharedMonospaceFont(), first);
  SetSharedMonospaceFont(second);
  // GetObjectType gives zero for a handle that no longer names a GDI object, which proves the
  // deletion.
  EXPECT_EQ(GetObjectType(first), 0u);
  EXPECT_EQ(SharedMonospaceFont(), second);
  // Null deletes the second font too and leaves no shared font behind for other tests.
  SetSharedMonospaceFont(nullptr);
  EXPECT_EQ(GetObjectType(second), 0u);
}

}  // namespace
