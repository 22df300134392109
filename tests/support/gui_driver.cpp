// Test driver: another program's windows found, read and acted on from outside, for tests and scripts.
#include "tests/support/gui_driver.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>

#include "tests/support/screenshot.h"

namespace {

constexpr DWORD kPollMs = 50;
constexpr UINT kSendTimeoutMs = 5000;
// TextOf and ReadItems return an empty string for a text above this limit; they don't cut it
// short.
constexpr int kMaxText = 0x10000;
constexpr int kTextReadAttempts = 8;

// The buffer starts zeroed, so a window that has gone away gives an empty class name.
std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// WM_GETTEXT through a time limit: a program stuck in its own work can't hold the driver.
// The program may change the text between the length and the copy; a copy that takes the
// room of one more character than the length was cut from a longer text, and is read again.
std::wstring TextOf(HWND window) {
  for (int attempt = 0; attempt < kTextReadAttempts; ++attempt) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length)) return L"";
    if (length == 0 || length > kMaxText) return L"";
    // One of the two extra characters is for the terminator, the other shows growth. With a length
    // of 5 the room is 7: a copy of up to 5 is whole, a copy of 6 means that the text grew in
    // between.
    std::wstring text(length + 2, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 2, LPARAM(text.data()), SMTO_ABORTIFHUNG, kSendTimeoutMs,
                             &copied)) {
      return L"";
    }
    if (copied <= length) {
      text.resize(copied);
      return text;
    }
  }
  // A text that kept growing through all the attempts reads as empty, just as a timeout does;
  // callers can't tell these from a window without text.
  return L"";
}

// A timeout or failed send gives -1, the same value as LB_ERR and CB_ERR, so callers handle a hung
// program and a refusing control in one test.
LRESULT SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result)) return -1;
  return LRESULT(result);
}

bool IsClass(const std::wstring& name, const wchar_t* wanted) { return _wcsicmp(name.c_str(), wanted) == 0; }

// List and combo boxes answer the same four questions under different message numbers, so the
// caller passes the set that fits the class.
void ReadItems(ControlState& state, UINT countMessage, UINT lengthMessage, UINT textMessage, UINT selMessage) {
  LRESULT count = SendBounded(state.window, countMessage, 0, 0);
  // A failed count is -1 and reads no items. The cap of 1000 bounds the work, as each item costs
  // two sends that may each wait for the full time limit.
  for (LRESULT i = 0; i >= 0 && i < count && i < 1000; ++i) {
    LRESULT length = SendBounded(state.window, lengthMessage, i, 0);
    bool fits = length > 0 && length < kMaxText;
    std::wstring item(fits ? size_t(length) + 1 : 1, L'\0');
    LRESULT copied = fits ? SendBounded(state.window, textMessage, i, LPARAM(item.data())) : 0;
    // An item that can't be read becomes an empty string and is still added, so that items[i]
    // stays the control's item i.
    item.resize(copied > 0 && copied <= length ? size_t(copied) : 0);
    state.items.push_back(item);
  }
  state.selection = int(SendBounded(state.window, selMessage, 0, 0));
}

struct Search {
  const WindowQuery* query;
  HWND found;
};

// Callback of EnumWindows: TRUE goes on to the next window, FALSE stops, so the first match is the
// one kept. The title test sends messages to the other program and therefore comes after the
// process, visibility and class tests.
BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  const WindowQuery& query = *search->query;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != query.processId || !IsWindowVisible(window)) return TRUE;
  if (!query.className.empty() && !IsClass(ClassOf(window), query.className.c_str())) return TRUE;
  if (!query.title.empty() && TextOf(window) != query.title) return TRUE;
  // GetDlgItem looks at direct children only; a control nested deeper doesn't make the window
  // match.
  if (query.controlId != 0 && GetDlgItem(window, query.controlId) == nullptr) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM context) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(context);
  list->push_back(child);
  return TRUE;
}

std::string Utf8(const std::wstring& text) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered before the
  // call.
  if (text.empty()) return "";
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::string Number(long long value) {
  char text[32];
  snprintf(text, sizeof text, "%lld", value);
  return text;
}

// Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal: "0x201" is 513, "010" is 8.
// An empty or unreadable word is 0.
int Integer(const std::wstring& word) { return int(wcstol(word.c_str(), nullptr, 0)); }

// An id of 0, which a missing or non-numeric word also gives, names the session's window itself.
// The result is null before a successful "wait" and for an id the window doesn't hold.
HWND ControlOf(const DriverSession& session, const std::wstring& id) {
  int number = Integer(id);
  return number == 0 ? session.window : GetDlgItem(session.window, number);
}

std::string RectFields(const RECT& r) {
  return Number(r.left) + "\t" + Number(r.top) + "\t" + Number(r.right) + "\t" + Number(r.bottom);
}

// Returns false in every case, so that a command can end in "action || Fail(...)".
bool Fail(std::string& out, const char* why) {
  out += std::string("error\t") + why + "\n";
  return false;
}

}  // namespace

DWORD StartProgram(const std::wstring& commandLine, HANDLE* process) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
  std::wstring line = commandLine;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return 0;
  CloseHandle(info.hThread);
  if (process != nullptr) *process = info.hProcess;
  else CloseHandle(info.hProcess);
  return info.dwProcessId;
}

// Searches at least once, even with a timeout of 0; a timeout of 100 searches after 0, 50 and 100
// ms of sleep. Only the sleeps are counted, so slow searches make the real wait longer.
HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs) {
  for (DWORD waited = 0;; waited += kPollMs) {
    Search search{&query, nullptr};
    EnumWindows(MatchWindow, LPARAM(&search));
    if (search.found != nullptr || waited >= timeoutMs) return search.found;
    Sleep(kPollMs);
  }
}

RECT ClientRect(HWND window) {
  RECT rect = {};
  GetClientRect(window, &rect);
  return rect;
}

ControlState ReadControl(HWND window) {
  ControlState state;
  state.window = window;
  state.id = GetDlgCtrlID(window);
  state.className = ClassOf(window);
  state.text = TextOf(window);
  state.visible = IsWindowVisible(window);
  state.enabled = IsWindowEnabled(window);
  // With nMin at 0 this marks "no scroll range" for every control that isn't a scroll bar.
  state.scroll.nMax = -1;
  GetWindowRect(window, &state.rect);
  HWND parent = GetAncestor(window, GA_PARENT);
  // Only child windows are converted to their parent's client coordinates; a top-level window
  // keeps its screen coordinates. The RECT is passed as its two corner points.
  if ((GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0 && parent != nullptr) {
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&state.rect), 2);
  }
  if (IsClass(state.className, L"Button")) {
    state.checked = int(SendBounded(window, BM_GETCHECK, 0, 0));
  } else if (IsClass(state.className, L"ListBox")) {
    ReadItems(state, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL);
  } else if (IsClass(state.className, L"ComboBox")) {
    ReadItems(state, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL);
  } else if (IsClass(state.className, PROGRESS_CLASSW)) {
    state.progress = int(SendBounded(window, PBM_GETPOS, 0, 0));
  } else if (IsClass(state.className, L"ScrollBar")) {
    state.scroll.cbSize = sizeof state.scroll;
    state.scroll.fMask = SIF_ALL;
    // cbSize and fMask must be set before the send, as they tell the control what to fill in.
    // After a failure nMax is set back to the "none" mark.
    if (SendBounded(window, SBM_GETSCROLLINFO, 0, LPARAM(&state.scroll)) <= 0) state.scroll.nMax = -1;
  }
  return state;
}

std::vector<ControlState> ReadControls(HWND window) {
  std::vector<ControlState> states;
  if (window == nullptr) return states;
  states.push_back(ReadControl(window));
  std::vector<HWND> children;
  // EnumChildWindows also visits the children of children, so each rectangle is relative to that
  // control's own parent and not always to this window. The handles are collected first and read
  // once the enumeration is over.
  EnumChildWindows(window, CollectChild, LPARAM(&children));
  for (HWND child : children) states.push_back(ReadControl(child));
  return states;
}

// WM_SETTEXT has to be sent: the system carries its string into the other process only for a sent
// message, not for a posted one.
bool SetControlText(HWND control, const std::wstring& text) {
  return control != nullptr && SendBounded(control, WM_SETTEXT, 0, LPARAM(text.c_str())) > 0;
}

bool SelectListItem(HWND control, int index) {
  if (control == nullptr) return false;
  bool combo = IsClass(ClassOf(control), L"ComboBox");
  // An index of -1 clears the selection, and the control answers that with -1 even though it
  // worked; a negative result is therefore a failure only for a real index.
  if (SendBounded(control, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0) < 0 && index >= 0) return false;
  // A selection set by message doesn't notify the parent, so the notice a user's choice would
  // cause is built here: the code in the high word, the control's id in the low word. It is
  // posted, so true means queued, not handled.
  WPARAM notice = MAKEWPARAM(GetDlgCtrlID(control), combo ? CBN_SELCHANGE : LBN_SELCHANGE);
  return PostMessageW(GetParent(control), WM_COMMAND, notice, LPARAM(control));
}

bool ClickButton(HWND button) { return button != nullptr && PostMessageW(button, BM_CLICK, 0, 0); }

// A null scrollBar stands for the window's own standard scroll bar. The code fills the whole
// WPARAM, so a thumb position can travel in its high word: SB_THUMBPOSITION (4) to position 10 is
// 0xA0004.
bool ScrollVertically(HWND window, int code, HWND scrollBar) {
  return window != nullptr && PostMessageW(window, WM_VSCROLL, WPARAM(code), LPARAM(scrollBar));
}

bool CloseWindowFromOutside(HWND window) { return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0); }

// Button-down and double-click messages carry their button as held; others, such as button-up, go
// with no keys. The real cursor doesn't move.
bool MouseMessageAt(HWND window, UINT message, int x, int y) {
  WPARAM keys = 0;
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) keys = MK_LBUTTON;
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) keys = MK_RBUTTON;
  return window != nullptr && PostMessageW(window, message, keys, MAKELPARAM(x, y));
}

bool ChooseMenuItem(DWORD processId, int n, DWORD timeoutMs) {
  WindowQuery query;
  query.processId = processId;
  query.className = L"#32768";
  HWND menu = WaitForWindow(query, timeoutMs);
  if (menu == nullptr) return false;
  // The menu's own loop reads the keys of its thread's queue, whichever window they name.
  for (int i = 0; i <= n; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
  // With nothing highlighted at first, the first Down lands on item 0, so item 2 takes three Downs
  // before this Return. True means that the keys were queued, not that the item ran.
  return PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
}

bool ReadClipboardText(std::wstring& text) {
  text.clear();
  if (!OpenClipboard(nullptr)) return false;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* units = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (units != nullptr) {
    // The block's size bounds the search for the terminator, and the terminator ends the text when
    // the block is larger. The copy must be made before CloseClipboard, as the memory belongs to
    // the clipboard.
    text.assign(units, wcsnlen(units, GlobalSize(data) / 2));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return units != nullptr;
}

static INT_PTR CALLBACK SilentDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Builds a dialog template in memory, creates an invisible dialog from it and lets the system do
// the mapping with that dialog's font. When any step fails, rect is left as it was.
bool MapDialogUnits(const std::wstring& face, int points, RECT& rect) {
  // DLGTEMPLATE, no menu, the default class, an empty title, then the font of DS_SETFONT.
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / 2, 0);
  // This pointer holds only until the first insert below, which may move the words; the header is
  // filled in before that, and data() is asked again for the create call.
  auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
  header->style = DS_SETFONT | WS_POPUP;
  header->cx = 100;
  header->cy = 100;
  words.insert(words.end(), {0, 0, 0, WORD(points)});
  words.insert(words.end(), face.begin(), face.end());
  words.push_back(0);
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(words.data()),
                                           nullptr, SilentDialog, 0);
  if (dialog == nullptr) return false;
  // Origin and size each, as the dialog manager maps an item of a template.
  RECT box = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  bool mapped = MapDialogRect(dialog, &box);
  DestroyWindow(dialog);
  // Each size is rounded on its own. With a base unit 6 pixels wide, left 1 and right 2 map to
  // left 2 (from 1.5) and width 2, so right is 4; mapping the right edge directly would give 3.
  if (mapped) rect = RECT{box.left, box.top, box.left + box.right, box.top + box.bottom};
  return mapped;
}

// Backslashes are doubled so that a real tab (\t) and a typed backslash followed by t (\\t) stay
// different in the output.
std::string EscapeField(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    switch (c) {
      case L'\t': escaped += L"\\t"; break;
      case L'\r': escaped += L"\\r"; break;
      case L'\n': escaped += L"\\n"; break;
      case L'\\': escaped += L"\\\\"; break;
      default: escaped += c;
    }
  }
  return Utf8(escaped);
}

// Readers find the 17 fields by position, so their order is the format. The item lines follow
// their control's line and repeat its id.
std::string FormatControlLine(const ControlState& s) {
  std::string line = "control\t" + Number(s.id) + "\t" + EscapeField(s.className) + "\t" + EscapeField(s.text) +
                     "\t" + Number(s.visible) + "\t" + Number(s.enabled) + "\t" + Number(s.checked) + "\t" +
                     RectFields(s.rect) + "\t" + Number(s.selection) + "\t" + Number(s.progress) + "\t" +
                     Number(s.scroll.nMin) + "\t" + Number(s.scroll.nMax) + "\t" + Number(s.scroll.nPage) + "\t" +
                     Number(s.scroll.nPos) + "\n";
  for (size_t i = 0; i < s.items.size(); ++i) {
    line += "item\t" + Number(s.id) + "\t" + Number((long long)i) + "\t" + EscapeField(s.items[i]) + "\n";
  }
  return line;
}

// Empty words are kept so that later arguments hold their places: "wait", two tabs and a title
// give an empty class name, which matches any class. Escapes aren't undone here.
std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
  std::vector<std::wstring> words;
  size_t start = 0;
  for (size_t tab; (tab = line.find(L'\t', start)) != std::wstring::npos; start = tab + 1) {
    words.push_back(line.substr(start, tab - start));
  }
  words.push_back(line.substr(start));
  return words;
}

// Commands that need no control are handled first, each returning by itself; the rest fall through
// to the control lookup. "start" and "attach" change only the process, so the window stays the
// former one until the next "wait".
bool RunDriverCommand(DriverSession& session, const std::vector<std::wstring>& words, std::string& out) {
  if (words.empty()) return Fail(out, "no command");
  const std::wstring& verb = words[0];
  // A missing argument reads as an empty word, and so as 0 where a number is wanted.
  auto arg = [&](size_t i) { return i < words.size() ? words[i] : std::wstring(); };
  if (verb == L"start") {
    session.processId = StartProgram(arg(1));
    if (session.processId == 0) return Fail(out, "start");
    out += "started\t" + Number(session.processId) + "\n";
    return true;
  }
  if (verb == L"attach") {
    session.processId = DWORD(Integer(arg(1)));
    return true;
  }
  if (verb == L"wait") {
    WindowQuery query{session.processId, arg(1), arg(2), Integer(arg(3))};
    // A wait that fails also clears the session's window, so later commands can't act on the
    // earlier one.
    session.window = WaitForWindow(query);
    if (session.window == nullptr) return Fail(out, "no window");
    out += "window\t" + EscapeField(ClassOf(session.window)) + "\t" + EscapeField(TextOf(session.window)) + "\t" +
           RectFields(ClientRect(session.window)) + "\n";
    return true;
  }
  if (verb == L"controls") {
    for (const ControlState& state : ReadControls(session.window)) out += FormatControlLine(state);
    return session.window != nullptr || Fail(out, "no window");
  }
  if (verb == L"clipboard") {
    std::wstring text;
    if (!ReadClipboardText(text)) return Fail(out, "clipboard");
    out += "clipboard\t" + EscapeField(text) + "\n";
    return true;
  }
  if (verb == L"dlu") {
    RECT rect = {Integer(arg(3)), Integer(arg(4)), Integer(arg(5)), Integer(arg(6))};
    if (!MapDialogUnits(arg(1), Integer(arg(2)), rect)) return Fail(out, "dlu");
    out += "pixels\t" + RectFields(rect) + "\n";
    return true;
  }
  if (verb == L"menu") return ChooseMenuItem(session.processId, Integer(arg(1))) || Fail(out, "no menu");
  if (verb == L"close") return CloseWindowFromOutside(session.window) || Fail(out, "close");
  if (verb == L"screenshot" || verb == L"pixel") {
    Screenshot shot;
    // Both commands take a fresh capture, so two "pixel" commands may see different states of the
    // window.
    if (!CaptureWindow(session.window, shot)) return Fail(out, "capture");
    if (verb == L"screenshot") return WritePngFile(shot, arg(1)) || Fail(out, "png");
    char colour[16];
    snprintf(colour, sizeof colour, "%06X", unsigned(shot.PixelAt(Integer(arg(1)), Integer(arg(2)))));
    out += std::string("pixel\t") + colour + "\n";
    return true;
  }
  // The control is looked up before the verb is known, so an unknown verb reports "no control"
  // when its second word finds none.
  HWND control = ControlOf(session, arg(1));
  if (control == nullptr) return Fail(out, "no control");
  bool done = false;
  if (verb == L"settext") done = SetControlText(control, arg(2));
  else if (verb == L"select") done = SelectListItem(control, Integer(arg(2)));
  else if (verb == L"click") done = ClickButton(control);
  else if (verb == L"vscroll" && IsClass(ClassOf(control), L"ScrollBar")) {
    // A scroll-bar control doesn't scroll anything itself: its parent gets WM_VSCROLL, with the
    // bar's handle to tell which bar moved.
    done = ScrollVertically(GetParent(control), Integer(arg(2)), control);
  } else if (verb == L"vscroll") {
    done = ScrollVertically(control, Integer(arg(2)));
  }
  else if (verb == L"mouse") done = MouseMessageAt(control, UINT(Integer(arg(2))), Integer(arg(3)), Integer(arg(4)));
  else return Fail(out, "unknown command");
  return done || Fail(out, "action");
}
