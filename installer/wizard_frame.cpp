// The pages' shared frame.
#include "installer/wizard_frame.h"

bool IsPlainOrBannerLayout(int layout) { return layout == kPlainLayout || layout == kBannerLayout; }

String PageTemplateName(const wchar_t* baseName, int layout) {
  String name(baseName);
  if (layout == kPlainLayout) name.AppendW(L"2");
  else if (layout == kPanelLayout) name.AppendW(L"4");
  else if (layout != kSidePictureLayout) name.AppendW(L"3");
  return name;
}

void CenterOnParent(HWND) {}

void ApplyDialogIcons(HWND) {}

void ApplyDialogIconsIfEnabled(HWND) {}

void SetUpWizardPage(HWND, int, const String&, const String&, const String&) {}

INT_PTR WizardDialogCommonProc(HWND, UINT, WPARAM, LPARAM, int) { return 0; }
