// One product file written: retries around a file in use, the read-back, times and
// attributes, the replacement at the next reboot, and the comparison with an existing file.
#include "installer/installed_file_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/code_pages.h"
#include "file_test_support.h"
#include "installer/file_installation.h"
#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "installer/uninstall_list.h"
#include "system/error_text.h"
#include "system/file_ops.h"
#include "system/file_replace.h"
#include "system/kernel32_functions.h"
#include "system/paths.h"
#include "system/registry_key.h"
#include "tests/system/test_folder.h"

namespace {

String Narrow(const std::wstring& path) {
  String narrow;
  ToNarrowPath(String(path.c_str()), narrow, kNarrowPathAsciiOnly);
  return narrow;
}

std::wstring Std(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Std8(const String& wide) {
  String utf8;
  Utf16StringToMultiByte(wide, utf8, kCodePageUtf8, nullptr, 0);
  return std::string(utf8.TextA(), utf8.Length());
}

// A handle that keeps everyone else from opening the file.
class Lock {
 public:
  explicit Lock(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Lock() { Release(); }
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (Held()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// The seams' state for one case.
Lock* lockToRelease = nullptr;
int pauses = 0;
int pausesBeforeRelease = 0;

void CountPause(DWORD) {
  if (++pauses == pausesBeforeRelease && lockToRelease != nullptr) lockToRelease->Release();
}

void SpoilWrittenFile(const String& target) { TestFolder::Write(Std(target), "spoiled"); }

// A volume that fills after a few bytes: Windows takes what fits, then says the disk is full.
bool WriteUntilDiskFull(FileStream& file, const void* data, int32_t length) {
  file.Write(data, length < 4 ? length : 4);
  SetLastError(ERROR_DISK_FULL);
  return false;
}

// Bytes that can be given only once, as a record's data from its chunks: pieces of a fixed
// size, no going back once one was given.
class OneShotPieces : public PieceSource {
 public:
  OneShotPieces(const std::string& bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
  bool NextPiece(const void*& data, int32_t& length) override {
    size_t n = std::min(piece_, bytes_.size() - at_);
    data = bytes_.data() + at_;
    length = int32_t(n);
    at_ += n;
    return true;
  }
  bool Rewind() override { return at_ == 0; }

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
};

// 100,000 bytes that differ from piece to piece.
std::string PieceBytes() {
  std::string bytes(100000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 4096);
  return bytes;
}

// The "VQT" files a replacement leaves in the folder (none, when it cleaned up).
int LeftoverTemporaryFiles(const std::wstring& folder) { return TestFolder::CountMatching(folder, L"VQT*"); }

class InstalledFileWrite : public ::testing::Test {
 protected:
  InstalledFileWrite() : folder_(L"filewrite") {
    ProductFlags = 0;
    pauses = 0;
    pausesBeforeRelease = 0;
    lockToRelease = nullptr;
    WriteRetryPause = CountPause;
  }
  ~InstalledFileWrite() override {
    WriteRetryPause = [](DWORD milliseconds) { Sleep(milliseconds); };
    BeforeWholeFileReadBack = nullptr;
    WholeFileWriteBytes = [](FileStream& file, const void* data, int32_t length) { return file.Write(data, length); };
  }

  bool Write(const std::wstring& path, const std::string& bytes, bool existed, bool& replaced,
             uint32_t attributes = 0xFFFFFFFF) {
    String data;
    data.AssignBytes(bytes.data(), int(bytes.size()));
    return WriteInstalledFile(Narrow(path), data, data.Length(), kRecordTime, failure_, attributes, existed, replaced);
  }

  bool WritePieces(const std::wstring& path, const std::string& bytes, bool existed, bool& replaced) {
    OneShotPieces pieces(bytes, 4096);
    return WriteInstalledPieces(Narrow(path), pieces, kRecordTime, failure_, 0xFFFFFFFF, existed, replaced);
  }

  TestFolder folder_;
  String failure_;
};

TEST_F(InstalledFileWrite, AWrittenFileGetsTheRecordTimeAndAttributes) {
  std::wstring path = folder_ / L"sub\\a.txt";
  bool replaced = true;
  ASSERT_TRUE(Write(path, "hello", false, replaced, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | 0x10));
  EXPECT_FALSE(replaced);
  EXPECT_EQ(TestFolder::Read(path), "hello");
  FileStamp stamp;
  ASSERT_TRUE(GetWriteStampW(path.c_str(), stamp, 0));
  EXPECT_EQ(stamp.Compare(StampOfRecordTime(kRecordTime)), 0);
  EXPECT_EQ(stamp.hour, 8);
  // Wine's Unix folders keep only the read-only bit (hidden comes from a leading dot, archive
  // is always reported), so that bit stands for the others; the folder bit is not one a
  // file can be given.
  DWORD attributes = GetFileAttributesW(path.c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY), DWORD(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Std(failure_), L"");
}

// Free on the third attempt: written after two pauses, nothing reported.
TEST_F(InstalledFileWrite, AFileInUseForTwoAttemptsIsWrittenOnTheThird) {
  std::wstring path = folder_ / L"busy.dll";
  ASSERT_TRUE(TestFolder::Write(path, "old"));
  Lock lock(path);
  ASSERT_TRUE(lock.Held());
  lockToRelease = &lock;
  pausesBeforeRelease = 2;
  bool replaced = true;
  EXPECT_TRUE(Write(path, "new", true, replaced));
  EXPECT_EQ(pauses, 2);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(TestFolder::Read(path), "new");
  EXPECT_EQ(Std(failure_), L"");
}

// A file in use stays as it was and its entry names it with the sharing error: without
// L 0x800, and with it for a file new to the system (nothing of it waits for the reboot).
TEST_F(InstalledFileWrite, AFileInUseIsReportedUnlessItsReplacementIsAllowed) {
  const struct {
    uint64_t flags;
    bool existed;
  } rows[] = {{0, true}, {0, false}, {kFlagsReplaceInUseAtReboot, false}};
  int i = 0;
  for (const auto& row : rows) {
    ProductFlags = row.flags;
    failure_.SetEmpty();
    std::wstring path = folder_ / (L"held" + std::to_wstring(i) + L".dll");
    ASSERT_TRUE(TestFolder::Write(path, "old"));
    Lock lock(path);
    bool replaced = true;
    EXPECT_FALSE(Write(path, "new", row.existed, replaced)) << i;
    EXPECT_FALSE(replaced) << i;
    lock.Release();
    EXPECT_EQ(TestFolder::Read(path), "old") << i;
    std::wstring entry = Std(failure_);
    EXPECT_NE(entry.find(path), std::wstring::npos) << i << entry;
    EXPECT_NE(entry.find(Std(ErrorTextW(ERROR_SHARING_VIOLATION))), std::wstring::npos) << i << entry;
    EXPECT_EQ(ProductFlags & kFlagsRebootNeeded, 0u) << i;
    ++i;
  }
}

// Bytes that do not read back as written are not left in place.
TEST_F(InstalledFileWrite, AReadBackMismatchFailsAndRemovesTheFile) {
  ProductFlags = kFlagsReadBackWrittenFiles;
  BeforeWholeFileReadBack = SpoilWrittenFile;
  std::wstring path = folder_ / L"check.bin";
  bool replaced = true;
  EXPECT_FALSE(Write(path, "payload", false, replaced));
  EXPECT_FALSE(replaced);
  EXPECT_FALSE(TestFolder::Exists(path));
  std::wstring entry = Std(failure_);
  EXPECT_NE(entry.find(path), std::wstring::npos) << entry;
  EXPECT_NE(entry.find(L"incomplete file"), std::wstring::npos) << entry;
  EXPECT_EQ(pauses, 0);
}

// An existing file is replaced whole: the new bytes with the record's time and attributes,
// and nothing of the way it got there left beside it.
TEST_F(InstalledFileWrite, AnExistingFileIsReplacedByTheCompleteNewOne) {
  std::wstring path = folder_ / L"app.dll";
  ASSERT_TRUE(TestFolder::Write(path, "old bytes of the earlier version"));
  bool replaced = true;
  ASSERT_TRUE(Write(path, "new", true, replaced, FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(replaced);
  EXPECT_EQ(TestFolder::Read(path), "new");
  FileStamp stamp;
  ASSERT_TRUE(GetWriteStampW(path.c_str(), stamp, 0));
  EXPECT_EQ(stamp.Compare(StampOfRecordTime(kRecordTime)), 0);
  EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(LeftoverTemporaryFiles(folder_.Path()), 0);
  EXPECT_EQ(Std(failure_), L"");
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A full disk: an existing file keeps its bytes, a new one is not left half written, and
// the entry gives the system's reason, not the internal short-write code.
TEST_F(InstalledFileWrite, AFullDiskKeepsTheExistingFileAndNamesTheReason) {
  WholeFileWriteBytes = WriteUntilDiskFull;
  const struct {
    bool existed;
    const char* after;
  } rows[] = {{true, "old bytes"}, {false, "<missing>"}};
  int i = 0;
  for (const auto& row : rows) {
    failure_.SetEmpty();
    pauses = 0;
    std::wstring path = folder_ / (L"full" + std::to_wstring(i) + L".bin");
    if (row.existed) ASSERT_TRUE(TestFolder::Write(path, "old bytes"));
    bool replaced = true;
    EXPECT_FALSE(Write(path, std::string(100, 'n'), row.existed, replaced)) << i;
    EXPECT_FALSE(replaced) << i;
    EXPECT_EQ(TestFolder::Read(path), row.after) << i;
    EXPECT_EQ(pauses, kWriteAttempts - 1) << i;
    std::wstring entry = Std(failure_);
    EXPECT_NE(entry.find(path), std::wstring::npos) << i << entry;
    EXPECT_NE(entry.find(Std(ErrorTextW(ERROR_DISK_FULL))), std::wstring::npos) << i << entry;
    EXPECT_EQ(entry.find(L"5922"), std::wstring::npos) << i << entry;
    EXPECT_EQ(LeftoverTemporaryFiles(folder_.Path()), 0) << i;
    ++i;
  }
}

// Bytes that do not read back as written never take the place of the file that was there.
TEST_F(InstalledFileWrite, AReadBackMismatchKeepsTheExistingFile) {
  ProductFlags = kFlagsReadBackWrittenFiles;
  BeforeWholeFileReadBack = SpoilWrittenFile;
  std::wstring path = folder_ / L"kept.bin";
  ASSERT_TRUE(TestFolder::Write(path, "old bytes"));
  bool replaced = true;
  EXPECT_FALSE(Write(path, "payload", true, replaced));
  EXPECT_FALSE(replaced);
  EXPECT_EQ(TestFolder::Read(path), "old bytes");
  EXPECT_NE(Std(failure_).find(path), std::wstring::npos) << Std(failure_);
  EXPECT_EQ(LeftoverTemporaryFiles(folder_.Path()), 0);
  EXPECT_EQ(pauses, 0);
}

TEST_F(InstalledFileWrite, ReadBackThatMatchesKeepsTheFile) {
  ProductFlags = kFlagsReadBackWrittenFiles;
  std::wstring path = folder_ / L"good.bin";
  bool replaced = true;
  EXPECT_TRUE(Write(path, "payload", false, replaced));
  EXPECT_EQ(TestFolder::Read(path), "payload");
}

std::wstring Upper(std::wstring s) {
  CharUpperBuffW(&s[0], DWORD(s.size()));
  return s;
}

// With L 0x800 a file in use that was there before is written beside it and moved over it
// at the next reboot: the short temporary path first, the target second.
TEST_F(InstalledFileWrite, AnExistingFileInUseIsReplacedAtTheReboot) {
  ProductFlags = kFlagsReplaceInUseAtReboot;
  std::wstring path = folder_ / L"in use.dll";
  ASSERT_TRUE(TestFolder::Write(path, "old"));
  Lock lock(path);
  ASSERT_TRUE(InstallLog::Open());
  bool replaced = false;
  EXPECT_FALSE(Write(path, "new", true, replaced));
  lock.Release();
  String log;
  InstallLog::Stream().ReadAll(log);
  DeleteTempLog();
  EXPECT_TRUE(replaced);
  EXPECT_NE(ProductFlags & kFlagsRebootNeeded, 0u);
  EXPECT_EQ(Std(failure_), L"");
  EXPECT_EQ(TestFolder::Read(path), "old");
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder_ / L"VQT*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  std::wstring temp = folder_ / found.cFileName;
  EXPECT_EQ(TestFolder::Read(temp), "new");
  std::string narrowPath(path.begin(), path.end()), narrowTemp(temp.begin(), temp.end());
  // Message 31 is empty here: the payload's text table is not loaded.
  EXPECT_EQ(std::string(log.TextA()), "\r\n " + narrowPath + "\r\n" + Std8(ErrorTextW(ERROR_SHARING_VIOLATION)) +
                                          "\r\n\r\n\"" + narrowPath +
                                          "\" was successfully registered for replacement.\r\n"
                                          "Temporary file is \"" +
                                          narrowTemp + "\"\r\nReboot will be required.\r\n\r\n");
  std::vector<std::wstring> pending = PendingRenames();
  std::wstring shortTemp = Upper(Std(GetShortPathW(temp.c_str())));
  bool listed = false;
  for (size_t i = 0; i + 1 < pending.size(); i += 2) {
    if (Upper(pending[i]).find(shortTemp) == std::wstring::npos) continue;
    listed = true;
    EXPECT_NE(Upper(pending[i + 1]).find(Upper(path)), std::wstring::npos) << pending[i + 1];
  }
  EXPECT_TRUE(listed) << shortTemp;
  DropPendingRename(found.cFileName);
  DropPendingRename(Std(GetFileNameW(GetShortPathW(temp.c_str()).TextW())));
}

// Pieces that cannot be given twice: read back piece by piece as the file is read again, and
// a copy that reads back wrong or a disk that fills half-way fails at once (there is nothing
// to write a second attempt from), removing what it wrote and keeping the file that was there.
TEST_F(InstalledFileWrite, PiecesGivenOnceAreReadBackAndNeverWrittenTwice) {
  const struct {
    bool spoil;
    bool diskFull;
    bool existed;
  } rows[] = {{false, false, false}, {false, false, true}, {true, false, false},
              {true, false, true},   {false, true, false}, {false, true, true}};
  const std::string bytes = PieceBytes();
  int i = 0;
  for (const auto& row : rows) {
    ProductFlags = kFlagsReadBackWrittenFiles;
    BeforeWholeFileReadBack = row.spoil ? SpoilWrittenFile : nullptr;
    WholeFileWriteBytes = row.diskFull ? WriteUntilDiskFull : [](FileStream& file, const void* data, int32_t length) {
      return file.Write(data, length);
    };
    failure_.SetEmpty();
    pauses = 0;
    std::wstring path = folder_ / (L"pieces" + std::to_wstring(i) + L".bin");
    if (row.existed) ASSERT_TRUE(TestFolder::Write(path, "old"));
    bool replaced = true;
    const bool fails = row.spoil || row.diskFull;
    EXPECT_EQ(WritePieces(path, bytes, row.existed, replaced), !fails) << i;
    EXPECT_FALSE(replaced) << i;
    std::string now = TestFolder::Read(path);
    if (!fails) EXPECT_TRUE(now == bytes) << i;
    if (fails) EXPECT_EQ(now, row.existed ? "old" : "<missing>") << i;
    EXPECT_EQ(pauses, 0) << i;
    EXPECT_EQ(LeftoverTemporaryFiles(folder_.Path()), 0) << i;
    std::wstring entry = Std(failure_);
    EXPECT_EQ(entry.find(path) != std::wstring::npos, fails) << i << entry;
    if (row.diskFull) EXPECT_NE(entry.find(Std(ErrorTextW(ERROR_DISK_FULL))), std::wstring::npos) << i << entry;
    ++i;
  }
}

// A file in use, its pieces not yet given: the replacement for the reboot is written from
// them, whole.
TEST_F(InstalledFileWrite, AnExistingFileInUseIsReplacedAtTheRebootFromItsPieces) {
  ProductFlags = kFlagsReplaceInUseAtReboot;
  std::wstring path = folder_ / L"held pieces.dll";
  ASSERT_TRUE(TestFolder::Write(path, "old"));
  Lock lock(path);
  const std::string bytes = PieceBytes();
  bool replaced = false;
  EXPECT_FALSE(WritePieces(path, bytes, true, replaced));
  lock.Release();
  EXPECT_TRUE(replaced);
  EXPECT_EQ(Std(failure_), L"");
  EXPECT_EQ(TestFolder::Read(path), "old");
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder_ / L"VQT*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  std::wstring temp = folder_ / found.cFileName;
  EXPECT_TRUE(TestFolder::Read(temp) == bytes);
  EXPECT_EQ(LeftoverTemporaryFiles(folder_.Path()), 1);
  DropPendingRename(found.cFileName);
  DropPendingRename(Std(GetFileNameW(GetShortPathW(temp.c_str()).TextW())));
}

TEST_F(InstalledFileWrite, AMissingDriveIsNamed) {
  std::wstring path;
  for (wchar_t letter = L'Z'; letter > L'D' && path.empty(); --letter) {
    wchar_t root[] = {letter, L':', L'\\', 0};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) path = std::wstring(root) + L"a.txt";
  }
  if (path.empty()) GTEST_SKIP() << "every drive letter is taken";
  bool replaced = true;
  EXPECT_FALSE(Write(path, "x", true, replaced));
  std::wstring expected = L"Drive " + path.substr(0, 1) + L": is not present.\r\n";
  EXPECT_NE(Std(failure_).find(expected), std::wstring::npos) << Std(failure_);
}

TEST(IsNewerThanExisting, ComparesWithTheExistingModificationTime) {
  TestFolder folder(L"newer");
  std::wstring path = folder / L"f.txt";
  String narrow = Narrow(path);
  DateTime noDate;
  EXPECT_TRUE(IsNewerThanExisting(narrow, kRecordTime)) << "missing file";
  ASSERT_TRUE(TestFolder::Write(path, "x"));
  String data("x");
  String failure;
  bool replaced = false;
  ASSERT_TRUE(WriteInstalledFile(narrow, data, 1, kRecordTime, failure, 0xFFFFFFFF, false, replaced));
  const struct {
    DateTime time;
    bool newer;
  } rows[] = {{noDate, true},
              {Time(2025, 6, 7, 8, 9, 12), true},
              {Time(2025, 6, 7, 8, 9, 11), false},  // within FAT's two seconds
              {kRecordTime, false},
              {Time(2025, 6, 7, 8, 9, 0), false},
              {Time(2024, 12, 31, 23, 59, 59), false},
              {Time(2025, 6, 8, 0, 0, 0), true}};
  int i = 0;
  for (const auto& row : rows) EXPECT_EQ(IsNewerThanExisting(narrow, row.time), row.newer) << "row " << i++;
}

bool ZoneIs(const char* zone) {
  char value[64] = "";
  DWORD n = GetEnvironmentVariableA("TZ", value, sizeof(value));
  return n > 0 && n < sizeof(value) && std::string(value) == zone;
}

// Runs only under TZ=Europe/Berlin (tests/installer/CMakeLists.txt). Each record time takes
// the offset in force on its own date, also when the same times come again in another order,
// and both stamps are the record's time: the hours are the zone's, not whatever an earlier
// conversion in the process left.
TEST(WriteTimesBerlin, EachRecordTimeKeepsItsOwnOffset) {
  if (!ZoneIs("Europe/Berlin")) GTEST_SKIP() << "runs with TZ=Europe/Berlin";
  TestFolder folder(L"filewrite-berlin");
  ProductFlags = 0;
  const struct {
    DateTime time;
    int utcHour;  // -1: as the zone's own conversion of that moment gives it
  } rows[] = {
      {Time(2021, 1, 15, 12, 0, 0), 11},  {Time(2021, 7, 15, 12, 0, 0), 10}, {Time(2021, 3, 27, 12, 0, 0), 11},
      {Time(2021, 3, 28, 1, 30, 0), -1},  {Time(2021, 3, 28, 3, 30, 0), -1}, {Time(2021, 3, 29, 12, 0, 0), 10},
      {Time(2021, 1, 15, 12, 0, 0), 11},  {Time(2021, 7, 15, 12, 0, 0), 10}, {Time(2021, 10, 30, 12, 0, 0), 10},
      {Time(2021, 11, 1, 12, 0, 0), 11},  {Time(2021, 3, 28, 3, 30, 0), -1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::wstring path = folder / (L"t" + std::to_wstring(i) + L".txt");
    String data("x"), failure;
    bool replaced = true;
    ASSERT_TRUE(WriteInstalledFile(Narrow(path), data, 1, rows[i].time, failure, 0xFFFFFFFF, false, replaced))
        << "row " << i;
    FILETIME local, expected;
    ASSERT_TRUE(StampOfRecordTime(rows[i].time).ToFileTime(local)) << "row " << i;
    ASSERT_TRUE(FileTimeLocalToUtc(local, expected)) << "row " << i;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "row " << i;
    FILETIME created, written;
    BOOL read = GetFileTime(file, &created, nullptr, &written);
    CloseHandle(file);
    ASSERT_TRUE(read) << "row " << i;
    EXPECT_EQ(CompareFileTime(&written, &expected), 0) << "row " << i;
    EXPECT_EQ(CompareFileTime(&created, &expected), 0) << "row " << i;
    SYSTEMTIME utc;
    ASSERT_TRUE(FileTimeToSystemTime(&written, &utc)) << "row " << i;
    if (rows[i].utcHour >= 0) EXPECT_EQ(utc.wHour, rows[i].utcHour) << "row " << i;
    EXPECT_EQ(utc.wMinute, rows[i].time.time.minute) << "row " << i;
  }
}

}  // namespace

namespace {

// Runs only in the test that first makes, from the host, an install folder with Unix
// symbolic links in it (tests/installer/CMakeLists.txt): Wine makes none itself. It shows
// links to folders as reparse points and follows links to files whatever the open asks,
// so a link at a file is found by the handle's final path.
TEST(WriteLinks, NothingBehindALinkChanges) {
  char marker[8] = "";
  if (GetEnvironmentVariableA("VQ_WRITE_LINKS", marker, sizeof(marker)) == 0) GTEST_SKIP() << "runs with VQ_WRITE_LINKS";
  const std::wstring inst = L"C:\\vq-wlinks\\inst";
  const std::wstring outside = L"C:\\vq-wlinks\\outside";
  ASSERT_EQ(TestFolder::Read(outside + L"\\victim.txt"), "secret\n");
  ASSERT_NE(GetFileAttributesW((inst + L"\\sub").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  InstallDirW = String(inst.c_str());
  UninstallDataDirW = String((inst + L"\\Uninstall").c_str());
  Settings.uninstallSubdir = String(L"Uninstall");
  ProductFlags = kFlagsReplaceInUseAtReboot | 0x4 | 0x40;
  FailureText.SetEmpty();
  ResetFileLists(4);
  ResetUninstallList();

  // A link at a file, one whose target does not exist yet, and a file behind a folder link.
  const struct {
    const wchar_t* name;
    bool existed;
  } rows[] = {{L"file.txt", true}, {L"dangling.txt", false}, {L"sub\\a.txt", false}};
  for (const auto& row : rows) {
    String failure;
    bool replaced = true;
    String data("new bytes");
    EXPECT_FALSE(WriteInstalledFile(Narrow(inst + L"\\" + row.name), data, data.Length(), kRecordTime, failure,
                                    0xFFFFFFFF, row.existed, replaced))
        << Narrow(row.name).TextA();
    EXPECT_FALSE(replaced);
    EXPECT_NE(Std(failure).find(L"is a link to another place"), std::wstring::npos) << Std8(failure);
  }
  // The file loop's records that their write finds out about: the link at a file, the link
  // to no file.
  for (const char* name : {"file.txt", "dangling.txt"}) {
    FileRecord linked;
    linked.name.SetBytesA(name);
    linked.attributes = 0xFFFFFFFF;
    linked.data.SetBytesA("new bytes");
    FailureText.SetEmpty();
    InstallFileRecord(linked);
    EXPECT_NE(Std(FailureText).find(L"is a link to another place"), std::wstring::npos) << name << Std8(FailureText);
  }
  // The file loop refuses the folder link before it writes or makes anything there.
  FailureText.SetEmpty();
  FileRecord record;
  record.name.SetBytesA("sub\\b.txt");
  record.attributes = 0xFFFFFFFF;
  record.data.SetBytesA("b");
  InstallFileRecord(record);
  EXPECT_NE(Std(FailureText).find(L"The folder " + inst + L"\\sub is a link to another place"), std::wstring::npos)
      << Std8(FailureText);
  // Uninstall.DAT and Install.log are links to other files.
  EXPECT_FALSE(WriteUninstallData());
  ASSERT_TRUE(InstallLog::Open());
  InstallLog::WriteCStringA("a line of this run\r\n");
  FinishInstallLog(String(L"a failure"), false, false);

  EXPECT_EQ(TestFolder::Read(outside + L"\\victim.txt"), "secret\n");
  EXPECT_EQ(TestFolder::Read(outside + L"\\dat.txt"), "keep\n");
  for (const wchar_t* name : {L"made.txt", L"a.txt", L"b.txt"})
    EXPECT_FALSE(TestFolder::Exists(outside + L"\\" + name)) << Narrow(name).TextA();
  EXPECT_EQ(LeftoverTemporaryFiles(inst), 0);
  EXPECT_EQ(LeftoverTemporaryFiles(outside), 0);
}

}  // namespace

// A write left to find out whether its target was there creates a new file without a look
// first; a name it cannot create new (the same name in another case included) is looked at,
// and an existing file gets the caller's line in the log before anything the write logs
// itself (here the replacement at the next reboot of a file in use).
TEST_F(InstalledFileWrite, AWriteFindsOutWhetherItsTargetWasThere) {
  enum Before { kNothing, kFile, kOtherCase, kFolder, kFileInUse };
  const struct {
    Before before;
    bool written;
    bool existed;
    const char* content;
  } rows[] = {{kNothing, true, false, "new"},
              {kFile, true, true, "new"},
              {kOtherCase, true, true, "new"},
              {kFolder, false, false, "<missing>"},
              {kFileInUse, false, true, "old"}};
  const std::string line = "the caller's line\r\n";
  int i = 0;
  // Each row also without GetFileInformationByHandleEx, as on Windows XP.
  for (int pass = 0; pass < 2; ++pass)
  for (const auto& row : rows) {
    HoldKernel32FunctionEmpty(Kernel32Function::GetFileInformationByHandleEx, pass == 1);
    ProductFlags = kFlagsReplaceInUseAtReboot;
    std::wstring name = L"found" + std::to_wstring(i) + L".txt";
    std::wstring path = folder_ / name;
    if (row.before == kFile || row.before == kFileInUse) {
      ASSERT_TRUE(TestFolder::Write(path, "old"));
    }
    if (row.before == kOtherCase) {
      ASSERT_TRUE(TestFolder::Write(folder_ / (L"FOUND" + std::to_wstring(i) + L".TXT"), "old"));
    }
    if (row.before == kFolder) {
      ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    }
    Lock lock(path);
    if (row.before != kFileInUse) lock.Release();
    ASSERT_TRUE(InstallLog::Open());
    TargetPresence target;
    target.known = false;
    target.lineIfExisted.SetWidenedA(String(line.c_str()));
    String data;
    data.AssignBytes("new", 3);
    bool replaced = false;
    failure_.SetEmpty();
    EXPECT_EQ(WriteInstalledFile(Narrow(path), data, 3, kRecordTime, failure_, 0xFFFFFFFF, target, replaced),
              row.written)
        << "row " << i;
    lock.Release();
    String log;
    InstallLog::Stream().ReadAll(log);
    DeleteTempLog();
    std::string logged(log.TextA(), log.Length());
    EXPECT_TRUE(target.known) << "row " << i;
    EXPECT_EQ(target.existed, row.existed) << "row " << i;
    EXPECT_EQ(logged.rfind(line, 0) == 0, row.existed) << "row " << i << ": " << logged;
    EXPECT_EQ(replaced, row.before == kFileInUse) << "row " << i;
    if (row.before == kFileInUse) {
      EXPECT_NE(logged.find("was successfully registered for replacement"), std::string::npos) << logged;
    }
    if (row.before != kFolder) {
      EXPECT_EQ(TestFolder::Read(path), row.content) << "row " << i;
    }
    EXPECT_EQ(TestFolder::CountMatching(folder_.Path(), (L"found" + std::to_wstring(i) + L".*").c_str()), 1)
        << "row " << i;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder_ / L"VQT*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
      std::wstring temp = folder_ / found.cFileName;
      DropPendingRename(found.cFileName);
      DropPendingRename(Std(GetFileNameW(GetShortPathW(temp.c_str()).TextW())));
      DeleteFileW(temp.c_str());
    }
    ++i;
  }
  HoldKernel32FunctionEmpty(Kernel32Function::GetFileInformationByHandleEx, false);
}
