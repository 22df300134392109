// The wizard's pages run modally in the test's process, read and driven from a second thread by the GUI driver.
#include "installer/wizard_pages.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "installer/message_texts.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/wizard_frame.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"
#include "ui/dialogs.h"

namespace {

// Shows pages of the installer wizard and checks their templates, texts, layouts, button states
// and results. The fixture fills the global settings with marker texts, so a text read back from a
// page tells both its id and its language, and resets those globals after each test. A typical
// test hands a page procedure and a lambda to RunTemplate, which runs the page on the test's
// thread while the lambda reads controls into captured variables and then ends the page. The
// assertions come after the run has returned, when the driver thread is joined and the captured
// values are settled. Because the pages and the wrapper share globals, only one page can be under
// test at a time.
constexpr int kTexts = 120;
// Lies in the WM_APP range, which Windows leaves to applications, so it cannot be mistaken for a
// system message or a control's own WM_USER message.
constexpr UINT kAbandonPage = WM_APP + 0x3A;
// The two constants multiply to the limit: 100 polls of 50 ms are 5000 ms. Raising either one
// lengthens every failing wait, and RunPage can wait twice for the same page.
constexpr DWORD kPollMs = 50;
constexpr int kPolls = 100;  // five seconds for a page to react

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
// Cuts each wide character to a char, so only ASCII survives intact. That suffices for its uses
// here: template names, which are ASCII, and failure messages.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The page procedure under test, wrapped so that a page the test leaves behind is ended.
DLGPROC PageUnderTest = nullptr;
// A DLGPROC has no room for a context pointer, so the procedure to forward to sits in a global
// that must be set before the dialog is created.
INT_PTR CALLBACK AbandonablePage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAbandonPage) {
    // EndDialog runs here on the dialog's own thread. The value -2 differs from the results the
    // tests expect of finished pages (1, 1001 and 1003), so an abandoned page shows up as a failed
    // comparison unless the test asked for it.
    EndDialog(page, -2);
    return TRUE;
  }
  return PageUnderTest(page, message, wParam, lParam);
}

HWND Item(HWND page, int id) { return GetDlgItem(page, id); }
std::wstring TextOf(HWND page, int id) { return ReadControl(Item(page, id)).text; }

// Polls until the condition holds; false when it never did.
bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < kPolls; ++i) {
    if (condition()) return true;
    Sleep(kPollMs);
  }
  // One more check after the last sleep, so that a condition which came true during the final 50
  // ms still counts.
  return condition();
}

// The item's rectangle in pixels, as the template's dialog units map in the pages' font.
RECT Units(int x, int y, int cx, int cy) {
  // Turns position and size into corners before mapping. Units(116, 185, 78, 13), for example,
  // maps the corners 116,185 and 194,198.
  RECT rect = {x, y, x + cx, y + cy};
  MapDialogUnits(L"MS Shell Dlg 2", 10, rect);
  return rect;
}

void ExpectRect(const RECT& seen, const RECT& expected, const std::string& what) {
  EXPECT_TRUE(EqualRect(&seen, &expected)) << what << ": seen " << seen.left << "," << seen.top << " - " << seen.right
                                           << "," << seen.bottom << ", expected " << expected.left << ","
                                           << expected.top << " - " << expected.right << "," << expected.bottom;
}

void SaveShot(HWND window, const std::wstring& name) {
  // CreateDirectoryW makes one level at a time, so the parent comes first. It fails when the
  // folder already exists, which is why the results are ignored.
  CreateDirectoryW(L"C:\\vq-screenshots", nullptr);
  CreateDirectoryW(L"C:\\vq-screenshots\\wizard", nullptr);
  Screenshot shot;
  // A screenshot is only a by-product: when the capture fails nothing is written and the test goes
  // on.
  if (CaptureWindow(window, shot)) WritePngFile(shot, L"C:\\vq-screenshots\\wizard\\" + name + L".png");
}

class WizardPages : public ::testing::Test {
protected:
  void SetUp() override {
    // Two languages of 120 texts each. Text 82 reads M82 in language 0 and N82 in language 1, so
    // an expected value such as N82 checks the id and the language at once.
    Settings.texts.Reset(2, kTexts);
    for (int id = 0; id < kTexts; ++id) {
      *Settings.texts.At(id, 0) = (L"M" + std::to_wstring(id)).c_str();
      *Settings.texts.At(id, 1) = (L"N" + std::to_wstring(id)).c_str();
    }
    SetLanguageNames({L"Alpha", L"Beta"});
    Settings.productTitle = L"Tidewater Notes";
    // Every page slot starts with the same layout, and a test that needs another one overwrites
    // its slot before running the page.
    for (uint32_t& layout : Settings.pageLayouts) layout = kSidePictureLayout;
    CurrentLanguage = 0;
    ProductFlags = 0;
    ProductFlags2 = 0;
  }
  // These globals outlive a single test, so whatever a test or a page wrote to them has to go
  // before the next test starts.
  void TearDown() override {
    Settings.texts.Reset(0, 0);
    Settings.texts.LanguageNames().Clear();
    Settings.productTitle = String();
    Settings.password = String();
    Settings.greetingLinkCaption = String();
    for (String& item : Settings.summaryAndUrls) item = String();
    CurrentLanguage = kDefaultLanguage;
    ProductFlags = 0;
    ProductFlags2 = 0;
    InstallDirW = String();
    StartMenuFolder = String();
  }

  static void SetLanguageNames(std::initializer_list<const wchar_t*> names) {
    PtrVector<String>& list = Settings.texts.LanguageNames();
    // Emptied first because the loop appends; without it the names of an earlier call would stay
    // at the front and shift the language indexes.
    list.Clear();
    for (const wchar_t* name : names) *list.AppendDefault() = name;
  }

  // Runs the page on this thread; drive gets the shown page on a thread of its own and
  // should end it. A page still up afterwards is ended with -2.
  static INT_PTR RunPage(const std::function<INT_PTR()>& run, const std::function<void(HWND)>& drive) {
    std::thread driver([&] {
      HWND page = WaitForWindow(WindowQuery{GetCurrentProcessId(), L"#32770", L"", 1001});
      // When no page shows up, drive is not called and the variables it would have filled keep
      // their initial values.
      if (page == nullptr) return;
      drive(page);
      // A click may take effect after drive has returned, so the page gets the full polling time
      // to close before it is abandoned.
      if (Eventually([&] { return !IsWindow(page); })) return;
      PostMessageW(page, kAbandonPage, 0, 0);
      // A page without the abandoning wrapper is ended from here.
      if (!Eventually([&] { return !IsWindow(page); })) EndDialog(page, -2);
    });
    const INT_PTR result = run();
    // Until the join, the driver may still be writing to variables of the test. Reading them
    // before this point would be a data race.
    driver.join();
    return result;
  }
  static bool ShowInstallerMessageDriven(int style, const std::function<void(HWND)>& drive) {
    // The message function answers with a bool rather than a dialog result, so the answer travels
    // through this captured variable and the value returned by RunPage is dropped.
    bool answered = false;
    RunPage([&] {
      answered = ShowInstallerMessage(nullptr, String(L"Caption"), String(L"Welcome"), 0, 0, style);
      return INT_PTR(0);
    }, drive);
    return answered;
  }
  static INT_PTR RunTemplate(const char* name, DLGPROC procedure, LPARAM parameter,
                             const std::function<void(HWND)>& drive) {
    // Set before the dialog is created, because AbandonablePage already forwards messages while
    // the page is being built, WM_INITDIALOG among them.
    PageUnderTest = procedure;
    return RunPage([&] { return RunModalDialog(name, nullptr, AbandonablePage, parameter); }, drive);
  }
};

// ---- Templates ----

struct TemplateSize {
  int cx = 0, cy = 0;
};

TemplateSize ReadTemplateSize(const char* name) {
  TemplateSize size;
  HRSRC resource = FindResourceA(nullptr, name, MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (resource == nullptr) return size;
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource)));
  // DLGTEMPLATEEX: version, signature, help id, extended style, style, item count, x, y, cx, cy.
  if (bytes == nullptr || SizeofResource(nullptr, resource) < 26) return size;
  // The fields before the width take 2 + 2 + 4 + 4 + 4 + 2 = 18 bytes, and x and y another 4. So
  // cx lies at 22 and cy at 24, and the header must be at least 26 bytes long.
  size.cx = *reinterpret_cast<const int16_t*>(bytes + 22);
  size.cy = *reinterpret_cast<const int16_t*>(bytes + 24);
  return size;
}

// The greeting's SysLink: version 6 of the common controls, which the manifest selects.
void RegisterLinkControlForTest() {
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  // A dialog cannot be created when the window class of one of its controls is unregistered, so
  // this has to run before the greeting templates are opened.
  HMODULE library = LoadLibraryW(L"comctl32.dll");
  auto init = reinterpret_cast<InitFunction>(reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
  const INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
  if (init != nullptr) init(&classes);
}

// Fills in nothing, so the test sees the controls exactly as the template places them. TRUE for
// WM_INITDIALOG lets Windows set the focus; FALSE for other messages leaves them to the default
// handling.
INT_PTR CALLBACK InertPage(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(WizardPages, EveryTemplateHasItsControlsAndItsBottomRow) {
  struct Row {
    const wchar_t* base;
    std::vector<int> ids;
    bool plainVariant;
  };
  // The order of the ids matters at the end of each list: a row ending in 1003 is tested for two
  // buttons, a row ending in 1001 for a single one.
  const Row rows[] = {
      {L"LanguageDlg", {1009, 1017, 1001, 1003}, true},
      {L"GreetingDlg", {1009, 1040, 1001, 1003}, false},
      {L"LicenseDlg", {1009, 1005, 1001, 1003}, true},
      {L"ReadmeDlg", {1009, 1005, 1001, 1003}, true},
      {L"ChooseDirDlg", {1009, 1015, 1013, 1036, 1037, 1001, 1003}, true},
      {L"StartMenuDlg", {1009, 1015, 1013, 1001, 1003}, true},
      {L"SummaryDlg", {1009, 1023, 1025, 1027, 1029, 1001}, true},
  };
  // Indexed by the layout's value: the controls a layout adds to whatever the page itself
  // requires. The first layout adds none.
  const std::vector<int> layoutIds[] = {{}, {1021}, {1032, 1034, 1035}, {1021, 1042}};
  RegisterLinkControlForTest();
  for (const Row& row : rows) {
    for (int layout = 0; layout < 4; ++layout) {
      // The greeting has no plain variant, so asking for that template would fail the height check
      // below.
      if (layout == kPlainLayout && !row.plainVariant) continue;
      String nameW = PageTemplateName(row.base, layout);
      const std::string name = Narrow(Wide(nameW));
      const TemplateSize size = ReadTemplateSize(name.c_str());
      ASSERT_GT(size.cy, 0) << name;
      EXPECT_EQ(size.cx, 280) << name;
      // These two templates are exempt from the common height of 202 units. Their button row is
      // still checked, since it is measured from each template's own height.
      const bool shortPage = name == "GreetingDlg3" || name == "SummaryDlg2";
      if (!shortPage) {
        EXPECT_EQ(size.cy, 202) << name;
      }
      // A modeless dialog returns at once, so this test can inspect it on its own thread without
      // the driver.
      HWND page = CreateDialogParamA(GetModuleHandleW(nullptr), name.c_str(), nullptr, InertPage, 0);
      ASSERT_NE(page, nullptr) << name;
      std::vector<int> ids = row.ids;
      ids.insert(ids.end(), layoutIds[layout].begin(), layoutIds[layout].end());
      for (int id : ids) EXPECT_NE(GetDlgItem(page, id), nullptr) << name << " lacks " << id;
      // The row hangs from the bottom edge. At a height of 202 it starts at 185, and buttons 13
      // high end at 198, leaving 4 units. Across, 116 + 78 = 194 and 198 + 78 = 276, so the gap
      // between the buttons and the right margin of the 280 units are 4 as well.
      const int rowY = size.cy - 17;
      if (row.ids.back() == 1003) {
        ExpectRect(ReadControl(Item(page, 1001)).rect, Units(116, rowY, 78, 13), name + " 1001");
        ExpectRect(ReadControl(Item(page, 1003)).rect, Units(198, rowY, 78, 13), name + " 1003");
      } else {
        EXPECT_EQ(ReadControl(Item(page, 1001)).rect.top, Units(0, rowY, 1, 1).top) << name;
        EXPECT_EQ(GetDlgItem(page, 1003), nullptr) << name;
      }
      // The banner's title runs to the right edge of the page: 81 + 199 = 280.
      if (layout == kBannerLayout) ExpectRect(ReadControl(Item(page, 1034)).rect, Units(81, 4, 199, 8), name);
      DestroyWindow(page);
    }
  }
}

TEST_F(WizardPages, TheExecutableAsksForTheCommonControlsOfVersion6) {
  HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(resource, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, resource)));
  // Resource data carries no terminating zero, so the length has to come from SizeofResource.
  const std::string manifest(bytes, SizeofResource(nullptr, resource));
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos);
}

// ---- Greeting ----

TEST_F(WizardPages, TheGreetingTitlesFollowTheLayout) {
  struct Row {
    int style;
    int layout;
    const wchar_t* window;
    const wchar_t* bannerTitle;  // null: no banner
    const wchar_t* bannerText;
    const wchar_t* url;
    const wchar_t* linked;  // the link's address as the control holds it
  };
  // One row for each layout the greeting has; the plain one is absent because there is no such
  // template.
  const Row rows[] = {
      {1, kSidePictureLayout, L"M65", nullptr, nullptr, L"http://127.0.0.1/product", L"http://127.0.0.1/product"},
      {2, kBannerLayout, L"M65", L"Tidewater Notes", L"M103", L"http://127.0.0.1/product", L"http://127.0.0.1/product"},
      // A quote in the address cannot end the markup's href early.
      {3, kPanelLayout, L"M65", nullptr, nullptr, L"http://127.0.0.1/p\"><a href=\"file:///C:/x.exe",
       L"http://127.0.0.1/p%22><a href=%22file:///C:/x.exe"},
  };
  *Settings.texts.At(105, 0) = L"See <a>our site</a>.";
  for (const Row& row : rows) {
    Settings.pageLayouts[kGreetingLayoutSlot] = row.layout;
    Settings.greetingLinkCaption = row.url;
    // ReadControl's results are kept as values, so they can be compared after the page and its
    // windows are gone.
    ControlState window, banner, bannerText, text, link;
    std::wstring url;
    bool answered = ShowInstallerMessageDriven(row.style, [&](HWND page) {
      window = ReadControl(page);
      banner = ReadControl(Item(page, 1034));
      bannerText = ReadControl(Item(page, 1035));
      text = ReadControl(Item(page, 1009));
      link = ReadControl(Item(page, 1040));
      // Zeroing the structure leaves iLink at 0, which together with LIF_ITEMINDEX selects the
      // first link. Passing a pointer in the message works because the page lives in the same
      // process.
      LITEM item = {};
      item.mask = LIF_ITEMINDEX | LIF_URL;
      SendMessageW(Item(page, 1040), LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
      url = item.szUrl;
      SaveShot(page, L"greeting-" + std::to_wstring(row.layout));
      // Has to come last: the click ends the page, and its controls can no longer be read.
      ClickButton(Item(page, 1001));
    });
    const std::string at = "style " + std::to_string(row.style);
    EXPECT_TRUE(answered) << at;
    EXPECT_EQ(window.text, row.window) << at;
    if (row.bannerTitle != nullptr) {
      EXPECT_EQ(banner.text, row.bannerTitle) << at;
      EXPECT_EQ(bannerText.text, row.bannerText) << at;
    } else {
      EXPECT_EQ(banner.window, nullptr) << at;
    }
    // Style 2 puts two line breaks before the message; the other two styles show it unchanged.
    EXPECT_EQ(text.text, row.style == 2 ? L"\r\n\r\nWelcome" : L"Welcome") << at;
    EXPECT_EQ(link.className, L"SysLink") << at;
    EXPECT_EQ(url, row.linked) << at;
  }
}

TEST_F(WizardPages, TheGreetingsCancelIsACancellation) {
  Settings.pageLayouts[kGreetingLayoutSlot] = kSidePictureLayout;
  EXPECT_FALSE(ShowInstallerMessageDriven(1, [](HWND page) { ClickButton(Item(page, 1003)); }));
}

// ---- Language ----

TEST_F(WizardPages, TheLanguageListStartsOnTheUsersLanguageElseEnglishElseTheFirst) {
  struct Row {
    std::vector<const wchar_t*> names;
    int selected;
  } rows[] = {
      {{L"English", L"Deutsch"}, 1},
      {{L"Fran\u00e7ais", L"English", L"Italiano"}, 1},
      {{L"Fran\u00e7ais", L"Italiano"}, 0},
  };
  const LCID before = GetThreadLocale();
  // The locale belongs to the thread, and RunTemplate runs the page on this same thread, so the
  // page procedure sees it. It is put back at the end because later tests share the thread.
  SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The table set up by the fixture has room for two languages only, and row 1 needs three.
    // Their texts begin with M, N and O.
    Settings.texts.Reset(static_cast<int>(rows[i].names.size()), kTexts);
    for (int language = 0; language < static_cast<int>(rows[i].names.size()); ++language) {
      for (int id = 0; id < kTexts; ++id) {
        *Settings.texts.At(id, language) = (std::wstring(1, wchar_t(L'M' + language)) + std::to_wstring(id)).c_str();
      }
    }
    PtrVector<String>& list = Settings.texts.LanguageNames();
    list.Clear();
    for (const wchar_t* name : rows[i].names) *list.AppendDefault() = name;
    ControlState seen;
    const INT_PTR result = RunTemplate("LanguageDlg", LanguageDlgProc, 0, [&](HWND page) {
      seen = ReadControl(Item(page, 1017));
      ClickButton(Item(page, 1001));
    });
    EXPECT_EQ(result, 1001) << "row " << i;
    EXPECT_EQ(seen.selection, rows[i].selected) << "row " << i;
    EXPECT_EQ(seen.items.size(), rows[i].names.size()) << "row " << i;
    // Leaving the page without touching the list must still store the preselected language.
    EXPECT_EQ(CurrentLanguage, rows[i].selected) << "row " << i;
  }
  SetThreadLocale(before);
}

TEST_F(WizardPages, ChoosingALanguageRelabelsThePageAtOnce) {
  for (int layout : {kSidePictureLayout, kBannerLayout}) {
    Settings.pageLayouts[kLanguageLayoutSlot] = layout;
    std::wstring before, after, nextAfter, titleAfter, bannerAfter;
    const INT_PTR result = RunTemplate(layout == kBannerLayout ? "LanguageDlg3" : "LanguageDlg", LanguageDlgProc, 0,
                                       [&](HWND page) {
      before = TextOf(page, 1009);
      SelectListItem(Item(page, 1017), 1);
      // The page relabels itself on its own thread, so the driver waits for the new text. A
      // timeout needs no handling here: the value read next then fails its comparison.
      Eventually([&] { return TextOf(page, 1009) == L"N82"; });
      after = TextOf(page, 1009);
      nextAfter = TextOf(page, 1001);
      titleAfter = ReadControl(page).text;
      bannerAfter = TextOf(page, 1035);
      SaveShot(page, L"language-" + std::to_wstring(layout));
      ClickButton(Item(page, 1001));
    });
    const std::string at = "layout " + std::to_string(layout);
    EXPECT_EQ(result, 1001) << at;
    EXPECT_EQ(CurrentLanguage, 1) << at;
    EXPECT_EQ(before, L"M82") << at;
    EXPECT_EQ(after, L"N82") << at;
    EXPECT_EQ(nextAfter, L"N48") << at;
    // Text 94 is the page's title. The banner layout shows it in control 1035, the side picture
    // layout in the window's caption.
    if (layout == kBannerLayout) {
      EXPECT_EQ(bannerAfter, L"N94") << at;
    } else {
      EXPECT_EQ(titleAfter, L"N94") << at;
    }
    // The first pass leaves language 1 selected. Going back to 0 gives the second layout the same
    // starting point.
    CurrentLanguage = 0;
  }
}

// ---- Start menu ----

TEST_F(WizardPages, StartMenuNamesThatLeaveTheProgramsFolderAreRefused) {
  const struct {
    const wchar_t* name;
    bool accepted;
  } rows[] = {
      {L"Tidewater", true},          {L"Tidewater\\Notes", true}, {L"\\Tidewater", false},
      {L"Tidewater\\\\Notes", false}, {L"Tide:water", false},      {L"..\\..\\Startup", false},
      {L"Tidewater\\.", false},      {L"Tidewater\\", false},      {L"", false},
      {L"Tide water 2.0", true},     {L"a/b", false},              {L"a;b", false},
      {L"..x", true},
  };
  // The rule is checked on its own first. A backslash may separate parts, but no part may be empty
  // or consist only of dots: ..x passes, while a part of one or two dots is refused. Colon, slash
  // and semicolon are refused too.
  for (const auto& row : rows) EXPECT_EQ(IsValidStartMenuName(row.name), row.accepted) << Narrow(row.name);
  StartMenuFolder = L"Tidewater";
  std::vector<std::pair<std::wstring, bool>> seen;
  const INT_PTR result = RunTemplate("StartMenuDlg", StartMenuDlgProc, 0, [&](HWND page) {
    seen.emplace_back(L"<initial>", ReadControl(Item(page, 1001)).enabled);
    for (const auto& row : rows) {
      SetControlText(Item(page, 1015), row.name);
      // Next is read straight after the text is set, without polling, so the page has to update
      // the button as part of handling the change.
      seen.emplace_back(row.name, ReadControl(Item(page, 1001)).enabled);
    }
    // The page must hold an accepted name before the click. This one differs from the initial
    // folder, so the check on StartMenuFolder proves that the page stored the edit.
    SetControlText(Item(page, 1015), L"Tidewater\\Notes");
    SaveShot(page, L"start-menu");
    ClickButton(Item(page, 1001));
  });
  EXPECT_EQ(result, 1001);
  // An assertion rather than an expectation, because the lines below index into the list, which
  // stays empty if the page did not show up.
  ASSERT_EQ(seen.size(), std::size(rows) + 1);
  EXPECT_TRUE(seen[0].second);
  // Entry 0 is the state before any edit, so row i is found at i + 1.
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(seen[i + 1].second, rows[i].accepted) << Narrow(rows[i].name);
  EXPECT_EQ(Wide(StartMenuFolder), L"Tidewater\\Notes");
}

// ---- Licence ----

TEST_F(WizardPages, TheScrollRuleCountsANeedlessBarAsRead) {
  const struct {
    bool hasRange;
    int minimum, maximum, position, page;
    bool atEnd;
  } rows[] = {
      {false, 0, 100, 0, 1, true},  // no bar: the text needed none
      {true, 0, 0, 0, 0, true},     // an empty range
      {true, 0, 99, 80, 20, true},  // the last page shown
      {true, 0, 99, 60, 20, false}, // short of it
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    EXPECT_EQ(IsScrolledToEnd(r.hasRange, r.minimum, r.maximum, r.position, r.page), r.atEnd) << "row " << i;
  }
}

TEST_F(WizardPages, NextOnTheLicenceWaitsForItsEndAndStaysEnabled) {
  ProductFlags2 = 0x800000;
  std::wstring lines;
  // Two hundred lines cannot fit into the viewer, so the page really has to scroll.
  for (int i = 0; i < 200; ++i) lines += L"Line " + std::to_wstring(i) + L" of the licence\r\n";
  const String longText(lines.c_str());
  bool disabledAtFirst = false, enabledAtEnd = false, enabledAfterBack = false;
  std::wstring prompt, next, title;
  // The page receives the address of the text. The string outlives the page because RunTemplate
  // returns only after the page has ended.
  const INT_PTR result = RunTemplate("LicenseDlg", LicenseDlgProc, reinterpret_cast<LPARAM>(&longText), [&](HWND page) {
    prompt = TextOf(page, 1009);
    next = TextOf(page, 1001);
    title = ReadControl(page).text;
    // That the button stays disabled cannot be polled for, as the first look would already
    // succeed. A fixed wait gives a wrong enabling time to happen.
    Sleep(500);  // two ticks of the check
    disabledAtFirst = !ReadControl(Item(page, 1001)).enabled;
    SaveShot(page, L"licence");
    // Sent with a limit of five seconds, so a page that stops answering cannot block the driver
    // for good.
    SendMessageTimeoutW(Item(page, 1005), WM_VSCROLL, SB_BOTTOM, 0, SMTO_NORMAL, 5000, nullptr);
    enabledAtEnd = Eventually([&] { return ReadControl(Item(page, 1001)).enabled; });
    // Scrolling back to the top must not take the permission away again: having reached the end
    // once is enough.
    SendMessageTimeoutW(Item(page, 1005), WM_VSCROLL, SB_TOP, 0, SMTO_NORMAL, 5000, nullptr);
    Sleep(500);
    enabledAfterBack = ReadControl(Item(page, 1001)).enabled;
    // Ends the page through the wrapper rather than through one of its buttons, hence the expected
    // result of -2.
    PostMessageW(page, kAbandonPage, 0, 0);
  });
  EXPECT_EQ(result, -2);
  EXPECT_EQ(prompt, L"M47");
  EXPECT_EQ(next, L"M45");
  EXPECT_TRUE(disabledAtFirst);
  EXPECT_TRUE(enabledAtEnd);
  EXPECT_TRUE(enabledAfterBack);

  const String shortText(L"Short.");
  bool enabled = false;
  RunTemplate("LicenseDlg", LicenseDlgProc, reinterpret_cast<LPARAM>(&shortText), [&](HWND page) {
    // The enabling comes from the page's periodic check, so it may take a moment even though this
    // text has no scroll bar to wait for.
    enabled = Eventually([&] { return ReadControl(Item(page, 1001)).enabled; });
    PostMessageW(page, kAbandonPage, 0, 0);
  });
  EXPECT_TRUE(enabled) << "a text that needs no scrolling keeps Next disabled";
}

TEST_F(WizardPages, AnRtfLicenceShowsInTheViewer) {
  const String rtf("{\\rtf1\\ansi Terms of {\\b use}.\\par}");
  std::wstring className, shown;
  RunTemplate("LicenseDlg", LicenseDlgProc, reinterpret_cast<LPARAM>(&rtf), [&](HWND page) {
    const ControlState viewer = ReadControl(Item(page, 1005));
    className = viewer.className;
    shown = viewer.text;
    SaveShot(page, L"licence-rtf");
    PostMessageW(page, kAbandonPage, 0, 0);
  });
  EXPECT_NE(className.find(L"RichEdit"), std::wstring::npos) << Narrow(className);
  // The viewer's text comes back without control words or braces, so the bold word joins its
  // neighbours into one plain sentence. Finding that sentence shows that the text was parsed as
  // RTF and not displayed raw.
  EXPECT_NE(shown.find(L"Terms of use."), std::wstring::npos) << Narrow(shown);
  EXPECT_EQ(LicenseTextViewer, nullptr) << "the page forgets its viewer";
}

// ---- Destination ----

TEST_F(WizardPages, TheSpaceLinesShowOnlyWithTheirOption) {
  InstallDirW = L"C:\\Program Files\\Tidewater";
  for (bool shown : {false, true}) {
    ProductFlags2 = shown ? 0x400000 : 0;
    std::wstring required, available, folder;
    const INT_PTR result = RunTemplate("ChooseDirDlg", ChooseDirDlgProc, 0, [&](HWND page) {
      // With the option on, the figures may arrive after the page is shown, so the driver polls
      // for them. With it off the lines should stay empty, and only a fixed wait of 300 ms can
      // give an unwanted figure time to appear.
      if (shown) Eventually([&] { return !TextOf(page, 1037).empty(); });
      Sleep(shown ? 0 : 300);
      required = TextOf(page, 1036);
      available = TextOf(page, 1037);
      folder = TextOf(page, 1015);
      SaveShot(page, shown ? L"folder-space" : L"folder");
      SetControlText(Item(page, 1015), L"C:\\Tidewater");
      ClickButton(Item(page, 1001));
    });
    const std::string at = shown ? "shown" : "not shown";
    EXPECT_EQ(result, 1001) << at;
    EXPECT_EQ(folder, L"C:\\Program Files\\Tidewater") << at;
    EXPECT_EQ(Wide(InstallDirW), L"C:\\Tidewater") << at;
    if (shown) {
      // rfind with position 0 tests for a prefix. Only the label is compared, because the figure
      // after it depends on the machine.
      EXPECT_EQ(required.rfind(L"M92 ", 0), 0u) << Narrow(required);
      EXPECT_EQ(available.rfind(L"M93 ", 0), 0u) << Narrow(available);
    } else {
      EXPECT_EQ(required, L"") << at;
      EXPECT_EQ(available, L"") << at;
    }
    // The page has just stored the edited folder. The second pass expects to start from the
    // original one.
    InstallDirW = L"C:\\Program Files\\Tidewater";
  }
}

// ---- Summary ----

TEST_F(WizardPages, TheSummaryPlacesItsOffersFromTheFirstPosition) {
  struct Row {
    int layout;
    bool program, folder, document, log;
    int firstId;
    int x, y;
  };
  const Row rows[] = {
      {kPlainLayout, false, false, false, true, 1027, 12, 64 + 7 * 3},
      {kSidePictureLayout, false, false, false, true, 1027, 98, 72},
      {kBannerLayout, true, false, true, false, 1025, 20, 98},
      {kPanelLayout, false, true, false, true, 1023, 98, 72},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    // The page takes its layout from this setting, while the template is picked by name further
    // down. Both must come from the same row, or the boxes would be placed for a different
    // template.
    Settings.pageLayouts[kSummaryLayoutSlot] = row.layout;
    Settings.summaryAndUrls[0] = row.program ? "notes.exe" : "";
    Settings.summaryAndUrls[1] = row.folder ? "." : "";
    Settings.summaryAndUrls[2] = row.document ? "readme.txt" : "";
    // The constant is widened to 64 bits before the shift; shifting a 32-bit value by 32 is
    // undefined.
    ProductFlags = row.log ? uint64_t{0x2000000} << 32 : 0;
    ProductFlags2 = 0x4;  // the program's box starts checked
    std::vector<ControlState> boxes;
    String name = PageTemplateName(L"SummaryDlg", row.layout);
    const INT_PTR result = RunTemplate(Narrow(Wide(name)).c_str(), SummaryDlgProc, 0, [&](HWND page) {
      // The order is program, folder, document, log, matching the arrays offered and texts below.
      // All three are indexed by the same b.
      for (int id : {1025, 1023, 1029, 1027}) boxes.push_back(ReadControl(Item(page, id)));
      SaveShot(page, L"summary-" + std::to_wstring(row.layout));
      ClickButton(Item(page, 1001));
    });
    const std::string at = "row " + std::to_string(i);
    EXPECT_EQ(result, 1) << at;
    const bool offered[] = {row.program, row.folder, row.document, row.log};
    const wchar_t* texts[] = {L"M84", L"M83", L"M87", L"M85"};
    // Only boxes on offer use up a position. In the banner row the program's box is at 98 and the
    // document's at 112, since the folder between them is skipped. A page that left gaps for
    // hidden boxes would fail here.
    int y = row.y;
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(boxes[b].visible, offered[b]) << at << " box " << boxes[b].id;
      if (!offered[b]) continue;
      EXPECT_EQ(boxes[b].text, texts[b]) << at;
      // Each box ends at 276 whatever its left edge: from 98 it is 178 units wide, from 12 it is
      // 264.
      ExpectRect(boxes[b].rect, Units(row.x, y, 276 - row.x, 10), at + " box " + std::to_string(boxes[b].id));
      y += 14;
    }
    EXPECT_EQ(boxes[0].checked, row.program ? BST_CHECKED : BST_UNCHECKED) << at;
    // The starting check applies only where a program is offered; without one the choice must come
    // out false even though the flag is set.
    EXPECT_EQ(SummaryChoices.runProgram, row.program) << at;
    EXPECT_FALSE(SummaryChoices.viewLog) << at;
  }
}

// ---- MustUninstall and the support offer ----

TEST_F(WizardPages, TheFixedSizePagesShowTheirTextsAndEndAsAsked) {
  struct Row {
    const char* name;
    DLGPROC procedure;
    const wchar_t *text, *next, *cancel, *title;
    bool closeGreyed;
  };
  const Row rows[] = {
      {"MustUninstall", MustUninstallDlgProc, L"M9", L"M104", L"M49", L"M21", false},
      {"SupportOffer", SupportOfferDlgProc, L"M109", L"M110", L"M104", L"M110", true},
  };
  for (const Row& row : rows) {
    // Each action needs a page of its own, because any of the three ends it.
    for (const char* action : {"next", "cancel", "close"}) {
      std::wstring text, next, cancel, title;
      UINT closeState = 0;
      const INT_PTR result = RunTemplate(row.name, row.procedure, 0, [&](HWND page) {
        text = TextOf(page, 1009);
        next = TextOf(page, 1001);
        cancel = TextOf(page, 1003);
        title = ReadControl(page).text;
        // Passing FALSE asks for the window's current menu; TRUE would reset it and lose the
        // greyed state. It has to be read while the page still exists.
        closeState = GetMenuState(GetSystemMenu(page, FALSE), SC_CLOSE, MF_BYCOMMAND);
        if (std::string(action) == "next") {
          SaveShot(page, std::wstring(row.name, row.name + strlen(row.name)));
          ClickButton(Item(page, 1001));
        } else if (std::string(action) == "cancel") {
          ClickButton(Item(page, 1003));
        } else {
          // Closing from outside must end the page with 1003 even where the menu's Close item is
          // greyed, as in the support offer.
          CloseWindowFromOutside(page);
        }
      });
      const std::string at = std::string(row.name) + " " + action;
      EXPECT_EQ(result, std::string(action) == "next" ? 1001 : 1003) << at;
      EXPECT_EQ(text, row.text) << at;
      EXPECT_EQ(next, row.next) << at;
      EXPECT_EQ(cancel, row.cancel) << at;
      EXPECT_EQ(title, row.title) << at;
      EXPECT_EQ((closeState & MF_GRAYED) != 0, row.closeGreyed) << at;
    }
  }
}

// ---- Password ----

TEST_F(WizardPages, AWrongPasswordShowsMessage102AndTheRightOneOpens) {
  Settings.password = "tide-42";
  std::wstring boxText, boxCaption, label;
  bool pageStayed = false;
  const INT_PTR result = RunTemplate("EnterPassword", EnterPasswordDlgProc, 0, [&](HWND page) {
    label = TextOf(page, 1039);
    SetControlText(Item(page, 1019), L"tide-41");
    // The message box opens inside the page's handling of this click. The click therefore has to
    // return while the box is still up, since the same driver thread goes on to find and dismiss
    // it.
    ClickButton(Item(page, 1001));
    // The page and the box share the dialog class #32770. The box is told apart by its caption and
    // by 0xFFFF, the id Windows gives to the text of a message box.
    HWND box = WaitForWindow(WindowQuery{GetCurrentProcessId(), L"#32770", L"M21", 0xFFFF});
    // Without a box there is nothing more to drive. RunPage then waits, abandons the page, and the
    // comparisons below fail.
    if (box == nullptr) return;
    boxText = TextOf(box, 0xFFFF);
    boxCaption = ReadControl(box).text;
    SaveShot(box, L"password-wrong");
    // The single button of a plain OK box can carry the id IDCANCEL instead of IDOK, so both are
    // tried.
    HWND ok = Item(box, IDOK) != nullptr ? Item(box, IDOK) : Item(box, IDCANCEL);
    ClickButton(ok);
    // A modal box keeps its owner disabled, so the page can take the second attempt only after the
    // box is gone.
    Eventually([&] { return !IsWindow(box); });
    pageStayed = IsWindow(page) && IsWindowVisible(page);
    SetControlText(Item(page, 1019), L"tide-42");
    ClickButton(Item(page, 1001));
  });
  EXPECT_EQ(label, L"M27");
  EXPECT_EQ(boxText, L"M102");
  EXPECT_EQ(boxCaption, L"M21");
  EXPECT_TRUE(pageStayed);
  // A correct password ends this page with 1, not with the id of the button as on the language or
  // folder page.
  EXPECT_EQ(result, 1);
}

}  // namespace
