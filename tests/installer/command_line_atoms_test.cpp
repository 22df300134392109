// Tests of the installer's command-line grammar and its usage text.
#include "installer/command_line_atoms.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/run_state.h"

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Narrow(const String& s) { return std::string(s.TextA(), s.Length()); }

// The reader leaves its results in globals, so a flag set by one line would still be set for the
// next. Cases that read several lines call this between them as well.
void ResetRunState() {
  AutomaticMode = SilentMode = UninstallMode = MinimizedMode = false;
  InstallDirW.SetEmpty();
  ProductName.SetEmpty();
  UninstallKeyName.SetEmpty();
  RunAfterInstall.SetEmpty();
  for (String& addition : BatchAdditions) addition.SetEmpty();
}

class CommandLineAtoms : public ::testing::Test {
 protected:
  void SetUp() override { ResetRunState(); }
  void TearDown() override { ResetRunState(); }
  bool Read(const wchar_t* text) {
    // Emptied first, so that the text compared afterwards can only come from this line.
    complaint_.SetEmpty();
    return ReadCommandLineAtoms(String(text), complaint_);
  }
  String complaint_;
};

TEST_F(CommandLineAtoms, SwitchesSetTheirFlagsWithoutRegardToCase) {
  ASSERT_TRUE(Read(L"-A /min"));
  EXPECT_TRUE(AutomaticMode);
  EXPECT_FALSE(SilentMode);
  EXPECT_TRUE(MinimizedMode);
  // Without this reset AutomaticMode would still be set by -A, and the check below could not show
  // that /SILENT turns it on by itself.
  ResetRunState();
  ASSERT_TRUE(Read(L"/SILENT"));
  EXPECT_TRUE(AutomaticMode);
  EXPECT_TRUE(SilentMode);
  EXPECT_FALSE(UninstallMode);
}

TEST_F(CommandLineAtoms, ValuesLoseTheirQuotes) {
  // Unescaped, the first atom is /d:"C:\x\". The backslash before the closing quote does not
  // escape it, and the folder is kept without its trailing backslash. Backquotes inside a value
  // stand for double quotes, which is how /r passes a quoted argument on.
  ASSERT_TRUE(Read(L"/d:\"C:\\x\\\" /N:\"My Product\" /r:\"C:\\p.exe `a b`\""));
  EXPECT_EQ(Wide(InstallDirW), L"C:\\x");
  EXPECT_EQ(Wide(ProductName), L"My Product");
  EXPECT_EQ(Wide(RunAfterInstall), L"C:\\p.exe \"a b\"");
}

TEST_F(CommandLineAtoms, BatchAdditionsTakeQuotesAndLineBreaks) {
  // Each ~ pair becomes one CR LF, and the digit less one is the index: /b1 fills entry 0 and /B3
  // entry 2, while entry 1 stays empty because no /b2 is given.
  ASSERT_TRUE(Read(L"/b1:\"echo `word`~~del x\" /B3:\"exit\""));
  EXPECT_EQ(Narrow(BatchAdditions[0]), "echo \"word\"\r\ndel x");
  EXPECT_EQ(Narrow(BatchAdditions[1]), "");
  EXPECT_EQ(Narrow(BatchAdditions[2]), "exit");
}

TEST_F(CommandLineAtoms, UninstallTakesAnOptionalName) {
  ASSERT_TRUE(Read(L"/u:\"Some Product\""));
  EXPECT_TRUE(UninstallMode);
  EXPECT_EQ(Wide(UninstallKeyName), L"Some Product");
  // No value, an empty quoted value and a bare colon must all mean the same: uninstall mode with
  // no name.
  const wchar_t* const nameless[] = {L"/u", L"/u:\"\"", L"-U:"};
  for (const wchar_t* line : nameless) {
    ResetRunState();
    ASSERT_TRUE(Read(line)) << Wide(String(line));
    EXPECT_TRUE(UninstallMode) << Wide(String(line));
    EXPECT_EQ(UninstallKeyName.LengthW(), 0) << Wide(String(line));
  }
}

TEST_F(CommandLineAtoms, RefusedAtomsNameThemselves) {
  struct Row {
    const wchar_t* line;
    const wchar_t* complaint;
  };
  // The complaint quotes the atom as typed, with its own slash or dash. A longer word is not taken
  // for the switch it begins with (/auto is not /a), a word without a switch character gets the
  // other wording, and /r refuses a value without quotes.
  const Row rows[] = {
      {L"/auto", L"Illegal command line atom:\r\n/auto"},
      {L"/a -silentx", L"Illegal command line atom:\r\n-silentx"},
      {L"/a setup", L"Unexpected command line parameter:\r\nsetup"},
      {L"/r:C:\\p.exe", L"Illegal command line atom:\r\n/r:C:\\p.exe"},
  };
  for (const Row& row : rows) {
    ResetRunState();
    EXPECT_FALSE(Read(row.line)) << Wide(String(row.line));
    EXPECT_EQ(Wide(complaint_), row.complaint) << Wide(String(row.line));
  }
}

TEST_F(CommandLineAtoms, OnlyTheFirstNineteenAtomsCount) {
  std::wstring line;
  for (int i = 0; i < kMaxCommandLineAtoms - 1; ++i) line += L"/a ";
  // The loop leaves room for one more atom, so /min still counts. All that follows is dropped
  // unread: /silent and /u set nothing, and /bogus and stray bring no complaint, though either
  // would fail the line within the limit.
  line += L"/min /silent /bogus stray /u";
  ASSERT_TRUE(Read(line.c_str()));
  EXPECT_TRUE(MinimizedMode);
  EXPECT_FALSE(SilentMode);
  EXPECT_FALSE(UninstallMode);
}

TEST_F(CommandLineAtoms, AnEmptySwitchIsNoAtom) {
  // A slash or dash standing alone is passed over without a complaint, and the reading goes on to
  // /a.
  EXPECT_TRUE(Read(L"/ - /a"));
  EXPECT_TRUE(AutomaticMode);
}

TEST(UsageText, IsTheComplaintThenTheGrammar) {
  // The complaint is followed by a blank line, and the program name passed as the second argument
  // heads the grammar. The tabs and padding are part of the text compared.
  const std::wstring expected =
      L"Product name required\r\n\r\nUsage:\r\nsetup.exe [/a] [/b1:\"commands\"] [/b2:\"commands\"] "
      L"[/b3:\"commands\"] [/d:\"dir\"] [/n:\"name\"] [/u:\"name\"] [/r:\"program\"] [/silent]\r\n\r\n"
      L"/a                  \tAutomatic mode.\r\n/d:\"dir\"        \tOverride installation path.\r\n"
      L"/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
      L"/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
      L"/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
      L"/n:\"name\"\tOverride product name.\r\n/u:\"name\"\tUninstall product by name.\r\n"
      L"/r:\"program\"\tRun the specified program after a successful installation.\r\n"
      L"/silent\tDisplay no user interface.";
  EXPECT_EQ(Wide(UsageTextW(String(L"Product name required"), String(L"setup.exe"))), expected);
}

}  // namespace
