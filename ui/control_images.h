// Button images from the program's bitmap resources, resampled to the control's size.
#pragma once
#include "core/platform.h"
#include "ui/gdi_holders.h"

// When the holder is empty, the resource resized to size x size pixels becomes its DIB
// section (owned); then the holder's bitmap goes on the control (BM_SETIMAGE). False when
// the resource can't be loaded.
bool SetControlImageFromResource(HWND control, GdiObjectHolder& holder, int resourceNumber, int size);
// The size in dialog units turned into pixels, the smaller side taken for both.
bool SetDialogItemBitmap(HWND dialog, int controlId, GdiObjectHolder& holder, int resourceNumber, int size);
