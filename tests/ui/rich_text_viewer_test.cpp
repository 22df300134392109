// The rich-text viewer: RTF in and out, links, the print job through its seam, and the menu driven from outside.
#include "ui/rich_text_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/error_text.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"
#include "tests/system/test_folder.h"
#include "tests/ui/fixture_programs.h"
#include "tests/ui/viewer_ids.h"
#include "ui/shell_runas.h"

// Tests the viewer in two ways. ViewerHost creates viewers in the test's own process and calls
// RichTextViewer directly, with recording functions in place of the printer and the shell.
// ViewerRun writes an embedded program to disk, starts it and works it from outside with mouse
// messages, menus and dialogs, since a menu's or box's own loop would hold the test's thread. The
// recorders leave what they saw in shared variables, so a test has to reset these before the call
// it checks; SetPage does that for the print record.
extern "C" const char binary_viewer_window_bin_start[];
// This symbol's address is one past the program's last byte, so the two arrays serve as a begin
// and end pair.
extern "C" const char binary_viewer_window_bin_end[];

namespace {

// Two \par make three paragraphs: 10 + 11 + 10 characters and two breaks, 33 in all when a break
// counts as one. The position and page numbers in the tests below rest on this.
const char kRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First line\\par Second line\\par Third line}";

// Print announcements the host saw; it renames each job.
int announcedJobs = 0;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The lParam is a pointer to the job's DOCINFOW, which is changed in place. The new name is a
  // literal, so it stays valid after this returns.
  if (message == WM_COMMAND && LOWORD(wParam) == kViewerPrintJobCommand && lParam != 0) {
    ++announcedJobs;
    reinterpret_cast<DOCINFOW*>(lParam)->lpszDocName = L"Renamed by the page";
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window holding one viewer, both destroyed at the end of the test.
class ViewerHost : public testing::Test {
protected:
  void SetUp() override {
    WNDCLASSW host = {};
    host.lpfnWndProc = HostProc;
    host.hInstance = GetModuleHandleW(nullptr);
    host.lpszClassName = L"VqViewerHost";
    // Runs for each test. Once the class exists the call fails, which is harmless because the
    // window creation below is what gets asserted.
    RegisterClassW(&host);
    parent_ = CreateWindowExW(0, L"VqViewerHost", L"Host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              host.hInstance, nullptr);
    ASSERT_NE(parent_, nullptr);
    viewer_ = MakeViewer(0);
    ASSERT_NE(viewer_, nullptr);
    ASSERT_TRUE(RichTextViewer::LoadRtf(viewer_, String(kRtf)));
  }
  void TearDown() override {
    // Takes out print functions that a test may have set, so they don't reach the next test.
    SetViewerPrintCalls(ViewerPrintCalls());
    // Destroying the parent destroys its children too, including the extra viewers made with
    // MakeViewer.
    DestroyWindow(parent_);
  }
  HWND MakeViewer(int flags) {
    Rect rect;
    rect.Set(5, 5, 300, 200);
    return CreateRichTextViewer(parent_, rect, flags);
  }
  HWND parent_ = nullptr;
  HWND viewer_ = nullptr;
};

// The styles a window was created with, before the control changed any of them.
std::vector<CREATESTRUCTW> createdWindows;
// Runs parallel to createdWindows. The names are copied because the class pointer in the recorded
// structure need not outlive the hook call.
std::vector<std::wstring> createdClasses;
LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    const CREATESTRUCTW* created = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    // A shallow copy: its pointers may be compared later, but not followed.
    createdWindows.push_back(*created);
    // A class may be given as an atom, a small number in place of a pointer, and must not be read
    // as text then.
    createdClasses.push_back(HIWORD(created->lpszClass) != 0 ? created->lpszClass : L"<atom>");
  }
  // A nonzero result would stop the window from being created, so the answer is left to the next
  // hook.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ViewerHost, TheControlHasTheViewersStylesAndNoText) {
  // Hooks this thread alone, so windows of other threads are not recorded.
  HHOOK hook = SetWindowsHookExW(WH_CBT, RecordCreation, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  createdWindows.clear();
  createdClasses.clear();
  HWND readOnly = MakeViewer(0);
  HWND hiddenEditable = MakeViewer(kViewerEditable | kViewerHidden);
  // Removed before the assertions, any of which could leave the test with the hook still set.
  UnhookWindowsHookEx(hook);
  ASSERT_NE(readOnly, nullptr);
  // A control may create further windows of its own, so there can be more than two records. The
  // first belongs to the read-only viewer and the last is taken for the hidden one.
  ASSERT_GE(createdWindows.size(), 2u);
  const LONG always = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_SAVESEL | ES_NOHIDESEL | ES_MULTILINE;
  struct Row {
    // References into the two vectors: nothing may be recorded while the rows are in use, as
    // growth would leave them dangling.
    const CREATESTRUCTW& created;
    const std::wstring& className;
    LONG style;
  } rows[] = {{createdWindows[0], createdClasses[0], always | ES_READONLY | WS_VISIBLE},
              {createdWindows.back(), createdClasses.back(), always}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.created.style, row.style);
    EXPECT_EQ(row.created.dwExStyle, 0u);
    EXPECT_EQ(row.created.lpszName, nullptr);
    EXPECT_EQ(row.created.hwndParent, parent_);
    EXPECT_EQ(row.className, L"RichEdit20W");
  }
  // The rectangle is inclusive: 5..300 is 296 pixels wide.
  RECT rect;
  GetWindowRect(hiddenEditable, &rect);
  EXPECT_EQ(rect.right - rect.left, 296);
  // Likewise 5..200 is 196 pixels high.
  EXPECT_EQ(rect.bottom - rect.top, 196);
  EXPECT_EQ(GetWindowLongPtrW(readOnly, GWLP_WNDPROC), LONG_PTR(RichTextViewer::WndProc));
}

// The control may deliver its text in several pieces, so each is appended to the string behind the
// cookie. The count handed back tells the control that the whole piece was taken.
DWORD CALLBACK CollectBytes(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), size_t(bytes));
  *done = bytes;
  // Zero asks for the next piece; another value would end the streaming.
  return 0;
}

// The control's own RTF, as many bytes as its answer counts (Wine counts a final NUL).
std::string StreamedOut(HWND viewer) {
  std::string bytes;
  EDITSTREAM edit = {DWORD_PTR(&bytes), 0, CollectBytes};
  LRESULT count = SendMessageW(viewer, EM_STREAMOUT, SF_RTF, LPARAM(&edit));
  // If the control counts one byte more than it delivered, this adds a NUL, so the result compares
  // equal to a saved string of the counted length.
  bytes.resize(size_t(count));
  return bytes;
}

TEST_F(ViewerHost, RtfGoesInAndComesBackOut) {
  wchar_t text[128] = {};
  GetWindowTextW(viewer_, text, 128);
  EXPECT_STREQ(text, L"First line\r\nSecond line\r\nThird line");
  String out;
  // Old content shows that a save replaces the string: had it been appended to, the RTF would not
  // begin at 0.
  out = "primed";
  ASSERT_TRUE(RichTextViewer::SaveRtfToString(viewer_, out));
  std::string rtf(out.Data(), size_t(out.Length()));
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("Second line"), std::string::npos) << rtf;
  EXPECT_EQ(rtf, StreamedOut(viewer_)) << "every byte the control reports, no more";
  // What came out goes back in as the same text.
  HWND copy = MakeViewer(kViewerHidden);
  ASSERT_TRUE(RichTextViewer::LoadRtf(copy, out));
  wchar_t again[128] = {};
  GetWindowTextW(copy, again, 128);
  EXPECT_STREQ(again, text);
  EXPECT_FALSE(RichTextViewer::LoadRtf(nullptr, String(kRtf)));
  // After a failed save the string must be empty, not left with its old content.
  out = "primed";
  EXPECT_FALSE(RichTextViewer::SaveRtfToString(nullptr, out));
  EXPECT_EQ(out.Length(), 0);
}

TEST_F(ViewerHost, NullWindowsDoNothing) {
  EXPECT_EQ(CreateRichTextViewer(nullptr, Rect(), 0), nullptr);
  EXPECT_FALSE(RichTextViewer::AutoUrlDetect(nullptr, true));
  EXPECT_FALSE(RichTextViewer::EnableLinkEvents(nullptr));
  EXPECT_FALSE(RichTextViewer::SetTextLimit(nullptr, 10));
  EXPECT_FALSE(RichTextViewer::Copy(nullptr));
  EXPECT_FALSE(RichTextViewer::Print(nullptr));
  EXPECT_FALSE(RichTextViewer::SaveAs(nullptr));
  EXPECT_FALSE(RichTextViewer::SelectAllOrCollapse(nullptr, true));
  ENLINK link = {};
  EXPECT_FALSE(RichTextViewer::OnLink(nullptr, &link));
}

TEST_F(ViewerHost, SelectAllOrCollapseToTheEnd) {
  ASSERT_TRUE(RichTextViewer::SelectAllOrCollapse(viewer_, true));
  CHARRANGE all = {};
  SendMessageW(viewer_, EM_EXGETSEL, 0, LPARAM(&all));
  EXPECT_EQ(all.cpMin, 0);
  // A lower bound, because the control may count a final paragraph mark beyond the 33 characters.
  EXPECT_GE(all.cpMax, 32);
  // Collapsing 3..8 must give 8..8, the end of the selection and not the end of the text.
  SendMessageW(viewer_, EM_SETSEL, 3, 8);
  ASSERT_TRUE(RichTextViewer::SelectAllOrCollapse(viewer_, false));
  CHARRANGE collapsed = {};
  SendMessageW(viewer_, EM_EXGETSEL, 0, LPARAM(&collapsed));
  EXPECT_EQ(collapsed.cpMin, 8);
  EXPECT_EQ(collapsed.cpMax, 8);
}

TEST_F(ViewerHost, AnEditableViewerHasNoContextMenu) {
  HWND editable = MakeViewer(kViewerEditable);
  // A read-only viewer would hold this call in the menu's loop; an editable one answers at once.
  EXPECT_EQ(SendMessageW(editable, WM_CONTEXTMENU, WPARAM(editable), MAKELPARAM(20, 20)), 0);
}

std::vector<std::wstring> openedFiles;
std::vector<std::wstring> openedVerbs;

// Stands in for ShellExecuteW, where a result above 32 means success; hence the 42. Verb and show
// command are joined into one string, such as "open/5".
HINSTANCE RecordOpen(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, int show) {
  openedFiles.push_back(file);
  openedVerbs.push_back(std::wstring(verb != nullptr ? verb : L"") + L"/" + std::to_wstring(show));
  return reinterpret_cast<HINSTANCE>(INT_PTR(42));
}

TEST_F(ViewerHost, ALinkClickOpensTheLinksTextAndNothingElseDoes) {
  SetShellExecuteCalls(RecordOpen, nullptr);
  struct Row {
    UINT code;
    UINT mouse;
    // The end is exclusive: in "First line", 6 to 10 is "line" and 0 to 5 is "First".
    LONG from, to;
    // A button release on a link counts as handled even when its range is refused, so handled and
    // opened are checked separately.
    bool handled;
    const wchar_t* opened;  // null: nothing opened
  } rows[] = {
      {EN_LINK, WM_LBUTTONUP, 6, 10, true, L"line"},
      {EN_LINK, WM_LBUTTONUP, 0, 5, true, L"First"},
      {EN_LINK, WM_LBUTTONDOWN, 0, 5, false, nullptr},
      {EN_LINK, WM_MOUSEMOVE, 0, 5, false, nullptr},
      {EN_SELCHANGE, WM_LBUTTONUP, 0, 5, false, nullptr},
      // Ranges that name nothing, or far more than the text, are not followed.
      {EN_LINK, WM_LBUTTONUP, 5, 5, true, nullptr},
      {EN_LINK, WM_LBUTTONUP, -1, 5, true, nullptr},
      {EN_LINK, WM_LBUTTONUP, 0, 0x7FFFFFFF, true, nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    openedFiles.clear();
    openedVerbs.clear();
    ENLINK link = {};
    link.nmhdr = {viewer_, 0, rows[i].code};
    link.msg = rows[i].mouse;
    link.chrg = {rows[i].from, rows[i].to};
    EXPECT_EQ(RichTextViewer::OnLink(viewer_, &link), rows[i].handled) << i;
    if (rows[i].opened == nullptr) {
      EXPECT_TRUE(openedFiles.empty()) << i;
      // With nothing opened there is no entry to index below.
      continue;
    }
    ASSERT_EQ(openedFiles.size(), 1u) << i;
    EXPECT_EQ(openedFiles[0], rows[i].opened) << i;
    EXPECT_EQ(openedVerbs[0], L"open/" + std::to_wstring(SW_SHOW)) << i;
  }
  SetShellExecuteCalls(nullptr, nullptr);
}

// The print job's calls as the seam sees them.
struct PrintRecord {
  // Indexed by the GetDeviceCaps constants. The highest one set here, PHYSICALOFFSETY, is 113, so
  // 128 entries are enough.
  int deviceCaps[128] = {};
  int startDocs = 0, startPages = 0, endPages = 0, endDocs = 0, abortDocs = 0, freedCaches = 0;
  std::wstring documentName;
  // Copies of each range as it was passed in, since the caller may reuse one structure for every
  // page.
  std::vector<FORMATRANGE> pages;
  bool startDocFails = false;
  DWORD startPageError = 0;  // fail the second StartPage with this error when not 0
  LONG pageStep = 0;         // characters a page takes; 0 all that remains, -1 none
};
PrintRecord printed;

int WINAPI SeamDeviceCaps(HDC, int index) { return index >= 0 && index < 128 ? printed.deviceCaps[index] : 0; }
// The name is recorded before the failure is decided, so the failing job can be checked for its
// new name too. A positive result is a job number, 0 a failure.
int WINAPI SeamStartDoc(HDC, const DOCINFOW* document) {
  ++printed.startDocs;
  printed.documentName = document->lpszDocName != nullptr ? document->lpszDocName : L"";
  if (printed.startDocFails) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return printed.startDocFails ? 0 : 7;
}
int WINAPI SeamStartPage(HDC) {
  ++printed.startPages;
  // The counter has already gone up, so 2 means the second call. By then one page is complete, and
  // the job has something to abort.
  if (printed.startPageError != 0 && printed.startPages == 2) {
    SetLastError(printed.startPageError);
    return 0;
  }
  return 1;
}
int WINAPI SeamEndPage(HDC) {
  ++printed.endPages;
  return 1;
}
int WINAPI SeamEndDoc(HDC) {
  ++printed.endDocs;
  return 1;
}
int WINAPI SeamAbortDoc(HDC) {
  ++printed.abortDocs;
  return 1;
}
// Answers as EM_FORMATRANGE does, with the position where the next page starts. A null range is
// the request to free the cached format data.
LRESULT SeamFormatRange(HWND, BOOL render, FORMATRANGE* range) {
  if (range == nullptr) {
    ++printed.freedCaches;
    return 0;
  }
  EXPECT_TRUE(render);
  printed.pages.push_back(*range);
  // Returning the start position means that nothing fitted. PrintText has to give up then, or it
  // would print pages without end.
  if (printed.pageStep < 0) return range->chrg.cpMin;
  if (printed.pageStep == 0) return range->chrg.cpMax;
  // The step is cut off at the end of the text: with a step of 10 and an end at 33 the answers are
  // 10, 20, 30 and 33.
  return range->chrg.cpMin + printed.pageStep < range->chrg.cpMax ? range->chrg.cpMin + printed.pageStep
                                                                  : range->chrg.cpMax;
}

// A page of 8.5 x 11 inches at 1440 dots per inch, so that dots are twips.
void SetPage(int offsetX, int offsetY, int printableWidth, int printableHeight) {
  // Clears the counters and also the failure settings, so a test sets those after this call, not
  // before.
  printed = PrintRecord();
  printed.deviceCaps[LOGPIXELSX] = 1440;
  printed.deviceCaps[LOGPIXELSY] = 1440;
  printed.deviceCaps[PHYSICALWIDTH] = 12240;
  printed.deviceCaps[PHYSICALHEIGHT] = 15840;
  printed.deviceCaps[PHYSICALOFFSETX] = offsetX;
  printed.deviceCaps[PHYSICALOFFSETY] = offsetY;
  printed.deviceCaps[HORZRES] = printableWidth;
  printed.deviceCaps[VERTRES] = printableHeight;
}

// printDialog is left at its default; the test of the dialog sets it itself.
ViewerPrintCalls SeamCalls() {
  ViewerPrintCalls calls;
  calls.deviceCaps = SeamDeviceCaps;
  calls.startDoc = SeamStartDoc;
  calls.startPage = SeamStartPage;
  calls.endPage = SeamEndPage;
  calls.endDoc = SeamEndDoc;
  calls.abortDoc = SeamAbortDoc;
  calls.formatRange = SeamFormatRange;
  return calls;
}

TEST_F(ViewerHost, PrintMarginsAreHalfAnInchFromThePapersEdgesWithinThePrintableArea) {
  SetViewerPrintCalls(SeamCalls());
  // A memory DC is enough, because the replaced functions ignore the handle and the test compares
  // it only for identity.
  HDC printer = CreateCompatibleDC(nullptr);
  struct Row {
    int offsetX, offsetY, printableWidth, printableHeight;
    // Measured from the corner of the printable area, not of the paper. Half an inch is 720 dots,
    // so an offset of 300 leaves 420 on the left. On the right 12240 - 300 - 11640 = 300 is
    // unprintable, which leaves 420 again, and the edge falls at 11640 - 420 = 11220.
    RECT drawing;
  } rows[] = {
      // Offsets below half an inch leave the rest of it; more than half an inch gives 0.
      {300, 200, 11640, 15440, {420, 520, 11220, 14920}},
      {1000, 800, 10000, 14000, {0, 0, 10000, 14000}},
      // Unprintable right 1240 and bottom 540: no margin on the right, 180 at the bottom.
      {1000, 300, 10000, 15000, {0, 420, 10000, 14820}},
      {0, 0, 12240, 15840, {720, 720, 11520, 15120}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SetPage(row.offsetX, row.offsetY, row.printableWidth, row.printableHeight);
    ASSERT_TRUE(RichTextViewer::PrintText(viewer_, printer)) << i;
    ASSERT_EQ(printed.pages.size(), 1u) << i << ": a text that fits prints one page";
    const FORMATRANGE& page = printed.pages[0];
    EXPECT_EQ(page.rc.left, row.drawing.left) << i;
    EXPECT_EQ(page.rc.top, row.drawing.top) << i;
    EXPECT_EQ(page.rc.right, row.drawing.right) << i;
    EXPECT_EQ(page.rc.bottom, row.drawing.bottom) << i;
    // The page rectangle is the whole paper, whatever the printable area.
    EXPECT_EQ(page.rcPage.right, 12240) << i;
    EXPECT_EQ(page.rcPage.bottom, 15840) << i;
    EXPECT_EQ(page.hdc, printer) << i;
    EXPECT_EQ(page.hdcTarget, printer) << i;
    EXPECT_EQ(page.chrg.cpMin, 0) << i;
    EXPECT_GE(page.chrg.cpMax, 32) << i << ": the whole text";
    EXPECT_EQ(printed.startPages, 1) << i;
    EXPECT_EQ(printed.endPages, 1) << i;
    EXPECT_EQ(printed.endDocs, 1) << i;
    EXPECT_EQ(printed.abortDocs, 0) << i;
    // The cached format data is freed once per job.
    EXPECT_EQ(printed.freedCaches, 1) << i;
  }
  DeleteDC(printer);
}

TEST_F(ViewerHost, EachWayThePrintJobEnds) {
  SetViewerPrintCalls(SeamCalls());
  HDC printer = CreateCompatibleDC(nullptr);
  // An invalid handle at StartPage is taken as the user's cancel: the result is true, with
  // ERROR_CANCELLED as the last error. Another error makes the result false and is passed on
  // unchanged. A started job finishes with either EndDoc or AbortDoc, never both, and one that
  // never started gets neither.
  struct Row {
    const char* name;
    bool startDocFails;
    DWORD startPageError;
    LONG pageStep;
    bool result;
    DWORD lastError;  // checked when not 0
    // Counts the pages that were formatted, not started. When the second StartPage fails, nothing
    // is formatted for it, so 1 remains.
    int pages, endDocs, abortDocs;
  } rows[] = {
      {"pages of ten characters", false, 0, 10, true, 0, 4, 1, 0},
      {"a page without progress", false, 0, -1, false, 0, 1, 0, 1},
      {"cancelled at the second page", false, ERROR_INVALID_HANDLE, 10, true, ERROR_CANCELLED, 1, 0, 1},
      {"a printer fault at the second page", false, ERROR_NOT_READY, 10, false, ERROR_NOT_READY, 1, 0, 1},
      {"no document", true, 0, 0, false, ERROR_NOT_ENOUGH_MEMORY, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SetPage(0, 0, 12240, 15840);
    printed.startDocFails = row.startDocFails;
    printed.startPageError = row.startPageError;
    printed.pageStep = row.pageStep;
    announcedJobs = 0;
    // A value that no row expects, so an error left over from earlier can't pass for the right
    // one.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(RichTextViewer::PrintText(viewer_, printer), row.result) << row.name;
    if (row.lastError != 0) {
      EXPECT_EQ(GetLastError(), row.lastError) << row.name;
    }
    EXPECT_EQ(int(printed.pages.size()), row.pages) << row.name;
    EXPECT_EQ(printed.endDocs, row.endDocs) << row.name;
    EXPECT_EQ(printed.abortDocs, row.abortDocs) << row.name;
    EXPECT_EQ(announcedJobs, 1) << row.name << ": the page hears of the job before it starts";
    EXPECT_EQ(printed.documentName, L"Renamed by the page") << row.name;
  }
  // Each page starts where the one before ended.
  SetPage(0, 0, 12240, 15840);
  printed.pageStep = 10;
  ASSERT_TRUE(RichTextViewer::PrintText(viewer_, printer));
  // With a step of 10 the four pages start at 0, 10, 20 and 30.
  for (size_t i = 0; i < printed.pages.size(); ++i) EXPECT_EQ(printed.pages[i].chrg.cpMin, LONG(i * 10)) << i;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(RichTextViewer::PrintText(viewer_, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  DeleteDC(printer);
}

int printDialogs = 0;
PRINTDLGA seenDialog;
// Answers as PrintDlgA does when the user cancels, and keeps a copy of what it was asked.
BOOL WINAPI CancelledPrintDialog(PRINTDLGA* dialog) {
  ++printDialogs;
  seenDialog = *dialog;
  return FALSE;
}

TEST_F(ViewerHost, ACancelledPrintDialogEndsThePrintQuietly) {
  ViewerPrintCalls calls = SeamCalls();
  calls.printDialog = CancelledPrintDialog;
  SetViewerPrintCalls(calls);
  SetPage(0, 0, 12240, 15840);
  EXPECT_FALSE(RichTextViewer::Print(viewer_));
  EXPECT_EQ(printDialogs, 1);
  // PRINTDLGA is packed without padding; with 4-byte pointers and handles it has 66 bytes, so this
  // number belongs to a 32-bit build.
  EXPECT_EQ(seenDialog.lStructSize, 66u);
  EXPECT_EQ(seenDialog.hwndOwner, parent_);
  EXPECT_EQ(seenDialog.nCopies, 1);
  EXPECT_EQ(seenDialog.Flags, DWORD(PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE |
                                    PD_HIDEPRINTTOFILE));
  EXPECT_EQ(printed.startDocs, 0);
}

// The viewer fixture and the driver, written beside each other into a folder of the test's own.
class ViewerRun : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(programs_.Written());
    ASSERT_TRUE(TestFolder::Write(Program(),
                                  std::string(binary_viewer_window_bin_start, binary_viewer_window_bin_end)));
  }
  void TearDown() override {
    if (process_ != nullptr) {
      // The program is still running when a test stopped early, before closing its window. A wait
      // of 0 only asks, and the longer wait below is needed because TerminateProcess returns
      // before the process is gone.
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 0xDEAD);
      WaitForSingleObject(process_, 20000);
      CloseHandle(process_);
    }
  }
  std::wstring Program() const { return programs_.Folder() / L"viewer_window.exe"; }
  std::wstring Streamed() const { return programs_.Folder() / L"streamed.rtf"; }
  // Starts the fixture; the dialog, with the viewer's window in viewer_.
  HWND Start(const std::wstring& arguments = L"") {
    // The paths are quoted because the folder may contain spaces. The extra arguments go in as
    // they are.
    processId_ = StartProgram(L"\"" + Program() + L"\" \"" + Streamed() + L"\" " + arguments, &process_);
    HWND dialog = WaitForWindow(WindowQuery{processId_, L"#32770", L"Viewer", IDC_VIEWER_CONTROL});
    // Stays null when no dialog appeared, so the tests check viewer_ before going on.
    viewer_ = GetDlgItem(dialog, IDC_VIEWER_CONTROL);
    return dialog;
  }
  // A right click in the viewer, and the n-th item of the menu it opens.
  bool ChooseFromMenu(int n) {
    // The items count from 0: the tests use 0 for copy, 1 for print and 2 for save as.
    MouseMessageAt(viewer_, WM_RBUTTONDOWN, 40, 40);
    MouseMessageAt(viewer_, WM_RBUTTONUP, 40, 40);
    return ChooseMenuItem(processId_, n);
  }
  // A failed capture is reported but ends only this helper; the calling test goes on.
  void SaveScreenshot(HWND window, const wchar_t* name) {
    Screenshot shot;
    ASSERT_TRUE(CaptureWindow(window, shot));
    EXPECT_TRUE(WritePngFile(shot, programs_.Folder() / name));
  }
  FixturePrograms programs_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HWND viewer_ = nullptr;
};

// The selection packed as EM_GETSEL gives it without pointers, so that it crosses processes.
std::pair<int, int> Selection(HWND viewer) {
  LRESULT packed = SendMessageW(viewer, EM_GETSEL, 0, 0);
  // Each position has 16 bits here, so this is for texts shorter than 65536 characters.
  return {LOWORD(packed), HIWORD(packed)};
}

TEST_F(ViewerRun, MenuCopyTakesTheWholeTextAndLeavesSelectionAndScroll) {
  HWND dialog = Start();
  ASSERT_NE(viewer_, nullptr);
  // Puts the caret and the scroll position away from the start. Otherwise a copy that reset them
  // would look the same as one that restored them.
  SendMessageW(viewer_, EM_SETSEL, 30, 30);
  SendMessageW(viewer_, EM_LINESCROLL, 0, 3);
  int firstLine = int(SendMessageW(viewer_, EM_GETFIRSTVISIBLELINE, 0, 0));
  ASSERT_GT(firstLine, 0) << "the text scrolls";
  std::wstring whole = ReadControl(viewer_).text;
  ASSERT_NE(whole.find(L"Last line"), std::wstring::npos);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Emptied so that text from an earlier copy can't satisfy the wait below.
  EmptyClipboard();
  CloseClipboard();
  SaveScreenshot(dialog, L"viewer-before-copy.png");
  ASSERT_TRUE(ChooseFromMenu(0));
  std::wstring copied;
  // The copy happens in the other process, so the clipboard is polled for up to about five
  // seconds. A failed read counts as not ready yet.
  for (int i = 0; i < 100 && (!ReadClipboardText(copied) || copied != whole); ++i) Sleep(50);
  EXPECT_EQ(copied, whole);
  EXPECT_EQ(Selection(viewer_), std::make_pair(30, 30));
  EXPECT_EQ(SendMessageW(viewer_, EM_GETFIRSTVISIBLELINE, 0, 0), firstLine);
  SaveScreenshot(dialog, L"viewer-after-copy.png");
  CloseWindowFromOutside(dialog);
}

TEST_F(ViewerRun, AnEditableViewerShowsNoMenu) {
  HWND dialog = Start(L"editable");
  ASSERT_NE(viewer_, nullptr);
  MouseMessageAt(viewer_, WM_RBUTTONDOWN, 40, 40);
  MouseMessageAt(viewer_, WM_RBUTTONUP, 40, 40);
  // #32768 is the window class of menus. The test passes only after the full 1500 ms without one.
  EXPECT_EQ(WaitForWindow(WindowQuery{processId_, L"#32768", L"", 0}, 1500), nullptr);
  CloseWindowFromOutside(dialog);
}

TEST_F(ViewerRun, ALinkClickReachesTheShellWithTheLinksText) {
  HWND dialog = Start();
  ASSERT_NE(viewer_, nullptr);
  // The address is the first line's text, from the left edge.
  MouseMessageAt(viewer_, WM_LBUTTONDOWN, 20, 6);
  MouseMessageAt(viewer_, WM_LBUTTONUP, 20, 6);
  HWND status = GetDlgItem(dialog, IDC_VIEWER_STATUS);
  std::wstring line;
  // The status line is empty until the click has been handled. After the last try its text is
  // compared as it stands, so a missed click shows up as an empty line.
  for (int i = 0; i < 100 && (line = ReadControl(status).text).empty(); ++i) Sleep(50);
  EXPECT_EQ(line, L"opened\topen\thttps://example.test/page\t" + std::to_wstring(SW_SHOW));
  SaveScreenshot(dialog, L"viewer-link.png");
  CloseWindowFromOutside(dialog);
}

// The box of the process whose text begins with the prefix; other boxes met on the way (the
// save dialog's overwrite question) are answered yes.
HWND WaitForBoxSaying(DWORD processId, const std::wstring& prefix) {
  for (int i = 0; i < 200; ++i) {
    // 0xFFFF is the id -1 of a message box's text, seen as 16 bits. Asking for it leaves out
    // dialogs that have no such control.
    HWND box = WaitForWindow(WindowQuery{processId, L"#32770", L"", 0xFFFF}, 200);
    if (box == nullptr) continue;
    std::wstring text = ReadControl(GetDlgItem(box, 0xFFFF)).text;
    if (text.rfind(prefix, 0) == 0) return box;
    // A box with another text and no Yes button is left alone and looked at again in the next
    // round.
    if (GetDlgItem(box, IDYES) != nullptr) ClickButton(GetDlgItem(box, IDYES));
    // Gives an answered box time to close, so it isn't found a second time.
    Sleep(100);
  }
  return nullptr;
}

// The save dialog's file name field: the combo box of the Explorer-style dialog, else its edit.
HWND FileNameField(HWND dialog) {
  HWND field = GetDlgItem(dialog, 0x47C);
  if (field != nullptr) {
    // FindWindowExW looks only at direct children. If the edit sits deeper, the combo box itself
    // receives the text.
    HWND edit = FindWindowExW(field, nullptr, L"Edit", nullptr);
    return edit != nullptr ? edit : field;
  }
  return GetDlgItem(dialog, 0x480);
}

// Drives the menu's Save as to the path: true when the save dialog took it.
bool SaveThroughTheDialog(DWORD processId, const std::wstring& path) {
  HWND save = WaitForWindow(WindowQuery{processId, L"#32770", L"Save As", 0});
  if (save == nullptr) return false;
  HWND field = FileNameField(save);
  if (field == nullptr || !SetControlText(field, path)) return false;
  // True says only that the button was clicked. The file is written later by the other process, so
  // callers have to wait for the file or for an error box.
  return ClickButton(GetDlgItem(save, IDOK));
}

TEST_F(ViewerRun, SaveAsWritesExactlyTheStreamedRtf) {
  HWND dialog = Start();
  ASSERT_NE(viewer_, nullptr);
  std::string streamed = TestFolder::Read(Streamed());
  ASSERT_EQ(streamed.rfind("{\\rtf1", 0), 0u) << streamed;
  std::wstring target = programs_.Folder() / L"saved.rtf";
  ASSERT_TRUE(ChooseFromMenu(2));
  // Found here for the screenshot; SaveThroughTheDialog looks it up again by itself.
  HWND save = WaitForWindow(WindowQuery{processId_, L"#32770", L"Save As", 0});
  ASSERT_NE(save, nullptr);
  SaveScreenshot(save, L"viewer-save-dialog.png");
  ASSERT_TRUE(SaveThroughTheDialog(processId_, target));
  std::string saved;
  // A file that is still incomplete doesn't match, so the loop goes on until the bytes are equal
  // or the tries run out.
  for (int i = 0; i < 100 && (saved = TestFolder::Read(target)) != streamed; ++i) Sleep(50);
  EXPECT_EQ(saved, streamed);
  CloseWindowFromOutside(dialog);
}

TEST_F(ViewerRun, AFailedPrintFromTheMenuGivesThePrintBox) {
  HWND dialog = Start(L"unready-printer");
  ASSERT_NE(viewer_, nullptr);
  ASSERT_TRUE(ChooseFromMenu(1));
  HWND box = WaitForBoxSaying(processId_, L"Failed to print.  ");
  ASSERT_NE(box, nullptr);
  wchar_t caption[64] = {};
  GetWindowTextW(box, caption, 64);
  EXPECT_STREQ(caption, L"Print");
  EXPECT_EQ(GetWindow(box, GW_OWNER), dialog) << "owned by the viewer's parent";
  // The expected text comes from the system too, so the check holds in any display language.
  String systemText = ErrorTextW(ERROR_NOT_READY);
  EXPECT_EQ(ReadControl(GetDlgItem(box, 0xFFFF)).text,
            L"Failed to print.  " + std::wstring(systemText.TextW(), size_t(systemText.LengthW())));
  SaveScreenshot(box, L"viewer-print-failed.png");
  // The box is modal and disables its owner, so it has to go before the dialog can be closed.
  ClickButton(GetDlgItem(box, IDOK));
  CloseWindowFromOutside(dialog);
}

// Windows refuses to replace a read-only file; Wine's MoveFileEx replaces it all the same, so
// the target that can't be written here is one that another program holds open without sharing.
TEST_F(ViewerRun, ATargetThatCantBeWrittenGivesTheSaveAsBox) {
  HWND dialog = Start();
  ASSERT_NE(viewer_, nullptr);
  std::wstring target = programs_.Folder() / L"locked.rtf";
  ASSERT_TRUE(TestFolder::Write(target, "kept"));
  // Share mode 0 refuses every other open, so the viewer can't replace the file while this handle
  // is held.
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(ChooseFromMenu(2));
  ASSERT_TRUE(SaveThroughTheDialog(processId_, target));
  // The target exists, so the save dialog may first ask about overwriting; this wait answers yes
  // and goes on to the error box.
  HWND box = WaitForBoxSaying(processId_, L"Failed to save.  ");
  // Closed before the assertion, so a failed test doesn't keep the lock, and so the reads below
  // can open the file.
  CloseHandle(held);
  ASSERT_NE(box, nullptr) << TestFolder::Read(target).substr(0, 20);
  wchar_t caption[64] = {};
  GetWindowTextW(box, caption, 64);
  EXPECT_STREQ(caption, L"Save As");
  EXPECT_EQ(GetWindow(box, GW_OWNER), dialog) << "owned by the viewer's parent";
  std::wstring text = ReadControl(GetDlgItem(box, 0xFFFF)).text;
  // Only the length is checked, as the test doesn't fix which system error the failed save
  // reports.
  EXPECT_GT(text.size(), wcslen(L"Failed to save.  ")) << "the system's text follows";
  EXPECT_NE(GetWindowLongW(box, GWL_STYLE) & WS_VISIBLE, 0);
  SaveScreenshot(box, L"viewer-save-failed.png");
  // A failed save must leave the old content whole, not cut short or half replaced.
  EXPECT_EQ(TestFolder::Read(target), "kept");
  ClickButton(GetDlgItem(box, IDOK));
  CloseWindowFromOutside(dialog);
}

}  // namespace
