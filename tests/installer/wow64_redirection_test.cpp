// The run's WOW64 file-system redirection: off for a 64-bit product, back on at the run's end,
// seen through a file written into the system folder; nothing to switch on 32-bit Windows.
#include "installer/wow64_redirection.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform.h"
#include "tests/system/test_folder.h"

namespace {

bool UnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::wstring SystemFolderFile(const wchar_t* folder) {
  return std::wstring(L"C:\\windows\\") + folder + L"\\vq-redirection-" + std::to_wstring(GetCurrentProcessId()) +
         L".txt";
}

TEST(RunRedirection, OffForTheRunAndRestoredOnce) {
  if (!UnderWow64()) {
    EXPECT_FALSE(TurnOffRunRedirection()) << "32-bit Windows has no redirection to switch";
    EXPECT_FALSE(RunRedirectionIsOff());
    RestoreRunRedirection();
    EXPECT_FALSE(RunRedirectionIsOff());
    return;
  }
  std::wstring native = SystemFolderFile(L"sysnative");
  std::wstring system32 = SystemFolderFile(L"system32");
  ASSERT_TRUE(TurnOffRunRedirection());
  EXPECT_TRUE(RunRedirectionIsOff());
  EXPECT_TRUE(TurnOffRunRedirection()) << "a second call keeps the first saved state";
  // Off: "system32" is the 64-bit system folder itself.
  ASSERT_TRUE(TestFolder::Write(system32, "64-bit folder"));
  RestoreRunRedirection();
  EXPECT_FALSE(RunRedirectionIsOff());
  // On again: "system32" is SysWOW64, and the 64-bit folder is reached as "sysnative".
  EXPECT_FALSE(TestFolder::Exists(system32));
  EXPECT_EQ(TestFolder::Read(native), "64-bit folder");
  RestoreRunRedirection();
  EXPECT_FALSE(TestFolder::Exists(system32)) << "a second restore changes nothing";
  EXPECT_TRUE(DeleteFileW(native.c_str()));
}

}  // namespace
