// The button bar's buttons and their images.
#include "installer/button_bar.h"

#include "core/arithmetic.h"
#include "installer/run_state.h"
#include "ui/control_images.h"
#include "ui/dialogs.h"
#include "ui/gdi_drawing.h"
#include "ui/windows.h"

namespace {

// Lays out a dialog's buttons as one row, worked out from right to left on stored rectangles; the
// windows move only when the whole row is final. Buttons are added first, each with its current
// rectangle, and the layout then sorts them rightmost first, widens them to their captions, fits
// the row into the client area and sets the pictures. Picture holders are shared by the whole
// process, while a bar keeps only pointers to them.
constexpr uint32_t kButtonImagesF = 0x400;
constexpr int kImageDialogUnits = 10;

// The sort hands over pointers to the elements, which are pointers themselves. Comparing instead
// of subtracting cannot overflow.
int CompareButtonsByLeft(const void* a, const void* b) {
  const MB_Button* first = *static_cast<MB_Button* const*>(a);
  const MB_Button* second = *static_cast<MB_Button* const*>(b);
  return first->rect.left < second->rect.left ? -1 : first->rect.left > second->rect.left ? 1 : 0;
}

int CompareButtonsByLeftDesc(const void* a, const void* b) { return CompareButtonsByLeft(b, a); }

// The side of the square picture in pixels, 0 without pictures; false when the dialog
// cannot map its units.
bool ImageSide(HWND dialog, bool images, int& side) {
  side = 0;
  if (!images) return true;
  // With base units of 6 by 13 pixels, 10 dialog units map to 15 by 16, so the side is 15.
  Point size{kImageDialogUnits, kImageDialogUnits};
  if (!DialogPointToPixels(dialog, size)) return false;
  side = size.x < size.y ? size.x : size.y;
  return true;
}

// Pictures sit left of the caption, so the caption starts one blank away from them.
String ButtonCaption(HWND button, bool images) {
  String caption = GetWindowTextStringW(button);
  // A caption that already starts with a blank stays as it is, so a second layout adds no further
  // one.
  if (images && caption.CharAtW(0) != L' ') {
    caption.InsertW(L" ", 0);
    SetWindowTextWSafe(button, caption.TextW());
  }
  return caption;
}

int CaptionWidth(HDC dc, HWND button, const String& caption) {
  // A control answers null when it uses the system font; the measuring then takes the default GUI
  // font.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0));
  if (font == nullptr) font = GetStockObject(DEFAULT_GUI_FONT);
  if (font == nullptr) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  int width = MeasureText(dc, caption.TextW(), caption.LengthW(), 0).cx;
  SelectObject(dc, old);
  return width;
}

bool ClientRight(HWND dialog, int32_t& right) {
  RECT client;
  if (!GetClientRect(dialog, &client)) return false;
  right = client.right - 1;
  return true;
}

// Floor division: an odd spare pixel goes to the right margin.
int32_t HalfTowardMinusInfinity(int32_t value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

}  // namespace

// A resource number outside 4 to 7 gets the first holder, never one outside the array.
GdiObjectHolder& ButtonImageHolder(int imageResource) {
  static GdiObjectHolder holders[kRetryButtonImage - kNextButtonImage + 1];
  int index = imageResource - kNextButtonImage;
  if (index < 0 || index > kRetryButtonImage - kNextButtonImage) index = 0;
  return holders[index];
}

// The image pointer is stored as given, so its holder must outlive the bar.
bool ButtonBar::AddButton(HWND dialog, int controlId, GdiObjectHolder* image, int imageResource) {
  HWND window = GetDlgItem(dialog, controlId);
  if (window == nullptr) return false;
  MB_Button* button = buttons_.AppendDefault();
  button->window = window;
  button->image = image;
  button->imageResource = imageResource;
  button->rect = GetChildRect(window);
  return true;
}

void ButtonBar::SortByLeft(bool ascending) {
  buttons_.Sort(ascending ? CompareButtonsByLeft : CompareButtonsByLeftDesc);
}

// Needs the rightmost button first. With unit 6 and frame 3 the pad is 18; a caption of 60 and a
// picture of 15 need 93, so a button 75 wide grows 18 to the left. Buttons never shrink here.
void ButtonBar::PackFromRight(HDC dc, int unit, int imageSide, bool images) {
  const int pad = 2 * (unit + DialogFrameWidth());
  for (int i = 0; i < buttons_.count; ++i) {
    MB_Button& button = buttons_.At(i);
    String caption = ButtonCaption(button.window, images);
    int64_t needed = int64_t{CaptionWidth(dc, button.window, caption)} + imageSide + pad;
    int64_t grow = needed - button.rect.Width();
    if (grow > 0) button.rect.left = int32_t(button.rect.left - grow);
    // Edges are inclusive: left 300 and unit 6 put the next right edge at 293, leaving 294 to 299
    // free.
    if (i + 1 < buttons_.count) buttons_.At(i + 1).rect.SetRightKeepWidth(button.rect.left - unit - 1);
  }
}

void ButtonBar::FitIntoRow(HWND dialog, int unit, int flags) {
  int32_t clientRight = 0;
  if (ClientRight(dialog, clientRight)) {
    int32_t shift = clientRight - unit - buttons_.At(0).rect.right;
    for (int i = 0; i < buttons_.count; ++i) buttons_.At(i).rect.Offset(shift, 0);
  }
  // Positive when the leftmost button starts less than a unit from the left edge.
  int32_t excess = unit - buttons_.At(buttons_.count - 1).rect.left;
  if (excess > 0) {
    FractionStepper stepper;
    stepper.Init(excess, buttons_.count);
    int32_t sum = 0;
    for (int i = 0; i < buttons_.count; ++i) {
      Rect& rect = buttons_.At(i).rect;
      int32_t step = stepper.Next();
      // Each button loses its own step in width and moves right by the steps before it, which
      // keeps the gaps. Steps 4, 3 and 3 move the last left edge by 10.
      rect.left += sum + step;
      rect.right += sum;
      sum += step;
    }
  } else if (flags & kCentreRow) {
    // An excess of -5 shifts the row by -3, leaving 2 spare pixels on the left and 3 on the right.
    int32_t shift = HalfTowardMinusInfinity(excess);
    for (int i = 0; i < buttons_.count; ++i) buttons_.At(i).rect.Offset(shift, 0);
  }
}

// An early return leaves every window where it was.
void ButtonBar::Layout(HWND dialog, int flags) {
  if (buttons_.count == 0) return;
  SortByLeft(false);
  const bool images = HasFlagF(kButtonImagesF);
  int imageSide = 0;
  if (!ImageSide(dialog, images, imageSide)) return;
  HDC dc = GetDC(dialog);
  if (dc == nullptr) return;
  const int unit = DialogBaseUnitX(dialog);
  PackFromRight(dc, unit, imageSide, images);
  FitIntoRow(dialog, unit, flags);
  for (int i = 0; i < buttons_.count; ++i) {
    MB_Button& button = buttons_.At(i);
    MoveWindowToRect(button.window, button.rect);
    if (images && button.image != nullptr)
      SetControlImageFromResource(button.window, *button.image, button.imageResource, imageSide);
  }
  ReleaseDC(dialog, dc);
}
