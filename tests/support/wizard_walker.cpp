// wizard_walker.exe: walks an installer's wizard page by page as a user would, saving a picture of each page on request.
//
//   wizard_walker.exe [/pages:NAME,...] [/shots:FOLDER] [/layout:NAME] [/exit:CODE] INSTALLER [ARGUMENTS...]
//
// Names the pages expected in order (language, greeting, licence, readme, folder, startmenu,
// progress, summary; all of them by default), knows each by its controls, keeps every default
// (the language pre-selected, the folder, the start-menu name, the summary's boxes), scrolls a
// licence to its end when Next waits for that, and saves FOLDER\LAYOUT-PAGE.png of each page.
// Exit code 0 when every page came in order and the installer ended with CODE (default 1);
// otherwise a line saying what went wrong, the installer ended, and 2 (a wrong page), 3 (a page
// that did not come or did not go) or 4 (the installer's end).
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPageComesMs = 30000;
constexpr DWORD kPageGoesMs = 10000;
constexpr DWORD kProgressEndsMs = 120000;
constexpr DWORD kRunEndsMs = 120000;
constexpr DWORD kNextEnabledMs = 15000;
constexpr DWORD kPollMs = 50;
// A page posts its start-up commands (focus, foreground, space lines) and paints after it shows.
constexpr DWORD kSettleMs = 500;
// A window that shows after the last page and stays this long is a question nobody expected.
constexpr DWORD kStrayWindowMs = 2000;

constexpr int kNext = 1001;
constexpr int kText = 1009;
constexpr int kTextView = 1005;
constexpr int kLanguageList = 1017;
constexpr int kGreetingLink = 1040;
constexpr int kFolderEdit = 1015;
constexpr int kSpaceRequired = 1036;
constexpr int kProgressBar = 1007;
constexpr int kSummaryFirstBox = 1023;
constexpr int kPasswordEdit = 1019;
constexpr int kBannerText = 1035;
constexpr int kMessageBoxText = 0xFFFF;

enum class PageKind { kBox, kLanguage, kGreeting, kText, kFolder, kStartMenu, kProgress, kSummary, kPassword, kOther };

enum WalkEnd { kWalked = 0, kWrongPage = 2, kPageMissing = 3, kRunEnd = 4, kUsage = 5 };

struct PageName {
  const wchar_t* name;
  PageKind kind;
};

const PageName kPageNames[] = {
    {L"language", PageKind::kLanguage}, {L"greeting", PageKind::kGreeting}, {L"licence", PageKind::kText},
    {L"readme", PageKind::kText},       {L"folder", PageKind::kFolder},     {L"startmenu", PageKind::kStartMenu},
    {L"progress", PageKind::kProgress}, {L"summary", PageKind::kSummary},
};

const wchar_t* KindName(PageKind kind) {
  switch (kind) {
    case PageKind::kBox: return L"a message box";
    case PageKind::kLanguage: return L"the language page";
    case PageKind::kGreeting: return L"the greeting page";
    case PageKind::kText: return L"a licence or readme page";
    case PageKind::kFolder: return L"the folder page";
    case PageKind::kStartMenu: return L"the start-menu page";
    case PageKind::kProgress: return L"the progress page";
    case PageKind::kSummary: return L"the summary page";
    case PageKind::kPassword: return L"the password page";
    case PageKind::kOther: break;
  }
  return L"an unknown window";
}

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

void Say(const std::wstring& line) {
  std::string text = Utf8(line) + "\n";
  fputs(text.c_str(), stdout);
  fflush(stdout);
}

bool Has(HWND page, int id) { return GetDlgItem(page, id) != nullptr; }

// Each template is known by the controls only it holds; the licence and readme pages share theirs.
PageKind KindOf(HWND page) {
  if (Has(page, kMessageBoxText)) return PageKind::kBox;
  if (Has(page, kLanguageList)) return PageKind::kLanguage;
  if (Has(page, kGreetingLink)) return PageKind::kGreeting;
  if (Has(page, kFolderEdit)) return Has(page, kSpaceRequired) ? PageKind::kFolder : PageKind::kStartMenu;
  if (Has(page, kProgressBar)) return PageKind::kProgress;
  if (Has(page, kSummaryFirstBox)) return PageKind::kSummary;
  if (Has(page, kPasswordEdit)) return PageKind::kPassword;
  if (Has(page, kText) && Has(page, kNext)) return PageKind::kText;
  return PageKind::kOther;
}

// The layout 0 greeting is a message box.
bool Matches(PageKind expected, PageKind found) {
  return found == expected || (expected == PageKind::kGreeting && found == PageKind::kBox);
}

std::wstring Describe(HWND window) {
  std::wstring text = std::wstring(KindName(KindOf(window))) + L" titled \"" + ReadControl(window).text + L"\"";
  HWND body = GetDlgItem(window, kMessageBoxText);
  if (body == nullptr) body = GetDlgItem(window, kText);
  if (body != nullptr) text += L" saying \"" + ReadControl(body).text + L"\"";
  return text;
}

// The window title, and the banner's title line where the layout has one.
std::wstring TitleOf(HWND page) {
  std::wstring title = L"\"" + ReadControl(page).text + L"\"";
  HWND banner = GetDlgItem(page, kBannerText);
  if (banner != nullptr) title += L" / \"" + ReadControl(banner).text + L"\"";
  return title;
}

struct Options {
  std::vector<PageName> pages;
  std::wstring shotFolder;
  std::wstring layout;
  DWORD exitCode = 1;
  std::wstring commandLine;
};

std::wstring Quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  return L"\"" + word + L"\"";
}

bool TakePageNames(const std::wstring& list, std::vector<PageName>& pages) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(L',', start);
    std::wstring name = list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    bool known = false;
    for (const PageName& page : kPageNames) {
      if (name != page.name) continue;
      pages.push_back(page);
      known = true;
    }
    if (!known) {
      Say(L"wizard_walker: no page is called \"" + name + L"\"");
      return false;
    }
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return true;
}

constexpr wchar_t kPagesOption[] = L"/pages:";

bool TakeOption(const std::wstring& word, Options& options) {
  auto value = [&word](const wchar_t* prefix) { return word.substr(wcslen(prefix)); };
  if (word.rfind(L"/shots:", 0) == 0) options.shotFolder = value(L"/shots:");
  else if (word.rfind(L"/layout:", 0) == 0) options.layout = value(L"/layout:");
  else if (word.rfind(L"/exit:", 0) == 0) options.exitCode = DWORD(wcstoul(value(L"/exit:").c_str(), nullptr, 10));
  else return false;
  return true;
}

bool ParseArguments(int argc, wchar_t** argv, Options& options) {
  int i = 1;
  for (; i < argc && argv[i][0] == L'/'; ++i) {
    const std::wstring word = argv[i];
    if (word.rfind(kPagesOption, 0) == 0) {
      if (!TakePageNames(word.substr(wcslen(kPagesOption)), options.pages)) return false;
    } else if (!TakeOption(word, options)) {
      Say(L"wizard_walker: unknown option " + std::wstring(argv[i]));
      return false;
    }
  }
  if (i >= argc) {
    Say(L"usage: wizard_walker.exe [/pages:NAME,...] [/shots:FOLDER] [/layout:NAME] [/exit:CODE] INSTALLER [ARGUMENTS...]");
    return false;
  }
  if (options.pages.empty()) options.pages.assign(std::begin(kPageNames), std::end(kPageNames));
  options.commandLine = Quoted(argv[i]);
  for (++i; i < argc; ++i) options.commandLine += L" " + Quoted(argv[i]);
  return true;
}

bool WaitUntil(DWORD timeoutMs, const auto& done) {
  for (DWORD waited = 0; !done(); waited += kPollMs) {
    if (waited >= timeoutMs) return false;
    Sleep(kPollMs);
  }
  return true;
}

// The folder and each folder above it that is missing.
void CreateFolders(const std::wstring& folder) {
  for (size_t end = folder.find(L'\\', 3); end != std::wstring::npos; end = folder.find(L'\\', end + 1)) {
    CreateDirectoryW(folder.substr(0, end).c_str(), nullptr);
  }
  CreateDirectoryW(folder.c_str(), nullptr);
}

bool Gone(HWND window) { return window == nullptr || !IsWindow(window) || !IsWindowVisible(window); }

class Walk {
public:
  explicit Walk(const Options& options) : options_(options) {}
  ~Walk() {
    if (process_ == nullptr) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 0xDEAD);
    CloseHandle(process_);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  int Run() {
    processId_ = StartProgram(options_.commandLine, &process_);
    if (processId_ == 0) {
      Say(L"wizard_walker: cannot start " + options_.commandLine);
      return kRunEnd;
    }
    for (const PageName& expected : options_.pages) {
      int end = PassPage(expected);
      if (end != kWalked) return end;
    }
    return AwaitEnd();
  }

private:
  bool Ended() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

  DWORD ExitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
  }

  HWND AnyWindow(DWORD timeoutMs) const { return WaitForWindow(WindowQuery{processId_, L"#32770", L"", 0}, timeoutMs); }

  int PassPage(const PageName& expected) {
    if (!WaitUntil(kPageGoesMs, [this] { return Gone(last_); })) {
      Say(L"wizard_walker: " + Describe(last_) + L" stayed after it was left");
      return kPageMissing;
    }
    HWND page = nullptr;
    WaitUntil(kPageComesMs, [&] { return (page = AnyWindow(0)) != nullptr || Ended(); });
    if (page == nullptr) {
      std::wstring why = Ended() ? L"the installer ended with exit code " + std::to_wstring(ExitCode()) : L"none came";
      Say(L"wizard_walker: no " + std::wstring(expected.name) + L" page: " + why);
      return kPageMissing;
    }
    last_ = page;
    Sleep(kSettleMs);
    if (!Matches(expected.kind, KindOf(page))) {
      Say(L"wizard_walker: expected the " + std::wstring(expected.name) + L" page, found " + Describe(page));
      return kWrongPage;
    }
    Say(L"page " + std::wstring(expected.name) + L": " + TitleOf(page));
    SaveShot(page, expected.name);
    return Leave(page, expected);
  }

  void SaveShot(HWND page, const wchar_t* name) const {
    if (options_.shotFolder.empty()) return;
    CreateFolders(options_.shotFolder);
    std::wstring file = options_.shotFolder + L"\\" + (options_.layout.empty() ? L"" : options_.layout + L"-") + name + L".png";
    Screenshot shot;
    if (!CaptureWindow(page, shot) || !WritePngFile(shot, file)) Say(L"wizard_walker: cannot save " + file);
  }

  int Leave(HWND page, const PageName& expected) {
    if (expected.kind == PageKind::kProgress) {
      if (WaitUntil(kProgressEndsMs, [page] { return Gone(page); })) return kWalked;
      Say(L"wizard_walker: the progress page did not end");
      return kPageMissing;
    }
    if (KindOf(page) == PageKind::kBox) {
      ClickButton(GetDlgItem(page, IDOK));
      return kWalked;
    }
    HWND next = GetDlgItem(page, kNext);
    const bool waitsForTheEnd = !IsWindowEnabled(next);
    if (waitsForTheEnd) ScrollToEnd(page);
    if (!WaitUntil(kNextEnabledMs, [next] { return IsWindowEnabled(next) != FALSE; })) {
      Say(L"wizard_walker: Next stays disabled on the " + std::wstring(expected.name) + L" page");
      return kWrongPage;
    }
    if (waitsForTheEnd) Say(L"  Next came once the text was scrolled to its end");
    ClickButton(next);
    return kWalked;
  }

  // The licence that must be read to its end: its plain edit, or the rich-text viewer that
  // takes the edit's place for an RTF text.
  static void ScrollToEnd(HWND page) {
    HWND text = GetDlgItem(page, kTextView);
    if (text == nullptr) text = FindWindowExW(page, nullptr, L"RichEdit20W", nullptr);
    ScrollVertically(text, SB_BOTTOM);
  }

  int AwaitEnd() {
    if (!WaitUntil(kPageGoesMs, [this] { return Gone(last_); })) {
      Say(L"wizard_walker: " + Describe(last_) + L" stayed after it was left");
      return kPageMissing;
    }
    for (DWORD waited = 0; !Ended(); waited += kPollMs) {
      HWND stray = AnyWindow(0);
      if (stray != nullptr && !WaitUntil(kStrayWindowMs, [stray] { return Gone(stray); })) {
        Say(L"wizard_walker: after the last page came " + Describe(stray));
        return kRunEnd;
      }
      if (waited >= kRunEndsMs) {
        Say(L"wizard_walker: the installer did not end after its last page");
        return kRunEnd;
      }
      Sleep(kPollMs);
    }
    DWORD code = ExitCode();
    Say(L"the installer ended with exit code " + std::to_wstring(code));
    return code == options_.exitCode ? kWalked : kRunEnd;
  }

  const Options& options_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HWND last_ = nullptr;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseArguments(argc, argv, options)) return kUsage;
  return Walk(options).Run();
}
