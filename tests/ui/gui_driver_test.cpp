// The fixture driven from outside: texts, states, rectangles, actions, screenshots, menus, boxes, folder picker.
#include "tests/support/gui_driver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/screenshot.h"
#include "tests/ui/fixture_ids.h"
#include "tests/ui/fixture_programs.h"

namespace {

constexpr DWORD kEndMs = 20000;

// One run of the fixture; ended at the close of the test whatever happened.
class FixtureRun {
public:
  FixtureRun(const FixturePrograms& programs, const std::wstring& arguments) {
    // Both members have their defaults before this runs. The process handle received here belongs
    // to the object and is closed by its destructor.
    processId_ = StartProgram(programs.FixtureCommand(arguments), &process_);
  }
  ~FixtureRun() {
    if (process_ == nullptr) return;
    // A wait of zero only asks whether the process still runs, so one that has ended by itself is
    // not terminated.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 0xDEAD);
    // TerminateProcess returns before the process is gone; waiting here keeps it from overlapping
    // with what the test does next.
    WaitForSingleObject(process_, kEndMs);
    CloseHandle(process_);
  }
  DWORD Id() const { return processId_; }
  HWND Wait(const wchar_t* className, const wchar_t* title) const {
    // The process id limits the search to this run, so a window with the same title in another
    // process is not taken.
    return WaitForWindow(WindowQuery{processId_, className, title, 0});
  }
  // The exit code once it ended; 0xBAD when it did not end in time.
  DWORD ExitCode() const {
    DWORD code = 0xBAD;
    if (WaitForSingleObject(process_, kEndMs) == WAIT_OBJECT_0) GetExitCodeProcess(process_, &code);
    return code;
  }

private:
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
};

std::map<int, ControlState> ById(const std::vector<ControlState>& states) {
  std::map<int, ControlState> map;
  // When two controls share an id, the later one in the list replaces the earlier.
  for (const ControlState& state : states) map[state.id] = state;
  return map;
}

// The control's text once it reads as expected, or what it read last after the time ran out.
std::wstring WaitForText(HWND control, const std::wstring& expected) {
  std::wstring text;
  // The fixture answers in its own process and time, so the text is read up to 100 times, 50 ms
  // apart, about five seconds. The assignment inside the condition keeps the last reading for the
  // failure message.
  for (int i = 0; i < 100 && (text = ReadControl(control).text) != expected; ++i) Sleep(50);
  return text;
}

class GuiDriverTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(programs_.Written()); }
  // Outlives each FixtureRun, which is a local of a test body, so the processes have been ended
  // before this is destroyed.
  FixturePrograms programs_;
};

TEST_F(GuiDriverTest, ReadsTextsStatesAndRectanglesInDialogUnits) {
  FixtureRun run(programs_, L"");
  HWND dialog = WaitForWindow(WindowQuery{run.Id(), L"", L"", IDC_FIXTURE_PROGRESS});
  ASSERT_NE(dialog, nullptr) << "found by one of its control ids";
  // A control id that no window has. The short limit of 200 ms keeps this expected miss from using
  // up a full wait.
  EXPECT_EQ(WaitForWindow(WindowQuery{run.Id(), L"", L"", 4711}, 200), nullptr);
  // Looking up an id that is missing from the map creates an empty ControlState, so an absent
  // control shows as failed comparisons.
  auto controls = ById(ReadControls(dialog));
  EXPECT_EQ(controls[IDC_FIXTURE_STATIC].text, L"Static text");
  EXPECT_EQ(controls[IDC_FIXTURE_EDIT].text, L"Edit text");
  EXPECT_EQ(controls[IDC_FIXTURE_EDIT].className, L"Edit");
  EXPECT_EQ(controls[IDC_FIXTURE_CHECK].checked, BST_CHECKED);
  EXPECT_EQ(controls[IDC_FIXTURE_RADIO].checked, BST_UNCHECKED);
  EXPECT_EQ(controls[IDC_FIXTURE_LIST].items, (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}));
  // Minus one is the list box's answer for no selection.
  EXPECT_EQ(controls[IDC_FIXTURE_LIST].selection, -1);
  EXPECT_EQ(controls[IDC_FIXTURE_COMBO].items, (std::vector<std::wstring>{L"Red", L"Green"}));
  EXPECT_EQ(controls[IDC_FIXTURE_COMBO].selection, 1);
  EXPECT_EQ(controls[IDC_FIXTURE_PROGRESS].progress, 40);
  EXPECT_EQ(controls[IDC_FIXTURE_SCROLL].scroll.nMax, 10);
  EXPECT_EQ(controls[IDC_FIXTURE_SCROLL].scroll.nPage, 3u);
  EXPECT_EQ(controls[IDC_FIXTURE_SCROLL].scroll.nPos, 2);
  EXPECT_TRUE(controls[IDC_FIXTURE_PUSH].enabled);
  EXPECT_FALSE(controls[IDC_FIXTURE_DISABLED].enabled);
  EXPECT_TRUE(controls[IDC_FIXTURE_DISABLED].visible);
  // The template's rectangles, mapped through the driver's own dialog in the page's font.
  struct Row {
    int id;
    RECT units;
  } rows[] = {
      {IDC_FIXTURE_STATIC, {7, 7, 107, 17}},     {IDC_FIXTURE_EDIT, {7, 20, 107, 32}},
      {IDC_FIXTURE_PUSH, {115, 7, 165, 21}},     {IDC_FIXTURE_PROGRESS, {115, 70, 215, 80}},
      {IDC_FIXTURE_DISABLED, {180, 150, 230, 164}},
  };
  for (const Row& row : rows) {
    // MapDialogUnits converts its argument in place, so the table's row is copied first.
    RECT expected = row.units;
    ASSERT_TRUE(MapDialogUnits(L"MS Shell Dlg", 8, expected));
    const RECT& seen = controls[row.id].rect;
    EXPECT_EQ(seen.left, expected.left) << row.id;
    EXPECT_EQ(seen.top, expected.top) << row.id;
    EXPECT_EQ(seen.right, expected.right) << row.id;
    EXPECT_EQ(seen.bottom, expected.bottom) << row.id;
  }
  // The size of the whole template. With left and top at zero, the mapped right and bottom are the
  // client area's width and height in pixels.
  RECT whole = {0, 0, 240, 180};
  ASSERT_TRUE(MapDialogUnits(L"MS Shell Dlg", 8, whole));
  RECT client = ClientRect(dialog);
  EXPECT_EQ(client.right, whole.right);
  EXPECT_EQ(client.bottom, whole.bottom);
  CloseWindowFromOutside(dialog);
  EXPECT_EQ(run.ExitCode(), 0u);
}

TEST_F(GuiDriverTest, ActionsChangeWhatTheFixtureShows) {
  FixtureRun run(programs_, L"");
  HWND dialog = run.Wait(L"#32770", L"Fixture");
  ASSERT_NE(dialog, nullptr);
  HWND status = GetDlgItem(dialog, IDC_FIXTURE_STATIC);
  // The tab is there on purpose: it must arrive unchanged in the control, yet be escaped in the
  // driver's line further down.
  ASSERT_TRUE(SetControlText(GetDlgItem(dialog, IDC_FIXTURE_EDIT), L"Typed\tby the driver"));
  EXPECT_EQ(ReadControl(GetDlgItem(dialog, IDC_FIXTURE_EDIT)).text, L"Typed\tby the driver");
  ASSERT_TRUE(ClickButton(GetDlgItem(dialog, IDC_FIXTURE_PUSH)));
  EXPECT_EQ(WaitForText(status, L"Clicked"), L"Clicked");
  ASSERT_TRUE(SelectListItem(GetDlgItem(dialog, IDC_FIXTURE_LIST), 2));
  EXPECT_EQ(WaitForText(status, L"Selected 2"), L"Selected 2");
  EXPECT_EQ(ReadControl(GetDlgItem(dialog, IDC_FIXTURE_LIST)).selection, 2);
  // A click of the mouse on the first item, at a point of the list's client area.
  HWND list = GetDlgItem(dialog, IDC_FIXTURE_LIST);
  // Half an item's height down from the top lies inside the first row whatever the font, which
  // makes it item 0.
  int itemHeight = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_TRUE(MouseMessageAt(list, WM_LBUTTONDOWN, 5, itemHeight / 2));
  ASSERT_TRUE(MouseMessageAt(list, WM_LBUTTONUP, 5, itemHeight / 2));
  EXPECT_EQ(WaitForText(status, L"Selected 0"), L"Selected 0");
  ASSERT_TRUE(ClickButton(GetDlgItem(dialog, IDC_FIXTURE_CHECK)));
  int checked = -1;
  HWND check = GetDlgItem(dialog, IDC_FIXTURE_CHECK);
  // The box starts out checked, so the loop waits for zero; the initial -1 can be mistaken for
  // neither state.
  for (int i = 0; i < 100 && (checked = ReadControl(check).checked) != 0; ++i) Sleep(50);
  EXPECT_EQ(checked, BST_UNCHECKED);
  HWND bar = GetDlgItem(dialog, IDC_FIXTURE_SCROLL);
  // The scroll bar starts at 2, so one line down must bring it to 3.
  ASSERT_TRUE(ScrollVertically(dialog, SB_LINEDOWN, bar));
  int pos = -1;
  for (int i = 0; i < 100 && (pos = ReadControl(bar).scroll.nPos) != 3; ++i) Sleep(50);
  EXPECT_EQ(pos, 3);
  // Fields are separated by tabs, so the tab in the text is written as a backslash and a t. The 37
  // characters compared end with the text field, before the fields that follow it.
  EXPECT_EQ(FormatControlLine(ReadControl(GetDlgItem(dialog, IDC_FIXTURE_EDIT))).substr(0, 37),
            "control\t101\tEdit\tTyped\\tby the driver");
  ASSERT_TRUE(CloseWindowFromOutside(dialog));
  EXPECT_EQ(run.ExitCode(), 0u);
}

TEST_F(GuiDriverTest, APngOfThePaintedPanelDecodesToItsColour) {
  FixtureRun run(programs_, L"");
  HWND dialog = run.Wait(L"#32770", L"Fixture");
  ASSERT_NE(dialog, nullptr);
  HWND panel = GetDlgItem(dialog, IDC_FIXTURE_PAINTED);
  Screenshot shot;
  // The panel is painted by another process, so it is captured again until its centre has the
  // expected colour. If that never happens, the last capture goes on to the checks below and fails
  // there.
  for (int i = 0; i < 100; ++i, Sleep(50)) {
    if (CaptureWindow(panel, shot) && shot.PixelAt(shot.width / 2, shot.height / 2) == FIXTURE_PAINT_RGB) break;
  }
  ASSERT_GT(shot.width, 10);
  std::wstring file = programs_.Folder() / L"panel.png";
  ASSERT_TRUE(WritePngFile(shot, file));
  Screenshot decoded;
  ASSERT_TRUE(DecodePng(TestFolder::Read(file), decoded));
  EXPECT_EQ(decoded.width, shot.width);
  EXPECT_EQ(decoded.height, shot.height);
  // The four corners and the centre, so a picture that was cut short or padded at an edge is
  // noticed.
  for (auto [x, y] : {std::pair{0, 0}, {decoded.width - 1, 0}, {0, decoded.height - 1},
                      {decoded.width - 1, decoded.height - 1}, {decoded.width / 2, decoded.height / 2}}) {
    EXPECT_EQ(decoded.PixelAt(x, y), uint32_t(FIXTURE_PAINT_RGB)) << x << "," << y;
  }
  // One column past the right edge must give the out-of-range value and not the first pixel of the
  // next row.
  EXPECT_EQ(decoded.PixelAt(decoded.width, 0), 0xFFFFFFFFu);
  CloseWindowFromOutside(dialog);
}

TEST_F(GuiDriverTest, AMenusItemIsChosenWithKeys) {
  FixtureRun run(programs_, L"menu");
  ASSERT_TRUE(ChooseMenuItem(run.Id(), 1));
  // The fixture reports the chosen item through its exit code, so no window has to be read
  // afterwards.
  EXPECT_EQ(run.ExitCode(), 202u);
}

TEST_F(GuiDriverTest, TheFatalBoxNamesTheProgram) {
  FixtureRun run(programs_, L"fatal");
  HWND box = run.Wait(L"#32770", L"FATAL ERROR - Tarrowind Setup");
  ASSERT_NE(box, nullptr);
  // 0xFFFF is the id that a system message box gives its text.
  EXPECT_EQ(ReadControl(GetDlgItem(box, 0xFFFF)).text, L"The fixture's fatal text");
  // Posted and not sent, so the test does not wait inside the box's own closing.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(run.ExitCode(), 0xFFFFFFFFu);
}

TEST_F(GuiDriverTest, TheFolderPickerGivesTheInitialFolderOnOkAndNothingOnCancel) {
  TestFolder picked(L"ui-pick");
  std::wstring result = picked / L"result.bin";
  struct Row {
    std::wstring initial;
    const wchar_t* flags;
    std::wstring expected;
  } rows[] = {
      {picked.Path(), L"0", picked.Path()},
      // Relative to the root of the low bits (2: the user's Programs folder) with 0x80000.
      {L"Startup", L"0x80002", L"Startup"},
  };
  for (const Row& row : rows) {
    // The picker moves to its initial folder only after it is shown, at its own pace: on a busy
    // machine an OK clicked early takes the tree's first folder. Each try waits longer.
    std::wstring chosen;
    DWORD exitCode = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
      // Removes the result of an earlier run, so it cannot pass for the answer of this attempt.
      DeleteFileW(result.c_str());
      FixtureRun run(programs_, L"folder \"" + row.initial + L"\" " + row.flags + L" \"" + result + L"\"");
      HWND picker = run.Wait(L"#32770", L"");
      ASSERT_NE(picker, nullptr) << row.flags;
      // Waits 300, 1200 and then 2700 ms.
      Sleep(300 * attempt * attempt);
      ClickButton(GetDlgItem(picker, IDOK));
      exitCode = run.ExitCode();
      std::string bytes = TestFolder::Read(result);
      // The file holds wide characters but is read as bytes, so the length is halved.
      chosen.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
      // Both the exit code and the folder must be right to stop early; after the third attempt the
      // last values go to the checks below as they are.
      if (exitCode == 1u && _wcsicmp(chosen.c_str(), row.expected.c_str()) == 0) break;
    }
    EXPECT_EQ(exitCode, 1u) << row.flags;
    // The shell gives the folder's name as the disk spells it ("StartUp").
    EXPECT_EQ(_wcsicmp(chosen.c_str(), row.expected.c_str()), 0)
        << row.flags << " gave " << std::string(chosen.begin(), chosen.end());
  }
  FixtureRun cancelled(programs_, L"folder \"" + picked.Path() + L"\" 0 \"" + result + L"\"");
  HWND picker = cancelled.Wait(L"#32770", L"");
  ASSERT_NE(picker, nullptr);
  PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
  // Cancelling has its own exit code, 2, where a chosen folder gives 1.
  EXPECT_EQ(cancelled.ExitCode(), 2u);
}

// gui_driver.exe as scripts use it: a process of its own that drives the fixture, a third.
TEST_F(GuiDriverTest, TheDriverProgramAnswersEachCommandWithLines) {
  // Makes the pipe handles inheritable, which the driver process needs to use them as its standard
  // input and output.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite;
  ASSERT_TRUE(CreatePipe(&inRead, &inWrite, &inherit, 0));
  ASSERT_TRUE(CreatePipe(&outRead, &outWrite, &inherit, 0));
  // The test's own ends are taken out of inheritance. If the driver held a copy of inWrite, its
  // input would never end.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = outWrite;
  PROCESS_INFORMATION info = {};
  std::wstring command = L"\"" + programs_.Driver() + L"\"";
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info));
  // The driver has its copies now. Keeping outWrite open here would leave the read loop below
  // waiting for ever, as the pipe would still have a writer.
  CloseHandle(inRead);
  CloseHandle(outWrite);
  std::wstring fixture = programs_.FixtureCommand();
  // One command to a line, with tabs between its arguments. The unknown "nosuch" stands before
  // "close" to show that a failed command does not stop the script.
  std::string script = "start\t" + std::string(fixture.begin(), fixture.end()) +
                       "\nwait\t#32770\tFixture\nsettext\t101\tFrom the script\ncontrols\n"
                       "dlu\tMS Shell Dlg\t8\t7\t7\t107\t17\nnosuch\nclose\n";
  DWORD written = 0;
  WriteFile(inWrite, script.data(), DWORD(script.size()), &written, nullptr);
  // Closing the last write end gives the driver the end of its input.
  CloseHandle(inWrite);
  std::string output;
  // Output is collected in pieces until ReadFile fails, which happens once every write end of the
  // pipe is closed.
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
  CloseHandle(outRead);
  ASSERT_EQ(WaitForSingleObject(info.hProcess, kEndMs), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  // The single failure of "nosuch" is enough to turn the exit code to 1, though the other commands
  // ran.
  EXPECT_EQ(code, 1u) << "one command failed";
  EXPECT_NE(output.find("started\t"), std::string::npos) << output;
  EXPECT_NE(output.find("window\t#32770\tFixture\t"), std::string::npos) << output;
  EXPECT_NE(output.find("control\t101\tEdit\tFrom the script\t1\t1\t0\t"), std::string::npos) << output;
  EXPECT_NE(output.find("item\t107\t1\tBeta\n"), std::string::npos) << output;
  EXPECT_NE(output.find("pixels\t"), std::string::npos) << output;
  EXPECT_NE(output.find("error\tunknown command\ndone\n"), std::string::npos) << output;
}

// A window whose text grows between the driver's length query and its copy, as a status line
// that the program rewrites meanwhile: the first length is of the old text.
int GrowingTextLengthQueries = 0;

LRESULT CALLBACK GrowingTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const wchar_t grown[] = L"M108";
  // A buffer sized from the first answer has room for three characters and a terminator, so it
  // would hold "M10". Every later query gives the true length, 4.
  if (message == WM_GETTEXTLENGTH) return ++GrowingTextLengthQueries == 1 ? 3 : LRESULT(wcslen(grown));
  // wParam is the buffer's size with its terminator. The test for zero keeps wParam - 1 from
  // wrapping, and the result leaves the terminator out, as WM_GETTEXT requires.
  if (message == WM_GETTEXT && wParam > 0) {
    size_t copied = wcslen(grown) < wParam - 1 ? wcslen(grown) : wParam - 1;
    wmemcpy(reinterpret_cast<wchar_t*>(lParam), grown, copied);
    reinterpret_cast<wchar_t*>(lParam)[copied] = L'\0';
    return LRESULT(copied);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(GuiDriverText, ATextThatGrowsWhileItIsReadIsReadWhole) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = GrowingTextProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VqGrowingText";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  // The window belongs to the test's own thread, so messages sent to it reach GrowingTextProc
  // directly and no message loop is needed.
  HWND window = CreateWindowExW(0, L"VqGrowingText", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  // Reset after the window exists, so a length query during its creation cannot use up the one
  // short answer.
  GrowingTextLengthQueries = 0;
  EXPECT_EQ(ReadControl(window).text, L"M108");
  DestroyWindow(window);
}

}  // namespace
