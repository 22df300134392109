// Tests of the whole-file operations: writing, reading, appending, attributes, stamps, copy, move, delete and temporary files.
#include "system/file_ops.h"

#include "core/platform.h"
#include "core/random.h"
#include "system/file_errors.h"
#include "system/file_find.h"
#include "system/environment.h"
#include "system/file_stream.h"
#include "system/kernel32_functions.h"
#include "system/security.h"
#include "tests/system/file_entries.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the whole-file operations on real files in a scratch folder and judges them by what is left
// on disk, by the return value and by the thread's last error. Most tests go through the FileOps
// fixture, whose Make writes a file and hands back the full path that the operation then gets.
// Where an error code matters, the last error is set to 0 first, so that the code read afterwards
// must come from the call. Some tests change state shared by the whole process, such as a function
// table or the random generator, and have to put it back before they end.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
// Cuts each UTF-16 unit to one char, so it keeps ASCII only. It serves the text printed with a
// failed check, not the comparisons themselves.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }
// Must be the same text TestFolder::Read gives for an absent file, because Append compares the two
// to prove that no file was created.
const char* kMissing = "<missing>";

// GoogleTest constructs a new fixture object for each test, so a test has to make the files it
// needs and cannot count on those of another.
class FileOps : public testing::Test {
protected:
  FileOps() : folder_(L"fileops") {}
  // Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
  // function that returns a path. A failed write is reported, but the caller still goes on with
  // the path.
  std::wstring Make(const std::wstring& name, const std::string& bytes) {
    std::wstring path = folder_ / name;
    EXPECT_TRUE(TestFolder::Write(path, bytes));
    return path;
  }
  TestFolder folder_;
};

TEST_F(FileOps, WriteReadCompare) {
  std::wstring path = folder_ / L"w.txt";
  // With kMeasureLength the data ends at its first zero byte, so "tail" is not written.
  EXPECT_EQ(WriteDataToFileW(path.c_str(), "text\0tail", kMeasureLength), kFileOk);
  EXPECT_EQ(TestFolder::Read(path), "text");
  EXPECT_EQ(WriteStringToFileW(path.c_str(), String("ab")), kFileOk);
  EXPECT_EQ(TestFolder::Read(path), "ab");
  // Null data counts as no data whatever length comes with it: the call succeeds and the "ab"
  // already there is truncated away.
  EXPECT_EQ(WriteDataToFileW(path.c_str(), nullptr, 5), kFileOk);
  EXPECT_EQ(TestFolder::Read(path), "");
  SetLastError(0);
  // A path of nothing but blanks is refused as a name, with 123 (ERROR_INVALID_NAME) as the last
  // error.
  EXPECT_EQ(WriteDataToFileW(L" \t", "x", 1), kFileInvalidName);
  EXPECT_EQ(GetLastError(), 123u);
  Make(L"r.txt", "read me");
  String out("old");
  EXPECT_EQ(ReadFileToStringW((folder_ / L"r.txt").c_str(), out), kFileOk);
  EXPECT_EQ(std::string(out.TextA(), out.Length()), "read me");
  // A failed read must also empty the output string. Here it still holds "read me" from the read
  // before, so a caller who ignored the result would otherwise take old text for new.
  EXPECT_EQ(ReadFileToStringW((folder_ / L"none.txt").c_str(), out), kFileNotFound);
  EXPECT_EQ(out.Length(), 0);
  EXPECT_TRUE(FileEqualsBytesW((folder_ / L"r.txt").c_str(), "read me", 7));
  EXPECT_FALSE(FileEqualsBytesW((folder_ / L"r.txt").c_str(), "read me!", 8));
  EXPECT_FALSE(FileEqualsBytesW(L"", "", 0));
  // Expecting zero bytes does not make a missing file equal: a file that cannot be read matches
  // nothing.
  EXPECT_FALSE(FileEqualsBytesW((folder_ / L"none.txt").c_str(), "", 0));
}

TEST_F(FileOps, Append) {
  // The length is given because the constructor would otherwise stop at the zero byte. The two
  // bytes are one little-endian UTF-16 unit, 'c'.
  const std::string utf16Data("c\0", 2);
  struct Row {
    const char* before;  // null: no file
    size_t beforeLength;
    std::string data;
    uint32_t options;
    // A size check on the existing file, with 0 for no limit. At 150 bytes, a limit of 100 leaves
    // the file as it is and still returns true, while a limit of 200 lets it grow to 154.
    int64_t limit;
    // Goes in front of the data only when the file is empty: "" becomes "H\r\ndata", but "x"
    // becomes "xdata".
    const char* header;
    bool result;
    std::string after;
  };
  // Rows keep bare pointers into this string and utf16File, so both must be declared before the
  // table and live as long as it does.
  const std::string big(150, 'b');
  // The literal is split because a hex escape takes every hex digit that follows, and 'a' is one.
  // The four bytes are the byte order mark and one unit.
  const std::string utf16File("\xFF\xFE" "a\0", 4);
  // A line break is added only where the file does not already end in one, so "x\n" with empty
  // data stays unchanged. With kAppendUtf16 the old content is converted first: "ab" turns into a
  // byte order mark and two units, 6 bytes, and the data makes 8. An empty file gets just the mark
  // and the data, 4 bytes.
  const Row rows[] = {
      {nullptr, 0, "data", 0, 0, nullptr, true, "data"},
      {nullptr, 0, "data", kAppendMustExist, 0, nullptr, false, kMissing},
      {big.c_str(), 150, "data", 0, 100, nullptr, true, big},
      {big.c_str(), 150, "data", 0, 200, nullptr, true, big + "data"},
      {"", 0, "data", 0, 0, "H\r\n", true, "H\r\ndata"},
      {"x", 1, "data", 0, 0, "H\r\n", true, "xdata"},
      {"x", 1, "data", kAppendLineBreakA, 0, nullptr, true, "x\r\ndata"},
      {"x\n", 2, "", kAppendLineBreakA, 0, nullptr, true, "x\n"},
      {"ab", 2, utf16Data, kAppendUtf16, 0, nullptr, true, std::string("\xFF\xFE" "a\0b\0c\0", 8)},
      {"", 0, utf16Data, kAppendUtf16, 0, nullptr, true, std::string("\xFF\xFE" "c\0", 4)},
      // A UTF-8 file converts to fewer bytes: the stale tail must not stay.
      {"\xEF\xBB\xBF\xE2\x82\xAC", 6, utf16Data, kAppendUtf16, 0, nullptr, true, "\xFF\xFE\xAC\x20" "c" + std::string(1, '\0')},
      // An odd end is taken back to the last whole unit.
      {"\xFF\xFE" "a\0b", 5, utf16Data, kAppendUtf16, 0, nullptr, true, std::string("\xFF\xFE" "a\0c\0", 6)},
      {utf16File.c_str(), 4, utf16Data, kAppendUtf16 | kAppendLineBreakW16, 0, nullptr, true,
       std::string("\xFF\xFE" "a\0\r\0\n\0c\0", 10)},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Each row has a file of its own, so what one row leaves behind cannot decide the result of
    // the next.
    std::wstring path = folder_ / (L"append" + std::to_wstring(i) + L".txt");
    if (rows[i].before != nullptr) {
      ASSERT_TRUE(TestFolder::Write(path, std::string(rows[i].before, rows[i].beforeLength))) << "row " << i;
    }
    // Built from pointer and length, since the UTF-16 rows hold zero bytes that would end a C
    // string early.
    String data(rows[i].data.data(), static_cast<int>(rows[i].data.size()));
    EXPECT_EQ(AppendToFileW(path.c_str(), data, rows[i].options, rows[i].limit, rows[i].header), rows[i].result)
        << "row " << i;
    EXPECT_EQ(TestFolder::Read(path), rows[i].after) << "row " << i;
  }
  SetLastError(0);
  EXPECT_FALSE(AppendToFileW(L"", String("x"), 0, 0, nullptr));
  EXPECT_EQ(GetLastError(), 123u);
}

TEST_F(FileOps, AppendWaitsForALockedFile) {
  std::wstring path = Make(L"locked.txt", "a");
  // Share mode 0 makes every other open of the file fail with a sharing violation until this
  // handle is closed.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(AppendToFileW(path.c_str(), String("b"), kAppendNoRetries, 0, nullptr));
  // The handle is closed from a second thread because the append below blocks this one while it
  // retries. Its retries must last longer than the 200 ms slept here.
  std::thread release([held] {
    Sleep(200);
    CloseHandle(held);
  });
  // Has to stay an EXPECT: an ASSERT that failed would return before join, and destroying a
  // joinable std::thread ends the whole process.
  EXPECT_TRUE(AppendToFileW(path.c_str(), String("b"), 0, 0, nullptr));
  release.join();
  // A single "b" also shows that the refused attempt above wrote nothing.
  EXPECT_EQ(TestFolder::Read(path), "ab");
}

TEST_F(FileOps, ExistenceSizeAndSameFile) {
  std::wstring file = Make(L"five.txt", "12345");
  EXPECT_TRUE(FileExistsW(file.c_str()));
  EXPECT_FALSE(FileExistsW(folder_.Path().c_str()));
  EXPECT_FALSE(FileExistsW(L""));
  EXPECT_FALSE(FileExistsW((folder_ / L"none").c_str()));
  EXPECT_EQ(GetFileSize64W(file.c_str()), 5);
  // A pattern gives the size of a file it matches. five.txt is the only .txt file at this point,
  // as other.txt is made further down.
  EXPECT_EQ(GetFileSize64W((folder_ / L"*.txt").c_str()), 5);
  // Missing is -1 and not 0, which keeps it apart from an empty file.
  EXPECT_EQ(GetFileSize64W((folder_ / L"none").c_str()), -1);
  std::wstring other = Make(L"other.txt", "12345");
  EXPECT_TRUE(IsSameFile(file.c_str(), file.c_str()));
  // File names on Windows ignore case, so both spellings lead to one file. The equal content of
  // other.txt does not make it the same file.
  EXPECT_TRUE(IsSameFile(file.c_str(), (folder_ / L"FIVE.TXT").c_str()));
  EXPECT_FALSE(IsSameFile(file.c_str(), other.c_str()));
  EXPECT_FALSE(IsSameFile(file.c_str(), (folder_ / L"none").c_str()));
}

TEST_F(FileOps, Attributes) {
  std::wstring file = Make(L"attr.txt", "x");
  EXPECT_EQ(GetFileAttributesSafeW(L""), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(SetFileAttributesSafeW(L"  ", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(SetReadOnlyW(file.c_str(), true));
  EXPECT_TRUE(IsReadOnlyFileW(file.c_str()));
  // The last argument is the mask of bits to change and the one before it their new values. HIDDEN
  // is in both and gets set; READONLY is only in the mask and gets cleared.
  EXPECT_TRUE(SetAttributeBitsW(file.c_str(), FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  DWORD now = GetFileAttributesSafeW(file.c_str());
  EXPECT_TRUE(now & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(now & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(SetFileAttributeFlagW(file.c_str(), FILE_ATTRIBUTE_HIDDEN, false));
  EXPECT_FALSE(GetFileAttributesSafeW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(SetAttributeBitsW((folder_ / L"none").c_str(), 1, 1));
}

TEST_F(FileOps, StampsByPath) {
  std::wstring file = Make(L"stamp.txt", "x");
  std::wstring copy = Make(L"copy.txt", "y");
  FileStamp stamp = MakeStamp(2019, 1, 15, 10, 20, 30);
  EXPECT_TRUE(SetWriteStampW(file.c_str(), stamp, kTimeUtc));
  EXPECT_TRUE(SetCreationStampW(file.c_str(), stamp, kTimeLocal));
  // The time kind is checked: a value of 2 is refused and the call returns false.
  EXPECT_FALSE(SetAccessStampW(file.c_str(), stamp, 2));
  FileStamp read;
  ASSERT_TRUE(GetWriteStampW(file.c_str(), read, kTimeUtc));
  EXPECT_EQ(read.Compare(stamp), 0);
  EXPECT_EQ(read.second, 30);
  // Wine keeps no creation time of its own on this file system (it reports the older of
  // the change and write times), so only the call is checked here.
  EXPECT_TRUE(GetCreationStampW(file.c_str(), read, kTimeLocal));
  EXPECT_FALSE(GetWriteStampW((folder_ / L"none").c_str(), read, kTimeUtc));
  // The flag leaves out the access time only, so the write time set above must still arrive at the
  // copy.
  EXPECT_TRUE(CopyFileTimes(file.c_str(), copy.c_str(), kSkipAccessTime));
  FileStamp copied;
  ASSERT_TRUE(GetWriteStampW(copy.c_str(), copied, kTimeUtc));
  EXPECT_EQ(copied.Compare(stamp), 0);
  EXPECT_FALSE(CopyFileTimes((folder_ / L"none").c_str(), copy.c_str(), 0));
}

// Works on the text of the name alone. A number at the end of the base name is raised by one and
// keeps its width where it can: a09 gives a10, a99 gives a100. A name without a number gets 2. The
// dot in the folder "d.x" must not be taken for the start of an extension.
TEST(FreeNames, NextFreeFileName) {
  struct Row {
    const wchar_t* name;
    const wchar_t* next;
  };
  const Row rows[] = {
      {L"C:\\d\\a.txt", L"C:\\d\\a2.txt"},   {L"C:\\d\\a2.txt", L"C:\\d\\a3.txt"},
      {L"C:\\d\\a09.txt", L"C:\\d\\a10.txt"}, {L"C:\\d\\a99", L"C:\\d\\a100"},
      {L"C:\\d\\9", L"C:\\d\\10"},            {L"C:\\d.x\\name", L"C:\\d.x\\name2"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(Wide(NextFreeFileName(String(rows[i].name))), rows[i].next) << "row " << i;
  }
}

TEST_F(FileOps, CopyOptions) {
  std::wstring source = Make(L"src.txt", "source");
  Make(L"a.txt", "1");
  Make(L"a2.txt", "2");
  // a.txt and a2.txt are both taken, so the copy moves on to a3.txt and leaves them alone.
  EXPECT_TRUE(CopyFileWithOptions(source.c_str(), (folder_ / L"a.txt").c_str(), kCopyFreeName));
  EXPECT_EQ(TestFolder::Read(folder_ / L"a3.txt"), "source");
  EXPECT_EQ(TestFolder::Read(folder_ / L"a.txt"), "1");
  Make(L"empty.txt", "");
  Make(L"full.txt", "full");
  // An empty target may be overwritten under this option. One with content makes the call fail and
  // keeps its bytes, as full.txt shows next.
  EXPECT_TRUE(CopyFileWithOptions(source.c_str(), (folder_ / L"empty.txt").c_str(), kCopyUnlessTargetHasData));
  EXPECT_EQ(TestFolder::Read(folder_ / L"empty.txt"), "source");
  EXPECT_FALSE(CopyFileWithOptions(source.c_str(), (folder_ / L"full.txt").c_str(), kCopyUnlessTargetHasData));
  EXPECT_EQ(TestFolder::Read(folder_ / L"full.txt"), "full");
  EXPECT_FALSE(CopyFileWithOptions(source.c_str(), (folder_ / L"full.txt").c_str(), kCopyFailIfExists));
  // The target is taken as a folder, both missing levels are created and the source's own name is
  // added to it.
  EXPECT_TRUE(CopyFileWithOptions(source.c_str(), (folder_ / L"new\\deeper").c_str(), kCopyIntoFolder | kCopyCreateFolder));
  EXPECT_EQ(TestFolder::Read(folder_ / L"new\\deeper\\src.txt"), "source");
  SetLastError(0);
  EXPECT_FALSE(CopyFileWithOptions(L" ", source.c_str(), 0));
  EXPECT_EQ(GetLastError(), 87u);
  // Retrying must not hide a missing source: the call still comes back with false.
  EXPECT_FALSE(CopyFileWithOptions((folder_ / L"none").c_str(), (folder_ / L"x").c_str(), kCopyRetry));
}

// The DACL writes a copy makes; Wine keeps no file DACL to read back, so the write that
// carries the source's DACL is what the copy is judged by.
std::vector<std::wstring> daclWrites;
// Called through an untyped pointer in place of SetNamedSecurityInfoW, so the parameters and the
// WINAPI convention must match that function exactly. It reports success, letting the copy carry
// on, and stores the name as a string of its own.
DWORD WINAPI RecordDaclWrite(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION bits, PSID, PSID, PACL dacl, PACL) {
  if (type == SE_FILE_OBJECT && (bits & DACL_SECURITY_INFORMATION) && dacl != nullptr) daclWrites.push_back(name);
  return ERROR_SUCCESS;
}

TEST_F(FileOps, CopyTakesTheSourcesSecurityOnRequest) {
  std::wstring source = Make(L"secured.txt", "source");
  // A reference into the shared table, so assigning to it redirects later calls and assigning the
  // saved pointer undoes that.
  void*& slot = GetSecurityEntryPoints().setNamedSecurityInfoW;
  void* saved = slot;
  slot = reinterpret_cast<void*>(&RecordDaclWrite);
  daclWrites.clear();
  EXPECT_TRUE(CopyFileWithOptions(source.c_str(), (folder_ / L"plain.txt").c_str(), 0));
  EXPECT_TRUE(daclWrites.empty());
  EXPECT_TRUE(CopyFileWithOptions(source.c_str(), (folder_ / L"into").c_str(),
                                  kCopySecurity | kCopyIntoFolder | kCopyCreateFolder));
  // Restored before the ASSERT below, which returns from the test when it fails and would leave
  // the recorder in place for later tests.
  slot = saved;
  ASSERT_EQ(daclWrites.size(), 1u);
  // The write must name the file finally made, with the source's name added, and not the folder
  // that was passed in.
  EXPECT_EQ(daclWrites[0], folder_ / L"into\\secured.txt");
  EXPECT_EQ(TestFolder::Read(folder_ / L"into\\secured.txt"), "source");
}

TEST_F(FileOps, MoveOptions) {
  std::wstring source = Make(L"m.txt", "move");
  EXPECT_TRUE(MoveFileWithOptions(source.c_str(), source.c_str(), 0));
  // Differs from the source only in case, so source and target are one file.
  EXPECT_TRUE(MoveFileWithOptions(source.c_str(), (folder_ / L"M.TXT").c_str(), 0));
  EXPECT_EQ(TestFolder::Read(source), "move");  // not deleted as an existing target
  std::wstring target = folder_ / L"target.txt";
  SetLastError(0);
  EXPECT_FALSE(MoveFileWithOptions(source.c_str(), target.c_str(), kMoveTargetMustExist));
  EXPECT_EQ(GetLastError(), 2u);
  Make(L"target.txt", "old");
  SetLastError(0);
  EXPECT_FALSE(MoveFileWithOptions(source.c_str(), target.c_str(), kMoveTargetMustNotExist));
  EXPECT_EQ(GetLastError(), 80u);
  // Read-only is needed for the refusal with 5 (ERROR_ACCESS_DENIED), and is taken off again so
  // that the plain move can replace the target.
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  SetLastError(0);
  EXPECT_FALSE(MoveFileWithOptions(source.c_str(), target.c_str(), kMoveRefuseReadOnlyTarget));
  EXPECT_EQ(GetLastError(), 5u);
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(MoveFileWithOptions(source.c_str(), target.c_str(), 0));
  EXPECT_EQ(TestFolder::Read(target), "move");
  EXPECT_FALSE(TestFolder::Exists(source));
  // The relative target is resolved against the folder of the source, not against the current
  // directory.
  EXPECT_TRUE(MoveFileWithOptions(target.c_str(), L"sub\\moved.txt", kMoveRelativeToSource | kMoveCreateFolder));
  EXPECT_EQ(TestFolder::Read(folder_ / L"sub\\moved.txt"), "move");
  EXPECT_TRUE(MoveFileWithOptions((folder_ / L"sub\\moved.txt").c_str(), folder_.Path().c_str(), kMoveIntoFolder));
  EXPECT_EQ(TestFolder::Read(folder_ / L"moved.txt"), "move");
  SetLastError(0);
  EXPECT_FALSE(MoveFileWithOptions((folder_ / L"none").c_str(), target.c_str(), 0));
  EXPECT_EQ(GetLastError(), 2u);
}

// Without MoveFileExW (Windows 9x) an existing target is deleted first, and a reboot-time
// move needs wininit.exe, which this Windows lacks.
TEST_F(FileOps, MovesWithoutMoveFileEx) {
  std::wstring source = Make(L"s.txt", "new");
  std::wstring target = Make(L"t.txt", "old");
  // Makes MoveFileExW count as absent for the whole process. The results are kept in variables and
  // checked only after it is given back.
  HoldKernel32FunctionEmpty(Kernel32Function::MoveFileExW, true);
  bool moved = MoveFileWithOptions(source.c_str(), target.c_str(), 0);
  std::wstring other = Make(L"u.txt", "u");
  bool scheduled = MoveFileWithOptions(other.c_str(), target.c_str(), kMoveAtReboot);
  HoldKernel32FunctionEmpty(Kernel32Function::MoveFileExW, false);
  EXPECT_TRUE(moved);
  EXPECT_EQ(TestFolder::Read(target), "new");
  EXPECT_FALSE(scheduled);
  EXPECT_EQ(TestFolder::Read(other), "u");
}

// A move that fails must leave the old target in place: deleting it first would lose it.
TEST_F(FileOps, FailedMoveKeepsTheTarget) {
  std::wstring source = Make(L"busy.txt", "new");
  std::wstring target = Make(L"kept.txt", "old");
  // The handle shares reading but not deletion. Moving a file needs delete access to it, so the
  // move fails while the file can still be read.
  HANDLE held = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(MoveFileWithOptions(source.c_str(), target.c_str(), 0));
  CloseHandle(held);
  EXPECT_EQ(TestFolder::Read(target), "old");
  EXPECT_EQ(TestFolder::Read(source), "new");
}

TEST_F(FileOps, DeleteOptions) {
  std::wstring missing = folder_ / L"none.txt";
  SetLastError(0);
  EXPECT_FALSE(DeleteFileWithOptions(missing.c_str(), 0));
  EXPECT_EQ(GetLastError(), 2u);
  EXPECT_TRUE(DeleteFileWithOptions(missing.c_str(), kDeleteMissingIsDone));
  // A missing parent folder is a different Windows error from a missing file, yet it too counts as
  // already deleted.
  EXPECT_TRUE(DeleteFileWithOptions((folder_ / L"no folder\\x").c_str(), kDeleteMissingIsDone));
  std::wstring one = Make(L"one.txt", "1");
  EXPECT_FALSE(DeleteFileWithOptions(one.c_str(), kDeleteOnlyEmpty));
  EXPECT_TRUE(TestFolder::Exists(one));
  std::wstring empty = Make(L"empty.txt", "");
  EXPECT_TRUE(DeleteFileWithOptions(empty.c_str(), kDeleteOnlyEmpty));
  EXPECT_FALSE(TestFolder::Exists(empty));
  ASSERT_TRUE(SetFileAttributesW(one.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileWithOptions(one.c_str(), kDeleteKeepReadOnly));
  EXPECT_TRUE(TestFolder::Exists(one));
  // DeleteFileW refuses a read-only file, so the default options have to clear that attribute
  // first.
  EXPECT_TRUE(DeleteFileWithOptions(one.c_str(), 0));
  EXPECT_FALSE(TestFolder::Exists(one));
  SetLastError(0);
  // kDeleteMissingIsDone excuses a file that is not there, but not an empty path.
  EXPECT_FALSE(DeleteFileWithOptions(L"", kDeleteMissingIsDone));
  EXPECT_EQ(GetLastError(), 87u);
}

// The first seed whose first temporary number is below 0x1000, so its text is padded.
uint64_t SeedForPaddedNumber() {
  // Needs no upper bound: 0x1000 of the 0x10000 masked values qualify, about one seed in sixteen.
  // The search reseeds the shared generator and uses up a draw, so the caller saves the state
  // beforehand and seeds again with the result.
  for (uint64_t seed = 1;; ++seed) {
    SetRandomSeed(seed);
    if ((Random31() & 0xFFFF) < 0x1000) return seed;
  }
}

TEST_F(FileOps, TemporaryNames) {
  uint64_t saved = GetRandomState();
  uint64_t seed = SeedForPaddedNumber();
  SetRandomSeed(seed);
  std::wstring made = Wide(CreateTempFileName(folder_.Path().c_str(), L".log", 0));
  SetRandomSeed(saved);
  ASSERT_EQ(made.rfind(folder_.Path() + L"\\VQT ", 0), 0u) << Narrow(made);  // padded with a space, not a zero
  // One backslash, then 11 characters: "VQT", four places for the number and ".log".
  EXPECT_EQ(made.size(), folder_.Path().size() + 1 + 11) << Narrow(made);
  EXPECT_EQ(made.substr(made.size() - 4), L".log");
  EXPECT_TRUE(TestFolder::Exists(made));

  std::wstring plain = Wide(CreateTempFileName(folder_.Path().c_str(), nullptr, 0));
  EXPECT_EQ(plain.rfind(folder_.Path() + L"\\VQT", 0), 0u) << Narrow(plain);
  EXPECT_TRUE(TestFolder::Exists(plain));
  // The fallback of a failed system name creates its file too.
  std::wstring tried = Wide(CreateTempFileByTries(String(folder_.Path().c_str()), nullptr, kTempNoFallback));
  EXPECT_EQ(tried.substr(tried.size() - 4), L".tmp");
  EXPECT_EQ(TestFolder::Read(tried), "");
  std::wstring nested = folder_ / L"made\\here";
  EXPECT_EQ(Wide(CreateTempFileName(nested.c_str(), L"x", 0)).rfind(nested + L"\\VQT", 0), 0u);
  // Counts on there being no drive Q:. With the fallback switched off, failure shows as an empty
  // name.
  EXPECT_EQ(CreateTempFileName(L"Q:\\vq-none\\x", L"x", kTempNoFallback).Length(), 0);

  // A "folder" that is a file: every try fails; after the 200th the temporary folder serves.
  std::wstring notAFolder = folder_ / L"plain.file";
  ASSERT_TRUE(TestFolder::Write(notAFolder, ""));
  EXPECT_EQ(CreateTempFileByTries(String(notAFolder.c_str()), L"x", kTempNoFallback).Length(), 0);
  String fallen = CreateTempFileByTries(String(notAFolder.c_str()), L"x", 0);
  std::wstring temp = Wide(GetTempDirectory());
  EXPECT_EQ(Wide(fallen).rfind(temp + L"\\VQT", 0), 0u) << Narrow(Wide(fallen));
  // This file lies in the system's temporary folder, outside folder_, so the test has to delete it
  // itself.
  EXPECT_TRUE(DeleteFileW(fallen.TextW()));

  String withData = CreateTempFileWithData(String("payload"), L"bin");
  ASSERT_GT(withData.LengthW(), 0);
  EXPECT_EQ(TestFolder::Read(Wide(withData)), "payload");
  EXPECT_TRUE(DeleteFileW(withData.TextW()));
}

}  // namespace

namespace {

// Runs only with XDG_DATA_HOME inside the test's folder (tests/system/CMakeLists.txt):
// Wine's Recycle Bin is the host's trash under that folder, never the real user's.
TEST(RecycleBin, DeletedFileGoesToTheTrash) {
  char xdg[MAX_PATH] = "";
  if (GetEnvironmentVariableA("VQ_RECYCLE_TREE", xdg, sizeof(xdg)) == 0) GTEST_SKIP() << "runs with VQ_RECYCLE_TREE";
  // A fixed path, because the trash folder read below lies under the same C:\vq-recycle.
  const std::wstring file = L"C:\\vq-recycle\\binned.txt";
  ASSERT_TRUE(TestFolder::Write(file, "recycled"));
  EXPECT_TRUE(DeleteFileWithOptions(file.c_str(), kDeleteToRecycleBin));
  EXPECT_FALSE(TestFolder::Exists(file));
  // Absence alone would also fit a plain delete; finding the content in the trash proves it was
  // recycled.
  EXPECT_EQ(TestFolder::Read(L"C:\\vq-recycle\\xdg\\Trash\\files\\binned.txt"), "recycled");
}

}  // namespace
