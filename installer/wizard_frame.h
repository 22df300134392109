// The frame every page shares: centring, icons, titles, side and banner pictures, static colours.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// Page layout codes of the settings.
constexpr int kPlainLayout = 0;
constexpr int kSidePictureLayout = 1;
constexpr int kBannerLayout = 2;
constexpr int kPanelLayout = 3;

// Layouts 0 and 2.
bool IsPlainOrBannerLayout(int layout);
// The template of a page base name in the layout: "2" for 0, none for 1, "4" for 3, "3"
// for any other value.
String PageTemplateName(const wchar_t* baseName, int layout);

// Centres the window over the background window, or over the work area without one.
void CenterOnParent(HWND window);
// The installer's icon (resource 1, small and large) on the window.
void ApplyDialogIcons(HWND window);
// ApplyDialogIcons when H 0x100000 is set.
void ApplyDialogIconsIfEnabled(HWND window);

// The window text (or, in the banner layout, the window title) and the layout's pictures
// and banner texts.
void SetUpWizardPage(HWND window, int layout, const String& pageTitle, const String& bannerLayoutTitle,
                     const String& bannerText);

// The pages' shared handling: 1001 and 1003 end the dialog, the static colours of the
// panel and banner layouts. The brush or result, 0 when not handled.
INT_PTR WizardDialogCommonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int layout);
