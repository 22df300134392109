// The wizard's destination, Start-menu, password and summary pages, with their runners and folder pickers.
#include "installer/wizard_pages.h"

#include "core/numbers.h"
#include "installer/button_bar.h"
#include "installer/exit.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/payload_phases.h"
#include "installer/required_space.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/wizard_frame.h"
#include "installer/wizard_pages_common.h"
#include "system/file_names.h"
#include "system/paths.h"
#include "ui/common_dialogs.h"
#include "ui/control_images.h"
#include "ui/dialogs.h"
#include "ui/windows.h"

// Runs the destination, Start-menu, password and summary pages, from the choice of template to the
// stored result. Each runner opens a modal dialog and turns its end code into an answer, except
// the summary's, whose result is left in SummaryChoices. The folder pages copy their edit into
// InstallDirW or StartMenuFolder only when 1001 is pressed, so a cancelled page changes neither.
// The folder pickers write just the edit, and the choice takes effect with that same button.
SummaryStates SummaryChoices;

namespace {

// Both the destination page and the Start-menu page use this id, which lets them share the browse
// button's setup and the length limit.
constexpr int kFolderEdit = 1015;
constexpr int kBrowseButton = 1013;
constexpr int kPasswordEdit = 1019;
constexpr int kFolderUnits = 259;
constexpr int kPasswordUnits = 64;
// The summary's settings items: the program to run, its folder, the document to open.
constexpr int kSummaryProgramItem = 0;
// These three index Settings.summaryAndUrls; they do not follow the order in which the boxes are
// placed.
constexpr int kSummaryFolderItem = 1;
constexpr int kSummaryDocumentItem = 2;

// EM_LIMITTEXT restricts what the user types. Text set by the program may be longer and is not
// cut.
void LimitEdit(HWND page, int id, int units) { SendMessageW(GetDialogItem(page, id), EM_LIMITTEXT, units, 0); }

void SetUpBrowseButton(HWND page) {
  String caption = GetMessageText(52);
  // With this flag the button carries an image beside its caption, and the caption starts with a
  // blank.
  if ((ProductFlags2 & 0x400) != 0) {
    caption.InsertCharW(L' ', 0);
    SetDialogItemBitmap(page, kBrowseButton, ButtonImageHolder(kBrowseButtonImage), kBrowseButtonImage, 10);
  }
  SetDialogItemTextW(page, kBrowseButton, caption.TextW());
}

// ---- Destination page ----

bool StartMenuFollows = true;

void ShowSpaceLines(HWND page) {
  // Without this flag neither of the two space lines is written.
  if ((ProductFlags2 & 0x400000) == 0) return;
  const String folder = GetDialogItemTextW(page, kFolderEdit);
  const wchar_t letter = GetDriveLetterW(folder.TextW(), 0);
  const char driveLetter = static_cast<char>(letter);
  String required = GetMessageText(92);
  required.AppendW(L" ", ByteCountText(ComputeRequiredSpace(driveLetter, PayloadFileSizes())));
  SetDialogItemTextW(page, 1036, required.TextW());
  if (letter >= L'A' && letter <= L'Z') {
    const wchar_t root[] = {letter, L':', L'\\', 0};
    ULARGE_INTEGER available = {};
    int64_t free = 0;
    // If the query fails, as for a drive without a disk, the line shows 0 bytes.
    if (GetDiskFreeSpaceExW(root, &available, nullptr, nullptr)) free = static_cast<int64_t>(available.QuadPart);
    String line = GetMessageText(93);
    line.AppendW(L" ", ByteCountText(free < 0 ? 0 : free));
    SetDialogItemTextW(page, 1037, line.TextW());
  }
  if (PageLayout(kChooseDirLayoutSlot) == kPanelLayout) {
    InvalidateDialogItem(page, 1036);
    InvalidateDialogItem(page, 1037);
  }
}

void StartChooseDirPage(HWND page) {
  SetDialogItemTextW(page, kFolderEdit, InstallDirW.TextW());
  LimitEdit(page, kFolderEdit, kFolderUnits);
  SetUpBrowseButton(page);
  // Next reads message 48 when the Start-menu page follows and 90 when it does not.
  StartPage(page, PageLayout(kChooseDirLayoutSlot), PageTexts{11, StartMenuFollows ? 48 : 90, 49, 24, true},
            Settings.productTitle);
  // Both commands are posted, so they run after WM_INITDIALOG has finished, the space lines first
  // and the foreground switch second.
  PostCommand(page, kSpaceUpdateCommand);
  PostCommand(page, kForegroundCommand);
}

bool OnChooseDirCommand(HWND page, int id, int code) {
  switch (id) {
    case kSpaceUpdateCommand:
      ShowSpaceLines(page);
      return true;
    case kForegroundCommand:
      SetForegroundWindowSafe(page);
      return true;
    case kFolderEdit:
      // Posting lets the edit finish its own notification before the disk is queried.
      if (code == EN_CHANGE) PostCommand(page, kSpaceUpdateCommand);
      return true;
    case kBrowseButton:
      BrowseInstallFolder(page);
      return true;
    case 1001:
      // The edit has to be read while the page exists; the runner returns only after the window is
      // gone.
      InstallDirW = GetDialogItemTextW(page, kFolderEdit);
      EndPage(page, 1001);
      return true;
  }
  return false;
}

// ---- Start-menu page ----

bool OnStartMenuCommand(HWND page, int id, int code) {
  switch (id) {
    case kFolderEdit:
      // Next follows the text with each change: "Games\Tools" enables it, "..\Tools" disables it.
      // That is why the 1001 case below stores the name without another test.
      if (code == EN_CHANGE) {
        EnableDialogItem(page, 1001, IsValidStartMenuName(GetDialogItemTextW(page, kFolderEdit).TextW()));
      }
      return true;
    case kBrowseButton:
      BrowseStartMenuFolder(page);
      return true;
    case 1001:
      StartMenuFolder = GetDialogItemTextW(page, kFolderEdit);
      EndPage(page, 1001);
      return true;
  }
  return false;
}

// ---- Password page ----

bool OnPasswordCommand(HWND page, int id) {
  // Cancel ends with 0 instead of 1003, as AskInstallPassword accepts only 1. EndPage's TRUE
  // becomes the handled answer.
  if (id == 1003) return EndPage(page, 0);
  if (id != 1001) return false;
  const String typed = GetDialogItemTextA(page, kPasswordEdit);
  const String& password = Settings.password;
  // The lengths are compared first, so memcmp never reads past the shorter of the two. The match
  // is exact, with upper and lower case distinct.
  if (typed.Length() == password.Length() && memcmp(typed.Data(), password.Data(), typed.Length()) == 0) {
    return EndPage(page, 1);
  }
  // Each wrong guess costs half a second.
  Sleep(500);
  ShowMessage(GetMessageText(102), GetMessageText(21), MB_ICONERROR, page);
  // The page stays open, and the cursor goes back to the field for the next try.
  FocusDialogItem(page, kPasswordEdit);
  return true;
}

// ---- Summary page ----

constexpr int kSummaryBoxes[] = {1025, 1023, 1029, 1027};  // in the order they are placed

bool IsSummaryBox(int id) { return id == 1023 || id == 1025 || id == 1027 || id == 1029; }

void StartSummaryPage(HWND page) {
  const int layout = PageLayout(kSummaryLayoutSlot);
  // The -1 leaves the caption of 1003 alone.
  StartPage(page, layout, PageTexts{42, 95, -1, 43, false}, Settings.productTitle);
  // An empty text is the sign that a choice is not offered; SetUpSummaryCheckBoxes hides the box
  // for it.
  auto offer = [](bool on, int messageId) { return on ? GetMessageText(messageId) : String(); };
  // The order has to match kSummaryBoxes (1025, 1023, 1029, 1027), because texts and boxes are
  // paired by index.
  const String texts[] = {
      offer(Settings.summaryAndUrls[kSummaryProgramItem].Length() > 0, 84),
      offer(Settings.summaryAndUrls[kSummaryFolderItem].Length() > 0, 83),
      offer(Settings.summaryAndUrls[kSummaryDocumentItem].Length() > 0, 87),
      offer(HasHighFlag(0x2000000), 85),
  };
  SetUpSummaryCheckBoxes(page, layout, texts);
}

// Reads the boxes while the page still exists. Without keepStates all four choices become false,
// whatever is ticked, and the page ends with 1 either way.
INT_PTR EndSummary(HWND page, bool keepStates) {
  SummaryChoices.openFolder = keepStates && IsDialogItemChecked(page, 1023);
  SummaryChoices.runProgram = keepStates && IsDialogItemChecked(page, 1025);
  SummaryChoices.viewLog = keepStates && IsDialogItemChecked(page, 1027);
  SummaryChoices.openDocument = keepStates && IsDialogItemChecked(page, 1029);
  return EndPage(page, 1);
}

}  // namespace

// ---- Destination page ----

INT_PTR CALLBACK ChooseDirDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      StartChooseDirPage(page);
      return TRUE;
    case WM_COMMAND:
      if (OnChooseDirCommand(page, LOWORD(wParam), HIWORD(wParam))) return TRUE;
      break;
  }
  return WizardDialogCommonProc(page, message, wParam, lParam, PageLayout(kChooseDirLayoutSlot));
}

bool ShowChooseDirDialog(bool startMenuPageFollows) {
  // Has to be set before the dialog runs, since StartChooseDirPage reads it to pick the caption of
  // Next.
  StartMenuFollows = startMenuPageFollows;
  const String name = PageTemplateName(L"ChooseDirDlg", PageLayout(kChooseDirLayoutSlot));
  String nameA;
  nameA.SetNarrowedW(name);
  // Only 1003 counts as Cancel; any other end code lets the run go on.
  return RunModalDialog(nameA.TextA(), BackgroundWindow, ChooseDirDlgProc, 0) != 1003;
}

bool BrowseInstallFolder(HWND page) {
  BrowseFolderRequest request;
  request.owner = page;
  request.title = GetMessageText(11);
  request.initialFolder = GetDialogItemTextW(page, kFolderEdit);
  if (HasHighFlag(0x20)) request.flags = kBrowseRootComputer | kBrowsePlain;
  const bool chosen = BrowseForFolder(request);
  // Only the edit changes here; InstallDirW waits for Next, so the user can still correct or
  // cancel the choice.
  if (chosen) SetDialogItemTextW(page, kFolderEdit, request.result.TextW());
  // The focus returns to the edit whether or not a folder was chosen.
  FocusDialogItem(page, kFolderEdit);
  return chosen;
}

// ---- Start-menu page ----

// The Start-menu group is a folder below Programs: an empty part (a leading or doubled
// backslash), a "." or ".." part would lead out of it, and a name Windows changes (a trailing
// dot or blank) or a device name would put the shortcuts elsewhere than the uninstaller
// looks. The same rule as every other name the run joins below a folder.
bool IsValidStartMenuName(const wchar_t* name) { return name != nullptr && IsPlainRelativePathW(String(name), 0); }

INT_PTR CALLBACK StartMenuDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDialogItemTextW(page, kFolderEdit, StartMenuFolder.TextW());
      LimitEdit(page, kFolderEdit, kFolderUnits);
      SetUpBrowseButton(page);
      StartPage(page, PageLayout(kStartMenuLayoutSlot), PageTexts{88, 90, 49, 89, true}, Settings.productTitle);
      // Tested once at the start as well, because the name from the settings may be empty or
      // invalid before the user has typed anything. It follows StartPage, which has set up the
      // button.
      EnableDialogItem(page, 1001, IsValidStartMenuName(StartMenuFolder.TextW()));
      return TRUE;
    case WM_COMMAND:
      if (OnStartMenuCommand(page, LOWORD(wParam), HIWORD(wParam))) return TRUE;
      break;
  }
  return WizardDialogCommonProc(page, message, wParam, lParam, PageLayout(kStartMenuLayoutSlot));
}

bool ShowStartMenuDialog() {
  const String name = PageTemplateName(L"StartMenuDlg", PageLayout(kStartMenuLayoutSlot));
  String nameA;
  nameA.SetNarrowedW(name);
  return RunModalDialog(nameA.TextA(), GetDialogParent(), StartMenuDlgProc, 0) != 1003;
}

bool BrowseStartMenuFolder(HWND page) {
  BrowseFolderRequest request;
  request.owner = page;
  request.title = GetMessageText(88);
  request.initialFolder = GetDialogItemTextW(page, kFolderEdit);
  // Mode 1 browses the common Programs folder, any other mode the user's own. The result is asked
  // for relative to that root, the form that the edit and IsValidStartMenuName expect.
  request.flags = (Settings.shortcutMode == 1 ? kBrowseRootCommonPrograms : kBrowseRootPrograms) | kBrowseRelativeToRoot;
  if (HasHighFlag(0x20)) request.flags |= kBrowsePlain;
  const bool chosen = BrowseForFolder(request);
  // As on the destination page, only the edit is written; StartMenuFolder changes with 1001.
  if (chosen) SetDialogItemTextW(page, kFolderEdit, request.result.TextW());
  FocusDialogItem(page, kFolderEdit);
  return chosen;
}

// ---- Password page ----

INT_PTR CALLBACK EnterPasswordDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      LimitEdit(page, kPasswordEdit, kPasswordUnits);
      SetItemMessage(page, 1039, 27);
      // The -1 leaves 1001 to the fixed "OK" set next.
      StartPage(page, kSidePictureLayout, PageTexts{76, -1, 49, 75, true}, Settings.productTitle);
      SetDialogItemTextW(page, 1001, L"OK");
      // StartPage has already laid out the buttons, so they are laid out again for the new
      // caption.
      LayOutPageButtons(page);
      return TRUE;
    case WM_COMMAND:
      if (OnPasswordCommand(page, LOWORD(wParam))) return TRUE;
      break;
  }
  return WizardDialogCommonProc(page, message, wParam, lParam, kSidePictureLayout);
}

bool AskInstallPassword() {
  // With no password configured the page is not shown at all.
  if (Settings.password.Length() == 0) return true;
  // Only the 1 from a matching password counts, so Cancel and any other way of ending the page are
  // a refusal.
  return RunModalDialog("EnterPassword", BackgroundWindow, EnterPasswordDlgProc, 0) == 1;
}

// ---- Summary page ----

void SetUpSummaryCheckBoxes(HWND page, int layout, const String* texts) {
  int empty = 0;
  for (int i = 0; i < 4; ++i) empty += texts[i].LengthW() == 0 ? 1 : 0;
  int x = 20, y = 98;
  if (layout == kPlainLayout) {
    x = 12;
    // Each missing box moves the start down by 7, half the row step of 14, which keeps the block
    // centred. Four boxes start at 64 and end at 115; two start at 78 and end at 101, and both
    // have their middle at 89.5.
    y = 64 + 7 * empty;
  } else if (layout == kSidePictureLayout || layout == kPanelLayout) {
    x = 98;
    y = 72;
  }
  for (int i = 0; i < 4; ++i) {
    const int id = kSummaryBoxes[i];
    if (texts[i].LengthW() == 0) {
      HideDialogItem(page, id, true);
      // A hidden box is also cleared, because EndSummary reads the state of all four boxes,
      // visible or not.
      SetDialogItemCheck(page, id, false);
      continue;
    }
    SetDialogItemTextW(page, id, texts[i].TextW());
    MoveDialogItem(page, id, Rect{x, y, 275, y + 9});
    // Only a box that is shown moves the position on, so a missing one leaves no gap.
    y += 14;
  }
  // The flags preset a box only when its text was offered; otherwise a hidden box would be
  // reported as chosen. The log box always starts clear.
  SetDialogItemCheck(page, 1025, (ProductFlags2 & 0x4) != 0 && texts[0].LengthW() > 0);
  SetDialogItemCheck(page, 1023, (ProductFlags2 & 0x8) != 0 && texts[1].LengthW() > 0);
  SetDialogItemCheck(page, 1029, (ProductFlags2 & 0x10) != 0 && texts[2].LengthW() > 0);
  SetDialogItemCheck(page, 1027, false);
}

INT_PTR CALLBACK SummaryDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  const int layout = PageLayout(kSummaryLayoutSlot);
  switch (message) {
    case WM_INITDIALOG:
      StartSummaryPage(page);
      return TRUE;
    case WM_COMMAND:
      // Handled before the common procedure, which would end the dialog without storing the boxes.
      if (LOWORD(wParam) == 1001) return EndSummary(page, true);
      break;
    case WM_CLOSE:
      // Closing the window records no choice, even for boxes that are ticked.
      return EndSummary(page, false);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // In the panel layout the boxes get a white background; other controls and layouts go to the
      // common handling.
      if (layout == kPanelLayout && IsSummaryBox(GetControlId(reinterpret_cast<HWND>(lParam)))) {
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
      }
      break;
  }
  return WizardDialogCommonProc(page, message, wParam, lParam, layout);
}

void ShowSummaryDialog() {
  const String name = PageTemplateName(L"SummaryDlg", PageLayout(kSummaryLayoutSlot));
  String nameA;
  nameA.SetNarrowedW(name);
  // The end code is not needed, as EndSummary has put the result into SummaryChoices.
  RunModalDialog(nameA.TextA(), GetDialogParent(), SummaryDlgProc, 0);
}
