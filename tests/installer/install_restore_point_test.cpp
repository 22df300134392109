// The run's restore point through the entry seam (Windows' answers): phase 21's log lines and
// description, the commit at the run's end, and the orderly end of a run that ended early.
#include "installer/install_restore_point.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/exit.h"
#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "system/restore_point.h"
#include "tests/support/child_process.h"
#include "tests/system/test_folder.h"

namespace {

std::string Bytes(const String& s) { return std::string(s.Data(), s.Length()); }

// What the fake SRSetRestorePointW saw and answers.
struct FakeRestore {
  int begins = 0;
  int ends = 0;
  std::wstring description;
  int64_t endedSequence = 0;
  BOOL beginAnswer = TRUE;
  BOOL endAnswer = TRUE;
  uint32_t status = 0;
  // When set, each end appends "<event> <sequence>\n" to this file: what a child run leaves.
  std::wstring record;
} fake;

BOOL WINAPI FakeSetRestorePoint(RestorePointInfoW* info, StateManagerStatus* status) {
  if (info->eventType == kEndSystemChange) {
    fake.ends++;
    fake.endedSequence = info->sequenceNumber;
    if (!fake.record.empty()) {
      std::string line = std::to_string(info->eventType) + " " + std::to_string(info->sequenceNumber) + "\n";
      TestFolder::Write(fake.record, TestFolder::Read(fake.record) == "<missing>" ? line : TestFolder::Read(fake.record) + line);
    }
    return fake.endAnswer;
  }
  fake.begins++;
  fake.description = info->description;
  status->status = fake.status;
  status->sequenceNumber = fake.beginAnswer ? 90210 : 0;
  return fake.beginAnswer;
}

HRESULT WINAPI AcceptComSecurity(PSECURITY_DESCRIPTOR, LONG, SOLE_AUTHENTICATION_SERVICE*, void*, DWORD, DWORD, void*,
                                 DWORD, void*) {
  return S_OK;
}

void UseFakes() {
  RestorePointEntry() = &FakeSetRestorePoint;
  ComSecurityEntry() = &AcceptComSecurity;
}

std::string TemporaryLogBytes() {
  String content;
  if (InstallLog::Stream().ReadAll(content) != kFileOk) return "<unreadable>";
  return Bytes(content);
}

// A run of product "Vexamo" 2.5 with F 0x2 and its temporary log open.
class RunRestorePoint : public ::testing::Test {
protected:
  void SetUp() override {
    savedEntry_ = RestorePointEntry();
    savedSecurity_ = ComSecurityEntry();
    UseFakes();
    fake = FakeRestore();
    ProductName = L"Vexamo";
    Settings.versionW = L"2.5";
    ProductFlags2 = 0x2 | 0x20;
    ASSERT_TRUE(InstallLog::Open());
  }
  void TearDown() override {
    EndBegunRestorePoint();
    DeleteTempLog();
    RestorePointEntry() = savedEntry_;
    ComSecurityEntry() = savedSecurity_;
    ProductName = Settings.versionW = String();
    ProductFlags2 = 0;
  }

private:
  SetRestorePointFunction savedEntry_ = nullptr;
  InitializeSecurityFunction savedSecurity_ = nullptr;
};

TEST_F(RunRestorePoint, BegunUnderNameAndVersionAndCommittedAtTheEnd) {
  ASSERT_TRUE(BeginInstallRestorePoint());
  EXPECT_EQ(fake.description, L"Vexamo 2.5");
  EXPECT_EQ(TemporaryLogBytes(), "Creating restore point...OK\r\n");
  EXPECT_EQ(ProductFlags2, 0x2u | 0x20u);
  EXPECT_EQ(std::wstring(CurrentStatusText().TextW()), L"") << "the status line is cleared";
  CommitInstallRestorePoint();
  EXPECT_EQ(fake.ends, 1);
  EXPECT_EQ(fake.endedSequence, 90210);
  EXPECT_EQ(TemporaryLogBytes(), "Creating restore point...OK\r\n");
  EndBegunRestorePoint();
  EXPECT_EQ(fake.ends, 1) << "a committed point is not ended again";
}

TEST_F(RunRestorePoint, WithoutAVersionTheNameAloneDescribesIt) {
  Settings.versionW = String();
  ASSERT_TRUE(BeginInstallRestorePoint());
  EXPECT_EQ(fake.description, L"Vexamo");
}

// A point that could not be begun clears F 0x2: the end neither commits nor logs.
TEST_F(RunRestorePoint, ARefusalIsLoggedAndNothingIsCommitted) {
  const struct {
    uint32_t status;
    const char* log;
  } rows[] = {
      {1058, "Creating restore point...FAILED\r\nSystem Restore is turned off.\r\n\r\n"},
      {0, "Creating restore point...FAILED\r\nFailed, code 0: "},
  };
  for (const auto& row : rows) {
    DeleteTempLog();
    ASSERT_TRUE(InstallLog::Open());
    ProductFlags2 = 0x2 | 0x20;
    fake.beginAnswer = FALSE;
    fake.status = row.status;
    EXPECT_TRUE(BeginInstallRestorePoint()) << "the run goes on";
    EXPECT_EQ(TemporaryLogBytes().rfind(row.log, 0), 0u) << TemporaryLogBytes();
    EXPECT_EQ(ProductFlags2, 0x20u) << row.status;
    CommitInstallRestorePoint();
    EndBegunRestorePoint();
    EXPECT_EQ(fake.ends, 0) << row.status;
    EXPECT_EQ(TemporaryLogBytes().find("commit"), std::string::npos) << row.status;
  }
}

TEST_F(RunRestorePoint, ACommitThatFailsIsLogged) {
  ASSERT_TRUE(BeginInstallRestorePoint());
  fake.endAnswer = FALSE;
  CommitInstallRestorePoint();
  EXPECT_EQ(TemporaryLogBytes(), "Creating restore point...OK\r\nFailed to commit restore point.\r\n");
  EndBegunRestorePoint();
  EXPECT_EQ(fake.ends, 1) << "the failed end is not tried again";
}

// A run that ends before its completion (a refusal, a cancellation, a fatal error) ends in
// ExitInstaller, whose ExitProcess runs no destructor: it commits the begun point itself.
TEST(RestorePointAtExit, TheOrderlyEndCommitsABegunPoint) {
  // The parent's and the child's path: one name the two processes share.
  const std::wstring record = L"C:\\vq-restore-exit-ends.txt";
  if (InChildCase()) {
    UseFakes();
    fake.record = record;
    ProductFlags2 = 0x2;
    BeginInstallRestorePoint();
    ExitInstaller(5);
  }
  DeleteFileW(record.c_str());
  ChildOutcome r = RunCaseInChild();
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 5u);
  EXPECT_EQ(TestFolder::Read(record), "101 90210\n");
  DeleteFileW(record.c_str());
}

TEST(RestorePointAtExit, AnEndWithoutABegunPointCallsNothing) {
  const std::wstring record = L"C:\\vq-restore-none-ends.txt";
  if (InChildCase()) {
    UseFakes();
    fake.record = record;
    ExitInstaller(5);
  }
  DeleteFileW(record.c_str());
  ChildOutcome r = RunCaseInChild();
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 5u);
  EXPECT_EQ(TestFolder::Read(record), "<missing>");
}

}  // namespace
