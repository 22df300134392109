// The wizard's pages: the common start, the language, greeting, licence, readme, MustUninstall and support-offer pages.
#include "installer/wizard_pages.h"

#include <commctrl.h>

#include "core/code_pages.h"
#include "installer/background_window.h"
#include "installer/button_bar.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/saved_texts.h"
#include "installer/wizard_frame.h"
#include "installer/wizard_pages_common.h"
#include "ui/dialogs.h"
#include "ui/rich_text_viewer.h"
#include "ui/shell_open.h"
#include "ui/windows.h"

// Runs the language, greeting, licence, readme, MustUninstall and support-offer pages as modal
// dialogs. Each dialog procedure takes the messages it knows and passes the rest to
// WizardDialogCommonProc together with its layout. StartPage is the shared opening of these pages
// except the language page, which has to choose CurrentLanguage before it can fetch its texts. The
// licence and readme pages share TextPageProc, and LicenseTextViewer tells their timer, link and
// scroll code whether a viewer has replaced the plain edit. The text therefore has to be in place
// before the scroll rule subclasses the control that shows it.
HWND LicenseTextViewer = nullptr;

int PageLayout(PageLayoutSlot slot) { return static_cast<int>(Settings.pageLayouts[slot]); }

// The bit counts within the upper half of the 64-bit ProductFlags: 0x400 is bit 10 here and so
// tests bit 42 of the whole value.
bool HasHighFlag(uint32_t bit) { return ((ProductFlags >> 32) & bit) != 0; }

void SetItemMessage(HWND page, int id, int messageId) {
  SetDialogItemTextW(page, id, GetMessageText(messageId).TextW());
}

// The bar is built anew on each call, so a page that changes a button caption after its start can
// simply call this again, as the language and password pages do.
void LayOutPageButtons(HWND page) {
  ButtonBar bar;
  bar.AddButton(page, 1001, &ButtonImageHolder(kNextButtonImage), kNextButtonImage);
  bar.AddButton(page, 1003, &ButtonImageHolder(kCancelButtonImage), kCancelButtonImage);
  bar.Layout(page, 0);
}

// The captions are set before the buttons are laid out. A negative id skips its control, which
// lets a page fill that control itself: the greeting passes -1 for 1009 because its text is
// already there. The title id is looked up without such a test.
void StartPage(HWND page, int layout, const PageTexts& texts, const String& bannerText) {
  if (texts.greyClose) EnableCloseMenuItem(page, false);
  ApplyDialogIconsIfEnabled(page);
  CenterOnParent(page);
  if (texts.text >= 0) SetItemMessage(page, 1009, texts.text);
  if (texts.next >= 0) SetItemMessage(page, 1001, texts.next);
  if (texts.cancel >= 0) SetItemMessage(page, 1003, texts.cancel);
  LayOutPageButtons(page);
  SetUpWizardPage(page, layout, GetMessageText(texts.title), GetMessageText(65), bannerText);
}

// EndDialog only marks the dialog as ending; the window still exists until the handler returns, so
// callers may finish their work after this call.
INT_PTR EndPage(HWND page, INT_PTR result) {
  EndDialog(page, result);
  return TRUE;
}

namespace {

// ---- Language page ----

constexpr int kLanguageList = 1017;

// Brings any list result into range. With 3 languages, 5 becomes 2 and -1 (no selection) becomes
// 0; with no languages at all, count - 1 is -1 and the last line still gives 0.
int ClampedLanguage(int index) {
  const int count = Settings.texts.LanguageCount();
  if (index >= count) index = count - 1;
  return index < 0 ? 0 : index;
}

String LanguageBannerTitle() {
  String title = GetMessageText(114);
  return title.LengthW() > 0 ? title : Settings.productTitle;
}

// Mixes the three colour bytes separately; share 0 gives the first colour and 1 the second. A
// channel going from 255 to 0 with share 0.2 becomes 255 - 51 = 204. The top byte of the result is
// 0, as a COLORREF needs.
uint32_t BlendTowards(uint32_t from, uint32_t to, double share) {
  auto channel = [&](int shift) {
    const int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return static_cast<uint32_t>(static_cast<int>(a + (b - a) * share)) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

void DrawFocusFrame(HDC dc, const RECT& box) {
  // The line is a sixteenth of the row height but at least one pixel: a row of 40 gives 2, a row
  // of 20 gives 1.
  const int width = (box.bottom - box.top) / 16 > 1 ? (box.bottom - box.top) / 16 : 1;
  LOGBRUSH brush = {BS_SOLID, BlendTowards(GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT), 0.2), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DOT, width, &brush, 0, nullptr);
  if (pen == nullptr) return;
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // Rectangle also fills its inside with the current brush; the null brush keeps the item text
  // that is already drawn.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // A wide pen is centred on its outline, so half its width would fall outside the row without
  // this inset.
  const int inset = width / 2 + 1;
  Rectangle(dc, box.left + inset, box.top + inset, box.right - inset + 1, box.bottom - inset + 1);
  // The old objects go back first, because a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

bool OnLanguageCommand(HWND page, int id, int code) {
  HWND list = GetDialogItem(page, kLanguageList);
  if (id == kLanguageList && code == LBN_SELCHANGE) {
    const int index = ListBoxGetSelection(list);
    // A selection outside the known languages leaves the current language and the texts as they
    // are.
    if (index >= 0 && index < Settings.texts.LanguageCount()) {
      CurrentLanguage = index;
      SetLanguagePageTexts(page);
    }
    return true;
  }
  // A double click on an entry counts as Next. The selection is read again and clamped, so the
  // page ends with a usable language even when nothing is selected.
  if (id == 1001 || (id == kLanguageList && code == LBN_DBLCLK)) {
    CurrentLanguage = ClampedLanguage(ListBoxGetSelection(list));
    EndPage(page, 1001);
    return true;
  }
  if (id == kFocusCommand) {
    SetForegroundWindowSafe(page);
    SetFocusTo(list);
    return true;
  }
  return false;
}

void StartLanguagePage(HWND page) {
  EnableCloseMenuItem(page, false);
  ApplyDialogIconsIfEnabled(page);
  HWND list = GetDialogItem(page, kLanguageList);
  PtrVector<String>& names = Settings.texts.LanguageNames();
  // The list position is later used directly as the language number, so the entries have to stay
  // in the order of the settings.
  for (int i = 0; i < names.count; ++i) ListBoxAddString(list, names.At(i).TextW());
  // This has to come before the texts are set, since they are fetched for the language chosen
  // here.
  CurrentLanguage = PreselectLanguage(list, GetLocaleNativeLanguageName());
  SetLanguagePageTexts(page);
  CenterOnParent(page);
  SetUpWizardPage(page, PageLayout(kLanguageLayoutSlot), GetMessageText(94), GetMessageText(65),
                  LanguageBannerTitle());
  // Posted rather than done at once: returning TRUE from WM_INITDIALOG makes the dialog manager
  // set its own focus, and this command arrives after that.
  PostCommand(page, kFocusCommand);
}

// ---- Greeting page ----

// Every "<a>" of the caption opens an anchor to the URL. A quote would end the href early and
// let the rest of the URL be read as markup: it goes in encoded, as a URL may carry it.
String LinkMarkup(const String& caption, const String& url) {
  // The opening tag is built once and reused for each link of the caption.
  String anchor(L"<a href=\"");
  for (int i = 0; i < url.LengthW(); ++i) {
    if (url.TextW()[i] == L'"') anchor.AppendW(L"%22");
    else anchor.AppendCharW(url.TextW()[i]);
  }
  anchor.AppendW(L"\">");
  String markup;
  const wchar_t* text = caption.TextW();
  for (int i = 0; i < caption.LengthW();) {
    // The comparison is made only while three characters remain. All other text, closing tags
    // included, is copied unchanged.
    if (caption.LengthW() - i >= 3 && wcsncmp(text + i, L"<a>", 3) == 0) {
      markup.Append(anchor);
      i += 3;
    } else {
      markup.AppendCharW(text[i++]);
    }
  }
  return markup;
}

void StartGreetingPage(HWND page, const String& text) {
  const int layout = PageLayout(kGreetingLayoutSlot);
  SetDialogItemTextW(page, 1009, text.TextW());
  const String caption = GetMessageText(105);
  // The value is used as the link's target; the visible caption is message 105.
  const String& url = Settings.greetingLinkCaption;
  // Without both a target and a caption, control 1040 is left untouched.
  if (url.LengthW() > 0 && caption.LengthW() > 0) SetDialogItemTextW(page, 1040, LinkMarkup(caption, url).TextW());
  StartPage(page, layout, PageTexts{-1, 48, 49, layout == kBannerLayout ? 103 : 65, true}, Settings.productTitle);
  PostCommand(page, kFocusCommand);
}

bool OnGreetingLink(const NMHDR* header) {
  // The id and code are checked before the cast, as only the link control's notification carries
  // the larger NMLINK structure.
  if (header->idFrom != 1040 || header->code != NM_CLICK) return false;
  const NMLINK* link = reinterpret_cast<const NMLINK*>(header);
  OpenWithShell(link->item.szUrl);
  QueueSettingsNotification(NotificationUrl::kGreetingLink);
  return true;
}

// ---- Licence and readme pages ----

constexpr UINT_PTR kCaretTimer = 1;
// Fires once: its handler stops it after moving the focus.
constexpr UINT_PTR kFocusViewerTimer = 2;
// Keeps running until the page is destroyed, even after Next has been enabled.
constexpr UINT_PTR kScrollCheckTimer = 1045;
constexpr int kTextControl = 1005;

// The text control's procedure from before StartScrollRule subclassed it. Both subclass procedures
// share this one variable, so it serves one text page at a time.
WNDPROC LicenseEditBaseProc = nullptr;

HWND LicenseScrollWindow(HWND page) {
  return LicenseTextViewer != nullptr ? LicenseTextViewer : GetDialogItem(page, kTextControl);
}

// Only ever enables Next. Once the end has been reached, scrolling back does not disable it again.
void CheckLicenseScroll(HWND page) {
  HWND text = LicenseScrollWindow(page);
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  // When the style lacks a scroll bar, GetScrollInfo is not called and the zeroed fields go along
  // unused, since IsScrolledToEnd looks at hasBar first.
  const bool hasBar = (GetWindowLongW(text, GWL_STYLE) & WS_VSCROLL) != 0 && GetScrollInfo(text, SB_VERT, &info);
  if (IsScrolledToEnd(hasBar, info.nMin, info.nMax, info.nPos, static_cast<int>(info.nPage))) {
    EnableDialogItem(page, 1001, true);
  }
}

void StartScrollRule(HWND page) {
  HWND text = LicenseScrollWindow(page);
  LicenseEditBaseProc = SubclassWindow(text, LicenseTextViewer != nullptr ? LicenseRichEditProc : LicenseEditProc);
  EnableDialogItem(page, 1001, false);
  // The timer notices position changes that reach the page without a WM_VSCROLL, and it also
  // enables Next for a text that has no bar to move.
  SetTimer(page, kScrollCheckTimer, 200, nullptr);
}

// The dialog manager selects all of an edit that takes the first focus, which puts the caret
// and the view at the text's end: the scroll rule would count the licence as read unseen.
void ShowTextFromItsStart(HWND page) {
  HWND edit = GetDialogItem(page, kTextControl);
  if (LicenseTextViewer != nullptr || edit == nullptr) return;
  SetFocusTo(edit);
  SendMessageW(edit, EM_SETSEL, 0, 0);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

void StartTextPage(HWND page, const String& text, PageLayoutSlot slot, const PageTexts& texts, bool scrollRule) {
  // This comes first because it may replace control 1005: the margins and the scroll rule have to
  // reach the window that finally shows the text.
  ShowLicenseText(page, text);
  SetTextControlMargins(page);
  StartPage(page, PageLayout(slot), texts, Settings.productTitle);
  if (LicenseTextViewer != nullptr) SetTimer(page, kFocusViewerTimer, 250, nullptr);
  // Runs after StartPage, so that Next is disabled once its caption and place are settled.
  if (scrollRule) StartScrollRule(page);
}

INT_PTR TextPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageLayoutSlot slot,
                     const PageTexts& texts, bool scrollRule) {
  switch (message) {
    case WM_INITDIALOG:
      StartTextPage(page, *reinterpret_cast<const String*>(lParam), slot, texts, scrollRule);
      ShowTextFromItsStart(page);
      // FALSE tells the dialog manager to keep the focus that ShowTextFromItsStart has set.
      return FALSE;
    case WM_TIMER:
      if (wParam == kScrollCheckTimer) {
        CheckLicenseScroll(page);
        return TRUE;
      }
      break;
    // Sent by the subclass procedures below, which pass the text control's scrolling on to the
    // page.
    case WM_VSCROLL:
      if (!scrollRule) break;
      CheckLicenseScroll(page);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      // A read-only edit asks for its colours with this message, like a static. Answering here
      // keeps it black on white before the common handling can apply the layout's static colours.
      if (GetControlId(reinterpret_cast<HWND>(lParam)) == kTextControl) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
      }
      break;
    case WM_DESTROY:
      // A handle left over from this page would make the next text page take its plain edit for a
      // viewer.
      LicenseTextViewer = nullptr;
      return FALSE;
  }
  if (HandleLicenseTextNotify(page, message, wParam, lParam)) return TRUE;
  return WizardDialogCommonProc(page, message, wParam, lParam, PageLayout(slot));
}

LRESULT ForwardVerticalScroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC base) {
  // The page is told before the base procedure scrolls, so its check still sees the old position;
  // the next timer tick sees the new one.
  if (message == WM_VSCROLL) SendMessageW(GetParent(window), WM_VSCROLL, wParam, lParam);
  return CallWindowProcW(base, window, message, wParam, lParam);
}

// ---- The two pages of fixed size ----

INT_PTR TwoButtonPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, const PageTexts& texts) {
  switch (message) {
    case WM_INITDIALOG:
      StartPage(page, kSidePictureLayout, texts, Settings.productTitle);
      return TRUE;
    case WM_CLOSE:
      // Closing the window gives the same result as the Cancel button.
      return EndPage(page, 1003);
  }
  return WizardDialogCommonProc(page, message, wParam, lParam, kSidePictureLayout);
}

}  // namespace

// ---- Language page ----

int PreselectLanguage(HWND list, const String& userLanguageName) {
  String name = userLanguageName;
  // Cuts the regional part: "English (United States)" is cut at index 8 to "English ", and the
  // loop below then removes the blank that would spoil the search.
  const int bracket = name.FindCharW(L'(', 0, 0);
  if (bracket >= 0) name.KeepRangeW(0, bracket);
  int end = name.LengthW();
  while (end > 0 && (name.CharAtW(end - 1) == L' ' || name.CharAtW(end - 1) == L'\t')) --end;
  name.KeepRangeW(0, end);
  int index = name.LengthW() > 0 ? ListBoxSelectString(list, name.TextW()) : LB_ERR;
  // Reached when the name is empty or not in the list. If English is missing too, the first entry
  // is selected so that the list and the returned index agree.
  if (index == LB_ERR) index = ListBoxSelectString(list, L"English");
  if (index == LB_ERR) {
    index = 0;
    ListBoxSetSelection(list, 0);
  }
  return index;
}

void SetLanguagePageTexts(HWND page) {
  if (CurrentLanguage < 0) CurrentLanguage = 0;
  // With this flag set, the background keeps its default title instead of following the chosen
  // language.
  if (!HasHighFlag(0x400)) Background.defaultTitle = GetMessageText(0);
  SetItemMessage(page, 1009, 82);
  SetItemMessage(page, 1001, 48);
  SetItemMessage(page, 1003, 49);
  LayOutPageButtons(page);
  // The banner layout shows its titles in controls 1034 and 1035; the other layouts use the window
  // caption.
  if (PageLayout(kLanguageLayoutSlot) == kBannerLayout) {
    SetDialogItemTextW(page, 1034, LanguageBannerTitle().TextW());
    SetItemMessage(page, 1035, 94);
    InvalidateRect(page, nullptr, TRUE);
  } else {
    SetWindowTextWSafe(page, GetMessageText(94).TextW());
  }
  if (BackgroundWindow != nullptr) InvalidateRect(BackgroundWindow, nullptr, TRUE);
  InvalidateRect(page, nullptr, FALSE);
}

void DrawLanguageListItem(HWND, const DRAWITEMSTRUCT* item) {
  // An item id of -1 is sent when the list is empty and only the focus changes; there is no text
  // to draw then.
  if (item == nullptr || item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  RECT box = item->rcItem;
  HBRUSH fill = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  FillRect(dc, &box, fill);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  const String text = ListBoxGetText(item->hwndItem, static_cast<int>(item->itemID));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  RECT textBox = box;
  // Indents the text by half its height, so the gap grows with the font.
  textBox.left += metrics.tmHeight / 2;
  // DT_NOPREFIX draws an ampersand as it stands instead of underlining the next letter.
  DrawTextW(dc, text.TextW(), text.LengthW(), &textBox, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  if ((item->itemState & ODS_FOCUS) != 0) DrawFocusFrame(dc, box);
}

INT_PTR CALLBACK LanguageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      StartLanguagePage(page);
      return TRUE;
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (measure->CtlID != kLanguageList) break;
      // One and a half times the font height: a font of 16 gives rows of 24. The message can
      // arrive before WM_INITDIALOG, so it must not depend on anything StartLanguagePage prepares.
      measure->itemHeight = static_cast<UINT>(WindowFontHeight(page) * 1.5);
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wParam != kLanguageList) break;
      DrawLanguageListItem(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (OnLanguageCommand(page, LOWORD(wParam), HIWORD(wParam))) return TRUE;
      break;
  }
  return WizardDialogCommonProc(page, message, wParam, lParam, PageLayout(kLanguageLayoutSlot));
}

// ---- Greeting page ----

INT_PTR CALLBACK GreetingDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      StartGreetingPage(page, *reinterpret_cast<const String*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // Only the command posted by StartGreetingPage is handled here; the buttons go on to the
      // common handling.
      if (LOWORD(wParam) != kFocusCommand) break;
      SetForegroundWindowSafe(page);
      FocusDialogItem(page, 1001);
      return TRUE;
    case WM_NOTIFY:
      if (!OnGreetingLink(reinterpret_cast<const NMHDR*>(lParam))) break;
      // A dialog procedure's own return value only says that the message was handled; the answer
      // to the notification has to be stored here.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 1);
      return TRUE;
  }
  return WizardDialogCommonProc(page, message, wParam, lParam, PageLayout(kGreetingLayoutSlot));
}

// ---- Licence and readme pages ----

void ShowLicenseText(HWND page, const String& text) {
  if (IsRtfText(text)) {
    HWND edit = GetDialogItem(page, kTextControl);
    // The place is read before the edit is destroyed, as the viewer is created in exactly this
    // rectangle.
    const Rect box = GetChildRect(edit);
    DestroyWindowSafe(edit);
    HWND viewer = LoadRichEditLibrary() ? CreateRichTextViewer(page, box, 0) : nullptr;
    if (viewer == nullptr) return;
    LicenseTextViewer = viewer;
    // The viewer takes over the edit's id, so lookups of 1005, such as the one in
    // SetTextControlMargins, find it.
    SetWindowLongPtrW(viewer, GWLP_ID, kTextControl);
    RichTextViewer::AutoUrlDetect(viewer, true);
    RichTextViewer::EnableLinkEvents(viewer);
    RichTextViewer::SetTextLimit(viewer, 0x7FFFFFFE);
    const int margin = DialogBaseUnitY(page) / 2;
    SetEditMargins(viewer, margin, margin);
    String rtf = text;
    // A UTF-8 byte order mark is removed so that the data handed to the viewer begins with the RTF
    // itself.
    if (rtf.StartsWithA("\xEF\xBB\xBF")) rtf.RemoveFirstA(3);
    RichTextViewer::LoadRtf(viewer, rtf);
    SendMessageW(viewer, EM_SCROLL, SB_LINEDOWN, 0);
    SendMessageW(viewer, EM_SCROLL, SB_LINEUP, 0);
    SetTimer(page, kCaretTimer, 100, nullptr);
    return;
  }
  // If the wide call fails, the text is converted to code page 1252 and set through the narrow
  // call.
  if (SetDialogItemTextW(page, kTextControl, text.TextW())) return;
  String narrow;
  Utf16StringToMultiByte(text, narrow, 1252, "?", 0);
  SetDialogItemTextA(page, kTextControl, narrow.TextA());
}

bool HandleLicenseTextNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (LicenseTextViewer == nullptr) return false;
  if (message == WM_NOTIFY) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom != LicenseTextViewer || header->code != EN_LINK) return false;
    return RichTextViewer::OnLink(LicenseTextViewer, reinterpret_cast<const ENLINK*>(lParam));
  }
  if (message != WM_TIMER) return false;
  if (wParam == kCaretTimer) {
    // This timer is not stopped, so a caret that comes back is removed again at the next tick.
    DestroyCaret();
  } else if (wParam == kFocusViewerTimer) {
    SetFocusTo(LicenseTextViewer);
    DestroyCaret();
    // Left running, it would pull the focus back to the viewer every 250 ms and keep the user off
    // the buttons.
    KillTimer(page, kFocusViewerTimer);
  }
  // While a viewer exists, any timer message that gets here counts as handled; TextPageProc has
  // already taken out the scroll check.
  return true;
}

LRESULT CALLBACK LicenseEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  return ForwardVerticalScroll(edit, message, wParam, lParam, LicenseEditBaseProc);
}

LRESULT CALLBACK LicenseRichEditProc(HWND viewer, UINT message, WPARAM wParam, LPARAM lParam) {
  return ForwardVerticalScroll(viewer, message, wParam, lParam, LicenseEditBaseProc);
}

void SetTextControlMargins(HWND page) {
  SetEditFormatRect(GetDialogItem(page, kTextControl), 0.35, 0.3, 0.35, 0.3);
}

bool IsScrolledToEnd(bool hasRange, int minimum, int maximum, int position, int pageSize) {
  // A text short enough to need no scrolling loses its bar, and a bar without a range has
  // no end to reach: both count as read, or Next would stay disabled for ever.
  if (!hasRange || maximum <= minimum) return true;
  // With maximum 100 and a page of 20, position 79 gives 99 and is not the end, while 80 gives 100
  // and is. The sum is made in 64 bits so that large values cannot overflow.
  return int64_t{position} + pageSize >= maximum;
}

INT_PTR CALLBACK LicenseDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without this flag, Next is enabled from the start and no scroll check runs.
  const bool scrollRule = (ProductFlags2 & 0x800000) != 0;
  return TextPageProc(page, message, wParam, lParam, kLicenseLayoutSlot, PageTexts{47, 45, 46, 44, true}, scrollRule);
}

INT_PTR CALLBACK ReadmeDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return TextPageProc(page, message, wParam, lParam, kReadmeLayoutSlot, PageTexts{51, 48, 49, 50, true}, false);
}

// ---- MustUninstall and the support offer ----

INT_PTR CALLBACK MustUninstallDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Close is not greyed here, so WM_CLOSE can end the page as a Cancel.
  return TwoButtonPageProc(page, message, wParam, lParam, PageTexts{9, 104, 49, 21, false});
}

INT_PTR CALLBACK SupportOfferDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Message 104 labels the Cancel button here but the Next button on the MustUninstall page, and
  // 110 serves as both the Next caption and the title.
  return TwoButtonPageProc(page, message, wParam, lParam, PageTexts{109, 110, 104, 110, true});
}
