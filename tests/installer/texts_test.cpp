// Tests of the installer's texts: message look-up with its tags, the payload-text formatter,
// the title steps, and the installer variables over a fixed run state.
#include "installer/message_texts.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <map>
#include <string>
#include <vector>

#include "installer/fatal_errors.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/variables.h"
#include "system/os_version.h"

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Narrow(const String& s) { return std::string(s.TextA(), s.Length()); }

// 32768 characters is the most a variable can hold, terminator included. An absent variable and an
// empty one both give an empty text.
std::wstring Environment(const wchar_t* name) {
  wchar_t buffer[32768];
  DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
  return n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring WindowsFolder() {
  wchar_t buffer[MAX_PATH];
  UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
  return std::wstring(buffer, n);
}

// The shell's own answer, asked directly, for the folders the variables name.
std::wstring ShellFolder(int csidl) {
  using Fn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, wchar_t*);
  // Looked up once and kept for later calls. The step through void* avoids a direct cast between
  // unrelated function types.
  static Fn getFolderPath = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"shell32.dll"), "SHGetFolderPathW")));
  wchar_t buffer[MAX_PATH] = {};
  // Only S_OK is accepted: S_FALSE means a known folder that does not exist, and it gives an empty
  // text here, which the variable table then reports instead of comparing.
  if (getFolderPath == nullptr || getFolderPath(nullptr, csidl, nullptr, 0, buffer) != S_OK) return std::wstring();
  return buffer;
}

// True for a 32-bit process on 64-bit Windows. A 64-bit process is not under WOW64 and would get
// false, so the answer is meant for a 32-bit test program.
bool Is64BitWindowsHere() {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  return wow64 != FALSE;
}

// The expansion works in place, so each call starts from a copy of its own.
String Expanded(const wchar_t* text) {
  String s(text);
  ExpandVariables(s);
  return s;
}

// A product as the settings would give it, two languages with English the default, and
// the destination state of an upgrade from 2.4.1.
class InstallerTexts : public ::testing::Test {
protected:
  // The code under test reads these globals directly, so each test starts from the full set and
  // then changes only what it is about.
  void SetUp() override {
    Settings.productName = L"Tidewater Notes";
    Settings.description = L"Tidewater Notes for Teams";
    Settings.publisher = L"Harbour Lane Software";
    Settings.version = "2.5";
    Settings.versionW = L"2.5";
    Settings.desktopFolder = L"Tidewater";
    Settings.shortcutMode = 0;
    Settings.bitness = 0;
    Settings.productTitle = L"<product> Setup";
    // Two languages and 115 messages, so the ids run from 0 to 114; 114 is the last one that
    // exists and 115 the first past the end.
    Settings.texts.Reset(2, 115);
    // Language 0 holds the German texts and 1 the English ones, in the order in which SetText
    // writes them.
    Settings.texts.SetDefaultLanguage(1);
    // The tags are spelled in differing case on purpose; they must be replaced all the same.
    SetText(1, L"Willkommen bei <product>", L"Welcome to <PRODUCT> (<Description>)");
    SetText(2, L"nur deutsch", L"");
    SetText(12, L"", L"<product> needs %s.");
    SetText(13, L"", L"Broken (%d): 100% sure %s%n");
    SetText(30, L"", L"Gr\u00f6\u00dfe \u03a9");
    SetText(114, L"", L"");
    CurrentLanguage = kDefaultLanguage;
    InstallDirW = L"C:\\Program Files\\Tidewater Notes";
    OldVersionA = "2.4.1";
    OldVersionW = L"2.4.1";
    ExistingInstallation = true;
    // The bit that stands for uninstall support. Without it GetExistingState finds no existing
    // installation, as its table shows.
    ProductFlags = 0x4;
    StartMenuFolder = L"Tidewater Notes";
    UninstallDataDirW = L"C:\\Program Files\\Tidewater Notes\\uninstall";
    SharedDirW = L"C:\\Program Files\\Common Files\\Harbour Lane Software";
    AutomaticMode = true;
  }
  // Also resets SilentMode and InstallType, which SetUp does not touch and one of the tests
  // changes; left set, they would carry over into later tests.
  void TearDown() override {
    Settings.productName = Settings.description = Settings.publisher = Settings.version = Settings.versionW =
        Settings.desktopFolder = Settings.productTitle = String();
    Settings.texts.Reset(0, 0);
    CurrentLanguage = kDefaultLanguage;
    InstallDirW = OldVersionA = OldVersionW = StartMenuFolder = UninstallDataDirW = SharedDirW = String();
    ExistingInstallation = AutomaticMode = SilentMode = false;
    ProductFlags = 0;
    InstallType = kInstallTypeUnset;
  }
  static void SetText(int id, const wchar_t* german, const wchar_t* english) {
    *Settings.texts.At(id, 0) = german;
    *Settings.texts.At(id, 1) = english;
  }
};

// An empty text is the answer to everything that is not there: an unfilled message, an id or
// language outside the table, and a message that only another language has. Message 2 exists in
// German, yet with English chosen it stays empty.
TEST_F(InstallerTexts, MessagesComeInTheChosenLanguageWithTheTagsReplaced) {
  struct Row {
    int language, id;
    const wchar_t* expected;
  };
  const Row rows[] = {
      {kDefaultLanguage, 1, L"Welcome to Tidewater Notes (Tidewater Notes for Teams)"},
      {0, 1, L"Willkommen bei Tidewater Notes"},
      {kDefaultLanguage, 2, L""},  // no other language stands in
      {kDefaultLanguage, 3, L""},
      {kDefaultLanguage, 115, L""},  // ids past the table
      {kDefaultLanguage, 200, L""},
      {kDefaultLanguage, -1, L""},
      {2, 1, L""},  // a language past the table
      {-2, 1, L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    CurrentLanguage = rows[i].language;
    EXPECT_EQ(Wide(GetMessageText(rows[i].id)), rows[i].expected) << "row " << i;
  }
}

TEST_F(InstallerTexts, AnsiMessagesMarkWhatTheCodePageLacks) {
  // The expected bytes belong to code page 1252, so under another one the comparisons below would
  // say nothing.
  ASSERT_EQ(GetACP(), 1252u);
  // The code page has the two German letters as F6 and DF but no Omega, which becomes a question
  // mark. The literal is split because the "e" would otherwise be read as another digit of the hex
  // escape.
  EXPECT_EQ(Narrow(GetMessageTextA(30)), "Gr\xf6\xdf" "e ?");
  EXPECT_EQ(Narrow(GetMessageTextA(1)), "Welcome to Tidewater Notes (Tidewater Notes for Teams)");
  EXPECT_EQ(GetMessageTextA(115).Length(), 0);
}

TEST_F(InstallerTexts, TheOsTagIsTheWindowsFolder) {
  String text(L"<OS>\\Fonts");
  SubstituteProductTags(text);
  EXPECT_EQ(Wide(text), WindowsFolder() + L"\\Fonts");
  // Checks the result against a second source, the shell's fonts folder. Case is ignored because
  // the two may spell the path differently.
  EXPECT_EQ(CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text.TextW(), -1, ShellFolder(CSIDL_FONTS).c_str(), -1),
            CSTR_EQUAL);
  // In this order: a product name holding a later tag gets it replaced too.
  Settings.productName = L"<os> Tools";
  text = L"<Product>";
  SubstituteProductTags(text);
  EXPECT_EQ(Wide(text), WindowsFolder() + L" Tools");
}

// A conversion is filled only when the next argument is of its kind; whatever is not filled stays
// in the message as written. In "%d then %s" the first argument is a text, so "%d" stays, "%s"
// takes the text, and the number is left over. Message texts can therefore hold stray percent
// signs, and an unknown or surplus conversion never reads an argument that is not there.
TEST(MessageFormatter, FillsOnlyTheConversionsItIsGiven) {
  const MessageArgument text(L"C:\\Apps");
  const MessageArgument number(50);
  const MessageArgument letter = MessageArgument::Letter(L'Q');
  struct Row {
    const wchar_t* message;
    std::vector<const MessageArgument*> arguments;
    const wchar_t* expected;
  };
  // In printf, "% s" would be a conversion with a space flag, so "100% sure" would swallow the
  // text argument; here it must come through whole. Widths, length prefixes and the letters S, x,
  // f, p and n are not filled either, while a doubled percent sign becomes one.
  const Row rows[] = {
      {L"100% sure", {}, L"100% sure"},
      {L"100% sure", {&text}, L"100% sure"},
      {L"%s%n", {&text}, L"C:\\Apps%n"},
      {L"%s and %s", {&text}, L"C:\\Apps and %s"},
      {L"%s", {}, L"%s"},
      {L"%d%% free", {&number}, L"50% free"},
      {L"%%s %%d", {&text, &number}, L"%s %d"},
      {L"Drive %c: is missing", {&letter}, L"Drive Q: is missing"},
      {L"%s needs %s on %c:, %s free", {&text, &text, &letter, &text}, L"C:\\Apps needs C:\\Apps on Q:, C:\\Apps free"},
      {L"%d then %s", {&text, &number}, L"%d then C:\\Apps"},  // a text is no number
      {L"%5d %ld %S %x %f %p", {&number}, L"%5d %ld %S %x %f %p"},
      {L"end %", {&number}, L"end %"},
      {L"", {&number}, L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::vector<MessageArgument> arguments;
    // The formatter takes one continuous array and a count, so the arguments that the row points
    // to are copied together first.
    for (const MessageArgument* argument : rows[i].arguments) arguments.push_back(*argument);
    String out = FormatMessageText(String(rows[i].message), arguments.data(), int(arguments.size()));
    EXPECT_EQ(Wide(out), rows[i].expected) << "row " << i;
  }
}

TEST_F(InstallerTexts, FormattedMessagesAndTheCorruptInstallerTextUseTheFormatter) {
  // Both replacements happen in one call: the product tag and then the argument for "%s".
  EXPECT_EQ(Wide(GetFormattedMessage(12, {L"Harbour Base"})), L"Tidewater Notes needs Harbour Base.");
  EXPECT_EQ(Wide(GetFormattedMessage(115, {L"x"})), L"");
  // The error number is the only argument, so it fills "%d", and the "%s" and "%n" in the same
  // message stay as they are.
  EXPECT_EQ(Wide(FatalInstallerErrorText(20, GetMessageText(13), false, 0)), L"Broken (20): 100% sure %s%n");
  // A negative number keeps its sign, and the second "%d" stays because the single number is used
  // up.
  EXPECT_EQ(Wide(FatalInstallerErrorText(-7, String(L"%d%% %d"), false, 0)), L"-7% %d");
}

TEST_F(InstallerTexts, TheTitleGetsItsTagsAndMessage114WhenItHasOne) {
  // The title has to have its tags replaced first: message 114 is empty in English, so the next
  // call leaves the title as this step made it.
  ReplaceTitleTags();
  EXPECT_EQ(Wide(Settings.productTitle), L"Tidewater Notes Setup");
  // True here does not mean that the title changed; with an empty message 114 the old one is kept.
  EXPECT_TRUE(TakeTitleFromLanguage());
  EXPECT_EQ(Wide(Settings.productTitle), L"Tidewater Notes Setup");
  SetText(114, L"Installation von <product>", L"Installing <product>");
  CurrentLanguage = 0;
  // With German chosen the message has a text, which takes the title's place and gets its own tags
  // replaced.
  EXPECT_TRUE(TakeTitleFromLanguage());
  EXPECT_EQ(Wide(Settings.productTitle), L"Installation von Tidewater Notes");
}

// Every variable of the table against what the prefix and the run state give.
TEST_F(InstallerTexts, EveryVariableExpandsInThisPrefix) {
  const bool win64 = Is64BitWindowsHere();
  wchar_t module[MAX_PATH];
  // The length returned by the call bounds the string. The buffer is filled before the string is
  // built from it, as both arguments are evaluated first.
  std::wstring program(module, GetModuleFileNameW(nullptr, module, MAX_PATH));
  std::wstring programFolder = program.substr(0, program.rfind(L'\\'));
  wchar_t temp[MAX_PATH];
  std::wstring tempFolder(temp, GetTempPathW(MAX_PATH, temp));
  // GetTempPathW ends its answer with a backslash, and the variable is expected without one.
  tempFolder.pop_back();
  // The structure's size must be set before the call, as the system tells by it which version of
  // the structure it was given.
  OSVERSIONINFOEXW version = {sizeof(version)};
  GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version));
  // In a 32-bit process on 64-bit Windows the plain ProgramFiles variable names the 32-bit folder,
  // and ProgramW6432 the 64-bit one. On 32-bit Windows there is a single folder, and both names
  // expect it.
  const std::wstring programs32 = Environment(win64 ? L"ProgramFiles(x86)" : L"ProgramFiles");
  const std::wstring programs64 = Environment(win64 ? L"ProgramW6432" : L"ProgramFiles");
  const std::wstring common32 = Environment(win64 ? L"CommonProgramFiles(x86)" : L"CommonProgramFiles");
  const std::wstring common64 = Environment(win64 ? L"CommonProgramW6432" : L"CommonProgramFiles");
  // Values that follow from SetUp are written out: %Existing% is 2 because 2.4.1 is older than
  // 2.5, and %ProgramsDir% is the 32-bit folder because bitness is 0. The others are asked from
  // Windows or worked out above.
  const std::map<std::wstring, std::wstring> expected = {
      {L"%AppDataAllDir%", ShellFolder(CSIDL_COMMON_APPDATA)},
      {L"%AppDataDir%", ShellFolder(CSIDL_APPDATA)},
      {L"%Automatic%", L"1"},
      {L"%Bits%", win64 ? L"64" : L"32"},
      {L"%BootDrive%", L"C:"},
      {L"%CommonDir%", common32},
      {L"%CommonDir32%", common32},
      {L"%CommonDir64%", common64},
      {L"%DesktopAllDir%", ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)},
      {L"%DesktopDir%", ShellFolder(CSIDL_DESKTOPDIRECTORY)},
      {L"%DesktopShortcuts%", ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Tidewater"},
      {L"%DeviceDir%", WindowsFolder() + L"\\inf"},
      {L"%DocumentAllDir%", ShellFolder(CSIDL_COMMON_DOCUMENTS)},
      {L"%DocumentDir%", ShellFolder(CSIDL_PERSONAL)},
      {L"%Existing%", L"2"},
      {L"%FavoritesAllDir%", ShellFolder(CSIDL_COMMON_FAVORITES)},
      {L"%FavoritesDir%", ShellFolder(CSIDL_FAVORITES)},
      {L"%FontDir%", ShellFolder(CSIDL_FONTS)},
      {L"%Inetpub%", L"c:\\Inetpub"},
      {L"%InstallDir%", L"C:\\Program Files\\Tidewater Notes"},
      {L"%InstallDrive%", L"C:"},
      {L"%InstallerDir%", programFolder},
      {L"%InstallerDrive%", program.substr(0, 2)},
      {L"%InstallerFilename%", program.substr(program.rfind(L'\\') + 1)},
      {L"%InstallerFilepath%", program},
      {L"%MediaDir%", WindowsFolder() + L"\\Media"},
      {L"%NetworkInstall%", L"0"},
      {L"%OldVersion%", L"2.4.1"},
      {L"%OldVersionMajor%", L"2"},
      {L"%OldVersionMinor%", L"4"},
      {L"%Portable%", L"0"},
      {L"%ProductName%", L"Tidewater Notes"},
      {L"%CompanyName%", L"Harbour Lane Software"},
      {L"%ProgramsDir%", programs32},
      {L"%ProgramsDir32%", programs32},
      {L"%ProgramsDir64%", programs64},
      {L"%SharedDir%", L"C:\\Program Files\\Common Files\\Harbour Lane Software"},
      {L"%SMProgramsAllDir%", ShellFolder(CSIDL_COMMON_PROGRAMS)},
      {L"%SMProgramsDir%", ShellFolder(CSIDL_PROGRAMS)},
      {L"%StartMenuAllDir%", ShellFolder(CSIDL_COMMON_STARTMENU)},
      {L"%StartMenuChosen%", ShellFolder(CSIDL_PROGRAMS) + L"\\Tidewater Notes"},
      {L"%StartMenuDir%", ShellFolder(CSIDL_STARTMENU)},
      {L"%StartupAllDir%", ShellFolder(CSIDL_COMMON_STARTUP)},
      {L"%StartupDir%", ShellFolder(CSIDL_STARTUP)},
      {L"%SystemDir%", ShellFolder(CSIDL_SYSTEM)},
      {L"%Temp%", tempFolder},
      {L"%UninstallDir%", L"C:\\Program Files\\Tidewater Notes\\uninstall"},
      {L"%Version%", L"2.5"},
      {L"%WinDir%", WindowsFolder()},
      {L"%OS%", std::to_wstring(GetOsVersionInfo().OsCode())},
      {L"%OSMajor%", std::to_wstring(version.dwMajorVersion)},
      {L"%OSMinor%", std::to_wstring(version.dwMinorVersion)},
      {L"%OSName%", Wide(GetOsNameW(4))},
      {L"%OSDescription%", Wide(GetOsNameW(0))},
      {L"%OSServer%", L"0"},
  };
  int count = 0;
  const InstallerVariable* variables = InstallerVariables(count);
  // The map has 55 entries too, so a new variable needs this count raised and an expected value
  // added, or the test fails.
  ASSERT_EQ(count, 55);
  for (int i = 0; i < count; ++i) {
    auto found = expected.find(variables[i].name);
    ASSERT_NE(found, expected.end()) << "row " << i;
    // An empty expected value would mean that the system gave no answer, and comparing with it
    // would prove nothing, so the test stops there.
    ASSERT_FALSE(found->second.empty()) << "row " << i;
    String value = Expanded(variables[i].name);
    // Folder names may come back in another case depending on where they are asked, so case is
    // ignored.
    EXPECT_EQ(CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, value.TextW(), -1, found->second.c_str(), -1),
              CSTR_EQUAL)
        << "row " << i << ": " << variables[i].name << " gave " << Wide(value);
  }
}

TEST_F(InstallerTexts, NamesMatchWithoutCaseExceptTheOldVersionParts) {
  // Environment names ignore case, so this value would answer for either spelling. It is reached
  // only when the table does not take the name first, which tells the two sources apart.
  ASSERT_TRUE(SetEnvironmentVariableW(L"OLDVERSIONMAJOR", L"from the environment"));
  struct Row {
    const wchar_t* text;
    const wchar_t* expected;
  };
  // The two old-version parts match only in their exact spelling. "%oldversionmajor%" misses its
  // row and gets the environment's value; "%OLDVERSIONMINOR%" misses too, and with nothing of that
  // name in the environment it stays as written, like any unknown name. Two variables standing
  // directly together are each recognised.
  const Row rows[] = {
      {L"%installdir%\\bin", L"C:\\Program Files\\Tidewater Notes\\bin"},
      {L"%INSTALLDIR%;%InstallDir%", L"C:\\Program Files\\Tidewater Notes;C:\\Program Files\\Tidewater Notes"},
      {L"%OldVersionMajor%.%OldVersionMinor%", L"2.4"},
      {L"%oldversionmajor%", L"from the environment"},
      {L"%OLDVERSIONMINOR%", L"%OLDVERSIONMINOR%"},
      {L"%NoSuchVariableHere%", L"%NoSuchVariableHere%"},
      {L"100% and %", L"100% and %"},
      {L"%ProductName%%Version%", L"Tidewater Notes2.5"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(Wide(Expanded(rows[i].text)), rows[i].expected) << "row " << i;
  // A null value deletes the variable, so later tests do not see it.
  SetEnvironmentVariableW(L"OLDVERSIONMAJOR", nullptr);
  // A name that is not in the table is taken from the environment, and the text around it stays.
  EXPECT_EQ(Wide(Expanded(L"<%PATH%>")), L"<" + Environment(L"PATH") + L">");
}

TEST_F(InstallerTexts, OldVersionPartsAreEmptyWhenAbsent) {
  struct Row {
    const wchar_t* version;
    const wchar_t* expected;
  };
  const Row rows[] = {{L"7", L"7|"}, {L"", L"|"}, {L"3.", L"3|"}, {L".5.1", L"|5"}, {L"10.20.30.40", L"10|20"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    OldVersionW = rows[i].version;
    EXPECT_EQ(Wide(Expanded(L"%OldVersionMajor%|%OldVersionMinor%")), rows[i].expected) << "row " << i;
  }
}

// A value is searched again only by the variables after its own row; then the environment.
TEST_F(InstallerTexts, ValuesAreExpandedAgainOnlyByLaterRows) {
  struct Row {
    const wchar_t* installDir;
    const wchar_t* expected;
  };
  // %ProductName% comes after %InstallDir% in the table and is still replaced inside its value.
  // %AppDataDir% comes before it and %InstallDir% is the row itself, so both stay. A value that
  // names itself thus cannot expand without end. %SystemDrive% is no row of the table and comes
  // from the environment, which is searched last.
  const Row rows[] = {
      {L"C:\\Apps\\%ProductName%", L"C:\\Apps\\Tidewater Notes"},
      {L"C:\\Apps\\%AppDataDir%", L"C:\\Apps\\%AppDataDir%"},
      {L"C:\\Apps\\%InstallDir%", L"C:\\Apps\\%InstallDir%"},
      {L"%SystemDrive%\\Apps", L"C:\\Apps"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    InstallDirW = rows[i].installDir;
    EXPECT_EQ(Wide(Expanded(L"%InstallDir%")), rows[i].expected) << "row " << i;
  }
}

TEST_F(InstallerTexts, ExistingComparesTheVersionsOnlyForAKnownOldVersion) {
  struct Row {
    uint64_t flags;
    bool existing;
    const char *oldVersion, *newVersion;
    int expected;
  };
  // The first five rows each lack one condition: the flag, an installation, an old version that is
  // not blank, or a new version. The parts compare as numbers, so 2.10 is newer than 2.9, although
  // as text it would sort before it. A letter after an otherwise equal version makes it newer.
  const Row rows[] = {
      {0, true, "2.5", "2.5", kExistingNone},  // no uninstall support
      {0x4, false, "2.5", "2.5", kExistingNone},
      {0x4, true, "", "2.5", kExistingNone},
      {0x4, true, "  ", "2.5", kExistingNone},
      {0x4, true, "2.5", "", kExistingNone},
      {0x4, true, "2.5", "2.5", kExistingSameVersion},
      {0x4, true, "2.4.1", "2.5", kExistingOlderVersion},
      {0x4, true, "2.10", "2.9", kExistingNewerVersion},
      {0x4, true, "3.0a", "3.0", kExistingNewerVersion},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    ProductFlags = rows[i].flags;
    ExistingInstallation = rows[i].existing;
    OldVersionA = rows[i].oldVersion;
    Settings.version = rows[i].newVersion;
    EXPECT_EQ(GetExistingState(), rows[i].expected) << "row " << i;
    // The variable must give the same state as the function, written as its number.
    EXPECT_EQ(Wide(Expanded(L"%Existing%")), std::to_wstring(rows[i].expected)) << "row " << i;
  }
  // Silent mode makes the install type 3 (no comparison); the variable still compares.
  SilentMode = true;
  InstallType = kInstallTypeExisting;
  OldVersionA = "1.0";
  Settings.version = "2.0";
  EXPECT_EQ(GetExistingState(), kExistingOlderVersion);
}

TEST_F(InstallerTexts, TheInstallFolderDecidesDriveNetworkAndPortable) {
  struct Row {
    const wchar_t* installDir;
    const wchar_t* expected;  // %InstallDrive%|%NetworkInstall%|%Portable%
  };
  // A drive letter comes out in upper case. A path beginning with two backslashes counts as a
  // network install and has no drive; a relative or empty folder has neither.
  const Row rows[] = {
      {L"c:\\Apps", L"C:|0|0"},
      {L"\\\\server\\share\\Apps", L"|1|0"},
      {L"Apps", L"|0|0"},
      {L"", L"|0|0"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    InstallDirW = rows[i].installDir;
    EXPECT_EQ(Wide(Expanded(L"%InstallDrive%|%NetworkInstall%|%Portable%")), rows[i].expected) << "row " << i;
    // Takes the expected answer from the same row: "|1|" can only be the middle field, as the last
    // one has no bar after it.
    EXPECT_EQ(IsNetworkInstall(), std::wstring(rows[i].expected).find(L"|1|") != std::wstring::npos) << "row " << i;
  }
}

// Mode 1 moves the shortcuts from the user's own folders, which mode 0 gives in the table test, to
// those for all users. Bitness 1 makes the unnumbered program folders follow the 64-bit ones.
TEST_F(InstallerTexts, TheShortcutModeChoosesTheCommonFolders) {
  Settings.shortcutMode = 1;
  Settings.bitness = 1;  // a 64-bit product
  EXPECT_EQ(Wide(GetStartMenuChosenPath()), ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Tidewater Notes");
  EXPECT_EQ(Wide(Expanded(L"%DesktopShortcuts%")), ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Tidewater");
  // Compared with the numbered variables rather than with fixed paths, so that it also holds on a
  // 32-bit system, where both name the same folder.
  EXPECT_EQ(Wide(Expanded(L"%ProgramsDir%|%CommonDir%")),
            Wide(Expanded(L"%ProgramsDir64%|%CommonDir64%")));
}

}  // namespace
