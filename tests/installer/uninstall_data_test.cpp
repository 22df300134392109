// Tests of Uninstall.DAT: the file's exact bytes with and without its optional sections, the
// round trip through the uninstaller's reader, the reader's rules for malformed and
// unusual lines, and the whole-file write with its last error.
#include "installer/uninstall_data.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/code_pages.h"
#include "core/delimited_records.h"
#include "installer/message_texts.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_list.h"
#include "tests/system/test_folder.h"

namespace {

// The length is passed on, so a zero byte inside the text is compared too and does not cut it
// short.
std::string Narrow(const String& s) { return std::string(s.TextA(), s.Length()); }
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// The record is built from globals, so the fixture clears them before and after each test.
// RoundTripThroughTheReader also calls this between writing and reading, so that what it finds
// afterwards can only come from the bytes.
void ResetRecord() {
  Settings = InstallerSettings();
  CurrentLanguage = kDefaultLanguage;
  AssociationLines.Free();
  FirewallLines.Free();
  InfLines.Free();
  MsiLines.Free();
  Registry2Text.Free();
  ResetUninstallList();
}

// The [Strings] part for texts that are empty but for the ones given.
std::string StringsPart(const std::map<int, std::string>& texts, const std::string& title) {
  std::string out = "\r\n\r\n[Strings]\r\n";
  // Walks the same id list that the uninstaller's texts are chosen by, so the expected text
  // follows when an id is added. An id without a text still gets its "~id" line and an empty line
  // after it.
  for (int id : kUninstallerMessageIds) {
    auto text = texts.find(id);
    out += "~" + std::to_string(id) + "\r\n" + (text != texts.end() ? text->second : "") + "\r\n";
  }
  return out + "~999\r\n" + title + "\r\n";
}

class UninstallDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetRecord();
    // One language with 120 texts. The table must be sized before SetText stores into it, and ids
    // 10 and 53 must lie inside it.
    Settings.texts.Reset(1, 120);
    SetText(10, L"Some items could not be removed:\r\n\r\n%s");
    SetText(53, L"Remove Tidewater Notes \u03a9?");
    Settings.productTitle = L"Tidewater Notes Setup";
    AddUninstallEntryA("C:\\Tidewater\\notes.exe", kUninstallFile);
    AddUninstallEntryA("C:\\Tidewater", kUninstallFolder);
  }
  void TearDown() override { ResetRecord(); }
  static void SetText(int id, const wchar_t* text) { *Settings.texts.At(id, 0) = text; }

  // The texts of SetUp as the file holds them, in UTF-8: the omega U+03A9 becomes the two bytes CE
  // A9. Change both places together.
  const std::map<int, std::string> texts_ = {{10, "Some items could not be removed:\r\n\r\n%s"},
                                             {53, "Remove Tidewater Notes \xce\xa9?"}};
};

TEST_F(UninstallDataTest, ListAndStringsAloneWithoutFurtherSections) {
  // Records that only the installation uses leave no section behind.
  AutoCloseRecord* rule = Settings.autoClose.AppendDefault();
  rule->windowClass = L"TidewaterMain";
  // Phase 1 alone keeps a record out of the file; FillSections has records with 2 and with 2 | 4
  // that do go in.
  rule->phases = 1;
  FileDeletion* deletion = Settings.fileDeletions.AppendDefault();
  deletion->pattern = "%InstallDir%\\*.tmp";
  deletion->flags = 4;
  EXPECT_EQ(Narrow(BuildUninstallData()), "C:\\Tidewater\\notes.exe\r\n~C:\\Tidewater\r\n" +
                                              StringsPart(texts_, "Tidewater Notes Setup"));
}

// Gives each optional section a source. The line texts are set as finished lines with their
// breaks, while the auto-close and deletion rules are records that the writer has to format and
// filter.
void FillSections() {
  AssociationLines = ".tide~!~Tidewater.Note~!~open~!~C:\\Tidewater\\note.ico\r\n";
  FirewallLines = "%InstallDir%\\notes.exe;Tidewater;3;0\r\n";
  InfLines = "C:\\Windows\\INF\\oem7.inf\r\n";
  MsiLines = "\"C:\\Tidewater\\runtime.msi\",2\r\n";
  // The field with a comma needs quotes in the file, "a,b", or it would read back as two fields.
  // The null pointer ends the argument list.
  AppendDelimitedRecordW(Registry2Text, kRecordUtf16LE, 0, L"\\HKCU\\Software\\Tidewater", L"Caf\u00e9", L"1",
                         L"a,b", L"3", nullptr);
  AutoCloseRecord* ask = Settings.autoClose.AppendDefault();
  ask->windowClass = L"*Tide\u00e9";
  ask->title = L"Notes \u03a9";
  // The same letter is expected as C3 A9 in the class but as the single byte E9 here: the
  // application field is not written in UTF-8 like the two before it.
  ask->application = L"Tidewater \u00e9";
  ask->action = 2;
  ask->phases = 2 | 4;
  // Stands between two records that are written, so the test also shows that the writer skips it
  // and goes on with the next one.
  AutoCloseRecord* installOnly = Settings.autoClose.AppendDefault();
  installOnly->windowClass = L"Installer";
  installOnly->phases = 1;
  AutoCloseRecord* close = Settings.autoClose.AppendDefault();
  close->windowClass = L"TidewaterMain";
  close->action = 0;
  close->phases = 2;
  FileDeletion* logs = Settings.fileDeletions.AppendDefault();
  logs->pattern = "%InstallDir%\\logs\\*.log";
  logs->condition = 5;
  logs->value = "100";
  // The flags are written as one decimal number, 8 | 2 = 10, the last field of the line. The rule
  // below with flags 4 must leave no line.
  logs->flags = 8 | 2;
  FileDeletion* installOnlyRule = Settings.fileDeletions.AppendDefault();
  installOnlyRule->pattern = "%Temp%\\x";
  installOnlyRule->flags = 4;
}

// Compares the whole file at once, so the order of the sections and the two breaks before each
// header are fixed as well as the lines.
TEST_F(UninstallDataTest, EverySectionInOrder) {
  FillSections();
  EXPECT_EQ(Narrow(BuildUninstallData()),
            "C:\\Tidewater\\notes.exe\r\n~C:\\Tidewater\r\n" + StringsPart(texts_, "Tidewater Notes Setup") +
                "\r\n\r\n[AutoClose]\r\n*Tide\xc3\xa9,Notes \xce\xa9,Tidewater \xe9,2\r\nTidewaterMain,,,0\r\n"
                "\r\n\r\n[Associations]\r\n.tide~!~Tidewater.Note~!~open~!~C:\\Tidewater\\note.ico\r\n"
                "\r\n\r\n[Firewall]\r\n%InstallDir%\\notes.exe;Tidewater;3;0\r\n"
                "\r\n\r\n[INF]\r\nC:\\Windows\\INF\\oem7.inf\r\n"
                "\r\n\r\n[MSI]\r\n\"C:\\Tidewater\\runtime.msi\",2\r\n"
                "\r\n\r\n[Registry2]\r\n\\HKCU\\Software\\Tidewater,Caf\xc3\xa9,1,\"a,b\",3\r\n"
                "\r\n\r\n[ConditionalDelete]\r\n%InstallDir%\\logs\\*.log,5,100,10\r\n");
}

TEST_F(UninstallDataTest, RoundTripThroughTheReader) {
  FillSections();
  String data = BuildUninstallData();
  ResetRecord();
  // A table of the wrong shape and an association that is not in the data: the reader has to
  // replace both, not add to them or write into the old size.
  Settings.texts.Reset(3, 5);
  Settings.associations.AppendDefault()->extension = ".old";
  UninstallDataLists lists;
  ReadUninstallData(data, lists);

  // Two entries and two empty ones: the "\r\n\r\n" before [Strings] reads as two empty lines, and
  // the entry list keeps those.
  ASSERT_EQ(lists.entries.count, 4);
  EXPECT_EQ(Narrow(lists.entries.At(0)), "C:\\Tidewater\\notes.exe");
  EXPECT_EQ(Narrow(lists.entries.At(1)), "~C:\\Tidewater");
  EXPECT_EQ(lists.entries.At(2).Length(), 0);
  EXPECT_EQ(lists.entries.At(3).Length(), 0);

  // One language now, in the install run's texts; a text with breaks comes back whole.
  EXPECT_EQ(Settings.texts.LanguageCount(), 1);
  // One more than the highest id written, as 34 gives 35 in ReaderSkipsWhatItCannotUse. A higher
  // id in kUninstallerMessageIds changes this number.
  EXPECT_EQ(Settings.texts.TextCount(), 112);
  EXPECT_EQ(Wide(GetMessageText(10)), L"Some items could not be removed:\r\n\r\n%s");
  EXPECT_EQ(Wide(GetMessageText(53)), L"Remove Tidewater Notes \u03a9?");
  EXPECT_EQ(GetMessageText(55).Length(), 0);
  EXPECT_EQ(Wide(Settings.productTitle), L"Tidewater Notes Setup");

  ASSERT_EQ(Settings.associations.count, 1);
  const FileAssociation& association = Settings.associations.At(0);
  EXPECT_EQ(Narrow(association.extension), ".tide");
  EXPECT_EQ(Narrow(association.progId), "Tidewater.Note");
  EXPECT_EQ(Narrow(association.verbs), "open");
  EXPECT_EQ(Wide(association.icon), L"C:\\Tidewater\\note.ico");

  ASSERT_EQ(Settings.autoClose.count, 2);
  const AutoCloseRecord& ask = Settings.autoClose.At(0);
  EXPECT_EQ(Wide(ask.windowClass), L"*Tide\u00e9");
  EXPECT_EQ(Wide(ask.title), L"Notes \u03a9");
  EXPECT_EQ(Wide(ask.application), L"Tidewater \u00e9");
  EXPECT_EQ(ask.action, 2);
  // The line has no field for the phases, so the reader sets them itself: this record went out
  // with 2 | 4 and comes back with 4.
  EXPECT_EQ(ask.phases, 4);
  EXPECT_EQ(Settings.autoClose.At(1).phases, 2);

  ASSERT_EQ(Settings.fileDeletions.count, 1);
  const FileDeletion& rule = Settings.fileDeletions.At(0);
  EXPECT_EQ(Narrow(rule.pattern), "%InstallDir%\\logs\\*.log");
  EXPECT_EQ(rule.condition, 5);
  EXPECT_EQ(Narrow(rule.value), "100");
  EXPECT_EQ(rule.flags, 10);

  // Firewall, INF and MSI lines are handed over unparsed, without their breaks; the MSI line below
  // still has its quotes.
  ASSERT_EQ(lists.firewallLines.count, 1);
  EXPECT_EQ(Narrow(lists.firewallLines.At(0)), "%InstallDir%\\notes.exe;Tidewater;3;0");
  ASSERT_EQ(lists.infLines.count, 1);
  EXPECT_EQ(Narrow(lists.infLines.At(0)), "C:\\Windows\\INF\\oem7.inf");
  ASSERT_EQ(lists.msiLines.count, 1);
  EXPECT_EQ(Narrow(lists.msiLines.At(0)), "\"C:\\Tidewater\\runtime.msi\",2");
  // Unlike the other sections this one comes back as a single text, with quotes and the final
  // break in place.
  EXPECT_EQ(Narrow(lists.registry2), "\\HKCU\\Software\\Tidewater,Caf\xc3\xa9,1,\"a,b\",3\r\n");

}

// The reader's rules for lines the writer would not make.
TEST_F(UninstallDataTest, ReaderSkipsWhatItCannotUse) {
  // Blanks around entries and headers are dropped, and LF, CR LF and a lone CR all end a line. Ids
  // 0 and 1001 are ones the reader does not take.
  const char text[] =
      "C:\\a.txt\n"
      "  C:\\b.txt  \r"
      "\n\r"
      " [Strings] \r\n"
      "~0\r\nnever\r\n"
      "~1001\r\nnever either\r\n"
      "~10\r\nfirst line\r\n~tilde ends it\r\nlost\r\n"
      "~15\r\nkept  \r\n\r\n"
      "~20\r\nbefore\r\n[MSI] is text here\r\nlost\r\n"
      "~30\r\n"
      "~34\r\nlast\r\n"
      "[Associations]\r\n"
      ".a~!~~!~open~!~icon\r\n"
      ".b~!~B.File~!~~!~icon\r\n"
      ".c~!~C.File\r\n"
      ".d~!~D.File~!~edit\r\n"
      "[AutoClose]\r\n"
      "Only,Three,Fields\r\n"
      "A,B,C,3,Five\r\n"
      "Cls,,\"App, Inc\",3\r\n"
      "[ConditionalDelete]\r\n"
      "x,1,2\r\n"
      "[INF]\r\n"
      "\r\n"
      "  C:\\Windows\\INF\\oem1.inf  \r\n";
  UninstallDataLists lists;
  ReadUninstallData(String(text), lists);

  ASSERT_EQ(lists.entries.count, 3);
  EXPECT_EQ(Narrow(lists.entries.At(0)), "C:\\a.txt");
  EXPECT_EQ(Narrow(lists.entries.At(1)), "C:\\b.txt");
  EXPECT_EQ(lists.entries.At(2).Length(), 0);  // LF CR is one break

  // The table of 120 texts from SetUp is replaced by one that ends at the highest id taken, 34.
  // Had 1001 been taken, it would be far larger.
  EXPECT_EQ(Settings.texts.TextCount(), 35);
  // A line that starts with "~" ends the text even when no number follows, and what comes after it
  // is dropped until the next id.
  EXPECT_EQ(Wide(GetMessageText(10)), L"first line");
  // Blanks and empty lines at the end of a text are cut off.
  EXPECT_EQ(Wide(GetMessageText(15)), L"kept");
  // A line that starts with "[" ends the text too, but as it is no complete header the section
  // stays [Strings], and ids 30 and 34 are still read.
  EXPECT_EQ(Wide(GetMessageText(20)), L"before");
  EXPECT_EQ(GetMessageText(30).Length(), 0);
  EXPECT_EQ(Wide(GetMessageText(34)), L"last");
  EXPECT_EQ(GetMessageText(0).Length(), 0);
  // Without ~999 the title stays as it was.
  EXPECT_EQ(Wide(Settings.productTitle), L"Tidewater Notes Setup");

  // Extension, program id and verbs are required, the icon is not: .a lacks the id, .b the verbs,
  // .c has two fields, and .d is kept with an empty icon.
  ASSERT_EQ(Settings.associations.count, 1);
  EXPECT_EQ(Narrow(Settings.associations.At(0).extension), ".d");
  EXPECT_EQ(Narrow(Settings.associations.At(0).verbs), "edit");
  EXPECT_EQ(Settings.associations.At(0).icon.Length(), 0);

  // Exactly four fields count, so the lines with three and five are dropped. The comma inside the
  // quotes does not split the third field, and an empty title is accepted.
  ASSERT_EQ(Settings.autoClose.count, 1);
  EXPECT_EQ(Wide(Settings.autoClose.At(0).application), L"App, Inc");
  EXPECT_EQ(Settings.autoClose.At(0).action, 3);
  EXPECT_EQ(Settings.autoClose.At(0).phases, 2);
  EXPECT_EQ(Settings.fileDeletions.count, 0);
  // An empty line is no INF entry, though in the list at the head of the file it is one.
  ASSERT_EQ(lists.infLines.count, 1);
  EXPECT_EQ(Narrow(lists.infLines.At(0)), "C:\\Windows\\INF\\oem1.inf");
}

TEST_F(UninstallDataTest, WholeFileWrite) {
  TestFolder folder(L"uninstall-data");
  InstallDirW = String(folder.Path().c_str());
  Settings.uninstallSubdir = L"Uninstall";
  // A value that the write would not set itself, so an error left from an earlier call cannot pass
  // for its own.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteUninstallData());
  DWORD error = GetLastError();
  EXPECT_TRUE(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) << error;

  // Fails if the folder exists already, so this also shows that the failed write did not create
  // it.
  ASSERT_TRUE(CreateDirectoryW((folder / L"Uninstall").c_str(), nullptr));
  // Much longer than the record: if the write did not cut the old file, a tail of "x" would remain
  // and the comparison below would fail.
  ASSERT_TRUE(TestFolder::Write(folder / L"Uninstall\\Uninstall.DAT", std::string(100000, 'x')));
  EXPECT_TRUE(WriteUninstallData());
  EXPECT_EQ(TestFolder::Read(folder / L"Uninstall\\Uninstall.DAT"), Narrow(BuildUninstallData()));
  // ResetRecord does not cover this global.
  InstallDirW.Free();
}

}  // namespace
