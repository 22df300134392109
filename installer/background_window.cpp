// The background window: its look from the settings, its class and window, its painting and the kept picture.
#include "installer/background_window.h"

#include <cmath>

#include "core/code_pages.h"
#include "installer/message_texts.h"
#include "installer/payload_phases.h"
#include "installer/run_state.h"
#include "installer/settings_block.h"
#include "installer/status_line.h"
#include "installer/uninstall_list.h"
#include "installer/uninstall_paths.h"
#include "installer/wizard_frame.h"
#include "ui/fonts.h"
#include "ui/gdi_drawing.h"
#include "ui/gdi_holders.h"

// Holds one process-wide look, makes a popup window from it and paints that window in two layers:
// the erase message lays down the colours and the picture, the paint message draws the two text
// lines over them. The look must be filled before the window is created, since creation reads the
// caption and the full-screen flag from it, and the window procedure reads the rest at every
// repaint. Text size is found by trial, measuring ever smaller fonts against the client width. The
// picture stays in the look after painting, so it can be saved later for the uninstaller.
BackgroundStyle Background;
IconHolder InstallerLargeIcon;

namespace {

constexpr uint32_t kFlagsKeepPicture = 0x8000;       // L 0x8000
constexpr uint32_t kFlagsHNoStatusPaths = 0x20000;   // H 0x20000
constexpr int kDefaultTitleMessage = 0;
constexpr int kFileHeaderSize = 14;
constexpr int kCodePage1252 = 1252;
constexpr int kStretchKeepAspect = 1;
constexpr int kStretchWholeMultiple = 2;
constexpr int kStretchTile = 3;
constexpr int kMaxPictureSize = 100;
constexpr int kTitleWeight = 900;
constexpr int kShadowDivisor = 1300;
constexpr wchar_t kKeptPictureName[] = L"Installer Background.bmp";

// Fixes the multi-line flag, so that the measuring has the three-parameter form a TitleMeasure
// needs.
Size MeasureMultiline(HDC dc, const wchar_t* text, int length) { return MeasureText(dc, text, length, kMeasureMultiline); }

// Both the fit and the placing of bottom lines measure through this pointer, so a replacement
// affects size and position alike.
TitleMeasure title_measure = MeasureMultiline;

// The class with the window procedure, registered at most once in each width.
bool wide_class_registered = false;
bool narrow_class_registered = false;

// A failed registration is not remembered, so the next call tries again. The redraw styles
// invalidate the whole client area on a size change; gradient, picture and text all depend on the
// full size, and a partial repaint would leave old pieces standing.
bool RegisterWideClass(HINSTANCE module) {
  if (wide_class_registered) return true;
  WNDCLASSW kind = {};
  kind.style = CS_HREDRAW | CS_VREDRAW;
  kind.lpfnWndProc = BackgroundWndProc;
  kind.hInstance = module;
  kind.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  kind.lpszClassName = kBackgroundClassName;
  wide_class_registered = RegisterClassW(&kind) != 0;
  return wide_class_registered;
}

bool RegisterNarrowClass(HINSTANCE module) {
  if (narrow_class_registered) return true;
  WNDCLASSA kind = {};
  kind.style = CS_HREDRAW | CS_VREDRAW;
  kind.lpfnWndProc = BackgroundWndProc;
  kind.hInstance = module;
  kind.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  kind.lpszClassName = "ZOR Window Class";
  narrow_class_registered = RegisterClassA(&kind) != 0;
  return narrow_class_registered;
}

String NarrowTitle(const String& titleW) {
  String title;
  Utf16StringToMultiByte(titleW, title, kCodePage1252, "?", 0);
  return title;
}

// The 8-bit class and call are used only when the wide way gave no window. Both classes share one
// window procedure and the same style and area.
HWND CreateWindowOfEitherWidth(HINSTANCE module, HWND owner, DWORD style, const Rect& area) {
  HWND window = nullptr;
  if (RegisterWideClass(module)) {
    window = CreateWindowExW(0, kBackgroundClassName, Background.taskbarText.TextW(), style, area.left, area.top,
                             area.Width(), area.Height(), owner, nullptr, module, nullptr);
  }
  if (window != nullptr || !RegisterNarrowClass(module)) return window;
  return CreateWindowExA(0, "ZOR Window Class", NarrowTitle(Background.taskbarText).TextA(), style, area.left,
                         area.top, area.Width(), area.Height(), owner, nullptr, module, nullptr);
}

// A failed gradient sets monoColor in the shared style, so later repaints go straight to the top
// colour until the style is filled again.
void FillColors(HDC dc, const Rect& client) {
  BackgroundStyle& style = Background;
  // Equal colours need no gradient; a gradient that failed once is not tried again.
  bool oneColor = style.monoColor != 0 || style.topColor.value == style.bottomColor.value;
  if (!oneColor && !FillVerticalGradient(dc, client, style.topColor.value, style.bottomColor.value)) {
    style.monoColor = 1;
    oneColor = true;
  }
  if (oneColor) FillRectColor(dc, client, style.topColor.value);
}

// A bitmap stored top row first has a negative height; its row count is the absolute value.
int PictureRows(const Bitmap& picture) { return picture.Height() < 0 ? -picture.Height() : picture.Height(); }

// Tiles drawn one at a time cost a call each: a tiny picture over a large screen would hold
// the run at every repaint. One tile is drawn off screen, the covered part is copied beside
// and below itself, doubling each time, and the whole goes to the window at once.
void TilePicture(HDC dc, Bitmap& picture, const Rect& client) {
  int columns = picture.Width(), rows = PictureRows(picture);
  int width = client.Width(), height = client.Height();
  HDC memory = CreateCompatibleDc(dc);
  // Made compatible with the window's context, not the memory one: a new memory context holds a
  // monochrome bitmap, and the tiles would lose their colours.
  GdiObjectHolder surface(CreateCompatibleBitmap(dc, width, height), true);
  if (memory == nullptr || surface.IsEmpty()) {
    DeleteDcSafe(memory);
    return;
  }
  HGDIOBJ old = SelectObjectSafe(memory, surface.Get());
  Rect tile;
  // Rectangles here include their last pixel: a picture of 64 by 32 gets 0, 0, 63, 31.
  tile.Set(0, 0, columns - 1, rows - 1);
  picture.DrawPart(memory, tile, SRCCOPY);
  // With a picture 300 wide and a client area 1000 wide, 300 columns are copied to 300, then the
  // remaining 400 to 600; done becomes 1200 and the loop ends after two calls. The 64-bit counter
  // keeps the doubling from overflowing.
  for (int64_t done = columns; done < width; done *= 2)
    BitBlt(memory, int(done), 0, int(Min64(done, width - done)), rows, memory, 0, 0, SRCCOPY);
  // Runs after the columns, because it copies the first band of rows over its full width.
  for (int64_t done = rows; done < height; done *= 2)
    BitBlt(memory, 0, int(done), width, int(Min64(done, height - done)), memory, 0, 0, SRCCOPY);
  BitBlt(dc, client.left, client.top, width, height, memory, 0, 0, SRCCOPY);
  // The surface must leave the context before its holder goes out of scope, as a bitmap still
  // selected cannot be deleted.
  SelectObjectSafe(memory, old);
  DeleteDcSafe(memory);
}

// Size 0 or less means no picture in every mode. Tiling ignores the percentage otherwise; the
// other modes shrink the client area about its centre first, so 50 gives half the width and half
// the height. A stretch mode that is none of the three named ones uses that area unchanged,
// without regard to the picture's proportions.
void DrawPicture(HDC dc, const Rect& client) {
  BackgroundStyle& style = Background;
  Bitmap& picture = style.picture;
  if (picture.IsEmpty() || style.bitmapSize <= 0 || picture.Height() == 0) return;
  if (style.stretchMode == kStretchTile) return TilePicture(dc, picture, client);
  // A size from the Uninstall values is not bounded by the settings' check.
  int percentage = style.bitmapSize < kMaxPictureSize ? style.bitmapSize : kMaxPictureSize;
  Rect area = client;
  area.ScaleAboutCentre(percentage / 100.0);
  Size own{picture.Width(), PictureRows(picture)};
  if (style.stretchMode == kStretchKeepAspect) area.FitAspect(own);
  if (style.stretchMode == kStretchWholeMultiple) area.FitSize(own);
  picture.Draw(dc, area);
}

// BeginPaint sends the erase message first when the background is due, so the text lands on fresh
// colours and picture. The second line passes shadow 0 and therefore has none.
void PaintLines(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  const BackgroundStyle& style = Background;
  DrawBackgroundTitle(window, dc, style.TitleText(), style.titleFont.TextA(),
                      kTitlePoints * TitleSizeFactor(style.titleSize), style.titleColor, style.titlePosition,
                      style.titleShadow);
  DrawBackgroundTitle(window, dc, style.copyrightText, style.copyrightFont.TextA(),
                      kSecondLinePoints * TitleSizeFactor(style.copyrightSize), style.copyrightColor,
                      style.copyrightPos, 0);
  EndPaint(window, &paint);
}

// Positions run through two rows of three: 1 to 3 are top left, centre and right, 4 to 6 the same
// along the bottom. Anything outside 1 to 6 draws nothing.
constexpr int kPositionTopLeft = 1;
constexpr int kPositionBottomRight = 6;

int AlignmentOfPosition(int position) {
  if (position == 2 || position == 5) return kTextAlignCentre;
  if (position == 3 || position == 6) return kTextAlignRight;
  return kTextAlignLeft;
}

bool IsBottomPosition(int position) { return position >= 4; }

String FaceNarrowed(const String& facesW) {
  String faces;
  Utf16StringToMultiByte(facesW, faces, kCodePage1252, "?", 0);
  return faces;
}

}  // namespace

BackgroundStyle::~BackgroundStyle() {
  picture.Clear();
  smallIcon.Release();
}

// The reference points into the style itself, so its text changes with the next fill.
const String& BackgroundStyle::TitleText() const {
  return displayTitle.IsBlankW() ? defaultTitle : displayTitle;
}

bool LoadBmpFileImage(const String& file, Bitmap& picture) {
  picture.Clear();
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.Data());
  if (file.Length() < kFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') return false;
  // The size field comes from outside: the bitmap is taken only from bytes that are there.
  uint32_t declared = uint32_t(bytes[2]) | uint32_t(bytes[3]) << 8 | uint32_t(bytes[4]) << 16 | uint32_t(bytes[5]) << 24;
  // Once the declared size is known to lie within the file's length, the cast to int below cannot
  // turn negative. A file of 1000 bytes declaring 900 passes on 886 bytes after the header; the
  // rest is ignored.
  if (declared <= uint32_t(kFileHeaderSize) || int64_t{declared} > file.Length()) return false;
  return picture.LoadFromMemory(bytes + kFileHeaderSize, int(declared) - kFileHeaderSize);
}

void FillBackgroundStyle(const InstallerSettings& settings) {
  BackgroundStyle& style = Background;
  style.taskbarText = settings.taskbarText;
  style.pictureFrameStyle = settings.pictureFrameStyle;
  style.pageTextColor.value = settings.pageTextColor;
  style.fullScreen = settings.backgroundMaximized ? 1 : 0;
  style.titleColor.value = settings.titleColor;
  style.monoColor = settings.monoColor ? 1 : 0;
  style.topColor.value = settings.topColor;
  style.bottomColor.value = settings.bottomColor;
  style.titleShadow = settings.titleShadow;
  style.titlePosition = settings.titlePosition;
  style.titleFont = FaceNarrowed(settings.titleFont);
  style.displayTitle = settings.displayTitle;
  style.defaultTitle = GetMessageText(kDefaultTitleMessage);
  style.titleSize = settings.titleSize;
  style.copyrightPos = settings.copyrightPos;
  // At position 0 the second line is never drawn, so its fields may keep their earlier values.
  if (settings.copyrightPos != 0) {
    style.copyrightText = settings.copyrightText;
    style.copyrightColor.value = settings.copyrightColor;
    style.copyrightSize = settings.copyrightSize;
    style.copyrightFont = FaceNarrowed(settings.copyrightFont);
  }
  if (LoadBmpFileImage(settings.backgroundPicture, style.picture))
    style.picture.SetTransparentIndex(int32_t(settings.bitmapTpi));
  style.bitmapSize = int32_t(settings.bitmapSize);
  style.stretchMode = int32_t(settings.stretchMode);
}

// Without a usable work area the window falls back to the full screen. The style must already be
// filled.
HWND CreateBackgroundWindow(HINSTANCE module, HWND owner, bool minimized) {
  bool fullScreen = Background.fullScreen != 0;
  Rect area;
  if (!fullScreen && !GetWorkArea(area)) fullScreen = true;
  // Maximised afterwards, but made over the whole screen already: without a window manager
  // (or under one that ignores the request) a maximised popup would keep its first size.
  if (fullScreen) area = GetScreenRect();
  DWORD style = WS_POPUP | (minimized ? WS_MINIMIZE : 0);
  HWND window = CreateWindowOfEitherWidth(module, owner, style, area);
  if (window == nullptr) return nullptr;
  // Windows can ignore the command of a process's first ShowWindow call in favour of the
  // launcher's start-up information; this hide comes before the call whose command matters.
  ShowWindow(window, SW_HIDE);
  ShowWindow(window, fullScreen ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  // Minimising comes after maximising, so that restoring the window brings back the maximised
  // state.
  if (minimized) ShowWindow(window, SW_MINIMIZE);
  SetForegroundWindow(window);
  SetActiveWindow(window);
  InvalidateRect(window, nullptr, TRUE);
  return window;
}

// Returning 1 for the erase message tells Windows that the background is done; otherwise it would
// stay marked for erasing.
LRESULT CALLBACK BackgroundWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    Rect client = GetClientRectInclusive(window);
    // A minimised window has no client area; an empty fill is no gradient failure.
    if (!client.IsNormalised()) return 1;
    FillColors(dc, client);
    DrawPicture(dc, client);
    return 1;
  }
  if (message == WM_PAINT) {
    PaintLines(window);
    return 0;
  }
  return DefWindowProcAuto(window, message, wParam, lParam);
}

// Negative and very large factors pass through here; the fit bounds the resulting points.
double TitleSizeFactor(double factor) { return std::isfinite(factor) ? factor : 1.0; }

TitleMeasure SetTitleMeasure(TitleMeasure measure) {
  TitleMeasure old = title_measure;
  title_measure = measure != nullptr ? measure : MeasureMultiline;
  return old;
}

// At 96 pixels per inch, 26 points give height 34, and shadow 40 gives an offset of 34 * 40 / 1300
// = 1. With margin 8 and client width 1600, a text 1590 wide fits (1599), while 1591 makes 1600,
// which is not narrower, and 25 points are tried next.
TitleFont FitBackgroundTitle(HDC dc, const String& textW, const char* face, double points, int clientWidth,
                             int horizontalMargin, int shadow) {
  // The comparison also takes a NaN to the largest size; below 0 no size is meant.
  if (!(points <= kMaxTitlePoints)) points = kMaxTitlePoints;
  if (points < 0) points = 0;
  int pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
  TitleFont fit;
  for (;; points -= 1.0) {
    fit.points = points;
    fit.height = int(pixelsPerInch * points / 72.0);
    fit.shadowOffset = int(int64_t{fit.height} * shadow / kShadowDivisor);
    fit.font = CreateFontFromStyle(face, fit.height, 0, DEFAULT_CHARSET, kTitleWeight, 0, 0, ANTIALIASED_QUALITY, 0, 0,
                                   OUT_TT_PRECIS);
    // Tested after the font is created, so the smallest size also comes back with its font. This
    // also ends the loop however narrow the window is.
    if (points <= kMinTitlePoints) return fit;
    // The font is selected only for measuring: a rejected one must be out of the context before it
    // is deleted.
    HGDIOBJ old = SelectObjectSafe(dc, fit.font);
    Size extent = title_measure(dc, textW.TextW(), textW.LengthW());
    SelectObjectSafe(dc, old);
    if (int64_t{extent.cx} + fit.shadowOffset + horizontalMargin < clientWidth) return fit;
    DeleteObjectSafe(fit.font);
  }
}

void DrawBackgroundTitle(HWND window, HDC dc, const String& textW, const char* faces, double points, Color color,
                         int position, int shadow) {
  if (textW.IsBlankW() || position < kPositionTopLeft || position > kPositionBottomRight) return;
  Rect client = GetClientRectInclusive(window);
  int width = client.Width(), height = client.Height();
  int horizontalMargin = width / 200, verticalMargin = height / 400;
  String face = FirstInstalledFaceOfList(faces);
  TitleFont fit = FitBackgroundTitle(dc, textW, face.TextA(), points, width, horizontalMargin, shadow);
  HGDIOBJ old = SelectObjectSafe(dc, fit.font);
  int x = horizontalMargin + fit.shadowOffset;
  int lineWidth = width - 2 * x;
  int alignment = AlignmentOfPosition(position);
  int top = verticalMargin;
  if (IsBottomPosition(position)) {
    Size extent = title_measure(dc, textW.TextW(), textW.LengthW());
    // Leaves room below the text for the shadow as well: height 1080, text 40, offset 1 and margin
    // 2 give top 1037.
    top = height - extent.cy - fit.shadowOffset - verticalMargin;
  }
  // An opaque text background would cover the picture, and the second pass would cover the shadow.
  SetBkTransparent(dc, true);
  // The shadow goes first, so that the coloured text lies over it.
  if (fit.shadowOffset > 0) {
    SetDcTextColor(dc, 0);
    DrawMultilineText(dc, x, top + fit.shadowOffset, lineWidth, fit.height, textW.TextW(), textW.LengthW(), alignment);
  }
  SetDcTextColor(dc, color.value);
  DrawMultilineText(dc, horizontalMargin, top, lineWidth, fit.height, textW.TextW(), textW.LengthW(), alignment);
  SelectObjectSafe(dc, old);
  DeleteObjectSafe(fit.font);
}

// Returns true even when no window could be made.
bool ShowRunBackgroundWindow() {
  FillBackgroundStyle(RunSettings());
  BackgroundWindow = CreateBackgroundWindow(InstanceHandle, nullptr, MinimizedMode);
  if (BackgroundWindow != nullptr) ApplyDialogIconsIfEnabled(BackgroundWindow);
  return true;
}

void KeepBackgroundPicture() {
  if (!HasFlagL(kFlagsKeepPicture)) return;
  // A run without the window (silent) never loaded the picture; the uninstaller's window may still show it.
  Bitmap& picture = Background.picture;
  if (picture.IsEmpty() && LoadBmpFileImage(RunSettings().backgroundPicture, picture))
    picture.SetTransparentIndex(int32_t(RunSettings().bitmapTpi));
  if (picture.IsEmpty()) return;
  String path = GetUninstallFolderFile(kKeptPictureName);
  if (!HasFlagH(kFlagsHNoStatusPaths)) ShowStatusPath(path.TextW());
  // The uninstall entry is added only once the file has been written, so a failed save leaves no
  // entry.
  if (picture.SaveBmpFile(path.TextW())) AddUninstallEntryW(path, kUninstallFile);
}
