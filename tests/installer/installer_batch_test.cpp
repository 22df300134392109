// Tests of SETUPBAT.BAT's bytes and of batches run through the prefix's real command interpreter.
#include "installer/installer_batch.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

#include "core/platform.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "system/environment.h"
#include "tests/support/scoped_variable.h"
#include "tests/system/test_folder.h"

namespace {

std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

OsVersionInfo Windows(DWORD major, DWORD minor) {
  OsVersionInfo info;
  info.version.dwOSVersionInfoSize = sizeof info.version;
  info.version.dwPlatformId = VER_PLATFORM_WIN32_NT;
  info.version.dwMajorVersion = major;
  info.version.dwMinorVersion = minor;
  info.version.wProductType = VER_NT_WORKSTATION;
  return info;
}

// The SET lines with every value empty but the three a row gives (already as the file
// holds them), in the file's order.
std::string SetLines(const std::string& installDir, const std::string& productName, const std::string& version) {
  const char* const quoted[] = {"InstallDir", "Bits", "UninstallDir", "SharedDir", "InstallerFilepath", "InstallerDir",
                                "InstallerFilename", "InstallerDrive", "SystemDir", "DeviceDir", "MediaDir",
                                "FavoritesDir", "FavoritesAllDir", "FontDir", "DesktopDir", "DesktopAllDir",
                                "DesktopShortcuts", "DocumentDir", "DocumentAllDir", "ProductName", "CompanyName",
                                "ProgramsDir", "ProgramsDir32", "ProgramsDir64", "StartMenuAllDir", "StartMenuChosen",
                                "StartMenuDir", "SMProgramsDir", "SMProgramsAllDir", "StartupDir", "StartupAllDir",
                                "CommonDir", "CommonDir32", "CommonDir64", "Inetpub", "AppDataDir", "AppDataAllDir"};
  const char* const plain[] = {"InstallDrive", "BootDrive", "Version", "OldVersion", "Portable", "Existing",
                               "NetworkInstall", "OldVersionMajor", "OldVersionMinor", "OS", "OSMajor", "OSMinor",
                               "OSName", "OSDescription", "OSServer"};
  std::string lines = "SET Automatic=1\r\n";
  for (const char* name : quoted) {
    std::string value = std::string(name) == "InstallDir" ? installDir : std::string(name) == "ProductName" ? productName : "";
    lines += "SET \"" + std::string(name) + "=" + value + "\"\r\n";
  }
  for (const char* name : plain) lines += "SET " + std::string(name) + "=" + (std::string(name) == "Version" ? version : "") + "\r\n";
  return lines;
}

void FillValues(String (&values)[kBatchVariableCount], const wchar_t* installDir, const wchar_t* productName,
                const wchar_t* version) {
  const BatchVariable* variables = BatchVariables();
  for (int i = 0; i < kBatchVariableCount; ++i) {
    std::wstring name = variables[i].name;
    values[i] = name == L"Automatic" ? L"1" : name == L"InstallDir" ? installDir : name == L"ProductName" ? productName
              : name == L"Version" ? version : L"";
  }
}

TEST(SetupBatch, BytesOfTheFile) {
  const OsVersionInfo win7 = Windows(6, 1);
  const OsVersionInfo vista = Windows(6, 0);
  const std::string ascii = "@chcp 1252 >nul\r\n@echo off\r\n";
  struct Row {
    const wchar_t* installDir;
    const wchar_t* productName;
    const wchar_t* version;
    const char* text;
    bool removePause;
    const OsVersionInfo* windows;
    std::string expected;
  };
  const Row rows[] = {
      {L"C:\\p", L"P", L"1.0", "echo a\r\n", false, &win7, ascii + SetLines("C:\\p", "P", "1.0") + "echo a\r\n"},
      // '%' doubled in every line; & | < > ^ behind a caret only outside quotes.
      {L"C:\\100%\\a&b", L"50% & <more>", L"1.0 & <2>|^ 5%", "x", false, &win7,
       ascii + SetLines("C:\\100%%\\a&b", "50%% & <more>", "1.0 ^& ^<2^>^|^^ 5%%") + "x\r\n"},
      // A quote inside a value: what follows it is outside quotes until the next one.
      {L"C:\\p", L"a \"b & c\" & d", L"\"1&2\"&3", "x", false, &win7,
       ascii + SetLines("C:\\p", "a \"b ^& c\" & d", "\"1&2\"^&3") + "x\r\n"},
      // A line break in a value would start a command of its own.
      {L"C:\\p", L"a\r\ndel x", L"1\n2", "x", false, &win7, ascii + SetLines("C:\\p", "a  del x", "1 2") + "x\r\n"},
      // Only CR LF breaks, and a final one.
      {L"C:\\p", L"P", L"1", "a\nb\rc\n\rd", false, &win7, ascii + SetLines("C:\\p", "P", "1") + "a\r\nb\r\nc\r\nd\r\n"},
      {L"C:\\p", L"P", L"1", "a\r\n  @ PAUSE \r\npause >nul\r\nPause", true, &win7,
       ascii + SetLines("C:\\p", "P", "1") + "a\r\npause >nul\r\n"},
      {L"C:\\p", L"P", L"1", "a\r\npause\r\n", false, &win7, ascii + SetLines("C:\\p", "P", "1") + "a\r\npause\r\n"},
      // The text is code page 1252: its 0xE9 is the same character in the value.
      {L"C:\\p", L"Caf\u00e9", L"1", "echo \xE9", false, &win7,
       "@chcp 65001 >nul\r\n@echo off\r\n" + SetLines("C:\\p", "Caf\xC3\xA9", "1") + "echo \xC3\xA9\r\n"},
      {L"C:\\p", L"Caf\u00e9", L"1", "echo \xE9", false, &vista, ascii + SetLines("C:\\p", "Caf\xE9", "1") + "echo \xE9\r\n"},
      {L"C:\\p", L"\u65e5", L"1", "", false, &vista, ascii + SetLines("C:\\p", "?", "1")},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    String values[kBatchVariableCount];
    FillValues(values, r.installDir, r.productName, r.version);
    String bytes;
    ASSERT_TRUE(BuildSetupBatch(values, String(r.text), r.removePause, *r.windows, bytes)) << "row " << i;
    EXPECT_EQ(Bytes(bytes), r.expected) << "row " << i;
  }
}

// The run state a batch sees, set for one test and cleared afterwards.
class BatchRuns : public ::testing::Test {
protected:
  void SetUp() override {
    AutomaticMode = SilentMode = true;
    ProductFlags = 0;
    InstallDirW = String(folder_.Path().c_str());
  }
  void TearDown() override {
    AutomaticMode = SilentMode = false;
    ProductFlags = 0;
    InstallDirW = String();
    Settings.productName = String();
    Settings.versionW = String();
  }

  TestFolder folder_{L"batch-runs"};
};

// "Name=value" lines as the interpreter's set prints them.
std::map<std::string, std::string> ReadSetOutput(const std::wstring& path) {
  std::map<std::string, std::string> variables;
  std::string text = TestFolder::Read(path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t equals = line.find('=');
    if (equals != std::string::npos) variables[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 2;
  }
  return variables;
}

// Wine's cmd gives back every value the SET lines hold, blanks, '%' and & | < > ^ among
// them, in an install folder whose long path has blanks.
TEST_F(BatchRuns, TheInterpreterSeesTheRunState) {
  // Wine's cmd expands a '%' again that a %Variable% brought into a line (Windows does not),
  // so the folder that the batch names through %InstallDir% holds none.
  std::wstring dir = folder_.Path() + L"\\a long folder name with blanks\\and one & more";
  CreateDirectoryW((folder_.Path() + L"\\a long folder name with blanks").c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  InstallDirW = String(dir.c_str());
  Settings.productName = String(L"Vexamo 100% & <Co> | ^caret");
  Settings.versionW = String(L"1.0 & <2>|^ 50%");
  ASSERT_TRUE(RunInstallerBatch(String("set > \"%InstallDir%\\env.txt\"\r\n"), false, nullptr));
  std::map<std::string, std::string> seen = ReadSetOutput(dir + L"\\env.txt");
  String values[kBatchVariableCount];
  GetBatchVariableValues(values);
  for (int i = 0; i < kBatchVariableCount; ++i) {
    std::string name = Narrow(BatchVariables()[i].name);
    std::string value = Narrow(Wide(values[i]));
    if (value.empty()) {
      EXPECT_EQ(seen.count(name), 0u) << name;
    } else {
      EXPECT_EQ(seen[name], value) << name;
    }
  }
  EXPECT_EQ(seen["InstallDir"], Narrow(dir));
  EXPECT_EQ(seen["ProductName"], "Vexamo 100% & <Co> | ^caret");
  EXPECT_EQ(seen["Version"], "1.0 & <2>|^ 50%");
  EXPECT_FALSE(TestFolder::Exists(dir + L"\\SETUPBAT.BAT"));
}

std::string TrimmedLine(const std::wstring& path) {
  std::string text = TestFolder::Read(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Where the batch lies and where it starts: the install folder for both, or with H 0x40000
// (every user may write the install folder) the temporary folder for the file.
TEST_F(BatchRuns, PlaceOfTheFileAndOfTheStart) {
  const String text("cd > \"%InstallDir%\\cwd.txt\"\r\necho %~f0> \"%InstallDir%\\self.txt\"\r\n");
  std::string temp = Narrow(Wide(GetTempDirectory()));
  const struct {
    uint64_t flags;
    std::string batchFolder;
  } rows[] = {{0, Narrow(folder_.Path())}, {uint64_t{0x40000} << 32, temp}};
  for (const auto& row : rows) {
    ProductFlags = row.flags;
    ASSERT_TRUE(RunInstallerBatch(text, true, nullptr));
    EXPECT_EQ(TrimmedLine(folder_ / L"cwd.txt"), Narrow(folder_.Path())) << row.flags;
    EXPECT_EQ(TrimmedLine(folder_ / L"self.txt"), row.batchFolder + "\\SETUPBAT.BAT") << row.flags;
    EXPECT_FALSE(TestFolder::Exists(std::wstring(row.batchFolder.begin(), row.batchFolder.end()) + L"\\SETUPBAT.BAT"));
  }
}

// An install folder that does not exist yet: the batch lies and starts in the temporary folder.
TEST_F(BatchRuns, WithoutTheInstallFolderTheBatchRunsInTheTemporaryFolder) {
  InstallDirW = String((folder_.Path() + L"\\not yet").c_str());
  std::wstring out = folder_ / L"cwd.txt";
  String text = String::FromManyA("cd > \"", Narrow(out).c_str(), "\"\r\n", nullptr);
  ASSERT_TRUE(RunInstallerBatch(text, true, nullptr));
  std::string temp = Narrow(Wide(GetTempDirectory()));
  EXPECT_EQ(TrimmedLine(out), temp);
}

TEST_F(BatchRuns, BlankTextRunsNothing) {
  ScopedVariable missing(L"COMSPEC", L"C:\\vq-no-such-folder\\cmd.exe");
  EXPECT_TRUE(RunInstallerBatch(String(" \r\n\t\r\n"), false, L"Title"));
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"SETUPBAT.BAT"));
}

TEST_F(BatchRuns, AMissingInterpreterRunsNothing) {
  ScopedVariable missing(L"COMSPEC", L"C:\\vq-no-such-folder\\cmd.exe");
  std::wstring marker = folder_ / L"ran.txt";
  String text = String::FromManyA("echo x > \"", Narrow(marker).c_str(), "\"\r\n", nullptr);
  EXPECT_FALSE(RunInstallerBatch(text, false, L"Title"));
  EXPECT_FALSE(TestFolder::Exists(marker));
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"SETUPBAT.BAT"));
}

}  // namespace
