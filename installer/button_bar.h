// The button bar: a dialog's buttons widened to their translated captions and packed from the right.
#pragma once
#include "core/geometry.h"
#include "core/platform.h"
#include "core/ptr_vector.h"
#include "ui/gdi_holders.h"

// Image resources of the buttons, each with one process-wide holder.
constexpr int kNextButtonImage = 4;    // Next, OK, Yes
constexpr int kCancelButtonImage = 5;  // Cancel, No
constexpr int kBrowseButtonImage = 6;
constexpr int kRetryButtonImage = 7;

struct MB_Button {
  HWND window = nullptr;
  GdiObjectHolder* image = nullptr;
  int32_t imageResource = 0;
  Rect rect;  // in the parent's client coordinates, inclusive
};
VQ_ELEMENT_TYPE_NAME(MB_Button, "struct MB_Button")


// The process-wide holder of the image resource (4 to 7).
GdiObjectHolder& ButtonImageHolder(int imageResource);

class ButtonBar {
public:
  // False, and nothing appended, when the dialog has no such control.
  bool AddButton(HWND dialog, int controlId, GdiObjectHolder* image, int imageResource);
  // Flag kCentreRow centres the row when it fits.
  void Layout(HWND dialog, int flags);
  void SortByLeft(bool ascending);
  PtrVector<MB_Button>& Buttons() { return buttons_; }

  static constexpr int kCentreRow = 1;

private:
  // Each button widened to the left to its caption, the next one a base unit to its left.
  void PackFromRight(HDC dc, int unit, int imageSide, bool images);
  // The row ends a base unit from the right edge; an overflow comes off the widths.
  void FitIntoRow(HWND dialog, int unit, int flags);

  PtrVector<MB_Button> buttons_;
};
