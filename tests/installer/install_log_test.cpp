// Tests of the install log: the temporary log's writers, the failure entry, the paths of the
// uninstall-data folder, and the run's closing section of Install.log over a prepared run state.
#include "installer/install_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/memory.h"
#include "installer/exit.h"
#include "installer/fatal_errors.h"
#include "installer/message_texts.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_paths.h"
#include "system/error_text.h"
#include "system/os_version.h"
#include "tests/support/child_process.h"
#include "tests/system/test_folder.h"

namespace {

// The copy takes its length from the String rather than from a terminator, so a zero character
// inside the text would still take part in a comparison.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

// The first conversion call has no buffer and gives only the size; the second fills a string of
// exactly that size. Passing the explicit length keeps a terminator out of the count. Empty text
// returns early because WideCharToMultiByte fails on a length of zero.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

// Reads the log back through the log's own open stream. A failed read gives a marker text, so it
// can't be mistaken for an empty log.
std::string TemporaryLogBytes() {
  String content;
  if (InstallLog::Stream().ReadAll(content) != kFileOk) return "<unreadable>";
  return Bytes(content);
}

void SetText(int id, const wchar_t* text) { *Settings.texts.At(id, 0) = text; }

// A product with its texts, installed into a folder of the test's own.
class InstallLogTest : public ::testing::Test {
protected:
  void SetUp() override {
    Settings.texts.Reset(1, 50);
    // Text 31 opens a failure entry, 40 and 41 are the question and caption after a failed run,
    // and 42 and 43 are the text and caption of the completion box.
    SetText(31, L"Could not install");
    // The bare percent sign is deliberate input: the expected dialog text still begins with "100%
    // done", with just the %s replaced by the log's path.
    SetText(40, L"100% done with problems. See %s?");
    SetText(41, L"Problems");
    SetText(42, L"<product> is ready.");
    SetText(43, L"Installation complete.");
    Settings.productName = L"Tidewater Notes";
    Settings.uninstallSubdir = L"uninstall";
    Settings.versionW = L"2.5";
    ProductName = L"Tidewater Notes";
    InstallDirW = folder_.Path().c_str();
    // Finishing the log does not create this folder, as the test with the "missing" subfolder
    // shows, so it has to exist before a run can leave Install.log in it.
    CreateDirectoryW((folder_ / L"uninstall").c_str(), nullptr);
    // The real hooks are kept before the first one is replaced, and TearDown puts them back. The
    // replacements capture nothing, which is why they record into the static Observed().
    saved_ = InstallLogSeams;
    InstallLogSeams.queueProblemReport = [](const String& url) { Observed().reports.push_back(Bytes(url)); };
    InstallLogSeams.showClosingDialog = [](ClosingDialog dialog, const String& text, const String& caption) {
      Observed().dialogs.push_back(dialog);
      Observed().texts.push_back(Wide(text) + L"|" + Wide(caption));
      return Observed().answerYes;
    };
    InstallLogSeams.viewInstallLog = [] { ++Observed().viewerCalls; };
    // The observations are static and outlive the fixture, so what an earlier test recorded, its
    // answer included, must be dropped here.
    Observed() = Observations();
  }
  // The settings and flags are globals of the process. SetUp does not set ProductFlags, the modes,
  // the build date or OldVersionW, so a test that leaves them alone relies on the previous
  // TearDown having cleared them.
  void TearDown() override {
    DeleteTempLog();
    InstallLogSeams = saved_;
    Settings.texts.Reset(0, 0);
    Settings.productName = Settings.uninstallSubdir = Settings.versionW = String();
    for (String& item : Settings.summaryAndUrls) item = String();
    Settings.buildYear = 0;
    Settings.buildMonth = Settings.buildDay = 0;
    ProductName = InstallDirW = OldVersionW = String();
    ProductFlags = 0;
    AutomaticMode = SilentMode = false;
  }

  // The vectors dialogs and texts grow together, so one index names the same dialog in both.
  // Unlike the other fields, answerYes is an input: a test sets it before the run and the dialog
  // hook returns it.
  struct Observations {
    std::vector<std::string> reports;
    std::vector<ClosingDialog> dialogs;
    std::vector<std::wstring> texts;
    int viewerCalls = 0;
    bool answerYes = false;
  };
  static Observations& Observed() {
    static Observations observed;
    return observed;
  }

  // Built from the subfolder SetUp makes, not from Settings.uninstallSubdir; a test that changes
  // the setting has to form its own path.
  std::wstring LogPath() const { return folder_ / L"uninstall\\Install.log"; }
  std::string Log() const { return TestFolder::Read(LogPath()); }

  // One run: the temporary log gets a line, and the run finishes; gives the temporary
  // file's path, which must be gone afterwards.
  std::wstring Run(const wchar_t* failure, bool earlier = false, bool interactive = true) {
    // This helper returns a value, so it uses EXPECT: the ASSERT macros return without one and
    // compile only in void functions.
    EXPECT_TRUE(InstallLog::Open());
    // The path is taken while the log is open, since finishing closes the stream and deletes the
    // file.
    std::wstring temporary = Wide(InstallLog::Stream().Path());
    // This line marks where the body of a section starts; HeaderWithoutDate cuts the header off
    // right before it.
    InstallLog::WriteCStringA("Copied readme.txt\r\n");
    FinishInstallLog(String(failure), earlier, interactive);
    EXPECT_FALSE(InstallLog::IsOpen());
    EXPECT_FALSE(TestFolder::Exists(temporary)) << "the temporary log stays behind";
    return temporary;
  }

  TestFolder folder_{L"install-log"};
  InstallLogHooks saved_{};
};

TEST_F(InstallLogTest, WritersConvertTheirTextToUtf8) {
  ASSERT_TRUE(InstallLog::Open());
  // Half of a surrogate pair has no UTF-8 form; the writer is expected to put a question mark in
  // its place and keep the letters around it.
  const wchar_t loneSurrogate[] = {L'a', 0xD800, L'b', 0};
  struct Row {
    std::function<void()> write;
    std::string expected;
  };
  // The A writers take code page text (0x80 becomes the euro sign's three bytes), the W writers
  // take UTF-16, and WriteRaw passes its bytes through unchanged. In WriteManyA an empty piece
  // does not end the list, only nullptr does. Some literals are split, as in "\xdf" "e", because
  // the letter e would otherwise be read as another digit of the hex escape.
  const Row rows[] = {
      {[] { InstallLog::WriteA(String("Gr\xf6\xdf" "e \x80\r\n")); }, "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac\r\n"},
      {[] { InstallLog::WriteCStringA("caf\xe9"); }, "caf\xc3\xa9"},
      {[] { InstallLog::WriteW(String(L"\u03a9 \u4e2d")); }, "\xce\xa9 \xe4\xb8\xad"},
      {[&] { InstallLog::WriteCStringW(loneSurrogate); }, "a?b"},
      {[] { InstallLog::WriteRaw(String("\xe9\xff raw", 6)); }, "\xe9\xff raw"},
      {[] { InstallLog::PrintfA("%s=%d;", "\xe9t\xe9", 7); }, "\xc3\xa9t\xc3\xa9=7;"},
      {[] { InstallLog::PrintfW(L"[%s] %d%%", L"\u00fc", 100); }, "[\xc3\xbc] 100%"},
      // Text handed in as an argument is never read as a format.
      {[] { InstallLog::PrintfA("%s", "100% %s%n"); }, "100% %s%n"},
      {[] { InstallLog::WriteManyA("one ", "\xbd", "", " two", nullptr); }, "one \xc2\xbd two"},
      {[] { InstallLog::WriteManyW(L"x", L"\u20ac", L"y", nullptr); }, "x\xe2\x82\xacy"},
      {[] { InstallLog::WriteA(String()); }, ""},
  };
  // The log is not emptied between rows, so the expectation grows with it. Each row thus also
  // checks that earlier output is unchanged, and one wrong row makes the later ones fail too.
  std::string expected;
  for (size_t i = 0; i < std::size(rows); ++i) {
    rows[i].write();
    expected += rows[i].expected;
    EXPECT_EQ(TemporaryLogBytes(), expected) << "row " << i;
  }
}

TEST_F(InstallLogTest, WritesOutsideTheOpenLogAreDropped) {
  // No log is open yet. These two lines must vanish rather than be held back and appear once the
  // log opens, which the exact comparison below would show.
  InstallLog::WriteCStringA("before\r\n");
  InstallLog::PrintfW(L"%s", L"before");
  ASSERT_TRUE(InstallLog::Open());
  ASSERT_TRUE(InstallLog::Open());  // a second open keeps the file
  InstallLog::WriteCStringA("during\r\n");
  EXPECT_EQ(TemporaryLogBytes(), "during\r\n");
  std::wstring temporary = Wide(InstallLog::Stream().Path());
  EXPECT_TRUE(TestFolder::Exists(temporary));
  DeleteTempLog();
  EXPECT_FALSE(TestFolder::Exists(temporary));
  // Once the log is deleted, a write must not bring it back, and a second deletion with nothing
  // open must be accepted.
  InstallLog::WriteCStringA("after\r\n");
  DeleteTempLog();
  EXPECT_FALSE(InstallLog::IsOpen());
}

TEST_F(InstallLogTest, FailureEntriesCarryTheLastErrorWhenThereIsOne) {
  struct Row {
    DWORD error;
    std::wstring expected;
  };
  // Error 0 gives just the line with the path; another error adds a code line and a blank line.
  // The small code is written in decimal (5), the HRESULT-like one in hex (0x80070020). The error
  // texts are fetched while the table is built, ahead of the SetLastError calls in the loop.
  const Row rows[] = {
      {0, L"Could not install C:\\Apps\\a.dll\r\n"},
      {ERROR_ACCESS_DENIED, L"Could not install C:\\Apps\\a.dll\r\nCode 5: " + Wide(ErrorTextWithEnglish(5)) + L"\r\n\r\n"},
      {0x80070020, L"Could not install C:\\Apps\\a.dll\r\nCode 0x80070020: " + Wide(ErrorTextWithEnglish(0x80070020)) +
                       L"\r\n\r\n"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String failure(L"earlier\r\n");
    // Set after the failure text is built, so that nothing done while building it can replace the
    // error code the entry is to pick up.
    SetLastError(rows[i].error);
    AppendErrorWithLastError(failure, String(L"C:\\Apps\\a.dll"));
    // The text already in the failure string stays in front: entries are appended, not
    // substituted.
    EXPECT_EQ(Wide(failure), L"earlier\r\n" + rows[i].expected) << "row " << i;
  }
}

TEST_F(InstallLogTest, UninstallFilesLieInTheSubfolderOfTheInstallationFolder) {
  struct Row {
    const wchar_t* installDir;
    const wchar_t* subdir;
    const wchar_t* logPath;
    const char* logPathA;
  };
  // An empty subfolder or a drive root must not produce a doubled backslash. The narrow path keeps
  // code page bytes where the name fits (\xe9); a name that does not fit is given as UTF-8 behind
  // a leading '|', as with omega, \xce\xa9.
  const Row rows[] = {
      {L"C:\\Apps\\Tide", L"uninstall", L"C:\\Apps\\Tide\\uninstall\\Install.log", "C:\\Apps\\Tide\\uninstall\\Install.log"},
      {L"C:\\Apps\\Tide", L"", L"C:\\Apps\\Tide\\Install.log", "C:\\Apps\\Tide\\Install.log"},
      {L"C:\\", L"data\\u", L"C:\\data\\u\\Install.log", "C:\\data\\u\\Install.log"},
      {L"C:\\Apps\\Caf\u00e9", L"u", L"C:\\Apps\\Caf\u00e9\\u\\Install.log", "C:\\Apps\\Caf\xe9\\u\\Install.log"},
      {L"C:\\Apps\\\u03a9", L"u", L"C:\\Apps\\\u03a9\\u\\Install.log", "|C:\\Apps\\\xce\xa9\\u\\Install.log"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    InstallDirW = rows[i].installDir;
    Settings.uninstallSubdir = rows[i].subdir;
    EXPECT_EQ(Wide(GetInstallLogPath()), rows[i].logPath) << "row " << i;
    EXPECT_EQ(Bytes(GetInstallLogPathA()), rows[i].logPathA) << "row " << i;
    std::wstring data = rows[i].logPath;
    // "Install.log" has 11 characters and "Uninstall.DAT" has 13. Cutting 13 from the result below
    // leaves the folder with its closing backslash, to which the icon's name is added.
    data.replace(data.size() - 11, 11, L"Uninstall.DAT");
    EXPECT_EQ(Wide(GetUninstallDataPath()), data) << "row " << i;
    EXPECT_EQ(Wide(GetUninstallFolderFile(L"product.ico")), data.substr(0, data.size() - 13) + L"product.ico")
        << "row " << i;
  }
}

// Notepad is started by its full path, never looked for beside the installer.
TEST_F(InstallLogTest, TheNotepadFallbackNamesBothFullPaths) {
  wchar_t system[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // The folder has spaces in its name, so the command works only if both paths are quoted.
  InstallDirW = L"C:\\Program Files\\Tide Notes";
  EXPECT_EQ(Wide(InstallLogNotepadCommand()), L"\"" + std::wstring(system, n) +
                                                  L"\\notepad.exe\" \"C:\\Program Files\\Tide Notes\\uninstall\\Install.log\"");
}

// The header between the start and the body, with the date checked and replaced by "<date>".
std::string HeaderWithoutDate(const std::string& section, size_t start) {
  const std::string label = "Install date: ";
  size_t at = section.find(label, start);
  if (at == std::string::npos) return "<no date>";
  // A date such as "2024/05/17 09:30:00" has 19 characters.
  std::string date = section.substr(at + label.size(), 19);
  for (size_t i = 0; i < date.size(); ++i) {
    bool digit = date[i] >= '0' && date[i] <= '9';
    // Positions 4 and 7 hold a slash, 10 a space, 13 and 16 a colon; 0 stands for a place where a
    // digit is required.
    char separator = i == 4 || i == 7 ? '/' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : 0;
    if (separator ? date[i] != separator : !digit) return "<bad date " + date + ">";
  }
  std::string out = section.substr(start);
  // The position was found in the whole section, but out begins at start, so start is subtracted.
  // For the first section start is 3 and the label is at 42, so the date is replaced at 42 - 3 +
  // 14 = 53.
  out.replace(at - start + label.size(), 19, "<date>");
  size_t body = out.find("Copied readme.txt");
  return body == std::string::npos ? out : out.substr(0, body);
}

// The system's name depends on the machine running the test, so it is asked for instead of being
// written out. The blank line at its end closes the header.
std::string OsLine() { return "Operating system: " + Utf8(Wide(GetOsNameW(0))) + "\r\n\r\n"; }

TEST_F(InstallLogTest, ASuccessfulRunLeavesNoLogUnlessAskedTo) {
  // The flag belongs to the upper 32 bits, which HasFlagH looks at below. Flag 0x40 is absent, so
  // a successful run writes no Install.log.
  ProductFlags = uint64_t(0x2000000) << 32;  // offer to view the log
  Run(L"");
  EXPECT_EQ(Log(), "<missing>");
  // Finishing must take the offer back when no log was written, and the plain completion box
  // follows from that.
  EXPECT_FALSE(HasFlagH(0x2000000)) << "the summary page would offer a log that is not there";
  ASSERT_EQ(Observed().dialogs.size(), 1u);
  EXPECT_EQ(Observed().dialogs[0], ClosingDialog::kCompletionBox);
  EXPECT_EQ(Observed().texts[0], L"Tidewater Notes is ready.|Installation complete.");
  EXPECT_TRUE(Observed().reports.empty());
}

TEST_F(InstallLogTest, TheFirstRunStartsTheFileAndALaterOneAppendsASeparatedSection) {
  // 0x40 keeps the log of a successful run; 0x4 brings the "Install type" line, which reads
  // Reinstall because the run is told of an earlier installation.
  ProductFlags = 0x40 | 0x4;
  Settings.buildYear = 2024;
  // A one-digit month checks the padding: 5 has to appear as 05 in the build date.
  Settings.buildMonth = 5;
  Settings.buildDay = 17;
  OldVersionW = L"2.4.1";
  Run(L"", true);
  const std::string header =
      "Installation log for: Tidewater Notes\r\nInstall date: <date>\r\nInstall type: Reinstall\r\n"
      "Install location: " + Utf8(folder_.Path()) + "\r\nInstaller version: 43.0\r\nInstaller built: 2024/05/17\r\n"
      "Product version: 2.5\r\nOverwriting version: 2.4.1\r\n" + OsLine();
  const std::string body = "Copied readme.txt\r\n\r\nInstallation complete.\r\n";
  std::string first = Log();
  // The file opens with the three-byte UTF-8 mark, so the first header starts at offset 3.
  ASSERT_EQ(first.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(HeaderWithoutDate(first, 3), header);
  EXPECT_EQ(first.substr(first.size() - body.size()), body);

  Run(L"", true);
  std::string both = Log();
  // The whole first file must be an unchanged prefix of the second, which makes first.size() the
  // offset where the separator starts.
  ASSERT_EQ(both.substr(0, first.size()), first);
  const std::string separator = "\r\n\r\n" + std::string(46, '*') + "\r\n";
  ASSERT_EQ(both.substr(first.size(), separator.size()), separator);
  // The search begins after the separator; from the file's start it would find the first run's
  // date again.
  EXPECT_EQ(HeaderWithoutDate(both, first.size() + separator.size()), header);
  EXPECT_EQ(both.substr(both.size() - body.size()), body);
  // The mark belongs to the start of the file, so an appended section must not bring a second one.
  EXPECT_EQ(both.find("\xEF\xBB\xBF", 3), std::string::npos);
}

TEST_F(InstallLogTest, HeaderLinesAppearOnlyWithTheirData) {
  ProductFlags = 0x40;  // no uninstall support: no install type
  // Versions made of blanks or a tab count as absent and give no line. The build year is 0 here,
  // which leaves out the build date as well.
  Settings.versionW = L"  ";
  OldVersionW = L"\t";
  Run(L"", true);
  EXPECT_EQ(HeaderWithoutDate(Log(), 3), "Installation log for: Tidewater Notes\r\nInstall date: <date>\r\n"
                                         "Install location: " + Utf8(folder_.Path()) +
                                             "\r\nInstaller version: 43.0\r\n" + OsLine());
}

TEST_F(InstallLogTest, AnOldCodePageLogIsConvertedOnceAndAUtf8LogIsKept) {
  ProductFlags = 0x40;
  // The byte \xe4 is a code page letter and the file has no UTF-8 mark, so it has to be converted
  // before UTF-8 text is appended.
  ASSERT_TRUE(TestFolder::Write(LogPath(), "Alte Eintr\xe4ge\r\n"));
  Run(L"");
  std::string converted = Log();
  const std::string start = "\xEF\xBB\xBF" "Alte Eintr\xc3\xa4ge\r\n\r\n\r\n" + std::string(46, '*') + "\r\n";
  EXPECT_EQ(converted.substr(0, start.size()), start);
  Run(L"");
  // A second conversion would encode the bytes \xc3\xa4 once more and garble the letter, so the
  // text from the first run must come through byte for byte.
  EXPECT_EQ(Log().substr(0, converted.size()), converted) << "a UTF-8 log is never rewritten";

  // The lone \xe4 is not valid UTF-8. That the file still stays as it is shows that the mark
  // decides, not an inspection of the content.
  const std::string utf8Log = "\xEF\xBB\xBF" "\xc3\xa4 kept \xe4\r\n";  // with its mark: left as it is
  ASSERT_TRUE(TestFolder::Write(LogPath(), utf8Log));
  Run(L"");
  EXPECT_EQ(Log().substr(0, utf8Log.size() + 4), utf8Log + "\r\n\r\n");
}

TEST_F(InstallLogTest, AFailedRunAsksReportsAndEndsWithTheSummary) {
  // Entry 12 holds the address for problem reports; a failed run queues it.
  Settings.summaryAndUrls[12] = "http://127.0.0.1/problem";
  Observed().answerYes = true;
  Run(L"Could not install a.dll\r\n");
  std::string log = Log();
  const std::string end = "Copied readme.txt\r\n\r\n*** FAILURE SUMMARY ***\r\nCould not install a.dll\r\n";
  // Stops the test if the log is too short, since the subtraction in the next check is unsigned
  // and would wrap around.
  ASSERT_GT(log.size(), end.size());
  EXPECT_EQ(log.substr(log.size() - end.size()), end);
  ASSERT_EQ(Observed().dialogs.size(), 1u);
  EXPECT_EQ(Observed().dialogs[0], ClosingDialog::kViewLogQuestion);
  EXPECT_EQ(Observed().texts[0], L"100% done with problems. See " + LogPath() + L"?|Problems");
  // The viewer starts because the question was answered with yes.
  EXPECT_EQ(Observed().viewerCalls, 1);
  EXPECT_EQ(Observed().reports, std::vector<std::string>{"http://127.0.0.1/problem"});
}

TEST_F(InstallLogTest, TheCrashFormShowsNothingAndCountsAsNew) {
  ProductFlags = 0x4;
  Settings.summaryAndUrls[12] = "http://127.0.0.1/problem";
  // The two false arguments stand for no earlier installation, hence "Install type: New", and for
  // a run that may not show windows.
  Run(L"Could not install a.dll\r\n\r\n\r\nINSTALLER CRASHED!\r\nreport", false, false);
  std::string log = Log();
  EXPECT_NE(log.find("Install type: New\r\n"), std::string::npos);
  EXPECT_NE(log.find("*** FAILURE SUMMARY ***\r\nCould not install a.dll\r\n\r\n\r\nINSTALLER CRASHED!\r\nreport"),
            std::string::npos);
  EXPECT_TRUE(Observed().dialogs.empty());
  EXPECT_EQ(Observed().viewerCalls, 0);
  EXPECT_EQ(Observed().reports.size(), 1u) << "the report is queued without a window too";
}

TEST_F(InstallLogTest, TheClosingDialogFollowsTheModeAndTheOffers) {
  struct Row {
    const wchar_t* failure;
    bool interactive, automatic;
    uint64_t flags;
    const char* offer;
    std::vector<ClosingDialog> expected;
  };
  const uint64_t offerLog = uint64_t(0x2000000) << 32;
  // A failure asks its question only in an interactive run that is not automatic. A success shows
  // the summary page if there is a program or a log to offer, otherwise the completion box; 0x4000
  // forces the box and 0x400000 suppresses both. The row without 0x40 expects the box although
  // earlier rows left an Install.log in the folder, so the offer does not depend on a file merely
  // being there.
  const Row rows[] = {
      {L"x", true, false, 0, "", {ClosingDialog::kViewLogQuestion}},
      {L"x", true, true, 0, "", {}},
      {L"x", false, false, 0, "", {}},
      {L"", true, false, 0, "", {ClosingDialog::kCompletionBox}},
      {L"", true, false, 0, "app.exe", {ClosingDialog::kSummaryPage}},
      {L"", true, false, 0x40 | offerLog, "", {ClosingDialog::kSummaryPage}},
      {L"", true, false, offerLog, "", {ClosingDialog::kCompletionBox}},  // no log to offer
      {L"", true, false, 0x4000, "app.exe", {ClosingDialog::kCompletionBox}},  // a reboot is needed
      {L"", true, false, 0x400000, "app.exe", {}},
      {L"", true, true, 0, "app.exe", {}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // This also sets the answer back to no, which is why the viewer count stays 0 in each row.
    Observed() = Observations();
    // Set afresh for each row because finishing a run can clear the flag that offers the log.
    ProductFlags = rows[i].flags;
    AutomaticMode = rows[i].automatic;
    Settings.summaryAndUrls[0] = rows[i].offer;
    Run(rows[i].failure, false, rows[i].interactive);
    EXPECT_EQ(Observed().dialogs, rows[i].expected) << "row " << i;
    EXPECT_EQ(Observed().viewerCalls, 0) << "row " << i;
  }
}

// Without its folder the log cannot be written: the viewer is not started even when asked for.
TEST_F(InstallLogTest, ALogThatCannotBeOpenedIsSkippedQuietly) {
  // SetUp made only "uninstall", so this folder does not exist.
  Settings.uninstallSubdir = L"missing";
  Settings.summaryAndUrls[12] = " \t";
  Observed().answerYes = true;
  Run(L"Could not install a.dll\r\n");
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"missing\\Install.log"));
  // The failure is still shown to the user; just the viewer is held back, although the answer was
  // yes.
  EXPECT_EQ(Observed().dialogs.size(), 1u);
  EXPECT_EQ(Observed().viewerCalls, 0);
  EXPECT_TRUE(Observed().reports.empty()) << "a blank report address queues nothing";
}

// A run that ends before its log is finished leaves no temporary file either.
TEST(InstallLogExit, ExitInstallerDeletesTheTemporaryLog) {
  // The test body runs in two processes: the parent starts a child that enters this branch and
  // ends in ExitInstaller, so the child does not reach the parent's checks below.
  if (InChildCase()) {
    wchar_t notePath[MAX_PATH] = {};
    GetEnvironmentVariableW(L"VQ_TEMPORARY_LOG_NOTE", notePath, MAX_PATH);
    AutomaticMode = true;
    if (InstallLog::Open()) {
      InstallLog::WriteCStringA("line\r\n");
      // The parent cannot know the temporary file's name, so the child leaves it in the note file,
      // whose path came through the environment.
      TestFolder::Write(notePath, Utf8(Wide(InstallLog::Stream().Path())));
    }
    ExitInstaller(1);
  }
  TestFolder folder(L"install-log-exit");
  const std::wstring note = folder / L"temporary.txt";
  SetEnvironmentVariableW(L"VQ_TEMPORARY_LOG_NOTE", note.c_str());
  ChildOutcome r = RunCaseInChild();
  SetEnvironmentVariableW(L"VQ_TEMPORARY_LOG_NOTE", nullptr);
  EXPECT_EQ(r.exitCode, 1u);
  std::string temporary = TestFolder::Read(note);
  // Without a note the last check would prove nothing, since a path that was never reported does
  // not exist either. The child writes none if its log did not open.
  ASSERT_NE(temporary, "<missing>");
  ASSERT_FALSE(temporary.empty());
  std::wstring path(MultiByteToWideChar(CP_UTF8, 0, temporary.data(), int(temporary.size()), nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, temporary.data(), int(temporary.size()), &path[0], int(path.size()));
  EXPECT_FALSE(TestFolder::Exists(path));
}

// A payload fault met after files were written still leaves Install.log with the run's lines
// and a summary that names the code.
TEST(InstallLogExit, AFatalErrorInTheInstallPhaseFinishesTheLog) {
  if (InChildCase()) {
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"VQ_INSTALL_LOG_FOLDER", folder, MAX_PATH);
    // No uninstall subfolder is set in the child, so Install.log lies directly in this folder,
    // where the parent reads it.
    InstallDirW = folder;
    SilentMode = AutomaticMode = true;
    if (InstallLog::Open()) InstallLog::WriteCStringA("Copied readme.txt\r\n");
    FatalInstallerError(FatalCode::kChunkDoesNotDecompress, false);
  }
  TestFolder folder(L"install-log-fatal");
  SetEnvironmentVariableW(L"VQ_INSTALL_LOG_FOLDER", folder.Path().c_str());
  ChildOutcome r = RunCaseInChild();
  SetEnvironmentVariableW(L"VQ_INSTALL_LOG_FOLDER", nullptr);
  // Shows that the child ended through the fatal error handler, once, and not in some other way.
  EXPECT_EQ(r.handlerCalls, 1);
  std::string log = TestFolder::Read(folder / L"Install.log");
  EXPECT_NE(log.find("Copied readme.txt\r\n\r\n*** FAILURE SUMMARY ***\r\nThis installation program is corrupt."),
            std::string::npos);
  EXPECT_NE(log.find("Error code: 60"), std::string::npos);
}

// The other ends of the fatal path after files were written, through the installer's own
// handler: an archive that cannot be read, and memory exhausted (the core's report). Each
// leaves Install.log with the run's lines and the text of its end.
TEST(InstallLogExit, EveryFatalEndInTheInstallPhaseFinishesTheLog) {
  const char* const ends[] = {"Error code 2: failed to read archive data\r\nsize=10 pos=20", "Out Of Memory."};
  if (InChildCase()) {
    wchar_t folder[MAX_PATH] = {}, row[8] = {};
    GetEnvironmentVariableW(L"VQ_INSTALL_LOG_FOLDER", folder, MAX_PATH);
    GetEnvironmentVariableW(L"VQ_INSTALL_LOG_ROW", row, 8);
    InstallDirW = folder;
    SilentMode = AutomaticMode = true;
    // The child is started with ChildHandler::None, so the installer's own handlers are set here,
    // in the narrow and the wide form.
    SetFatalErrorHandler(FatalErrorExit);
    SetFatalErrorHandlerW(FatalErrorExitW);
    if (InstallLog::Open()) InstallLog::WriteCStringA("Copied readme.txt\r\n");
    // Row 0 ends in this call, with 10 and 20 filling the size and position of the expected text;
    // row 1 goes on to the memory report below.
    if (row[0] == L'0') FatalErrorF(kArchiveReadFailedFormat, 10, 20);
    OutOfMemoryHandler(123);
  }
  for (int i = 0; i < 2; ++i) {
    // Each row gets a new folder, so a log left by the first cannot satisfy the second.
    TestFolder folder(L"install-log-ends");
    SetEnvironmentVariableW(L"VQ_INSTALL_LOG_FOLDER", folder.Path().c_str());
    SetEnvironmentVariableW(L"VQ_INSTALL_LOG_ROW", std::to_wstring(i).c_str());
    ChildOutcome r = RunCaseInChild(ChildHandler::None);
    SetEnvironmentVariableW(L"VQ_INSTALL_LOG_FOLDER", nullptr);
    SetEnvironmentVariableW(L"VQ_INSTALL_LOG_ROW", nullptr);
    EXPECT_EQ(r.exitCode, 1u) << i;
    std::string log = TestFolder::Read(folder / L"Install.log");
    EXPECT_NE(log.find(std::string("Copied readme.txt\r\n\r\n*** FAILURE SUMMARY ***\r\n") + ends[i]), std::string::npos)
        << i << log;
  }
}

}  // namespace
