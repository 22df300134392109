// The rich-text viewer: creation, RTF in and out through streams, links, and the Copy, Print and Save as commands.
#include "ui/rich_text_viewer.h"

#include "core/init_order.h"
#include "core/streng.h"
#include "system/com_stream.h"
#include "system/dynamic_library.h"
#include "system/error_text.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/outside_call.h"
#include "ui/common_dialogs.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/shell_runas.h"
#include "ui/windows.h"

// The dialog's structure as comdlg32 of 32-bit Windows reads it.
static_assert(sizeof(PRINTDLGA) == 66);
// Hosts a RichEdit control: it creates and subclasses the window, streams RTF in and out, opens
// clicked links, and copies, prints or saves the text. WndProc shows a context menu for read-only
// viewers, runs the chosen command, and passes the messages it doesn't handle to the procedure
// saved at creation. Printing runs from the dialog through PrintText to PrintPages, and the last
// error carries the reason of a failure back up to the message box. The saved procedure, the
// viewer with an open menu, the print calls and the save path are shared by all viewers without a
// lock.
static_assert(sizeof(DOCINFOW) == 20);

namespace {

constexpr DWORD kViewerStyle =
    WS_CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_SAVESEL | ES_NOHIDESEL | ES_MULTILINE;
constexpr int kTwipsPerInch = 1440;
constexpr int kMarginTwips = kTwipsPerInch / 2;
// A link's text is read into a buffer of its own size: a notification naming a wider range
// than any address would need is not followed.
constexpr LONG kMaxLinkUnits = 0x10000;

constinit WNDPROC previousProcedure = nullptr;
constinit HWND viewerWithMenu = nullptr;
constinit bool richEditLoaded = false;
constinit ViewerPrintCalls printCalls{};
constinit void* comdlgPrintDialog = nullptr;
constinit bool comdlgPrintBound = false;

__attribute__((init_priority(VQ_INIT_UI))) String rememberedSavePath;

LRESULT Send(HWND viewer, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(viewer, message, wParam, lParam);
}

// comdlg32 comes from the system folder, as the file dialogs' does.
BOOL WINAPI RealPrintDialog(PRINTDLGA* dialog) {
  if (!comdlgPrintBound) {
    // Set before the lookup, so a failed one isn't repeated: later calls go straight to
    // ERROR_PROC_NOT_FOUND.
    comdlgPrintBound = true;
    GetProcFromModule(LoadLibraryWithFlags("comdlg32.dll", kLoadFromSystemFolder), "PrintDlgA", &comdlgPrintDialog);
  }
  if (comdlgPrintDialog == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return reinterpret_cast<BOOL(WINAPI*)(PRINTDLGA*)>(comdlgPrintDialog)(dialog);
}

LRESULT RealFormatRange(HWND viewer, BOOL render, FORMATRANGE* range) {
  return Send(viewer, EM_FORMATRANGE, WPARAM(render), LPARAM(range));
}

// Picks the replacement given through SetViewerPrintCalls, or the system's function when that slot
// is null.
template <class Call> Call Or(Call given, Call real) { return given != nullptr ? given : real; }

// The control calls this repeatedly until a call delivers 0 bytes. A non-zero return stops the
// streaming and ends up in the EDITSTREAM's dwError, which LoadRtf checks.
DWORD CALLBACK ReadFromStream(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) {
  ULONG read = 0;
  HRESULT result = reinterpret_cast<IStream*>(cookie)->Read(buffer, ULONG(bytes > 0 ? bytes : 0), &read);
  *done = LONG(read);
  return FAILED(result) ? 1 : 0;
}

DWORD CALLBACK WriteToStreng(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) {
  *done = 0;
  if (bytes < 0 || !reinterpret_cast<Streng*>(cookie)->Write(buffer, bytes)) return 1;
  *done = bytes;
  return 0;
}

bool IsReadOnly(HWND viewer) { return (GetWindowLongW(viewer, GWL_STYLE) & ES_READONLY) != 0; }

// The error code is passed in by the caller, because building the message here may change the last
// error.
void ShowFailureBox(HWND viewer, const wchar_t* text, const wchar_t* caption, DWORD error) {
  String message(text);
  message.AppendW(ErrorTextW(error).TextW());
  ShowMessageBox(GetParent(viewer), message.TextW(), caption, MB_ICONERROR);
}

void RunMenuCommand(HWND viewer, int command) {
  if (command == kViewerCopyCommand) RichTextViewer::Copy(viewer);
  if (command == kViewerPrintCommand) RichTextViewer::Print(viewer);
  if (command == kViewerSaveAsCommand) RichTextViewer::SaveAs(viewer);
}

void ShowContextMenu(HWND viewer, LPARAM position) {
  // The casts to short keep the sign: on a monitor left of the primary one, a low word of 0xFFF6
  // must become -10, not 65526.
  POINT at = {short(LOWORD(position)), short(HIWORD(position))};
  // The menu key gives no position: the menu opens at the viewer's corner.
  if (position == LPARAM(-1)) {
    Rect rect = GetWindowRectInclusive(viewer);
    at = {rect.left, rect.top};
  }
  viewerWithMenu = viewer;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  HMENU menu = CreateMenuOrPopup(true);
  AppendMenuItem(menu, "Copy", kViewerCopyCommand, MF_STRING);
  AppendMenuItem(menu, "Print", kViewerPrintCommand, MF_STRING);
  AppendMenuItem(menu, "Save as", kViewerSaveAsCommand, MF_STRING);
  // TPM_NONOTIFY keeps the menu from sending its notifications to the viewer; the choice comes
  // back only as the return value.
  int command = TrackPopupMenuCommand(menu, viewer, at.x, at.y, TPM_NONOTIFY);
  DestroyMenuSafe(menu);
  // Cleared before the command runs, so the viewer no longer forces the arrow cursor while a print
  // or save dialog is open.
  viewerWithMenu = nullptr;
  RunMenuCommand(viewer, command);
}

// Page metrics in twips, each axis at its own resolution.
struct PageTwips {
  int printableWidth, printableHeight, offsetX, offsetY, paperWidth, paperHeight;
};

// Device pixels become twips by MulDiv, whose 64-bit product can't overflow and whose result is
// rounded: 4800 pixels at 600 dpi give 4800 x 1440 / 600 = 11520 twips, or 8 inches.
PageTwips MeasurePage(HDC printer) {
  auto caps = Or(printCalls.deviceCaps, GetDeviceCaps);
  int dpiX = caps(printer, LOGPIXELSX);
  int dpiY = caps(printer, LOGPIXELSY);
  auto twipsX = [&](int index) { return MulDiv(caps(printer, index), kTwipsPerInch, dpiX); };
  auto twipsY = [&](int index) { return MulDiv(caps(printer, index), kTwipsPerInch, dpiY); };
  return PageTwips{twipsX(HORZRES),         twipsY(VERTRES),       twipsX(PHYSICALOFFSETX),
                   twipsY(PHYSICALOFFSETY), twipsX(PHYSICALWIDTH), twipsY(PHYSICALHEIGHT)};
}

int AtLeastZero(int value) { return value > 0 ? value : 0; }

// Half-inch margins from the paper's edges, relative to the printable area: where the printer
// can't print that far out, the margin on that side is what remains of the half inch.
RECT DrawingRect(const PageTwips& page) {
  // The printer reports only the left and top offsets, so the right and bottom strips are what
  // remains of the paper. With paper 12240 wide, 11520 printable and an offset of 360, the right
  // strip is 360; the rectangle then runs from 360 to 11160, which leaves 720 twips to both paper
  // edges.
  int unprintableRight = AtLeastZero(page.paperWidth - page.printableWidth - page.offsetX);
  int unprintableBottom = AtLeastZero(page.paperHeight - page.printableHeight - page.offsetY);
  return RECT{AtLeastZero(kMarginTwips - page.offsetX), AtLeastZero(kMarginTwips - page.offsetY),
              page.printableWidth - AtLeastZero(kMarginTwips - unprintableRight),
              page.printableHeight - AtLeastZero(kMarginTwips - unprintableBottom)};
}

enum class PageRun { kFinished, kFailed, kCancelled };

// Prints one page per round. EM_FORMATRANGE returns the index of the first character that didn't
// fit, and that becomes the start of the next page, until the range is used up.
PageRun PrintPages(HWND viewer, HDC printer, FORMATRANGE& range) {
  auto formatRange = Or(printCalls.formatRange, RealFormatRange);
  while (range.chrg.cpMin < range.chrg.cpMax) {
    // Cleared so that the error read below can't be left over from an earlier call. An invalid
    // handle at this point counts as a cancelled job, which PrintText reports as true with
    // ERROR_CANCELLED, so Print shows no failure box.
    SetLastError(0);
    if (Or(printCalls.startPage, StartPage)(printer) <= 0) {
      return GetLastError() == ERROR_INVALID_HANDLE ? PageRun::kCancelled : PageRun::kFailed;
    }
    LRESULT next = formatRange(viewer, TRUE, &range);
    // A page that takes no character would otherwise be printed again without end.
    if (next <= range.chrg.cpMin) return PageRun::kFailed;
    if (Or(printCalls.endPage, EndPage)(printer) <= 0) return PageRun::kFailed;
    range.chrg.cpMin = LONG(next);
  }
  return PageRun::kFinished;
}

// Each step has its own guarded call, so trouble in one doesn't skip the rest. The control lets go
// of the printer's device context first, before that context is deleted; this also returns it to
// wrapping at the window's width.
void ReleasePrintDialog(HWND viewer, PRINTDLGA& dialog) {
  CallGuarded([viewer] { Send(viewer, EM_SETTARGETDEVICE, 0, 0); });
  CallGuarded([viewer] { Send(viewer, EM_SETSEL, 0, 0); });
  CallGuarded([&dialog] { DeleteDC(dialog.hDC); });
  CallGuarded([&dialog] { GlobalFree(dialog.hDevMode); });
  CallGuarded([&dialog] { GlobalFree(dialog.hDevNames); });
}

}  // namespace

bool LoadRichEditLibrary() {
  // Only success is remembered; after a failure the next viewer tries to load the library again.
  // The DLL must be in place before CreateWindowExW, since loading it registers the RichEdit20W
  // class.
  if (!richEditLoaded) richEditLoaded = LoadLibraryWithFlags("riched20.dll", kLoadFromSystemFolder) != nullptr;
  return richEditLoaded;
}

HWND CreateRichTextViewer(HWND parent, const Rect& rect, int flags) {
  if (parent == nullptr || !LoadRichEditLibrary()) return nullptr;
  DWORD style = kViewerStyle;
  if ((flags & kViewerEditable) == 0) style |= ES_READONLY;
  if ((flags & kViewerHidden) == 0) style |= WS_VISIBLE;
  HWND viewer = CreateWindowExW(0, L"RichEdit20W", nullptr, style, rect.left, rect.top, rect.Width(), rect.Height(),
                                parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (viewer == nullptr) return nullptr;
  // Every viewer is of the one class, so one slot holds the procedure they all go back to.
  previousProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(viewer, GWLP_WNDPROC));
  // The old procedure has to be saved before this: read afterwards, it would be WndProc itself,
  // and every forwarded message would recurse.
  SubclassWindow(viewer, RichTextViewer::WndProc);
  return viewer;
}

namespace RichTextViewer {

bool AutoUrlDetect(HWND viewer, bool on) {
  // EM_AUTOURLDETECT answers 0 on success.
  return viewer != nullptr && Send(viewer, EM_AUTOURLDETECT, on ? TRUE : FALSE, 0) == 0;
}

bool EnableLinkEvents(HWND viewer) {
  if (viewer == nullptr) return false;
  // This replaces the whole event mask, so link events are the only ones left on. The control
  // sends them to its parent as EN_LINK, in the form OnLink takes.
  Send(viewer, EM_SETEVENTMASK, 0, ENM_LINK);
  return true;
}

bool SetTextLimit(HWND viewer, int limit) {
  if (viewer == nullptr) return false;
  Send(viewer, EM_EXLIMITTEXT, 0, LPARAM(limit));
  return true;
}

bool LoadRtf(HWND viewer, const String& rtf) {
  IStream* stream = nullptr;
  if (viewer == nullptr || !CreateStreamOnString(&stream, rtf)) return false;
  EDITSTREAM edit = {DWORD_PTR(stream), 0, ReadFromStream};
  LRESULT taken = Send(viewer, EM_STREAMIN, SF_RTF, LPARAM(&edit));
  // SendMessageW returns only when the streaming is over, so the callback no longer needs the
  // stream.
  stream->Release();
  // RTF that yields no characters counts as a failure too, even without a stream error.
  return taken > 0 && edit.dwError == 0;
}

bool SaveRtfToString(HWND viewer, String& out) {
  out.SetEmpty();
  if (viewer == nullptr) return false;
  Streng sink;
  EDITSTREAM edit = {DWORD_PTR(&sink), 0, WriteToStreng};
  LRESULT reported = Send(viewer, EM_STREAMOUT, SF_RTF, LPARAM(&edit));
  if (edit.dwError != 0) return false;
  out = sink.Data();
  // Cuts the text to the count the control reports when that is shorter; a negative or larger
  // count leaves it as collected.
  if (reported >= 0 && reported < out.Length()) out.SetLength(int(reported));
  return true;
}

bool OnLink(HWND viewer, const ENLINK* link) {
  // The link opens on release of the left button. False tells the caller that the notification was
  // not handled; a bad range below still counts as handled, though nothing opens.
  if (viewer == nullptr || link == nullptr || link->nmhdr.code != EN_LINK || link->msg != WM_LBUTTONUP) return false;
  CHARRANGE range = link->chrg;
  // The order matters: once cpMin is known not to be negative and cpMax to be above it, the
  // subtraction can't overflow.
  if (range.cpMin < 0 || range.cpMax <= range.cpMin || range.cpMax - range.cpMin > kMaxLinkUnits) return true;
  String text;
  int capacity = int(range.cpMax - range.cpMin);
  TEXTRANGEW request = {range, text.SetLengthExactW(capacity)};
  LRESULT copied = Send(viewer, EM_GETTEXTRANGE, 0, LPARAM(&request));
  // Keeps the reported length within the buffer: for a capacity of 20, a count of 18 gives 18, 25
  // gives 20, and 0 or less gives an empty text, which opens nothing.
  text.SetLengthExactW(copied > 0 && copied < capacity ? int(copied) : copied > 0 ? capacity : 0);
  if (text.LengthW() > 0) ShellExecuteRunasRetry(text.TextW(), nullptr, nullptr, L"open", SW_SHOW);
  return true;
}

bool Copy(HWND viewer) {
  if (viewer == nullptr) return false;
  if (Send(viewer, EM_SELECTIONTYPE, 0, 0) != SEL_EMPTY) {
    Send(viewer, WM_COPY, 0, 0);
    return true;
  }
  // With nothing selected the whole text is copied: it is selected for a moment, then the user's
  // selection is put back. The scroll position is restored last, because changing the selection
  // can scroll the view.
  CHARRANGE selection = {};
  POINT scroll = {};
  Send(viewer, EM_EXGETSEL, 0, LPARAM(&selection));
  Send(viewer, EM_GETSCROLLPOS, 0, LPARAM(&scroll));
  Send(viewer, EM_SETSEL, 0, -1);
  Send(viewer, WM_COPY, 0, 0);
  Send(viewer, EM_EXSETSEL, 0, LPARAM(&selection));
  Send(viewer, EM_SETSCROLLPOS, 0, LPARAM(&scroll));
  return true;
}

bool PrintText(HWND viewer, HDC printer) {
  if (viewer == nullptr || printer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  DOCINFOW document = {sizeof document, L"Document", nullptr, nullptr, 0};
  // The viewer and then its parent get the job's description before it starts, so a handler can
  // change fields such as the document name. The pointer is valid only during these calls.
  Send(viewer, WM_COMMAND, kViewerPrintJobCommand, LPARAM(&document));
  Send(GetParent(viewer), WM_COMMAND, kViewerPrintJobCommand, LPARAM(&document));
  // No job exists yet, so there is nothing to abort, and the last error is still the one StartDocW
  // left.
  if (Or(printCalls.startDoc, StartDocW)(printer, &document) <= 0) return false;
  PageTwips page = MeasurePage(printer);
  Send(viewer, EM_SETTARGETDEVICE, WPARAM(printer), page.paperWidth);
  FORMATRANGE range = {printer, printer, DrawingRect(page), RECT{0, 0, page.paperWidth, page.paperHeight}, {}};
  // Selecting everything and reading the selection back gives real character positions. A literal
  // end of -1 would make the loop in PrintPages stop before the first page.
  Send(viewer, EM_SETSEL, 0, -1);
  Send(viewer, EM_EXGETSEL, 0, LPARAM(&range.chrg));
  PageRun run = PrintPages(viewer, printer, range);
  // Read before the clean-up calls below, which may overwrite it; it is set again at the end for
  // Print to pick up.
  DWORD error = run == PageRun::kCancelled ? ERROR_CANCELLED : GetLastError();
  // A null range makes the control free what it cached while formatting; this is done after failed
  // and cancelled runs as well.
  Or(printCalls.formatRange, RealFormatRange)(viewer, FALSE, nullptr);
  bool printed = run != PageRun::kFailed;
  if (run != PageRun::kFinished) {
    Or(printCalls.abortDoc, AbortDoc)(printer);
  } else if (Or(printCalls.endDoc, EndDoc)(printer) <= 0) {
    printed = false;
    error = GetLastError();
  }
  SetLastError(error);
  return printed;
}

bool Print(HWND viewer) {
  if (viewer == nullptr) return false;
  HWND parent = GetParent(viewer);
  PRINTDLGA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = parent;
  dialog.nCopies = 1;
  // PD_RETURNDC makes the dialog create the device context; it belongs to this function, like the
  // two memory handles, and ReleasePrintDialog frees all three.
  dialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
  // A cancelled dialog and one that failed both end here, with no message box.
  if (!Or(printCalls.printDialog, RealPrintDialog)(&dialog)) return false;
  bool printed = PrintText(viewer, dialog.hDC);
  DWORD error = GetLastError();
  ReleasePrintDialog(viewer, dialog);
  if (!printed) ShowFailureBox(viewer, L"Failed to print.  ", L"Print", error);
  return printed;
}

bool SaveAs(HWND viewer) {
  String rtf;
  if (!SaveRtfToString(viewer, rtf) || rtf.Length() == 0) return false;
  // Each pair is a label and a pattern, separated by nulls. The list must end in two nulls, and
  // the literal's own terminator is the second.
  const wchar_t filter[] = L"Rich-text documents (*.rtf)\0*.rtf\0All Files (*.*)\0*.*\0";
  if (!FileDialog(GetParent(viewer), kFileDialogSave | kFileDialogDocumentsByDefault, rememberedSavePath, filter,
                  L"rtf", L"Save As")) {
    return false;
  }
  // The dialog's path stays in rememberedSavePath whether or not the write succeeds, so the next
  // Save as starts from it.
  if (WriteStringToFileW(rememberedSavePath.TextW(), rtf) == kFileOk) return true;
  ShowFailureBox(viewer, L"Failed to save.  ", L"Save As", GetLastError());
  return false;
}

bool SelectAllOrCollapse(HWND viewer, bool all) {
  if (viewer == nullptr) return false;
  if (all) {
    Send(viewer, EM_SETSEL, 0, -1);
    return true;
  }
  CHARRANGE selection = {};
  Send(viewer, EM_EXGETSEL, 0, LPARAM(&selection));
  if (selection.cpMin == selection.cpMax) return true;
  // The caret goes to the end of the old selection: 5 to 12 becomes 12 to 12.
  selection.cpMin = selection.cpMax;
  Send(viewer, EM_EXSETSEL, 0, LPARAM(&selection));
  return true;
}

LRESULT CALLBACK WndProc(HWND viewer, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETCURSOR && viewer == viewerWithMenu) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // Returning here keeps the control from setting its own cursor over the arrow while the menu
    // is open.
    return 1;
  }
  if (message == WM_CONTEXTMENU) {
    // For an editable viewer the message ends here too, without a menu.
    if (IsReadOnly(viewer)) ShowContextMenu(viewer, lParam);
    return 0;
  }
  if (previousProcedure == nullptr) return DefWindowProcW(viewer, message, wParam, lParam);
  return CallWindowProcW(previousProcedure, viewer, message, wParam, lParam);
}

}  // namespace RichTextViewer

// The whole set is replaced, so a slot left null goes back to the system's function even when an
// earlier call had filled it.
void SetViewerPrintCalls(const ViewerPrintCalls& calls) { printCalls = calls; }
