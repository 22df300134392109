// The uninstaller's window: the look the installation kept in its Uninstall values, its picture and icon.
#include "installer/uninstaller_state.h"

#include "installer/background_window.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_paths.h"
#include "installer/wizard_frame.h"
#include "system/file_ops.h"

namespace {

constexpr uint32_t kKeptPictureL = 0x8000;
constexpr uint32_t kNoBackgroundWindowL = 0x20000000;
constexpr int kWindowTextColor = 8;
constexpr int kWindowColor = 5;

Color ReadColor(RegistryKey& key, const wchar_t* name, uint32_t fallback) {
  return Color{uint32_t(key.ReadIntW(name, int32_t(fallback), 0))};
}

uint8_t ReadByte(RegistryKey& key, const wchar_t* name, uint8_t fallback) {
  return uint8_t(key.ReadIntW(name, fallback, 0));
}

// The title and the second line; what the installation did not write has the uninstaller's
// defaults, which differ from the installation's for colours, fonts and sizes.
void ReadTexts(RegistryKey& key, BackgroundStyle& style) {
  style.displayTitle = ReadWideValue(key, L"DisplayTitle");
  style.titleColor = ReadColor(key, L"TitleColor", GetSysColor(kWindowTextColor));
  style.titleSize = key.ReadDouble("TitleSize", 1.0, 0);
  style.titleShadow = ReadByte(key, L"TitleShadow", 1);
  style.titlePosition = ReadByte(key, L"TitlePosition", 0);
  style.titleFont = ReadAnsiValue(key, "TitleFont");
  style.copyrightText = ReadWideValue(key, L"CopyrightText");
  style.copyrightFont = ReadAnsiValue(key, "CopyrightFont");
  style.copyrightSize = key.ReadDouble("CopyrightSize", 0.0, 0);
  Color copyright;
  copyright.ParseHex(ReadAnsiValue(key, "CopyrightColor").TextA());
  style.copyrightColor = copyright;
  style.copyrightPos = ReadByte(key, L"CopyrightPos", 0);
}

void ReadFill(RegistryKey& key, BackgroundStyle& style) {
  style.topColor = ReadColor(key, L"TopColor", GetSysColor(kWindowColor));
  style.bottomColor = ReadColor(key, L"BottomColor", 0);
  style.monoColor = ReadByte(key, L"MonoColor", 1);
}

// A picture that is not there, or not a picture, leaves the window without one.
void ReadPicture(RegistryKey& key, BackgroundStyle& style) {
  style.bitmapSize = key.ReadIntW(L"BitmapSize", 0, 0);
  style.stretchMode = key.ReadIntW(L"StretchMode", 0, 0);
  if (!HasFlagL(kKeptPictureL)) return;
  Bitmap picture;
  if (!picture.LoadBmpFile(GetUninstallFolderFile(L"Installer Background.bmp").TextW())) return;
  picture.SetTransparentIndex(key.ReadIntW(L"BitmapTPI", -1, 0));
  style.picture = picture;
}

// The uninstaller's icon, when the installation left one, replaces the program's own.
void LoadUninstallIcon() {
  String icon = GetUninstallFolderFile(L"uninstall.ico");
  if (!FileExistsW(icon.TextW())) return;
  Background.smallIcon.LoadFromFile(icon.TextW(), GetSystemMetrics(SM_CXSMICON));
  InstallerLargeIcon.LoadFromFile(icon.TextW(), GetSystemMetrics(SM_CXICON));
}

}  // namespace

void FillUninstallBackground(RegistryKey& key, BackgroundStyle& style) {
  style.taskbarText = Settings.taskbarText;
  ReadTexts(key, style);
  ReadFill(key, style);
  ReadPicture(key, style);
}

void ShowUninstallWindow(UninstallerState& state) {
  LoadUninstallIcon();
  FillUninstallBackground(state.key, Background);
  if (SilentMode || HasFlagL(kNoBackgroundWindowL)) return;
  BackgroundWindow = CreateBackgroundWindow(InstanceHandle, nullptr, MinimizedMode);
  ApplyDialogIconsIfEnabled(BackgroundWindow);
}
