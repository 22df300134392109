// The wizard's pages: their dialog procedures, the runners of the pages the run shows itself, and their helpers.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// Slots of the settings' page layout codes.
enum PageLayoutSlot {
  kGreetingLayoutSlot,
  kLanguageLayoutSlot,
  kLicenseLayoutSlot,
  kReadmeLayoutSlot,
  kChooseDirLayoutSlot,
  kStartMenuLayoutSlot,
  kProgressLayoutSlot,
  kSummaryLayoutSlot,
};
int PageLayout(PageLayoutSlot slot);

// Commands the pages post to themselves once they are shown.
constexpr int kSpaceUpdateCommand = 1038;
constexpr int kForegroundCommand = 1043;
constexpr int kFocusCommand = 1044;

// The page procedures. The greeting, licence and readme pages take a const String* (UTF-16,
// or RTF bytes for licence and readme) as their init parameter.
INT_PTR CALLBACK LanguageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GreetingDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LicenseDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ReadmeDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MustUninstallDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EnterPasswordDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ChooseDirDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StartMenuDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SummaryDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SupportOfferDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The destination page over the background window; Next reads "48", or "90" when no
// Start-menu page follows. True unless the page ended with Cancel.
bool ShowChooseDirDialog(bool startMenuPageFollows);
// True unless the page ended with Cancel; StartMenuFolder holds the name.
bool ShowStartMenuDialog();
// True when no password is configured or the right one was entered.
bool AskInstallPassword();
// The closing page; its choices go to SummaryChoices.
void ShowSummaryDialog();

// What the summary page's boxes held when it ended.
struct SummaryStates {
  bool openFolder = false;     // 1023
  bool runProgram = false;     // 1025
  bool viewLog = false;        // 1027
  bool openDocument = false;   // 1029
};
extern SummaryStates SummaryChoices;

// The licence or readme page's rich-text viewer; null while the page shows plain text.
extern HWND LicenseTextViewer;

// RTF text goes into a rich-text viewer over control 1005, other text (UTF-16) into 1005.
void ShowLicenseText(HWND page, const String& text);
// While a viewer exists: its link notifications and its timers. True when handled.
bool HandleLicenseTextNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The scroll rule's subclasses: every WM_VSCROLL is also sent to the page.
LRESULT CALLBACK LicenseEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LicenseRichEditProc(HWND viewer, UINT message, WPARAM wParam, LPARAM lParam);
// Inner margins of 1005: 0.35 of a horizontal, 0.3 of a vertical dialog base unit each side.
void SetTextControlMargins(HWND page);
// The scroll rule's test: a text that needs no scroll bar, or an empty range, counts as read.
bool IsScrolledToEnd(bool hasRange, int minimum, int maximum, int position, int pageSize);

void DrawLanguageListItem(HWND page, const DRAWITEMSTRUCT* item);
// The language page's texts in the current language, and the background redrawn.
void SetLanguagePageTexts(HWND page);
// The list item that the user's language picks: its native name up to "(", else "English",
// else 0.
int PreselectLanguage(HWND list, const String& userLanguageName);

// Texts in the order 1025, 1023, 1029, 1027; an empty text hides its box.
void SetUpSummaryCheckBoxes(HWND page, int layout, const String* texts);

// The folder pickers: true when a folder was chosen and written into 1015.
bool BrowseInstallFolder(HWND page);
bool BrowseStartMenuFolder(HWND page);

// A Start-menu folder name that stays below its Programs folder: plain names joined by '\'
// (none of / " < > | * ? : ; or a control character, no part that is empty, "." or "..", ends
// in a dot or blank, or names a device). The page's Next and the settings' name both meet it.
bool IsValidStartMenuName(const wchar_t* name);

// The greeting: style 0 an OK/Cancel box, 1 "GreetingDlg", 3 "GreetingDlg4", any other
// "GreetingDlg3" (style 2 with two line breaks before the text). False when cancelled.
bool ShowInstallerMessage(HWND owner, const String& caption, const String& text, uint32_t lowFlags,
                          uint32_t highFlags, int style);
// The box form's hook: on activation the box gets the icon, a greyed Close and the button bar.
LRESULT CALLBACK MessageBoxButtonHook(int code, WPARAM wParam, LPARAM lParam);
