// Tests of the Uninstall key writer over a sandboxed HKLM: every value of a full run, the
// values removed when empty, EstimatedSize, the look values, the custom values with their
// [Registry2] records and their fatal type, and the failure entries of a key not saved.
#include "installer/uninstall_key.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "installer/uninstall_list.h"
#include "system/paths.h"
#include "system/registry_key.h"
#include "tests/support/child_process.h"
#include "tests/system/registry_sandbox.h"
#include "tests/system/test_folder.h"

namespace {

// The last part is the name that SetUp puts into Settings.uninstallKeyName; the two must agree, or
// Value looks in the wrong key.
const wchar_t kKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tidewater Notes";

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
// Converts character by character, which is right for ASCII only. It serves for paths and names
// made in these tests and for failure messages.
std::wstring Ascii(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string Ascii(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// One value as the registry holds it: its type and data; type REG_NONE when absent.
struct StoredValue {
  DWORD type = REG_NONE;
  std::string bytes;
  std::wstring Text() const { return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2); }
  // Data that is not four bytes long gives a number that no test expects, so a missing value
  // cannot pass for a stored 0.
  DWORD Dword() const { return bytes.size() == 4 ? *reinterpret_cast<const DWORD*>(bytes.data()) : 0xdeadbeef; }
};

// Asks for the size first, then for the data. A key that cannot be opened and a value that is not
// there both come back as REG_NONE, which the tests read as "absent".
StoredValue Query(HKEY root, const std::wstring& subkey, const wchar_t* name) {
  StoredValue out;
  HKEY key;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  DWORD size = 0, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    out.bytes.resize(size);
    RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out.bytes.data()), &size);
    out.type = type;
    // A text may come with or without its terminator.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && size >= 2 && out.bytes[size - 1] == 0 && out.bytes[size - 2] == 0)
      out.bytes.resize(size - 2);
  }
  RegCloseKey(key);
  return out;
}

std::wstring ProgramPath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

// The writer takes its input from globals and adds to FailureText, Registry2Text and the uninstall
// list. Without this, one test's records would show up in the exact comparisons of the next.
void ResetRun() {
  Settings = InstallerSettings();
  ProductFlags = 0;
  ProductFlags2 = 0;
  SessionNumber = 0;
  FailureText.Free();
  Registry2Text.Free();
  InstallDirW.Free();
  StartMenuFolder.Free();
  SharedDirW.Free();
  ProductName.Free();
  ResetUninstallList();
}

// A product installed into its own folder of the prefix, its Uninstall key in a sandbox that
// stands in for HKLM.
class UninstallKeyTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both checks come first and are fatal: a failure here skips the test body, so the writer
    // never runs against the machine's real HKLM.
    ASSERT_NE(sandbox_.Key(), nullptr);
    ASSERT_TRUE(machine_.Ok());
    ResetRun();
    InstallDirW = String(folder_.Path().c_str());
    // The product icon is written into this folder, so it has to exist before the writer runs.
    CreateDirectoryW((folder_ / L"Uninstall").c_str(), nullptr);
    UninstallDataDirW = String((folder_ / L"Uninstall").c_str());
    Settings.uninstallSubdir = L"Uninstall";
    Settings.uninstallerFileName = L"uninstall.exe";
    Settings.uninstallKeyName = L"Tidewater Notes";
    ProductName = L"Tidewater Notes";
    Settings.productName = L"Tidewater Notes";
    Settings.taskbarText = L"Tidewater Setup";
  }
  void TearDown() override { ResetRun(); }

  // Reads through the sandbox's own key and not through HKLM, so the check does not depend on the
  // redirection that the writer goes through.
  StoredValue Value(const wchar_t* name) const { return Query(sandbox_.Key(), kKeyPath, name); }
  std::wstring Uninstaller() const { return folder_ / L"Uninstall\\uninstall.exe"; }
  // The Uninstall key opened as the writer opens it.
  bool OpenKey(RegistryKey& key) const {
    // A fresh sandbox has no such key, so the open has to create it; any result but the failed one
    // will do.
    return key.Open(HKEY_LOCAL_MACHINE, kKeyPath, 0, kRegAccessReadWrite) != kRegOpenFailed;
  }

  RegistrySandbox sandbox_;
  // Uses sandbox_.Key(), so it must be declared after sandbox_. Members are destroyed in reverse
  // order, which ends the redirection before the sandbox goes.
  RootOverride machine_{HKEY_LOCAL_MACHINE, sandbox_.Key()};
  TestFolder folder_{L"uninstall-key"};
};

TEST_F(UninstallKeyTest, FullRunWritesEachValue) {
  Settings.publisher = L"Harbour Lane";
  Settings.version = "2.15.3";
  Settings.noDowngradeBelow = "2.0";
  Settings.bitness = 2;
  Settings.uninstallFonts = 1;
  Settings.shortcutMode = 1;
  // Of the batches only this one is set; it is stored as UninstallBatch1, and UninstallBatch2 must
  // then be absent.
  Settings.batches[3] = "echo before";
  Settings.summaryAndUrls[9] = "http://127.0.0.1/bye";
  Settings.supportOffer = L"http://127.0.0.1/help";
  Settings.desktopFolder = L"Tidewater";
  Settings.productRegistry = L"Harbour Lane\\Tidewater";
  StartMenuFolder = L"Tidewater Notes";
  SharedDirW = L"C:\\Shared\\Harbour";
  // The top bit is set in both flag words to show how each is printed: ProductFlags as a signed
  // number, so negative, and ProductFlags2 as an unsigned one, 2147483649.
  ProductFlags = ApplySilentMode(0x8000000000000004ull);
  ProductFlags2 = 0x80000001u;
  SessionNumber = 0x123456789abcdefull;
  // The last part of this path is the value's name and the rest is the key: the folder is stored
  // as "Folder" in the key "Product".
  const std::wstring folderValue = L"\\HKCU\\" + sandbox_.Below(L"Product\\Folder");
  Settings.installFolderRegistryPath = String(Ascii(folderValue).c_str());
  UninstallKeyInputs inputs;
  // 5 MiB and 5 bytes: divided by 1024 that is 5120, and the rest is dropped.
  inputs.requiredSpace = 5 * 1024 * 1024 + 5;
  inputs.productFonts = "\"Tide Sans\" \"tide.ttf\"";
  inputs.sharedFiles = "\"C:\\Shared\\a.dll\"";
  WriteUninstallKey(inputs);

  EXPECT_EQ(Wide(FailureText), L"");
  const std::wstring quoted = L"\"" + Uninstaller() + L"\"";
  struct TextRow {
    const wchar_t* name;
    std::wstring expected;
  };
  const TextRow texts[] = {
      {L"UninstallString", quoted + L" /u:\"Tidewater Notes\""},
      {L"QuietUninstallString", quoted + L" /a /u:\"Tidewater Notes\""},
      {L"DisplayName", L"Tidewater Notes"},
      {L"Publisher", L"Harbour Lane"},
      {L"DisplayVersion", L"2.15.3"},
      {L"NoDowngradeBelow", L"2.0"},
      {L"ProductRegistry", L"Harbour Lane\\Tidewater"},
      {L"ProductStartMenu", L"Tidewater Notes"},
      {L"SharedPath", L"C:\\Shared\\Harbour"},
      {L"ProductFonts", L"\"Tide Sans\" \"tide.ttf\""},
      // The high word in the upper half of one signed number, after the silent changes.
      {L"ProductFlags", std::to_wstring(int64_t(ApplySilentMode(0x8000000000000004ull)))},
      {L"ProductFlags2", L"2147483649"},
      {L"UninstallBatch1", L"echo before"},
      {L"SharedFiles", L"\"C:\\Shared\\a.dll\""},
      {L"UninstallSubdir", L"Uninstall"},
      {L"NotifyURL", L"http://127.0.0.1/bye"},
      {L"SupportOffer", L"http://127.0.0.1/help"},
      {L"DesktopFolder", L"Tidewater"},
      {L"TaskbarText", L"Tidewater Setup"},
      {L"InstallLocation", folder_.Path()},
      {L"InstallSource", ProgramPath()},
  };
  // Checks the type as well as the text, since numbers such as ProductFlags are stored as text
  // here while others are a DWORD.
  for (const TextRow& row : texts) {
    StoredValue v = Value(row.name);
    EXPECT_EQ(v.type, DWORD(REG_SZ)) << Ascii(std::wstring(row.name));
    EXPECT_EQ(v.Text(), row.expected) << Ascii(std::wstring(row.name));
  }
  EXPECT_LT(int64_t(ProductFlags), 0);
  struct NumberRow {
    const wchar_t* name;
    DWORD expected;
  };
  // Only the first two parts of "2.15.3" become numbers; the third is found in DisplayVersion
  // alone.
  const NumberRow numbers[] = {{L"Bitness", 2},      {L"VersionMajor", 2}, {L"VersionMinor", 15},
                               {L"ShortcutMode", 1}, {L"UninstallFonts", 1}, {L"EstimatedSize", 5120}};
  for (const NumberRow& row : numbers) {
    StoredValue v = Value(row.name);
    EXPECT_EQ(v.type, DWORD(REG_DWORD)) << Ascii(std::wstring(row.name));
    EXPECT_EQ(v.Dword(), row.expected) << Ascii(std::wstring(row.name));
  }
  // The registry holds a QWORD with its lowest byte first, so 0x0123456789ABCDEF reads EF CD AB
  // and so on up to 01.
  StoredValue session = Value(L"Session");
  EXPECT_EQ(session.type, DWORD(REG_QWORD));
  EXPECT_EQ(session.bytes, std::string("\xef\xcd\xab\x89\x67\x45\x23\x01", 8));

  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[16];
  // Two digits each for year, month and day: 5 March 2031 gives 310305.
  swprintf(date, 16, L"%02d%02d%02d", now.wYear % 100, now.wMonth, now.wDay);
  EXPECT_EQ(Value(L"InstallDate").Text(), date);
  // The silent run has no background window, so no look value; no version without a dot.
  EXPECT_EQ(Value(L"DisplayTitle").type, DWORD(REG_NONE));
  EXPECT_EQ(Value(L"DisplayIcon").type, DWORD(REG_NONE));
  EXPECT_EQ(Value(L"UninstallBatch2").type, DWORD(REG_NONE));
  // The install folder also goes to the settings' own registry value, its key created.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, sandbox_.Below(L"Product"), L"Folder").Text(), folder_.Path());
}

// An older installation's values that this run leaves empty are removed; values this run
// never writes stay.
TEST_F(UninstallKeyTest, EmptyValuesAreRemoved) {
  const wchar_t* removed[] = {L"Publisher",       L"DisplayVersion",  L"NoDowngradeBelow", L"ProductRegistry",
                              L"ProductStartMenu", L"SharedPath",     L"ProductFonts",     L"UninstallBatch1",
                              L"UninstallBatch2", L"SharedFiles",     L"UninstallSubdir",  L"AddToPathSubfolder",
                              L"ShortcutMode",    L"NotifyURL",       L"SupportOffer",     L"DesktopFolder",
                              L"EstimatedSize"};
  HKEY key = sandbox_.Create(kKeyPath);
  ASSERT_NE(key, nullptr);
  // Each value is stored first, so its absence after the run proves a removal. The size is in
  // bytes with the terminator: "x" takes 4, "kept" below takes 10.
  for (const wchar_t* name : removed) RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
  RegSetValueExW(key, L"Comments", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"kept"), 10);
  RegSetValueExW(key, L"VersionMajor", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"kept"), 10);
  RegCloseKey(key);
  // SetUp gave the subfolder a name; it must be empty here for UninstallSubdir to be among the
  // removed values.
  Settings.uninstallSubdir.Free();
  // This flag stands for a run without a background window, so the look values are left alone.
  ProductFlags = 0x20000000;
  UninstallKeyInputs inputs;
  // One byte short of a whole KiB, which gives 0 and so removes EstimatedSize.
  inputs.requiredSpace = 1023;
  WriteUninstallKey(inputs);

  for (const wchar_t* name : removed) EXPECT_EQ(Value(name).type, DWORD(REG_NONE)) << Ascii(std::wstring(name));
  // VersionMajor is not written for a version without a dot, and not removed either.
  EXPECT_EQ(Value(L"VersionMajor").Text(), L"kept");
  EXPECT_EQ(Value(L"Comments").Text(), L"kept");
  // Not every zero is removed: Bitness and UninstallFonts are written as 0, while ShortcutMode 0
  // is in the removed list above.
  EXPECT_EQ(Value(L"Bitness").Dword(), 0u);
  EXPECT_EQ(Value(L"UninstallFonts").Dword(), 0u);
  EXPECT_EQ(Value(L"DisplayVersion").type, DWORD(REG_NONE));
}

TEST_F(UninstallKeyTest, EstimatedSizeInWholeKiB) {
  // The edges of the range. Less than 1 KiB gives no value; 0xFFFFFFFF KiB is the most a DWORD
  // holds, and the 1023 bytes beyond it are cut off. One KiB more must remove the value and not
  // wrap round to 0.
  const struct {
    uint64_t bytes;
    DWORD type, kib;
  } rows[] = {
      {0, REG_NONE, 0},
      {1023, REG_NONE, 0},
      {1024, REG_DWORD, 1},
      {1024 * 1024 + 1023, REG_DWORD, 1024},
      {0xFFFFFFFFull * 1024 + 1023, REG_DWORD, 0xFFFFFFFFu},
      {0x100000000ull * 1024, REG_NONE, 0},
      {~0ull, REG_NONE, 0},
  };
  RegistryKey key;
  ASSERT_TRUE(OpenKey(key));
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Puts a value there before each row, so a row with REG_NONE shows a removal and a row with a
    // number shows that 77 was replaced.
    key.WriteDwordW(L"EstimatedSize", 77, 0);
    WriteEstimatedSize(key, rows[i].bytes);
    StoredValue v = Value(L"EstimatedSize");
    EXPECT_EQ(v.type, rows[i].type) << "row " << i;
    if (rows[i].type == REG_DWORD) {
      EXPECT_EQ(v.Dword(), rows[i].kib) << "row " << i;
    }
  }
}

TEST_F(UninstallKeyTest, LookValuesFollowTheBackground) {
  Settings.displayTitle = L"Tidewater";
  Settings.titleColor = 0x112233;
  Settings.titleSize = 1.5;
  Settings.topColor = 0x445566;
  Settings.bottomColor = 0x778899;
  Settings.titleShadow = 1;
  Settings.titlePosition = 2;
  Settings.titleFont = L"Tahoma";
  Settings.copyrightText = L"\u00a9 Harbour Lane";
  Settings.copyrightFont = L"Arial";
  Settings.copyrightSize = 0.25;
  Settings.copyrightColor = 0x00336699;
  Settings.copyrightPos = 3;
  Settings.bitmapSize = 40;
  Settings.bitmapTpi = 5;
  Settings.stretchMode = 1;
  Settings.backgroundPicture = "BM";
  RegistryKey key;
  ASSERT_TRUE(OpenKey(key));

  // With this flag the picture's values BitmapSize, BitmapTPI and StretchMode are written; further
  // down the test clears it and they go.
  ProductFlags = 0x8000;
  WriteLookValues(key);
  EXPECT_EQ(Value(L"DisplayTitle").Text(), L"Tidewater");
  EXPECT_EQ(Value(L"TitleColor").Dword(), 0x112233u);
  // The two sizes are fractions, which no DWORD can hold, so they are stored as text with six
  // decimals.
  EXPECT_EQ(Value(L"TitleSize").Text(), L"1.500000");
  EXPECT_EQ(Value(L"BottomColor").Dword(), 0x778899u);
  EXPECT_EQ(Value(L"MonoColor").Dword(), 0u);
  EXPECT_EQ(Value(L"TitlePosition").Dword(), 2u);
  EXPECT_EQ(Value(L"CopyrightText").Text(), L"\u00a9 Harbour Lane");
  EXPECT_EQ(Value(L"CopyrightSize").Text(), L"0.250000");
  // Stored as text with the three bytes in reverse order, 0x336699 as 996633, while TitleColor is
  // a plain DWORD in the order given.
  EXPECT_EQ(Value(L"CopyrightColor").Text(), L"996633");
  EXPECT_EQ(Value(L"CopyrightPos").Dword(), 3u);
  EXPECT_EQ(Value(L"BitmapSize").Dword(), 40u);
  EXPECT_EQ(Value(L"BitmapTPI").Dword(), 5u);
  EXPECT_EQ(Value(L"StretchMode").Dword(), 1u);

  // One colour, no transparent index: those values go.
  Settings.monoColor = true;
  Settings.bitmapTpi = 0xFFFFFFFFu;
  // Writes into the same key again, so the values of the first call are still there and have to be
  // deleted, not just left unwritten.
  WriteLookValues(key);
  EXPECT_EQ(Value(L"BottomColor").type, DWORD(REG_NONE));
  EXPECT_EQ(Value(L"MonoColor").Dword(), 1u);
  EXPECT_EQ(Value(L"BitmapTPI").type, DWORD(REG_NONE));
  EXPECT_EQ(Value(L"BitmapSize").Dword(), 40u);

  // Without the kept picture the picture's values go.
  ProductFlags = 0;
  WriteLookValues(key);
  EXPECT_EQ(Value(L"BitmapSize").type, DWORD(REG_NONE));
  EXPECT_EQ(Value(L"StretchMode").type, DWORD(REG_NONE));

  // Without a background window nothing is written or removed.
  key.DeleteValueW(L"TitleColor");
  ProductFlags = 0x20000000;
  WriteLookValues(key);
  // The two halves of "nothing": TitleColor, deleted by the test, is not written again, and
  // DisplayTitle from the earlier calls is not removed.
  EXPECT_EQ(Value(L"TitleColor").type, DWORD(REG_NONE));
  EXPECT_EQ(Value(L"DisplayTitle").Text(), L"Tidewater");
}

TEST_F(UninstallKeyTest, CustomValuesByType) {
  Settings.publisher = L"Harbour Lane";
  const std::wstring elsewhere = L"\\HKCU\\" + sandbox_.Below(L"Custom");
  // Types 1 and 2 are texts, plain and expandable, and type 4 is a decimal number. %CompanyName%
  // becomes the publisher, while the unknown %TidewaterHelp% stays as it is. An empty text, a 0
  // and a word in place of a number all remove the value.
  const struct {
    const char* name;
    uint8_t type;
    const char* value;
    DWORD storedType;
    const wchar_t* text;
    DWORD number;
  } rows[] = {
      {"Maker", 1, "by %CompanyName%", REG_SZ, L"by Harbour Lane", 0},
      {"Gone", 1, "", REG_NONE, nullptr, 0},
      {"HelpPath", 2, "%TidewaterHelp%\\%CompanyName%", REG_EXPAND_SZ, L"%TidewaterHelp%\\Harbour Lane", 0},
      {"Level", 4, "42", REG_DWORD, nullptr, 42},
      {"Zero", 4, "0", REG_NONE, nullptr, 0},
      {"Words", 4, "many", REG_NONE, nullptr, 0},
  };
  RegistryKey key;
  ASSERT_TRUE(OpenKey(key));
  for (size_t i = 0; i < std::size(rows); ++i) {
    UninstallData record;
    record.name = rows[i].name;
    record.type = rows[i].type;
    record.value = rows[i].value;
    const std::wstring name = Ascii(rows[i].name);
    // An old value of another type, which the call has to replace or delete.
    key.WriteStringW(name.c_str(), L"old", 0);
    // The result only tells whether the type is known. Removing a value returns true, and so does
    // a key that cannot be opened; type 3 at the end returns false.
    ASSERT_TRUE(WriteCustomUninstallValue(key, record)) << "row " << i;
    StoredValue v = Value(name.c_str());
    EXPECT_EQ(v.type, rows[i].storedType) << "row " << i;
    if (rows[i].text != nullptr) {
      EXPECT_EQ(v.Text(), rows[i].text) << "row " << i;
    }
    if (rows[i].storedType == REG_DWORD) {
      EXPECT_EQ(v.Dword(), rows[i].number) << "row " << i;
    }
  }
  // Removing a value that is not there is no failure: a fresh key has none of them.
  UninstallData absent;
  absent.name = "Gone";
  absent.type = 2;
  ASSERT_TRUE(WriteCustomUninstallValue(key, absent));
  EXPECT_EQ(Wide(FailureText), L"");
  // Values in the Uninstall key itself leave no [Registry2] record; only a value in another key
  // does, as below.
  EXPECT_EQ(Registry2Text.Length(), 0);

  // A name with "\" is a value of that key, and the uninstaller is told to delete it.
  UninstallData record;
  // Split at the last "\": "Level" is the value, and what stands before it is the key, which does
  // not exist yet and is created.
  record.name = String((Ascii(elsewhere) + "\\Level").c_str());
  record.type = 4;
  record.value = "3";
  ASSERT_TRUE(WriteCustomUninstallValue(key, record));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, sandbox_.Below(L"Custom"), L"Level").Dword(), 3u);
  EXPECT_EQ(Wide(Registry2Text), elsewhere + L",Level,0,,2\r\n");

  // A key that cannot be opened: a failure entry naming the value, and no record.
  record.name = "\\HKXY\\Software\\Level";
  ASSERT_TRUE(WriteCustomUninstallValue(key, record));
  EXPECT_EQ(Wide(Registry2Text), elsewhere + L",Level,0,,2\r\n");
  std::wstring failure = Wide(FailureText);
  // Compares the start, and then the final break, but not the reason between them.
  EXPECT_EQ(failure.rfind(L"Failed to save data in registry key \"\\HKXY\\Software\\Level\": ", 0), 0u) << failure;
  EXPECT_EQ(failure.substr(failure.size() - 2), L"\r\n");

  record.type = 3;
  EXPECT_FALSE(WriteCustomUninstallValue(key, record));
}

TEST_F(UninstallKeyTest, UnknownCustomTypeIsFatal) {
  // A fatal error ends the process, so the case runs a second time in a child, where this branch
  // is taken; the parent starts it and checks what it left behind.
  if (InChildCase()) {
    UninstallData* record = Settings.uninstallValues.AppendDefault();
    record->name = "Level";
    record->type = 3;
    record->value = "1";
    // Goes through the whole writer and not WriteCustomUninstallValue alone, since it is the
    // writer that turns the false for type 3 into the fatal error.
    WriteUninstallKey(UninstallKeyInputs());
    // Reached only if the writer comes back; the parent then finds this text and fails.
    RecordFatalTextW(L"returned");
    return;
  }
  ChildOutcome r = RunCaseInChild();
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.handlerKind, 'W');
  EXPECT_NE(r.fatalTextW.find(L"200"), std::wstring::npos) << r.fatalTextW;
  EXPECT_EQ(r.fatalTextW.find(L"returned"), std::wstring::npos);
}

TEST_F(UninstallKeyTest, ProductIconIsKeptWithTheRecord) {
  // The length has to be given, as the data begins with a zero byte and would otherwise count as
  // empty.
  Settings.productIcon = String("\0\0\1\0icon", 8);
  WriteUninstallKey(UninstallKeyInputs());
  const std::wstring icon = folder_ / L"Uninstall\\product.ico";
  EXPECT_EQ(TestFolder::Read(icon), std::string("\0\0\1\0icon", 8));
  EXPECT_EQ(Value(L"DisplayIcon").Text(), icon);
  // The uninstall list holds narrow paths, so the expected entry is converted first. It is the
  // list's only line: the file is recorded so that the uninstaller removes it.
  String narrow;
  ToNarrowPath(String(icon.c_str()), narrow, 0);
  EXPECT_EQ(std::string(UninstallList.TextA()), std::string(narrow.TextA()) + "\r\n");
}

TEST_F(UninstallKeyTest, IconThatCannotBeWrittenIsLeftOut) {
  Settings.productIcon = String("\0\0\1\0icon", 8);
  // This folder is never created, so writing the icon fails. The run then goes on without
  // DisplayIcon, without a list entry for a file that is not there, and without a failure entry.
  Settings.uninstallSubdir = L"Missing";
  WriteUninstallKey(UninstallKeyInputs());
  EXPECT_EQ(Value(L"DisplayIcon").type, DWORD(REG_NONE));
  EXPECT_EQ(UninstallList.Length(), 0);
  EXPECT_EQ(Wide(FailureText), L"");
}

// Has the parameters of RegCreateKeyExW so that it can take its place, and refuses each key.
LONG WINAPI RefuseCreation(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*, HKEY*, DWORD*) {
  return ERROR_ACCESS_DENIED;
}

// A key that cannot be created: both failure entries, and the run goes on.
TEST_F(UninstallKeyTest, KeyNotCreatedIsReported) {
  SetRegistryCreateFunction(RefuseCreation);
  WriteUninstallKey(UninstallKeyInputs());
  // Taken back before the checks, so that it cannot outlast this test and fail the ones that need
  // to create keys.
  SetRegistryCreateFunction(nullptr);

  std::wstring failure = Wide(FailureText);
  const std::wstring tail =
      L"\r\n\r\nUnable to save the uninstall information to the registry.  Uninstall will not work properly.\r\n\r\n";
  EXPECT_EQ(failure.rfind(L"System error: ", 0), 0u) << failure;
  // 14 is the length of "System error: ". More than both parts together means that a reason stands
  // between them, and it keeps the subtraction below from going under zero.
  ASSERT_GT(failure.size(), tail.size() + 14);
  EXPECT_EQ(failure.substr(failure.size() - tail.size()), tail);
  EXPECT_EQ(Value(L"UninstallString").type, DWORD(REG_NONE));
}

}  // namespace
