// The completion of an install run on a prepared run state: the saved readme and licence
// files, the uninstaller copy and its replacement at the next reboot, reboot.dat, the
// restart through its one seam, and the /r: program.
#include "installer/install_completion.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/install_log.h"
#include "installer/restart_request.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/saved_texts.h"
#include "installer/uninstall_list.h"
#include "installer/uninstaller_file.h"
#include "system/file_stream.h"
#include "tests/support/child_process.h"
#include "tests/installer/pending_operations_value.h"
#include "tests/system/test_folder.h"

namespace {

// The cases call the completion steps directly and compare the files on disk, the log,
// UninstallList, FailureText and ProductFlags with what is expected. Naming and encoding of the
// saved texts are checked first, without a folder. The Completion fixture then supplies a folder,
// an open log and prepared globals for saving the texts and writing the uninstaller. Those globals
// outlive a case, so the fixture resets them around each one.
std::string Bytes(const String& s) { return std::string(s.Data(), s.Length()); }
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

std::string TemporaryLogBytes() {
  String content;
  if (InstallLog::Stream().ReadAll(content) != kFileOk) return "<unreadable>";
  return Bytes(content);
}

void SetTexts(PtrVector<String>& list, std::initializer_list<String> texts) {
  list.Clear();
  for (const String& text : texts) list.Add(text);
}

// A number is added only when more than one text is non-empty, and it counts those texts, not list
// positions: with plain, empty, rtf the third text becomes readme2.rtf. The rtf extension needs
// the lower-case opening "{\rtf", with or without a UTF-8 mark before it; a cut-off "{\rt" is
// plain text.
TEST(SavedTexts, FileNamesCountTheNonEmptyTexts) {
  const String rtf("{\\rtf1 x}"), rtfAfterMark("\xEF\xBB\xBF{\\rtf1 x}"), plain(L"plain"), none;
  const struct {
    std::initializer_list<String> texts;
    const char* names;  // one name per text, "-" for a text that is not saved
  } cases[] = {
      {{plain}, "readme.txt"},
      {{plain, none}, "readme1.txt -"},
      {{none, plain}, "- readme.txt"},
      {{plain, plain}, "readme1.txt readme2.txt"},
      {{plain, none, rtf}, "readme1.txt - readme2.rtf"},
      {{rtfAfterMark}, "readme.rtf"},
      {{String("{\\RTF1 x}")}, "readme.txt"},
      {{String("{\\rt")}, "readme.txt"},
      {{none, none}, "- -"},
  };
  int row = 0;
  for (const auto& c : cases) {
    PtrVector<String> list;
    SetTexts(list, c.texts);
    std::string names;
    for (int i = 0; i < list.count; ++i) {
      String name = SavedTextFileName(list, i, L"readme");
      names += (i ? " " : "") + (name.LengthW() ? Narrow(Wide(name)) : std::string("-"));
    }
    EXPECT_EQ(names, c.names) << "row " << row;
    ++row;
  }
}

TEST(SavedTexts, PlainTextGetsTheUtf16MarkAndRtfStaysAsItIs) {
  // Two mark bytes and two characters of two bytes each make 6; the length is given because the
  // text holds zero bytes. The literal is split since "a" is a hex digit and would otherwise be
  // read as part of the \xFE escape.
  EXPECT_EQ(Bytes(SavedTextBytes(String(L"ab"))), std::string("\xFF\xFE" "a\0b\0", 6));
  EXPECT_EQ(Bytes(SavedTextBytes(String("{\\rtf1 x}"))), "{\\rtf1 x}");
}

// A product installed into a folder of the test's own, with its temporary log open.
class Completion : public ::testing::Test {
protected:
  void SetUp() override {
    ResetUninstallList();
    InstallDirW = folder_.Path().c_str();
    Settings.uninstallSubdir = L"Uninstall";
    Settings.uninstallerFileName = L"uninstall.exe";
    CreateDirectoryW((folder_ / L"Uninstall").c_str(), nullptr);
    ProductFlags = 0;
    ProductFlags2 = 0;
    FailureText = String();
    ASSERT_TRUE(InstallLog::Open());
  }
  void TearDown() override {
    DeleteTempLog();
    SetTexts(Settings.readmeTexts, {});
    SetTexts(Settings.licenceTexts, {});
    Settings.uninstallSubdir = Settings.uninstallerFileName = String();
    InstallDirW = FailureText = String();
    ProductFlags = 0;
    ResetUninstallList();
  }

  TestFolder folder_{L"completion"};
};

TEST_F(Completion, ReadmeAndLicenceFilesAreSavedListedAndLogged) {
  SetTexts(Settings.readmeTexts, {String(L"Read me"), String("{\\rtf1 r}")});
  // The empty first licence is not counted, so the second is saved as eula.txt without a number.
  SetTexts(Settings.licenceTexts, {String(), String(L"Licence")});
  // In the upper half, 0x4000 lets the readmes be saved and 0x8000 the licences. The value is
  // widened to 64 bits before the shift, because shifting a 32-bit value by 32 is undefined.
  ProductFlags = (uint64_t{0x4000 | 0x8000} << 32) | 0x100000;
  SaveReadmeAndLicenceTexts();
  // Seven characters at two bytes each, plus the two-byte mark, make 16.
  EXPECT_EQ(TestFolder::Read(folder_ / L"readme1.txt"), std::string("\xFF\xFER\0e\0a\0d\0 \0m\0e\0", 16));
  EXPECT_EQ(TestFolder::Read(folder_ / L"readme2.rtf"), "{\\rtf1 r}");
  EXPECT_EQ(TestFolder::Read(folder_ / L"eula.txt").substr(0, 4), std::string("\xFF\xFEL\0", 4));
  std::string dir = Narrow(folder_.Path());
  EXPECT_EQ(Bytes(UninstallList), dir + "\\readme1.txt\r\n" + dir + "\\readme2.rtf\r\n" + dir + "\\eula.txt\r\n");
  EXPECT_EQ(TemporaryLogBytes(), "README >>> " + dir + "\\readme1.txt\r\nREADME >>> " + dir +
                                     "\\readme2.rtf\r\nEULA >>> " + dir + "\\eula.txt\r\n");
}

TEST_F(Completion, TextsAreSavedOnlyWithTheirBitsAndFailuresAreLogged) {
  SetTexts(Settings.readmeTexts, {String(L"Read me")});
  SetTexts(Settings.licenceTexts, {String(L"Licence")});
  ProductFlags = uint64_t{0x8000} << 32;
  // A folder in the file's place makes the write fail.
  CreateDirectoryW((folder_ / L"eula.txt").c_str(), nullptr);
  SaveReadmeAndLicenceTexts();
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"readme.txt"));
  EXPECT_EQ(Bytes(UninstallList), "");
  // Searching back from position 0 matches only at the start, so this fixes the first log line and
  // leaves open what follows it.
  EXPECT_EQ(TemporaryLogBytes().rfind("Failed to save EULA to: " + Narrow(folder_ / L"eula.txt") + "\r\n", 0), 0u)
      << TemporaryLogBytes();
}

TEST_F(Completion, TheRunningProgramIsCopiedAsTheUninstaller) {
  WriteUninstaller();
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring target = folder_ / L"Uninstall\\uninstall.exe";
  EXPECT_EQ(TestFolder::Read(target), TestFolder::Read(self));
  EXPECT_EQ(TemporaryLogBytes(), "Uninstaller >>> " + Narrow(target) + "\r\n");
  EXPECT_EQ(Wide(FailureText), L"");
}


// The pending-operations value's raw bytes; empty when it is absent.
// An uninstaller of an earlier installation that is running cannot be overwritten: its
// copy waits beside it, registered to replace it when Windows restarts.
TEST_F(Completion, AnUninstallerInUseIsReplacedAtTheNextReboot) {
  // The value belongs to the whole system, so it is saved here and put back before the results are
  // checked; a failed check then cannot leave the test's entry waiting for the next restart.
  std::wstring saved = PendingOperations();
  std::wstring target = folder_ / L"Uninstall\\uninstall.exe";
  ASSERT_TRUE(TestFolder::Write(target, "old"));
  // Share mode 0 refuses every other open for reading, writing or deleting, which stands in for a
  // running uninstaller. The handle must be closed before the old content can be read back below.
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  WriteUninstaller();
  CloseHandle(held);
  std::wstring pending = PendingOperations();
  RestorePendingOperations(saved);
  EXPECT_EQ(Wide(FailureText), L"");
  // This 0x4000 is in the lower half, apart from the readme bit of the same value in the upper
  // half; here it goes with the log's notice that a reboot is required.
  EXPECT_TRUE(ProductFlags & 0x4000);
  std::string log = TemporaryLogBytes();
  std::string head = "\"" + Narrow(target) + "\" was successfully registered for replacement.\r\nTemporary file is \"";
  ASSERT_EQ(log.rfind(head, 0), 0u) << log;
  // The temporary file's name is not known beforehand, so it is cut from the log, from the end of
  // the head to the next quote.
  std::string temporary = log.substr(head.size(), log.find('"', head.size()) - head.size());
  EXPECT_EQ(log.substr(head.size() + temporary.size()), "\"\r\nReboot will be required.\r\n\r\n");
  EXPECT_EQ(TestFolder::Read(std::wstring(temporary.begin(), temporary.end())).substr(0, 2), "MZ");
  EXPECT_EQ(TestFolder::Read(target), "old");
  // Both sides are lowered because Windows paths do not depend on case.
  EXPECT_NE(LowerCase(pending).find(LowerCase(target)), std::wstring::npos);
}

}  // namespace
