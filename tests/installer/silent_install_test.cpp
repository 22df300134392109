// End-to-end silent installations of attached payloads, checked from outside as a user
// would: the files with their bytes, times and attributes, Install.log, the Uninstall key in
// the 32-bit registry view, Uninstall.DAT, the uninstaller, the /r: program, a second run
// into the first run's folder, and a file in use replaced at the next reboot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/platform.h"
#include "installer/run_state.h"
#include "attached_runs.h"
#include "tests/installer/pending_operations_value.h"
#include "tests/system/test_folder.h"

namespace {

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Each case installs a product of its own ("Vexamo E2E " and the case's word, as
// tests/installer/make_installers.py names them), since the cases run side by side.
std::wstring ProductKeyName = L"Vexamo E2E";
std::wstring ProductKeyPath() { return std::wstring(kUninstallRoot) + L"\\" + ProductKeyName; }
// L 0x4 uninstall support, 0x40 Install.log always, 0x100000 a line per file, 0x20 xz chunks.
constexpr uint64_t kPayloadFlags = 0x4 | 0x40 | 0x100000 | 0x20;

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A value of the product's Uninstall key, read in the 32-bit view; false when missing.
bool ReadUninstallValue(const wchar_t* name, DWORD wantedType, void* data, DWORD size) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProductKeyPath().c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  bool ok = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
            type == wantedType;
  RegCloseKey(key);
  return ok;
}

std::wstring UninstallText(const wchar_t* name) {
  wchar_t buffer[2048] = {};
  if (!ReadUninstallValue(name, REG_SZ, buffer, sizeof(buffer) - sizeof(wchar_t))) return L"<absent>";
  return buffer;
}

DWORD UninstallNumber(const wchar_t* name) {
  DWORD value = 0xdeadbeef;
  ReadUninstallValue(name, REG_DWORD, &value, sizeof(value));
  return value;
}

bool UninstallKeyExists() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProductKeyPath().c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

void DeleteUninstallKey() {
  HKEY parent;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) != ERROR_SUCCESS)
    return;
  RegDeleteKeyExW(parent, ProductKeyName.c_str(), KEY_WOW64_32KEY, 0);
  RegCloseKey(parent);
}

// The file's last-write time in the local time of that date, as the user sees it.
std::string LocalWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return "<missing>";
  SYSTEMTIME utc, local;
  FileTimeToSystemTime(&data.ftLastWriteTime, &utc);
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  char text[32];
  snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.wYear, local.wMonth, local.wDay, local.wHour,
           local.wMinute, local.wSecond);
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The system's text of a Windows error, as the installer's failure entries carry it.
std::string SystemErrorText(DWORD code) {
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof(text),
                 nullptr);
  std::string out(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

// The names of a PE image's sections in table order, each followed by a blank.
std::string SectionNames(const std::string& image) {
  auto u16 = [&image](size_t at) { return at + 2 <= image.size() ? unsigned(uint8_t(image[at]) | uint8_t(image[at + 1]) << 8) : 0u; };
  size_t pe = u16(0x3C);
  size_t table = pe + 24 + u16(pe + 20);
  std::string names;
  for (unsigned i = 0; i < u16(pe + 6) && table + 40 * (i + 1) <= image.size(); ++i)
    names += std::string(image.c_str() + table + 40 * i, strnlen(image.c_str() + table + 40 * i, 8)) + " ";
  return names;
}

std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[8];
  snprintf(text, sizeof(text), "%02d%02d%02d", now.wYear % 100, now.wMonth, now.wDay);
  return text;
}

// Each test owns a folder, the product's Uninstall key and the installers it writes there.
class SilentInstall : public ::testing::Test {
protected:
  void TearDown() override { DeleteUninstallKey(); }

  // The case's product: its Uninstall key starts absent.
  void UseProduct(const wchar_t* word) {
    ProductKeyName = std::wstring(L"Vexamo E2E ") + word;
    DeleteUninstallKey();
  }

  std::wstring Write(const char* name) { return WriteAttachedInstaller(folder_.Path(), name); }

  InstallerRun Run(const std::wstring& exe, const std::wstring& arguments) {
    InstallerRun run = RunInstallerWith(exe, arguments);
    ExpectAnInstallationRun(run, exe);
    EXPECT_TRUE(run.boxes.empty());
    return run;
  }

  // A silent run into dir with a /r: program that leaves the file launched, while an
  // existing held file in dir is open without sharing.
  void RunWhileHeld(const std::wstring& exe, const std::wstring& dir, const std::wstring& held,
                    const std::wstring& launched) {
    CreateDirectoryW(dir.c_str(), nullptr);
    ASSERT_TRUE(TestFolder::Write(held, "old bytes"));
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Run(exe, L"/silent /d:\"" + dir + L"\" /r:\"C:\\windows\\system32\\cmd.exe /c echo started>" + launched + L"\"");
    CloseHandle(holder);
  }

  TestFolder folder_{L"silent"};
};

TEST_F(SilentInstall, AFreshInstallationLeavesItsFilesLogAndUninstallRecord) {
  UseProduct(L"Fresh");
  std::wstring exe = Write("SilentInstall");
  std::wstring dir = folder_ / L"first";
  std::wstring launched = folder_ / L"launched.txt";
  Run(exe, L"/silent /d:\"" + dir + L"\" /r:\"C:\\windows\\system32\\cmd.exe /c echo started>" + launched + L"\"");

  // The files: bytes, the record's time (local time of its own date), attributes.
  std::string table;
  for (int i = 0; i < 256 * 8; ++i) table += char(i % 256);
  const struct {
    const wchar_t* name;
    std::string bytes;
    const char* time;  // null: the record has no date, so the file keeps the time of its writing
    DWORD attributes;  // 0: the record keeps whatever the file gets
  } files[] = {
      {L"a.txt", "alpha\r\n", "2024-01-15 10:20:30", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {L"sub\\b.bin", table, "2025-07-01 12:00:00", FILE_ATTRIBUTE_ARCHIVE},
      {L"hidden.txt", "h", "2025-03-30 01:30:00", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
      {L"empty.txt", "", nullptr, 0},
  };
  for (const auto& f : files) {
    std::wstring path = dir + L"\\" + f.name;
    EXPECT_EQ(TestFolder::Read(path), f.bytes) << Narrow(f.name);
    if (f.time != nullptr) {
      EXPECT_EQ(LocalWriteTime(path), f.time) << Narrow(f.name);
    }
    if (f.attributes != 0) {
      EXPECT_EQ(GetFileAttributesW(path.c_str()), f.attributes) << Narrow(f.name);
    }
  }

  // Install.log: its mark, the header, one line per file, the closing text.
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  std::string d = Narrow(dir);
  EXPECT_EQ(log.rfind("\xEF\xBB\xBFInstallation log for: Vexamo E2E\r\nInstall date: ", 0), 0u) << log;
  for (const std::string& line : std::initializer_list<std::string>{
           "\r\nInstall type: New\r\nInstall location: " + d + "\r\nInstaller version: 43.0\r\n",
        "\r\nProduct version: 2.5\r\n", "\r\na.txt >>> " + d + "\\a.txt\r\n", "\r\nsub\\b.bin >>> " + d + "\\sub\\b.bin\r\n",
        "\r\nUninstaller >>> " + d + "\\Uninstall\\uninstall.exe\r\n", "\r\nLaunch on exit: C:\\windows\\system32\\cmd.exe"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  }
  EXPECT_TRUE(EndsWith(log, "\r\n\r\nInstallation complete.\r\n")) << log;
  EXPECT_EQ(log.find("Overwriting version"), std::string::npos);

  // The Uninstall key in the 32-bit view.
  std::wstring uninstaller = L"\"" + dir + L"\\Uninstall\\uninstall.exe\"";
  EXPECT_EQ(UninstallText(L"UninstallString"), uninstaller + L" /u:\"" + ProductKeyName + L"\"");
  EXPECT_EQ(UninstallText(L"QuietUninstallString"), uninstaller + L" /a /u:\"" + ProductKeyName + L"\"");
  EXPECT_EQ(UninstallText(L"InstallLocation"), dir);
  std::string today = Today();
  EXPECT_EQ(UninstallText(L"InstallDate"), std::wstring(today.begin(), today.end()));
  EXPECT_EQ(UninstallText(L"DisplayName"), L"Vexamo E2E");
  EXPECT_EQ(UninstallText(L"DisplayVersion"), L"2.5");
  EXPECT_EQ(UninstallNumber(L"VersionMajor"), 2u);
  EXPECT_EQ(UninstallNumber(L"VersionMinor"), 5u);
  EXPECT_EQ(UninstallText(L"ProductFlags"), std::to_wstring(int64_t(ApplySilentMode(kPayloadFlags))));
  DWORD size = UninstallNumber(L"EstimatedSize");
  EXPECT_GT(size, 0u);
  EXPECT_NE(size, 0xdeadbeefu);
  ULONGLONG session = 0;
  DWORD sessionSize = sizeof(session);
  EXPECT_TRUE(ReadUninstallValue(L"Session", REG_QWORD, &session, sessionSize));
  // A silent run has no background window, so none of its look is kept.
  for (const wchar_t* look : {L"DisplayTitle", L"TitleColor", L"TopColor", L"MonoColor", L"CopyrightText"})
    EXPECT_EQ(UninstallText(look), L"<absent>") << Narrow(look);

  // Uninstall.DAT: the files and folders to remove, then the texts in the run's language.
  std::string dat = TestFolder::Read(dir + L"\\Uninstall\\Uninstall.DAT");
  for (const std::string& line : std::initializer_list<std::string>{d + "\\a.txt\r\n", "~" + d + "\\sub\r\n", d + "\\sub\\b.bin\r\n", d + "\\empty.txt\r\n"})
    EXPECT_NE(dat.find(line), std::string::npos) << line << "\nin\n" << dat;
  size_t strings = dat.find("\r\n\r\n[Strings]\r\n");
  ASSERT_NE(strings, std::string::npos) << dat;
  std::string ids;
  for (size_t at = dat.find("\r\n~", strings); at != std::string::npos; at = dat.find("\r\n~", at + 1))
    ids += dat.substr(at + 3, dat.find("\r\n", at + 3) - at - 3) + " ";
  EXPECT_EQ(ids, "10 15 20 30 34 35 49 53 55 56 57 58 59 65 67 68 69 70 71 74 79 80 99 100 101 104 107 108 109 110 "
                 "111 999 ");

  // The uninstaller is the installer itself.
  EXPECT_EQ(TestFolder::Read(dir + L"\\Uninstall\\uninstall.exe"), TestFolder::Read(exe));

  // The /r: program was started after the run; it may still be on its way.
  for (int i = 0; i < 200 && !TestFolder::Exists(launched); ++i) Sleep(50);
  EXPECT_TRUE(TestFolder::Exists(launched));

  // A second run with another folder installs into the first one and adds a section.
  std::wstring second = folder_ / L"second";
  Run(exe, L"/silent /d:\"" + second + L"\"");
  EXPECT_FALSE(TestFolder::Exists(second));
  std::string again = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  ASSERT_EQ(again.substr(0, log.size()), log);
  std::string section = again.substr(log.size());
  EXPECT_EQ(section.rfind("\r\n\r\n" + std::string(46, '*') + "\r\nInstallation log for: Vexamo E2E\r\n", 0), 0u)
      << section;
  EXPECT_NE(section.find("\r\nInstall type: Reinstall\r\n"), std::string::npos) << section;
  EXPECT_NE(section.find("\r\nOverwriting version: 2.5\r\n"), std::string::npos) << section;
  EXPECT_EQ(UninstallText(L"InstallLocation"), dir);
}

// A file held open by another program: with L 0x800 the new bytes wait for the next start of
// Windows, and the run restarts it (recorded by this build) instead of starting the /r: program.
TEST_F(SilentInstall, AFileInUseIsReplacedAtTheRebootThatTheRunAsksFor) {
  UseProduct(L"Reboot");
  std::wstring exe = Write("SilentReboot");
  std::wstring dir = folder_ / L"product";
  std::wstring held = dir + L"\\held.txt";
  std::wstring saved = PendingOperations();
  std::wstring launched = folder_ / L"launched.txt";
  RunWhileHeld(exe, dir, held, launched);
  std::wstring pending = PendingOperations();
  RestorePendingOperations(saved);

  EXPECT_EQ(TestFolder::Read(dir + L"\\free.txt"), "free");
  EXPECT_EQ(TestFolder::Read(held), "old bytes");
  EXPECT_NE(LowerCase(pending).find(LowerCase(held)), std::wstring::npos);
  EXPECT_EQ(TestFolder::Read(folder_ / L"restart-request.txt"), "kind=2 options=0 reason=0x80040002\r\n");
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  EXPECT_NE(log.find("\"" + Narrow(held) + "\" was successfully registered for replacement.\r\nTemporary file is \""),
            std::string::npos)
      << log;
  EXPECT_TRUE(EndsWith(log, "\r\n\r\nInstallation complete.\r\n")) << log;
  int64_t flags = _wtoi64(UninstallText(L"ProductFlags").c_str());
  EXPECT_TRUE(flags & 0x4000) << flags;
  // The run ended with the restart: nothing was started after it.
  EXPECT_FALSE(TestFolder::Exists(launched));
}

// With L 0x800 clear the held file is a failure the summary names; the rest installs, and
// the uninstall record is still written.
TEST_F(SilentInstall, AFileInUseWithoutReplacementIsNamedInTheSummary) {
  UseProduct(L"Held");
  std::wstring exe = Write("SilentHeldFile");
  std::wstring dir = folder_ / L"product";
  std::wstring held = dir + L"\\held.txt";
  std::wstring launched = folder_ / L"launched.txt";
  RunWhileHeld(exe, dir, held, launched);

  EXPECT_EQ(TestFolder::Read(dir + L"\\free.txt"), "free");
  EXPECT_EQ(TestFolder::Read(held), "old bytes");
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  size_t summary = log.find("\r\n*** FAILURE SUMMARY ***\r\n");
  ASSERT_NE(summary, std::string::npos) << log;
  EXPECT_NE(log.find("Not installed: " + Narrow(held) + "\r\n" + SystemErrorText(ERROR_SHARING_VIOLATION), summary),
            std::string::npos)
      << log;
  EXPECT_TRUE(UninstallKeyExists());
  EXPECT_NE(TestFolder::Read(dir + L"\\Uninstall\\Uninstall.DAT"), "<missing>");
  // A run with failures starts no /r: program; wait as long as a start would take.
  Sleep(500);
  EXPECT_FALSE(TestFolder::Exists(launched));
}

// A /r: program that cannot be started is named at the end of the finished Install.log.
TEST_F(SilentInstall, AProgramThatDoesNotStartIsNamedInTheLog) {
  UseProduct(L"Launch");
  std::wstring exe = Write("SilentLaunch");
  std::wstring dir = folder_ / L"product";
  std::wstring missing = folder_ / L"missing.exe";
  Run(exe, L"/silent /d:\"" + dir + L"\" /r:\"" + missing + L"\"");
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  std::string line = "\r\nInstallation complete.\r\nFailed to launch command: " + Narrow(missing) + "\r\n" +
                     SystemErrorText(ERROR_FILE_NOT_FOUND) + "\r\n";
  EXPECT_TRUE(EndsWith(log, line)) << log;
}

// With F 0x20 the uninstaller is the installer's own image with its payload section cut out.
TEST_F(SilentInstall, TheImageUninstallerLeavesThePayloadBehind) {
  UseProduct(L"Image");
  std::wstring exe = Write("SilentImage");
  std::wstring dir = folder_ / L"product";
  Run(exe, L"/silent /d:\"" + dir + L"\"");
  std::string uninstaller = TestFolder::Read(dir + L"\\Uninstall\\uninstall.exe");
  std::string installer = TestFolder::Read(exe);
  ASSERT_EQ(uninstaller.substr(0, 2), "MZ");
  EXPECT_LT(uninstaller.size(), installer.size());
  EXPECT_EQ(SectionNames(installer), SectionNames(uninstaller) + ".setup ");
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  EXPECT_NE(log.find("\r\nUninstaller >>> " + Narrow(dir) + "\\Uninstall\\uninstall.exe\r\n"), std::string::npos) << log;
}

// With the data behind the section (data location 1) the data area stays behind too: the
// uninstaller installs nothing, and a copy of the product's data would make it as large.
TEST_F(SilentInstall, TheImageUninstallerLeavesADataAreaInTheFileBehind) {
  UseProduct(L"ImageData");
  std::wstring exe = Write("SilentImageDataInFile");
  std::wstring dir = folder_ / L"product";
  Run(exe, L"/silent /d:\"" + dir + L"\"");
  const size_t noise = 300000;
  ASSERT_EQ(TestFolder::Read(dir + L"\\noise.bin").size(), noise);
  std::string uninstaller = TestFolder::Read(dir + L"\\Uninstall\\uninstall.exe");
  std::string installer = TestFolder::Read(exe);
  ASSERT_EQ(uninstaller.substr(0, 2), "MZ");
  EXPECT_LT(uninstaller.size() + noise, installer.size());
  EXPECT_EQ(SectionNames(installer), SectionNames(uninstaller) + ".setup ");
}

// The folder's "VQT" files: what a replacement begun in it left.
int TemporaryFilesIn(const std::wstring& folder) { return TestFolder::CountMatching(folder, L"VQT*"); }

// A file that was there before a run that ended half-way through writing it (the build that
// stops itself, exit code 77): the old bytes are whole; only the half-written successor
// beside it shows that the run was there.
TEST_F(SilentInstall, ARunEndedMidWriteLeavesTheOldFileWhole) {
  UseProduct(L"Stopped");
  std::wstring exe = Write("SilentStopped");
  ASSERT_TRUE(TestFolder::Write(folder_ / L"stop-mid-write", ""));
  std::wstring dir = folder_ / L"product";
  CreateDirectoryW(dir.c_str(), nullptr);
  ASSERT_TRUE(TestFolder::Write(dir + L"\\kept.txt", "old bytes"));
  InstallerRun run = RunInstallerWith(exe, L"/silent /d:\"" + dir + L"\"");
  EXPECT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 77u);
  EXPECT_EQ(TestFolder::Read(dir + L"\\kept.txt"), "old bytes");
  EXPECT_EQ(TemporaryFilesIn(dir), 1);
}

// Bytes that read back other than written (L 0x40000, the build that spoils them) never
// replace the file that was there; the summary names it.
TEST_F(SilentInstall, ACopyThatReadsBackWrongLeavesTheOldFile) {
  UseProduct(L"ReadBack");
  std::wstring exe = Write("SilentReadBack");
  ASSERT_TRUE(TestFolder::Write(folder_ / L"spoil-read-back", ""));
  std::wstring dir = folder_ / L"product";
  CreateDirectoryW(dir.c_str(), nullptr);
  ASSERT_TRUE(TestFolder::Write(dir + L"\\kept.txt", "old bytes"));
  Run(exe, L"/silent /d:\"" + dir + L"\"");
  EXPECT_EQ(TestFolder::Read(dir + L"\\kept.txt"), "old bytes");
  EXPECT_EQ(TemporaryFilesIn(dir), 0);
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  size_t summary = log.find("\r\n*** FAILURE SUMMARY ***\r\n");
  ASSERT_NE(summary, std::string::npos) << log;
  EXPECT_NE(log.find("Not installed: " + Narrow(dir) + "\\kept.txt\r\n", summary), std::string::npos) << log;
}

// The file the version in the installer's payload holds: "version N " over and over, 2.5 MiB.
std::string FullVolumeBytes(int version) {
  std::string piece = "version " + std::to_string(version) + " ";
  std::string bytes;
  for (int i = 0; i < 5 * 1024 * 1024 / 20; ++i) bytes += piece;
  return bytes;
}

// A second version installed over the first on the prefix's volume of 4 MiB, its drive V:
// (cmake/wine_tests.cmake), where the new file does not fit beside the old one: the old bytes
// stay whole and the summary gives the system's reason, the disk being full.
TEST(SilentInstallFullVolume, ASecondInstallOnAFullVolumeKeepsTheOldFile) {
  TestFolder run(L"V:\\", L"silent");
  ASSERT_TRUE(TestFolder::Exists(run.Path())) << "no small volume in this prefix";
  TestFolder programs(L"silent-full");
  std::wstring dir = run / L"product";
  for (int version = 1; version <= 2; ++version) {
    std::wstring exe = WriteAttachedInstaller(programs.Path(), ("SilentFull" + std::to_string(version)).c_str());
    InstallerRun result = RunInstallerWith(exe, L"/silent /d:\"" + dir + L"\"");
    ExpectAnInstallationRun(result, exe);
    EXPECT_TRUE(result.boxes.empty());
  }
  EXPECT_TRUE(TestFolder::Read(dir + L"\\big.bin") == FullVolumeBytes(1)) << "big.bin is not the first version's";
  EXPECT_EQ(TemporaryFilesIn(dir), 0);
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  size_t second = log.rfind("Installation log for: ");
  ASSERT_NE(second, std::string::npos) << log;
  size_t summary = log.find("\r\n*** FAILURE SUMMARY ***\r\n", second);
  ASSERT_NE(summary, std::string::npos) << log;
  EXPECT_NE(log.find("Not installed: " + Narrow(dir) + "\\big.bin\r\n" + SystemErrorText(ERROR_DISK_FULL), summary),
            std::string::npos)
      << log.substr(second);
  EXPECT_EQ(log.find("5922"), std::string::npos) << log.substr(second);
}

// The file of the "SilentPieces" products (tests/installer/make_installers.py): 3 MiB of 32 KiB
// runs, noise that does not compress, then the version's byte; larger than the file loop
// holds whole, so it is written in pieces as its chunks of 256 KiB arrive.
std::string PieceFileBytes(int version) {
  std::string bytes(3 * 1024 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = (i >> 15) % 2 == 0 ? char((uint64_t{i} * 2654435761u >> 13) & 0xFF) : char(version);
  return bytes;
}

// Written in pieces and read back (L 0x40000): the file is whole with its time and
// attributes, and a second version replaces it whole, leaving no file beside it.
TEST_F(SilentInstall, AFileWrittenInPiecesInstallsWholeAndReplacesTheOldOne) {
  UseProduct(L"Pieces");
  std::wstring dir = folder_ / L"product";
  std::wstring big = dir + L"\\big.bin";
  for (int version = 1; version <= 2; ++version) {
    Run(Write(("SilentPieces" + std::to_string(version)).c_str()), L"/silent /d:\"" + dir + L"\"");
    EXPECT_TRUE(TestFolder::Read(big) == PieceFileBytes(version)) << "big.bin is not version " << version << "'s";
    EXPECT_EQ(TestFolder::Read(dir + L"\\small.txt"), "small " + std::to_string(version));
    EXPECT_EQ(LocalWriteTime(big), "2025-06-15 10:20:30");
    EXPECT_EQ(GetFileAttributesW(big.c_str()) & 0x27, 0x20u);
    EXPECT_EQ(TemporaryFilesIn(dir), 0);
    std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
    EXPECT_NE(log.find("\r\nbig.bin >>> " + Narrow(big) + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("*** FAILURE SUMMARY ***"), std::string::npos) << log;
  }
}

// Over a file that was there: a run that ends half-way through the pieces keeps the old bytes
// whole (only its unfinished successor lies beside it), and pieces that read back wrong
// never replace it; the summary names it.
TEST_F(SilentInstall, AFileInPiecesThatFailsMidWayLeavesTheOldFile) {
  const struct {
    const wchar_t* product;
    const char* installer;
    const wchar_t* marker;
  } rows[] = {{L"PiecesStopped", "SilentPiecesStopped", L"stop-mid-write"},
              {L"PiecesReadBack", "SilentPiecesReadBack", L"spoil-read-back"}};
  for (const auto& row : rows) {
    UseProduct(row.product);
    std::wstring exe = Write(row.installer);
    ASSERT_TRUE(TestFolder::Write(folder_ / row.marker, ""));
    std::wstring dir = folder_ / row.product;
    CreateDirectoryW(dir.c_str(), nullptr);
    ASSERT_TRUE(TestFolder::Write(dir + L"\\big.bin", "old bytes"));
    InstallerRun run = RunInstallerWith(exe, L"/silent /d:\"" + dir + L"\"");
    DeleteFileW((folder_ / row.marker).c_str());
    EXPECT_EQ(TestFolder::Read(dir + L"\\big.bin"), "old bytes") << row.installer;
    if (row.marker == std::wstring(L"stop-mid-write")) {
      EXPECT_EQ(run.exitCode, 77u);
      EXPECT_EQ(TemporaryFilesIn(dir), 1);
      continue;
    }
    ExpectAnInstallationRun(run, exe);
    EXPECT_EQ(TemporaryFilesIn(dir), 0);
    std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
    size_t summary = log.find("\r\n*** FAILURE SUMMARY ***\r\n");
    ASSERT_NE(summary, std::string::npos) << log;
    EXPECT_NE(log.find("Not installed: " + Narrow(dir) + "\\big.bin\r\n", summary), std::string::npos) << log;
  }
}

// A fatal record (an applet without a name), met in the file loop behind a file it wrote: the
// run ends as a fatal error does, and Install.log keeps what it did and why it ended.
TEST_F(SilentInstall, AFatalRecordInTheFileLoopStillFinishesTheLog) {
  UseProduct(L"Lacking");
  std::wstring exe = Write("SilentLacking");
  std::wstring dir = folder_ / L"product";
  Run(exe, L"/silent /d:\"" + dir + L"\"");
  EXPECT_EQ(TestFolder::Read(dir + L"\\first.txt"), "first");
  EXPECT_FALSE(TestFolder::Exists(dir + L"\\applet.cpl"));
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");
  EXPECT_EQ(log.rfind("\xEF\xBB\xBFInstallation log for: Vexamo E2E\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nfirst.txt >>> " + Narrow(dir) + "\\first.txt\r\n"), std::string::npos) << log;
  size_t summary = log.find("\r\n*** FAILURE SUMMARY ***\r\n");
  ASSERT_NE(summary, std::string::npos) << log;
  EXPECT_NE(log.find("Error code: 78", summary), std::string::npos) << log;
}

}  // namespace
