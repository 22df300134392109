// Menus and popup menus that return the chosen command.
#pragma once
#include "core/platform.h"

HMENU CreateMenuOrPopup(bool popup);
// AppendMenuA; false for a null menu.
bool AppendMenuItem(HMENU menu, const char* text, UINT id, UINT flags);
bool EnableMenuItemSafe(HMENU menu, UINT id, bool enable);
bool DestroyMenuSafe(HMENU menu);
// TrackPopupMenu with TPM_RETURNCMD: the chosen id, 0 for none.
int TrackPopupMenuCommand(HMENU menu, HWND owner, int x, int y, UINT flags);
