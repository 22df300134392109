// The installer's message boxes over the system's box.
#include "installer/message_boxes.h"

#include "installer/app_info.h"
#include "installer/exit.h"
#include "installer/message_texts.h"
#include "installer/run_state.h"

namespace {

constexpr int kErrorCaptionMessage = 21;
constexpr int kCancelQuestionMessage = 28;
constexpr int kCancelCaptionMessage = 20;
constexpr uint64_t kShowErrorsWhenAutomaticH = uint64_t{0x8} << 32;

}  // namespace

int ShowMessage(const String& text, const String& caption, UINT type, HWND owner) {
  if (SilentMode) return 1;
  if (owner == nullptr) owner = GetDialogParent();
  const String& shownCaption = caption.LengthW() > 0 ? caption : AppInfo.productNameW;
  return MessageBoxW(owner, text.TextW(), shownCaption.TextW(), type | MB_SETFOREGROUND);
}

bool AskOkCancel(const String& text, const String& caption) {
  return SilentMode || ShowMessage(text, caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

bool AskYesNo(const String& text, const String& caption) {
  return SilentMode || ShowMessage(text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowErrorBox(const String& text) {
  if (text.IsBlankW()) return;
  if (AutomaticMode && (ProductFlags & kShowErrorsWhenAutomaticH) == 0) return;
  String caption = GetMessageText(kErrorCaptionMessage);
  if (caption.LengthW() == 0) caption = L"Error";
  ShowMessage(text, caption, MB_OK | MB_ICONERROR);
}

void ConfirmCancel() {
  if (AskYesNo(GetMessageText(kCancelQuestionMessage), GetMessageText(kCancelCaptionMessage))) AbortSetup();
}
