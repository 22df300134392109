// Tests of environment expansion and variables, the Windows and temporary folders and WOW64 redirection.
#include "system/environment.h"

#include "core/platform.h"
#include "system/directories.h"
#include "system/kernel32_functions.h"
#include "tests/support/scoped_variable.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Compares the environment, folder and redirection functions with values the tests set up or with
// what Windows itself answers. ScopedVariable objects plant the variables a test needs, and the
// wide results pass through Wide so that gtest can compare and print them. Outputs and the last
// error are filled with sentinels before many calls, which shows that the call wrote them. The
// redirection test changes a state shared by the process and has to put it back at its end.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

TEST(Environment, ExpandEnvironment) {
  ScopedVariable folder(L"VQ_ENV_FOLDER", L"C:\\vq env");
  std::wstring big(20000, L'x');
  ScopedVariable large(L"VQ_ENV_BIG", big.c_str());
  struct Row {
    const wchar_t* text;
    bool ok;
    std::wstring expected;
  };
  // Names match without regard to case, and an unknown name stays as written yet still counts as
  // success. Failure is kept for a result that does not fit.
  const Row rows[] = {
      {L"%VQ_ENV_FOLDER%\\a.txt", true, L"C:\\vq env\\a.txt"},
      {L"%vq_env_folder%", true, L"C:\\vq env"},
      {L"%VQ_ENV_UNSET_NAME%\\x", true, L"%VQ_ENV_UNSET_NAME%\\x"},
      {L"plain", true, L"plain"},
      {L"", true, L""},
      {L"%VQ_ENV_BIG%", true, big},
      // 40000 units: more than the 31999 the expansion may give, so the text stays.
      {L"%VQ_ENV_BIG%%VQ_ENV_BIG%", false, L"%VQ_ENV_BIG%%VQ_ENV_BIG%"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String text(rows[i].text);
    EXPECT_EQ(ExpandEnvironmentW(text), rows[i].ok) << "row " << i;
    EXPECT_EQ(Wide(text), rows[i].expected) << "row " << i;
  }
}

TEST(Environment, VariableValues) {
  ScopedVariable set(L"VQ_ENV_SET", L"value 1");
  ScopedVariable empty(L"VQ_ENV_EMPTY", L"");
  // The old content has to be gone after each failed lookup below, so the string starts with a
  // value that none of the variables holds.
  String out(L"sentinel");
  EXPECT_TRUE(GetEnvironmentVariableW(L"VQ_ENV_SET", out));
  EXPECT_EQ(Wide(out), L"value 1");
  out = String(L"sentinel");
  // A variable that is set but empty gives the same answer as a missing one: false and an empty
  // string.
  EXPECT_FALSE(GetEnvironmentVariableW(L"VQ_ENV_EMPTY", out));
  EXPECT_EQ(out.Length(), 0);
  out = String(L"sentinel");
  EXPECT_FALSE(GetEnvironmentVariableW(L"VQ_ENV_NOT_THERE", out));
  EXPECT_EQ(out.Length(), 0);
  std::wstring longer(5000, L'y');  // longer than any first guess of a buffer
  ScopedVariable large(L"VQ_ENV_LONGER", longer.c_str());
  EXPECT_TRUE(GetEnvironmentVariableW(L"VQ_ENV_LONGER", out));
  EXPECT_EQ(out.LengthW(), 5000);
  EXPECT_TRUE(Wide(out) == longer);
}

TEST(Environment, WindowsFolder) {
  wchar_t expected[MAX_PATH];
  GetWindowsDirectoryW(expected, MAX_PATH);
  EXPECT_EQ(Wide(GetWindowsDirectoryPathW()), expected);
  char narrow[MAX_PATH];
  GetWindowsDirectoryA(narrow, MAX_PATH);
  EXPECT_STREQ(GetWindowsDirectoryPathA().TextA(), narrow);
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

TEST(TempDirectory, TempPathWhenItExists) {
  wchar_t path[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, path);
  String found = GetTempDirectory();
  // GetTempPathW ends its answer with a backslash and GetTempDirectory does not, so "C:\Temp\" is
  // expected as "C:\Temp".
  EXPECT_EQ(Wide(found), WithoutTrailingBackslash(path));
  EXPECT_NE(found.CharAtW(found.LengthW() - 1), L'\\');
  EXPECT_TRUE(DirectoryExistsW(found.TextW()));
  EXPECT_EQ(Wide(GetTempDirectory()), Wide(found));  // the first answer is kept
}

TEST(TempDirectory, MissingTempFolderFallsBackToTheWindowsTemp) {
  const wchar_t missing[] = L"C:\\vq-no-such-temp-folder\\inner";
  // GetTempPathW looks at TMP, then TEMP, then USERPROFILE, so one variable left alone could still
  // lead to an existing folder.
  ScopedVariable tmp(L"TMP", missing);
  ScopedVariable temp(L"TEMP", missing);
  ScopedVariable profile(L"USERPROFILE", missing);
  std::wstring windowsTemp = Wide(GetWindowsDirectoryPathW()) + L"\\temp";
  ASSERT_TRUE(DirectoryExistsW(windowsTemp.c_str()));
  // GetTempDirectory keeps its first answer, which an earlier test may have caused, so this test
  // calls the function that searches anew.
  std::wstring found = Wide(FindTempDirectory());
  EXPECT_EQ(found, windowsTemp);
}

// "c:\temp" is a folder any user can make first: it never stands in for the missing two.
TEST(TempDirectory, WithoutEitherFolderThereIsNone) {
  // An empty one that older builds made goes first.
  RemoveDirectoryW(L"C:\\temp");
  // RemoveDirectoryW fails on a folder with content, so "C:\temp" may still be there. The later
  // check therefore compares with this state instead of expecting no folder.
  bool rootTempBefore = DirectoryExistsW(L"C:\\temp");
  SetLastError(0xdeadbeef);
  String chosen = ChooseTempDirectory(String(L"C:\\vq-no-such-temp\\"), String(L"C:\\vq-no-such-windows"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Wide(chosen), L"");
  EXPECT_EQ(DirectoryExistsW(L"C:\\temp"), rootTempBefore);
  String windowsTemp = ChooseTempDirectory(String(L"C:\\vq-no-such-temp"), GetWindowsDirectoryPathW());
  EXPECT_EQ(Wide(windowsTemp), Wide(GetWindowsDirectoryPathW()) + L"\\temp");
}

TEST(Wow64Redirection, SwitchesWhereTheSystemHasThem) {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (wow64) {
    // A junk value that is not null, so a call that leaves the pointer alone can be noticed in the
    // second half of the test.
    void* saved = reinterpret_cast<void*>(1);
    EXPECT_TRUE(DisableWow64Redirection(&saved));
    EXPECT_TRUE(RevertWow64Redirection(saved));
  }
  // While both functions are held empty, the wrappers must report failure through their result and
  // the last error, and the saved pointer must become null.
  HoldKernel32FunctionEmpty(Kernel32Function::Wow64DisableWow64FsRedirection, true);
  HoldKernel32FunctionEmpty(Kernel32Function::Wow64RevertWow64FsRedirection, true);
  void* saved = reinterpret_cast<void*>(1);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DisableWow64Redirection(&saved));
  EXPECT_EQ(GetLastError(), 120u);
  EXPECT_EQ(saved, nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(RevertWow64Redirection(nullptr));
  EXPECT_EQ(GetLastError(), 120u);
  // The checks above are EXPECT and not ASSERT, so a failed one still reaches these lines and
  // later tests get the functions back.
  HoldKernel32FunctionEmpty(Kernel32Function::Wow64DisableWow64FsRedirection, false);
  HoldKernel32FunctionEmpty(Kernel32Function::Wow64RevertWow64FsRedirection, false);
}

}  // namespace
