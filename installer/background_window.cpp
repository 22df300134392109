// The background window.
#include "installer/background_window.h"

#include "installer/settings_block.h"

BackgroundStyle Background;
IconHolder InstallerLargeIcon;

const String& BackgroundStyle::TitleText() const {
  return displayTitle.IsBlankW() ? defaultTitle : displayTitle;
}

void FillBackgroundStyle(const InstallerSettings&) {}

HWND CreateBackgroundWindow(HINSTANCE, HWND, bool) { return nullptr; }
