// The toolkit's windows, dialogs, pumps, cursor, file dialogs, shell seam and clipboard, in the test's process.
#include "core/platform.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gui_driver.h"
#include "tests/ui/fixture_ids.h"
#include "tests/ui/fixture_programs.h"
#include "ui/clipboard.h"
#include "ui/common_dialogs.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/message_pump.h"
#include "ui/shell_open.h"
#include "ui/shell_runas.h"
#include "ui/windows.h"

namespace {

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the first focus; 0 for the rest
// leaves it to the default handling. Nothing here ends a dialog, so the tests destroy the modeless
// ones themselves and start modal ones only where no dialog is expected to open.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A top-level window of the test that receives and records what the pumps dispatch.
class RecordingWindow {
public:
  // A second object's registration fails because the class exists already, which does no harm: the
  // first one serves. The object's address is stored only after creation, so creation messages are
  // not recorded, and the object must stay where it is while the window lives. Draining last means
  // that a test starts with an empty queue.
  RecordingWindow() {
    WNDCLASSW kind = {};
    kind.lpfnWndProc = Procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"VqRecordingWindow";
    RegisterClassW(&kind);
    window_ = CreateWindowW(L"VqRecordingWindow", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(this));
    Drain();
  }
  ~RecordingWindow() { DestroyWindow(window_); }
  HWND Get() const { return window_; }
  // Message numbers in the order of their dispatch; tests clear it between steps.
  std::vector<UINT> seen;

  // Empties the queue for all windows of the calling thread, not just this one, and goes past the
  // toolkit's pumps, so their quit flag and limits have no effect on it.
  static void Drain() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The pointer is null until the constructor has stored it. Messages below WM_KEYFIRST, 0x100,
    // are left out so that the system's own window traffic does not disturb exact comparisons.
    // WM_NCMOUSEMOVE, 0xA0, is below it too, so only a pump's count can show that one was
    // dispatched.
    if (self != nullptr && message >= WM_KEYFIRST) self->seen.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND window_ = nullptr;
};

TEST(ToolkitNullHandles, EveryOperationRefusesQuietly) {
  // Each lambda captures nothing and so converts to a plain function pointer. It returns true when
  // the operation gave its agreed answer for a null handle, which is not false or 0 for each of
  // them: a font height is 20 and a scroll range is 0 to 100.
  struct Row {
    const char* what;
    bool (*refused)();
  } rows[] = {
      {"GetDialogItem", [] { return GetDialogItem(nullptr, 1) == nullptr; }},
      {"GetDialogItemTextW", [] { return GetDialogItemTextW(nullptr, 1).Length() == 0; }},
      {"SetDialogItemTextW", [] { return !SetDialogItemTextW(nullptr, 1, L"x"); }},
      {"IsDialogItemChecked", [] { return !IsDialogItemChecked(nullptr, 1); }},
      {"SetDialogItemCheck", [] { return !SetDialogItemCheck(nullptr, 1, true); }},
      {"EnableDialogItem", [] { return !EnableDialogItem(nullptr, 1, true); }},
      {"FocusDialogItem", [] { return !FocusDialogItem(nullptr, 1); }},
      {"HideDialogItem", [] { return !HideDialogItem(nullptr, 1, true); }},
      {"MoveDialogItem", [] { return !MoveDialogItem(nullptr, 1, Rect{0, 0, 9, 9}); }},
      {"SetMonospaceFont", [] { return !SetMonospaceFont(nullptr, 1, 9); }},
      {"SetEditMargins", [] { return !SetEditMargins(nullptr, 1, 1); }},
      {"SetEditFormatRect", [] { return !SetEditFormatRect(nullptr, 0.35, 0.3, 0.35, 0.3); }},
      {"ListBoxGetText", [] { return ListBoxGetText(nullptr, 0).Length() == 0; }},
      {"ListBoxGetSelection", [] { return ListBoxGetSelection(nullptr) == LB_ERR; }},
      {"GetWindowRectInclusive", [] {
         // With inclusive edges an ordinary rectangle could be mistaken for a result, so all four
         // edges at INT_MIN mean "no window".
         Rect r = GetWindowRectInclusive(nullptr);
         return r.left == INT_MIN && r.top == INT_MIN && r.right == INT_MIN && r.bottom == INT_MIN;
       }},
      {"MoveWindowToRect", [] { return !MoveWindowToRect(nullptr, Rect{0, 0, 9, 9}); }},
      {"CenterWindowOnScreen", [] { return !CenterWindowOnScreen(nullptr); }},
      {"BringWindowToFront", [] { return !BringWindowToFront(nullptr, 0); }},
      {"ChangeWindowStyle", [] { return !ChangeWindowStyle(nullptr, 1, 1); }},
      {"SendMessageSafe", [] { return SendMessageSafe(nullptr, WM_USER, 0, 0) == 0; }},
      {"PostMessageSafe", [] { return !PostMessageSafe(nullptr, WM_USER, 0, 0); }},
      {"GetWindowClassName", [] { return GetWindowClassName(nullptr).Length() == 0; }},
      {"GetWindowTextStringA", [] { return GetWindowTextStringA(nullptr).Length() == 0; }},
      {"DisableWindowSafe", [] { return !DisableWindowSafe(nullptr); }},
      {"SetWindowBigIcon", [] { return !SetWindowBigIcon(nullptr, nullptr); }},
      {"EnableCloseMenuItem", [] { return !EnableCloseMenuItem(nullptr, false); }},
      {"GetControlId", [] { return GetControlId(nullptr) == 0; }},
      {"WindowFontHeight", [] { return WindowFontHeight(nullptr) == 20; }},
      {"GetClientDc", [] {
         // The last error is overwritten first, so ERROR_INVALID_PARAMETER can only have been set
         // by the call under test.
         SetLastError(0xdeadbeef);
         return GetClientDc(nullptr) == nullptr && GetLastError() == ERROR_INVALID_PARAMETER;
       }},
      {"ReleaseClientDc", [] {
         SetLastError(0xdeadbeef);
         return !ReleaseClientDc(nullptr, nullptr) && GetLastError() == ERROR_INVALID_PARAMETER;
       }},
      {"GetScrollBarRange", [] {
         // Starting at -7 shows that the outputs are written even for a null window, so callers
         // need not set them beforehand.
         int low = -7, high = -7;
         GetScrollBarRange(nullptr, SB_VERT, low, high);
         return low == 0 && high == 100;
       }},
      {"GetScrollBarPos", [] {
         int page = -7;
         return GetScrollBarPos(nullptr, SB_VERT, &page) == 0 && page == 1;
       }},
      {"AppendMenuItem", [] { return !AppendMenuItem(nullptr, "x", 1, MF_STRING); }},
      {"EnableMenuItemSafe", [] { return !EnableMenuItemSafe(nullptr, 1, true); }},
      {"TrackPopupMenuCommand", [] { return TrackPopupMenuCommand(nullptr, nullptr, 0, 0, 0) == 0; }},
      {"DestroyMenuSafe", [] { return !DestroyMenuSafe(nullptr); }},
  };
  for (const Row& row : rows) EXPECT_TRUE(row.refused()) << row.what;
}

TEST(ToolkitDialogs, AWorkerThreadGetsNoDialog) {
  // The starting values are all different from the expected ones, so a pass proves that the thread
  // assigned them. They are read only after the join, which makes the shared locals free of races.
  INT_PTR modal = -7;
  HWND modeless = HWND(1);
  bool allowed = true;
  std::thread worker([&] {
    allowed = IsUiAllowed();
    modal = RunModalDialog("FIXTURE", nullptr, PlainDialog, 0);
    modeless = CreateModelessDialog("FIXTURE", nullptr, PlainDialog, 0);
  });
  worker.join();
  EXPECT_FALSE(allowed);
  EXPECT_EQ(modal, 0);
  EXPECT_EQ(modeless, nullptr);
  // The same request on the main thread makes the dialog.
  HWND dialog = CreateModelessDialog("FIXTURE", nullptr, PlainDialog, 0);
  ASSERT_NE(dialog, nullptr);
  // The length of the template's caption, read back to show that the dialog was built from the
  // template.
  EXPECT_EQ(GetWindowTextStringW(dialog).Length(), 14);
  DestroyWindow(dialog);
}

TEST(ToolkitDialogs, DialogUnitsFollowTheDialogsFont) {
  HWND dialog = CreateModelessDialog("FIXTURE", nullptr, PlainDialog, 0);
  ASSERT_NE(dialog, nullptr);
  // MapDialogRect scales x by a quarter and y by an eighth of the base unit, so a rectangle of 4
  // by 8 comes back as exactly one base unit each way. This is the independent measure for the
  // toolkit's own results below.
  RECT base = {0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dialog, &base));
  int x = 0, y = 0;
  ASSERT_TRUE(DialogUnitsToPixels(dialog, x, y));
  EXPECT_EQ(x, base.right);
  EXPECT_EQ(y, base.bottom);
  EXPECT_EQ(DialogBaseUnitX(dialog), x);
  // Without a dialog there is no font to measure, so the system's base unit takes its place.
  EXPECT_EQ(DialogBaseUnitX(nullptr), LOWORD(GetDialogBaseUnits()));
  // The template's rectangle 7, 7, 100 x 10 of the static text, where the dialog manager put it.
  Rect mapped{7, 7, 106, 16};
  // Rect includes its last pixel: 7 + 100 - 1 = 106 and 7 + 10 - 1 = 16. The Windows RECT excludes
  // its right and bottom edge, hence the -1 in the comparisons with the item.
  ASSERT_TRUE(DialogRectToPixels(dialog, mapped));
  RECT item;
  GetWindowRect(GetDlgItem(dialog, IDC_FIXTURE_STATIC), &item);
  // Count 2 makes the call treat the RECT as two points, turning screen coordinates into the
  // dialog's client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&item), 2);
  EXPECT_EQ(mapped.left, item.left);
  EXPECT_EQ(mapped.top, item.top);
  EXPECT_EQ(mapped.right, item.right - 1);
  EXPECT_EQ(mapped.bottom, item.bottom - 1);
  // Moved in dialog units, read back in pixels.
  ASSERT_TRUE(MoveDialogItem(dialog, IDC_FIXTURE_STATIC, Rect{20, 30, 59, 39}));
  Rect moved = GetChildRect(GetDlgItem(dialog, IDC_FIXTURE_STATIC));
  Rect expected{20, 30, 59, 39};
  DialogRectToPixels(dialog, expected);
  EXPECT_EQ(moved.left, expected.left);
  EXPECT_EQ(moved.top, expected.top);
  EXPECT_EQ(moved.Width(), expected.Width());
  // Character heights of the monospace font: 9 points at 120 dots per inch are 15 pixels, 10 are 16.7.
  EXPECT_EQ(MonospaceFontHeight(dialog, 9), -15);
  // 10 * 120 / 72 = 16.7 rounds to 17. The sign is negative because a font takes a negative height
  // as character height and a positive one as cell height. Size 0 falls back to the dialog's base
  // unit height.
  EXPECT_EQ(MonospaceFontHeight(dialog, 10), -17);
  EXPECT_EQ(MonospaceFontHeight(dialog, 0), -y);
  EXPECT_TRUE(SetMonospaceFont(dialog, IDC_FIXTURE_MEMO, 9));
  EXPECT_TRUE(SetEditFormatRect(GetDlgItem(dialog, IDC_FIXTURE_MEMO), 0.35, 0.3, 0.35, 0.3));
  RECT format = {}, client = {};
  SendDlgItemMessageW(dialog, IDC_FIXTURE_MEMO, EM_GETRECT, 0, LPARAM(&format));
  GetClientRect(GetDlgItem(dialog, IDC_FIXTURE_MEMO), &client);
  // The margins are fractions of a base unit, rounded to the nearest pixel: with x = 8, 0.35 * 8 +
  // 0.5 = 3.3 gives 3 pixels, and with y = 16, 0.3 * 16 + 0.5 = 5.3 gives 5.
  EXPECT_EQ(format.left, client.left + int(0.35 * x + 0.5));
  EXPECT_EQ(format.top, client.top + int(0.3 * y + 0.5));
  EXPECT_EQ(format.right, client.right - int(0.35 * x + 0.5));
  // The bottom is left out: a multi-line edit fits its rectangle to whole lines itself.
  DestroyWindow(dialog);
  // Released only after the dialog is gone, because the memo was given this font and would
  // otherwise go on using a deleted one.
  ReleaseMonospaceFont();
}

TEST(ToolkitDialogs, ItemsOfARealDialog) {
  HWND dialog = CreateModelessDialog("FIXTURE", nullptr, PlainDialog, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsDialogItemChecked(dialog, IDC_FIXTURE_CHECK) == false);
  ASSERT_TRUE(SetDialogItemCheck(dialog, IDC_FIXTURE_CHECK, true));
  EXPECT_TRUE(IsDialogItemChecked(dialog, IDC_FIXTURE_CHECK));
  ASSERT_TRUE(SetDialogItemCheck(dialog, IDC_FIXTURE_CHECK, false));
  EXPECT_FALSE(IsDialogItemChecked(dialog, IDC_FIXTURE_CHECK));
  // Code page 1252's 0xE9 is U+00E9 in a Unicode dialog.
  ASSERT_TRUE(SetDialogItemTextInCodePage(dialog, IDC_FIXTURE_STATIC, "caf\xE9", 1252));
  EXPECT_STREQ(GetDialogItemTextW(dialog, IDC_FIXTURE_STATIC).TextW(), L"caf\u00e9");
  ASSERT_TRUE(SetDialogItemTextA(dialog, IDC_FIXTURE_EDIT, "narrow"));
  EXPECT_STREQ(GetDialogItemTextA(dialog, IDC_FIXTURE_EDIT).TextA(), "narrow");
  // An id that the dialog does not have is refused on writing and reads as an empty text.
  EXPECT_FALSE(SetDialogItemTextW(dialog, 9999, L"missing"));
  EXPECT_EQ(GetDialogItemTextW(dialog, 9999).Length(), 0);
  ASSERT_TRUE(HideDialogItem(dialog, IDC_FIXTURE_PUSH, true));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_FIXTURE_PUSH)));
  ASSERT_TRUE(HideDialogItem(dialog, IDC_FIXTURE_PUSH, false));
  // IsWindowVisible also asks the parents, so this holds only because the template's dialog is
  // itself visible.
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_FIXTURE_PUSH)));
  ASSERT_TRUE(EnableDialogItem(dialog, IDC_FIXTURE_PUSH, false));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_FIXTURE_PUSH)));
  EXPECT_FALSE(DisableWindowSafe(GetDlgItem(dialog, IDC_FIXTURE_PUSH))) << "it was disabled already";
  HWND list = GetDlgItem(dialog, IDC_FIXTURE_LIST);
  // The items are added in alphabetical order, so their indexes are 0, 1 and 2 whether or not the
  // list box sorts.
  for (const wchar_t* item : {L"Alpha", L"Beta", L"Betamax"}) ListBoxAddString(list, item);
  // "Bet" fits both "Beta" at 1 and "Betamax" at 2; the search stops at the lower index.
  EXPECT_EQ(ListBoxSelectString(list, L"Bet"), 1) << "the first prefix match";
  EXPECT_EQ(ListBoxGetSelection(list), 1);
  EXPECT_STREQ(ListBoxGetText(list, 2).TextW(), L"Betamax");
  EXPECT_EQ(ListBoxGetText(list, 3).Length(), 0);
  EXPECT_FALSE(ListBoxSetSelection(list, 7));
  EXPECT_STREQ(GetWindowClassName(list).TextW(), L"ListBox");
  EXPECT_EQ(GetControlId(list), IDC_FIXTURE_LIST);
  EXPECT_EQ(GetParentWindow(list), dialog);
  EXPECT_EQ(GetWindowProcessId(list), GetCurrentProcessId());
  EXPECT_TRUE(IsUnicodeWindow(dialog));
  EXPECT_GT(WindowFontHeight(list), 0);
  // The second argument holds the style bits to add, here none, and the third those to remove.
  ASSERT_TRUE(ChangeWindowStyle(dialog, 0, WS_SYSMENU));
  EXPECT_EQ(GetWindowLongW(dialog, GWL_STYLE) & WS_SYSMENU, 0);
  DestroyWindow(dialog);
  // -1 means that the dialog could not be created, as distinct from the 0 that a worker thread
  // gets for a refused request.
  EXPECT_EQ(RunModalDialog("NO SUCH TEMPLATE", nullptr, PlainDialog, 0), -1);
}

TEST(ToolkitWindows, AnIconHolderOwnsWhatItLoaded) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10));
  ASSERT_NE(found, nullptr);
  // Built from pointer and size, because the resource's bytes contain zeros and have no
  // terminator. They are written out unchanged, so the resource must hold a complete icon file.
  std::string ico(static_cast<const char*>(LockResource(LoadResource(nullptr, found))), SizeofResource(nullptr, found));
  TestFolder folder(L"ui-icon");
  ASSERT_TRUE(TestFolder::Write(folder / L"fixture.ico", ico));
  IconHolder holder;
  ASSERT_TRUE(holder.LoadFromFile((folder / L"fixture.ico").c_str(), 32));
  HICON first = holder.Get();
  EXPECT_TRUE(holder.Owned());
  // Loading from a file replaces the icon only on success. Loading from a resource, further down,
  // lets the old icon go before it tries, so a failure there leaves the holder empty.
  EXPECT_FALSE(holder.LoadFromFile((folder / L"missing.ico").c_str(), 32));
  EXPECT_EQ(holder.Get(), first) << "a failed load keeps the icon";
  ASSERT_TRUE(holder.LoadFromFile((folder / L"fixture.ico").c_str(), 16));
  EXPECT_NE(holder.Get(), first);
  ICONINFO info;
  // The old handle is used only as a probe: GetIconInfo fails once the icon is destroyed.
  EXPECT_FALSE(GetIconInfo(first, &info)) << "the replaced icon was destroyed";
  EXPECT_FALSE(holder.LoadFromResource(4711, nullptr, 32));
  EXPECT_EQ(holder.Get(), nullptr) << "loading a resource releases the old icon first";
  EXPECT_FALSE(holder.Owned());
}

TEST(ToolkitWindows, CentredAndAlignedOnTheScreen) {
  Rect screen = GetScreenRect();
  Rect work;
  GetWorkArea(work);
  EXPECT_EQ(work.right, screen.right) << "no window manager: the work area is the screen";
  // The expected edges are inclusive and worked out for a screen of 1024 by 768. Centred, 200 by
  // 100 starts at (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334 and ends at 611 and 433.
  // Aligned right and bottom it starts at 824 and 668. A window of 2000 by 1000 is cut down to the
  // screen.
  struct Row {
    int width, height;
    int alignment;  // 0: centred on the screen
    Rect expected;
  } rows[] = {
      {200, 100, 0, {412, 334, 611, 433}},
      {2000, 1000, 0, {0, 0, 1023, 767}},
      {200, 100, kAlignRight | kAlignBottom, {824, 668, 1023, 767}},
      {200, 100, kAlignLeft | kAlignMiddle, {0, 334, 199, 433}},
  };
  // The rows are worth checking only on a screen of this width, so another one stops the test here
  // instead of failing row by row.
  ASSERT_EQ(screen.right, 1023);
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Hidden: moving needs no X window, which Wine's quick map and unmap of a popup upsets.
    HWND window = CreateWindowW(L"STATIC", L"a", WS_POPUP, 5, 5, rows[i].width, rows[i].height, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    bool moved = rows[i].alignment == 0 ? CenterWindowOnScreen(window)
                                        : AlignWindowInArea(window, rows[i].alignment, 1);
    ASSERT_TRUE(moved) << i;
    Rect seen = GetWindowRectInclusive(window);
    EXPECT_EQ(seen.left, rows[i].expected.left) << i;
    EXPECT_EQ(seen.top, rows[i].expected.top) << i;
    EXPECT_EQ(seen.right, rows[i].expected.right) << i;
    EXPECT_EQ(seen.bottom, rows[i].expected.bottom) << i;
    DestroyWindow(window);
  }
}

TEST(ToolkitWindows, AMinimisedWindowReportsAndTakesItsNormalRectangle) {
  HWND window = CreateWindowW(L"STATIC", L"m", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 120, 200, 150, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  // For a minimised window GetWindowRect would report where the icon is, so the toolkit has to
  // answer with the rectangle the window returns to.
  Rect normal = GetWindowRectInclusive(window);
  EXPECT_EQ(normal.left, 100);
  EXPECT_EQ(normal.top, 120);
  EXPECT_EQ(normal.Width(), 200);
  EXPECT_EQ(normal.Height(), 150);
  // Inclusive edges again: 50 to 349 is 300 pixels wide, which GetWindowRect shows as a right edge
  // of 350 after the restore.
  ASSERT_TRUE(MoveWindowToRect(window, Rect{50, 60, 349, 259}));
  EXPECT_TRUE(IsIconic(window)) << "moving does not restore it";
  Rect moved = GetWindowRectInclusive(window);
  EXPECT_EQ(moved.left, 50);
  EXPECT_EQ(moved.bottom, 259);
  // Restoring and asking Windows directly shows that the new rectangle was really applied, not
  // just reported back by the toolkit.
  ShowWindow(window, SW_RESTORE);
  RECT shown;
  GetWindowRect(window, &shown);
  EXPECT_EQ(shown.left, 50);
  EXPECT_EQ(shown.top, 60);
  EXPECT_EQ(shown.right, 350);
  DestroyWindow(window);
}

// The sleep hook is a plain function without a context argument, so it reaches the test's vector
// and window through these two. Both must be set before the hook is installed, and the hook must
// be gone before the vector is.
std::vector<DWORD>* recordedSleeps = nullptr;
HWND pokedWindow = nullptr;

void RecordSleep(DWORD milliseconds) {
  recordedSleeps->push_back(milliseconds);
  // After the fifth idle pass a message arrives: the next idle pass starts at 25 again.
  if (recordedSleeps->size() == 5) PostMessageW(pokedWindow, WM_USER, 0, 0);
  // The real sleep is still needed: the pump runs for a span of time, which would otherwise be
  // filled with a flood of recorded passes.
  Sleep(milliseconds);
}

TEST(ToolkitPumps, PumpMessagesForSleepsLongerOnEachIdlePassUpTo100) {
  RecordingWindow window;
  std::vector<DWORD> sleeps;
  recordedSleeps = &sleeps;
  pokedWindow = window.Get();
  SetPumpSleep(RecordSleep);
  int total = PumpMessagesFor(1000);
  SetPumpSleep(nullptr);
  // The one message is the WM_USER posted by the hook; sleeping passes do not count.
  EXPECT_EQ(total, 1);
  // Eight entries must exist before the next line copies that many.
  ASSERT_GE(sleeps.size(), 8u);
  std::vector<DWORD> start(sleeps.begin(), sleeps.begin() + 8);
  EXPECT_EQ(start, (std::vector<DWORD>{25, 27, 29, 31, 33, 25, 27, 29}));
  for (size_t i = 1; i < sleeps.size(); ++i) {
    EXPECT_LE(sleeps[i], 100u) << i;
    // Entry 5 is the first sleep after the posted message, where the wait falls from 33 back to
    // 25. Elsewhere each sleep is 2 ms longer than the one before, with 100 as the limit.
    if (i != 5) {
      EXPECT_EQ(sleeps[i], std::min<DWORD>(sleeps[i - 1] + 2, 100)) << i;
    }
  }
  sleeps.clear();
  SetPumpSleep(RecordSleep);
  PumpMessagesFor(0);
  SetPumpSleep(nullptr);
  EXPECT_TRUE(sleeps.empty()) << "0 is one pass without sleeping";
}

TEST(ToolkitPumps, DiscardingPumpsDropInputAndKeepTheRest) {
  RecordingWindow window;
  for (UINT message : {UINT(WM_KEYDOWN), UINT(WM_LBUTTONDOWN), UINT(WM_NCMOUSEMOVE), UINT(WM_USER), UINT(WM_CHAR)}) {
    PostMessageW(window.Get(), message, 0, 0);
  }
  // Five messages are queued and four are input. The result counts only what was dispatched, so it
  // also covers WM_NCMOUSEMOVE, which the window would not record.
  EXPECT_EQ(PumpMessagesDiscardingInput(), 1);
  EXPECT_EQ(window.seen, std::vector<UINT>{WM_USER});
  MSG left;
  EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) << "dropped input is not delivered later";
  window.seen.clear();
  PostMessageW(window.Get(), WM_KEYDOWN, 0, 0);
  EXPECT_TRUE(PumpOneMessage(nullptr));
  EXPECT_EQ(window.seen, std::vector<UINT>{WM_KEYDOWN}) << "the plain pump delivers input";
  // The rows test both ends of each input range and the numbers just outside: 0xA0 to 0xAD for the
  // mouse outside the client area, 0x100 to 0x109 for keys and 0x200 to 0x20E for the mouse.
  struct Row {
    UINT message;
    bool input;
  } rows[] = {{0x9F, false}, {0xA0, true}, {0xAD, true}, {0xAE, false}, {0xFF, false}, {0x100, true}, {0x109, true},
              {0x10A, false}, {0x1FF, false}, {0x200, true}, {0x20E, true}, {0x20F, false}, {WM_USER, false}};
  for (const Row& row : rows) EXPECT_EQ(IsInputMessage(row.message), row.input) << std::hex << row.message;
  // Messages registered at run time have no fixed number, so they are told to the pump separately.
  // A slot of 0 means none: it must not turn message 0 into input, which the check after next
  // makes sure of.
  SetRegisteredInputMessages(WM_USER + 5, 0);
  EXPECT_TRUE(IsInputMessage(WM_USER + 5));
  EXPECT_FALSE(IsInputMessage(0));
  // The registration outlives this test, so it is cleared for the ones that follow.
  SetRegisteredInputMessages(0, 0);
}

TEST(ToolkitPumps, APassDispatchesAtMost100) {
  RecordingWindow window;
  for (int i = 0; i < 150; ++i) PostMessageW(window.Get(), WM_USER, 0, 0);
  // The limit keeps a caller from being held in one pass by a queue that keeps filling. 150
  // messages take two passes, 100 and then 50, and the third finds nothing.
  EXPECT_EQ(PumpMessages(), 100);
  EXPECT_EQ(PumpMessages(), 50);
  EXPECT_EQ(PumpMessages(), 0);
  for (int i = 0; i < 150; ++i) PostMessageW(window.Get(), WM_USER, 0, 0);
  EXPECT_FALSE(PumpPendingMessages());
  // The first 150 and 100 of the second batch make 250, so 50 are still queued behind this call.
  EXPECT_EQ(window.seen.size(), 250u) << "the pending pump is bounded by the same count";
  // The quit message goes in behind the 50 left over. The next call gets through them within its
  // limit of 100, reaches the quit and returns true.
  PostMessageW(window.Get(), WM_QUIT, 0, 0);
  EXPECT_TRUE(PumpPendingMessages());
  SetPumpQuit(true);
  PostMessageW(window.Get(), WM_USER, 0, 0);
  EXPECT_EQ(PumpMessages(), 0) << "the quit flag stops every pump";
  EXPECT_TRUE(PumpPendingMessages());
  SetPumpQuit(false);
  // Drain ignores the quit flag and clears what the stopped pumps left in the queue.
  RecordingWindow::Drain();
}

TEST(ToolkitCursor, BusyCountsShowTheWaitCursorUntilTheLastEnd) {
  HCURSOR arrow = LoadSystemCursor(32512);
  HCURSOR wait = LoadSystemCursor(32514);
  SetCursorShape(arrow);
  // The count must not fall below 0, or the next begin would only bring it back to 0 and show no
  // wait cursor.
  EndBusyCursor();
  EXPECT_EQ(BusyCount(), 0) << "an unmatched end changes nothing";
  EXPECT_EQ(GetCursor(), arrow);
  BeginBusyCursor();
  BeginBusyCursor();
  EXPECT_EQ(BusyCount(), 2);
  EXPECT_EQ(GetCursor(), wait);
  // While the count is above 0 the new shape is only remembered; it appears when the last end
  // brings the count back to 0.
  SetCursorShape(arrow);
  EXPECT_EQ(GetCursor(), wait) << "a new normal cursor waits for the end of the busy time";
  EndBusyCursor();
  EXPECT_EQ(GetCursor(), wait);
  EndBusyCursor();
  EXPECT_EQ(BusyCount(), 0);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST(ToolkitFileDialog, MultiSelectResults) {
  // The dialog's layout for several files: the folder, then each name, all ended by a zero, and
  // one more zero at the end. That last one is the literal's own terminator, which sizeof
  // includes: 12 units here.
  const wchar_t two[] = L"C:\\dir\0a\0b\0";
  // A single choice comes as one full path with no names after it, so there is no folder to put in
  // front even when full paths are asked for.
  const wchar_t one[] = L"C:\\dir\\a.txt\0";
  struct Row {
    const wchar_t* buffer;
    int units;
    uint32_t flags;
    const wchar_t* expected;
  } rows[] = {
      {two, int(sizeof two / 2), 0, L"C:\\dir\\a;b"},
      {two, int(sizeof two / 2), kFileDialogLineSeparator, L"C:\\dir\\a\r\nb"},
      {two, int(sizeof two / 2), kFileDialogFullPaths, L"C:\\dir\\a;C:\\dir\\b"},
      {two, int(sizeof two / 2), kFileDialogFullPaths | kFileDialogLineSeparator, L"C:\\dir\\a\r\nC:\\dir\\b"},
      {one, int(sizeof one / 2), kFileDialogFullPaths, L"C:\\dir\\a.txt"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String result = JoinMultiSelectResult(rows[i].buffer, rows[i].units, rows[i].flags);
    EXPECT_STREQ(result.TextW(), rows[i].expected) << i;
  }
}

// The structure is copied as it stands, but its text pointers belong to the running call. The
// texts are therefore copied into strings of their own while the dialog function runs.
OPENFILENAMEW seenDialog;
std::wstring seenFile, seenTitle, seenFolder, seenExtension;

BOOL WINAPI ChooseTwo(OPENFILENAMEW* dialog) {
  seenDialog = *dialog;
  seenFile = dialog->lpstrFile;
  seenTitle = dialog->lpstrTitle;
  seenFolder = dialog->lpstrInitialDir != nullptr ? dialog->lpstrInitialDir : L"<none>";
  seenExtension = dialog->lpstrDefExt != nullptr ? dialog->lpstrDefExt : L"<none>";
  const wchar_t chosen[] = L"C:\\dir\0a\0b\0";
  memcpy(dialog->lpstrFile, chosen, sizeof chosen);
  return TRUE;
}

TEST(ToolkitFileDialog, AnOpenDialogJoinsItsChoicesAndCutsALongPath) {
  SetFileDialogCalls(ChooseTwo, ChooseTwo);
  String path = L"C:\\some\\where\\start.txt";
  uint32_t flags = kFileDialogMultiSelect | kFileDialogMustExist;
  // The starting path is split for the dialog: the folder with its backslash becomes the initial
  // directory and "start.txt" the proposed name. The default extension is passed on without its
  // dot. On return the same string holds the joined choice.
  ASSERT_TRUE(FileDialog(nullptr, flags, path, L"All\0*.*\0", L".txt", nullptr));
  EXPECT_STREQ(path.TextW(), L"C:\\dir\\a;b");
  EXPECT_EQ(seenDialog.lStructSize, 76u);
  EXPECT_EQ(seenDialog.nMaxFile, DWORD(kFileDialogBufferUnits));
  EXPECT_EQ(seenTitle, L"Open");
  EXPECT_EQ(seenExtension, L"txt");
  EXPECT_EQ(seenFolder, L"C:\\some\\where\\");
  EXPECT_EQ(seenFile, L"start.txt");
  EXPECT_EQ(seenDialog.Flags & (OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR),
            DWORD(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR));
  // A name longer than the dialog's buffer is cut to fit, terminator included.
  std::wstring longName(70000, L'x');
  String longPath = (L"C:\\dir\\" + longName).c_str();
  ASSERT_TRUE(FileDialog(nullptr, kFileDialogSave, longPath, nullptr, nullptr, nullptr));
  EXPECT_EQ(seenFile.size(), size_t(kFileDialogBufferUnits - 1));
  EXPECT_EQ(seenTitle, L"Save");
  EXPECT_NE(seenDialog.Flags & OFN_OVERWRITEPROMPT, 0u);
  SetFileDialogCalls(nullptr, nullptr);
}

// The defaults cannot come from a real call, so a test can tell a call that was never made from
// one with empty arguments.
struct ShellCall {
  std::wstring verb, file, folder;
  int show = -1;
  bool called = false;
};
ShellCall lastShellCall;
INT_PTR shellAnswer = 42;

HINSTANCE RecordShell(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t* folder, int show) {
  lastShellCall = {verb != nullptr ? verb : L"<none>", file, folder != nullptr ? folder : L"<none>", show, true};
  return reinterpret_cast<HINSTANCE>(shellAnswer);
}

// Raises a structured exception in place of an answer, so the return is there only for the
// compiler.
HINSTANCE CrashingShell(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int) {
  RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
  return nullptr;
}

TEST(ToolkitShellOpen, OpeningGoesThroughTheSeamWithTheDefaultVerb) {
  SetShellExecuteCalls(RecordShell, nullptr);
  shellAnswer = 42;
  EXPECT_TRUE(OpenWithShell(L"C:\\doc.txt"));
  EXPECT_EQ(lastShellCall.verb, L"<none>");
  EXPECT_EQ(lastShellCall.file, L"C:\\doc.txt");
  EXPECT_EQ(lastShellCall.folder, L"<none>");
  EXPECT_EQ(lastShellCall.show, SW_SHOWNORMAL);
  // The "|" marks UTF-8, so the narrow call has to end in the wide function. C3 A9 becomes U+00E9,
  // and the folder is widened along with it.
  EXPECT_TRUE(ShellExecuteFileA("|C:\\\xC3\xA9t\xC3\xA9.txt", "C:\\w", SW_SHOW));
  EXPECT_EQ(lastShellCall.file, L"C:\\\u00e9t\u00e9.txt");
  EXPECT_EQ(lastShellCall.folder, L"C:\\w");
  shellAnswer = 32;
  EXPECT_FALSE(OpenWithShell(L"C:\\doc.txt")) << "32 and below are failures";
  // Cleared so that the check below proves that an empty name is turned down before the shell is
  // asked.
  lastShellCall.called = false;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(OpenWithShellA(""));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
  EXPECT_FALSE(lastShellCall.called);
  SetShellExecuteCalls(CrashingShell, nullptr);
  EXPECT_FALSE(OpenWithShell(L"C:\\doc.txt")) << "a crash in the shell is a failure";
  SetShellExecuteCalls(nullptr, nullptr);
}

TEST(ToolkitShellOpen, ALocalBatchFileRuns) {
  TestFolder folder(L"ui-open");
  // The space in the file's name shows that it is passed as one name. The folder's path is
  // narrowed unit by unit for the batch text, so it has to be ASCII.
  ASSERT_TRUE(TestFolder::Write(folder / L"run me.bat", "@echo ran> \"" +
                                                            std::string(folder.Path().begin(), folder.Path().end()) +
                                                            "\\ran.txt\"\r\n"));
  ASSERT_TRUE(OpenWithShell((folder / L"run me.bat").c_str()));
  std::string ran;
  // Opening returns before the batch file has run, so the result is polled for up to 200 * 50 ms =
  // 10 seconds. The content is compared, not the file's presence, because the redirection creates
  // the file before the echo fills it.
  for (int i = 0; i < 200 && (ran = TestFolder::Read(folder / L"ran.txt")).substr(0, 3) != "ran"; ++i) Sleep(50);
  EXPECT_EQ(ran.substr(0, 3), "ran");
  // The output can appear before the batch file's process has ended; this gives it time to finish.
  Sleep(200);
}

int openAttempts = 0;
// Counts and then really opens the clipboard, so the failures the test sees come from Windows.
BOOL WINAPI CountingOpen(HWND owner) {
  ++openAttempts;
  return OpenClipboard(owner);
}

TEST(ToolkitClipboard, AHeldClipboardFailsAfterItsRetries) {
  FixturePrograms programs;
  ASSERT_TRUE(programs.Written());
  // The process id keeps test runs at the same time from signalling each other's event.
  std::wstring eventName = L"vq-clipboard-held-" + std::to_wstring(GetCurrentProcessId());
  // Created before the helper starts, so that the name exists when the helper looks for it. It is
  // a manual-reset event and stays set once signalled.
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  HANDLE helper = nullptr;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  std::wstring command = programs.FixtureCommand(L"clipboard " + eventName + L" 3000");
  // CreateProcessW may write into the command line, so it needs the string's own buffer and not a
  // constant.
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  helper = info.hProcess;
  CloseHandle(info.hThread);
  // The copy is tried only after the helper has signalled; before that the clipboard could still
  // be free and the copy would succeed.
  ASSERT_EQ(WaitForSingleObject(held, 20000), WAIT_OBJECT_0);
  SetClipboardOpenCall(CountingOpen);
  openAttempts = 0;
  EXPECT_FALSE(CopyTextToClipboard(String("held"), 0, 0x409));
  EXPECT_EQ(openAttempts, 16) << "the first attempt and 15 retries 10 ms apart";
  SetClipboardOpenCall(nullptr);
  // The helper has to be gone before the second half, which needs the clipboard free.
  WaitForSingleObject(helper, 20000);
  CloseHandle(helper);
  CloseHandle(held);

  // The language goes onto the clipboard next to the text as CF_LOCALE, which Windows uses when it
  // converts CF_TEXT to UTF-16.
  ASSERT_TRUE(CopyTextToClipboard(String("Copied text"), 0, 0x407));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_TEXT);
  HANDLE locale = GetClipboardData(CF_LOCALE);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(locale, nullptr);
  // The handles still belong to the clipboard: they are locked to be read and unlocked, but not
  // freed.
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "Copied text");
  GlobalUnlock(text);
  EXPECT_EQ(*static_cast<const DWORD*>(GlobalLock(locale)), 0x407u);
  GlobalUnlock(locale);
  CloseClipboard();
  // Flag 1 keeps what is there; the terminator follows the format.
  ASSERT_TRUE(SetClipboardBytes(String(L"wide"), CF_UNICODETEXT, kClipboardKeepOthers));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_NE(GetClipboardData(CF_TEXT), nullptr);
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(wide, nullptr);
  // Comparing as a wide string needs a two-byte terminator behind the text; a single zero byte
  // would not end it.
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(wide)), L"wide");
  GlobalUnlock(wide);
  CloseClipboard();
  std::wstring read;
  ASSERT_TRUE(ReadClipboardText(read)) << "the driver reads the text as Windows offers it in UTF-16";
  // The UTF-16 text that was set explicitly is what comes back, not a conversion of the older
  // CF_TEXT still beside it.
  EXPECT_EQ(read, L"wide");
}

TEST(ToolkitBoxes, TheFatalCaptionNamesTheProgram) {
  // The name is given in both text forms, and the wide caption is built from the wide one.
  SetFatalBoxProgramName("Tarrowind Setup", L"Tarrowind Setup");
  EXPECT_STREQ(FatalBoxCaptionW().TextW(), L"FATAL ERROR - Tarrowind Setup");
}

}  // namespace
