// Tests of the run state's mode changes, the corrupt-installer text and the phase table.
#include "installer/run_phases.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/fatal_errors.h"
#include "installer/payload_phases.h"
#include "installer/run_state.h"

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
// A text shorter than start simply compares unequal, so no length test is needed here. EndsWith
// does need one, because its subtraction would wrap around.
bool StartsWith(const std::wstring& text, const std::wstring& start) { return text.compare(0, start.size(), start) == 0; }
bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(SilentModeFlags, ClearQuestionsAndSetTheirDefaults) {
  SilentMode = true;
  ProductFlags = 0xFFFFFFFF00000000ull | 0x80000080ull;
  ApplySilentModeFlags();
  // The upper half starts with all bits set and loses 0x8121C, leaving 0xFFF7EDE3. In the lower
  // half 0x80000080 is cleared and 0x30600000 is set.
  EXPECT_EQ(ProductFlags, ((0xFFFFFFFFull & ~0x8121Cull) << 32) | 0x30600000ull);
  SilentMode = false;
  // Outside silent mode the call changes nothing: 0x80, which the silent case cleared, stays.
  ProductFlags = 0x80;
  ApplySilentModeFlags();
  EXPECT_EQ(ProductFlags, 0x80u);
  ProductFlags = 0;
}

TEST(AutomaticSetting, OneSetsTwoClearsUnlessSilent) {
  struct Row {
    bool silent, automatic;
    int value;
    bool expected;
  };
  // The third row is the exception: a silent run stays automatic although the value is 2. The last
  // two rows show that 0 and 3 leave the mode as it was.
  const Row rows[] = {{false, false, 1, true}, {false, true, 2, false}, {true, true, 2, true},
                      {false, true, 0, true},  {false, false, 3, false}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SilentMode = rows[i].silent;
    AutomaticMode = rows[i].automatic;
    ApplyAutomaticSetting(rows[i].value);
    EXPECT_EQ(AutomaticMode, rows[i].expected) << "row " << i;
  }
  // These are globals shared by the tests of the process, so they are put back.
  SilentMode = AutomaticMode = false;
}

TEST(FatalInstallerErrorText, FormatsOnlyTheCode) {
  // An empty text selects the built-in one. With false the system error 5 is left out, so the
  // error code stays the last line.
  std::wstring builtIn = Wide(FatalInstallerErrorText(32, String(), false, 5));
  EXPECT_TRUE(StartsWith(builtIn, L"This installation program is corrupt.  ")) << builtIn.size();
  EXPECT_TRUE(EndsWith(builtIn, L"viruses.\r\n\r\nError code: 32"));
  // A translated text from the payload is no format: its other '%' stay as they are.
  EXPECT_EQ(Wide(FatalInstallerErrorText(20, String(L"Fehler %s %d %d"), false, 0)), L"Fehler %s 20 %d");
}

TEST(FatalInstallerErrorText, AddsTheSystemErrorOnlyWhenAsked) {
  EXPECT_EQ(Wide(FatalInstallerErrorText(1002, String(L"E%d"), true, 0)), L"E1002");
  EXPECT_EQ(Wide(FatalInstallerErrorText(1002, String(L"E%d"), false, 2)), L"E1002");
  std::wstring text = Wide(FatalInstallerErrorText(1002, String(L"E%d"), true, 2));
  const std::wstring start = L"E1002\r\nSystem error, code 2: ";
  EXPECT_TRUE(StartsWith(text, start));
  // The system's own message depends on the Windows language, so the test only asks that some text
  // follows.
  EXPECT_GT(text.size(), start.size());
}

TEST(InstallationPhases, RunInOrderAndEachHasAStepOrNamesWhatIsMissing) {
  int count = 0;
  const RunPhase* phases = InstallationPhases(count);
  // ASSERT, because the loop indexes the table up to this count.
  ASSERT_EQ(count, 32);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(phases[i].number, i + 1);
    ASSERT_NE(phases[i].condition, nullptr) << "phase " << i + 1;
    // Comparing the two null tests demands that exactly one of step and lacking is set.
    EXPECT_NE(phases[i].step == nullptr, phases[i].lacking == nullptr) << "phase " << i + 1;
  }
}

TEST(InstallationPhases, ConditionsReadTheFlagsWhenTested) {
  int count = 0;
  const RunPhase* phases = InstallationPhases(count);
  // Index 3 is phase 4. The condition is fetched once and called twice, so the changed answer can
  // only come from the flags at the time of each call.
  auto background = phases[3].condition;
  ProductFlags = 0;
  EXPECT_TRUE(background());
  SilentMode = true;
  ApplySilentModeFlags();
  EXPECT_FALSE(background());
  SilentMode = false;
  ProductFlags = 0;
}

}  // namespace

TEST(FillFatalText, TakesTheValuesInTurnAndReadsNoneAsAFormat) {
  // The path holds "%s" and the message "%d" to show that inserted text is not scanned again for
  // places to fill.
  String path(L"C:\\x %s\\\u03A9.exe"), code(L"12"), text(L"Access denied %d.");
  const String* values[] = {&path, &code, &text};
  EXPECT_EQ(Wide(FillFatalText(kCannotOpenSelfFormat, values, 3)),
            L"Error code 1: The installer could not open itself.\r\nFilename: C:\\x %s\\\u03A9.exe\r\n"
            L"Error #12: Access denied %d.");
}
