// End-to-end runs of the start-up checks over attached payloads: the settings check of what
// this build lacks, the uninstall names, the signature of the own file, bitness, OS
// exclusion, the master product and the single instance.
#include "core/platform.h"

#include <gtest/gtest.h>
#include <wintrust.h>

#include <cstring>
#include <string>

#include "installer/fatal_errors.h"
#include "system/directories.h"
#include "system/os_version.h"
#include "attached_runs.h"

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// A run that passed every check installs its one file to the end, without a box.
std::wstring PassedTheChecks() { return std::wstring(); }
std::wstring Corrupt(int code, DWORD systemError = 0) {
  return Wide(FatalInstallerErrorText(code, String(), systemError != 0, systemError));
}

// The payloads' default install folder (tests/installer/make_installers.py).
constexpr wchar_t kLacksFolder[] = L"C:\\vq-checks-lacks";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VqChecksMaster";

bool Is64BitWindowsHere() {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  return wow64 != FALSE;
}

class StartupRuns : public ::testing::Test {
protected:
  static void SetUpTestSuite() { folder_ = MakeRunFolder(L"vq-startup-"); }
  static void TearDownTestSuite() { RemoveDirectoryW(folder_.c_str()); }

  static InstallerRun Run(const char* name, const std::wstring& arguments) {
    return RunAttachedInstaller(folder_, name, arguments);
  }

  // The text of the one box an automatic run showed; empty when it showed none.
  static std::wstring Shown(const char* name, const std::wstring& arguments = L"/a") {
    InstallerRun run = Run(name, arguments);
    if (run.boxes.empty()) return std::wstring();
    EXPECT_EQ(run.boxes.size(), 1u) << name;
    EXPECT_EQ(run.boxes[0].caption, L"Error") << name;
    return run.boxes[0].text;
  }

  // Shown for a run that is to pass the checks: it installs into a folder of its own, where
  // its one file is checked and removed again.
  static std::wstring ShownPassing(const char* name) {
    std::wstring dir = folder_ + L"\\" + std::wstring(name, name + strlen(name)) + L"-installed";
    std::wstring shown = Shown(name, L"/a /d:\"" + dir + L"\"");
    std::wstring file = dir + L"\\a.txt";
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << name;
    DeleteFileW(file.c_str());
    RemoveDirectoryW(dir.c_str());
    return shown;
  }

  // Only the master product's case writes the key (cases run side by side).
  static void RemoveMaster() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, view, 0);
  }
  static void WriteMaster(REGSAM view, const wchar_t* version) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    auto put = [key](const wchar_t* name, const wchar_t* text) {
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(2 * (wcslen(text) + 1)));
    };
    put(L"UninstallString", L"C:\\master\\uninstall.exe");
    put(L"InstallLocation", L"C:\\master");
    put(L"DisplayVersion", version);
    RegCloseKey(key);
  }

  static std::wstring folder_;
};

std::wstring StartupRuns::folder_;

// Nothing of the settings is lacking now.
TEST_F(StartupRuns, WhatThisBuildLacksEndsTheRunAtTheSettings) {
  // The progress dialog is no lack of a silent run: silent mode drops it, and the run installs.
  std::wstring dir = folder_ + L"\\silent-installed";
  EXPECT_TRUE(Run("LacksProgressDialog", L"/silent /d:\"" + dir + L"\"").boxes.empty());
  EXPECT_TRUE(DeleteFileW((dir + L"\\a.txt").c_str()));
  RemoveDirectoryW(dir.c_str());
}

// Settings that a step would refuse only after the files were placed end the run at the
// settings check: no install folder, no Install.log.
TEST_F(StartupRuns, FaultsMetMidRunEndTheRunBeforeAnythingChanged) {
  const struct {
    const char* name;
    int code;
  } cases[] = {{"FaultFirewallLine", FatalCode::kBadFirewallRecord},
               {"FaultUninstallValueType", FatalCode::kBadUninstallValueType},
               {"FaultProductRegistry", FatalCode::kEmptyFileName}};
  DeleteDirectoryTreeW(kLacksFolder, 0);
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(c.name), Corrupt(c.code)) << c.name;
    EXPECT_EQ(GetFileAttributesW(kLacksFolder), INVALID_FILE_ATTRIBUTES) << c.name;
    EXPECT_TRUE(Run(c.name, L"/silent").boxes.empty()) << c.name;
    EXPECT_EQ(GetFileAttributesW(kLacksFolder), INVALID_FILE_ATTRIBUTES) << c.name;
  }
}

TEST_F(StartupRuns, UninstallNamesLeavingTheInstallFolderAreACorruptPayload) {
  for (const char* name : {"UninstallSubdirOutside", "UninstallerNameOutside"}) {
    EXPECT_EQ(Shown(name), Corrupt(FatalCode::kEmptyFileName)) << name;
    EXPECT_TRUE(Run(name, L"/silent").boxes.empty()) << name;
  }
}

// Each name would land elsewhere than it says, open a device or climb out of its folder: the
// settings check ends the run before the install folder exists.
TEST_F(StartupRuns, NamesWindowsWouldPlaceElsewhereAreACorruptPayload) {
  DeleteDirectoryTreeW(kLacksFolder, 0);
  for (const char* name :
       {"NameSubdirDots", "NameUninstallerDevice", "NameUninstallerEmpty", "NameStartMenuDot", "NameSharedClimbs"}) {
    EXPECT_EQ(Shown(name), Corrupt(FatalCode::kEmptyFileName)) << name;
    EXPECT_EQ(GetFileAttributesW(kLacksFolder), INVALID_FILE_ATTRIBUTES) << name;
  }
}

// Folders that Windows resolves to a drive root or a Program Files folder are refused even
// in automatic mode (the payload has no text 14, so only the folder follows its blank lines).
TEST_F(StartupRuns, CommandLineFoldersAreCheckedInTheirFullForm) {
  for (const wchar_t* folder : {L"C:\\vq-dots\\..", L"C:\\.", L"C:\\vq-dots\\a."}) {
    EXPECT_EQ(Shown("Checked", L"/a /d:\"" + std::wstring(folder) + L"\""), L"\r\n\r\n" + std::wstring(folder));
    EXPECT_EQ(GetFileAttributesW(L"C:\\vq-dots"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(L"C:\\Install.log"), INVALID_FILE_ATTRIBUTES);
  }
}

// A record named as a device ends the run with 70 when its record is read: nothing is
// written for it, neither in the install folder nor to the device; the run's own
// Install.log tells of the end, as after every fatal end of the data phase.
TEST_F(StartupRuns, ARecordNamedAsADeviceEndsTheRunWith70) {
  for (const char* name : {"NameRecordCom1", "NameRecordNul"}) {
    std::wstring dir = folder_ + L"\\" + std::wstring(name, name + strlen(name));
    EXPECT_EQ(Shown(name, L"/a /d:\"" + dir + L"\""), Corrupt(FatalCode::kEmptyFileName)) << name;
    // Asked by name a device always exists: the listing shows what the run left.
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::wstring left = entry.cFileName;
        EXPECT_TRUE(left == L"." || left == L".." || left == L"Install.log")
            << name << ": " << std::string(left.begin(), left.end());
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
    DeleteDirectoryTreeW(dir.c_str(), 0);
  }
}

TEST_F(StartupRuns, TheOwnFileMustCarryAnIntactSignature) {
  EXPECT_EQ(Shown("SignatureUnsigned"), Corrupt(1001, DWORD(TRUST_E_NOSIGNATURE)));
  EXPECT_EQ(ShownPassing("SignatureSelfSigned"), PassedTheChecks());
  EXPECT_EQ(Shown("SignatureChanged"), Corrupt(1003, DWORD(TRUST_E_BAD_DIGEST)));
  for (const char* name : {"SignatureUnsigned", "SignatureChanged"}) {
    EXPECT_TRUE(Run(name, L"/silent").boxes.empty()) << name;
  }
}

// A mismatch ends an automatic run without a word, even with error boxes asked for.
TEST_F(StartupRuns, AProductOfTheOtherBitnessIsRefused) {
  const char* refused = Is64BitWindowsHere() ? "Bitness32Only" : "Bitness64Only";
  const char* runs = Is64BitWindowsHere() ? "Bitness64Only" : "Bitness32Only";
  EXPECT_EQ(Shown(refused), std::wstring());
  EXPECT_EQ(ShownPassing(runs), PassedTheChecks());
}

TEST_F(StartupRuns, AnOsExclusionOfWineRefusesTheRun) {
  EXPECT_EQ(Shown("NotUnderWine"), L"Not on " + Wide(GetOsNameW(kOsNameNoServicePack | kOsNameShort)) + L".");
  EXPECT_TRUE(Run("NotUnderWine", L"/silent").boxes.empty());
}

TEST_F(StartupRuns, TheMasterProductMustBeInstalledAndNewEnough) {
  RemoveMaster();
  EXPECT_EQ(Shown("Master"), L"Install Checks Master first.");
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    WriteMaster(view, L"1.9");
    EXPECT_EQ(Shown("Master"), L"Needs version 2.0 of Checks Master.") << view;
    WriteMaster(view, L"2.0");
    EXPECT_EQ(ShownPassing("Master"), PassedTheChecks()) << view;
    RemoveMaster();
  }
}

TEST_F(StartupRuns, ASecondInstallerWaitsForTheFirst) {
  HANDLE first = CreateMutexA(nullptr, TRUE, "Tarrowind RKV");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Shown("SingleInstance"), L"Already running.");
  ReleaseMutex(first);
  CloseHandle(first);
  EXPECT_EQ(ShownPassing("SingleInstance"), PassedTheChecks());
}

}  // namespace
