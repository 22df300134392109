// The background window behind the pages: its look, its window and the title it paints.
#pragma once
#include "core/color.h"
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
