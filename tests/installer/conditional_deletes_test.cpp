// Tests of the settings' conditional file deletions over real files: conditions, flags and phases.
#include "installer/conditional_deletes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/platform.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "tests/installer/pending_operations_value.h"
#include "tests/system/test_folder.h"

namespace {

constexpr uint64_t kRebootNeeded = 0x4000;
// The cast comes before the shift because shifting a 32-bit int by 32 is undefined; the result is
// a bit in the upper half of ProductFlags.
constexpr uint64_t kRebootAfterUninstall = uint64_t{0x2000} << 32;

// Every file of the table: 100 bytes, last written 2024-01-15 10:20:30 local time.
void WriteDatedFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  ASSERT_TRUE(TestFolder::Write(path, std::string(100, 'x')));
  // The third field is the day of the week, so the 1 is Monday and the 15 is the day of the month.
  SYSTEMTIME local = {2024, 1, 1, 15, 10, 20, 30, 0};
  SYSTEMTIME utc;
  FILETIME written;
  // File times are kept in UTC. Converting from local time lets the rules' dates match in whatever
  // time zone the test runs.
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &written));
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  SetFileAttributesW(path.c_str(), attributes);
}

// A row's condition, value and flags are copied into a FileDeletion. Flag 4 puts the rule in the
// install phase and 8 in the uninstall phase; 1 and 2 concern the reboot. The last field tells
// whether the file must be gone right after the call, so a deletion that is only scheduled has
// false.
struct Rule {
  int condition;
  const char* value;
  int flags;
  bool deleted;
};

class ConditionalDeletes : public ::testing::Test {
protected:
  void SetUp() override {
    // Some rules schedule deletions for the next reboot. The list is saved before any of them
    // runs, so that TearDown can put it back and leave none of the test's entries behind.
    saved_ = PendingOperations();
    InstallDirW = String(folder_.Path().c_str());
    ProductFlags = 0;
    FailureText = String();
  }
  void TearDown() override {
    RestorePendingOperations(saved_);
    // The rules sit in the global Settings, so any left here would run again in the next test.
    Settings.fileDeletions.Clear();
    InstallDirW = String();
    ProductFlags = 0;
    FailureText = String();
  }

  // One file per rule, named by the rule's row, the pattern relative to the install folder.
  void AddRules(const Rule* rules, size_t count, const char* prefix) {
    for (size_t i = 0; i < count; ++i) {
      std::string name = prefix + std::to_string(i) + ".txt";
      WriteDatedFile(folder_ / std::wstring(name.begin(), name.end()));
      FileDeletion* rule = Settings.fileDeletions.AppendDefault();
      // A bare file name: it is found only because SetUp made the test folder the install folder.
      rule->pattern = String(name.c_str());
      rule->condition = uint8_t(rules[i].condition);
      rule->value = String(rules[i].value);
      rule->flags = uint8_t(rules[i].flags);
    }
  }

  void ExpectDeleted(const Rule* rules, size_t count, const char* prefix) {
    for (size_t i = 0; i < count; ++i) {
      std::string name = prefix + std::to_string(i) + ".txt";
      EXPECT_EQ(!TestFolder::Exists(folder_ / std::wstring(name.begin(), name.end())), rules[i].deleted) << "row " << i;
    }
  }

  TestFolder folder_{L"conditional-deletes"};
  std::wstring saved_;
};

TEST_F(ConditionalDeletes, ConditionsBySizeAndDate) {
  // Each file has 100 bytes and the time 10:20:30 on 2024-01-15. Conditions 5 and 2 hold when the
  // file's size or time is at least the value, 6 and 3 when it is at most the value. So {2,
  // "10:20:31" that day} keeps the file, being one second too late, while {3, "2024-01-15"}
  // deletes it, as the time of day is then left out. Condition 9, outside the range of the others,
  // deletes like 0.
  const Rule rules[] = {
      {0, "", 4, true},
      {4, "100", 4, true},
      {4, "99", 4, false},
      {5, "100", 4, true},
      {5, "101", 4, false},
      {6, "100", 4, true},
      {6, "99", 4, false},
      // Without a time of day only the date counts.
      {1, "2024-01-15", 4, true},
      {1, "1/15/2024 10:20:30", 4, true},
      {1, "2024-01-15 10:20:31", 4, false},
      {1, "2024-01-16", 4, false},
      {2, "2024-01-15 10:20:30", 4, true},
      {2, "2024-01-15 10:20:31", 4, false},
      {2, "2024-01-14", 4, true},
      {2, "2024-01-15", 4, true},
      {3, "2024-01-15 10:20:29", 4, false},
      {3, "2024-01-15", 4, true},
      {3, "2024-01-16 9:00", 4, true},
      {3, "2024-01-14", 4, false},
      {9, "", 4, true},
      // The uninstall phase's rule waits for the uninstaller.
      {0, "", 8, false},
  };
  AddRules(rules, std::size(rules), "r");
  ProcessConditionalDeletes(true);
  ExpectDeleted(rules, std::size(rules), "r");
  // Every deletion here succeeds at once, so nothing may ask for a reboot.
  EXPECT_EQ(ProductFlags, 0u);
  // The install phase keeps its list: the uninstall record is written from it later.
  EXPECT_EQ(Settings.fileDeletions.count, int(std::size(rules)));
}

TEST_F(ConditionalDeletes, ReadOnlyHiddenAndSystemFilesGoToo) {
  WriteDatedFile(folder_ / L"locked.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  FileDeletion* rule = Settings.fileDeletions.AppendDefault();
  // Unlike the other rules this pattern has a variable and a wildcard, so both must be resolved
  // before the file is found.
  rule->pattern = String("%InstallDir%\\lock*.txt");
  rule->flags = 4;
  ProcessConditionalDeletes(true);
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"locked.txt"));
}

// Flag 1 deletes only at the next reboot; flag 2 schedules what cannot be deleted now.
TEST_F(ConditionalDeletes, RebootFlags) {
  // b0 is only scheduled. b1 and b2 are held open, and only b1 has flag 2 to fall back on the
  // reboot. b3 has flag 2 as well but nothing holds it, so it goes at once.
  const Rule rules[] = {{0, "", 4 | 1, false}, {0, "", 4 | 2, false}, {0, "", 4, false}, {0, "", 4 | 2, true}};
  AddRules(rules, std::size(rules), "b");
  // A share mode of 0 makes any deletion fail for as long as the handle stays open, so both
  // handles must outlive the call below.
  HANDLE held1 = CreateFileW((folder_ / L"b1.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE held2 = CreateFileW((folder_ / L"b2.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held1, INVALID_HANDLE_VALUE);
  ASSERT_NE(held2, INVALID_HANDLE_VALUE);
  ProcessConditionalDeletes(true);
  CloseHandle(held1);
  CloseHandle(held2);
  ExpectDeleted(rules, std::size(rules), "b");
  EXPECT_EQ(ProductFlags, kRebootNeeded);
  // Both sides are lowered, because the path may be recorded in another case than the test's.
  std::wstring pending = LowerCase(PendingOperations());
  EXPECT_NE(pending.find(LowerCase(folder_ / L"b0.txt")), std::wstring::npos);
  EXPECT_NE(pending.find(LowerCase(folder_ / L"b1.txt")), std::wstring::npos);
  EXPECT_EQ(pending.find(LowerCase(folder_ / L"b2.txt")), std::wstring::npos);
}

// At uninstall the rules that failed nowhere leave the list; the reboot is the uninstaller's.
TEST_F(ConditionalDeletes, AtUninstallOnlyFailedRulesStay) {
  // u0 is deleted and u1 scheduled, and both count as done. u2 is held open and fails, and u3
  // belongs to the install phase, so it is not run and stays in the list too.
  const Rule rules[] = {{0, "", 8, true}, {0, "", 8 | 1, false}, {0, "", 8, false}, {0, "", 4, false}};
  AddRules(rules, std::size(rules), "u");
  HANDLE held = CreateFileW((folder_ / L"u2.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ProcessConditionalDeletes(false);
  CloseHandle(held);
  ExpectDeleted(rules, std::size(rules), "u");
  // The comparison is exact: the install phase's reboot bit must stay clear here.
  EXPECT_EQ(ProductFlags, kRebootAfterUninstall);
  ASSERT_EQ(Settings.fileDeletions.count, 2);
  EXPECT_STREQ(Settings.fileDeletions.At(0).pattern.TextA(), "u2.txt");
  EXPECT_STREQ(Settings.fileDeletions.At(1).pattern.TextA(), "u3.txt");
  // The failed deletion of u2 shows only in the list that is left, not as a failure text.
  EXPECT_EQ(FailureText.LengthW(), 0);
}

TEST(DeletionDates, InvalidDatesOfDateConditionsOnly) {
  // Conditions 1 to 3 need a value with a date in it: an empty one or a time alone, such as 10:30,
  // is invalid. Conditions 0 and 4 take no date, so even "not a date" passes there.
  const struct {
    int condition;
    const char* value;
    bool invalid;
  } rows[] = {{1, "2024-01-15", false}, {2, "13/45/2024", true}, {3, "", true}, {3, "10:30", true},
              {1, "not a date", true},   {4, "not a date", false}, {0, "", false}, {2, "Jan 15, 2024 10:00pm", false}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    FileDeletion rule;
    rule.condition = uint8_t(rows[i].condition);
    rule.value = String(rows[i].value);
    EXPECT_EQ(HasInvalidDeletionDate(rule), rows[i].invalid) << "row " << i;
  }
}

}  // namespace
