// Tests of PAUSE-line removal, the bytes of a batch file with its code-page line, and the interpreter's path.
#include "system/batch_text.h"

#include "core/platform.h"
#include "system/environment.h"
#include "system/process.h"
#include "system/system_folder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Table tests feed literal text or environment settings to the batch-file functions and compare
// the exact bytes or paths that come back. Many rows pass a made-up Windows version, so the rules
// for old and new systems are checked on whichever one runs the tests; other cases ask the running
// system. The interpreter cases change the process-wide COMSPEC variable, which their fixture
// saves before and puts back after each one.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// The version is given as Windows numbers it: 6, 1 on the NT platform is Windows 7, and 4, 90 on
// the older platform is Windows Me.
OsVersionInfo Windows(DWORD platform, DWORD major, DWORD minor) {
  OsVersionInfo info;
  info.version.dwOSVersionInfoSize = sizeof info.version;
  info.version.dwPlatformId = platform;
  info.version.dwMajorVersion = major;
  info.version.dwMinorVersion = minor;
  info.version.wProductType = VER_NT_WORKSTATION;
  return info;
}

// A removed line takes its break with it, so "@pause" alone leaves nothing, not an empty line.
// Blanks around the word and its letter case do not matter. In "a\rb\n\rc" the CR ends a, the LF
// CR pair ends b, and c gets the break it lacked.
TEST(RemovePauseLines, Table) {
  struct Row {
    const char* text;
    const char* kept;
  };
  const Row rows[] = {
      {"echo a\r\npause\r\necho b\r\n", "echo a\r\necho b\r\n"},
      {"  @ PAUSE  \r\nx", "x\r\n"},
      {"@pause", ""},
      {"\tPause\t\nx\n", "x\r\n"},
      // Only one '@' goes, and a further word keeps the line.
      {"@@pause\r\n", "@@pause\r\n"},
      {"pause >nul\r\npause now\r\necho pause\r\n", "pause >nul\r\npause now\r\necho pause\r\n"},
      {"pausex\r\n", "pausex\r\n"},
      // Kept lines are unchanged, each ends in CR LF; LF CR is one break.
      {"  echo  a  \nb", "  echo  a  \r\nb\r\n"},
      {"a\rb\n\rc", "a\r\nb\r\nc\r\n"},
      {"\r\n\r\n", "\r\n\r\n"},
      {"", ""},
  };
  // The rows share one expectation, so the index in the message tells which of them failed.
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(Bytes(RemovePauseLines(String(rows[i].text))), rows[i].kept) << "row " << i;
  }
}

TEST(EncodeBatchText, BytesOfTheFile) {
  const OsVersionInfo win10 = Windows(VER_PLATFORM_WIN32_NT, 10, 0);
  const OsVersionInfo win7 = Windows(VER_PLATFORM_WIN32_NT, 6, 1);
  // Vista, 6.0, and Windows 7, 6.1, stand on either side of the version where UTF-8 begins.
  const OsVersionInfo vista = Windows(VER_PLATFORM_WIN32_NT, 6, 0);
  const OsVersionInfo xp = Windows(VER_PLATFORM_WIN32_NT, 5, 1);
  const OsVersionInfo me = Windows(VER_PLATFORM_WIN32_WINDOWS, 4, 90);
  struct Row {
    const wchar_t* text;
    const OsVersionInfo* windows;
    std::string bytes;
  };
  const Row rows[] = {
      {L"echo hi\r\n", &win10, "@chcp 1252 >nul\r\necho hi\r\n"},
      {L"echo hi\r\n", &xp, "@chcp 1252 >nul\r\necho hi\r\n"},
      {L"", &win10, "@chcp 1252 >nul\r\n"},
      {L"echo \u00e9\r\n", &win10, "@chcp 65001 >nul\r\necho \xc3\xa9\r\n"},
      {L"echo \u00e9", &win7, "@chcp 65001 >nul\r\necho \xc3\xa9"},
      {L"md \"C:\\\u0416\\\U0001F600\"", &win10, "@chcp 65001 >nul\r\nmd \"C:\\\xd0\x96\\\xf0\x9f\x98\x80\""},
      {L"echo \u00e9", &vista, "@chcp 1252 >nul\r\necho \xe9"},
      {L"echo \u00e9\u20ac", &me, "@chcp 1252 >nul\r\necho \xe9\x80"},
      {L"echo \u0416\u0141", &xp, "@chcp 1252 >nul\r\necho ??"},
      // Full-width quote and backslash: never their ASCII look-alikes.
      {L"del \uff02C:\uff3cx\uff02", &xp, "@chcp 1252 >nul\r\ndel ?C:?x?"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // EncodeBatchText rewrites its argument in place, so each row needs a fresh String.
    String text(rows[i].text);
    EXPECT_TRUE(EncodeBatchText(text, *rows[i].windows)) << "row " << i;
    EXPECT_EQ(Bytes(text), rows[i].bytes) << "row " << i;
  }
}

// Wine reports Windows 7 unless told otherwise, so non-ASCII text becomes UTF-8 here.
TEST(EncodeBatchText, RunningWindows) {
  String text(L"echo \u00e9");
  ASSERT_TRUE(EncodeBatchText(text));
  // The expectation follows the running system, so the test holds on both sides of the boundary.
  const bool utf8 = IsWindows7OrLater();
  EXPECT_EQ(Bytes(text), utf8 ? "@chcp 65001 >nul\r\necho \xc3\xa9" : "@chcp 1252 >nul\r\necho \xe9");
}

// Each case may change COMSPEC; the program's own value comes back afterwards.
class CommandInterpreter : public testing::Test {
protected:
  void SetUp() override {
    wchar_t value[MAX_PATH * 2];
    // When the value fits, the call returns its length without the terminator; when it does not,
    // the size needed. So n is usable as a length only below the buffer size.
    DWORD n = ::GetEnvironmentVariableW(L"COMSPEC", value, MAX_PATH * 2);
    hadComspec_ = n > 0 && n < MAX_PATH * 2;
    if (hadComspec_) comspec_.assign(value, n);
  }
  // A null value removes the variable, so one set by a case does not leak into later tests.
  void TearDown() override { SetEnvironmentVariableW(L"COMSPEC", hadComspec_ ? comspec_.c_str() : nullptr); }

private:
  std::wstring comspec_;
  bool hadComspec_ = false;
};

TEST_F(CommandInterpreter, ComspecWhenItHoldsAPath) {
  const OsVersionInfo win10 = Windows(VER_PLATFORM_WIN32_NT, 10, 0);
  struct Row {
    const wchar_t* comspec;  // null: removed
    std::wstring path;
  };
  // Only the choice of cmd.exe follows the version passed in; the folder expected is the running
  // system's.
  const std::wstring systemCmd = Wide(GetSystemDirectoryPath()) + L"\\cmd.exe";
  const Row rows[] = {
      {L"C:\\my tools\\shell.exe", L"C:\\my tools\\shell.exe"},
      {nullptr, systemCmd},
      {L"   ", systemCmd},
      // A variable that names itself expands to itself.
      {L"%comspec%", systemCmd},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SetEnvironmentVariableW(L"COMSPEC", rows[i].comspec);
    EXPECT_EQ(Wide(GetCommandInterpreterPath(win10)), rows[i].path) << "row " << i;
  }
}

TEST_F(CommandInterpreter, WithoutComspecTheSystemsOwn) {
  // COMSPEC must go first, since a path in it would be returned in place of the system's
  // interpreter.
  SetEnvironmentVariableW(L"COMSPEC", nullptr);
  EXPECT_EQ(Wide(GetCommandInterpreterPath(Windows(VER_PLATFORM_WIN32_WINDOWS, 4, 10))),
            Wide(GetWindowsDirectoryPathW()) + L"\\command.com");
  wchar_t systemFolder[MAX_PATH];
  // Windows itself is asked for the folder here, so the expected path does not rest on the
  // program's own helper.
  ASSERT_GT(GetSystemDirectoryW(systemFolder, MAX_PATH), 0u);
  const String path = GetCommandInterpreterPath();
  EXPECT_EQ(Wide(path), std::wstring(systemFolder) + L"\\cmd.exe");
  // It is the interpreter: it runs a command and gives its exit code.
  String command(L"\"");
  // The quotes keep a path with spaces in one piece, giving a line such as
  // "C:\Windows\system32\cmd.exe" /c exit 3.
  command.AppendW(path, L"\" /c exit 3");
  // An exit code exists only once the process has ended, hence the wait. The unusual 3 shows that
  // the command really ran.
  EXPECT_EQ(RunProcess(command.TextW(), kRunWait | kRunHidden, nullptr, nullptr), 3u);
}

TEST(SystemPrograms, AreStartedByTheirFullPath) {
  const std::wstring systemFolder = Wide(GetSystemDirectoryPath());
  const std::wstring windowsFolder = Wide(GetWindowsDirectoryPathW());
  const wchar_t* names[] = {L"regsvr32.exe", L"regedit.exe", L"cmd.exe", L"notepad.exe"};
  for (size_t i = 0; i < std::size(names); ++i) {
    const std::wstring path = Wide(GetSystemProgramPathW(names[i]));
    // Some of these programs live in the Windows folder and some in the system folder, so either
    // is accepted, but a bare name is not.
    const bool inSystem = path == systemFolder + L"\\" + names[i];
    const bool inWindows = path == windowsFolder + L"\\" + names[i];
    EXPECT_TRUE(inSystem || inWindows) << "row " << i;
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "row " << i;
  }
  EXPECT_EQ(Wide(GetSystemProgramPathW(L"cmd.exe")), systemFolder + L"\\cmd.exe");
  // A name found nowhere still yields a full path in the system folder, so Windows is not left to
  // search for it.
  EXPECT_EQ(Wide(GetSystemProgramPathW(L"vq-no-such-program.exe")), systemFolder + L"\\vq-no-such-program.exe");
}

}  // namespace
