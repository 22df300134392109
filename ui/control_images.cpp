// Control images resampled from bitmap resources.
#include "ui/control_images.h"

#include "core/arithmetic.h"
#include "ui/bitmap.h"

// Loads a bitmap resource on first use, resizes it and keeps it in the caller's holder, which
// later calls reuse whatever number or size they pass; the control only borrows the handle.
bool SetControlImageFromResource(HWND control, GdiObjectHolder& holder, int resourceNumber, int size) {
  if (holder.IsEmpty()) {
    Bitmap picture;
    if (!picture.LoadFromResource(MAKEINTRESOURCEW(resourceNumber))) return false;
    picture.Resize(size, size, 1.0, 0, nullptr);
    holder.Set(picture.MakeHBitmap(), true);
  }
  SendMessageW(control, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(holder.Get()));
  return true;
}

bool SetDialogItemBitmap(HWND dialog, int controlId, GdiObjectHolder& holder, int resourceNumber, int size) {
  // At base units of 6 x 13 a size of 16 maps to 24 x 26, and 24 is used.
  RECT units = {0, 0, size, size};
  MapDialogRect(dialog, &units);
  return SetControlImageFromResource(GetDlgItem(dialog, controlId), holder, resourceNumber,
                                     Min(units.right, units.bottom));
}
