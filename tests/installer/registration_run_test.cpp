// Silent installations of COM servers, type libraries, fonts, drivers, MSI packages, applets and
// versioned files, checked from outside: the keys, values and files the registrations leave,
// Install.log word for word, the record a failed or crashed registration still leaves; and the
// uninstaller's undo of the same registrations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform.h"
#include "core/string_buffer.h"
#include "attached_runs.h"
#include "installer/file_registrations.h"
#include "installer/inf_drivers.h"
#include "installer/msi_products.h"
#include "installer/registration.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "file_test_support.h"
#include "tests/support/scoped_variable.h"
#include "tests/system/test_folder.h"

namespace {

// tests/installer/com_server_fixture.cpp and registration_fixture.idl.
const wchar_t kServerKey[] = L"Software\\Classes\\CLSID\\{7C3E9A41-5B2D-4F60-8E17-A94B0C6D2E53}";
const wchar_t kTypeLibraryKey[] = L"Software\\Classes\\TypeLib\\{3D8B5F27-6C41-4A9E-B0D3-58E2A7C1F946}";
const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const wchar_t kSharedDlls[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// E_FAIL, as the fixture's export gives it, in the log's signed decimal.
const char kFailedExportLine[] = "FAILED, code -2147467259\r\n";
// Wine's and Windows' regsvr32 /s exit code for a library without the export.
const char kNoExportLine[] = "FAILED, code 4\r\n";

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A key's default text in the 32-bit view, as the installer's own registrations write it;
// "<absent>" when the key or the value is missing.
std::wstring DefaultText(const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return L"<absent>";
  wchar_t text[1024] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  DWORD type = 0;
  LONG status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::wstring(text) : L"<absent>";
}

bool KeyExists(const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

void DeleteTree(const std::wstring& parent, const std::wstring& name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return;
  RegDeleteTreeW(key, name.c_str());
  RegDeleteKeyExW(key, name.c_str(), KEY_WOW64_32KEY, 0);
  RegCloseKey(key);
}

void DeleteSharedCount(const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, path.c_str());
  RegCloseKey(key);
}

void DeleteRegistrations() {
  DeleteTree(L"Software\\Classes\\CLSID", L"{7C3E9A41-5B2D-4F60-8E17-A94B0C6D2E53}");
  DeleteTree(L"Software\\Classes\\TypeLib", L"{3D8B5F27-6C41-4A9E-B0D3-58E2A7C1F946}");
}

std::string Contents(const std::string& log) { return "\nin\n" + log; }

// Each case installs one registration into a folder of its own; the prefix-wide keys start
// and end absent.
class RegistrationRun : public ::testing::Test {
protected:
  void SetUp() override { DeleteRegistrations(); }
  void TearDown() override {
    DeleteRegistrations();
    DeleteTree(kUninstallRoot, product_);
    for (const std::wstring& path : counted_) DeleteSharedCount(path);
  }

  // A silent run of the named installer for the product into a new folder; the registered
  // file is "bin\\" + file there, and the run counts it among the shared files.
  void Install(const char* installer, const wchar_t* product, const wchar_t* file) {
    product_ = std::wstring(L"Vexamo Registration ") + product;
    DeleteTree(kUninstallRoot, product_);
    dir_ = folder_ / (L"run" + std::to_wstring(counted_.size()));
    installed_ = dir_ + L"\\bin\\" + file;
    counted_.push_back(installed_);
    InstallerRun run = RunAttachedInstaller(folder_.Path(), installer, L"/silent /d:\"" + dir_ + L"\"");
    EXPECT_TRUE(run.boxes.empty());
    log_ = TestFolder::Read(dir_ + L"\\Uninstall\\Install.log");
  }

  std::string ComLine(const std::string& outcome) const {
    return "\r\nRegistering COM File \"" + Narrow(installed_) + "\"..." + outcome;
  }

  TestFolder folder_{L"registration"};
  std::wstring product_, dir_, installed_;
  std::vector<std::wstring> counted_;
  std::string log_;
};

// regsvr32 registers the server itself; the key names the installed file.
TEST_F(RegistrationRun, AComServerIsRegisteredByRegsvr32) {
  Install("RegComServer", L"Com", L"vqcom.dll");
  EXPECT_NE(log_.find(ComLine("OK\r\n")), std::string::npos) << Contents(log_);
  EXPECT_EQ(DefaultText(kServerKey), L"Vexamo test server");
  EXPECT_EQ(DefaultText(std::wstring(kServerKey) + L"\\InprocServer32"), installed_);
}

// The export's own answer decides once regsvr32 failed; the fault of the export is caught,
// logged and summed up, and the run still leaves its uninstall record.
TEST_F(RegistrationRun, TheExportDecidesWhenRegsvr32Fails) {
  const struct {
    const wchar_t* mode;
    std::string outcome;
    bool registered;
  } rows[] = {{L"regsvr32", "OK\r\n", true}, {L"always", kFailedExportLine, false}, {L"fault", "CRASHED!\r\n", false}};
  for (const auto& row : rows) {
    ScopedVariable mode(L"VQ_COM_FIXTURE", row.mode);
    Install("RegComServer", L"Com", L"vqcom.dll");
    const std::string name = Narrow(row.mode);
    EXPECT_NE(log_.find(ComLine(row.outcome)), std::string::npos) << name << Contents(log_);
    EXPECT_EQ(KeyExists(kServerKey), row.registered) << name;
    const bool crashed = row.outcome == "CRASHED!\r\n";
    const std::string summary = "Crashed while registering COM file " + Narrow(installed_) + "\r\n";
    EXPECT_EQ(log_.find(summary) != std::string::npos, crashed) << name << Contents(log_);
    EXPECT_TRUE(KeyExists(std::wstring(kUninstallRoot) + L"\\" + product_)) << name;
    EXPECT_TRUE(TestFolder::Exists(dir_ + L"\\Uninstall\\Uninstall.DAT")) << name;
    EXPECT_EQ(TestFolder::Read(dir_ + L"\\a.txt"), "alpha") << name;
    DeleteRegistrations();
  }
}

// Without the export neither way registers, and regsvr32's own code is what the log gives.
TEST_F(RegistrationRun, ALibraryWithoutTheExportIsReportedWithRegsvr32sCode) {
  Install("RegNoExport", L"Plain", L"plain.dll");
  EXPECT_NE(log_.find(ComLine(kNoExportLine)), std::string::npos) << Contents(log_);
  EXPECT_EQ(log_.find("Crashed while"), std::string::npos) << Contents(log_);
}

// The type library is registered for its installed path.
TEST_F(RegistrationRun, ATypeLibraryIsRegisteredForItsInstalledPath) {
  Install("RegTypeLibrary", L"Types", L"types.tlb");
  const std::string line = "\r\nRegistering Type Library \"" + Narrow(installed_) + "\"...OK\r\n";
  EXPECT_NE(log_.find(line), std::string::npos) << Contents(log_);
  EXPECT_EQ(DefaultText(std::wstring(kTypeLibraryKey) + L"\\2.1"), L"Vexamo installed types");
  EXPECT_EQ(DefaultText(std::wstring(kTypeLibraryKey) + L"\\2.1\\0\\win32"), installed_);
}

// A file that is no type library fails with the loader's error text on a line of its own.
TEST_F(RegistrationRun, ABrokenTypeLibraryFailsWithItsErrorText) {
  Install("RegBrokenTypeLibrary", L"Broken", L"broken.tlb");
  const std::string start = "\r\nRegistering Type Library \"" + Narrow(installed_) + "\"...FAILED\r\n";
  size_t at = log_.find(start);
  ASSERT_NE(at, std::string::npos) << Contents(log_);
  size_t textEnd = log_.find("\r\n", at + start.size());
  ASSERT_NE(textEnd, std::string::npos);
  EXPECT_GT(textEnd, at + start.size()) << "no error text" << Contents(log_);
  EXPECT_FALSE(KeyExists(kTypeLibraryKey));
}

// The uninstaller's undo removes what a real registration left, by regsvr32 or, when that
// fails, by the export in this process.
TEST_F(RegistrationRun, TheUndoOfAComServerLeavesNoneOfItsKeys) {
  const wchar_t* modes[] = {L"", L"regsvr32"};
  for (const wchar_t* m : modes) {
    Install("RegComServer", L"Com", L"vqcom.dll");
    ASSERT_TRUE(KeyExists(kServerKey));
    ScopedVariable mode(L"VQ_COM_FIXTURE", m);
    String narrow;
    narrow.SetBytesA(Narrow(installed_).c_str());
    EXPECT_TRUE(UndoComServerRegistration(narrow)) << Narrow(m);
    EXPECT_FALSE(KeyExists(kServerKey)) << Narrow(m);
  }
}

TEST_F(RegistrationRun, TheUndoOfATypeLibraryLeavesNoneOfItsKeys) {
  Install("RegTypeLibrary", L"Types", L"types.tlb");
  ASSERT_TRUE(KeyExists(kTypeLibraryKey));
  String narrow;
  narrow.SetBytesA(Narrow(installed_).c_str());
  EXPECT_TRUE(UndoTypeLibraryRegistration(narrow));
  EXPECT_FALSE(KeyExists(std::wstring(kTypeLibraryKey) + L"\\2.1"));
}

// The version fixture (tests/installer/version_fixture.rc), "2, 0, 1, 5", as one block.
extern "C" const char binary_vq_version_fixture_image_bin_start[];
extern "C" const char binary_vq_version_fixture_image_bin_end[];

// tests/installer/make_installers.py and msi_fixture.wxs.
const wchar_t kAppletClsid[] = L"{D3A8E5F1-6B29-4C70-9E14-7F2B0A6C8D35}";
const wchar_t kClsidRoot[] = L"Software\\Classes\\CLSID";
const wchar_t kNameSpaceRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace";
const wchar_t kFontsKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const wchar_t kFontValue[] = L"Vexamo Sans (TrueType)";
const wchar_t kMsiValueKey[] = L"Software\\Vexamo\\Msi Fixture";
const char kErrorCodeText[] = "Error code: ";

std::wstring WindowsPath(const wchar_t* tail) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  return std::wstring(windows) + tail;
}

std::wstring FontFile() { return WindowsPath(L"\\Fonts\\vqsans.ttf"); }
std::wstring InfCopy() { return WindowsPath(L"\\inf\\vqdrv.inf"); }
std::wstring MsiMarkerFile() {
  wchar_t folder[MAX_PATH] = {};
  ExpandEnvironmentStringsW(L"%ProgramFiles%\\Vexamo Msi Fixture\\msi_marker.txt", folder, MAX_PATH);
  return folder;
}

// A text value in the chosen view; "<absent>" when the key or the value is missing.
std::wstring TextValue(const std::wstring& path, const wchar_t* name, REGSAM view) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return L"<absent>";
  wchar_t text[2048] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  DWORD type = 0;
  LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::wstring(text) : L"<absent>";
}

bool KeyExistsIn(const std::wstring& path, REGSAM view) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void DeleteTreeIn(const std::wstring& parent, const std::wstring& name, REGSAM view) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return;
  RegDeleteTreeW(key, name.c_str());
  RegDeleteKeyExW(key, name.c_str(), view, 0);
  RegCloseKey(key);
}

void DeleteValueIn(const std::wstring& path, const wchar_t* name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

bool SetLocalWriteTime(const std::wstring& path, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME local = {year, month, 0, day, hour, minute, second, 0};
  FILETIME localTime, utc;
  if (!SystemTimeToFileTime(&local, &localTime) || !LocalFileTimeToFileTime(&localTime, &utc)) return false;
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BOOL set = SetFileTime(file, nullptr, nullptr, &utc);
  CloseHandle(file);
  return set != FALSE;
}

String NarrowString(const std::string& text) {
  String out;
  out.SetBytesA(text.c_str());
  return out;
}

std::string LogOf(const String& text) { return std::string(text.TextA(), text.Length()); }

// The failure summary's part of the log; empty without one.
std::string Summary(const std::string& log) {
  size_t at = log.find("*** FAILURE SUMMARY ***");
  return at == std::string::npos ? std::string() : log.substr(at);
}

// Each case installs into a folder of its own; the prefix-wide font, driver copy, package and
// applet keys start and end absent.
class FileRegistrationRun : public ::testing::Test {
protected:
  void SetUp() override { DeletePrefixWide(); }
  void TearDown() override {
    DeletePrefixWide();
    for (const std::wstring& key : products_) DeleteTree(kUninstallRoot, L"Vexamo Registration " + key);
  }

  void DeletePrefixWide() {
    DeleteValueIn(kFontsKey, kFontValue);
    DeleteFileW(FontFile().c_str());
    DeleteFileW(InfCopy().c_str());
    DeleteFileW(WindowsPath(L"\\inf\\vqdrv.pnf").c_str());
    for (const std::wstring& package : packages_)
      if (TestFolder::Exists(package)) RemoveMsiProduct(package.c_str(), L"", 2, nullptr);
    DeleteTreeIn(kClsidRoot, kAppletClsid, KEY_WOW64_64KEY);
    DeleteTreeIn(kNameSpaceRoot, kAppletClsid, KEY_WOW64_64KEY);
  }

  // A silent run of the named installer into a new folder (its name ends in tail).
  void Install(const char* installer, const wchar_t* product, const std::wstring& tail = L"") {
    products_.push_back(product);
    DeleteTree(kUninstallRoot, L"Vexamo Registration " + std::wstring(product));
    dir_ = folder_ / (L"run" + std::to_wstring(runs_++) + tail);
    CreateDirectoryW(dir_.c_str(), nullptr);
    PlaceFiles();
    InstallerRun run = RunAttachedInstaller(folder_.Path(), installer, L"/silent /d:\"" + dir_ + L"\"");
    EXPECT_TRUE(run.boxes.empty());
    log_ = TestFolder::Read(dir_ + L"\\Uninstall\\Install.log");
    dat_ = TestFolder::Read(dir_ + L"\\Uninstall\\Uninstall.DAT");
  }
  virtual void PlaceFiles() {}

  std::wstring Bin(const wchar_t* name) const { return dir_ + L"\\bin\\" + name; }
  std::string Line(const std::string& text) const { return "\r\n" + text + "\r\n"; }

  UninstallDataLists DatLists() const {
    UninstallDataLists lists;
    ReadUninstallData(NarrowString(dat_), lists);
    return lists;
  }

  TestFolder folder_{L"regfiles"};
  int runs_ = 0;
  std::vector<std::wstring> products_, packages_;
  std::wstring dir_;
  std::string log_, dat_;
};

// The font goes to the Fonts folder under the name its bare destination gives, with its value
// and its pair in ProductFonts; the uninstaller's removal takes value and file again, also in
// automatic mode with the asking font mode.
TEST_F(FileRegistrationRun, AFontIsRegisteredUnderItsInstalledNameAndRemovedAgain) {
  const struct {
    uint32_t mode;
    bool automatic;
  } rows[] = {{2, false}, {1, true}};
  for (const auto& row : rows) {
    Install("RegFont", L"Font");
    const std::string name = std::to_string(row.mode);
    EXPECT_EQ(TextValue(kFontsKey, kFontValue, KEY_WOW64_32KEY), L"vqsans.ttf") << name;
    ASSERT_TRUE(TestFolder::Exists(FontFile())) << name;
    std::wstring fonts = TextValue(std::wstring(kUninstallRoot) + L"\\Vexamo Registration Font", L"ProductFonts",
                                   KEY_WOW64_32KEY);
    EXPECT_EQ(fonts, L"\"Vexamo Sans (TrueType)\" \"vqsans.ttf\" ") << name;
    EXPECT_TRUE(RemoveProductFonts(NarrowString(Narrow(fonts)), row.mode, row.automatic, nullptr)) << name;
    EXPECT_EQ(TextValue(kFontsKey, kFontValue, KEY_WOW64_32KEY), L"<absent>") << name;
    EXPECT_FALSE(TestFolder::Exists(FontFile())) << name;
  }
}

// Font mode 0, and mode 1 answered no, keep the font.
TEST_F(FileRegistrationRun, AKeptFontStays) {
  Install("RegFont", L"Font");
  String fonts = NarrowString("\"Vexamo Sans (TrueType)\" \"vqsans.ttf\"");
  EXPECT_FALSE(RemoveProductFonts(fonts, 0, true, nullptr));
  EXPECT_FALSE(RemoveProductFonts(fonts, 1, false, [](const String&) { return false; }));
  EXPECT_EQ(TextValue(kFontsKey, kFontValue, KEY_WOW64_32KEY), L"vqsans.ttf");
  EXPECT_TRUE(TestFolder::Exists(FontFile()));
}

// A font file name from the uninstall record that climbs out of the Fonts folder deletes nothing.
TEST_F(FileRegistrationRun, AFontNameOutsideTheFontsFolderDeletesNothing) {
  const std::wstring victim = folder_ / L"victim.ttf";
  ASSERT_TRUE(TestFolder::Write(victim, "not the product's"));
  const std::wstring climbing = L"..\\..\\" + folder_.Path().substr(3) + L"\\victim.ttf";
  ASSERT_TRUE(TestFolder::Exists(WindowsPath(L"\\Fonts\\") + climbing));
  RemoveProductFonts(NarrowString("\"Victim\" \"" + Narrow(climbing) + "\" "), 2, false, nullptr);
  EXPECT_EQ(TestFolder::Read(victim), "not the product's");
}

// The INF's copy in the Windows INF folder is logged and recorded for the uninstaller, whose
// undo removes it.
TEST_F(FileRegistrationRun, AnInfDriverIsCopiedRecordedAndRemoved) {
  Install("RegInf", L"Inf");
  const std::string location = Narrow(InfCopy());
  EXPECT_NE(log_.find("Installing driver \"" + Narrow(Bin(L"vqdrv.inf")) + "\"...OK\r\nFinal driver location: " +
                      location + "\r\n"),
            std::string::npos)
      << Contents(log_);
  EXPECT_TRUE(TestFolder::Exists(InfCopy()));
  EXPECT_NE(dat_.find("\r\n[INF]\r\n" + location + "\r\n"), std::string::npos) << Contents(dat_);
  UninstallDataLists lists = DatLists();
  ASSERT_EQ(lists.infLines.count, 1);
  UninstallInfDrivers(lists.infLines);
  EXPECT_FALSE(TestFolder::Exists(InfCopy()));
}

// An INF that the setup library refuses is logged with its code and text and not recorded.
TEST_F(FileRegistrationRun, ARefusedInfIsLoggedWithItsCode) {
  Install("RegInfBroken", L"Inf");
  const std::string start = "\r\nInstalling driver \"" + Narrow(Bin(L"vqdrv.inf")) + "\"...FAILED!  Code ";
  size_t at = log_.find(start);
  ASSERT_NE(at, std::string::npos) << Contents(log_);
  size_t code = at + start.size();
  size_t colon = log_.find(": ", code);
  ASSERT_NE(colon, std::string::npos) << Contents(log_);
  EXPECT_GT(colon, code);
  EXPECT_EQ(log_.find_first_not_of("0123456789", code), colon) << Contents(log_);
  EXPECT_EQ(dat_.find("[INF]"), std::string::npos) << Contents(dat_);
  EXPECT_EQ(Summary(log_).find("vqdrv.inf"), std::string::npos) << Contents(log_);
}

// The package is installed (its file and value), logged, and listed with the record's option
// only under flag 0x80; the undo removes it, also from a folder whose name holds a comma.
TEST_F(FileRegistrationRun, AnMsiPackageIsInstalledListedAndRemoved) {
  Install("RegMsiUnlisted", L"Msi");
  packages_.push_back(Bin(L"vqfixture.msi"));
  EXPECT_NE(log_.find("Installing MSI package \"" + Narrow(Bin(L"vqfixture.msi")) + "\"...OK\r\n"), std::string::npos)
      << Contents(log_);
  EXPECT_TRUE(TestFolder::Exists(MsiMarkerFile()));
  EXPECT_EQ(TextValue(kMsiValueKey, L"Marker", KEY_WOW64_32KEY), L"installed");
  EXPECT_EQ(dat_.find("[MSI]"), std::string::npos) << Contents(dat_);
  RemoveMsiProduct(Bin(L"vqfixture.msi").c_str(), L"", 2, nullptr);
  ASSERT_FALSE(TestFolder::Exists(MsiMarkerFile()));

  Install("RegMsiListed", L"Msi", L",comma");
  packages_.push_back(Bin(L"vqfixture.msi"));
  EXPECT_TRUE(TestFolder::Exists(MsiMarkerFile()));
  EXPECT_NE(dat_.find("\r\n[MSI]\r\n\"" + Narrow(Bin(L"vqfixture.msi")) + "\",5\r\n"), std::string::npos)
      << Contents(dat_);
  UninstallDataLists lists = DatLists();
  ASSERT_EQ(lists.msiLines.count, 1);
  SilentMode = true;
  FailureText.Free();
  String kept;
  UninstallMsiPackages(lists.msiLines, kept);
  EXPECT_EQ(kept.Length(), 0) << LogOf(kept);
  EXPECT_EQ(FailureText.LengthW(), 0);
  EXPECT_FALSE(TestFolder::Exists(MsiMarkerFile()));
  EXPECT_EQ(TextValue(kMsiValueKey, L"Marker", KEY_WOW64_32KEY), L"<absent>");
}

// A package that is gone by the uninstallation keeps its line, with the Windows Installer's
// code in FailureText (2 under Wine, 1619 on Windows).
TEST_F(FileRegistrationRun, AMissingPackageKeepsItsLine) {
  std::wstring missing = folder_ / L"gone,1.msi";
  PtrVector<String> lines;
  lines.Add(NarrowString("\"" + Narrow(missing) + "\",2"));
  SilentMode = true;
  FailureText.Free();
  String kept;
  UninstallMsiPackages(lines, kept);
  EXPECT_EQ(LogOf(kept), "\"" + Narrow(missing) + "\",2\r\n");
  std::wstring failure(FailureText.TextW(), FailureText.LengthW());
  const std::wstring start = L"Failed to uninstall " + missing + L", code ";
  EXPECT_TRUE(failure.rfind(start + L"2: ", 0) == 0 || failure.rfind(start + L"1619: ", 0) == 0) << Narrow(failure);
}

// A file that is no package fails with the Windows Installer's code, in the log and the summary.
TEST_F(FileRegistrationRun, ABrokenPackageFailsInTheLogAndTheSummary) {
  Install("RegMsiBroken", L"Msi");
  const std::string start = "Installing MSI package \"" + Narrow(Bin(L"broken.msi")) + "\"...FAILED code ";
  size_t at = log_.find(start);
  ASSERT_NE(at, std::string::npos) << Contents(log_);
  std::string line = log_.substr(at, log_.find("\r\n", at) + 2 - at);
  EXPECT_NE(line.find(": ", start.size()), std::string::npos) << line;
  EXPECT_NE(Summary(log_).find(line), std::string::npos) << Contents(log_);
  EXPECT_EQ(dat_.find("[MSI]"), std::string::npos) << Contents(dat_);
}

// Without the Windows Installer and the setup library the package fails with 120 and the
// drivers are skipped with one line; the run still completes.
TEST_F(FileRegistrationRun, WithoutMsiAndSetupLibrariesThePackageFailsAndDriversAreSkipped) {
  wchar_t overrides[256] = {};
  GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 256);
  if (std::wstring(overrides).find(L"setupapi=d") == std::wstring::npos) GTEST_SKIP() << "needs its own run";
  Install("RegOverridden", L"Overridden");
  packages_.push_back(Bin(L"vqfixture.msi"));
  EXPECT_NE(log_.find("Cannot install INF files...unable to open Setupapi.dll\r\n"), std::string::npos)
      << Contents(log_);
  const std::string failed =
      "Installing MSI package \"" + Narrow(Bin(L"vqfixture.msi")) + "\"...FAILED code 120: ";
  EXPECT_NE(Summary(log_).find(failed), std::string::npos) << Contents(log_);
  EXPECT_FALSE(TestFolder::Exists(InfCopy()));
  EXPECT_FALSE(TestFolder::Exists(MsiMarkerFile()));
  EXPECT_TRUE(TestFolder::Exists(Bin(L"vqdrv.inf")));
  EXPECT_TRUE(TestFolder::Exists(dir_ + L"\\Uninstall\\Uninstall.DAT"));
}

// The applet's keys are the 64-bit view's, both listed with '*' for the uninstaller.
TEST_F(FileRegistrationRun, AnAppletIsRegisteredInThe64BitView) {
  Install("RegApplet", L"Applet");
  const std::wstring clsid = std::wstring(kClsidRoot) + L"\\" + kAppletClsid;
  const std::wstring nameSpace = std::wstring(kNameSpaceRoot) + L"\\" + kAppletClsid;
  const std::wstring applet = Bin(L"vqapplet.cpl");
  EXPECT_NE(log_.find("Registering control panel applet \"Vexamo Applet\"...OK\r\n"), std::string::npos)
      << Contents(log_);
  EXPECT_EQ(TextValue(clsid, nullptr, KEY_WOW64_64KEY), L"Vexamo Applet");
  EXPECT_EQ(TextValue(clsid + L"\\DefaultIcon", nullptr, KEY_WOW64_64KEY), applet);
  EXPECT_EQ(TextValue(clsid + L"\\Shell\\Open\\Command", nullptr, KEY_WOW64_64KEY), L"\"" + applet + L"\" /page:2");
  EXPECT_EQ(TextValue(nameSpace, nullptr, KEY_WOW64_64KEY), L"Vexamo Applet");
  EXPECT_NE(dat_.find("*\\HKLM\\Software\\Classes\\CLSID\\" + Narrow(kAppletClsid) + "\r\n"), std::string::npos)
      << Contents(dat_);
  EXPECT_NE(dat_.find("*\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\" +
                      Narrow(kAppletClsid) + "\r\n"),
            std::string::npos)
      << Contents(dat_);
}

// An applet without a name, without a CLSID, or with one that is a key path ends the run with
// its fatal error before anything of it is written.
TEST_F(FileRegistrationRun, AnAppletWithoutNameOrClsidEndsTheRunUnwritten) {
  const struct {
    const char* installer;
    int code;
  } rows[] = {{"RegAppletNoName", 78}, {"RegAppletNoClsid", 79}, {"RegAppletPathClsid", 79}};
  for (const auto& row : rows) {
    Install(row.installer, L"Applet");
    EXPECT_NE(Summary(log_).find(kErrorCodeText + std::to_string(row.code)), std::string::npos)
        << row.installer << Contents(log_);
    EXPECT_FALSE(TestFolder::Exists(Bin(L"vqapplet.cpl"))) << row.installer;
    EXPECT_FALSE(KeyExistsIn(std::wstring(kClsidRoot) + L"\\" + kAppletClsid, KEY_WOW64_64KEY)) << row.installer;
    EXPECT_FALSE(KeyExistsIn(std::wstring(kClsidRoot) + L"\\a", KEY_WOW64_64KEY)) << row.installer;
    EXPECT_EQ(log_.find("Registering control panel applet"), std::string::npos) << row.installer;
  }
}

// An applet whose file is held is still registered, for the file that replaces it at the reboot.
class HeldAppletRun : public FileRegistrationRun {
protected:
  void PlaceFiles() override {
    CreateDirectoryW((dir_ + L"\\bin").c_str(), nullptr);
    ASSERT_TRUE(TestFolder::Write(Bin(L"vqapplet.cpl"), "old applet"));
    held_ = CreateFileW(Bin(L"vqapplet.cpl").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
    DropPendingRename(dir_);
    FileRegistrationRun::TearDown();
  }
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_F(HeldAppletRun, AnAppletAwaitingItsReplacementIsRegistered) {
  Install("RegAppletHeld", L"Applet");
  EXPECT_NE(log_.find("\"" + Narrow(Bin(L"vqapplet.cpl")) + "\" was successfully registered for replacement."),
            std::string::npos)
      << Contents(log_);
  EXPECT_NE(log_.find("Registering control panel applet \"Vexamo Applet\"...OK\r\n"), std::string::npos)
      << Contents(log_);
  const std::wstring clsid = std::wstring(kClsidRoot) + L"\\" + kAppletClsid;
  EXPECT_EQ(TextValue(clsid + L"\\DefaultIcon", nullptr, KEY_WOW64_64KEY), Bin(L"vqapplet.cpl"));
}

// The versioned kind over files placed first: four with FileVersion "2, 0, 1, 5" and one
// without a version resource, all older than the records.
class VersionedFileRun : public FileRegistrationRun {
protected:
  void PlaceFiles() override {
    const std::string versioned(binary_vq_version_fixture_image_bin_start,
                                binary_vq_version_fixture_image_bin_end - binary_vq_version_fixture_image_bin_start);
    for (const wchar_t* name : {L"v4.dll", L"v5.dll", L"v10.dll", L"blank.dll", L"plain.dll"}) {
      std::wstring path = dir_ + L"\\" + name;
      ASSERT_TRUE(TestFolder::Write(path, std::wstring(name) == L"plain.dll" ? std::string("old bytes") : versioned));
      ASSERT_TRUE(SetLocalWriteTime(path, 2024, 2, 3, 4, 5, 6));
    }
  }
  std::string In(const char* name) const { return Narrow(dir_) + "\\" + name; }
};

TEST_F(VersionedFileRun, OnlyANewerVersionIsWrittenAndTheLogSaysWhy) {
  Install("RegVersions", L"Versions");
  const std::string dates = "its date (2025/06/07 08:09:10) is newer than 2024/02/03 04:05:06";
  const std::string lines[] = {
      In("v4.dll") + " was not installed because its version (2.0.1.4) is not newer than 2.0.1.5\r\n",
      In("v5.dll") + " was not installed because its version (2.0.1.5) is not newer than 2.0.1.5\r\n",
      In("v10.dll") + " needs replacement because its version (2.0.1.10) is newer than 2.0.1.5 and " + dates + "\r\n",
      In("blank.dll") + " needs replacement because " + dates + "\r\n",
      In("plain.dll") + " needs replacement because " + dates + "\r\n"};
  for (const std::string& line : lines) EXPECT_NE(log_.find("\r\n" + line), std::string::npos) << line << Contents(log_);
  EXPECT_EQ(TestFolder::Read(dir_ + L"\\v10.dll"), "new v10.dll");
  EXPECT_EQ(TestFolder::Read(dir_ + L"\\blank.dll"), "new blank.dll");
  EXPECT_EQ(TestFolder::Read(dir_ + L"\\plain.dll"), "new plain.dll");
  EXPECT_NE(TestFolder::Read(dir_ + L"\\v4.dll"), "new v4.dll");
  EXPECT_NE(TestFolder::Read(dir_ + L"\\v5.dll"), "new v5.dll");
  // A kept file of the product is still the product's at uninstall.
  EXPECT_NE(dat_.find(In("v4.dll") + "\r\n"), std::string::npos) << Contents(dat_);
}

}  // namespace
