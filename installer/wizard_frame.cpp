// The pages' shared frame: centring, icons, titles, side and banner pictures, static colours.
#include "installer/wizard_frame.h"

#include "installer/background_window.h"
#include "installer/run_state.h"
#include "ui/bitmap.h"
#include "ui/dialogs.h"
#include "ui/gdi_drawing.h"
#include "ui/windows.h"

namespace {

// Gives the dialog pages their common look. The layout number picks the template name, then
// SetUpWizardPage fills in titles and pictures, and WizardDialogCommonProc handles the closing
// buttons and text colours while the dialog runs. These steps must be given the same layout, or
// the controls they look for may not be in the template. The picture controls are subclassed to
// paint two bitmaps that all pages share.
constexpr int kSidePictureControl = 1021;
constexpr int kBannerPictureControl = 1032;
constexpr int kBannerTitleControl = 1034;
constexpr int kBannerTextControl = 1035;
constexpr int kSideBitmapResource = 2;
constexpr int kBannerBitmapResource = 3;
constexpr uint32_t kDialogIconsH = 0x100000;
// The picture-frame value that leaves the choice to the layout.
constexpr int kFrameByLayout = 3;
constexpr int kClientEdgeFrame = 1;
constexpr int kBorderFrame = 2;

// The static texts that lie on the white panel of layout 3.
constexpr int kPanelTexts[] = {1009, 1011, 1036, 1037, 1040};

// Loaded at first need and kept for later pages, since the window procedures draw from them at
// every paint.
Bitmap SideBitmap;
Bitmap BannerBitmap;

// The templates know layouts 0, 1 and 3; every other value is the banner's.
int PageLook(int layout) {
  return layout == kPlainLayout || layout == kSidePictureLayout || layout == kPanelLayout ? layout : kBannerLayout;
}

Bitmap& LoadOnce(Bitmap& bitmap, int resource) {
  // Emptiness is the sign of "not loaded yet", so a load that leaves the bitmap empty is tried
  // again at the next call, paints included.
  if (bitmap.IsEmpty()) bitmap.LoadFromResource(MAKEINTRESOURCEW(resource));
  return bitmap;
}

LRESULT PaintStretched(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Bitmap& picture) {
  // Other messages go to DefWindowProcW and not to the control's former procedure, so the static
  // control's own drawing no longer takes part.
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc != nullptr) {
    SetStretchQuality(dc, false);
    picture.DrawPart(dc, GetClientRectInclusive(window), SRCCOPY);
    // Must follow every successful BeginPaint.
    EndPaint(window, &paint);
  }
  return 0;
}

int SideFrameStyle(int layout) {
  int frame = Background.pictureFrameStyle;
  // Replaces the value 3 by a real frame: the client edge for the side-picture layout, none for
  // the others. Any other setting holds for every layout.
  if (frame == kFrameByLayout) frame = layout == kSidePictureLayout ? kClientEdgeFrame : 0;
  return frame;
}

bool IsPanelText(int id) {
  for (int text : kPanelTexts) {
    if (text == id) return true;
  }
  return false;
}

// Returns the brush as the answer to WM_CTLCOLORSTATIC. The hollow brush paints no background, so
// what lies under the text stays visible, and as a stock object it need not be deleted. The mask
// keeps the three colour bytes.
INT_PTR TransparentStatic(HDC dc, uint32_t textColor) {
  SetTextColor(dc, textColor & 0xFFFFFF);
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

}  // namespace

bool IsPlainOrBannerLayout(int layout) {
  // Goes through PageLook, so an unknown layout number also gives true.
  int look = PageLook(layout);
  return look == kPlainLayout || look == kBannerLayout;
}

// From the base name "Page" come "Page2" for plain, "Page" for the side picture, "Page4" for the
// panel and "Page3" for any other number. That last case has to agree with PageLook, which treats
// unknown layouts as the banner's.
String PageTemplateName(const wchar_t* baseName, int layout) {
  String name(baseName);
  if (layout == kPlainLayout) name.AppendW(L"2");
  else if (layout == kPanelLayout) name.AppendW(L"4");
  else if (layout != kSidePictureLayout) name.AppendW(L"3");
  return name;
}

void CenterOnParent(HWND window) {
  if (window == nullptr) return;
  Rect outer;
  // Without a background window, as in a silent run of the uninstaller, the page is centred in the
  // work area.
  if (BackgroundWindow != nullptr) outer = GetWindowRectInclusive(BackgroundWindow);
  else GetWorkArea(outer);
  Rect own = GetWindowRectInclusive(window);
  // The edges are added in 64 bits because the sum of two 32-bit coordinates can overflow. Edges
  // 100 and 500 give 300.
  Point centre{static_cast<int32_t>((int64_t{outer.left} + outer.right) / 2),
               static_cast<int32_t>((int64_t{outer.top} + outer.bottom) / 2)};
  own.CentreOn(centre);
  MoveWindowToRect(window, own);
}

void ApplyDialogIcons(HWND window) {
  // A missing icon is skipped, so the window keeps the one it has.
  if (Background.smallIcon.Get() != nullptr) SetWindowSmallIcon(window, Background.smallIcon.Get());
  if (InstallerLargeIcon.Get() != nullptr) SetWindowBigIcon(window, InstallerLargeIcon.Get());
}

void ApplyDialogIconsIfEnabled(HWND window) {
  if (HasFlagH(kDialogIconsH)) ApplyDialogIcons(window);
}

const Bitmap& LoadSideBitmap() { return LoadOnce(SideBitmap, kSideBitmapResource); }
const Bitmap& LoadBannerBitmap() { return LoadOnce(BannerBitmap, kBannerBitmapResource); }

LRESULT CALLBACK SidePictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PaintStretched(window, message, wParam, lParam, LoadOnce(SideBitmap, kSideBitmapResource));
}

LRESULT CALLBACK BannerPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PaintStretched(window, message, wParam, lParam, LoadOnce(BannerBitmap, kBannerBitmapResource));
}

void SetUpSidePicture(HWND window, int layout) {
  HWND picture = GetDialogItem(window, kSidePictureControl);
  // A template without the picture control is accepted and left as it is.
  if (picture == nullptr) return;
  LoadSideBitmap();
  int frame = SideFrameStyle(layout);
  if (frame == kClientEdgeFrame) ChangeWindowExStyle(picture, WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
  else if (frame == kBorderFrame) ChangeWindowStyle(picture, WS_BORDER, WS_BORDER);
  if (frame != 0) {
    // Windows applies changed border styles once the frame is recalculated, which SWP_FRAMECHANGED
    // asks for; the other flags leave position, size, stacking order and activation alone.
    SetWindowPos(picture, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Comes after the load and the frame change, so the new procedure finds the picture ready at its
  // first paint.
  SubclassWindow(picture, SidePictureProc);
}

void SetUpBannerPicture(HWND window) {
  HWND picture = GetDialogItem(window, kBannerPictureControl);
  if (picture == nullptr) return;
  LoadBannerBitmap();
  SubclassWindow(picture, BannerPictureProc);
}

void SetUpWizardPage(HWND window, int layout, const String& pageTitle, const String& bannerLayoutTitle,
                     const String& bannerText) {
  if (window == nullptr) return;
  int look = PageLook(layout);
  // In the banner look the page title is shown inside the page, so the caption takes
  // bannerLayoutTitle instead.
  SetWindowTextWSafe(window, (look == kBannerLayout ? bannerLayoutTitle : pageTitle).TextW());
  if (look == kSidePictureLayout || look == kPanelLayout) SetUpSidePicture(window, look);
  if (look == kBannerLayout) {
    SetUpBannerPicture(window);
    SetDialogItemTextW(window, kBannerTitleControl, bannerText.TextW());
    SetDialogItemTextW(window, kBannerTextControl, pageTitle.TextW());
  }
  // Repaints the whole page, background included, with the new texts and pictures.
  InvalidateRect(window, nullptr, TRUE);
}

INT_PTR WizardDialogCommonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int layout) {
  if (message == WM_COMMAND) {
    int id = LOWORD(wParam);
    // These two buttons end the dialog with their own id as its result. For every other command 0
    // tells the caller that nothing was handled.
    if (id != 1001 && id != 1003) return 0;
    EndDialog(window, id);
    return 1;
  }
  if (message != WM_CTLCOLORSTATIC) return 0;
  HDC dc = reinterpret_cast<HDC>(wParam);
  int id = GetControlId(reinterpret_cast<HWND>(lParam));
  if (id == kBannerTitleControl || id == kBannerTextControl) return TransparentStatic(dc, Background.pageTextColor.value);
  // The listed ids get black text without a background in the panel look alone; in other layouts
  // the same ids keep the default colours. The banner texts above are recognised by id in any
  // layout.
  if (PageLook(layout) == kPanelLayout && IsPanelText(id)) return TransparentStatic(dc, 0);
  return 0;
}
