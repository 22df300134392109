// End-to-end silent runs of the registry phase: [Registry2] entries, the .reg import, App
// Paths, associations, firewall exceptions and PATH, as the registry and Install.log show
// them, and each undone from what Uninstall.DAT gives the uninstaller.
#include <gtest/gtest.h>

#include <ole2.h>

#include <string>
#include <vector>

#include "core/platform.h"
#include "installer/file_associations.h"
#include "installer/firewall_exceptions.h"
#include "installer/registry_entries.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/system_path.h"
#include "installer/uninstall_data.h"
#include "attached_runs.h"
#include "tests/system/test_folder.h"

namespace {

// The trailing backslash lets a key name be appended as it stands, as RemoveTraces does here and
// with kAppPaths.
const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const wchar_t kEntries[] = L"Software\\VexamoEntriesE2E";
const wchar_t kVals[] = L"Software\\VexamoEntriesE2E\\Vals";
const wchar_t kAppPaths[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const wchar_t kEnvironment[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
// Name of the value under an extension's key that holds the type it had before the run: the
// install side expects the old type there, and the undo side expects the value gone again.
const wchar_t kBackup[] = L"Vexamo Entries Backup";
// The extensions and types of tests/installer/make_installers.py's associations.
const wchar_t* const kClassKeys[] = {L".vqea", L".vqeb", L".vqec", L".vqed", L".vqee", L".vqef",
                                     L"Vexamo.Entries.A", L"Vexamo.Entries.C", L"Vexamo.Entries.D",
                                     L"Vexamo.Entries.E", L"Vexamo.Entries.F", L"VqEntries.Theirs"};

// Cuts each UTF-16 unit down to one char, so only ASCII text comes through unchanged. The expected
// log and Uninstall.DAT texts are built with it from the test folder's path.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// One registry value as stored. The type and raw bytes are kept, not a decoded text, so the
// machine's PATH can be put back and compared exactly.
struct Value {
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// Gives a Value with present false when the key or the value cannot be read. A null name reads the
// key's default value, which the association checks use throughout.
Value Read(HKEY root, const std::wstring& subkey, const wchar_t* name) {
  Value value;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  // The first query asks only for the type and size, the second fills the buffer, and the last
  // resize keeps what was really returned. A value without data still counts as present, with
  // empty bytes, which the check of Odd relies on.
  if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.bytes.resize(size);
    value.present = RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size) == ERROR_SUCCESS;
    value.bytes.resize(size);
  }
  RegCloseKey(key);
  return value;
}

// The text value, "<none>" when missing.
std::wstring Text(HKEY root, const std::wstring& subkey, const wchar_t* name) {
  Value value = Read(root, subkey, name);
  if (!value.present) return L"<none>";
  std::wstring text(reinterpret_cast<const wchar_t*>(value.bytes.data()), value.bytes.size() / 2);
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

bool KeyExists(HKEY root, const std::wstring& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// RegSetKeyValueW makes the missing keys on the way, so a deep path such as shell\edit\command
// needs one call. The size counts the terminator: "old" is stored as (3 + 1) * 2 = 8 bytes.
void SetText(HKEY root, const std::wstring& subkey, const wchar_t* name, const wchar_t* text) {
  RegSetKeyValueW(root, subkey.c_str(), name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * 2));
}

std::vector<BYTE> Bytes(const void* data, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(p, p + size);
}

// The text as the registry stores it, terminator included: the 14 characters of "%InstallDir%\y"
// make 30 bytes.
std::vector<BYTE> TextBytes(const std::wstring& text) { return Bytes(text.c_str(), (text.size() + 1) * 2); }

// Uses EXPECT, not ASSERT, so one missing line does not hide the checks after it, and a failure
// prints the whole text that was searched.
void Contains(const std::string& text, const std::string& part) {
  EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
}

// The value appears within the bound: regedit is started, not waited for.
bool AppearsSoon(HKEY root, const std::wstring& subkey, const wchar_t* name) {
  // 300 tries, 100 ms apart, wait about 30 seconds at most, and the first success ends the wait.
  for (int i = 0; i < 300; ++i) {
    if (Read(root, subkey, name).present) return true;
    Sleep(100);
  }
  return false;
}

// Whether the key's DACL lets Everyone write: the product's key in the users' hives does.
bool EveryoneMayWrite(HKEY root, const std::wstring& subkey) {
  HKEY key = nullptr;
  // READ_CONTROL is the right that reading a key's DACL needs; no access to its values is asked
  // for.
  if (RegOpenKeyExW(root, subkey.c_str(), 0, READ_CONTROL, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // This call has no buffer and is expected to fail; it is made for the size it leaves behind.
  // That is why its result is not tested and the next read requires size > 0.
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  std::vector<BYTE> descriptor(size);
  bool read = size > 0 && RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // Only a DACL that is really there is judged: an absent or null one gives false before the
  // entries are walked.
  if (!read || !GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted) || !present || dacl == nullptr)
    return false;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  // Builds S-1-1-0, the well-known SID of Everyone. The API allocates it, so it has to go back
  // through FreeSid after the loop.
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  bool mayWrite = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    // The type is tested before the SID, because SidStart lies at this place in a plain
    // access-allowed entry but not in every kind of entry. One matching bit in the mask is enough:
    // the right to set values, or a generic right that includes it.
    if (GetAce(dacl, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
        EqualSid(&ace->SidStart, everyone) && (ace->Mask & (KEY_SET_VALUE | GENERIC_ALL | GENERIC_WRITE)) != 0) {
      mayWrite = true;
    }
  }
  FreeSid(everyone);
  return mayWrite;
}

// Deletes the keys the cases make or seed, with everything below them. Results are ignored because
// a key that is not there is the normal case. It runs before each case as well as after, so that
// leftovers of an aborted run cannot pass for this run's work. PATH is not handled here, since it
// is a value to restore, not a key to delete.
void RemoveTraces() {
  RegDeleteTreeW(HKEY_CURRENT_USER, kEntries);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vexamo Entries E2E");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Vexamo Entries E2E");
  for (const wchar_t* name : {L"vqentries.exe", L"vqtaken.exe"})
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kAppPaths) + name).c_str());
  for (const wchar_t* key : kClassKeys) RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
  for (const wchar_t* key : {L"Vexamo Entries All", L"Vexamo Entries Taken"})
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kUninstallRoot) + key).c_str());
}

class RegistryRuns : public ::testing::Test {
protected:
  void SetUp() override {
    RemoveTraces();
    // Must come before any installer runs, as this copy is what TearDown writes back.
    path_ = Read(HKEY_LOCAL_MACHINE, kEnvironment, L"Path");
  }
  // GoogleTest calls this even when an ASSERT has ended the case early, so a failed case does not
  // leave its changes for the next one.
  void TearDown() override {
    RemoveTraces();
    // The machine's PATH as it was, whatever the case left.
    if (path_.present)
      RegSetKeyValueW(HKEY_LOCAL_MACHINE, kEnvironment, L"Path", path_.type, path_.bytes.data(),
                      static_cast<DWORD>(path_.bytes.size()));
  }

  // Writes the named installer into the test folder and runs it silently into dir. The quotes keep
  // a folder with spaces in one argument. Since the run is silent, any message box it showed is a
  // failure.
  InstallerRun Run(const char* name, const std::wstring& dir) {
    std::wstring exe = WriteAttachedInstaller(folder_.Path(), name);
    InstallerRun run = RunInstallerWith(exe, L"/silent /d:\"" + dir + L"\"");
    ExpectAnInstallationRun(run, exe);
    EXPECT_TRUE(run.boxes.empty());
    return run;
  }

  // What the uninstaller reads from the run's Uninstall.DAT, into the settings and lists.
  std::string ReadBack(const std::wstring& dir, UninstallDataLists& lists) {
    std::string dat = TestFolder::Read(dir + L"\\Uninstall\\Uninstall.DAT");
    ReadUninstallData(String(dat.data(), static_cast<int>(dat.size())), lists);
    // The undo calls run in this process, where no installer has set the run state, so the install
    // folder and the product name are set by hand. Call ReadBack before any of them.
    InstallDirW = String(dir.c_str());
    ProductName = String(L"Vexamo Entries");
    return dat;
  }

  // The machine's PATH before the case: TearDown restores it, and the first case compares the
  // undone PATH with it.
  Value path_;
  TestFolder folder_{L"entries"};
};

// Compares the Vals key with what the case seeded as "old" before the run. Del4 and Del5 are gone
// after the installation alone, while Keep6 keeps its old text and New6, which was not seeded, is
// written.
void ExpectRegistry2InstallSide(const std::wstring& dir) {
  const std::wstring vals = kVals;
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::wstring(kEntries) + L"\\Made"));
  EXPECT_EQ(Text(HKEY_CURRENT_USER, vals, L"Sz"), dir + L"\\x") << "type 1 expands";
  Value ex = Read(HKEY_CURRENT_USER, vals, L"Ex");
  EXPECT_EQ(ex.type, DWORD(REG_EXPAND_SZ));
  EXPECT_EQ(ex.bytes, TextBytes(L"%InstallDir%\\y")) << "type 2 as written";
  const BYTE binary[] = {0x0a, 0x0b, 0xff};
  EXPECT_EQ(Read(HKEY_CURRENT_USER, vals, L"Bin").bytes, Bytes(binary, 3));
  // 305419896 is 0x12345678, whose four bytes all differ, so a wrong byte order would show.
  const DWORD dword = 305419896;
  EXPECT_EQ(Read(HKEY_CURRENT_USER, vals, L"Dw").bytes, Bytes(&dword, 4));
  // 4294967297 is 2^32 + 1: a write cut to 32 bits would leave 1 and fail here.
  const ULONGLONG qword = 4294967297ull;
  Value qw = Read(HKEY_CURRENT_USER, vals, L"Qw");
  EXPECT_EQ(qw.type, DWORD(REG_QWORD));
  EXPECT_EQ(qw.bytes, Bytes(&qword, 8));
  Value odd = Read(HKEY_CURRENT_USER, vals, L"Odd");
  EXPECT_TRUE(odd.present && odd.type == 5 && odd.bytes.empty()) << "another type is an empty value of it";
  EXPECT_EQ(Text(HKEY_CURRENT_USER, vals, L"Gone2"), L"old") << "operation 2 waits for the uninstaller";
  EXPECT_EQ(Text(HKEY_CURRENT_USER, vals, L"Del4"), L"<none>");
  EXPECT_EQ(Text(HKEY_CURRENT_USER, vals, L"Del5"), L"<none>");
  EXPECT_EQ(Text(HKEY_CURRENT_USER, vals, L"Keep6"), L"old");
  EXPECT_EQ(Text(HKEY_CURRENT_USER, vals, L"New6"), L"new");
  EXPECT_EQ(Text(HKEY_CURRENT_USER, vals, L"Seven"), L"old") << "operation 7 does nothing";
  // The entry for Three is the one the log reports as illegal, so nothing may have been written
  // for it.
  EXPECT_EQ(Text(HKEY_CURRENT_USER, vals, L"Three"), L"<none>");
  // Wine has one profile, whose hive is HKCU.
  EXPECT_EQ(Text(HKEY_CURRENT_USER, std::wstring(kEntries) + L"\\All", L"Au"), L"every");
}

// Tells the values that leave with the product from those that stay. Sz, Keep6, New6 and Seven are
// checked for presence only, and because they stay, the Vals key stays too.
void ExpectRegistry2UndoSide() {
  const std::wstring vals = kVals;
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kEntries) + L"\\Made")) << "an empty key goes";
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kEntries) + L"\\All")) << "its value went first";
  for (const wchar_t* gone : {L"Ex", L"Bin", L"Dw", L"Qw", L"Odd", L"Gone2"})
    EXPECT_EQ(Text(HKEY_CURRENT_USER, vals, gone), L"<none>") << Narrow(gone);
  for (const wchar_t* kept : {L"Sz", L"Keep6", L"New6", L"Seven"})
    EXPECT_NE(Text(HKEY_CURRENT_USER, vals, kept), L"<none>") << Narrow(kept);
}

// Must run before the installer: it seeds what other programs would own. .vqeb has a type with a
// verb, .vqed and .vqee have default types, and .vqef has only an OpenWithProgids entry and no
// default.
void PrepareClasses() {
  SetText(HKEY_CLASSES_ROOT, L".vqeb", nullptr, L"VqEntries.Theirs");
  SetText(HKEY_CLASSES_ROOT, L"VqEntries.Theirs\\shell\\edit\\command", nullptr, L"theirs.exe %1");
  SetText(HKEY_CLASSES_ROOT, L".vqed", nullptr, L"VqEntries.KeepD");
  SetText(HKEY_CLASSES_ROOT, L".vqee", nullptr, L"VqEntries.OldE");
  SetText(HKEY_CLASSES_ROOT, L".vqef\\OpenWithProgids", L"VqEntries.OtherF", L"");
}

void ExpectAssociationsInstallSide(const std::wstring& dir) {
  const std::wstring command = L"\"" + dir + L"\\vqentries.exe\" \"%1\"";
  HKEY cr = HKEY_CLASSES_ROOT;
  EXPECT_EQ(Text(cr, L".vqea", nullptr), L"Vexamo.Entries.A");
  EXPECT_EQ(Text(cr, L"Vexamo.Entries.A", nullptr), L"Entries A");
  EXPECT_EQ(Text(cr, L"Vexamo.Entries.A\\DefaultIcon", nullptr), dir + L"\\vqentries.exe,0");
  EXPECT_EQ(Text(cr, L"Vexamo.Entries.A\\shell", nullptr), L"open");
  EXPECT_EQ(Text(cr, L"Vexamo.Entries.A\\shell\\open", nullptr), L"&Open");
  EXPECT_EQ(Text(cr, L"Vexamo.Entries.A\\shell\\open\\command", nullptr), command);
  // Link-only: the existing type gets the verb, nothing else changes.
  EXPECT_EQ(Text(cr, L".vqeb", nullptr), L"VqEntries.Theirs");
  EXPECT_EQ(Text(cr, L"VqEntries.Theirs\\shell\\open\\command", nullptr), command);
  EXPECT_EQ(Text(cr, L"VqEntries.Theirs\\shell\\edit\\command", nullptr), L"theirs.exe %1");
  EXPECT_EQ(Text(cr, L".vqec", nullptr), L"Vexamo.Entries.C");
  // A "!" must not become part of the type's key name.
  EXPECT_FALSE(KeyExists(cr, L"!Vexamo.Entries.C"));
  EXPECT_EQ(Text(cr, L".vqed", nullptr), L"VqEntries.KeepD") << "mode 2 leaves the default";
  EXPECT_EQ(Text(cr, L".vqed\\OpenWithProgids", L"Vexamo.Entries.D"), L"");
  EXPECT_EQ(Text(cr, L"Vexamo.Entries.D\\shell\\edit\\command", nullptr), command);
  EXPECT_EQ(Text(cr, L".vqee", nullptr), L"Vexamo.Entries.E");
  EXPECT_EQ(Text(cr, L".vqee", kBackup), L"VqEntries.OldE");
  EXPECT_EQ(Text(cr, L".vqef\\OpenWithProgids", L"Vexamo.Entries.F"), L"");
}

void ExpectAssociationsUndoSide() {
  HKEY cr = HKEY_CLASSES_ROOT;
  for (const wchar_t* gone : {L".vqea", L"Vexamo.Entries.A", L".vqec", L"Vexamo.Entries.C", L"Vexamo.Entries.D",
                              L"Vexamo.Entries.E", L"Vexamo.Entries.F", L"VqEntries.Theirs\\shell\\open"})
    EXPECT_FALSE(KeyExists(cr, gone)) << Narrow(gone);
  EXPECT_EQ(Text(cr, L".vqeb", nullptr), L"VqEntries.Theirs");
  EXPECT_EQ(Text(cr, L"VqEntries.Theirs\\shell\\edit\\command", nullptr), L"theirs.exe %1");
  EXPECT_EQ(Text(cr, L".vqed", nullptr), L"VqEntries.KeepD");
  EXPECT_EQ(Text(cr, L".vqee", nullptr), L"VqEntries.OldE") << "the backup is restored";
  EXPECT_EQ(Text(cr, L".vqee", kBackup), L"<none>");
  EXPECT_EQ(Text(cr, L".vqef\\OpenWithProgids", L"VqEntries.OtherF"), L"");
  EXPECT_EQ(Text(cr, L".vqef\\OpenWithProgids", L"Vexamo.Entries.F"), L"<none>");
  // The seeded .vqef had no default type, so the undo must not leave one behind.
  EXPECT_EQ(Text(cr, L".vqef", nullptr), L"<none>");
}

TEST_F(RegistryRuns, OneRunWritesEveryKindAndTheUninstallRecordUndoesIt) {
  ASSERT_TRUE(path_.present) << "the prefix has a machine PATH";
  // Seeded before the run so that each operation meets an existing value. New6 and Three are left
  // out on purpose: their checks start from a missing value.
  for (const wchar_t* name : {L"Gone2", L"Del4", L"Del5", L"Keep6", L"Seven"}) SetText(HKEY_CURRENT_USER, kVals, name, L"old");
  PrepareClasses();
  std::wstring dir = folder_ / L"product";
  Run("EntriesAll", dir);
  std::string d = Narrow(dir);
  std::string log = TestFolder::Read(dir + L"\\Uninstall\\Install.log");

  ExpectRegistry2InstallSide(dir);
  Contains(log, "Illegal registry entry: \\HKCU\\Software\\VexamoEntriesE2E\\Vals,Three,1\r\n");
  // The product's key for every user and the machine.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Vexamo Entries E2E"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Vexamo Entries E2E"));
  EXPECT_TRUE(EveryoneMayWrite(HKEY_CURRENT_USER, L"Software\\Vexamo Entries E2E"));
  EXPECT_FALSE(EveryoneMayWrite(HKEY_CURRENT_USER, std::wstring(kEntries) + L"\\Made")) << "other keys inherit";
  // The .reg import.
  Contains(log, "Merging registry file...OK\r\n");
  EXPECT_TRUE(AppearsSoon(HKEY_CURRENT_USER, std::wstring(kEntries) + L"\\Imported", L"FromReg"));
  EXPECT_EQ(Text(HKEY_CURRENT_USER, std::wstring(kEntries) + L"\\Imported", L"FromReg"), L"yes");
  // App Paths.
  Contains(log, "Registering exe path...OK\r\n");
  const std::wstring appPath = std::wstring(kAppPaths) + L"vqentries.exe";
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, appPath, nullptr), dir + L"\\vqentries.exe");
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, appPath, L"Path"), dir + L"\\");
  ExpectAssociationsInstallSide(dir);
  Contains(log, "Associated .vqea with \"" + d + "\\vqentries.exe\" \"%1\" (verb=open)\r\n");
  // Firewall: Wine's objects take every call.
  Contains(log, "Added firewall exception: " + d + "\\vqentries.exe\r\n");
  // Port 8085 is opened for both protocols and logs two lines, while 8086 logs only a TCP line.
  Contains(log, "Added firewall exception: TCP port 8085\r\nAdded firewall exception: UDP port 8085\r\n");
  Contains(log, "Added firewall exception: TCP port 8086\r\n");
  Contains(log, "Failed to add firewall exception for \"" + d + "\\missing.exe\": file does not exist\r\n");
  // PATH.
  std::wstring path = Text(HKEY_LOCAL_MACHINE, kEnvironment, L"Path");
  std::wstring bin = dir + L"\\bin";
  // The last part of PATH must be the new folder with its separator. For a folder of 8 characters
  // in a PATH of 30, the comparison starts at 21 and takes 9.
  EXPECT_EQ(path.substr(path.size() - bin.size() - 1), L";" + bin) << Narrow(path);

  // Uninstall.DAT's sections.
  UninstallDataLists lists;
  std::string dat = ReadBack(dir, lists);
  // The text runs on to the next section's bracket, so it proves that the section holds these two
  // lines and no more. Port 8086 and missing.exe have no line, and the count of 2 further down
  // agrees.
  Contains(dat, "\r\n\r\n[Firewall]\r\n%InstallDir%\\vqentries.exe;Entries App;0;0\r\n8085;;3;\r\n\r\n\r\n[");
  // The fields are extension, type, verb and icon, joined by "~!~". The link-only .vqeb leaves the
  // icon empty.
  Contains(dat, "\r\n\r\n[Associations]\r\n.vqea~!~Vexamo.Entries.A~!~open~!~" + d + "\\vqentries.exe,0\r\n"
                ".vqeb~!~VqEntries.Theirs~!~open~!~\r\n.vqec~!~Vexamo.Entries.C~!~open~!~\r\n");
  Contains(dat, "[Registry2]\r\n\\HKCU\\Software\\VexamoEntriesE2E\\Made\r\n");
  Contains(dat, "\\HKCU\\Software\\VexamoEntriesE2E\\Vals\r\n\\HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                "App Paths\\vqentries.exe,,,,2\r\n");
  // The key's own line follows those of its values: a key goes only once it is empty, so its
  // values have to be undone first.
  Contains(dat, "App Paths\\vqentries.exe,Path,,,2\r\n\\HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                "App Paths\\vqentries.exe\r\n");

  // The undo side, from what the uninstaller read.
  UndoRecordedRegistryEntries(lists.registry2);
  ExpectRegistry2UndoSide();
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, appPath));
  // Takes no list: it works from the state that ReadBack loaded.
  UndoFileAssociations();
  ExpectAssociationsUndoSide();
  // false takes the folder out again. The name is relative, while the entry in PATH is the install
  // folder's bin.
  EditSystemPath(false, String(L"bin"));
  Value restored = Read(HKEY_LOCAL_MACHINE, kEnvironment, L"Path");
  // The type matters as well as the text: an expandable PATH written back as plain text would no
  // longer have its %names% expanded.
  EXPECT_EQ(restored.type, path_.type);
  EXPECT_EQ(restored.bytes, path_.bytes) << "byte for byte";
  EXPECT_EQ(lists.firewallLines.count, 2);
  // The firewall's objects need COM on the thread, as in the installer; Wine's keep nothing to check.
  OleInitialize(nullptr);
  RemoveFirewallExceptions(lists.firewallLines);
}

// A registration that belongs to another program must survive the installation and the later
// uninstall. The key is seeded first; afterwards its default is unchanged, no Path value has been
// added, and Uninstall.DAT has no [Registry2] section from which an uninstaller could delete the
// key.
TEST_F(RegistryRuns, AnExistingAppPathsEntryIsLeftAlone) {
  const std::wstring appPath = std::wstring(kAppPaths) + L"vqtaken.exe";
  SetText(HKEY_LOCAL_MACHINE, appPath, nullptr, L"C:\\elsewhere\\vqtaken.exe");
  std::wstring dir = folder_ / L"taken";
  Run("EntriesAppPathTaken", dir);
  Contains(TestFolder::Read(dir + L"\\Uninstall\\Install.log"), "Registering exe path...a registration already exists\r\n");
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, appPath, nullptr), L"C:\\elsewhere\\vqtaken.exe");
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, appPath, L"Path"), L"<none>");
  EXPECT_EQ(TestFolder::Read(dir + L"\\Uninstall\\Uninstall.DAT").find("[Registry2]"), std::string::npos);
}

}  // namespace
