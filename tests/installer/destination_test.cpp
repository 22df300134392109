// The phases from the destination to the data phase, run on a prepared run state: the three
// sources of the install folder, the folder checks, the start-menu folder with its grant, the
// log's first lines, the uninstall-data and shared folders, and the required space.
#include "installer/destination.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "installer/command_line_atoms.h"
#include "installer/folder_checks.h"
#include "installer/install_log.h"
#include "installer/message_texts.h"
#include "installer/required_space.h"
#include "installer/run_folders.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "installer/variables.h"
#include "system/directories.h"
#include "system/shell_folders.h"
#include "tests/system/registry_sandbox.h"
#include "tests/system/test_folder.h"

namespace {

// The count comes from the String itself, so a null character inside the text would still take
// part in the comparison.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// The last part must equal the uninstallKeyName that SetUp stores; if only one of them changes,
// the values written by WriteUninstallValues lie in a key that is not the product's.
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tidewater Notes";

// Each text names its id, with the conversions the message takes.
void FillTexts() {
  // Ids 0 to 119 get a text; the highest one a test expects is 113, the status text after
  // PrepareDataFolders.
  Settings.texts.Reset(1, 120);
  // The text is the id itself, so an expected string such as "M14" tells which message was chosen,
  // whatever the real wording is.
  for (int id = 0; id < 120; ++id) *Settings.texts.At(id, 0) = String::FromFormatW(L"M%d", id);
  // Messages that carry a value need a conversion for it, or the value would be lost from the
  // result: id 16 with the drive letter Q becomes "M16 Q".
  const struct {
    int id;
    const wchar_t* text;
  } formats[] = {{16, L"M16 %c"}, {18, L"M18 %s"},  {19, L"M19 %s %c %s"}, {22, L"M22 %s"},
                 {23, L"M23 %s"}, {73, L"M73 %s"},  {96, L"M96 %c"},       {106, L"M106 %s"}};
  // Runs after the loop that numbers every id, since that loop would overwrite these formats.
  for (const auto& format : formats) *Settings.texts.At(format.id, 0) = format.text;
}

// The run state is global to the process, so it is cleared both before and after each test of the
// fixture: a test neither inherits settings nor leaves them behind. The text table is emptied too,
// which is why FillTexts has to follow this call.
void ResetRunState() {
  Settings.productName = Settings.version = Settings.defaultInstallFolder = Settings.uninstallKeyName =
      Settings.mustUninstallThreshold = Settings.oldVersionThreshold = Settings.startMenuFolder =
          Settings.uninstallSubdir = Settings.sharedFolderName = Settings.portableSubpath = String();
  Settings.sharedFolderBase = 0;
  Settings.extraSpace = 0;
  Settings.texts.Reset(0, 0);
  InstallDirW = InstallDirA = ExistingLocationW = OldStartMenuFolder = OldVersionA = OldVersionW = String();
  StartMenuFolder = UninstallDataDirW = UninstallDataDirA = SharedDirW = String();
  AutomaticMode = SilentMode = ExistingInstallation = RemovableInstallDrive = false;
  ProductFlags = 0;
  ProductFlags2 = 0;
  InstallType = kInstallTypeUnset;
  // No sum of sizes gives -1, so a test that later reads a real figure knows that the step
  // computed it.
  RequiredSpace = -1;
  // These hooks outlive the test that set them; fake drives left installed, for example, would go
  // on answering in the next test.
  SetDriveQueries(nullptr);
  SetElevationQuery(nullptr);
  SetDestinationQuestion(nullptr);
  SetFolderGrant(nullptr);
  // The grants depend on which folders the run made itself, so a folder of an earlier test must
  // not count as one of this run's.
  ForgetRunFolders();
}

// The folders the grant was asked for; Wine keeps no file DACLs, so the grant itself only
// notes its folder and answers success.
std::vector<std::wstring> granted;
// The 0 it returns is what ends the log line with "OK". The list is not cleared by ResetRunState,
// so each test that installs this function clears it first.
DWORD NoteGrant(const wchar_t* path) {
  granted.push_back(path);
  return 0;
}

// An automatic run of "Tidewater Notes" 2.5 with its texts, a folder of its own on C:, and
// HKLM and HKCU redirected into a registry sandbox.
class Destination : public ::testing::Test {
protected:
  // The reset comes first because it empties the text table that FillTexts then fills. Tests that
  // need another mode, version or flag change it after this point.
  void SetUp() override {
    ResetRunState();
    FillTexts();
    Settings.productName = L"Tidewater Notes";
    Settings.uninstallKeyName = L"Tidewater Notes";
    Settings.version = "2.5";
    AutomaticMode = true;
    // One test makes its own folder the current directory; TearDown goes back to this one.
    GetCurrentDirectoryW(MAX_PATH, savedCurrent_);
  }
  void TearDown() override {
    // Done here, while folder_ still exists: Windows does not remove a directory that is the
    // current one of a process.
    SetCurrentDirectoryW(savedCurrent_);
    // Covers the tests that leave their log open at the end, and those that an ASSERT cuts short.
    DeleteTempLog();
    ResetRunState();
  }

  // The product's Uninstall key in the redirected HKLM with the given text values.
  void WriteUninstallValues(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values) {
    // A failed ASSERT in a helper returns from the helper only, so the test would go on without
    // the values.
    HKEY key = sandbox_.Create(kUninstallKey);
    ASSERT_NE(key, nullptr);
    for (const auto& value : values) {
      // The size is in bytes and includes the terminator: " 3.0 " has 5 characters and is stored
      // as (5 + 1) * 2 = 12 bytes.
      RegSetValueExW(key, value.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.second),
                     DWORD((wcslen(value.second) + 1) * 2));
    }
    RegCloseKey(key);
  }

  // An existing installation as the reading of the Uninstall key leaves it.
  void SetExistingInstallation(const wchar_t* oldVersion) {
    // Added to the flags rather than assigned, so a test may set its own bits before this call or
    // add them after it. A test that assigns ProductFlags afterwards drops this bit again.
    ProductFlags |= 0x4;
    ExistingInstallation = true;
    ExistingLocationW = (folder_ / L"installed").c_str();
    // Made with the plain Windows call and not as a run folder, so the grant code sees a folder
    // that was there before the installation. Calls repeated in a loop find it present, and the
    // failure is ignored.
    CreateDirectoryW(ExistingLocationW.TextW(), nullptr);
    // The old version is kept in a narrow and a wide form, and both have to be set to agree.
    OldVersionA.SetNarrowedW(oldVersion);
    OldVersionW = oldVersion;
  }

  // HKLM redirected into the sandbox, for the tests that read the Uninstall key: the shell's
  // own folder look-ups read HKLM too, so the others keep the real one.
  bool OverrideMachine() {
    // Needed before DecideDestination wherever a test wants its Uninstall values read: from here
    // on HKLM leads to the sandbox key under which WriteUninstallValues creates them.
    machine_.reset(new RootOverride(HKEY_LOCAL_MACHINE, sandbox_.Key()));
    return machine_->Ok();
  }

  TestFolder folder_{L"destination"};
  RegistrySandbox sandbox_;
  // Declared after sandbox_ and therefore destroyed before it, so HKLM is no longer redirected
  // when the key it points to goes away.
  std::unique_ptr<RootOverride> machine_;
  wchar_t savedCurrent_[MAX_PATH] = {};
};

// Of the four values asked for, "Absent" is never written and "Empty" is written without text.
// Both give the same refusal, while a folder that does not exist has a text of its own.
TEST_F(Destination, ARegistryValueNamesTheFolder) {
  HKEY key = sandbox_.Create(L"Paths");
  ASSERT_NE(key, nullptr);
  const std::wstring present = folder_.Path();
  const std::wstring missing = folder_ / L"gone";
  RegSetValueExW(key, L"Present", 0, REG_SZ, reinterpret_cast<const BYTE*>(present.c_str()),
                 DWORD((present.size() + 1) * 2));
  RegSetValueExW(key, L"Missing", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                 DWORD((missing.size() + 1) * 2));
  // Two bytes are the terminator alone: the value exists and its text is empty, a different case
  // from a value that is missing.
  RegSetValueExW(key, L"Empty", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), 2);
  RegCloseKey(key);
  const std::wstring base = L"HKCU\\" + sandbox_.Below(L"Paths\\");
  struct Row {
    std::wstring value;
    StepEnd::Kind kind;
    std::wstring expected;  // the folder, or the refusal's text
  };
  const Row rows[] = {
      {L"Present", StepEnd::kGoOn, present},
      {L"Empty", StepEnd::kRefuse, L"Failed to obtain installation path from \"" + base + L"Empty\""},
      {L"Absent", StepEnd::kRefuse, L"Failed to obtain installation path from \"" + base + L"Absent\""},
      {L"Missing", StepEnd::kRefuse,
       L"Installation path \"" + missing + L"\" obtained from \"" + base + L"Missing\" does not exist."},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Settings.defaultInstallFolder = (base + rows[i].value).c_str();
    // Set again for each row, since a row that goes on replaces it with the folder from the
    // registry.
    InstallDirW = L"C:\\from-the-command-line";  // /d: is overridden
    StepEnd end = DecideDestination();
    ASSERT_EQ(end.kind, rows[i].kind) << "row " << i;
    // One column serves both outcomes: the folder when the step goes on, the message when it
    // refuses.
    EXPECT_EQ(end.kind == StepEnd::kGoOn ? Wide(InstallDirW) : Wide(end.text), rows[i].expected) << "row " << i;
  }
  EXPECT_FALSE(TestFolder::Exists(L"C:\\from-the-command-line"));
}

TEST_F(Destination, AnExistingInstallationOverridesTheCommandLineFolder) {
  SetExistingInstallation(L"2.0");
  String complaint;
  // The folder is read from the command line before the decision, in the order of a real run, so
  // the test shows that the later step overrides it.
  ASSERT_TRUE(ReadCommandLineAtoms(String((L"/d:\"" + (folder_ / L"elsewhere") + L"\"").c_str()), complaint));
  StepEnd end = DecideDestination();
  ASSERT_EQ(end.kind, StepEnd::kGoOn);
  const std::wstring installed = folder_ / L"installed";
  EXPECT_EQ(Wide(InstallDirW), installed);
  // Widening by iterators is exact for ASCII only, which is enough for the path of the test
  // folder.
  EXPECT_EQ(std::string(InstallDirA.TextA()), std::string(installed.begin(), installed.end()));
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"elsewhere"));
}

// With the flag set, 2.4.9 against 2.5 is an upgrade, 3.0 a downgrade and 2.5 the same version. An
// empty old version or a blank new one leaves nothing to compare, and the type falls back to the
// plain existing installation, as it does without the flag.
TEST_F(Destination, InstallTypesCompareTheVersionsOnlyWhenAsked) {
  struct Row {
    bool compare;
    const wchar_t* oldVersion;
    const char* newVersion;
    int expected;
  };
  const Row rows[] = {
      {true, L"2.5", "2.5", kInstallTypeSame},      {true, L"3.0", "2.5", kInstallTypeDowngrade},
      {true, L"2.4.9", "2.5", kInstallTypeUpgrade}, {true, L"", "2.5", kInstallTypeExisting},
      {true, L"2.0", " ", kInstallTypeExisting},    {false, L"2.5", "2.5", kInstallTypeExisting},
      {false, L"3.0", "2.5", kInstallTypeExisting},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The assignment clears what the row before left; SetExistingInstallation then adds its own
    // bit. The comparison is asked for by 0x10 in the upper 32 bits of ProductFlags.
    ProductFlags = rows[i].compare ? uint64_t{0x10} << 32 : 0;
    SetExistingInstallation(rows[i].oldVersion);
    Settings.version = rows[i].newVersion;
    // Back to unset, so that a type left by the row before cannot pass for this row's result.
    InstallType = kInstallTypeUnset;
    ASSERT_EQ(DecideDestination().kind, StepEnd::kGoOn) << "row " << i;
    EXPECT_EQ(InstallType, rows[i].expected) << "row " << i;
  }
}

// What the questions about an existing installation were asked, and the answer they get.
struct Asked {
  std::wstring text;
  int caption = 0;
  QuestionButtons buttons = QuestionButtons::kYesNo;
};
// Neither this list nor the answer belongs to the fixture's reset, so a test clears the one and
// sets the other before it calls the step.
std::vector<Asked> Questions;
bool TheAnswer = true;
bool RecordQuestion(const String& text, int caption, QuestionButtons buttons) {
  Questions.push_back({Wide(text), caption, buttons});
  return TheAnswer;
}

// Answering no ends the run with kAbort. The question joins message 5, the installed folder and
// message 7. The second half sets a flag that drops the question and expects the step to go on
// with nothing asked.
TEST_F(Destination, OutsideAutomaticModeTheExistingInstallationIsConfirmed) {
  SetDestinationQuestion(RecordQuestion);
  Questions.clear();
  AutomaticMode = false;
  SetExistingInstallation(L"2.0");
  ProductFlags |= uint64_t{0x10} << 32;
  TheAnswer = false;
  EXPECT_EQ(DecideDestination().kind, StepEnd::kAbort);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].text, L"M5\r\n" + (folder_ / L"installed") + L"\r\n\r\nM7");
  EXPECT_EQ(Questions[0].caption, 2);
  EXPECT_EQ(Questions[0].buttons, QuestionButtons::kYesNo);

  ProductFlags |= 0x10000000;  // no question about the existing installation
  TheAnswer = true;
  Questions.clear();
  EXPECT_EQ(DecideDestination().kind, StepEnd::kGoOn);
  EXPECT_TRUE(Questions.empty());
}

// Automatic mode is still on here, so this question is asked even then. The installed version is
// 2.0: it is below 3.0 and asked about, but not below 2.0 or 1.5. An empty threshold asks as well.
// A refusal gives kQuit, where the confirmation of an existing installation gives kAbort.
TEST_F(Destination, AnOlderInstalledVersionIsAskedAboutBelowItsThreshold) {
  SetDestinationQuestion(RecordQuestion);
  SetExistingInstallation(L"2.0");
  ProductFlags |= uint64_t{0x1000} << 32;
  struct Row {
    const char* threshold;
    bool asked;
  } rows[] = {{"", true}, {"3.0", true}, {"2.0", false}, {"1.5", false}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    Settings.oldVersionThreshold = rows[i].threshold;
    Questions.clear();
    TheAnswer = false;
    EXPECT_EQ(DecideDestination().kind, rows[i].asked ? StepEnd::kQuit : StepEnd::kGoOn) << "row " << i;
    ASSERT_EQ(Questions.size(), rows[i].asked ? 1u : 0u) << "row " << i;
    if (rows[i].asked) {
      EXPECT_EQ(Questions[0].text, L"M72") << "row " << i;
      EXPECT_EQ(Questions[0].caption, 20) << "row " << i;
      EXPECT_EQ(Questions[0].buttons, QuestionButtons::kOkCancel) << "row " << i;
    }
  }
  // The same case as the first row, now answered with yes: the question no longer stops the run.
  TheAnswer = true;
  Settings.oldVersionThreshold = String();
  EXPECT_EQ(DecideDestination().kind, StepEnd::kGoOn);
}

// What is compared with the limit is the version being installed: 2.5 lies below 3.0 and is
// refused, while 3.0 meets the limit and goes on although 3.1 is installed. The blanks around the
// registry value are gone from the message.
TEST_F(Destination, TheDowngradeLimitRefusesOlderVersionsEvenWhenAutomatic) {
  ASSERT_TRUE(OverrideMachine());
  WriteUninstallValues({{L"NoDowngradeBelow", L" 3.0 "}});
  SetExistingInstallation(L"3.1");
  StepEnd end = DecideDestination();
  ASSERT_EQ(end.kind, StepEnd::kRefuse);
  EXPECT_EQ(Wide(end.text), L"M106 3.0");
  Settings.version = "3.0";
  EXPECT_EQ(DecideDestination().kind, StepEnd::kGoOn);
}

// Three outcomes for an installed 1.0: without an UninstallString there is nothing to run and the
// step refuses; with one, the step quits after the page; with a threshold of 1.0 the version is
// not below it and the run goes on.
TEST_F(Destination, AVersionThatMustGoFirstNeedsItsUninstaller) {
  ASSERT_TRUE(OverrideMachine());
  SetExistingInstallation(L"1.0");
  ProductFlags |= 0x1;
  StepEnd end = DecideDestination();
  ASSERT_EQ(end.kind, StepEnd::kRefuse);
  EXPECT_EQ(Wide(end.text), L"M9");
  EXPECT_FALSE(AutomaticMode);  // the page that follows is asked of the user even in automatic mode

  WriteUninstallValues({{L"UninstallString", L"C:\\x\\uninstall.exe"}});
  // The page (whose template this test lacks) ends the run whatever it answered.
  EXPECT_EQ(DecideDestination().kind, StepEnd::kQuit);
  Settings.mustUninstallThreshold = "1.0";  // only versions below the threshold
  // The first call switched automatic mode off, so it has to be set again for this one.
  AutomaticMode = true;
  EXPECT_EQ(DecideDestination().kind, StepEnd::kGoOn);
}

TEST_F(Destination, TheCommandLineFolderIsMadeWholeAndChecked) {
  // The relative rows are resolved against the current directory, which therefore has to be the
  // test's folder.
  SetCurrentDirectoryW(folder_.Path().c_str());
  const std::wstring programFiles = Wide(GetProgramFilesDir(kBitness32));
  const std::wstring desktop = Wide(GetDesktopDir());
  struct Row {
    std::wstring atom;
    StepEnd::Kind kind;
    std::wstring expected;  // the install folder, or the refusal's text
  };
  const Row rows[] = {
      {L"/d:relative", StepEnd::kGoOn, folder_ / L"relative"},
      {L"/d:\"" + (folder_ / L"quoted") + L"\\\"", StepEnd::kGoOn, folder_ / L"quoted"},
      {L"/d:\"..\\" + folder_.Path().substr(3) + L"\\up\"", StepEnd::kGoOn, folder_ / L"up"},
      {L"/d:\"C:\\\"", StepEnd::kRefuse, L"M17"},
      {L"/d:C:", StepEnd::kRefuse, L"M17"},
      {L"/d:\"" + programFiles + L"\"", StepEnd::kRefuse, L"M18 " + programFiles},
      {L"/d:\"" + desktop + L"\\\"", StepEnd::kRefuse, L"M14\r\n\r\n" + desktop},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Cleared so that the folder of the row before cannot stand in when an atom is not taken.
    InstallDirW = String();
    String complaint;
    ASSERT_TRUE(ReadCommandLineAtoms(String(rows[i].atom.c_str()), complaint)) << "row " << i;
    StepEnd end = DecideDestination();
    ASSERT_EQ(end.kind, rows[i].kind) << "row " << i << ": " << Wide(end.text).size();
    if (end.kind == StepEnd::kGoOn) {
      EXPECT_EQ(Wide(InstallDirW), rows[i].expected) << "row " << i;
      EXPECT_TRUE(DirectoryExistsW(InstallDirW.TextW())) << "row " << i;
    } else {
      EXPECT_EQ(Wide(end.text), rows[i].expected) << "row " << i;
    }
  }
  // A folder that cannot be made ends the run here rather than failing every file later.
  ASSERT_TRUE(TestFolder::Write(folder_ / L"file", "x"));
  // The parent is a file, so no folder can be created below it.
  InstallDirW = (folder_ / L"file\\sub").c_str();
  StepEnd end = DecideDestination();
  ASSERT_EQ(end.kind, StepEnd::kRefuse);
  // A search from position 0 that must return 0 is a test for the beginning; the text that follows
  // the folder is left unchecked.
  EXPECT_EQ(Wide(end.text).rfind(L"M25\r\n" + (folder_ / L"file\\sub") + L"\r\n\r\n", 0), 0u);
}

// Declared ahead because tests above their definitions already use them.
std::string LogBytes();
std::string Narrow(const std::wstring& ascii);

// Each form would land somewhere else than it says, or on a folder of the system's; the
// checks compare the full form, so a step through ".." reaches what it names.
TEST_F(Destination, CommandLineFormsAreRefusedEvenWhenAutomatic) {
  const std::wstring programFiles = Wide(GetProgramFilesDir(kBitness32));
  const std::wstring desktop = Wide(GetDesktopDir());
  struct Row {
    std::wstring folder;
    std::wstring text;  // the refusal's text
  };
  // The message repeats the folder as the step saw it; the rows show where that is the typed form
  // and where the resolved one.
  auto invalid = [](const std::wstring& folder) { return L"M14\r\n\r\n" + folder; };
  // Windows drops trailing dots and blanks, so "a." would land in "a". A device name counts with
  // an extension or as a parent folder too, as in "nul.txt" and "COM1\b". In the row that ends in
  // Program Files, C:\x\..\.. stops at the root, so the full form is Program Files itself and the
  // message is 18, not 14. The last row loses its closing backslash before it is reported.
  const Row rows[] = {
      {L"C:\\x\\..", invalid(L"C:\\x\\..")},
      {L"C:\\.", invalid(L"C:\\.")},
      {programFiles + L"\\.", invalid(programFiles + L"\\.")},
      {desktop + L"\\.", invalid(desktop + L"\\.")},
      {folder_ / L"a.", invalid(folder_ / L"a.")},
      {folder_ / L"a \\b", invalid(folder_ / L"a \\b")},
      {folder_ / L"...", invalid(folder_ / L"...")},
      {folder_ / L". .", invalid(folder_ / L". .")},
      {folder_ / L"a.\\b", invalid(folder_ / L"a.\\b")},
      {folder_ / L"nul.txt", invalid(folder_ / L"nul.txt")},
      {folder_ / L"COM1\\b", invalid(folder_ / L"COM1\\b")},
      {folder_ / L"a*b", invalid(folder_ / L"a*b")},
      {L"\\\\?\\C:\\x", invalid(L"\\\\?\\C:\\x")},
      {L"\\\\.\\C:\\x", invalid(L"\\\\.\\C:\\x")},
      {L"C:\\x\\..\\..\\" + programFiles.substr(3), L"M18 " + programFiles},
      {L"C:\\x\\..\\" + desktop.substr(3), invalid(desktop)},
      {folder_ / L"..\\", invalid(folder_ / L"..")},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Assigned directly, so these rows test the folder checks without the parsing of the command
    // line.
    InstallDirW = rows[i].folder.c_str();
    StepEnd end = DecideDestination();
    ASSERT_EQ(end.kind, StepEnd::kRefuse) << "row " << i << ": " << Wide(InstallDirW);
    EXPECT_EQ(Wide(end.text), rows[i].text) << "row " << i;
  }
  // Asked by name, a device always exists: only the folder's listing shows that nothing was made.
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder_ / L"*").c_str(), &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    std::wstring name = entry.cFileName;
    EXPECT_TRUE(name == L"." || name == L"..") << name;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  // Several rows pass through C:\x; a check that created folders before it refused would leave it
  // behind.
  EXPECT_FALSE(TestFolder::Exists(L"C:\\x"));
}

// A value under HKCU is any user's to write, and an Uninstall key's location names the
// folder the uninstaller will empty: both meet the checks of /d:.
TEST_F(Destination, FoldersFromTheRegistryMeetTheChecksOfTheCommandLine) {
  const std::wstring programFiles = Wide(GetProgramFilesDir(kBitness32));
  HKEY key = sandbox_.Create(L"Paths");
  ASSERT_NE(key, nullptr);
  // A drive root, a system folder with a closing "\." and a path that climbs back to the root,
  // each read through the same registry value.
  for (const std::wstring& value : {std::wstring(L"C:\\"), programFiles + L"\\.", std::wstring(L"C:\\windows\\..")}) {
    RegSetValueExW(key, L"Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * 2));
    Settings.defaultInstallFolder = (L"HKCU\\" + sandbox_.Below(L"Paths\\Folder")).c_str();
    StepEnd end = DecideDestination();
    EXPECT_EQ(end.kind, StepEnd::kRefuse) << Wide(String(value.c_str()));
    EXPECT_NE(Wide(InstallDirW), value);
  }
  RegCloseKey(key);

  // The second half is about the installed location, so the setting that points to the registry
  // value is taken away.
  Settings.defaultInstallFolder = String();
  const struct {
    std::wstring location;
    std::wstring text;
  } rows[] = {{L"C:\\", L"M17"},
              {programFiles, L"M18 " + programFiles},
              {L"C:\\windows\\..", L"M14\r\n\r\nC:\\windows\\.."}};
  for (const auto& row : rows) {
    // This call also fills ExistingLocationW, so the row's location has to be stored after it.
    SetExistingInstallation(L"2.0");
    ExistingLocationW = row.location.c_str();
    InstallDirW = String();
    StepEnd end = DecideDestination();
    ASSERT_EQ(end.kind, StepEnd::kRefuse) << Wide(ExistingLocationW);
    EXPECT_EQ(Wide(end.text), row.text);
    // A refused location must not remain as the install folder, where a later step could pick it
    // up.
    EXPECT_EQ(InstallDirW.LengthW(), 0);
  }
}

// The grant goes only to a folder the run made; the install folder of an existing
// installation, and a shared folder that would climb out of its base, get none.
TEST_F(Destination, TheGrantsReachOnlyFoldersTheRunMade) {
  granted.clear();
  SetFolderGrant(NoteGrant);
  // The upper half holds two separate grant bits. The start-menu tests use 0x40000 alone; here and
  // in the portable case 0x40000000 is set beside it.
  ProductFlags = 0x4 | (uint64_t{0x40000 | 0x40000000} << 32);
  // Two levels are missing and both are made, but the expected list holds the last one only.
  InstallDirW = (folder_ / L"made\\here").c_str();
  ASSERT_EQ(DecideDestination().kind, StepEnd::kGoOn);
  // The name climbs out of the base folder. The step drops the shared folder, leaves SharedDirW
  // empty and still goes on.
  Settings.sharedFolderName = L"..\\..\\..\\users\\Public";
  Settings.sharedFolderBase = 1;
  // The grant writes its result to the log, so the log has to be open before PrepareDataFolders.
  ASSERT_TRUE(InstallLog::Open());
  ASSERT_EQ(PrepareDataFolders().kind, StepEnd::kGoOn);
  EXPECT_EQ(SharedDirW.LengthW(), 0);
  EXPECT_EQ(granted, std::vector<std::wstring>{folder_ / L"made\\here"});
  EXPECT_EQ(LogBytes(), "Granting rights to directory \"" + Narrow(folder_ / L"made\\here") + "\"...OK\r\n");
  // Starts the second half with an empty log, since LogBytes returns everything written since the
  // log was opened.
  DeleteTempLog();

  granted.clear();
  SetExistingInstallation(L"2.0");
  ASSERT_EQ(DecideDestination().kind, StepEnd::kGoOn);
  Settings.sharedFolderName = String();
  ASSERT_TRUE(InstallLog::Open());
  ASSERT_EQ(PrepareDataFolders().kind, StepEnd::kGoOn);
  EXPECT_TRUE(granted.empty());
  EXPECT_EQ(LogBytes(), "Not granting rights to directory \"" + Narrow(folder_ / L"installed") +
                            "\": it existed before the installation.\r\n");
}

// Runs only in the test that first makes, from the host, a link to a folder
// (tests/installer/CMakeLists.txt): Wine reports it as a reparse point and makes none itself.
class DestinationLinks : public Destination {};

TEST_F(DestinationLinks, AnInstallFolderBehindALinkIsRefused) {
  char marker[8] = "";
  if (GetEnvironmentVariableA("VQ_DESTINATION_LINKS", marker, sizeof(marker)) == 0)
    GTEST_SKIP() << "runs with VQ_DESTINATION_LINKS";
  const std::wstring link = L"C:\\vq-destination-links\\link";
  const std::wstring target = L"C:\\vq-destination-links\\target";
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  // The link itself and a new folder below it are both refused, and the message names the path as
  // given, not the link's target.
  for (const std::wstring& folder : {link, link + L"\\new"}) {
    InstallDirW = folder.c_str();
    StepEnd end = DecideDestination();
    ASSERT_EQ(end.kind, StepEnd::kRefuse) << Narrow(folder);
    EXPECT_EQ(Wide(end.text), L"M73 " + folder);
  }
  // A folder created through the link would appear in the target, so that is where to look for it.
  EXPECT_FALSE(TestFolder::Exists(target + L"\\new"));

  SetExistingInstallation(L"2.0");
  ExistingLocationW = link.c_str();
  StepEnd end = DecideDestination();
  ASSERT_EQ(end.kind, StepEnd::kRefuse);
  EXPECT_EQ(Wide(end.text), L"M73 " + link);

  granted.clear();
  SetFolderGrant(NoteGrant);
  ProductFlags = uint64_t{0x40000} << 32;
  ASSERT_TRUE(InstallLog::Open());
  // Called directly, because DecideDestination refuses the link and would never get as far as a
  // grant.
  GrantDirectoryRights(String(link.c_str()));
  EXPECT_TRUE(granted.empty());
  EXPECT_EQ(LogBytes(),
            "Not granting rights to directory \"" + Narrow(link) + "\": it existed before the installation.\r\n");
}

// An absolute default is used as it stands once its variables are expanded; a bare name is placed
// below the programs folder.
TEST_F(Destination, WithoutACommandLineFolderTheDefaultLiesInProgramFiles) {
  Settings.defaultInstallFolder = (folder_ / L"%ProductName%").c_str();
  ASSERT_EQ(DecideDestination().kind, StepEnd::kGoOn);
  EXPECT_EQ(Wide(InstallDirW), folder_ / L"Tidewater Notes");
  EXPECT_TRUE(DirectoryExistsW(InstallDirW.TextW()));

  String programs(L"%ProgramsDir%");
  ExpandVariables(programs);
  // Cleared because the first half left its folder here, and a folder already set takes precedence
  // over the default.
  InstallDirW = String();
  Settings.defaultInstallFolder = L"Tidewater Notes";
  SetDriveQueries(nullptr);
  EXPECT_EQ(DecideDestination().kind, StepEnd::kGoOn);
  EXPECT_EQ(Wide(InstallDirW), Wide(programs) + L"\\Tidewater Notes");
  // This folder lies in the real programs folder, outside folder_, so the test removes it itself.
  RemoveDirectoryW(InstallDirW.TextW());
}

// Drive facts of a prefix that has only fixed drives: the letters R (removable), N
// (network), O (read-only) and S (small) exist besides C.
bool FakeDriveExists(wchar_t letter) { return letter == L'C' || wcschr(L"RNOS", letter) != nullptr; }
// O and S count as fixed drives here; what sets them apart comes from FakeReadOnly and
// FakeFreeSpace.
uint32_t FakeDriveType(const char* drive) {
  switch (drive[0]) {
    case 'R': return kDrivePresent | kDriveRemovable;
    case 'N': return kDrivePresent | kDriveRemote;
    default: return kDrivePresent | kDriveFixed;
  }
}
bool FakeReadOnly(const char* drive) { return drive[0] == 'O'; }
// S has 1000 bytes, little enough to fail a small request; the other drives have 2 to the power of
// 40 bytes, so space never decides a row there.
int64_t FakeFreeSpace(const char* drive) { return drive[0] == 'S' ? 1000 : int64_t{1} << 40; }
// Filled by position, so the order must follow the members of DriveQueries.
const DriveQueries kFakeDrives = {FakeDriveExists, FakeDriveType, FakeReadOnly, FakeFreeSpace};

struct Answers {
  bool yes = true;
  int asked = 0;
  std::wstring last;
};
// The context pointer must be an Answers object. Counting the calls lets a test also show that no
// question was asked.
bool Answer(const String& text, int, void* context) {
  Answers& answers = *static_cast<Answers*>(context);
  ++answers.asked;
  answers.last = Wide(text);
  return answers.yes;
}

// Each row gives a folder, the three flag words and the id of the message expected, with 0 for an
// accepted folder. A row with an empty text checks the id alone. The network and removable drives
// are refused only because their rows set a flag.
TEST_F(Destination, FolderChecksGiveTheFailingMessage) {
  SetDriveQueries(&kFakeDrives);
  TestFolder::Write(folder_ / L"file", "x");
  const std::wstring programFiles = Wide(GetProgramFilesDir(kBitness64));
  const std::wstring startMenuInside = Wide(GetStartMenuDir()) + L"\\Tidewater";
  struct Row {
    std::wstring folder;
    uint64_t flagsL, flagsH;
    uint32_t flagsF;
    int expected;
    std::wstring text;
  };
  const uint64_t h = 0;
  // The order matters for the name with umlauts: the refused row comes first and expects no
  // folder, the accepted one comes last and makes it.
  const Row rows[] = {
      {L"relative\\x", 0, h, 0, 14, L"M14\r\n\r\nrelative\\x"},
      {folder_ / L"dot.", 0, h, 0, 14, L""},
      {folder_ / L"blank ", 0, h, 0, 14, L""},
      {folder_ / L"a|b", 0, h, 0, 14, L""},
      {startMenuInside, 0, h, 0, 14, L""},
      {L"Q:\\Tidewater", 0, h, 0, 16, L"M16 Q"},
      {L"\\\\server\\share\\Tidewater", 0, 0x20, 0, 66, L"M66"},
      {L"N:\\Tidewater", 0, 0x20, 0, 66, L""},
      {L"C:\\", 0, h, 0, 17, L"M17"},
      {programFiles, 0, h, 0, 18, L"M18 " + programFiles},
      {L"O:\\Tidewater", 0, h, 0, 96, L"M96 O"},
      {L"R:\\Tidewater", 0, 0x800000, 0, 96, L"M96 R"},
      {folder_ / L"Gr\u00fc\u00dfe", 0, h, 0x10000, 30, L"M30"},
      {folder_ / L"file\\sub", 0, h, 0, 25, L""},
      {folder_ / L"new", 0, h, 0, 0, L""},
      {folder_ / L"Gr\u00fc\u00dfe", 0, h, 0, 0, L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    ProductFlags = rows[i].flagsL | (rows[i].flagsH << 32);
    ProductFlags2 = rows[i].flagsF;
    FolderRefusal refusal;
    // A value that no row expects, so the check must write the id itself, also the 0 of an
    // accepted folder.
    refusal.messageId = -1;
    EXPECT_EQ(CheckInstallFolder(String(rows[i].folder.c_str()), 4096, nullptr, nullptr, refusal), rows[i].expected)
        << "row " << i;
    EXPECT_EQ(refusal.messageId, rows[i].expected) << "row " << i;
    if (!rows[i].text.empty()) {
      EXPECT_EQ(Wide(refusal.text), rows[i].text) << "row " << i;
    }
    if (rows[i].expected == 25) {
      EXPECT_EQ(Wide(refusal.text).rfind(L"M25\r\n" + rows[i].folder + L"\r\n\r\n", 0), 0u) << "row " << i;
    }
    // Within the test's folder the outcome can be seen on disk: an accepted folder exists
    // afterwards, a refused one does not.
    if (rows[i].folder.rfind(folder_.Path(), 0) == 0) {
      EXPECT_EQ(DirectoryExistsW(rows[i].folder.c_str()), rows[i].expected == 0) << "row " << i;
    }
  }
  // Unrefused drives pass all the way to the folder's creation, which fails here.
  ProductFlags = ProductFlags2 = 0;
  FolderRefusal refusal;
  // Without its flag the removable drive is not refused as such; R exists only in the fake drive
  // facts, so making the folder is what fails.
  EXPECT_EQ(CheckInstallFolder(String(L"R:\\Tidewater"), 0, nullptr, nullptr, refusal), 25);
}

// A no to any of the questions returns that message's id, and nothing is created. The same folder
// answered with yes is made and gives 0.
TEST_F(Destination, TheSpaceAndConfirmationQuestionsSendThePageBack) {
  SetDriveQueries(&kFakeDrives);
  Answers answers;
  answers.yes = false;
  FolderRefusal refusal;
  // 2048 bytes are wanted and 1000 are free. The message gives both in readable units: 2048
  // becomes "2 KB", while 1000 is below 1024 and stays in bytes.
  EXPECT_EQ(CheckInstallFolder(String(L"S:\\Tidewater"), 2048, Answer, &answers, refusal), 19);
  EXPECT_EQ(answers.last, L"M19 2 KB S 1000 bytes");
  // Room enough: no question, and the folder's creation is what fails on a drive that is not there.
  EXPECT_EQ(CheckInstallFolder(String(L"S:\\Tidewater"), 1000, Answer, &answers, refusal), 25);
  // Still one question: a request for exactly the 1000 free bytes counts as enough room.
  EXPECT_EQ(answers.asked, 1);

  ProductFlags = 0x80000000u;
  const std::wstring fresh = folder_ / L"fresh";
  // With this flag a folder that is not there is confirmed by message 23 and one that is there by
  // message 22.
  EXPECT_EQ(CheckInstallFolder(String(fresh.c_str()), 0, Answer, &answers, refusal), 23);
  EXPECT_EQ(answers.last, L"M23 " + fresh);
  EXPECT_FALSE(TestFolder::Exists(fresh));
  EXPECT_EQ(CheckInstallFolder(String(folder_.Path().c_str()), 0, Answer, &answers, refusal), 22);
  answers.yes = true;
  EXPECT_EQ(CheckInstallFolder(String(fresh.c_str()), 0, Answer, &answers, refusal), 0);
  EXPECT_TRUE(DirectoryExistsW(fresh.c_str()));
}

// The old installation's folder wins over the settings, provided it passes the check of a
// start-menu name; otherwise the name from the settings is used, with "<product>" replaced by the
// product's name.
TEST_F(Destination, TheStartMenuFolderComesFromTheOldInstallationOrTheSettings) {
  Settings.startMenuFolder = L"<product> Tools";
  ASSERT_EQ(DecideStartMenuFolder().kind, StepEnd::kGoOn);
  EXPECT_EQ(Wide(StartMenuFolder), L"Tidewater Notes Tools");
  SetExistingInstallation(L"2.0");
  OldStartMenuFolder = L"Old Place";
  ASSERT_EQ(DecideStartMenuFolder().kind, StepEnd::kGoOn);
  EXPECT_EQ(Wide(StartMenuFolder), L"Old Place");
  // A registry value is outside bytes: one the settings check would refuse is not taken.
  for (const wchar_t* refused : {L"...", L"..\\..\\x", L"C:\\x", L"a.", L"nul"}) {
    OldStartMenuFolder = refused;
    ASSERT_EQ(DecideStartMenuFolder().kind, StepEnd::kGoOn);
    EXPECT_EQ(Wide(StartMenuFolder), L"Tidewater Notes Tools") << Narrow(refused);
  }
  OldStartMenuFolder = String();
  AutomaticMode = false;  // the page is wanted only outside automatic mode, with H 0x4
  // This assignment also drops the bit of the existing installation that was set above.
  ProductFlags = uint64_t{0x4} << 32;
  // A page that cannot be shown (this test lacks its template) goes on as its Next would.
  EXPECT_EQ(DecideStartMenuFolder().kind, StepEnd::kGoOn);
}

// A log that cannot be read gives a text that no test expects, so the failure shows up in the
// comparison instead of passing for an empty log.
std::string LogBytes() {
  String content;
  if (InstallLog::Stream().ReadAll(content) != kFileOk) return "<unreadable>";
  return std::string(content.TextA(), content.Length());
}
// Cuts each character to one byte, which is right for ASCII only.
std::string Narrow(const std::wstring& ascii) { return std::string(ascii.begin(), ascii.end()); }

// PrepareInstallStart opens the log itself, so this test does not open one. The first log is
// deleted before the second start, or its warning would still be there when an empty log is
// expected.
TEST_F(Destination, TheLogNotesMissingAdminRights) {
  SetElevationQuery([] { return false; });
  ASSERT_EQ(PrepareInstallStart().kind, StepEnd::kGoOn);
  ASSERT_TRUE(InstallLog::IsOpen());
  EXPECT_EQ(LogBytes(), "Warning: the installer does not have admin rights.\r\n\r\n");
  DeleteTempLog();
  SetElevationQuery([] { return true; });
  ASSERT_EQ(PrepareInstallStart().kind, StepEnd::kGoOn);
  EXPECT_EQ(LogBytes(), "");
  EXPECT_EQ(ProgressDialog, nullptr);
}

TEST_F(Destination, OnlyTheProductsOwnStartMenuFolderIsGranted) {
  SetElevationQuery([] { return true; });
  granted.clear();
  SetFolderGrant(NoteGrant);
  // The folders are made in the real Programs folder, so the process id keeps runs at the same
  // time apart.
  const std::wstring name = L"vq-destination-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring own = Wide(GetProgramsDir()) + L"\\" + name;
  const std::wstring existed = own + L"-existed";
  // Made through the run's own function, which records it as the run's; the one below is made by
  // the plain Windows call and counts as there before.
  ASSERT_TRUE(CreateRunFolderTreeW(String(own.c_str())));
  ASSERT_TRUE(CreateDirectoryW(existed.c_str(), nullptr));
  struct Row {
    std::wstring folder;
    uint64_t flagsH;
    std::string log;
  };
  // Only a plain name directly below Programs can earn a grant. The name followed by "\..\.."
  // steps back to Programs and then out of it, so it is passed over without a log line, like the
  // empty name and the full path.
  const Row rows[] = {
      {name, 0x40000, "Granting rights to directory \"" + Narrow(own) + "\"...OK\r\n"},
      {name + L"-existed", 0x40000,
       "Not granting rights to directory \"" + Narrow(existed) + "\": it existed before the installation.\r\n"},
      {name, 0, ""},
      {L"", 0x40000, ""},                        // the Programs folder itself
      {L".", 0x40000, ""},
      {L"..", 0x40000, ""},                      // the start menu, outside Programs
      {name + L"\\..\\..", 0x40000, ""},
      {Wide(GetProgramsDir()) + L"\\" + name, 0x40000, ""},  // a start-menu folder is a name, never a path
      {name + L"-missing", 0x40000, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    ProductFlags = rows[i].flagsH << 32;
    StartMenuFolder = rows[i].folder.c_str();
    ASSERT_EQ(PrepareInstallStart().kind, StepEnd::kGoOn) << "row " << i;
    EXPECT_EQ(LogBytes(), rows[i].log) << "row " << i;
    DeleteTempLog();
  }
  // Three rows lead to this folder, but only the first both names it plainly and sets the flag.
  EXPECT_EQ(granted, std::vector<std::wstring>{own});
  RemoveDirectoryW(own.c_str());
  RemoveDirectoryW(existed.c_str());
}

TEST_F(Destination, TheDataFoldersAreMadeInsideTheInstallFolder) {
  InstallDirW = folder_.Path().c_str();
  // Two levels, neither of which exists yet, so the step has to make the parent as well.
  Settings.uninstallSubdir = L"uninstall\\data";
  const std::wstring shared = L"vq-destination-shared-" + std::to_wstring(GetCurrentProcessId());
  Settings.sharedFolderName = shared.c_str();
  // Base 1 places the shared folder below the common application data folder, as the expected path
  // shows.
  Settings.sharedFolderBase = 1;
  Settings.extraSpace = 777;
  ProductFlags = 0x4;
  ASSERT_TRUE(InstallLog::Open());
  ASSERT_EQ(PrepareDataFolders().kind, StepEnd::kGoOn);
  EXPECT_EQ(Wide(UninstallDataDirW), folder_ / L"uninstall\\data");
  EXPECT_EQ(std::string(UninstallDataDirA.TextA()), Narrow(folder_ / L"uninstall\\data"));
  EXPECT_TRUE(DirectoryExistsW(UninstallDataDirW.TextW()));
  EXPECT_EQ(Wide(SharedDirW), Wide(GetCommonAppDataDir()) + L"\\" + shared);
  EXPECT_TRUE(DirectoryExistsW(SharedDirW.TextW()));
  // The shared folder lies outside folder_ and is removed as soon as it has been checked.
  RemoveDirectoryW(SharedDirW.TextW());
  EXPECT_EQ(Wide(CurrentStatusText()), L"M113");
  // No files are given in this test, so the extra space is the whole sum.
  EXPECT_EQ(RequiredSpace, 777);
  EXPECT_EQ(LogBytes(), "");
  EXPECT_EQ(ProductFlags, 0x4u);
}

TEST_F(Destination, FoldersThatCannotBeMadeAreLogged) {
  InstallDirW = folder_.Path().c_str();
  // A plain file where a parent folder is needed makes the creation fail; the shared folder is
  // blocked below in the same way.
  ASSERT_TRUE(TestFolder::Write(folder_ / L"blocked", "x"));
  Settings.uninstallSubdir = L"blocked\\data";
  const std::wstring blocked = L"vq-destination-blocked-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring blockedShared = Wide(GetCommonAppDataDir()) + L"\\" + blocked + L"\\shared";
  ASSERT_TRUE(TestFolder::Write(Wide(GetCommonAppDataDir()) + L"\\" + blocked, "x"));
  Settings.sharedFolderName = (blocked + L"\\shared").c_str();
  Settings.sharedFolderBase = 1;
  ProductFlags = 0x4;
  ASSERT_TRUE(InstallLog::Open());
  // A folder that cannot be made is logged and does not stop the run.
  ASSERT_EQ(PrepareDataFolders().kind, StepEnd::kGoOn);
  const std::string log = LogBytes();
  const std::string first = "Failed to create uninstall data folder \"" + Narrow(folder_ / L"blocked\\data") + "\": ";
  const std::string second = "Failed to create shared folder \"" + Narrow(blockedShared) + "\": ";
  // Removed before the checks, because a failed ASSERT would leave the file in the common folder.
  DeleteFileW((Wide(GetCommonAppDataDir()) + L"\\" + blocked).c_str());
  ASSERT_EQ(log.rfind(first, 0), 0u) << log;
  // Skips the line break of the first entry, so this is where the second entry begins.
  size_t next = log.find("\r\n") + 2;
  // The first line is its prefix, the failure's text and two characters of line break; without a
  // text, next would equal first.size() + 2.
  EXPECT_GT(next, first.size() + 2);  // the Windows text of the failure
  EXPECT_EQ(log.compare(next, second.size(), second), 0) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// Three runs of the same step: without the uninstall flag no shared folder, with it one below the
// common application data, and on a removable drive one inside the install folder.
TEST_F(Destination, TheSharedFolderFollowsTheInstallation) {
  InstallDirW = folder_.Path().c_str();
  Settings.sharedFolderName = L"Harbour Lane";
  Settings.sharedFolderBase = 1;
  Settings.portableSubpath = L"Portable Shared";
  // Opened once for all three calls; the first two set no grant bits and log nothing, so the text
  // checked at the end comes from the third alone.
  ASSERT_TRUE(InstallLog::Open());
  ASSERT_EQ(PrepareDataFolders().kind, StepEnd::kGoOn);
  EXPECT_EQ(SharedDirW.LengthW(), 0);  // no uninstall support: no shared folder

  ProductFlags = 0x4;
  ASSERT_EQ(PrepareDataFolders().kind, StepEnd::kGoOn);
  EXPECT_EQ(Wide(SharedDirW), Wide(GetCommonAppDataDir()) + L"\\Harbour Lane");
  EXPECT_TRUE(DirectoryExistsW(SharedDirW.TextW()));
  RemoveDirectoryW(SharedDirW.TextW());

  RemovableInstallDrive = true;
  granted.clear();
  SetFolderGrant(NoteGrant);
  // The portable case needs both the removable drive and 0x1000000 in the upper half; the other
  // two upper bits ask for the grants.
  ProductFlags = 0x4 | (uint64_t{0x1000000 | 0x40000 | 0x40000000} << 32);
  ASSERT_EQ(PrepareDataFolders().kind, StepEnd::kGoOn);
  EXPECT_EQ(Wide(SharedDirW), folder_ / L"Portable Shared");
  EXPECT_TRUE(DirectoryExistsW(SharedDirW.TextW()));
  EXPECT_FALSE(HasFlagL(0x4));  // a portable installation leaves no uninstall record
  // The install folder was there before the run; the shared folder is the run's own.
  EXPECT_EQ(LogBytes(), "Not granting rights to directory \"" + Narrow(folder_.Path()) +
                            "\": it existed before the installation.\r\n" + "Granting rights to directory \"" +
                            Narrow(folder_ / L"Portable Shared") + "\"...OK\r\n");
  EXPECT_EQ(granted, std::vector<std::wstring>{folder_ / L"Portable Shared"});
}

TEST(RequiredSpace, FilesTakeWholeClusters) {
  PodVector<uint32_t> sizes;
  for (uint32_t size : {0u, 1u, 4096u, 4097u, 0x40000000u}) sizes.Add(size);
  // Each size is rounded up to whole clusters of 4096: 0 takes none, 1 and 4096 take one each,
  // 4097 takes two, and 1 GiB is already a whole number of them.
  const int64_t files4096 = 0 + 4096 + 4096 + 8192 + 0x40000000;
  struct Row {
    int64_t cluster, uninstaller;
    uint64_t extra;
    int64_t expected;
  };
  // With clusters of 512, size 1 takes 512 and 4097 takes nine clusters, 4608 bytes. With 65536
  // the three small files take one cluster each. The uninstaller's size and the extra space are
  // added as they are, without rounding.
  const Row rows[] = {
      {4096, 70000, 5, 70000 + files4096 + 5},
      {0, 0, 0, files4096},  // an unknown cluster size counts as 4096
      {-1, 0, 0, files4096},
      {512, 0, 0, 0 + 512 + 4096 + 4608 + 0x40000000},
      {65536, 1, 0, 1 + 3 * 65536 + 0x40000000},
      {4096, 0, ~uint64_t{0}, INT64_MAX},  // an extra space past the range stays at the largest sum
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(RequiredSpaceFor(rows[i].cluster, rows[i].uninstaller, sizes, rows[i].extra), rows[i].expected)
        << "row " << i;
  PodVector<uint32_t> none;
  // With no files the sum is 12 + 3, which again shows that the uninstaller is not rounded up to a
  // cluster.
  EXPECT_EQ(RequiredSpaceFor(4096, 12, none, 3), 15);
}

TEST(RequiredSpace, TheDriveGivesItsClusterSize) {
  PodVector<uint32_t> sizes;
  sizes.Add(1u);
  Settings.extraSpace = 100;
  int64_t cluster = GetClusterSize("C:\\");
  ASSERT_GT(cluster, 0);
  // A file of one byte takes exactly one cluster of drive C, whatever its size is on the machine
  // that runs the test.
  EXPECT_EQ(ComputeRequiredSpace('C', sizes), cluster + 100);
  // Without a drive letter there is no cluster size to ask for, and 4096 is assumed.
  EXPECT_EQ(ComputeRequiredSpace(0, sizes), 4096 + 100);
  // These tests do not use the fixture, so nothing else resets the setting for the tests that
  // follow.
  Settings.extraSpace = 0;
}

}  // namespace
