// The process's start-up before the command line: the take-ownership privilege enabled in the
// token, and the session number drawn.
#include "installer/run_phases.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/platform.h"
#include "installer/run_state.h"

namespace {

// The privilege's state in the process token: -1 when the token lacks it.
int PrivilegeEnabled(const wchar_t* name) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return -1;
  LUID luid;
  DWORD size = 0;
  // With no buffer this call fails by design and only reports the needed byte count in size.
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  // The extra byte keeps the buffer non-empty even if the size query left 0.
  std::vector<BYTE> buffer(size + 1);
  bool read = LookupPrivilegeValueW(nullptr, name, &luid) &&
              GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size);
  CloseHandle(token);
  if (!read) return -1;
  const TOKEN_PRIVILEGES* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
    // LUID has no equality operator, so both halves are compared. A match yields 1 or 0, which
    // keeps "held but disabled" apart from the -1 for "not held".
    if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart)
      return (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
  }
  return -1;
}

void SetPrivilege(const wchar_t* name, bool enable) {
  HANDLE token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid));
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  // The call also succeeds when the token lacks the privilege, so this check alone doesn't prove
  // the change; the test reads the state back through PrivilegeEnabled.
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr));
  CloseHandle(token);
}

TEST(PrepareProcess, EnablesTakeOwnershipAndDrawsTheSession) {
  // Disabled first, so that the 1 expected later can't be left over from the token's initial
  // state.
  SetPrivilege(L"SeTakeOwnershipPrivilege", false);
  ASSERT_EQ(PrivilegeEnabled(L"SeTakeOwnershipPrivilege"), 0) << "the prefix's token holds the privilege, disabled";
  // Zero lies outside the range accepted below, so an undrawn number fails.
  SessionNumber = 0;
  PrepareProcess(GetModuleHandleW(nullptr));
  EXPECT_EQ(PrivilegeEnabled(L"SeTakeOwnershipPrivilege"), 1);
  EXPECT_GE(SessionNumber, 1u);
  EXPECT_LE(SessionNumber, 0x7FFFFFFFFFFFFFFFull);
}

}  // namespace
