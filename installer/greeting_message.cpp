// The greeting: an OK/Cancel box with the installer's buttons, or one of the greeting pages.
#include "installer/wizard_pages.h"

#include <commctrl.h>

#include "installer/background_window.h"
#include "installer/button_bar.h"
#include "installer/run_state.h"
#include "installer/wizard_frame.h"
#include "ui/dialogs.h"
#include "ui/windows.h"

namespace {

// The box's thread is the installer's main thread: one hook at a time.
HHOOK ButtonHook = nullptr;

const char* GreetingTemplate(int style) {
  if (style == 1) return "GreetingDlg";
  if (style == 3) return "GreetingDlg4";
  return "GreetingDlg3";
}

// The greeting's SysLink class is registered by version 6 of the common controls only.
// The library is named, not given with the system folder's path: the manifest's activation
// context redirects the name to version 6, which a full path would bypass.
void RegisterLinkControl() {
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  HMODULE library = LoadLibraryW(L"comctl32.dll");
  auto init = library != nullptr ? reinterpret_cast<InitFunction>(
                                       reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")))
                                 : nullptr;
  const INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
  if (init != nullptr) init(&classes);
}

void DressMessageBox(HWND box) {
  SetWindowSmallIcon(box, Background.smallIcon.Get());
  EnableCloseMenuItem(box, false);
  ButtonBar bar;
  bar.AddButton(box, IDOK, &ButtonImageHolder(kNextButtonImage), kNextButtonImage);
  bar.AddButton(box, IDCANCEL, &ButtonImageHolder(kCancelButtonImage), kCancelButtonImage);
  bar.Layout(box, 0);
}

}  // namespace

LRESULT CALLBACK MessageBoxButtonHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HCBT_ACTIVATE) return CallNextHookEx(ButtonHook, code, wParam, lParam);
  DressMessageBox(reinterpret_cast<HWND>(wParam));
  UnhookWindowsHookEx(ButtonHook);
  ButtonHook = nullptr;
  return 0;
}

bool ShowInstallerMessage(HWND owner, const String& caption, const String& text, uint32_t lowFlags,
                          uint32_t highFlags, int style) {
  (void)lowFlags;
  String shown = text;
  if (style == 2) shown.InsertW(L"\r\n\r\n", 0);
  if (style != 0) {
    RegisterLinkControl();
    return RunModalDialog(GreetingTemplate(style), owner, GreetingDlgProc, reinterpret_cast<LPARAM>(&shown)) != 1003;
  }
  if ((highFlags & 0x100000) != 0 && ButtonHook == nullptr) {
    ButtonHook = SetWindowsHookExW(WH_CBT, MessageBoxButtonHook, nullptr, GetCurrentThreadId());
  }
  const int answer = ShowMessageBox(owner, shown.TextW(), caption.TextW(), MB_OKCANCEL);
  // A box that never activated (no window creation allowed) leaves its hook behind.
  if (ButtonHook != nullptr) {
    UnhookWindowsHookEx(ButtonHook);
    ButtonHook = nullptr;
  }
  return answer != IDCANCEL;
}
