// Tests of the start-up checks' own logic: the table of what this build lacks, the uninstall
// names that must stay inside the install folder, the signature classes and pass rules, the
// bitness and master-product rules, and the Uninstall entry in both registry views.
#include "installer/settings_check.h"

#include <gtest/gtest.h>
#include <wintrust.h>

#include <functional>
#include <string>

#include "installer/file_record.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/signature_check.h"
#include "installer/startup_checks.h"
#include "installer/uninstall_list.h"
#include "installer/wizard_pages.h"
#include "system/file_errors.h"
#include "system/paths.h"

namespace {

// Turns a null pointer into "(none)", so a null result and a text can be compared and printed as
// strings. An empty string stays empty and so remains distinct from null.
std::wstring Wide(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(L"(none)"); }

// Puts bits into the upper half of the 64-bit product flags: H(0x200) is 0x20000000000. The value
// is widened before the shift, because shifting a 32-bit value by 32 is undefined.
constexpr uint64_t H(uint32_t bits) { return uint64_t{bits} << 32; }
// Set in the starting flags of each row below, and cleared again only by the "background" row.
constexpr uint64_t kNoBackground = 0x20000000;

// An automatic run of settings that ask for nothing this build lacks, changed by one row.
struct LackingCase {
  const char* what;
  // Receives both objects because some features are bits of the input and others are content of
  // the settings. It runs after the defaults are in place, so a row can clear a default as well as
  // add to it.
  std::function<void(SettingsCheckInput&, InstallerSettings&)> change;
  // The text FindLackingFeature must return; null means that it must find nothing lacking.
  const wchar_t* words;
};

// The rows all carry null, so they pin down what this build must accept, including blank texts and
// flag bits that have no effect alone. A feature that the build refuses would get a row with its
// words.
TEST(SettingsCheck, EachFeatureThisBuildLacksIsNamed) {
  // The bits are captured by value because the returned function runs in the loop below, long
  // after this parameter is gone. They are OR-ed in, which leaves kNoBackground set.
  auto flags = [](uint64_t bits) { return [bits](SettingsCheckInput& in, InstallerSettings&) { in.productFlags |= bits; }; };
  auto flags2 = [](uint32_t bits) { return [bits](SettingsCheckInput& in, InstallerSettings&) { in.productFlags2 |= bits; }; };
  // Adds 0x4, the uninstall-support bit, to the shortcut bits. The same bits without 0x4 have a
  // row of their own further down.
  auto uninstallerShortcut = [](uint64_t bits) {
    return [bits](SettingsCheckInput& in, InstallerSettings&) { in.productFlags |= bits | 0x4; };
  };
  const LackingCase cases[] = {
      {"nothing", [](SettingsCheckInput&, InstallerSettings&) {}, nullptr},
      {"not automatic", [](SettingsCheckInput& in, InstallerSettings&) { in.automatic = false; }, nullptr},
      {"password", [](SettingsCheckInput&, InstallerSettings& s) { s.password = "pw"; }, nullptr},
      {"background", [](SettingsCheckInput& in, InstallerSettings&) { in.productFlags &= ~kNoBackground; }, nullptr},
      {"progress", flags(H(0x80000)), nullptr},
      {"old-version question", flags(H(0x1000)), nullptr},
      {"reboot question", flags(H(0x200)), nullptr},
      {"reboot question, silent", [](SettingsCheckInput& in, InstallerSettings&) { in.silent = true; in.productFlags |= H(0x200); },
       nullptr},
      {"start URL", [](SettingsCheckInput&, InstallerSettings& s) { s.summaryAndUrls[3] = "http://x/"; }, nullptr},
      {"problem URL", [](SettingsCheckInput&, InstallerSettings& s) { s.summaryAndUrls[12] = "http://x/"; }, nullptr},
      {"greeting link", [](SettingsCheckInput&, InstallerSettings& s) { s.summaryAndUrls[10] = "http://x/"; }, nullptr},
      {"summary program", [](SettingsCheckInput&, InstallerSettings& s) { s.summaryAndUrls[0] = "a.exe"; }, nullptr},
      {"blank URL", [](SettingsCheckInput&, InstallerSettings& s) { s.summaryAndUrls[4] = " \r\n"; }, nullptr},
      {"AutoClose", [](SettingsCheckInput&, InstallerSettings& s) { s.autoClose.AppendDefault()->phases = 1; }, nullptr},
      {"AutoClose asking at install",
       [](SettingsCheckInput&, InstallerSettings& s) {
         // AppendDefault hands back the new record inside the list, so setting its fields changes
         // the settings under test.
         AutoCloseRecord* r = s.autoClose.AppendDefault();
         r->phases = 1;
         r->action = 2;
       },
       nullptr},
      {"AutoClose asking at install, silent",
       [](SettingsCheckInput& in, InstallerSettings& s) {
         // The same record as in the row before, now in a silent run, where nobody can answer a
         // question.
         in.silent = true;
         AutoCloseRecord* r = s.autoClose.AppendDefault();
         r->phases = 1;
         r->action = 2;
       },
       nullptr},
      {"AutoClose asking at uninstall", [](SettingsCheckInput&, InstallerSettings& s) {
         AutoCloseRecord* r = s.autoClose.AppendDefault();
         // Here the phase value is 4 where the install rows use 1, with the same asking action 2.
         r->phases = 4;
         r->action = 2;
       },
       nullptr},
      {"restore point", flags2(0x2), nullptr},
      {"pre batch", [](SettingsCheckInput&, InstallerSettings& s) { s.batches[0] = "echo"; }, nullptr},
      {"reinstall batch", [](SettingsCheckInput&, InstallerSettings& s) { s.batches[6] = "echo"; }, nullptr},
      {"blank batch", [](SettingsCheckInput&, InstallerSettings& s) { s.batches[1] = "\r\n "; }, nullptr},
      {"uninstall batches", [](SettingsCheckInput&, InstallerSettings& s) { s.batches[3] = s.batches[4] = "echo"; }, nullptr},
      {"/b2:", [](SettingsCheckInput& in, InstallerSettings&) { in.batchAdditions = true; }, nullptr},
      {"install-phase deletion",
       [](SettingsCheckInput&, InstallerSettings& s) { s.fileDeletions.AppendDefault()->flags = 0x8; s.fileDeletions.AppendDefault()->flags = 0x4; },
       nullptr},
      {"uninstall-phase deletion", [](SettingsCheckInput&, InstallerSettings& s) { s.fileDeletions.AppendDefault()->flags = 0x8; },
       nullptr},
      // Shortcuts, the root shortcut and the pin are made by this build.
      {"shortcut record", [](SettingsCheckInput&, InstallerSettings& s) { s.shortcuts.AppendDefault(); }, nullptr},
      {"uninstaller in the start menu", uninstallerShortcut(0x2), nullptr},
      {"uninstaller on the desktop", uninstallerShortcut(H(0x2)), nullptr},
      {"uninstaller in its folder", uninstallerShortcut(H(0x40)), nullptr},
      {"Install.log shortcut", uninstallerShortcut(H(0x8000000)), nullptr},
      {"uninstaller in the install folder",
       [](SettingsCheckInput& in, InstallerSettings&) { in.productFlags |= 0x4; in.productFlags2 |= 0x200000; }, nullptr},
      {"uninstaller shortcut bits without an uninstaller", flags(0x2 | H(0x2) | H(0x40) | H(0x8000000)), nullptr},
      {"root shortcut", [](SettingsCheckInput&, InstallerSettings& s) { s.rootShortcutTarget = "a.exe"; }, nullptr},
      {"taskbar pin", [](SettingsCheckInput&, InstallerSettings& s) { s.taskbarPinTarget = L"a.exe"; }, nullptr},
      // The registry phase and the PATH extension are built.
      {"product key", [](SettingsCheckInput&, InstallerSettings& s) { s.productRegistry = L"Vexamo"; }, nullptr},
      {"[Registry2]", [](SettingsCheckInput&, InstallerSettings& s) { s.registry2Entries = "HKLM,a,b"; }, nullptr},
      {".reg", [](SettingsCheckInput&, InstallerSettings& s) { s.regFile = "REGEDIT4"; }, nullptr},
      {"App Paths", [](SettingsCheckInput&, InstallerSettings& s) { s.appPathsProgram = L"a.exe"; }, nullptr},
      {"association", [](SettingsCheckInput&, InstallerSettings& s) { s.associations.AppendDefault(); }, nullptr},
      {"firewall", [](SettingsCheckInput&, InstallerSettings& s) { s.firewallEntries = "a;b;c;d"; }, nullptr},
      {"PATH", flags(0x1000), nullptr},
      {"kept picture", [](SettingsCheckInput& in, InstallerSettings& s) { in.productFlags |= 0x8000; s.backgroundPicture = "BM"; },
       nullptr},
      {"keep bit without a picture", flags(0x8000), nullptr},
      {"uninstaller icon, uninstaller without payload",
       [](SettingsCheckInput& in, InstallerSettings& s) { in.productFlags2 |= 0x20; s.uninstallerIcon = "ico"; },
       nullptr},
      {"uninstaller icon on a copy of the whole file", [](SettingsCheckInput&, InstallerSettings& s) { s.uninstallerIcon = "ico"; },
       nullptr},
  };
  for (const LackingCase& c : cases) {
    // Settings and input are built anew for each row, so nothing that one row appends or sets
    // reaches the next.
    InstallerSettings settings;
    SettingsCheckInput input;
    // The input holds a pointer to the settings, so what the row changes afterwards is seen by the
    // check without assigning it again.
    input.settings = &settings;
    input.productFlags = kNoBackground;
    input.automatic = true;
    c.change(input, settings);
    EXPECT_EQ(Wide(FindLackingFeature(input)), Wide(c.words)) << c.what;
  }
}

// A folder may have several parts and end in one '\', while a file name must be a single part:
// "Data\Uninstall" passes as a folder and fails as a name. The empty text passes both ways, so a
// caller that needs a name has to test for that itself.
TEST(SettingsCheck, UninstallNamesMustStayInsideTheInstallFolder) {
  const struct {
    const wchar_t* text;
    // Expected result with the second argument false, where the text may be a path of several
    // folders.
    bool asFolder;
    // Expected result with the second argument true, where the text must be one name without any
    // '\'.
    bool asName;
  } cases[] = {
      {L"", true, true},          {L"Uninstall", true, true},    {L"Data\\Uninstall", true, false},
      {L"Data\\", true, false},   {L"u.exe", true, true},        {L"..\\x", false, false},
      {L"..", false, false},      {L".", false, false},          {L"a\\..\\u.exe", false, false},
      {L"a\\.\\b", false, false}, {L"\\x", false, false},        {L"C:\\x", false, false},
      {L"C:x", false, false},     {L"\\\\srv\\x", false, false}, {L"a\\\\b", false, false},
      {L"a/../b", false, false},  {L"a:b", false, false},        {L"\\", false, false},
      {L"a*", false, false},      {L" a", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainRelativePath(String(c.text), false), c.asFolder) << Wide(c.text);
    EXPECT_EQ(IsPlainRelativePath(String(c.text), true), c.asName) << Wide(c.text);
  }
  // One name is spoiled at a time while the other stays good, which shows that either of them
  // alone is enough to refuse the settings.
  InstallerSettings settings;
  settings.uninstallSubdir = L"Data\\Uninstall";
  settings.uninstallerFileName = L"uninstall.exe";
  EXPECT_TRUE(UninstallNamesStayInside(settings));
  settings.uninstallerFileName = L"..\\uninstall.exe";
  EXPECT_FALSE(UninstallNamesStayInside(settings));
  // The good file name is put back first; otherwise the next refusal could still come from the
  // name and would say nothing about the subfolder.
  settings.uninstallerFileName = L"uninstall.exe";
  settings.uninstallSubdir = L"..\\..\\Windows";
  EXPECT_FALSE(UninstallNamesStayInside(settings));
}

// Every name that a payload joins below a folder meets one rule: each form here would land
// elsewhere than it says (Windows drops trailing dots and blanks), open a device, or climb.
TEST(SettingsCheck, EachNameBelowAFolderIsRefusedInEachForm) {
  // Device names count with and without an extension, as "nul.txt" and "COM1" show. The two drive
  // forms are refused although they end in dot parts that lead back to a folder on the drive.
  const wchar_t* const forms[] = {L"...",  L". .", L"a.",       L"a ",      L"nul.txt",
                                  L"COM1", L"a*b", L"..\\..\\x", L"C:\\x\\..", L"C:\\."};
  // Each entry puts the name into one place, leaves the rest at defaults and asks the check that
  // guards that place. The result therefore depends on that name alone.
  const struct {
    const char* what;
    std::function<bool(const String&)> passes;
  } names[] = {
      {"record name",
       [](const String& name) {
         FileRecord record;
         // A record keeps its name as narrow text, so the wide form is converted before the check
         // sees it.
         ToNarrowPath(name, record.name, 0);
         return RecordStaysInItsFolder(record);
       }},
      {"UninstallSubdir",
       [](const String& name) {
         InstallerSettings settings;
         // The uninstaller name stays empty here. That is accepted only because productFlags lacks
         // 0x4, so a refusal must come from the subfolder.
         settings.uninstallSubdir = name;
         return UninstallNamesStayInside(settings);
       }},
      {"uninstaller name",
       [](const String& name) {
         InstallerSettings settings;
         settings.uninstallerFileName = name;
         return UninstallNamesStayInside(settings);
       }},
      {"start-menu name", [](const String& name) { return FolderNamesStayInside(InstallerSettings(), name); }},
      {"shared-folder name",
       [](const String& name) {
         InstallerSettings settings;
         // Without this bit the shared-folder name is not examined at all, and the bad forms would
         // pass.
         settings.productFlags = 0x4;
         settings.sharedFolderName = name;
         return FolderNamesStayInside(settings, String());
       }},
  };
  for (const auto& name : names) {
    // A good name with an inner blank must pass first; otherwise a check that refuses everything
    // would satisfy the loop below.
    EXPECT_TRUE(name.passes(String(L"Tidewater Notes"))) << name.what;
    for (const wchar_t* form : forms) EXPECT_FALSE(name.passes(String(form))) << name.what << ": " << Wide(form);
  }  // Without uninstall support there is no shared folder to name.
  InstallerSettings settings;
  // This name ends in a dot, like the refused form "a.", so it can pass only because 0x4 is not
  // set.
  settings.sharedFolderName = L"Acme Inc.";
  EXPECT_TRUE(FolderNamesStayInside(settings, String()));
}

// The settings' start-menu name is held to the Start-menu page's rule: what the page's Next
// refuses ends the run at the settings check, what it takes passes there. Only the empty
// name differs: the settings may give no group of their own, the page asks for one.
TEST(SettingsCheck, TheStartMenuNameMeetsThePagesRule) {
  // Dots are judged by place: "..x" and "Tide water 2.0" pass, "Tidewater." does not. A trailing
  // '\' is refused here, although IsPlainRelativePath takes "Data\" as a folder.
  const struct {
    const wchar_t* name;
    bool passes;
  } rows[] = {{L"Tidewater", true},          {L"Tidewater\\Notes", true}, {L"Tide water 2.0", true},
              {L"..x", true},                {L"..\\..\\Startup", false}, {L"Tidewater\\..", false},
              {L".\\Tidewater", false},      {L"Tidewater\\\\Notes", false}, {L"\\Tidewater", false},
              {L"Tidewater\\", false},       {L"Tide:water", false},        {L"a/b", false},
              {L"a;b", false},               {L"Tidewater.", false},        {L"nul", false},
              {L" Tidewater", false}};
  for (const auto& row : rows) {
    // Both functions get the same row and must give the same answer, so a change to one rule that
    // is not made in the other fails here.
    EXPECT_EQ(FolderNamesStayInside(InstallerSettings(), String(row.name)), row.passes) << Wide(row.name);
    EXPECT_EQ(IsValidStartMenuName(row.name), row.passes) << Wide(row.name);
  }
  // The empty name is kept out of the table because the two functions must disagree on it.
  EXPECT_TRUE(FolderNamesStayInside(InstallerSettings(), String()));
  EXPECT_FALSE(IsValidStartMenuName(L""));
}

// The uninstaller is written under its name: with uninstall support an empty one would make
// the uninstall-data folder itself its target.
TEST(SettingsCheck, UninstallSupportNeedsAnUninstallerName) {
  // The same empty name is judged twice: accepted while productFlags is 0, refused once 0x4 is
  // set. Giving a name then makes the settings pass again.
  InstallerSettings settings;
  EXPECT_TRUE(UninstallNamesStayInside(settings));
  settings.productFlags = 0x4;
  EXPECT_FALSE(UninstallNamesStayInside(settings));
  settings.uninstallerFileName = L"uninstall.exe";
  EXPECT_TRUE(UninstallNamesStayInside(settings));
}

// A relative destination is placed below the install folder, so it must stay there; one that
// starts from a root or a variable names its place itself, but its names are plain too. A
// destination without '\' is the name the file takes.
TEST(SettingsCheck, DestinationsKeepTheirNamesPlain) {
  // Climbing is counted from the start of a relative path: "one\..\two\x.txt" goes down one and up
  // one and stays inside, while "one\..\..\x\" ends one level above and is refused.
  // "%SystemDir%\..\x\" may climb because it does not start from the install folder. Being
  // absolute does not excuse a bad part, as "C:\x\a \" shows, and doubled '\' at the end is
  // tolerated.
  const struct {
    const wchar_t* destination;
    bool passes;
  } rows[] = {{L"data\\\\", true},         {L"one\\..\\two\\x.txt", true}, {L"%InstallDir%\\v\\", true},
              {L"C:\\x\\y.msi", true},     {L"..\\x\\", false},             {L"one\\..\\..\\x\\", false},
              {L"sub\\nul.txt", false},    {L"sub.\\x", false},             {L"%InstallDir%\\COM1\\", false},
              {L"C:\\x\\a \\", false},     {L"sub\\a*b", false},            {L"%SystemDir%\\..\\x\\", true},
              {L"b.txt", true},            {L"...", false},                 {L"a.", false},
              {L"nul.txt", false},         {L"COM1", false},                {L"..", false}};
  for (const auto& row : rows) {
    FileRecord record;
    // A plain name in each row leaves the destination as the only possible reason for a refusal.
    record.name = "a.txt";
    record.destination = row.destination;
    EXPECT_EQ(RecordStaysInItsFolder(record), row.passes) << Wide(row.destination);
  }
}

// Two mappings lead to one set of class numbers: one from the error of opening the file, the other
// from the result of the trust check. Class 6 takes what has no class of its own in both, such as
// kFileUnknown and E_FAIL.
TEST(SignatureCheck, OpenFailuresAndTrustResultsHaveTheirClasses) {
  // Paths that lead to no file give 7, files that exist but are locked or denied give 8, and a
  // folder or a bad parameter gives 14.
  const struct {
    int fileError;
    int expected;
  } opens[] = {{kFileInvalidName, 7}, {kFileNotFound, 7},      {kFileNoDirectory, 7}, {kFileNetworkPath, 7},
               {kFileNotReady, 7},    {kFileNoDrive, 7},       {kFileLocked, 8},      {kFileAccessDenied, 8},
               {kFileIsFolder, 14},   {kFileInvalidParameter, 14}, {kFileTooManyOpen, 6}, {kFileUnknown, 6}};
  for (const auto& c : opens) EXPECT_EQ(SignatureClassOfOpenError(c.fileError), c.expected) << c.fileError;

  const struct {
    HRESULT result;
    // Decides between two meanings of TRUST_E_NOSIGNATURE. If the last error repeats that code the
    // file is unsigned, class 1; with a last error of 0 the check itself failed, class 6.
    DWORD lastError;
    int expected;
  } results[] = {{0, 0, 0},
                 {TRUST_E_NOSIGNATURE, DWORD(TRUST_E_NOSIGNATURE), 1},
                 {TRUST_E_NOSIGNATURE, 0, 6},
                 {TRUST_E_EXPLICIT_DISTRUST, 0, 2},
                 {TRUST_E_BAD_DIGEST, 0, 3},
                 {TRUST_E_SUBJECT_NOT_TRUSTED, 0, 3},
                 {CERT_E_UNTRUSTEDROOT, 0, 3},
                 {CRYPT_E_SECURITY_SETTINGS, 0, 4},
                 {E_FAIL, 0, 6},
                 {TRUST_E_SUBJECT_FORM_UNKNOWN, 0, 9},
                 {CERT_E_REVOKED, 0, 10},
                 {CERT_E_EXPIRED, 0, 11},
                 {TRUST_E_TIME_STAMP, 0, 12},
                 {TRUST_E_CERT_SIGNATURE, 0, 13},
                 {TRUST_E_PROVIDER_UNKNOWN, 0, 16},
                 {CERT_E_CHAINING, 0, 17}};
  for (const auto& c : results) {
    // The result is printed in hexadecimal on failure, the usual notation for these codes.
    EXPECT_EQ(SignatureClassOfTrustResult(LONG(c.result), c.lastError), c.expected) << std::hex << c.result;
  }
}

// The second argument is the last error. CERT_E_CHAINING there lets every class from 0 to 17 pass,
// even the unsigned class 1, while TRUST_E_NOSIGNATURE changes nothing compared with 0.
TEST(SignatureCheck, PassRules) {
  // Walks all the numbers, including 5 and 15, which no row of the two tables above yields.
  for (int signatureClass = 0; signatureClass <= 17; ++signatureClass) {
    // The classes left out, and so refused, are 1, 2, 3, 12, 14, 15 and 16. Failures to open the
    // file, 7 and 8, pass, whereas a bad digest or an untrusted root, both class 3, does not.
    bool listed = signatureClass == 0 || (signatureClass >= 4 && signatureClass <= 11) || signatureClass == 13 ||
                  signatureClass == 17;
    EXPECT_EQ(SignatureClassPasses(signatureClass, 0), listed) << signatureClass;
    EXPECT_EQ(SignatureClassPasses(signatureClass, DWORD(TRUST_E_NOSIGNATURE)), listed) << signatureClass;
    EXPECT_TRUE(SignatureClassPasses(signatureClass, DWORD(CERT_E_CHAINING))) << signatureClass;
  }
}

// The path from GetTempPathW ends in '\', so callers append a name directly.
std::wstring TempFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return temp;
}

TEST(SignatureCheck, FilesThatCannotBeCheckedAndAMissingWinVerifyTrust) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  std::wstring folder = TempFolder() + L"vq-signature-" + std::to_wstring(GetCurrentProcessId());
  // Creation fails if the folder already exists, so the test stops here instead of working on
  // leftovers.
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // A missing file and a missing folder on the way to it must give the same class, while the
  // existing folder passed as a file gets a different one.
  EXPECT_EQ(VerifyFileSignature(String((folder + L"\\missing.exe").c_str())), SignatureClass::kCannotOpen);
  EXPECT_EQ(VerifyFileSignature(String((folder + L"\\no\\such.exe").c_str())), SignatureClass::kCannotOpen);
  EXPECT_EQ(VerifyFileSignature(String(folder.c_str())), SignatureClass::kBadParameter);

  std::wstring plain = folder + L"\\plain.txt";
  // Share mode 0 makes any further open of the file fail for as long as this handle lives, which
  // is what the next check relies on.
  HANDLE h = CreateFileW(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, "not a program", 13, &written, nullptr);
  // Held without read sharing: the file cannot be looked at.
  EXPECT_EQ(VerifyFileSignature(String(plain.c_str())), SignatureClass::kLockedOrDenied);
  // Must come before the remaining steps: while the handle is open, the later check would meet the
  // lock first, and the file could not be deleted.
  CloseHandle(h);

  // A reference to the table that VerifyFileSignature itself calls through, so replacing an entry
  // here changes what it finds.
  CryptoApiFunctions& api = CryptoApi();
  EXPECT_NE(api.winVerifyTrust, nullptr);
  // Kept so that the real function can be put back; the table outlives this test, and later checks
  // in the process need it.
  auto bound = api.winVerifyTrust;
  api.winVerifyTrust = nullptr;
  // A value that the call would not leave by chance, so the comparison below proves that
  // VerifyFileSignature sets the last error itself.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(VerifyFileSignature(String(plain.c_str())), SignatureClass::kNoWinVerifyTrust);
  EXPECT_EQ(GetLastError(), kNoWinVerifyTrustError);
  api.winVerifyTrust = bound;

  // The file goes first because RemoveDirectoryW removes only an empty folder.
  DeleteFileW(plain.c_str());
  RemoveDirectoryW(folder.c_str());
}

// 0 means no refusal. Otherwise the result is the width that the setting asks for and Windows does
// not have: setting 1 on 32-bit Windows gives 64, setting 2 on 64-bit Windows gives 32. Setting 0
// accepts both.
TEST(StartupChecks, BitnessRefusals) {
  const struct {
    int bitness;
    bool windows64;
    int refused;
  } cases[] = {{0, false, 0}, {0, true, 0}, {1, true, 0}, {1, false, 64}, {2, false, 0}, {2, true, 32}, {3, true, 0}};
  // A failure prints the setting followed by 0 or 1 for 64-bit Windows, so "10" is setting 1 on
  // 32-bit Windows.
  for (const auto& c : cases) EXPECT_EQ(RefusedBitness(c.bitness, c.windows64), c.refused) << c.bitness << c.windows64;
}

// Message 12 stands for a master that is absent or has no usable location, 112 for one that is too
// old, and 0 for no objection. Absence is judged before the version: a master not found gives 12
// even when a minimum is set.
TEST(StartupChecks, MasterProductRules) {
  const struct {
    bool found;
    const wchar_t* location;
    // "1.9" is below the minimum "2.0" and gives 112, while "2.0" and "2.0.1" meet it. An empty
    // version fails any given minimum, but an empty minimum asks nothing.
    const char* version;
    const char* minimum;
    // True when the install folder is to be the master's own. Only then is an empty location an
    // error, since there would be no folder to install to.
    bool folderIsMaster;
    int message;
  } cases[] = {{false, L"", "", "", false, 12},         {true, L"", "1.0", "", false, 0},
               {true, L"", "1.0", "", true, 12},         {true, L"C:\\M", "1.0", "", true, 0},
               {true, L"C:\\M", "1.9", "2.0", false, 112}, {true, L"C:\\M", "2.0", "2.0", false, 0},
               {true, L"C:\\M", "2.0.1", "2.0", false, 0}, {true, L"C:\\M", "", "2.0", false, 112},
               {false, L"", "", "2.0", false, 12}};
  for (const auto& c : cases) {
    EXPECT_EQ(MasterProductMessage(c.found, String(c.location), String(c.version), String(c.minimum), c.folderIsMaster),
              c.message)
        << c.found << " " << c.version << " " << c.minimum << " " << c.folderIsMaster;
  }
  // The marker must be the whole text; a path that continues below it does not count.
  EXPECT_TRUE(IsMasterFolder(String(L"<Master>")));
  EXPECT_FALSE(IsMasterFolder(String(L"<master>\\x")));
}

// A product's Uninstall key written in one registry view, removed afterwards.
class UninstallEntry : public ::testing::Test {
protected:
  // The key lies under HKEY_LOCAL_MACHINE, so these tests need the right to write there. Its last
  // part is the name the test passes to FindUninstallEntry.
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VqChecksEntry";
  // Deletes from both views without looking at the results. A key that is not there does no harm,
  // so a test may also call this between its rounds.
  void TearDown() override {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, view, 0);
  }
  // The caller chooses the view and the name of the command value; location and version are the
  // same each time. A failed assertion leaves only this function, not the calling test.
  static void Write(REGSAM view, const wchar_t* valueName) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto put = [key](const wchar_t* name, const wchar_t* text) {
      // The size is in bytes and includes the terminating null: "2.5" takes 2 * (3 + 1) = 8.
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(2 * (wcslen(text) + 1)));
    };
    put(valueName, L"C:\\u.exe /u");
    put(L"InstallLocation", L"C:\\Master \u00e9");
    put(L"DisplayVersion", L"2.5");
    RegCloseKey(key);
  }
};

TEST_F(UninstallEntry, IsFoundInEitherViewByEitherCommand) {
  String location, version;
  // Both outputs start with text, so the empty results below show that a failed search clears
  // them.
  location = L"primed";
  version = "primed";
  EXPECT_FALSE(FindUninstallEntry(String(L"VqChecksEntry"), location, version));
  EXPECT_EQ(location.LengthW(), 0);
  EXPECT_EQ(version.Length(), 0);
  // Covers all four pairs of view and command, each with nothing else in the registry.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    for (const wchar_t* command : {L"UninstallString", L"QuietUninstallString"}) {
      Write(view, command);
      EXPECT_TRUE(FindUninstallEntry(String(L"VqChecksEntry"), location, version)) << view;
      EXPECT_EQ(std::wstring(location.TextW()), L"C:\\Master \u00e9");
      EXPECT_EQ(std::string(version.TextA()), "2.5");
      // Without this, the UninstallString of one round would still be there in the next and would
      // hide a failure to recognise QuietUninstallString.
      TearDown();
    }
  }
  // A key without either command is no installation.
  Write(KEY_WOW64_32KEY, L"Other");
  // Location and version are both present in this key, so their presence alone must not make it
  // count.
  EXPECT_FALSE(FindUninstallEntry(String(L"VqChecksEntry"), location, version));
}

// The product's Uninstall key of an earlier installation and the settings' install-folder
// value, over a run state that the test resets. Names of their own: the cases run side by side.
class ExistingInstallationRead : public ::testing::Test {
protected:
  // Prepares the names, a real folder and the global settings, but writes no registry value; each
  // test adds the ones it needs.
  void SetUp() override {
    std::wstring id = std::to_wstring(GetCurrentProcessId());
    name_ = L"VqChecksExisting" + id;
    key_ = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name_;
    valueKey_ = L"Software\\" + name_;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"vq-existing-" + id;
    // The folder has to exist on disk, because a location that points to nothing does not count as
    // an installation.
    CreateDirectoryW(folder_.c_str(), nullptr);
    Settings.uninstallKeyName = name_.c_str();
    // The form the run's end writes the install folder back to.
    valuePath_ = "\\HKCU\\Software\\" + std::string(name_.begin(), name_.end()) + "\\Folder";
    Settings.installFolderRegistryPath = valuePath_.c_str();
    // The uninstall list is global, so it is emptied before a test as well as after it.
    ResetUninstallList();
  }
  // Besides the keys and the folder, the globals that ReadExistingInstallation fills must be
  // cleared, or the next test in the process would see the values of this one.
  void TearDown() override {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, valueKey_.c_str());
    RemoveDirectoryW(folder_.c_str());
    Settings = InstallerSettings();
    ProductFlags2 = 0;
    ExistingInstallation = false;
    for (String* s : {&ExistingLocationW, &OldVersionA, &OldVersionW, &SharedFiles, &OldStartMenuFolder}) s->Free();
    ResetUninstallList();
  }
  // Opens the key or creates it if needed, so successive calls add values to the same key.
  static void Put(HKEY root, const std::wstring& subkey, const wchar_t* name, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(2 * (text.size() + 1)));
    RegCloseKey(key);
  }
  std::wstring name_, key_, valueKey_, folder_;
  // Has the form "\HKCU\Software\<name_>\Folder" and names the same value as valueKey_. Narrowing
  // name_ character by character is enough because it holds only ASCII letters and digits.
  std::string valuePath_;
};

TEST_F(ExistingInstallationRead, TakesTheValuesOfTheUninstallKey) {
  Put(HKEY_LOCAL_MACHINE, key_, L"InstallLocation", folder_);
  Put(HKEY_LOCAL_MACHINE, key_, L"DisplayVersion", L"1.5 \u00e9");
  Put(HKEY_LOCAL_MACHINE, key_, L"SharedFiles", L"C:\\s\\a.dll");
  // The Greek letter has no place in the Western code page, so it survives only if the start-menu
  // folder is read and kept as wide text.
  Put(HKEY_LOCAL_MACHINE, key_, L"ProductStartMenu", L"Vexamo \u03A9");
  // A different folder in the fallback value, so the location checked below can only have come
  // from InstallLocation.
  Put(HKEY_CURRENT_USER, valueKey_, L"Folder", L"C:\\elsewhere");
  EXPECT_TRUE(ReadExistingInstallation());
  EXPECT_TRUE(ExistingInstallation);
  EXPECT_EQ(std::wstring(ExistingLocationW.TextW()), folder_);
  // The version is kept in two forms: here the accented letter is the single byte 0xE9, in the
  // wide form below it is U+00E9.
  EXPECT_EQ(std::string(OldVersionA.TextA()), "1.5 \xe9");
  EXPECT_EQ(std::wstring(OldVersionW.TextW()), L"1.5 \u00e9");
  EXPECT_EQ(std::string(SharedFiles.TextA()), "C:\\s\\a.dll");
  EXPECT_EQ(std::wstring(OldStartMenuFolder.TextW()), L"Vexamo \u03A9");
  EXPECT_EQ(UninstallList.Length(), 0);
}

// The uninstall key exists but has no InstallLocation, which is what sends the read to the value
// named by installFolderRegistryPath.
TEST_F(ExistingInstallationRead, WithoutALocationTheInstallFolderValueStandsIn) {
  Put(HKEY_LOCAL_MACHINE, key_, L"DisplayVersion", L"1.5");
  Put(HKEY_CURRENT_USER, valueKey_, L"Folder", folder_);
  // The other tests of this fixture leave this flag word at 0. The list entry expected at the end
  // is "!" followed by the value's path and a line break.
  ProductFlags2 = 0x2000;
  EXPECT_TRUE(ReadExistingInstallation());
  EXPECT_TRUE(ExistingInstallation);
  EXPECT_EQ(std::wstring(ExistingLocationW.TextW()), folder_);
  // The uninstaller removes the value it was read from.
  EXPECT_EQ(std::string(UninstallList.TextA()), "!" + valuePath_ + "\r\n");
}

TEST_F(ExistingInstallationRead, AFolderThatIsGoneIsNoInstallation) {
  Put(HKEY_LOCAL_MACHINE, key_, L"InstallLocation", folder_ + L"\\gone");
  // The read returns true although there is no installation; whether one was found is told by
  // ExistingInstallation alone.
  EXPECT_TRUE(ReadExistingInstallation());
  EXPECT_FALSE(ExistingInstallation);
  // The location is still reported as it was read, so a filled ExistingLocationW does not prove
  // that an installation exists.
  EXPECT_EQ(std::wstring(ExistingLocationW.TextW()), folder_ + L"\\gone");
  EXPECT_EQ(OldVersionA.Length(), 0);
  // Starts the fixture afresh in mid-test for the second case, in which the uninstall key is
  // missing altogether. The framework's own TearDown at the end then cleans up this second round.
  TearDown();
  SetUp();
  EXPECT_TRUE(ReadExistingInstallation());
  EXPECT_FALSE(ExistingInstallation);
  // Empty, unlike in the first case, because there was neither a location nor a fallback value to
  // read.
  EXPECT_EQ(ExistingLocationW.LengthW(), 0);
}

// With the "<master>" default folder, the master's location becomes the default folder.
TEST_F(ExistingInstallationRead, TheMasterProductGivesItsFolder) {
  // The command is needed too: FindUninstallEntry does not accept a key that has only a location
  // and a version.
  Put(HKEY_LOCAL_MACHINE, key_, L"UninstallString", L"C:\\u.exe");
  Put(HKEY_LOCAL_MACHINE, key_, L"InstallLocation", folder_);
  Put(HKEY_LOCAL_MACHINE, key_, L"DisplayVersion", L"3.1");
  Settings.masterKey = std::string(name_.begin(), name_.end()).c_str();
  // The installed version 3.1 meets this minimum, so the version rule raises no objection and the
  // folder can be taken over.
  Settings.masterMinimumVersion = "3.0";
  // Written in capitals, unlike the "<Master>" checked earlier, so this also shows that the case
  // of the marker does not matter.
  Settings.defaultInstallFolder = L"<MASTER>";
  EXPECT_TRUE(CheckMasterProduct());
  EXPECT_EQ(std::wstring(Settings.defaultInstallFolder.TextW()), folder_);
}

}  // namespace
