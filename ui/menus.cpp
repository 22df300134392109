// Menus: null-tolerant creation, items and the popup that returns its command.
#include "ui/menus.h"

// Wraps the Win32 menu calls so that a failed creation can be passed on unchecked: each later call
// tests for a null menu and returns false, or 0 for the popup.
HMENU CreateMenuOrPopup(bool popup) { return popup ? CreatePopupMenu() : CreateMenu(); }

bool AppendMenuItem(HMENU menu, const char* text, UINT id, UINT flags) {
  return menu != nullptr && AppendMenuA(menu, flags, id, text);
}

bool EnableMenuItemSafe(HMENU menu, UINT id, bool enable) {
  // EnableMenuItem returns the item's previous state, which may be 0, so only -1, a missing item,
  // counts as failure.
  return menu != nullptr && EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED)) != -1;
}

bool DestroyMenuSafe(HMENU menu) { return menu != nullptr && DestroyMenu(menu); }

int TrackPopupMenuCommand(HMENU menu, HWND owner, int x, int y, UINT flags) {
  if (menu == nullptr) return 0;
  return int(TrackPopupMenu(menu, flags | TPM_RETURNCMD, x, y, 0, owner, nullptr));
}
