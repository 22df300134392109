// Tests of FileStream: open modes and their errors, sharing retries, reads, writes, seeks, memory mode and the file error texts.
#include "system/file_stream.h"

#include "core/platform.h"
#include "system/environment.h"
#include "system/kernel32_functions.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Copies by stored length instead of stopping at a zero, so a result with an embedded zero is
// compared in full.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

TEST(FileErrors, TextsAndWindowsErrors) {
  struct Row {
    int code;
    const char* text;
    DWORD windowsError;
  };
  // Covers codes 0 to 27, then one past each end: 28 and -1 fall back to the text and error of
  // code 1. The Windows error cannot be mapped back to a code, because several codes share one: 8,
  // 11 and 24 give 4, while 12 and 13 give 5.
  const Row rows[] = {
      {0, "Success.", 0},
      {1, "An unknown error occurred.", 0x80004005},
      {2, "The filename is invalid.", 123},
      {3, "The file was not found.", 2},
      {4, "The directory does not exist.", 3},
      {5, "The file is locked by another application.", 32},
      {6, "Failed to read the file into memory.", 30},
      {7, "Failed to write data to the file.", 29},
      {8, "Too many files are already open.", 4},
      {9, "An invalid parameter was used.", 87},
      {10, "The file already exists.", 80},
      {11, "Too many indexed files exist.", 4},
      {12, "Access denied.", 5},
      {13, "The file's Read-Only attribute is set.", 5},
      {14, "The file's contents are corrupted.", 1392},
      {15, "Deletion failed.", 8398},
      {16, "The file is too large to load into memory.", 8},
      {17, "Aborted by the user.", 1235},
      {18, "Failed to create the directory.", 267},
      {19, "The network path is not valid.", 1203},
      {20, "The device is not ready (usually because no disk is inserted).", 21},
      {21, "The drive does not exist.", 15},
      {22, "Erasure verification failed.", 13915},
      {23, "The filepath points to a folder, not a file.", 0x80004005},
      {24, "Too many tabs are open.", 4},
      {25, "No change was necessary.", 1252},
      {26, "The file is not open.", 6},
      {27, "The file has changed.", 0x80004005},
      {28, "An unknown error occurred.", 0x80004005},
      {-1, "An unknown error occurred.", 0x80004005},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(GetFileErrorText(rows[i].code), rows[i].text) << "row " << i;
    EXPECT_EQ(FileErrorToWindowsError(rows[i].code), rows[i].windowsError) << "row " << i;
    std::string wide;
    // The expected texts are plain ASCII, so casting each wide character down loses nothing and
    // the wide table can be checked against the same column.
    for (wchar_t c : Wide(GetFileErrorTextW(rows[i].code))) wide += static_cast<char>(c);
    EXPECT_EQ(wide, rows[i].text) << "row " << i;
  }
}

// Fixture for the tests that need real files. gtest builds a new fixture object for each test, so
// folder_ is constructed again every time and a test must create the files it uses with Make.
class FileStreamTest : public testing::Test {
protected:
  FileStreamTest() : folder_(L"filestream") {}
  std::wstring Make(const wchar_t* name, const std::string& bytes) {
    std::wstring path = folder_ / name;
    // An EXPECT and not an ASSERT, because ASSERT returns without a value and does not compile in
    // a function that returns a string. After a failed write the test therefore runs on with the
    // path.
    EXPECT_TRUE(TestFolder::Write(path, bytes));
    return path;
  }
  TestFolder folder_;
};

TEST_F(FileStreamTest, OpenFailuresGiveTheirCodes) {
  std::wstring existing = Make(L"there.txt", "x");
  // A drive letter that no prefix maps.
  wchar_t missingDrive = 0;
  // Stops at the first letter from Q to Y that has no root directory. If all of them are in use,
  // missingDrive stays 0 and the ASSERT below ends the test before a path is built from it.
  for (wchar_t letter = L'Q'; letter <= L'Y' && missingDrive == 0; ++letter) {
    wchar_t root[] = {letter, L':', L'\\', 0};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) missingDrive = letter;
  }
  ASSERT_NE(missingDrive, 0);
  std::wstring onMissingDrive = std::wstring(1, missingDrive) + L":\\x.txt";
  std::wstring inMissingDriveFolder = std::wstring(1, missingDrive) + L":\\dir\\x.txt";
  struct Row {
    std::wstring name;
    uint32_t mode;
    int code;
    DWORD lastError;  // 0: not checked
  };
  // An empty name is invalid both for a plain open and with kOpenInTempFolder. A missing folder
  // and a missing drive both leave Windows error 3, so only the returned code tells them apart.
  const Row rows[] = {
      {folder_ / L"missing.txt", kOpenExisting, kFileNotFound, 2},
      {folder_ / L"a|b.txt", kOpenOrCreate, kFileInvalidName, 123},
      {folder_ / L"a*b.txt", kOpenOrCreate, kFileInvalidName, 123},
      {folder_ / L"trailing\\", kOpenOrCreate, kFileInvalidName, 123},
      {L"", kOpenOrCreate, kFileInvalidName, 123},
      {folder_.Path(), kOpenExisting, kFileIsFolder, 0},
      {folder_ / L"no folder\\x.txt", kOpenOrCreate, kFileNoDirectory, 3},
      // Wine answers a missing drive's root file with "file not found".
      {onMissingDrive, kOpenExisting, kFileNotFound, 0},
      {inMissingDriveFolder, kOpenOrCreate, kFileNoDrive, 3},
      {existing, kOpenCreateNew, kFileExists, 80},
      {L"", kOpenInTempFolder, kFileInvalidName, 123},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    FileStream file;
    // A value that no row expects, so a matching last error must have been set during OpenW and
    // cannot be left over from the previous row.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(file.OpenW(rows[i].name.c_str(), rows[i].mode), rows[i].code) << "row " << i;
    if (rows[i].lastError != 0) {
      EXPECT_EQ(GetLastError(), rows[i].lastError) << "row " << i;
    }
    EXPECT_FALSE(file.IsOpen()) << "row " << i;
    // After a failed open the stream's text is the standard text of the returned code. Failed
    // reads and writes on an open stream set more specific texts instead.
    EXPECT_EQ(Bytes(file.LastErrorText()), GetFileErrorText(rows[i].code)) << "row " << i;
  }
}

// The read-only case through the mapping: as root, Wine opens a read-only file for
// writing, so CreateFileW never fails with 5 on it here.
TEST_F(FileStreamTest, OpenErrorMapping) {
  std::wstring readOnly = Make(L"readonly.txt", "x");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  std::wstring plain = Make(L"plain.txt", "x");
  struct Row {
    DWORD error;
    std::wstring path;
    bool wantWrite;
    int code;
  };
  // Error 5 is split by looking at the path: a folder gives kFileIsFolder, a read-only file gives
  // kFileReadOnly only when writing was wanted, and the remaining cases give kFileAccessDenied.
  // Error 3 on a folder that exists is also reported as kFileIsFolder. Errors 32 and 33 share one
  // code, as do 53 and 1203.
  const Row rows[] = {
      {5, readOnly, true, kFileReadOnly},
      {5, readOnly, false, kFileAccessDenied},
      {5, plain, true, kFileAccessDenied},
      {5, folder_.Path(), true, kFileIsFolder},
      {3, folder_.Path(), false, kFileIsFolder},
      {2, L"C:\a<b", false, kFileInvalidName},
      {4, plain, false, kFileTooManyOpen},
      {15, plain, false, kFileNoDrive},
      {21, plain, false, kFileNotReady},
      {32, plain, false, kFileLocked},
      {33, plain, false, kFileLocked},
      {53, plain, false, kFileNetworkPath},
      {1203, plain, false, kFileNetworkPath},
      {80, plain, false, kFileExists},
      {87, plain, false, kFileInvalidParameter},
      {123, plain, false, kFileInvalidName},
      {1392, plain, false, kFileUnknown},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Cleared first, so that the check below proves the mapping itself leaves the error it was
    // given as the thread's last error. This is required here for 3 and 5 only.
    SetLastError(0);
    EXPECT_EQ(FileErrorFromOpenError(rows[i].error, String(rows[i].path.c_str()), rows[i].wantWrite), rows[i].code)
        << "row " << i;
    if (rows[i].error == 3 || rows[i].error == 5) {
      EXPECT_EQ(GetLastError(), rows[i].error) << "row " << i;
    }
  }
  EXPECT_TRUE(IsReadOnlyFileW(readOnly.c_str()));
  EXPECT_FALSE(IsReadOnlyFileW(plain.c_str()));
  // A file that does not exist counts as not read-only, so a false answer does not prove that the
  // file is there.
  EXPECT_FALSE(IsReadOnlyFileW((folder_ / L"missing").c_str()));
  FileStream file;
  // The attribute stands in the way of writing only: with kOpenNoWrite the same file opens
  // normally.
  EXPECT_EQ(file.OpenW(readOnly.c_str(), kOpenExisting | kOpenNoWrite), kFileOk);
}

TEST_F(FileStreamTest, CreationRulesAndAccess) {
  std::wstring path = Make(L"rules.txt", "hello");
  FileStream file;
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadShared), kFileOk);
  EXPECT_EQ(file.GetSize(), 5);
  // The refusal leaves Windows error 5 and a text about access, not the general write error text.
  // The stream stays usable, and the next OpenW reuses it without a Close.
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_EQ(Bytes(file.LastErrorText()), "Write access denied");
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenExisting | kOpenNoRead | kOpenAtEnd), kFileOk);
  char c;
  EXPECT_FALSE(file.Read(&c, 1));
  EXPECT_EQ(Bytes(file.LastErrorText()), "Read access denied");
  EXPECT_EQ(file.Tell(), 5);  // 0x400 put the position at the end
  EXPECT_TRUE(file.Write("!", 1));
  file.Close();
  // The 5 bytes of "hello" plus the appended "!" make the 6 bytes that the next open must still
  // find.
  EXPECT_EQ(TestFolder::Read(path), "hello!");
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenOrCreate), kFileOk);  // open or create keeps the data
  EXPECT_EQ(file.GetSize(), 6);
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenCreateAlways), kFileOk);  // the next Open closes first
  EXPECT_EQ(file.GetSize(), 0);
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenExisting | kOpenProbe), kFileOk);
  // A probe reports whether the open would succeed but leaves the stream closed, so a caller must
  // open again before using the file.
  EXPECT_FALSE(file.IsOpen());
  std::wstring fresh = folder_ / L"fresh.txt";
  // The name must be unused for this mode: the same mode on an existing file returns kFileExists,
  // as OpenFailuresGiveTheirCodes checks.
  ASSERT_EQ(file.OpenW(fresh.c_str(), kOpenCreateNew), kFileOk);
  EXPECT_EQ(Wide(file.Path()), fresh);
}

TEST_F(FileStreamTest, TemporaryKinds) {
  String temp = GetTempDirectory();
  FileStream file;
  ASSERT_EQ(file.OpenW(L"", kOpenNewTemp), kFileOk);
  std::wstring made = Wide(file.Path());
  // rfind with start position 0 can only match at the very beginning, so a result of 0 means that
  // the path starts with the temporary directory and a backslash.
  EXPECT_EQ(made.rfind(Wide(temp) + L"\\", 0), 0u) << std::string(made.begin(), made.end());
  EXPECT_EQ(file.GetSize(), 0);
  file.Close();
  // This file lies in the system's temporary directory, outside folder_, so the test has to delete
  // it itself. The stream is closed first, since an open handle could block the deletion.
  EXPECT_TRUE(DeleteFileW(made.c_str()));

  ASSERT_EQ(file.OpenW(folder_.Path().c_str(), kOpenNewTempInFolder), kFileOk);
  made = Wide(file.Path());
  EXPECT_EQ(made.rfind(folder_.Path() + L"\\VQT", 0), 0u);
  // The given file is never created here. Its name only supplies the folder in which the new VQT
  // file is placed.
  ASSERT_EQ(file.OpenW((folder_ / L"beside.txt").c_str(), kOpenNewTempBeside), kFileOk);
  EXPECT_EQ(Wide(file.Path()).rfind(folder_.Path() + L"\\VQT", 0), 0u);

  // The name argument is used as the extension and is given without a dot: "log" yields a path
  // that ends in ".log".
  ASSERT_EQ(file.OpenW(L"log", kOpenNewTempWithExtension | kOpenExisting), kFileOk);
  made = Wide(file.Path());
  EXPECT_EQ(made.substr(made.size() - 4), L".log");
  file.Close();
  EXPECT_TRUE(DeleteFileW(made.c_str()));
}

TEST_F(FileStreamTest, SharingRetriesCountAttempts) {
  std::wstring path = Make(L"held.txt", "data");
  // Share mode 0 refuses every other open of the file until the handle is closed, so each attempt
  // in the loop meets a sharing violation.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  struct Row {
    uint32_t mode;
    int attempts;
  };
  // The attempts include the first one: 1 + 5 = 6 by default, 1 without retries, 1 + 1 + 2 = 4
  // with kOpenRetryOnce, and 1 + 1 = 2 when both flags are set, since kOpenNoSharingRetries
  // removes only the later two.
  const Row rows[] = {
      {kOpenReadWriteShared, 6},                          // 5 retries
      {kOpenReadWriteShared | kOpenNoSharingRetries, 1},  // none
      {kOpenReadWriteShared | kOpenRetryOnce, 4},         // once, then at most twice more
      {kOpenReadWriteShared | kOpenRetryOnce | kOpenNoSharingRetries, 2},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    FileStream file;
    EXPECT_EQ(file.OpenW(path.c_str(), rows[i].mode), kFileLocked) << "row " << i;
    EXPECT_EQ(file.OpenAttempts(), rows[i].attempts) << "row " << i;
  }
  CloseHandle(held);
  FileStream file;
  EXPECT_EQ(file.OpenW(path.c_str(), kOpenReadWriteShared), kFileOk);
  // With the lock gone the first attempt succeeds, so the count is 1 and no retry takes place.
  EXPECT_EQ(file.OpenAttempts(), 1);
}

// A short read leaves the position where it was, on the file and on the memory copy.
TEST_F(FileStreamTest, ShortReadKeepsThePosition) {
  std::wstring path = Make(L"short.txt", "0123456789");
  // The same steps run against the file and against the memory copy, and both must give the same
  // results, positions and texts.
  for (uint32_t extra : {0u, kOpenInMemory}) {
    FileStream file;
    ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadShared | extra), kFileOk) << extra;
    EXPECT_EQ(file.InMemoryMode(), extra != 0);
    // Four bytes before the end of ten is position 6. Asking for 10 bytes there fails because only
    // 4 are left, and the position must stay at 6 so that the following read of 4 can still return
    // "6789".
    ASSERT_TRUE(file.SeekFromEnd(-4));
    char buffer[10] = {};
    EXPECT_FALSE(file.Read(buffer, 10)) << extra;
    EXPECT_EQ(Bytes(file.LastErrorText()), "Read past end of file") << extra;
    EXPECT_EQ(file.Tell(), 6) << extra;
    EXPECT_TRUE(file.Read(buffer, 4)) << extra;
    EXPECT_EQ(std::string(buffer, 4), "6789") << extra;
    EXPECT_FALSE(file.NotAtEnd()) << extra;
    EXPECT_TRUE(file.SeekAbsolute(2));
    // Unlike Read, ReadSome accepts a short result: from position 2 it returns the remaining 8
    // bytes of the 100 asked for. Those 8 fit the 10-byte buffer.
    EXPECT_EQ(file.ReadSome(buffer, 100), 8) << extra;
  }
}

TEST_F(FileStreamTest, ZeroAndNegativeCounts) {
  std::wstring path = Make(L"counts.txt", "abc");
  FileStream file;
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadWriteShared), kFileOk);
  char buffer[4];
  // Read treats a count of 0 as success, while ReadSome returns 0 and records an illegal block
  // size. A ReadSome result of 0 therefore does not by itself mean the end of the file.
  EXPECT_TRUE(file.Read(buffer, 0));
  EXPECT_EQ(file.ReadSome(buffer, 0), 0);
  EXPECT_EQ(Bytes(file.LastErrorText()), "Illegal block size 0");
  EXPECT_FALSE(file.Read(buffer, -3));
  EXPECT_EQ(Bytes(file.LastErrorText()), "Illegal block size -3");
  // Both calls refuse a null buffer, but with different texts, so the two messages cannot be
  // merged without changing this test.
  EXPECT_FALSE(file.Read(nullptr, 1));
  EXPECT_EQ(Bytes(file.LastErrorText()), "read(NULL)");
  EXPECT_EQ(file.ReadSome(nullptr, 1), 0);
  EXPECT_EQ(Bytes(file.LastErrorText()), "NULL block pointer");
  EXPECT_TRUE(file.Write("x", 0));
  SetLastError(0);
  EXPECT_FALSE(file.Write("x", -1));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(Bytes(file.LastErrorText()), "Illegal write size");
  file.Close();
  EXPECT_FALSE(file.Read(buffer, 1));
  EXPECT_FALSE(file.Write("x", 1));
  // The string starts with content to show that ReadAll empties its output even when it fails on a
  // closed stream. A caller must not expect the old value to survive.
  String all("keep");
  SetLastError(0);
  EXPECT_EQ(file.ReadAll(all), kFileNotOpen);
  EXPECT_EQ(GetLastError(), 6u);
  EXPECT_EQ(all.Length(), 0);
}

TEST_F(FileStreamTest, TellBeyondTwoGigabytes) {
  std::wstring path = Make(L"far.bin", "");
  FileStream file;
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadWriteShared), kFileOk);
  // This is 2147483664, which is 17 more than a signed 32-bit integer can hold. Tell has to fail
  // with -1 instead of returning a wrapped negative position, while Tell64 gives the exact value.
  const int64_t beyond = 0x80000010LL;
  ASSERT_TRUE(file.Seek64(beyond));  // the pointer may pass the end without data
  SetLastError(0);
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(GetLastError(), 534u);
  EXPECT_EQ(file.Tell64(), beyond);
  // Moving the pointer does not extend the file. Without a write or a truncation at the new
  // position the size stays 0.
  EXPECT_EQ(file.GetSize(), 0);
}

TEST_F(FileStreamTest, PositionStack) {
  std::wstring path = Make(L"stack.txt", "0123456789");
  FileStream file;
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadShared), kFileOk);
  ASSERT_TRUE(file.SeekAbsolute(3));
  // Pushing returns the current position and remembers it. Popping takes the latest one first,
  // moves the file there and returns it, so 3 and 7 come back as 7 and then 3.
  EXPECT_EQ(file.PushPosition(), 3);
  ASSERT_TRUE(file.SeekAbsolute(7));
  EXPECT_EQ(file.PushPosition(), 7);
  ASSERT_TRUE(file.SeekAbsolute(9));
  EXPECT_EQ(file.PopPosition(), 7);
  EXPECT_EQ(file.Tell(), 7);
  EXPECT_EQ(file.PopPosition(), 3);
  EXPECT_EQ(file.Tell(), 3);
  ASSERT_TRUE(file.SeekAbsolute(5));
  // The stack is empty now. The result is the lowest 32-bit value, which cannot be a real position
  // and also differs from the -1 of Tell, and the file stays at 5.
  EXPECT_EQ(file.PopPosition(), static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(file.Tell(), 5);
}

TEST_F(FileStreamTest, EnsureFinalLineBreak) {
  enum Kind { A, W16, W16BE };
  struct Row {
    std::string before;
    Kind kind;
    std::string after;
  };
  // A lone \r or \n already counts as a line break, so "x\r" is not completed to "\r\n". Empty
  // files and files holding just a byte order mark stay as they are. The two-byte kinds are built
  // with an explicit length because a plain literal would end at its first zero: "x\0" is 2 bytes
  // and grows to 6.
  const Row rows[] = {
      {"", A, ""},
      {"x", A, "x\r\n"},
      {"x\n", A, "x\n"},
      {"x\r", A, "x\r"},
      {std::string("x\0", 2), W16, std::string("x\0\r\0\n\0", 6)},
      {std::string("\n\0", 2), W16, std::string("\n\0", 2)},
      {"\xFF\xFE", W16, "\xFF\xFE"},
      {"x", W16, "x"},  // shorter than a unit
      {std::string("\0x", 2), W16BE, std::string("\0x\0\r\0\n", 6)},
      {std::string("\0\n", 2), W16BE, std::string("\0\n", 2)},
      {"\xFE\xFF", W16BE, "\xFE\xFF"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::wstring path = Make(L"breaks.txt", rows[i].before);
    FileStream file;
    ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadWriteShared), kFileOk) << "row " << i;
    // No seek comes before the call, yet the break must land at the end of the file, so the
    // methods have to find the end themselves.
    bool ok = rows[i].kind == A ? file.EnsureFinalLineBreakA()
                                : rows[i].kind == W16 ? file.EnsureFinalLineBreakW16() : file.EnsureFinalLineBreakW16BE();
    EXPECT_TRUE(ok) << "row " << i;
    file.Close();
    EXPECT_EQ(TestFolder::Read(path), rows[i].after) << "row " << i;
  }
  FileStream closed;
  EXPECT_FALSE(closed.EnsureFinalLineBreakA());
}

TEST_F(FileStreamTest, MemoryModeWritesBackOnClose) {
  std::wstring path = Make(L"memory.txt", "abcdef");
  FileStream file;
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadWriteShared | kOpenInMemory), kFileOk);
  ASSERT_TRUE(file.InMemoryMode());
  ASSERT_TRUE(file.SeekAbsolute(2));
  // Overwrites "cd" and leaves the position at 4. Truncate cuts there, so "abXYef" becomes "abXY"
  // with size 4.
  EXPECT_TRUE(file.Write("XY", 2));
  EXPECT_TRUE(file.Truncate());
  EXPECT_EQ(file.GetSize(), 4);
  EXPECT_EQ(TestFolder::Read(path), "abcdef");  // the file itself is untouched until Close
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(TestFolder::Read(path), "abXY");
  // Unchanged, nothing is written.
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadShared | kOpenInMemory), kFileOk);
  // Opened for reading only and not changed, so Close has nothing to write back and still reports
  // success.
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(TestFolder::Read(path), "abXY");
}

// Wine does not enforce byte-range locks on writes, so the write-back is made to fail by
// taking the handle away under the stream.
TEST_F(FileStreamTest, FailedWriteBackIsReported) {
  std::wstring path = Make(L"lost.txt", "abcdef");
  FileStream file;
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadWriteShared | kOpenInMemory), kFileOk);
  EXPECT_TRUE(file.Write("Z", 1));
  // The stream still holds the handle value and does not know that it is closed, so the write-back
  // inside Close fails.
  ASSERT_TRUE(CloseHandle(file.Handle()));
  // In memory mode the result of Close is the only sign that changes were lost, so callers must
  // check it. The stream still ends up closed, and its error text remains readable afterwards.
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(Bytes(file.LastErrorText()), "Failed to write data to the file.");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(TestFolder::Read(path), "abcdef");
}

TEST_F(FileStreamTest, WholeFileReadsRangesAndComparisons) {
  std::string big(70000, 'a');
  // The letters repeat every 26 bytes, so the content at an offset can be worked out: offset 26
  // holds "abc", which the range read below relies on.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  std::wstring path = Make(L"big.bin", big);
  FileStream file;
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadWriteShared), kFileOk);
  // A position other than 0 shows that ReadAll reads from the start of the file and then goes back
  // to where the caller was.
  ASSERT_TRUE(file.SeekAbsolute(10));
  String all;
  EXPECT_EQ(file.ReadAll(all), kFileOk);
  EXPECT_EQ(Bytes(all), big);
  EXPECT_EQ(file.Tell(), 10);
  EXPECT_TRUE(file.EqualsBytes(big.data(), static_cast<int32_t>(big.size())));
  std::string other = big;
  other[69000] = '#';  // in the second comparison piece
  EXPECT_FALSE(file.EqualsBytes(other.data(), static_cast<int32_t>(other.size())));
  // The first 5 bytes match, but the lengths differ, so this is not equal: the comparison covers
  // the whole file and not a prefix.
  EXPECT_FALSE(file.EqualsBytes(big.data(), 5));

  String range("untouched");
  // offset + length passes 2^31: in 32 bits the sum would wrap and pass the check.
  EXPECT_FALSE(file.ReadRangeAt(range, 0x7fffffff, 0x7fffffff));
  EXPECT_FALSE(file.ReadRangeAt(range, -1, 2));
  // 69999 + 2 is 70001, one byte past the end. A range that does not fit is refused outright and
  // not shortened, and the output string keeps its old value, unlike with ReadAll.
  EXPECT_FALSE(file.ReadRangeAt(range, 69999, 2));
  EXPECT_EQ(Bytes(range), "untouched");
  ASSERT_TRUE(file.SeekAbsolute(7));
  EXPECT_TRUE(file.ReadRangeAt(range, 26, 3));
  EXPECT_EQ(Bytes(range), "abc");
  EXPECT_EQ(file.Tell(), 7);

  // Replaces the whole content, so the file shrinks from 70000 bytes to 5 and no tail of the old
  // data remains.
  EXPECT_TRUE(file.Rewrite(String("short")));
  EXPECT_EQ(file.GetSize64(), 5);
  FileStream source;
  std::wstring sourcePath = Make(L"source.bin", "0123456789");
  ASSERT_EQ(source.OpenW(sourcePath.c_str(), kOpenReadShared), kFileOk);
  // Puts the target at its end, so the result does not depend on where Rewrite left the position.
  ASSERT_TRUE(file.SeekFromEnd(0));
  // The source has 10 bytes, so from offset 6 only the 4 bytes "6789" are copied. Here an excess
  // length is cut and succeeds, where ReadRangeAt would fail.
  EXPECT_TRUE(file.AppendRange(source, 6, 100));  // cut to what the source holds
  EXPECT_TRUE(file.AppendRange(source, 0, 0));
  file.Close();
  EXPECT_EQ(TestFolder::Read(path), "short6789");
  std::wstring empty = Make(L"empty.bin", "");
  ASSERT_EQ(file.OpenW(empty.c_str(), kOpenReadShared), kFileOk);
  EXPECT_TRUE(file.EqualsBytes("", 0));
  all = String("x");
  EXPECT_EQ(file.ReadAll(all), kFileOk);
  EXPECT_EQ(all.Length(), 0);
}

TEST(FinalPath, PrefixForms) {
  struct Row {
    const wchar_t* answer;
    const wchar_t* returned;
  };
  // The prefix goes where an ordinary path remains, and the UNC form gets its two leading
  // backslashes back. A volume name keeps its prefix because it is not a usable path without it.
  // Paths without the prefix pass unchanged.
  const Row rows[] = {
      {L"\\\\?\\C:\\dir\\a.txt", L"C:\\dir\\a.txt"},
      {L"\\\\?\\UNC\\server\\share\\a.txt", L"\\\\server\\share\\a.txt"},
      {L"\\\\?\\Volume{0123-4567}\\dir\\a.txt", L"\\\\?\\Volume{0123-4567}\\dir\\a.txt"},
      {L"\\Device\\HarddiskVolume1\\a.txt", L"\\Device\\HarddiskVolume1\\a.txt"},
      {L"C:\\plain", L"C:\\plain"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String path(rows[i].answer);
    StripFinalPathPrefixW(path);
    EXPECT_EQ(Wide(path), rows[i].returned) << "row " << i;
  }
}

TEST_F(FileStreamTest, FinalPathOfAnOpenFile) {
  std::wstring path = Make(L"final.txt", "x");
  FileStream file;
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadShared), kFileOk);
  EXPECT_EQ(Wide(file.GetFinalPathW(0)), path);
  String final = file.GetFinalPathW(kFinalPathDos);
  // Compared without regard to case, since the system may return the path in a different case from
  // the one used to open it.
  EXPECT_EQ(_wcsicmp(final.TextW(), path.c_str()), 0) << std::string(path.begin(), path.end());
  // With the system function held empty, GetFinalPathW falls back to the path used to open the
  // file. The hold must be undone before the test ends, so the check in between is an EXPECT: a
  // failing ASSERT would return early and leave it in place.
  HoldKernel32FunctionEmpty(Kernel32Function::GetFinalPathNameByHandleW, true);
  EXPECT_EQ(Wide(file.GetFinalPathW(kFinalPathDos)), path);
  HoldKernel32FunctionEmpty(Kernel32Function::GetFinalPathNameByHandleW, false);
}

TEST_F(FileStreamTest, TimeStamps) {
  std::wstring path = Make(L"stamps.txt", "x");
  FileStream file;
  ASSERT_EQ(file.OpenW(path.c_str(), kOpenReadWriteShared), kFileOk);
  FileStamp stamp;
  // Each field has a different value, so a mix-up of two fields, such as month and day, would
  // show.
  stamp.year = 2021;
  stamp.month = 3;
  stamp.day = 4;
  stamp.hour = 5;
  stamp.minute = 6;
  stamp.second = 8;
  EXPECT_TRUE(file.SetWriteStamp(stamp));
  EXPECT_TRUE(file.SetCreationStamp(stamp));
  EXPECT_TRUE(file.SetAccessStamp(stamp));
  FILETIME creation, access, write;
  ASSERT_TRUE(GetFileTime(file.Handle(), &creation, &access, &write));
  for (const FILETIME& ft : {creation, access, write}) {
    SYSTEMTIME st;
    // FileTimeToSystemTime converts without a time zone, so equal hours mean that the stamp is
    // taken as UTC and not as local time.
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, 2021);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 4);
    EXPECT_EQ(st.wHour, 5);
    EXPECT_EQ(st.wMinute, 6);
    EXPECT_EQ(st.wSecond, 8);
  }
  // A stamp whose fields were never filled in is refused, so a caller has to set a real date
  // first.
  FileStamp invalid;
  EXPECT_FALSE(file.SetWriteStamp(invalid));
  file.Close();
  EXPECT_FALSE(file.SetWriteStamp(stamp));
}

}  // namespace
