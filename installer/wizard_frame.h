// The frame every page shares: centring, icons, titles, side and banner pictures, static colours.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

class Bitmap;

// Page layout codes of the settings.
constexpr int kPlainLayout = 0;
constexpr int kSidePictureLayout = 1;
constexpr int kBannerLayout = 2;
constexpr int kPanelLayout = 3;

// Layouts 0 and 2 (any value but 0, 1 and 3 is the banner layout, as its template is).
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

// The layout's picture control: 1021 with the side bitmap (its frame from the look
// settings), or 1032 with the banner; nothing when the page has no such control.
void SetUpSidePicture(HWND window, int layout);
void SetUpBannerPicture(HWND window);
// The picture controls' procedures: the whole bitmap stretched into the client area.
LRESULT CALLBACK SidePictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BannerPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Bitmap resources 2 and 3, each loaded into one process-wide bitmap on first use; an empty
// bitmap when the program has none.
const Bitmap& LoadSideBitmap();
const Bitmap& LoadBannerBitmap();

// The pages' shared handling: 1001 and 1003 end the dialog, the static colours of the
// panel and banner layouts. The brush or result, 0 when not handled.
INT_PTR WizardDialogCommonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int layout);
