// Tests of folders and drives: existence, tree creation and removal, protected folders, path comparison, current directory, drive facts.
#include "system/directories.h"

#include "core/platform.h"
#include "system/environment.h"
#include "system/file_find.h"
#include "system/kernel32_functions.h"
#include "system/shell_folders.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
// Cuts each unit down to a char, which is enough for the ASCII names put into failure messages.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// GoogleTest builds a new fixture object for each test, so folder_ is constructed before the test
// body and destroyed after it.
class Directories : public testing::Test {
protected:
  Directories() : folder_(L"dirs") {}
  TestFolder folder_;
};

TEST_F(Directories, CreateTree) {
  std::wstring deep = folder_ / L"one\\two\\three";
  EXPECT_FALSE(DirectoryExistsW(deep.c_str()));
  EXPECT_TRUE(CreateDirectoryTreeW(deep.c_str()));
  EXPECT_TRUE(DirectoryExistsW(deep.c_str()));
  EXPECT_TRUE(CreateDirectoryTreeW(deep.c_str()));  // already there
  // The last component is taken as a file name: the folder four is made, and file.txt is not.
  EXPECT_TRUE(CreateFolderOfFileW((folder_ / L"four\\file.txt").c_str()));
  EXPECT_TRUE(DirectoryExistsW((folder_ / L"four").c_str()));
  EXPECT_FALSE(DirectoryExistsW((folder_ / L"four\\file.txt").c_str()));
  // Relies on the machine having no drive Q:, so there is no root to build the tree on.
  EXPECT_FALSE(CreateDirectoryTreeW(L"Q:\\vq-none\\a\\b"));
  SetLastError(0);
  EXPECT_FALSE(CreateDirectoryTreeW(L"  "));
  // 267 is ERROR_DIRECTORY. The last error was zeroed first, so the code must come from this call.
  EXPECT_EQ(GetLastError(), 267u);
  EXPECT_FALSE(DirectoryExistsW(L""));
  EXPECT_TRUE(DirectoryExistsW(L"C:\\"));
}

TEST_F(Directories, RemoveEmptyDirectory) {
  // The text abc is no drive root, yet it is refused like the two roots with 161,
  // ERROR_BAD_PATHNAME. What the three rows share is a length of at most three characters.
  for (const wchar_t* shortPath : {L"C:\\", L"abc", L"C:"}) {
    SetLastError(0);
    EXPECT_FALSE(RemoveEmptyDirectoryW(shortPath, 0)) << Narrow(shortPath);
    EXPECT_EQ(GetLastError(), 161u) << Narrow(shortPath);
  }
  std::wstring onlyIni = folder_ / L"only";
  ASSERT_TRUE(CreateDirectoryW(onlyIni.c_str(), nullptr));
  ASSERT_TRUE(TestFolder::Write(onlyIni + L"\\desktop.ini", "[.ShellClassInfo]"));
  ASSERT_TRUE(TestFolder::Write(onlyIni + L"\\Thumbs.db", "t"));
  // With kRemoveKeepShellFiles, desktop.ini and Thumbs.db count as content and the folder stays.
  // Without the flag, the second call takes both files away together with the folder, and it
  // accepts a trailing backslash.
  EXPECT_FALSE(RemoveEmptyDirectoryW(onlyIni.c_str(), kRemoveKeepShellFiles));
  EXPECT_TRUE(TestFolder::Exists(onlyIni + L"\\desktop.ini"));
  EXPECT_TRUE(RemoveEmptyDirectoryW((onlyIni + L"\\").c_str(), 0));
  EXPECT_FALSE(TestFolder::Exists(onlyIni));
  // A folder that stays keeps its localised name.
  std::wstring shared = folder_ / L"shared";
  ASSERT_TRUE(CreateDirectoryW(shared.c_str(), nullptr));
  ASSERT_TRUE(TestFolder::Write(shared + L"\\desktop.ini", "[.ShellClassInfo]"));
  // This file is what blocks the removal, as desktop.ini alone would not.
  ASSERT_TRUE(TestFolder::Write(shared + L"\\other.lnk", "l"));
  SetLastError(0);
  EXPECT_FALSE(RemoveEmptyDirectoryW(shared.c_str(), 0));
  // 145 is ERROR_DIR_NOT_EMPTY. The check after it matters as much: a removal that fails must
  // still leave desktop.ini in place.
  EXPECT_EQ(GetLastError(), 145u);
  EXPECT_TRUE(TestFolder::Exists(shared + L"\\desktop.ini"));
  SetLastError(0);
  EXPECT_FALSE(RemoveEmptyDirectoryW((folder_ / L"missing").c_str(), 0));
  // 3 is ERROR_PATH_NOT_FOUND. Here a missing folder is a failure, whereas DeleteDirectoryTreeW
  // counts it as success.
  EXPECT_EQ(GetLastError(), 3u);
}

// One file that cannot be deleted must not stop the rest of the tree from going, and its error
// must still be the one reported at the end.
TEST_F(Directories, DeleteTreeWithALockedFile) {
  std::wstring root = folder_ / L"tree";
  ASSERT_TRUE(CreateDirectoryTreeW((root + L"\\a\\inner").c_str()));
  ASSERT_TRUE(CreateDirectoryTreeW((root + L"\\b\\empty").c_str()));
  ASSERT_TRUE(TestFolder::Write(root + L"\\a\\locked.txt", "l"));
  ASSERT_TRUE(TestFolder::Write(root + L"\\a\\inner\\x.txt", "x"));
  ASSERT_TRUE(TestFolder::Write(root + L"\\b\\y.txt", "y"));
  ASSERT_TRUE(TestFolder::Write(root + L"\\z.txt", "z"));
  // DeleteFile refuses read-only files, so z.txt can go only if the attribute is cleared first.
  ASSERT_TRUE(SetFileAttributesW((root + L"\\z.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  // A share mode of 0 keeps others from opening or deleting the file until the handle is closed.
  HANDLE held = CreateFileW((root + L"\\a\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_FALSE(DeleteDirectoryTreeW(root.c_str(), 0));
  // 32 is ERROR_SHARING_VIOLATION from locked.txt. The deletions that succeed after it must not
  // replace it.
  EXPECT_EQ(GetLastError(), 32u);
  CloseHandle(held);
  EXPECT_TRUE(TestFolder::Exists(root + L"\\a\\locked.txt"));
  // These lie beside the locked file or in other branches. The folders a and tree must stay, as
  // they still hold locked.txt.
  for (const wchar_t* gone : {L"\\a\\inner", L"\\b", L"\\z.txt"}) {
    EXPECT_FALSE(TestFolder::Exists(root + gone)) << Narrow(gone);
  }
  // With the handle closed, a second call finishes what the first one left.
  EXPECT_TRUE(DeleteDirectoryTreeW(root.c_str(), 0));
  EXPECT_FALSE(TestFolder::Exists(root));
}

TEST_F(Directories, DeleteTreeRefusals) {
  String windows = GetWindowsDirectoryPathW();
  struct Row {
    std::wstring path;
    bool result;
    DWORD error;
  };
  // 5 is ERROR_ACCESS_DENIED for protected folders and drive roots, with or without the trailing
  // backslash. 161 is ERROR_BAD_PATHNAME for malformed or too short paths. A missing folder gives
  // true, since nothing is left to delete, but the last error is still 3.
  const Row rows[] = {
      {Wide(windows), false, 5},
      {Wide(windows) + L"\\", false, 5},
      {L"C:\\", false, 5},
      {L"c:", false, 5},
      {folder_ / L"missing", true, 3},
      {folder_ / L"bad.", false, 161},
      {folder_ / L"a|b", false, 161},
      {L"x", false, 161},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SetLastError(0);
    // The first four rows name real folders, so the refusal has to come before the first deletion.
    EXPECT_EQ(DeleteDirectoryTreeW(rows[i].path.c_str(), 0), rows[i].result) << "row " << i;
    EXPECT_EQ(GetLastError(), rows[i].error) << "row " << i;
  }
  EXPECT_TRUE(DirectoryExistsW(windows.TextW()));
}

// The shell's folders as a test sets them; other folders as the shell gives them.
struct ShellFolderOverride {
  int id;
  std::wstring path;
};
// The replacement function has the shell's fixed signature with no room for a context argument, so
// its rows and the real function are kept at namespace scope.
std::vector<ShellFolderOverride> shellOverrides;
// Must be set before the override is installed, because ids without a row are passed on to it.
ShellEntryPoints::SHGetSpecialFolderPathWFn realSpecialFolderPath = nullptr;

BOOL WINAPI OverriddenSpecialFolderPath(HWND window, wchar_t* buffer, int id, BOOL create) {
  for (const ShellFolderOverride& row : shellOverrides) {
    if (row.id == id) {
      // Copies at most MAX_PATH - 1 characters and a zero, so the caller's buffer must hold
      // MAX_PATH units. The create argument is not used for overridden rows, and the test makes
      // the folders itself.
      lstrcpynW(buffer, row.path.c_str(), MAX_PATH);
      return TRUE;
    }
  }
  return realSpecialFolderPath(window, buffer, id, create);
}

// The system's own folders, found through the shell, are refused with everything in them
// kept. The shell points them into the test's folder, so a refusal that is missing
// deletes nothing of the prefix; only once those hold are the real folders tried.
TEST_F(Directories, DeleteTreeRefusesTheSystemsFolders) {
  // A copy of the whole entry table, put back once the redirected part is done.
  ShellEntryPoints saved = GetShellEntryPoints();
  realSpecialFolderPath =
      reinterpret_cast<ShellEntryPoints::SHGetSpecialFolderPathWFn>(GetShellEntryPoints().shGetSpecialFolderPathW);
  ASSERT_NE(realSpecialFolderPath, nullptr);
  // The profile is set one level down, at profiles\me, so that the loop can test the folder above
  // it.
  shellOverrides = {{CSIDL_SYSTEMX86, folder_ / L"sysx86"},
                    {CSIDL_PROGRAM_FILES, folder_ / L"pf"},
                    {CSIDL_PROGRAM_FILES_COMMON, folder_ / L"cf"},
                    {CSIDL_PROFILE, folder_ / L"profiles\\me"}};
  // GetShellEntryPoints returns a reference, so this changes the table that the code under test
  // uses.
  GetShellEntryPoints().shGetSpecialFolderPathW = reinterpret_cast<void*>(&OverriddenSpecialFolderPath);
  bool allRefused = true;
  // The folder profiles has no row of its own and is refused because it contains the profile. In
  // contrast, pf\inner lies below a protected folder and may be deleted: protection covers the
  // folder itself and those above it, not ordinary folders inside.
  for (const wchar_t* name : {L"sysx86", L"pf", L"cf", L"profiles", L"pf\\inner"}) {
    std::wstring kept = folder_ / name + L"\\kept.txt";
    ASSERT_TRUE(CreateFolderOfFileW(kept.c_str()) && TestFolder::Write(kept, "x"));
    // The one name of the five whose deletion must succeed, which shows that the refusals are not
    // blanket ones.
    bool protectedFolder = std::wstring(name) != L"pf\\inner";
    SetLastError(0);
    bool deleted = DeleteDirectoryTreeW((folder_ / name).c_str(), 0);
    EXPECT_EQ(deleted, !protectedFolder) << Narrow(name);
    EXPECT_EQ(TestFolder::Exists(kept), protectedFolder) << Narrow(name);
    if (protectedFolder) {
      EXPECT_EQ(GetLastError(), 5u) << Narrow(name);
      // EXPECT failures do not stop the test, so the outcome is gathered here for the ASSERT that
      // guards the real folders.
      allRefused = allRefused && !deleted && TestFolder::Exists(kept);
    }
  }
  // The real shell answers again from here on, so the folders below are the machine's own.
  GetShellEntryPoints() = saved;
  shellOverrides.clear();
  ASSERT_TRUE(allRefused);
  String windows = GetWindowsDirectoryPathW();
  for (const String& folder : {windows, GetProgramFilesDir(kBitness32), GetProgramFilesDir(kBitness64),
                               String(L"C:\\Program Files"), String(L"C:\\")}) {
    // A missing folder would make DeleteDirectoryTreeW return true with error 3, so existence is
    // settled before a refusal is expected.
    ASSERT_TRUE(DirectoryExistsW(folder.TextW())) << Narrow(Wide(folder));
    SetLastError(0);
    EXPECT_FALSE(DeleteDirectoryTreeW(folder.TextW(), 0)) << Narrow(Wide(folder));
    EXPECT_EQ(GetLastError(), 5u) << Narrow(Wide(folder));
  }
  EXPECT_TRUE(DirectoryExistsW(windows.TextW()));
}

TEST(PathComponents, RemoveLastPathComponent) {
  struct Row {
    const wchar_t* path;
    bool result;
    const wchar_t* after;
  };
  const Row rows[] = {
      {L"C:\\a\\b", true, L"C:\\a"},
      {L"C:\\a\\b\\", true, L"C:\\a"},
      {L"C:\\a", true, L"C:\\"},
      {L"C:\\", true, L"C:\\"},
      {L"\\\\server\\share\\x", true, L"\\\\server\\share"},
      {L"\\\\server\\share", true, L"\\\\server"},
      {L"\\\\server", false, L"\\\\server"},
      {L"\\a\\b", true, L"\\a"},
      {L"\\a", true, L"\\"},
      {L"rel\\name", true, L"rel"},
      {L"name", false, L"name"},
      {L"C:a\\b", true, L"C:a"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String path(rows[i].path);
    EXPECT_EQ(RemoveLastPathComponentW(path), rows[i].result) << "row " << i;
    EXPECT_EQ(Wide(path), rows[i].after) << "row " << i;
  }
}

TEST_F(Directories, FindExistingAncestor) {
  struct Row {
    std::wstring path;
    bool result;
    std::wstring after;
  };
  // The result tells whether the path was changed, not whether an ancestor was found. An existing
  // folder gives false, and a\b\c climbs three levels to the test folder. With no drive Q: the
  // climb ends in an empty path and true. The name with a bar also ends empty, although the folder
  // above it exists.
  const Row rows[] = {
      {folder_.Path(), false, folder_.Path()},
      {folder_ / L"a\\b\\c", true, folder_.Path()},
      {L"C:\\", false, L"C:\\"},
      {L"Q:\\vq-none\\x", true, L""},
      {L"relative\\x", false, L"relative\\x"},
      {folder_ / L"a|b\\c", true, L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String path(rows[i].path.c_str());
    EXPECT_EQ(FindExistingAncestorW(path), rows[i].result) << "row " << i;
    EXPECT_EQ(Wide(path), rows[i].after) << "row " << i;
  }
}

TEST(PathComparisons, ValidFolderRootsSameAndInside) {
  struct FolderRow {
    const wchar_t* path;
    bool valid;
  };
  const FolderRow folders[] = {
      {L"C:\\a", true}, {L"C:\\a\\", true}, {L"C:\\a.", false}, {L"C:\\a.\\", false}, {L"C:\\a \\", false},
      {L"", false},     {L"C:\\a*", false}, {L"C:\\", true},
  };
  for (size_t i = 0; i < std::size(folders); ++i) {
    EXPECT_EQ(IsValidFolderPathW(folders[i].path), folders[i].valid) << "row " << i;
  }
  EXPECT_TRUE(IsDriveRootW(L"C:\\"));
  EXPECT_TRUE(IsDriveRootW(L"d:"));
  EXPECT_FALSE(IsDriveRootW(L"C:\\a"));
  struct PairRow {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
    bool inside;
  };
  const PairRow pairs[] = {
      {L"C:\\a", L"c:\\A\\", true, true},
      {L" C:\\a\\.\\b ", L"C:\\a\\b", true, true},
      {L"C:\\a", L"C:\\ab\\x", false, false},
      {L"C:\\a", L"C:\\A\\x", false, true},
      {L"C:\\a\\", L"C:\\a\\x", false, true},
      {L"C:\\a\\x", L"C:\\a", false, false},
  };
  for (size_t i = 0; i < std::size(pairs); ++i) {
    EXPECT_EQ(SamePathW(pairs[i].a, pairs[i].b), pairs[i].same) << "row " << i;
    EXPECT_EQ(IsPathInsideW(pairs[i].a, pairs[i].b), pairs[i].inside) << "row " << i;
  }
  EXPECT_TRUE(SamePathA("C:\\x\\", "c:\\X"));
}

TEST_F(Directories, SamePathOfTheShortForm) {
  std::wstring longName = folder_ / L"A Long Folder Name";
  ASSERT_TRUE(CreateDirectoryW(longName.c_str(), nullptr));
  wchar_t shortName[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(longName.c_str(), shortName, MAX_PATH), 0u);
  // Needs a volume that makes short names. If both names were equal, the comparison below would
  // prove nothing.
  ASSERT_NE(std::wstring(shortName), longName);
  EXPECT_TRUE(SamePathW(shortName, longName.c_str()));
}

TEST_F(Directories, CurrentDirectory) {
  // The current directory belongs to the whole process. It is put back at the end because Windows
  // does not remove a folder that is some process's current directory.
  String saved = GetCurrentDirectoryPathW();
  ASSERT_GT(saved.LengthW(), 0);
  // The two names and their separator alone make 60 + 1 + 60 = 121 characters, whatever the length
  // of the test folder's path.
  std::wstring deep = folder_ / (std::wstring(60, L'd') + L"\\" + std::wstring(60, L'e'));
  ASSERT_TRUE(CreateDirectoryTreeW(deep.c_str()));
  EXPECT_TRUE(SetCurrentDirectoryPath(deep.c_str()));
  EXPECT_EQ(Wide(GetCurrentDirectoryPathW()), deep);  // longer than the first 99-unit buffer
  // The two refused calls come while deep is current, and the restore after them uses an absolute
  // path, so it does not depend on where they left the process.
  EXPECT_FALSE(SetCurrentDirectoryPath(L" "));
  EXPECT_FALSE(SetCurrentDirectoryPath((folder_ / L"none").c_str()));
  EXPECT_TRUE(SetCurrentDirectoryPath(saved.TextW()));
  EXPECT_EQ(Wide(GetCurrentDirectoryPathW()), Wide(saved));
}

TEST(Drives, TypesSpaceAndVolume) {
  EXPECT_TRUE(IsDriveLetter('c'));
  EXPECT_FALSE(IsDriveLetter('1'));
  EXPECT_TRUE(DriveExists("C:\\anything"));
  EXPECT_TRUE(DriveExistsW(L'c'));
  EXPECT_FALSE(DriveExists("1:"));
  EXPECT_FALSE(DriveExists(""));
  // Compared for equality, so no other flag may be set. This and the checks below expect C: to be
  // a local fixed disk.
  EXPECT_EQ(GetDriveTypeFlags("C"), kDrivePresent | kDriveFixed);
  EXPECT_EQ(GetDriveTypeFlags("\\\\server"), 0u);
  EXPECT_FALSE(IsRemoteDrive("C"));
  EXPECT_FALSE(IsRemovableDrive("C"));
  EXPECT_EQ(Wide(GetDriveString("c:\\x")), L"c:");
  EXPECT_EQ(GetDriveString("\\x").Length(), 0);
  EXPECT_GT(GetClusterSize("C"), 0);
  EXPECT_EQ(GetClusterSize("?"), -1);
  // -5 is neither a possible size nor the -1 that stands for failure elsewhere in this test, so an
  // output left unwritten is noticed.
  int64_t freeBytes = -5, totalBytes = -5;
  EXPECT_TRUE(GetDiskSpace("C", &freeBytes, &totalBytes));
  EXPECT_GE(freeBytes, 0);
  EXPECT_GE(totalBytes, freeBytes);
  // Either output may be null, and the call still reports whether the drive answered.
  EXPECT_TRUE(GetDiskSpace("C", nullptr, nullptr));
  EXPECT_FALSE(GetDiskSpace("", &freeBytes, nullptr));
  EXPECT_EQ(GetDiskFreeSpace64("#"), -1);
  // Without GetDiskFreeSpaceExA the cluster counts give the answer.
  HoldKernel32FunctionEmpty(Kernel32Function::GetDiskFreeSpaceExA, true);
  int64_t fromClusters = -5;
  EXPECT_TRUE(GetDiskSpace("C", &fromClusters, nullptr));
  // The hold stays in force until it is lifted, so it is undone before the result is checked.
  HoldKernel32FunctionEmpty(Kernel32Function::GetDiskFreeSpaceExA, false);
  EXPECT_GE(fromClusters, 0);

  VolumeInfo info;
  // The default before a query has run.
  EXPECT_EQ(info.maxComponentLength, 100u);
  EXPECT_TRUE(info.Query("C"));
  EXPECT_GT(info.fileSystemW.LengthW(), 0);
  // The name is expected to be plain ASCII, so the narrow and wide forms have the same length.
  EXPECT_EQ(info.fileSystemA.Length(), info.fileSystemW.LengthW());
  EXPECT_FALSE(IsReadOnlyVolume("C"));
  EXPECT_FALSE(info.Query("7"));
  HoldKernel32FunctionEmpty(Kernel32Function::GetVolumeInformationW, true);
  EXPECT_FALSE(info.Query("C"));
  // When the volume cannot be queried, it counts as read-only. The same drive gave false above
  // while the function was available.
  EXPECT_TRUE(IsReadOnlyVolume("C"));
  HoldKernel32FunctionEmpty(Kernel32Function::GetVolumeInformationW, false);
}

}  // namespace
