// The data phase on a prepared run state: where each kind's file goes, the rules and checks
// that decide whether it is written, the run's lists and marks, the names that may not
// leave their folder, the writes with their retries, and the loop over real chunk bytes.
#include "installer/file_installation.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "core/code_pages.h"
#include "core/crc32.h"
#include "file_test_support.h"
#include "installer/chunk_decoder.h"
#include "installer/data_chunks.h"
#include "installer/fatal_errors.h"
#include "installer/install_log.h"
#include "installer/installed_file_write.h"
#include "installer/payload_section.h"
#include "installer/pending_operations.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "installer/uninstall_list.h"
#include "system/file_replace.h"
#include "system/file_stamp.h"
#include "system/paths.h"
#include "system/shell_folders.h"
#include "system/system_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_variable.h"
#include "tests/system/registry_sandbox.h"
#include "tests/system/test_folder.h"

namespace {

String W(const std::wstring& s) { return String(s.c_str()); }
std::wstring Std(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

FileRecord Record(const char* name, uint32_t kind, const std::string& data, uint32_t flags = 0,
                  const wchar_t* destination = L"") {
  FileRecord r;
  r.name.SetBytesA(name);
  r.kind = kind;
  r.flags = flags;
  r.attributes = 0xFFFFFFFF;
  r.time = kRecordTime;
  r.destination = String(destination);
  r.data.AssignBytes(data.data(), int(data.size()));
  r.crc = Crc32OfString(r.data);
  return r;
}

// Sets a file's modification time, as local time.
bool SetLocalWriteTime(const std::wstring& path, const DateTime& time) {
  FileStamp stamp = StampOfRecordTime(time);
  FILETIME local, utc;
  if (!stamp.ToFileTime(local) || !FileTimeLocalToUtc(local, utc)) return false;
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = SetFileTime(file, nullptr, nullptr, &utc) != FALSE;
  CloseHandle(file);
  return ok;
}

// The row of a table that a child run works on, handed over in the environment.
const wchar_t kRowVariable[] = L"VQ_FILE_INSTALLATION_ROW";
// The parent's install folder, so that the parent sees what its child wrote.
const wchar_t kInstallVariable[] = L"VQ_FILE_INSTALLATION_DIR";

std::wstring Variable(const wchar_t* name) {
  wchar_t text[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(name, text, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(text, n) : std::wstring();
}
int ChildRow() { return _wtoi(Variable(kRowVariable).c_str()); }

class FileInstallation : public ::testing::Test {
 protected:
  FileInstallation() : folder_(L"fileinst") {
    install_ = InChildCase() ? Variable(kInstallVariable) : folder_ / L"inst";
    CreateDirectoryW(install_.c_str(), nullptr);
    InstallDirW = W(install_);
    SharedDirW = W(folder_ / L"shared");
    UninstallDataDirW = W(folder_ / L"udata");
    CreateDirectoryW(UninstallDataDirW.TextW(), nullptr);
    ProductFlags = 0;
    FailureText.SetEmpty();
    SharedFiles.SetEmpty();
    ResetFileLists(16);
    ResetUninstallList();
    // A pruned move's source would go to the Recycle Bin, outside the prefix.
    SetPendingSourceDeleter([](const String&) { return true; });
  }
  ~FileInstallation() override {
    WriteRetryPause = [](DWORD milliseconds) { Sleep(milliseconds); };
    BeforeWholeFileReadBack = nullptr;
  }

  std::wstring In(const std::wstring& name) const { return install_ + L"\\" + name; }
  // Runs the case in a child that works in this install folder.
  ChildOutcome RunInChild(int row) {
    ScopedVariable install(kInstallVariable, install_.c_str());
    ScopedVariable index(kRowVariable, std::to_wstring(row).c_str());
    return RunCaseInChild();
  }

  TestFolder folder_;
  std::wstring install_;
};

TEST(KindFolders, EachKindHasItsFolder) {
  InstallDirW = String(L"C:\\inst");
  SharedDirW = String(L"C:\\shared");
  const struct {
    uint32_t kind;
    String expected;
  } rows[] = {{0, InstallDirW},
              {1, SharedDirW},
              {4, GetFontsDir()},
              {5, InstallDirW},
              {6, GetSystemDirectoryPath()},
              {7, GetSystemDirectoryPath()},
              {8, GetSystemDirectoryPath()},
              {9, InstallDirW},
              {10, InstallDirW},
              {11, InstallDirW},
              {12, InstallDirW},
              {2, String()},
              {3, String()},
              {13, String()}};
  for (const auto& row : rows) EXPECT_EQ(Std(KindFolderW(row.kind)), Std(row.expected)) << row.kind;
  SharedDirW.SetEmpty();
  EXPECT_EQ(Std(KindFolderW(1)), Std(InstallDirW)) << "without a shared folder";
}

TEST(SharedFileMarks, KindAndKeepFlagChooseTheMark) {
  const struct {
    uint32_t kind, flags;
    const char* mark;
  } rows[] = {{1, 0, ""}, {6, 0, " "}, {7, 0, "^"}, {8, 0, "\xA9"}, {1, 0x20, " "}, {7, 0x20, " "}, {8, 0x20, " "}};
  for (const auto& row : rows)
    EXPECT_STREQ(SharedFileMark(row.kind, row.flags), row.mark) << row.kind << " " << row.flags;
}

TEST(RecordNames, OnlyNamesThatStayInTheirFolderPass) {
  const struct {
    const wchar_t* name;
    bool contained;
  } rows[] = {
      {L"a.txt", true},   {L"sub\\a.txt", true}, {L"sub/a.txt", true}, {L"a..b", true},          {L"..a", true},
      {L"", false},       {L"..\\a", false},     {L"C:\\a", false},    {L"C:a", false},          {L"\\\\a", false},
      {L"\\a", false},    {L"/a", false},        {L"a:b", false},      {L"s\\..\\..\\a", false}, {L"s\\.\\a", false},
      {L"s\\\\a", false}, {L"s\\", false},       {L".", false},        {L"..", false},           {L"s/../a", false}};
  for (const auto& row : rows)
    EXPECT_EQ(IsContainedRecordName(String(row.name)), row.contained) << Std(String(row.name));
}

// Each name ends the run with 70 before anything of its record exists, inside the test
// folder or above it.
TEST_F(FileInstallation, ANameThatLeavesItsFolderIsFatal70) {
  const struct {
    const char* name;
    const wchar_t* destination;
  } rows[] = {{"..\\a", L""},        {"C:\\a", L""},    {"\\\\a", L""},     {"a:b", L""},
              {"s\\..\\..\\a", L""}, {"ok.txt", L".."}, {"ok.txt", L"a:b"}, {"/a", L""}};
  if (InChildCase()) InstallFileRecord(Record(rows[ChildRow()].name, 0, "payload", 0, rows[ChildRow()].destination));
  for (int i = 0; i < int(std::size(rows)); ++i) {
    ChildOutcome r = RunInChild(i);
    EXPECT_EQ(r.fatalTextW, Std(FatalInstallerErrorText(FatalCode::kEmptyFileName, String(), false, 0))) << i;
  }
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"a"));
  EXPECT_FALSE(TestFolder::Exists(L"C:\\a"));
  EXPECT_FALSE(TestFolder::Exists(In(L"a")));
  EXPECT_FALSE(TestFolder::Exists(In(L"ok.txt")));
}

TEST_F(FileInstallation, DestinationsPlaceAndRenameFiles) {
  const struct {
    const char* name;
    const wchar_t* destination;
    uint32_t flags;
    std::wstring expected;
  } rows[] = {
      {"plain.txt", L"", 0, In(L"plain.txt")},
      {"sub\\deep.txt", L"", 0, In(L"sub\\deep.txt")},
      {"old.txt", L"renamed.txt", 0, In(L"renamed.txt")},
      {"named.txt", L"data\\\\", 0, In(L"data\\named.txt")},
      {"up.txt", L"one\\..\\two\\up2.txt", 0, In(L"two\\up2.txt")},
      {"var.txt", L"%InstallDir%\\v\\", 0, In(L"v\\var.txt")},
      {"kept.txt", L"", 0x40, Std(UninstallDataDirW) + L"\\kept.txt"},
  };
  for (const auto& row : rows) {
    InstallFileRecord(Record(row.name, 0, row.name, row.flags, row.destination));
    EXPECT_EQ(TestFolder::Read(row.expected), row.name) << row.name;
  }
  EXPECT_EQ(Std(FailureText), L"");
}

// A file where the folder should be: the failure entry names the folder, why, and the file
// that was not installed; the next file goes on.
TEST_F(FileInstallation, AFolderThatCannotBeMadeSkipsItsFile) {
  ASSERT_TRUE(TestFolder::Write(In(L"blocker"), "a file"));
  InstallFileRecord(Record("blocker\\a.txt", 0, "a"));
  InstallFileRecord(Record("b.txt", 0, "b"));
  EXPECT_EQ(Std(FailureText), L" " + In(L"blocker") +
                                  L"\r\nCannot create folder because there is a file with the same name.\r\n\r\n"
                                  L"Not installed: " +
                                  In(L"blocker\\a.txt") + L"\r\n\r\n");
  EXPECT_EQ(TestFolder::Read(In(L"b.txt")), "b");
}

// The status line shows the target unless the settings or the builder's name hide it.
TEST_F(FileInstallation, TheStatusLineShowsTheTargetUnlessHidden) {
  const struct {
    const char* name;
    uint64_t flags;
    std::wstring shown;
  } rows[] = {{"shown.txt", 0, In(L"shown.txt")},
              {"hidden.txt", uint64_t{kFlagsHidePathsInStatus} << 32, L""},
              {"b/0@+", 0, L""}};
  for (const auto& row : rows) {
    ProductFlags = row.flags;
    ShowStatusText(L"before");
    InstallFileRecord(Record(row.name, 0, "x"));
    EXPECT_EQ(Std(CurrentStatusText()), row.shown) << row.name;
  }
}

// Rules 4, 8, 12 and 16 over a missing target, an older one and a newer one.
TEST_F(FileInstallation, RulesDecideWhetherTheFileIsWritten) {
  enum Existing { kMissing, kOlder, kNewer };
  const struct {
    uint32_t rule;
    Existing existing;
    bool written;
  } rows[] = {{0, kMissing, true},   {0, kNewer, true},    {4, kMissing, false}, {4, kOlder, false},
              {20, kMissing, false}, {8, kMissing, false}, {8, kOlder, true},    {12, kMissing, true},
              {12, kOlder, false},   {16, kMissing, true}, {16, kOlder, true},   {16, kNewer, false},
              {24, kNewer, true},    {28, kMissing, true}};
  int i = 0;
  for (const auto& row : rows) {
    std::wstring name = L"rule" + std::to_wstring(i) + L".txt";
    std::wstring path = In(name);
    if (row.existing != kMissing) {
      ASSERT_TRUE(TestFolder::Write(path, "old"));
      ASSERT_TRUE(
          SetLocalWriteTime(path, row.existing == kOlder ? Time(2024, 1, 1, 0, 0, 0) : Time(2026, 1, 1, 0, 0, 0)));
    }
    std::string narrow(name.begin(), name.end());
    InstallFileRecord(Record(narrow.c_str(), 0, "new", row.rule));
    std::string expected = row.written ? "new" : row.existing == kMissing ? "<missing>" : "old";
    EXPECT_EQ(TestFolder::Read(path), expected) << "row " << i;
    // The set holds the target in lower case, whatever case the folder has.
    std::wstring lower = path;
    CharLowerBuffW(&lower[0], DWORD(lower.size()));
    EXPECT_EQ(InstalledFileSet.Find(W(lower)) != nullptr, row.written) << "row " << i;
    ++i;
  }
}

// The log says of each file why it was or was not written, in the order of the files.
TEST_F(FileInstallation, TheLogGivesEachDecision) {
  ASSERT_TRUE(InstallLog::Open());
  ProductFlags = kFlagsLogEveryFile;
  CreateDirectoryW(SharedDirW.TextW(), nullptr);
  std::wstring shared = Std(SharedDirW) + L"\\same.dll";
  ASSERT_TRUE(TestFolder::Write(In(L"there.txt"), "old"));
  ASSERT_TRUE(TestFolder::Write(In(L"newer.txt"), "old"));
  ASSERT_TRUE(SetLocalWriteTime(In(L"newer.txt"), Time(2026, 1, 1, 0, 0, 0)));
  ASSERT_TRUE(TestFolder::Write(shared, "old"));
  ASSERT_TRUE(SetLocalWriteTime(shared, kRecordTime));
  ASSERT_TRUE(TestFolder::Write(In(L"older.dll"), "old"));
  ASSERT_TRUE(SetLocalWriteTime(In(L"older.dll"), Time(2024, 2, 3, 4, 5, 6)));
  ASSERT_TRUE(TestFolder::Write(In(L"plain.txt"), "old"));
  InstallFileRecord(Record("absent.txt", 0, "n", kRuleOnlyIfExists));
  InstallFileRecord(Record("there.txt", 0, "n", kRuleOnlyIfMissing));
  InstallFileRecord(Record("newer.txt", 0, "n", kRuleUnlessExistingNewer));
  InstallFileRecord(Record("same.dll", 1, "n"));
  InstallFileRecord(Record("older.dll", 9, "n"));
  InstallFileRecord(Record("plain.txt", 0, "n"));
  String log;
  InstallLog::Stream().ReadAll(log);
  DeleteTempLog();
  String wide;
  MultiByteToUtf16(log.TextA(), log.Length(), wide, kCodePageUtf8);
  std::wstring expected = In(L"absent.txt") + L" was not installed because it does not already exist.\r\n" +
                          In(L"there.txt") + L" was not installed because it already exists.\r\n" + In(L"newer.txt") +
                          L" was not installed because the existing file is newer.\r\n" + shared +
                          L" is up to date.\r\n" + In(L"older.dll") +
                          L" needs replacement because its date (2025/06/07 08:09:10) is newer than "
                          L"2024/02/03 04:05:06\r\nolder.dll >>> " +
                          In(L"older.dll") + L"\r\n" + In(L"plain.txt") +
                          L" is out of date and will be replaced.\r\nplain.txt >>> " + In(L"plain.txt") + L"\r\n";
  EXPECT_EQ(Std(wide), expected);
}

// A record that its write finds out about logs what a look before it would have: an existing
// file under the name in another case, a file this run wrote before and a start-up file are
// out of date, a new file and a folder in the way are not.
TEST_F(FileInstallation, TheWriteFindsTheTargetsTheLogNames) {
  ASSERT_TRUE(InstallLog::Open());
  ASSERT_TRUE(TestFolder::Write(In(L"CASE.TXT"), "old"));
  ASSERT_TRUE(TestFolder::Write(In(L"start.txt"), "old"));
  ASSERT_TRUE(CreateDirectoryW(In(L"folder.txt").c_str(), nullptr));
  InstallFileRecord(Record("case.txt", 0, "c"));
  InstallFileRecord(Record("twice.txt", 0, "1"));
  InstallFileRecord(Record("twice.txt", 0, "2"));
  InstallFileRecord(Record("start.txt", 5, "s"));
  InstallFileRecord(Record("folder.txt", 0, "f"));
  InstallFileRecord(Record("new.txt", 0, "n"));
  String log;
  InstallLog::Stream().ReadAll(log);
  DeleteTempLog();
  String wide;
  MultiByteToUtf16(log.TextA(), log.Length(), wide, kCodePageUtf8);
  const wchar_t* outOfDate = L" is out of date and will be replaced.\r\n";
  EXPECT_EQ(Std(wide), In(L"case.txt") + outOfDate + In(L"twice.txt") + outOfDate + In(L"start.txt") + outOfDate);
  EXPECT_EQ(TestFolder::Read(In(L"case.txt")), "c");
  EXPECT_EQ(TestFolder::CountMatching(install_, L"case.txt"), 1);
  EXPECT_EQ(TestFolder::Read(In(L"twice.txt")), "2");
  EXPECT_EQ(TestFolder::Read(In(L"start.txt")), "s");
  EXPECT_EQ(TestFolder::Read(In(L"new.txt")), "n");
  EXPECT_NE(Std(FailureText).find(In(L"folder.txt")), std::wstring::npos) << Std(FailureText);
}

// Kind 1 writes only over an older file; kind 9 compares dates the same way, a file of
// the same time included.
TEST_F(FileInstallation, SharedAndVersionedKindsReplaceOnlyOlderFiles) {
  CreateDirectoryW(SharedDirW.TextW(), nullptr);
  const struct {
    uint32_t kind;
    DateTime existing;
    bool written;
  } rows[] = {{1, Time(2024, 1, 1, 0, 0, 0), true}, {1, kRecordTime, false}, {1, Time(2026, 1, 1, 0, 0, 0), false},
              {9, Time(2024, 1, 1, 0, 0, 0), true}, {9, kRecordTime, false}, {9, Time(2026, 1, 1, 0, 0, 0), false}};
  int i = 0;
  for (const auto& row : rows) {
    std::wstring name = L"k" + std::to_wstring(i) + L".dll";
    std::wstring path = (row.kind == 1 ? Std(SharedDirW) : install_) + L"\\" + name;
    ASSERT_TRUE(TestFolder::Write(path, "old"));
    ASSERT_TRUE(SetLocalWriteTime(path, row.existing));
    std::string narrow(name.begin(), name.end());
    InstallFileRecord(Record(narrow.c_str(), row.kind, "new"));
    EXPECT_EQ(TestFolder::Read(path), row.written ? "new" : "old") << "row " << i;
    ++i;
  }
}

// Entries go in before the write, so a file replaced later at the reboot is still removed;
// a file that is kept, or whose kind stays after an uninstallation, gets none, and a file
// left in place by its rule or its date is the product's all the same.
TEST_F(FileInstallation, UninstallEntriesFollowKindFlagsAndDecisions) {
  ASSERT_TRUE(TestFolder::Write(In(L"there.txt"), "old"));
  ASSERT_TRUE(TestFolder::Write(In(L"same.dll"), "old"));
  ASSERT_TRUE(SetLocalWriteTime(In(L"same.dll"), kRecordTime));
  InstallFileRecord(Record("sub\\a.txt", 0, "a"));
  InstallFileRecord(Record("kept.txt", 0, "k", kRecordNotInUninstallList));
  InstallFileRecord(Record("sys.dll", 6, "s", 0, (install_ + L"\\sys.dll").c_str()));
  InstallFileRecord(Record("there.txt", 0, "t", kRuleOnlyIfMissing));
  InstallFileRecord(Record("same.dll", 9, "n"));
  std::string root(folder_.Path().begin(), folder_.Path().end());
  std::string expected = "~" + root + "\\inst\\sub\r\n" + root + "\\inst\\sub\\a.txt\r\n" + root +
                         "\\inst\\there.txt\r\n" + root + "\\inst\\same.dll\r\n";
  EXPECT_EQ(std::string(UninstallList.TextA()), expected);
  EXPECT_EQ(TestFolder::Read(In(L"there.txt")), "old");
  EXPECT_EQ(TestFolder::Read(In(L"same.dll")), "old");
}

// Only folders this run makes are listed for removal: a record that goes into a folder that
// was there before (the Desktop) lists its file alone, one that goes into a new folder
// below it lists that folder too.
TEST_F(FileInstallation, AFolderThatWasThereIsNotListedForRemoval) {
  wchar_t desktopPath[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktopPath), S_OK);
  std::wstring desktop = desktopPath;
  std::wstring tag = std::to_wstring(GetCurrentProcessId());
  std::wstring there = desktop + L"\\vq-there-" + tag + L".txt";
  std::wstring made = desktop + L"\\vq-made-" + tag;
  InstallFileRecord(Record("d.txt", 0, "d", 0, there.c_str()));
  InstallFileRecord(Record("e.txt", 0, "e", 0, (made + L"\\e.txt").c_str()));
  std::string expected = Narrow(there) + "\r\n~" + Narrow(made) + "\r\n" + Narrow(made) + "\\e.txt\r\n";
  EXPECT_EQ(std::string(UninstallList.TextA()), expected);
  EXPECT_EQ(TestFolder::Read(there), "d");
  EXPECT_EQ(TestFolder::Read(made + L"\\e.txt"), "e");
  EXPECT_EQ(Std(FailureText), L"");
  DeleteFileW(there.c_str());
  DeleteFileW((made + L"\\e.txt").c_str());
  RemoveDirectoryW(made.c_str());
}

// Kinds 7 and 8 skipped by their rule still join their lists, for the registrations and the
// counts; a kept shared file is marked ' ', a file on a folder of its own keeps kind 1's
// empty mark.
TEST_F(FileInstallation, KindsJoinTheirListsWithTheirMarks) {
  String shared = SharedDirW;
  InstallFileRecord(Record("com.dll", 7, "c", kRuleNever, (install_ + L"\\com.dll").c_str()));
  InstallFileRecord(Record("tlb.tlb", 8, "t", kRuleNever, (install_ + L"\\tlb.tlb").c_str()));
  InstallFileRecord(Record("sys.dll", 6, "s", 0, (install_ + L"\\sys.dll").c_str()));
  InstallFileRecord(Record("sh.dll", 1, "h", 0));
  InstallFileRecord(Record("keep.dll", 1, "k", 0x20));
  InstallFileRecord(Record("plain.txt", 0, "p"));
  String narrowInstall;
  ToNarrowPath(InstallDirW, narrowInstall, kNarrowPathAsciiOnly);
  String narrowShared;
  ToNarrowPath(shared, narrowShared, kNarrowPathAsciiOnly);
  std::vector<std::string> expected = {
      std::string(narrowInstall.TextA()) + "\\com.dll^", std::string(narrowInstall.TextA()) + "\\tlb.tlb\xA9",
      std::string(narrowInstall.TextA()) + "\\sys.dll ", std::string(narrowShared.TextA()) + "\\sh.dll",
      std::string(narrowShared.TextA()) + "\\keep.dll "};
  ASSERT_EQ(SharedFileList.count, int(expected.size()));
  for (int i = 0; i < SharedFileList.count; ++i) EXPECT_EQ(SharedFileList.At(i).TextA(), expected[i]) << i;
  ASSERT_EQ(ComServerList.count, 1);
  EXPECT_EQ(std::string(ComServerList.At(0).TextA()), expected[0].substr(0, expected[0].size() - 1));
  ASSERT_EQ(TypeLibraryList.count, 1);
  EXPECT_EQ(std::string(TypeLibraryList.At(0).TextA()), expected[1].substr(0, expected[1].size() - 1));
  EXPECT_EQ(TestFolder::Read(In(L"com.dll")), "<missing>");
  EXPECT_EQ(TestFolder::Read(In(L"sys.dll")), "s");
  EXPECT_EQ(TestFolder::Read(Std(shared) + L"\\sh.dll"), "h");
}

// A font that its rule skips is listed all the same, under the display name of its record.
TEST_F(FileInstallation, AFontIsListedWhetherOrNotItIsWritten) {
  FileRecord font = Record("vex.ttf", 4, "f", kRuleNever);
  font.version.SetBytesA("Vexamo Sans \xC3\xA9");
  InstallFileRecord(font);
  EXPECT_EQ(Std(FontList), L"\"Vexamo Sans \u00E9\" \"vex.ttf\" ");
  EXPECT_EQ(TestFolder::Read(Std(GetFontsDir()) + L"\\vex.ttf"), "<missing>");
}

// A versioned record over a file without a version resource is decided by the dates alone.
TEST_F(FileInstallation, AVersionedRecordOverAFileWithoutVersionGoesByDate) {
  ASSERT_TRUE(TestFolder::Write(In(L"v.dll"), "old"));
  ASSERT_TRUE(SetLocalWriteTime(In(L"v.dll"), Time(2024, 2, 3, 4, 5, 6)));
  FileRecord r = Record("v.dll", 9, "new");
  r.version.SetBytesA("1.2.3");
  InstallFileRecord(r);
  EXPECT_EQ(TestFolder::Read(In(L"v.dll")), "new");
}

// A data area made here: records framed into xz chunks, or a chunk of bytes that do not
// decompress (with their CRC all the same).
class DataArea {
 public:
  enum Store { kXz, kNotXz };

  void AddFile(const char* name, const std::string& data, uint32_t crcChange = 0) {
    std::string r(name, strlen(name) + 1);
    Put32(r, 0);
    Put32(r, 0);
    Put32(r, 0xFFFFFFFF);
    const int32_t time[8] = {2460834, 6, 7, 2025, 7, 8, 9, 10};
    for (int32_t field : time) Put32(r, uint32_t(field));
    r.append(1, '\0');  // version
    r.append(1, '\0');  // arguments
    r.append(2, '\0');  // destination
    r.append(1, '\0');  // start-in
    r += data;
    Put32(r, Crc32Of(data) ^ crcChange);
    Put32(stream_, uint32_t(r.size()));
    stream_ += r;
    sizes_.push_back(uint32_t(data.size()));
  }
  void AddStreamTail(const std::string& bytes) { stream_ += bytes; }
  // The stream so far (from the end of the last chunk) becomes one chunk; take cuts it
  // shorter, so that a record runs on into the next chunk.
  void Cut(Store store, size_t take = std::string::npos) {
    std::string piece = stream_.substr(cut_, take);
    cut_ += piece.size();
    if (store == kXz) piece = Xz(piece);
    if (store == kNotXz) piece = "these bytes are no xz stream";
    Put32(area_, uint32_t(piece.size()));
    Put32(area_, Crc32Of(piece));
    area_ += piece;
  }

  // Opens data over the area as the reader would, after its CRC check.
  bool Open(DataChunks& data, uint64_t productFlags) {
    header_.dataOffset = 0;
    header_.payloadSize = int32_t(area_.size());
    header_.dataSize = int32_t(area_.size());
    header_.dataCrc = Crc32Of(area_);
    header_.fileCount = int32_t(sizes_.size());
    for (uint32_t size : sizes_) header_.fileSizes.Add(size);
    return data.OpenInSection(area_.data(), int64_t(area_.size()), header_, productFlags) == 0 && data.CheckCrc() == 0;
  }
  PodVector<uint32_t>& Sizes() { return header_.fileSizes; }

 private:
  static void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
  }
  static uint32_t Crc32Of(const std::string& s) {
    String copy;
    copy.AssignBytes(s.data(), int(s.size()));
    return Crc32OfString(copy);
  }
  static std::string Xz(const std::string& s) {
    std::string out(s.size() + 4096, '\0');
    size_t at = 0;
    lzma_easy_buffer_encode(6, LZMA_CHECK_CRC32, nullptr, reinterpret_cast<const uint8_t*>(s.data()), s.size(),
                            reinterpret_cast<uint8_t*>(&out[0]), &at, out.size());
    out.resize(at);
    return out;
  }

  std::string stream_;
  size_t cut_ = 0;
  std::string area_;
  std::vector<uint32_t> sizes_;
  PayloadHeader header_;
};

// Three files over three chunks, the first record split between two of them and the
// second spanning one whole: each file whole, nothing left over, and the pending reboot
// operations onto them dropped.
TEST_F(FileInstallation, TheLoopTakesEachRecordAcrossChunks) {
  DataArea area;
  area.AddFile("one.txt", "first file");
  area.AddFile("two.txt", std::string(3000, 'b'));
  area.AddFile("three.txt", "third");
  area.Cut(DataArea::kXz, 4 + 1 + 8 + 4 + 32 + 5 + 10 + 4 + 2);
  area.Cut(DataArea::kXz, 3000);
  area.Cut(DataArea::kXz);
  // A move waiting for the reboot onto an installed file, in other letter case, would undo it.
  // The system's list is read from a sandbox standing in for HKLM.
  RegistrySandbox sandbox;
  RootOverride machine(HKEY_LOCAL_MACHINE, sandbox.Key());
  ASSERT_TRUE(machine.Ok());
  HKEY session = sandbox.Create(kSessionManager);
  ASSERT_NE(session, nullptr);
  std::wstring pending = L"\\??\\" + (folder_ / L"pending.tmp") + L'\0' + L"!\\??\\" + In(L"ONE.TXT") + L'\0' + L'\0';
  RegSetValueExW(session, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                 reinterpret_cast<const BYTE*>(pending.data()), DWORD(pending.size() * 2));
  DataChunks data;
  ASSERT_TRUE(area.Open(data, 0x20));
  InstallFiles(data, area.Sizes());
  DWORD size = 0;
  LONG left = RegQueryValueExW(session, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size);
  RegCloseKey(session);
  EXPECT_TRUE(left != ERROR_SUCCESS || size <= 4) << size;
  EXPECT_EQ(TestFolder::Read(In(L"one.txt")), "first file");
  EXPECT_EQ(TestFolder::Read(In(L"two.txt")), std::string(3000, 'b'));
  EXPECT_EQ(TestFolder::Read(In(L"three.txt")), "third");
  EXPECT_EQ(Std(FailureText), L"");
}

// A chunk that does not decompress at the third file: the two before it complete, nothing
// of the third or later; record bytes behind the last record, or a chunk nobody asked for:
// every file, then 83 or 80. The same with the chunks decoded ahead on a thread, which has
// already read the faulty chunk (or the one nobody asked for) when the loop meets it.
TEST_F(FileInstallation, AChunkFaultStopsTheLoopAtItsFile) {
  const int codes[] = {FatalCode::kChunkDoesNotDecompress, FatalCode::kRecordBytesAfterLastFile,
                       FatalCode::kDataAfterLastFile};
  if (InChildCase()) {
    const int fault = ChildRow() % 3;
    DataArea area;
    area.AddFile("one.txt", "1");
    area.AddFile("two.txt", "2");
    area.AddFile("three.txt", "3");
    area.AddFile("four.txt", "4");
    if (fault == 1) area.AddStreamTail("left");
    area.Cut(DataArea::kXz, 2 * (4 + 8 + 4 + 4 + 4 + 32 + 5 + 1 + 4));
    area.Cut(fault == 0 ? DataArea::kNotXz : DataArea::kXz);
    if (fault == 2) {
      area.AddStreamTail("more");
      area.Cut(DataArea::kXz);
    }
    DataChunks data;
    ChunkDecoder decoder(data);
    if (area.Open(data, 0x20) && (ChildRow() < 3 || decoder.Start())) InstallFiles(data, area.Sizes());
  }
  for (int i = 0; i < 6; ++i) {
    const int fault = i % 3;
    ChildOutcome r = RunInChild(i);
    EXPECT_EQ(r.fatalTextW, Std(FatalInstallerErrorText(codes[fault], String(), false, 0))) << i;
    EXPECT_EQ(TestFolder::Read(In(L"one.txt")), "1") << i;
    EXPECT_EQ(TestFolder::Read(In(L"two.txt")), "2") << i;
    EXPECT_EQ(TestFolder::Read(In(L"three.txt")), fault == 0 ? "<missing>" : "3") << i;
    EXPECT_EQ(TestFolder::Read(In(L"four.txt")), fault == 0 ? "<missing>" : "4") << i;
    for (const wchar_t* name : {L"one.txt", L"two.txt", L"three.txt", L"four.txt"}) DeleteFileW(In(name).c_str());
  }
}

// A record whose data fails its CRC while the decoder thread runs ahead: the run ends with
// 100 at that file as before, the files before it complete.
TEST_F(FileInstallation, AFatalRecordEndsTheRunWhileTheDecoderRuns) {
  if (InChildCase()) {
    DataArea area;
    area.AddFile("one.txt", "1");
    area.AddFile("two.txt", "2", 1);
    area.Cut(DataArea::kXz, 4 + 8 + 4 + 4 + 4 + 32 + 5 + 1 + 4);
    area.Cut(DataArea::kXz);
    DataChunks data;
    ChunkDecoder decoder(data);
    if (area.Open(data, 0x20) && decoder.Start()) InstallFiles(data, area.Sizes());
  }
  ChildOutcome r = RunInChild(0);
  EXPECT_EQ(r.fatalTextW, Std(FatalInstallerErrorText(FatalCode::kFileCrcMismatch, String(), false, 0)));
  EXPECT_EQ(TestFolder::Read(In(L"one.txt")), "1");
  EXPECT_EQ(TestFolder::Read(In(L"two.txt")), "<missing>");
}

}  // namespace
