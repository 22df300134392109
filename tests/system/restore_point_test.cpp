// Restore points through the entry seam (Windows' answers), Wine's own srclient, and the COM security set before them.
#include "system/restore_point.h"

#include "core/platform.h"
#include "system/error_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks RestorePoint through two replaceable entries, one for the restore call and one for COM
// security. The global fake holds the answers a test chooses and records what the call received;
// the fixture installs the fakes, resets their state and puts the saved entries back. Begin sets
// COM security first and then calls the library, and End makes a second call with the sequence
// number the first one returned. The last test uses the entries as they are, under Wine.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// What the fake SRSetRestorePointW saw and answers.
struct FakeRestore {
  int calls = 0;
  uint32_t lastEvent = 0;
  int64_t lastSequence = -1;
  std::wstring lastDescription;
  BOOL answer = TRUE;
  uint32_t status = 0;
  bool crash = false;
} fake;

BOOL WINAPI FakeSetRestorePoint(RestorePointInfoW* info, StateManagerStatus* status) {
  // A write through null raises an access violation, which Begin has to turn into an error text.
  // It comes before the count, so a crashing call isn't counted.
  if (fake.crash) *static_cast<volatile int*>(nullptr) = 1;
  fake.calls++;
  fake.lastEvent = info->eventType;
  fake.lastSequence = info->sequenceNumber;
  fake.lastDescription = info->description;
  status->status = fake.status;
  // A refused call gives 0, so SequenceNumber() must stay 0 after a failed Begin.
  status->sequenceNumber = fake.answer ? 4711 : 0;
  return fake.answer;
}

HRESULT comSecurityAnswer = S_OK;
int comSecurityCalls = 0;

HRESULT WINAPI FakeComSecurity(PSECURITY_DESCRIPTOR, LONG, SOLE_AUTHENTICATION_SERVICE*, void*, DWORD, DWORD, void*,
                               DWORD, void*) {
  comSecurityCalls++;
  return comSecurityAnswer;
}

// Puts the fakes in the seams for one test and the real entries back afterwards.
class RestorePointSeam : public testing::Test {
protected:
  void SetUp() override {
    // Both entry functions return references, so assigning to their result swaps the pointer the
    // code under test calls.
    savedEntry_ = RestorePointEntry();
    savedSecurity_ = ComSecurityEntry();
    RestorePointEntry() = &FakeSetRestorePoint;
    ComSecurityEntry() = &FakeComSecurity;
    fake = FakeRestore();
    comSecurityAnswer = S_OK;
    comSecurityCalls = 0;
  }
  void TearDown() override {
    RestorePointEntry() = savedEntry_;
    ComSecurityEntry() = savedSecurity_;
  }

private:
  SetRestorePointFunction savedEntry_ = nullptr;
  InitializeSecurityFunction savedSecurity_ = nullptr;
};

TEST_F(RestorePointSeam, KeepsTheFirst255UnitsOfTheDescription) {
  std::wstring description(300, L'd');
  // Index 254 holds the last unit kept and index 255 the first one dropped. A cut one place off
  // would change the size or the final letter.
  description[254] = L'e';
  description[255] = L'x';
  RestorePoint point;
  String error("sentinel");
  EXPECT_TRUE(point.Begin(description.c_str(), &error));
  EXPECT_EQ(fake.lastEvent, kBeginSystemChange);
  EXPECT_EQ(fake.lastDescription.size(), 255u);
  EXPECT_EQ(fake.lastDescription.back(), L'e');
  EXPECT_EQ(point.SequenceNumber(), 4711);
}

TEST_F(RestorePointSeam, EndTwiceCallsTheLibraryOnce) {
  {
    RestorePoint point;
    ASSERT_TRUE(point.Begin(L"twice", nullptr));
    EXPECT_TRUE(point.End());
    EXPECT_EQ(fake.lastEvent, kEndSystemChange);
    EXPECT_EQ(fake.lastSequence, 4711);
    EXPECT_FALSE(point.End());
    // One call from Begin and one from the first End; the second End is refused without reaching
    // the library.
    EXPECT_EQ(fake.calls, 2);
  }
  EXPECT_EQ(fake.calls, 2) << "the destructor of an ended point calls nothing";
  {
    RestorePoint point;
    ASSERT_TRUE(point.Begin(L"left open", nullptr));
  }
  EXPECT_EQ(fake.calls, 4) << "the destructor ends a begun point";
  EXPECT_EQ(fake.lastEvent, kEndSystemChange);
}

TEST_F(RestorePointSeam, FailureTexts) {
  struct Row {
    BOOL answer;
    uint32_t status;
    bool crash;
    std::wstring error;
  } rows[] = {
      {FALSE, 1058, false, L"System Restore is turned off."},
      {FALSE, 5, false, L"Failed, code 5: " + Wide(ErrorTextW(5))},
      {FALSE, 0, true, L"Crashed"},
  };
  for (const Row& row : rows) {
    fake.answer = row.answer;
    fake.status = row.status;
    fake.crash = row.crash;
    RestorePoint point;
    String error;
    EXPECT_FALSE(point.Begin(L"refused", &error)) << row.status;
    EXPECT_EQ(Wide(error), row.error);
    EXPECT_EQ(point.SequenceNumber(), 0);
    // A failed Begin leaves nothing open, so there is nothing to end.
    EXPECT_FALSE(point.End());
  }
}

TEST_F(RestorePointSeam, SecurityAlreadySetCountsAsSet) {
  // CoInitializeSecurity answers this when the process already has its security set, which is good
  // enough for Begin to go on.
  comSecurityAnswer = RPC_E_TOO_LATE;
  RestorePoint point;
  String error;
  EXPECT_TRUE(point.Begin(L"too late", &error));
  EXPECT_EQ(fake.calls, 1);
}

TEST_F(RestorePointSeam, RefusedSecurityStopsBeforeTheLibrary) {
  comSecurityAnswer = E_ACCESSDENIED;
  RestorePoint point;
  String error;
  EXPECT_FALSE(point.Begin(L"refused", &error));
  EXPECT_EQ(Wide(error), L"Failed to initialize COM security: Error 0x80070005: " + Wide(HResultTextW(E_ACCESSDENIED)));
  // The security step ran once and its failure kept Begin from calling the library.
  EXPECT_EQ(fake.calls, 0);
  EXPECT_EQ(comSecurityCalls, 1);
}

// Wine's srclient answers FALSE with status 0; its CoInitializeSecurity succeeds every time.
TEST(RestorePointUnderWine, TheSystemsOwnLibraryRefusesWithStatusZero) {
  // CoInitializeSecurity needs COM initialized on the thread first.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  String error;
  EXPECT_TRUE(InitializeComSecurity(error));
  EXPECT_TRUE(InitializeComSecurity(error)) << "a second setting is no failure";
  RestorePoint point;
  String text;
  EXPECT_FALSE(point.Begin(L"Vexamo", &text));
  EXPECT_EQ(Wide(text), L"Failed, code 0: ");
  // A bound entry shows that the refusal came from the library's answer, not from a failure to
  // load it.
  EXPECT_NE(RestorePointEntry(), nullptr) << "bound from the system folder's srclient.dll";
  EXPECT_FALSE(point.End());
  CoUninitialize();
}

}  // namespace
