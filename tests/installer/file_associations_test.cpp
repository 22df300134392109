// File associations on a sandboxed classes root: the install cases, the recorded lines and the undo's restore.
#include "installer/file_associations.h"

#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "tests/system/registry_sandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the length from the string itself, so a zero byte inside the content would show up in a
// comparison instead of cutting it short.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

// A failed read comes back as a marker text that no expected line contains, so a search in it
// fails and the message shows why.
std::string LogBytes() {
  String content;
  if (InstallLog::Stream().ReadAll(content) != kFileOk) return "<unreadable>";
  return Bytes(content);
}

// What the ProductName set in SetUp turns into; the two have to change together.
const wchar_t kBackup[] = L"VexamoAssoc Backup";

// Each case queues records with Add, runs WriteFileAssociations against the redirected classes
// root and checks the keys and AssociationLines. Most then pass those lines through
// ReadRecordsBack and call UndoFileAssociations, as an uninstallation would. Settings,
// AssociationLines, FailureText and the log are global, so SetUp empties them to keep one case
// from seeing another's records.
class Associations : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(box.Key(), nullptr);
    classes = box.Create(L"Classes");
    // Has to stand before any association is written: from here on HKEY_CLASSES_ROOT means the
    // sandbox key, not the machine's real one.
    override_ = new RootOverride(HKEY_CLASSES_ROOT, classes);
    ASSERT_TRUE(override_->Ok());
    ASSERT_TRUE(InstallLog::Open());
    InstallLog::Stream().Rewrite(String());
    InstallDirW = String(L"C:\\Assoc");
    // The tab and the trailing backslash are there to be dropped from the backup value's name.
    ProductName = String(L"Vexamo\tAssoc\\");
    FailureText = String();
    AssociationLines = String();
    Settings.associations.Clear();
  }
  void TearDown() override {
    Settings.associations.Clear();
    // The redirection ends before the key it points to is closed. If SetUp stopped early the
    // pointer is still null, and deleting it does nothing.
    delete override_;
    RegCloseKey(classes);
  }

  void Add(uint32_t mode, const char* extension, const char* progId, const char* verbs, const char* icon = "") {
    FileAssociation* record = Settings.associations.AppendDefault();
    record->mode = mode;
    record->extension = String(extension);
    record->progId = String(progId);
    record->description = String("A document");
    record->verbs = String(verbs);
    record->verbLabel = String("&Open it");
    // %InstallDir% is expanded when the command is written, while "%1" must survive as it is,
    // because the shell puts the opened file there.
    record->command = String("\"%InstallDir%\\app.exe\" \"%1\"");
    record->icon = String(icon);
  }
  // Creates the missing keys along the path, so a deep verb key can be set in one call. A null
  // name sets the key's default value. The size is in bytes and includes the terminator.
  void Set(const std::wstring& key, const wchar_t* name, const wchar_t* text) {
    RegSetKeyValueW(classes, key.c_str(), name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * 2));
  }
  // The text value, "<none>" when it is missing, "<no key>" when its key is.
  std::wstring Get(const std::wstring& key, const wchar_t* name) const {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(classes, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return L"<no key>";
    wchar_t text[512] = {};
    DWORD size = sizeof text - 2;
    LONG status = RegQueryValueExW(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? std::wstring(text) : L"<none>";
  }
  bool Exists(const std::wstring& key) const { return Get(key, nullptr) != L"<no key>"; }
  // What the uninstaller reads back from Uninstall.DAT's section.
  void ReadRecordsBack() {
    // Dropped on return: the undo takes no argument, so it works from global state and not from
    // these lists.
    UninstallDataLists lists;
    ReadUninstallData(String("\r\n\r\n[Associations]\r\n", AssociationLines), lists);
  }

  RegistrySandbox box;
  HKEY classes = nullptr;
  RootOverride* override_ = nullptr;
};

TEST_F(Associations, BackupNameDropsSeparatorsAndControls) {
  EXPECT_EQ(std::wstring(AssociationBackupName().TextW()), kBackup);
}

TEST_F(Associations, NewTypeWrittenRecordedAndTakenBack) {
  // The extension comes without its dot and the verbs with a blank after the comma; the keys below
  // show both tidied, as ".vqa" and "print".
  Add(1, "vqa", "Vq.A", "open, print", "%InstallDir%\\a.ico");
  WriteFileAssociations();
  EXPECT_EQ(Get(L".vqa", nullptr), L"Vq.A");
  EXPECT_EQ(Get(L".vqa\\OpenWithProgids", L"Vq.A"), L"");
  EXPECT_EQ(Get(L"Vq.A", nullptr), L"A document");
  EXPECT_EQ(Get(L"Vq.A\\DefaultIcon", nullptr), L"C:\\Assoc\\a.ico");
  EXPECT_EQ(Get(L"Vq.A\\shell", nullptr), L"print") << "mode 1: the last verb is the default";
  EXPECT_EQ(Get(L"Vq.A\\shell\\open", nullptr), L"&Open it");
  EXPECT_EQ(Get(L"Vq.A\\shell\\open\\command", nullptr), L"\"C:\\Assoc\\app.exe\" \"%1\"");
  EXPECT_EQ(Get(L"Vq.A\\shell\\print\\command", nullptr), L"\"C:\\Assoc\\app.exe\" \"%1\"");
  EXPECT_EQ(Get(L".vqa", kBackup), L"<none>") << "nothing was there to keep";
  // One line per verb, holding extension, type, verb and icon: two verbs give two lines that
  // differ only in the third field.
  EXPECT_EQ(Bytes(AssociationLines),
            ".vqa~!~Vq.A~!~open~!~C:\\Assoc\\a.ico\r\n.vqa~!~Vq.A~!~print~!~C:\\Assoc\\a.ico\r\n");
  std::string log = LogBytes();
  EXPECT_NE(log.find(".vqa Open With \"C:\\Assoc\\app.exe\" \"%1\"\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Associated .vqa with \"C:\\Assoc\\app.exe\" \"%1\" (verb=print)\r\n"), std::string::npos) << log;
  EXPECT_EQ(FailureText.LengthW(), 0);

  ReadRecordsBack();
  UndoFileAssociations();
  EXPECT_FALSE(Exists(L"Vq.A")) << "the description alone does not keep the type";
  EXPECT_FALSE(Exists(L".vqa"));
}

TEST_F(Associations, LinkOnlyJoinsTheExistingTypeAndLeavesItButForOurVerb) {
  Set(L".vqb", nullptr, L"Their.Type");
  Set(L"Their.Type", nullptr, L"Their description");
  Set(L"Their.Type\\shell\\edit\\command", nullptr, L"their.exe %1");
  // Mode 0 with an empty ProgID takes the type from the extension's default, here Their.Type.
  Add(0, ".vqb", "", "open");
  WriteFileAssociations();
  EXPECT_EQ(Get(L".vqb", nullptr), L"Their.Type");
  EXPECT_EQ(Get(L"Their.Type", nullptr), L"Their description");
  EXPECT_EQ(Get(L"Their.Type\\shell\\open\\command", nullptr), L"\"C:\\Assoc\\app.exe\" \"%1\"");
  EXPECT_EQ(Bytes(AssociationLines), ".vqb~!~Their.Type~!~open~!~\r\n") << "the type it worked on is recorded";

  ReadRecordsBack();
  UndoFileAssociations();
  EXPECT_FALSE(Exists(L"Their.Type\\shell\\open"));
  EXPECT_EQ(Get(L"Their.Type\\shell\\edit\\command", nullptr), L"their.exe %1");
  EXPECT_EQ(Get(L"Their.Type", nullptr), L"Their description");
  EXPECT_EQ(Get(L".vqb", nullptr), L"Their.Type");
}

TEST_F(Associations, BangOnANewExtensionWritesTheNameWithoutIt) {
  Add(0, ".vqc", "!Vq.C", "open");
  WriteFileAssociations();
  EXPECT_EQ(Get(L".vqc", nullptr), L"Vq.C");
  EXPECT_FALSE(Exists(L"!Vq.C"));
  EXPECT_EQ(Get(L"Vq.C\\shell\\open\\command", nullptr), L"\"C:\\Assoc\\app.exe\" \"%1\"");
  // The recorded name has no "!" either, so the undo looks for the key that was really written.
  EXPECT_EQ(Bytes(AssociationLines), ".vqc~!~Vq.C~!~open~!~\r\n");
  ReadRecordsBack();
  UndoFileAssociations();
  EXPECT_FALSE(Exists(L"Vq.C"));
  EXPECT_FALSE(Exists(L".vqc"));
}

TEST_F(Associations, EmptyProgIdOnAMissingExtensionGivesUp) {
  Add(0, ".vqn", "", "open");
  WriteFileAssociations();
  EXPECT_FALSE(Exists(L".vqn")) << "an empty ProgID only opens";
  // Nothing was written, so no line may be left for an undo to act on.
  EXPECT_EQ(Bytes(AssociationLines), "");
  EXPECT_NE(LogBytes().find("Association failed/key inaccessible:  \".vqn\".\r\n\r\n"), std::string::npos);
}

TEST_F(Associations, OpenWithOnlyLeavesTheExtensionsDefault) {
  Set(L".vqd", nullptr, L"Keep.Me");
  Add(2, ".vqd", "Vq.D", "edit");
  WriteFileAssociations();
  EXPECT_EQ(Get(L".vqd", nullptr), L"Keep.Me");
  EXPECT_EQ(Get(L".vqd\\OpenWithProgids", L"Vq.D"), L"") << "listed whatever the verb";
  EXPECT_EQ(Get(L"Vq.D\\shell", nullptr), L"<none>") << "only mode 1 sets the default verb";
  EXPECT_EQ(Get(L"Vq.D\\shell\\edit\\command", nullptr), L"\"C:\\Assoc\\app.exe\" \"%1\"");
  EXPECT_EQ(FailureText.LengthW(), 0);

  ReadRecordsBack();
  UndoFileAssociations();
  EXPECT_FALSE(Exists(L"Vq.D"));
  // Vq.D was the only entry, so the emptied list key goes too; .vqd itself stays for its default.
  EXPECT_EQ(Get(L".vqd\\OpenWithProgids", L"Vq.D"), L"<no key>") << "no entry is left naming a type that is gone";
  EXPECT_EQ(Get(L".vqd", nullptr), L"Keep.Me");
}

TEST_F(Associations, EarlierDefaultKeptAndRestored) {
  Set(L".vqe", nullptr, L"Old.Type");
  Add(1, ".vqe", "Vq.E", "open");
  WriteFileAssociations();
  EXPECT_EQ(Get(L".vqe", nullptr), L"Vq.E");
  EXPECT_EQ(Get(L".vqe", kBackup), L"Old.Type");
  // A second run over its own association keeps the first backup.
  WriteFileAssociations();
  // The default is already Vq.E by now. Backing that up again would lose Old.Type, and the undo
  // would restore a type it has just removed.
  EXPECT_EQ(Get(L".vqe", kBackup), L"Old.Type");

  ReadRecordsBack();
  UndoFileAssociations();
  EXPECT_EQ(Get(L".vqe", nullptr), L"Old.Type");
  EXPECT_EQ(Get(L".vqe", kBackup), L"<none>");
  EXPECT_FALSE(Exists(L"Vq.E"));
}

TEST_F(Associations, OtherProgramsOpenWithEntryStays) {
  Set(L".vqf\\OpenWithProgids", L"Other.F", L"");
  Add(1, ".vqf", "Vq.F", "open");
  WriteFileAssociations();
  EXPECT_EQ(Get(L".vqf\\OpenWithProgids", L"Vq.F"), L"");
  ReadRecordsBack();
  UndoFileAssociations();
  EXPECT_EQ(Get(L".vqf\\OpenWithProgids", L"Other.F"), L"");
  EXPECT_EQ(Get(L".vqf\\OpenWithProgids", L"Vq.F"), L"<none>");
  EXPECT_EQ(Get(L".vqf", nullptr), L"<none>") << "the default that named the type went with it";
  EXPECT_TRUE(Exists(L".vqf")) << "a key with subkeys stays";
}

// A type that holds more than its default value after the undo is another program's too.
TEST_F(Associations, TypeWithForeignContentStays) {
  Add(1, ".vqg", "Vq.G", "open");
  WriteFileAssociations();
  // Added after the installation, as another program would, so the undo meets a value it did not
  // write.
  Set(L"Vq.G", L"FriendlyTypeName", L"theirs");
  ReadRecordsBack();
  UndoFileAssociations();
  EXPECT_EQ(Get(L"Vq.G", L"FriendlyTypeName"), L"theirs");
  EXPECT_FALSE(Exists(L"Vq.G\\shell"));
  EXPECT_EQ(Get(L".vqg", nullptr), L"Vq.G") << "the type is still there, so the extension still names it";
}

TEST_F(Associations, RecordsOfAnotherLanguageAndWithoutExtensionSkipped) {
  // One language named English becomes the run's language, against which the filters are compared.
  Settings.texts.Reset(1, 1);
  *Settings.texts.LanguageNames().AppendDefault() = String(L"English");
  Add(1, ".vqh", "Vq.H", "open");
  Settings.associations.At(0).languageFilter = String(L"Deutsch");
  Add(1, "", "Vq.I", "open");
  Add(1, ".vqj", "Vq.J", "open");
  // Index 2 because the record without an extension takes index 1. The lower case shows that the
  // filter ignores case.
  Settings.associations.At(2).languageFilter = String(L"english");
  WriteFileAssociations();
  EXPECT_FALSE(Exists(L".vqh"));
  EXPECT_FALSE(Exists(L"Vq.I"));
  EXPECT_TRUE(Exists(L".vqj"));
  // SetUp does not reset the texts, so they are put back here; the checks above are EXPECTs, which
  // let the case reach this point even when one fails.
  Settings.texts.Reset(0, 0);
  Settings.texts.LanguageNames().Clear();
}

}  // namespace
