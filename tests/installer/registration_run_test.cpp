// Silent installations of a COM server and a type library, checked from outside: the keys
// the registrations leave, Install.log word for word, the record a crashed registration still
// leaves; and the uninstaller's undo of the same registrations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform.h"
#include "core/string_buffer.h"
#include "attached_runs.h"
#include "installer/registration.h"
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

}  // namespace
