// The button bar's buttons and their images.
#include "installer/button_bar.h"

#include "ui/windows.h"

GdiObjectHolder& ButtonImageHolder(int imageResource) {
  static GdiObjectHolder holders[kRetryButtonImage - kNextButtonImage + 1];
  int index = imageResource - kNextButtonImage;
  if (index < 0 || index > kRetryButtonImage - kNextButtonImage) index = 0;
  return holders[index];
}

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

void ButtonBar::Layout(HWND, int) {}

void ButtonBar::SortByLeft(bool) {}
