// The background window behind the pages: its look, its window and the title it paints.
#pragma once
#include "core/color.h"
#include "core/geometry.h"
#include "core/platform.h"
#include "core/string_buffer.h"
#include "ui/bitmap.h"
#include "ui/windows.h"

struct InstallerSettings;

// The look of the background window, with the built-in defaults; filled from the settings
// (install) or from the product's Uninstall values (uninstall).
struct BackgroundStyle {
  IconHolder smallIcon;  // icon resource 1 at the small size, loaded at start-up
  String taskbarText;    // W: the window's title
  uint8_t pictureFrameStyle = 3;
  Color pageTextColor{0};
  uint8_t fullScreen = 1;
  Color titleColor{0xFFFEF7};
  uint8_t monoColor = 0;
  Color topColor{kNoColor};
  Color bottomColor{kNoColor};
  uint8_t titleShadow = 1;
  uint8_t titlePosition = 0;
  String titleFont{"Cambria Bold Italic, Times New Roman Bold Italic"};  // 8-bit
  String displayTitle;  // W
  String defaultTitle;  // W: message 0 in the chosen language
  double titleSize = 1.0;
  uint8_t copyrightPos = 0;
  String copyrightText;  // W
  Color copyrightColor{0xFEFCEC};
  double copyrightSize = 1.0;
  String copyrightFont{"Calibri Bold Italic, Verdana Bold Italic, Arial Bold Italic"};  // 8-bit
  Bitmap picture;
  int32_t bitmapSize = 0;
  int32_t stretchMode = 2;

  BackgroundStyle() = default;
  ~BackgroundStyle();
  BackgroundStyle(const BackgroundStyle&) = delete;
  BackgroundStyle& operator=(const BackgroundStyle&) = delete;

  // The display title when it is not blank, else the default title.
  const String& TitleText() const;
};

extern BackgroundStyle Background;
// Icon resource 1 at the large size, loaded at start-up beside the style's small one.
extern IconHolder InstallerLargeIcon;

// The look of an installation run, from its settings.
void FillBackgroundStyle(const InstallerSettings& settings);

// Creates and shows the window (minimized with `minimized`); null when it cannot be made.
HWND CreateBackgroundWindow(HINSTANCE module, HWND owner, bool minimized);
LRESULT CALLBACK BackgroundWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window's class name, for the programs and tests that look for it.
constexpr wchar_t kBackgroundClassName[] = L"ZOR Window Class";
// Base sizes of the two lines, multiplied by the style's size factors.
constexpr double kTitlePoints = 26.0;
constexpr double kSecondLinePoints = 16.0;
// The fit never starts above this size: a factor from outside (payload or registry) may ask
// for any size, and the fit goes down one point at a time.
constexpr double kMaxTitlePoints = 1000.0;
// At or below this size the font is taken without measuring.
constexpr double kMinTitlePoints = 6.0;

// A size factor as read; a NaN or infinite one counts as 1.0.
double TitleSizeFactor(double factor);

// The text's extent with the context's selected font (multi-line); tests give widths through it.
using TitleMeasure = Size (*)(HDC dc, const wchar_t* text, int length);
// Null puts the real measuring back; the old one is returned.
TitleMeasure SetTitleMeasure(TitleMeasure measure);

// The font the fit chose, with its height and the shadow offset that goes with it.
struct TitleFont {
  HFONT font = nullptr;  // the caller deletes it
  int height = 0;
  int shadowOffset = 0;
  double points = 0;
};
// The largest size from the points (at most kMaxTitlePoints) down, one point at a time, at
// which the text with the shadow and the margin stays narrower than the client width;
// kMinTitlePoints or less is taken as it is.
TitleFont FitBackgroundTitle(HDC dc, const String& textW, const char* face, double points, int clientWidth,
                             int horizontalMargin, int shadow);
// One line of the window (title or second line); nothing for a blank text or position 0.
void DrawBackgroundTitle(HWND window, HDC dc, const String& textW, const char* faces, double points, Color color,
                         int position, int shadow);

// A whole .bmp file (the settings' picture, or the kept file): its 14-byte header checked
// as a file's is, then the bitmap; false leaves the picture empty.
bool LoadBmpFileImage(const String& file, Bitmap& picture);

// The run's phase 4: the style from the settings, the window (MIN minimises it) and, with
// H 0x100000, the installer's icon on it.
bool ShowRunBackgroundWindow();
// With L 0x8000 the picture is kept as "Installer Background.bmp" in the uninstall-data
// folder for the uninstaller's window.
void KeepBackgroundPicture();
