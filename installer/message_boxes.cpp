// The installer's message boxes over the system's box.
#include "installer/message_boxes.h"

#include "core/code_pages.h"
#include "installer/app_info.h"
#include "installer/button_bar.h"
#include "installer/exit.h"
#include "installer/run_state.h"
#include "installer/wizard_frame.h"
#include "ui/dialogs.h"

namespace {

constexpr int kErrorCaptionMessage = 21;
constexpr int kCancelQuestionMessage = 28;
constexpr int kCancelCaptionMessage = 20;
constexpr int kCodePageWestern = 1252;
constexpr uint64_t kShowErrorsWhenAutomaticH = uint64_t{0x8} << 32;

// The hook of the box about to be shown, until that box is activated.
HHOOK RelabelHook = nullptr;

struct BoxButton {
  int id;
  int message;  // 0: the system's caption stays
  int image;
};

const BoxButton kBoxButtons[] = {
    {IDOK, 0, kNextButtonImage},          {IDYES, 79, kNextButtonImage},  {IDNO, 80, kCancelButtonImage},
    {IDCANCEL, 49, kCancelButtonImage},   {IDRETRY, 100, kRetryButtonImage},
};

constexpr UINT_PTR kLayoutTimer = 0x7B42;

void Relabel(HWND box) {
  for (const BoxButton& button : kBoxButtons) {
    String caption = button.message != 0 ? GetMessageText(button.message) : String();
    if (caption.LengthW() > 0) SetDialogItemTextW(box, button.id, caption.TextW());
  }
}

void CALLBACK LayOutBoxButtons(HWND box, UINT, UINT_PTR timer, DWORD) {
  KillTimer(box, timer);
  ButtonBar bar;
  for (const BoxButton& button : kBoxButtons) bar.AddButton(box, button.id, &ButtonImageHolder(button.image), button.image);
  bar.Layout(box, 0);
}

}  // namespace

// Wine activates a box while its WM_INITDIALOG is still placing the buttons (it focuses the
// default button before it places the others), so the bar is laid out from the box's own
// message loop, once the box is complete; the captions go on at once.
LRESULT CALLBACK MessageBoxRelabelHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HCBT_ACTIVATE) return CallNextHookEx(RelabelHook, code, wParam, lParam);
  HWND box = reinterpret_cast<HWND>(wParam);
  ApplyDialogIconsIfEnabled(box);
  CenterOnParent(box);
  Relabel(box);
  if (SetTimer(box, kLayoutTimer, USER_TIMER_MINIMUM, LayOutBoxButtons) == 0) LayOutBoxButtons(box, 0, kLayoutTimer, 0);
  UnhookWindowsHookEx(RelabelHook);
  RelabelHook = nullptr;
  return 0;
}

int ShowMessage(const String& text, const String& caption, UINT type, HWND owner) {
  if (SilentMode) return 1;
  if (RelabelHook == nullptr) RelabelHook = SetWindowsHookExW(WH_CBT, MessageBoxRelabelHook, nullptr, GetCurrentThreadId());
  // A busy cursor must not hang over a question.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  if (owner == nullptr) owner = GetDialogParent();
  const String& shownCaption = caption.LengthW() > 0 ? caption : AppInfo.productNameW;
  int answer = ShowMessageBox(owner, text.TextW(), shownCaption.TextW(), type | MB_SETFOREGROUND);
  // A box that was never shown (no windows may be made) leaves its hook: it would relabel
  // the next window this thread activates.
  if (RelabelHook != nullptr) {
    UnhookWindowsHookEx(RelabelHook);
    RelabelHook = nullptr;
  }
  return answer;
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

void ShowErrorFormatted(const String& format, std::initializer_list<MessageArgument> arguments) {
  ShowErrorBox(FormatMessageText(format, arguments));
}

void ShowSystemErrorA(const char* text) {
  String wide;
  MultiByteToUtf16(text != nullptr ? text : "", kMeasureLength, wide, kCodePageWestern);
  ShowErrorBox(wide);
}

void ConfirmCancel() {
  if (AskYesNo(GetMessageText(kCancelQuestionMessage), GetMessageText(kCancelCaptionMessage))) AbortSetup();
}
