// End-to-end runs of the installer with payloads attached: the version check, the fatal codes
// of the header and the settings, and a well-formed payload that runs until this build ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/platform.h"
#include "installer/fatal_errors.h"
#include "attached_runs.h"

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

class PayloadRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = MakeRunFolder(L"vq-payload-"); }
  static void TearDownTestSuite() { RemoveDirectoryW(folder_.c_str()); }

  static InstallerRun Run(const char* name, const std::wstring& arguments) {
    return RunAttachedInstaller(folder_, name, arguments);
  }

  // The text of the one error box the run showed.
  static std::wstring OneErrorBox(const char* name, const std::wstring& arguments = std::wstring()) {
    InstallerRun run = Run(name, arguments);
    if (run.boxes.size() != 1) {
      ADD_FAILURE() << name << ": " << run.boxes.size() << " boxes";
      return std::wstring();
    }
    EXPECT_EQ(run.boxes[0].caption, L"Error") << name;
    return run.boxes[0].text;
  }

  static std::wstring folder_;
};

std::wstring PayloadRuns::folder_;

TEST_F(PayloadRuns, ACorruptPayloadEndsWithItsCode) {
  const struct {
    const char* name;
    int code;
  } cases[] = {{"Fatal20", 20}, {"Fatal22", 22}, {"Fatal25", 25}, {"Fatal32", 32}, {"Fatal47", 47}};
  for (const auto& c : cases) {
    EXPECT_EQ(OneErrorBox(c.name), Wide(FatalInstallerErrorText(c.code, String(), false, 0))) << c.name;
  }
}

TEST_F(PayloadRuns, AnotherPayloadVersionIsNamed) {
  EXPECT_EQ(OneErrorBox("VersionMismatch", L"/n:\"Demo %s \u03A9\""),
            L"The installer version (43.0) does not match the version of Demo %s \u03A9 (42.0).  "
            L"Close all applications and reinstall Demo %s \u03A9.");
}

// With the background window or without it, a well-formed payload runs to its end. Without texts of its own the greeting is an empty OK/Cancel box; OK installs, and the
// completion box closes the run.
TEST_F(PayloadRuns, AWellFormedPayloadRunsUntilThisBuildEnds) {
  for (const char* name : {"WellFormed", "WithoutBackgroundWindow"}) {
    InstallerRun run = Run(name, std::wstring());
    EXPECT_FALSE(run.timedOut) << name;
    EXPECT_EQ(run.exitCode, 1u) << name;
    ASSERT_EQ(run.boxes.size(), 2u) << name;
    EXPECT_EQ(run.boxes[0].text, L"") << name;
    for (const ShownBox& box : run.boxes) EXPECT_NE(box.caption, L"Error") << name;
  }
}

TEST_F(PayloadRuns, SilentRunsEndWithoutABox) {
  const char* const names[] = {"WellFormed", "Fatal25", "VersionMismatch"};
  for (const char* name : names) EXPECT_TRUE(Run(name, L"/silent").boxes.empty()) << name;
}

// The bytes of a file the run left; "<missing>" when there is none.
std::string FileBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// An install folder of one probe run, emptied of the files the payloads name afterwards.
class ProbeFolder {
public:
  ProbeFolder(const std::wstring& parent, const char* name) : path_(parent + L"\\" + Wide(String(name))) {
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~ProbeFolder() {
    for (const wchar_t* file : {L"a.txt", L"b.txt", L"one.txt", L"two.txt", L"three.txt", L"ok.txt", L"big.bin"})
      DeleteFileW((path_ + L"\\" + file).c_str());
    RemoveDirectoryW(path_.c_str());
  }
  std::wstring Argument() const { return L"/d:\"" + path_ + L"\""; }
  std::string Read(const wchar_t* name) const { return FileBytes(path_ + L"\\" + name); }
  bool Write(const wchar_t* name, const std::string& bytes) const {
    HANDLE file = CreateFileW((path_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
  }
  // The replacement files ("VQT" names) the run left in the folder, removed once counted.
  int RemoveTemporaryFiles() const {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path_ + L"\\VQT*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
      DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
      ++count;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return count;
  }
  const std::wstring& Path() const { return path_; }

private:
  std::wstring path_;
};

// The program that runs the payload phases alone reaches the file head and the data, and
// installs the files of an intact payload into the folder /d: names.
TEST_F(PayloadRuns, TheDataAndTheFileHeadAreChecked) {
  {
    ProbeFolder folder(folder_, "ProbeWellFormed");
    EXPECT_TRUE(Run("ProbeWellFormed", folder.Argument()).boxes.empty());
    EXPECT_EQ(folder.Read(L"a.txt"), "hello");
    EXPECT_EQ(folder.Read(L"b.txt"), std::string(100, 'x'));
  }
  const char* const intact[] = {"ProbeDataInFile", "ProbeUninstallerImage", "ProbeIntegrity"};
  for (const char* name : intact) {
    ProbeFolder folder(folder_, name);
    EXPECT_TRUE(Run(name, folder.Argument()).boxes.empty()) << name;
    EXPECT_EQ(folder.Read(L"a.txt"), "hello") << name;
  }
  const struct {
    const char* name;
    int code;
  } cases[] = {{"ProbeIntegrityHeadChanged", 40}, {"ProbeFatal46", 46}, {"ProbeFatal55", 55},
               {"ProbeFatal61", 61}, {"ProbeFatal62", 62}, {"ProbeFatal63", 63}, {"ProbeFatal100", 100},
               {"ProbeFatal110", 110}};
  for (const auto& c : cases) {
    ProbeFolder folder(folder_, c.name);
    EXPECT_EQ(OneErrorBox(c.name, folder.Argument()), Wide(FatalInstallerErrorText(c.code, String(), false, 0))) << c.name;
    EXPECT_EQ(folder.Read(L"a.txt"), "<missing>") << c.name;
  }
}

// A chunk that does not decompress behind two files: those two complete, none from the
// third on.
TEST_F(PayloadRuns, AChunkFaultKeepsTheFilesBeforeIt) {
  ProbeFolder folder(folder_, "ProbeChunkFault");
  EXPECT_EQ(OneErrorBox("ProbeChunkFault", folder.Argument()), Wide(FatalInstallerErrorText(60, String(), false, 0)));
  EXPECT_EQ(folder.Read(L"one.txt"), "one.txtone.txtone.txt");
  EXPECT_EQ(folder.Read(L"two.txt"), "two.txttwo.txttwo.txt");
  EXPECT_EQ(folder.Read(L"three.txt"), "<missing>");
}

// A file larger than the loop holds whole is written as its chunks arrive: a record whose CRC
// is wrong, or a chunk in its middle that fails its check, ends the run with its code, leaves
// no file of its own and keeps the file that was there.
TEST_F(PayloadRuns, AFileInPiecesWithBadDataLeavesNoFileAndKeepsTheOldOne) {
  const struct {
    const char* name;
    int code;
    bool existed;
  } rows[] = {{"ProbePiecesFatal100", 100, false}, {"ProbePiecesFatal100", 100, true},
              {"ProbePiecesChunkFault", 62, false}, {"ProbePiecesChunkFault", 62, true}};
  for (const auto& row : rows) {
    ProbeFolder folder(folder_, row.name);
    if (row.existed) {
      ASSERT_TRUE(folder.Write(L"big.bin", "old bytes"));
    }
    EXPECT_EQ(OneErrorBox(row.name, folder.Argument()), Wide(FatalInstallerErrorText(row.code, String(), false, 0)))
        << row.name;
    EXPECT_EQ(folder.Read(L"big.bin"), row.existed ? "old bytes" : "<missing>") << row.name << " " << row.existed;
    EXPECT_EQ(folder.RemoveTemporaryFiles(), 0) << row.name << " " << row.existed;
  }
}

// Names that would leave the install folder end the run with 70; nothing lands outside it.
TEST_F(PayloadRuns, ANameThatLeavesTheInstallFolderIsFatal70) {
  for (int i = 0; i < 5; ++i) {
    std::string name = "ProbeName" + std::to_string(i);
    ProbeFolder folder(folder_, name.c_str());
    // "a:b" would be a stream of a file "a" in the folder itself.
    const std::wstring escaped[] = {folder_ + L"\\a", L"C:\\a", folder.Path() + L"\\a"};
    EXPECT_EQ(OneErrorBox(name.c_str(), folder.Argument()), Wide(FatalInstallerErrorText(70, String(), false, 0)))
        << name;
    EXPECT_EQ(folder.Read(L"ok.txt"), "ok") << name;
    for (const std::wstring& path : escaped) EXPECT_EQ(FileBytes(path), "<missing>") << name;
  }
}

}  // namespace
