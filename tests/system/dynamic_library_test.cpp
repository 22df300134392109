// Tests of run-time libraries, entry tables, the kernel32 lookups, module handles and resources.
#include "system/dynamic_library.h"

#include <cstring>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "system/kernel32_functions.h"
#include "tests/support/child_process.h"

namespace {

// Export names of kernel32 that every Windows and Wine has, and one that none has.
constexpr const char kPresent[] = "GetTickCount";
constexpr const char kAlsoPresent[] = "GetCurrentProcessId";
constexpr const char kMissing[] = "NoSuchExportVq";
constexpr const char kMissingLibrary[] = "vq-no-such-library.dll";
// A system library that the test program does not load by itself, and one of its exports.
constexpr const char kSystemLibrary[] = "version.dll";
constexpr const char kSystemExport[] = "GetFileVersionInfoSizeA";

// Differs from null, so a slot that was set to null can be told from one that was not touched. It
// is compared and never called.
void* const kUnbound = reinterpret_cast<void*>(0x5a5a5a5a);

// Asks GetProcAddress directly, so the expected address does not come from the code under test.
void* ExportOf(const char* name) { return reinterpret_cast<void*>(GetProcAddress(GetKernel32Handle(), name)); }

TEST(ProcTable, ResolveTable) {
  enum Module { Kernel32, NoModule };
  struct RowSpec {
    const char* name;  // null: the row ends the table
    bool optional;
  };
  struct Case {
    Module module;
    RowSpec rows[3];
    bool result;
  };
  // The return value and the binding are separate. In the third case the required kMissing makes
  // the result false, yet kPresent and kAlsoPresent after it are still bound. Without a module no
  // row can be found, so the result depends on whether a required row is present.
  const Case cases[] = {
      {Kernel32, {{nullptr, false}, {kPresent, false}}, true},                           // first row ends it
      {Kernel32, {{kPresent, false}, {kMissing, true}, {kAlsoPresent, false}}, true},     // optional miss
      {Kernel32, {{kMissing, false}, {kPresent, true}, {kAlsoPresent, false}}, false},    // required miss
      {NoModule, {{kPresent, true}, {kAlsoPresent, true}}, true},
      {NoModule, {{kPresent, true}, {kAlsoPresent, false}}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    void* slots[3] = {kUnbound, kUnbound, kUnbound};
    // One row more than a case can fill, and zeroed, so a table with three used rows still ends in
    // a null name.
    ProcTableRow table[4] = {};
    bool ended = false;
    for (int r = 0; r < 3; ++r) {
      // Once a null name is met, the later rows are left zeroed. In the first case kPresent is
      // therefore not entered, and its slot must stay kUnbound.
      ended = ended || c.rows[r].name == nullptr;
      if (!ended) table[r] = {c.rows[r].name, &slots[r], c.rows[r].optional};
    }
    HMODULE module = c.module == Kernel32 ? GetKernel32Handle() : nullptr;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(ResolveProcTable(module, table), c.result);
    if (!c.result) {
      // ERROR_CALL_NOT_IMPLEMENTED is 120. The last error is checked on failure alone, as an
      // optional miss may also change it.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    }
    for (int r = 0; r < 3; ++r) {
      SCOPED_TRACE(testing::Message() << "row " << r);
      // A row without a slot was not entered in the table, so its variable must be as it was.
      if (table[r].slot == nullptr) {
        EXPECT_EQ(slots[r], kUnbound);
      } else {
        // For kMissing the direct lookup gives null too, so a failed row must have its slot
        // cleared. Without a module every entered row is expected to be null.
        EXPECT_EQ(slots[r], module != nullptr ? ExportOf(c.rows[r].name) : nullptr);
      }
    }
  }
  // A null table counts as an empty one and succeeds.
  EXPECT_TRUE(ResolveProcTable(GetKernel32Handle(), nullptr));
}

TEST(ProcTable, GetProcFromModule) {
  void* out = kUnbound;
  EXPECT_FALSE(GetProcFromModule(GetKernel32Handle(), kPresent, nullptr));
  // A failed lookup writes null to the output instead of leaving the old value, so a caller cannot
  // go on with a stale address.
  EXPECT_FALSE(GetProcFromModule(nullptr, kPresent, &out));
  EXPECT_EQ(out, nullptr);
  out = kUnbound;
  EXPECT_FALSE(GetProcFromModule(GetKernel32Handle(), kMissing, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(GetProcFromModule(GetKernel32Handle(), kPresent, &out));
  EXPECT_EQ(out, ExportOf(kPresent));
}

TEST(DynamicLibraryHolder, LoadKeepAndUnload) {
  DynamicLibrary library;
  // Unload returns false when nothing is held, both before the first load and after a successful
  // unload.
  EXPECT_FALSE(library.Unload());
  ASSERT_TRUE(library.Load(kSystemLibrary, kLoadFromSystemFolder));
  HMODULE held = library.Handle();
  ASSERT_NE(held, nullptr);
  void* proc = nullptr;
  EXPECT_TRUE(library.GetProc(kSystemExport, &proc));
  EXPECT_EQ(proc, reinterpret_cast<void*>(GetProcAddress(held, kSystemExport)));

  // Keeping a held module does not compare names.
  EXPECT_TRUE(library.Load("user32.dll", kLoadKeepHeld));
  EXPECT_EQ(library.Handle(), held);

  EXPECT_TRUE(library.Unload());
  EXPECT_EQ(library.Handle(), nullptr);
  EXPECT_FALSE(library.Unload());
}

TEST(DynamicLibraryHolder, MissingLibraryEmptiesTheHolderWith1157) {
  // The flags change how the loader is called but not how failure looks: the last error is the
  // same in the three rows.
  const uint32_t flagRows[] = {0, kLoadFromSystemFolder, kLoadFromSystemFolder | kLoadAsImageResource};
  for (size_t i = 0; i < std::size(flagRows); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i << " flags " << flagRows[i]);
    DynamicLibrary library;
    // A module is held first to show that a failed Load also gives up the earlier one. Callers
    // cannot count on the old library after a failed replacement.
    ASSERT_TRUE(library.Load(kSystemLibrary, kLoadFromSystemFolder));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(library.Load(kMissingLibrary, flagRows[i]));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_NOT_FOUND));
    EXPECT_EQ(library.Handle(), nullptr);
  }
  DynamicLibrary library;
  SetLastError(0xdeadbeef);
  // A null name fails in the same way as a name that is not found.
  EXPECT_FALSE(library.Load(nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_NOT_FOUND));
  EXPECT_EQ(LoadLibraryWithFlags(nullptr, kLoadFromSystemFolder), nullptr);
}

TEST(DynamicLibraryHolder, SystemFolderPathMustFit) {
  char folder[MAX_PATH];
  UINT used = GetSystemDirectoryA(folder, sizeof(folder));
  ASSERT_GT(used, 0u);
  // The system folder's path normally has no closing backslash, and the separator that has to be
  // added counts toward the length.
  int separator = folder[used - 1] == '\\' ? 0 : 1;
  // Paths of 1,024 bytes or more (without their zero) are not loaded.
  const int pathLengths[] = {1024, 1025, 4000};
  for (size_t i = 0; i < std::size(pathLengths); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i << " length " << pathLengths[i]);
    // Makes the full path exactly as long as the row says. For C:\Windows\system32, which has 19
    // characters, the first row needs 1024 - 19 - 1 = 1004 letters.
    std::string name(static_cast<size_t>(pathLengths[i]) - used - separator, 'v');
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LoadLibraryWithFlags(name.c_str(), kLoadFromSystemFolder), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_NOT_FOUND));
  }
}

// The system folder's libraries ask the loader for the system folder for their own imports
// too, where the system has the search flags; nothing else does.
TEST(DynamicLibraryHolder, SearchFlagsFollowTheSystemFolderFlag) {
  // When the search flags are not known, the system folder flag adds nothing, because older
  // loaders reject flags they do not know. kLoadKeepHeld concerns the holder and is not passed to
  // the loader.
  const struct {
    uint32_t flags;
    bool searchFlagsKnown;
    DWORD exFlags;
  } rows[] = {
      {0, true, 0},
      {kLoadFromSystemFolder, true, LOAD_LIBRARY_SEARCH_SYSTEM32},
      {kLoadFromSystemFolder, false, 0},
      {kLoadFromSystemFolder | kLoadAsImageResource, true, LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_AS_IMAGE_RESOURCE},
      {kLoadAsImageResource, true, LOAD_LIBRARY_AS_IMAGE_RESOURCE},
      {kLoadKeepHeld, true, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(LoadLibraryExFlags(rows[i].flags, rows[i].searchFlagsKnown), rows[i].exFlags) << "row " << i;
  }
  // Windows 7 and later with its updates, and Wine, have them.
  EXPECT_TRUE(LibrarySearchFlagsKnown());
}

// The program's process searches the system folder only afterwards: a library by its bare
// name is found there, and one that lies only in the current folder is not found at all.
TEST(DynamicLibraryHolder, RestrictedSearchSkipsTheCurrentFolder) {
  // The restriction holds for the rest of a process's life and would affect the other tests. The
  // parent therefore starts this same case in a child process and judges it by its exit code.
  // Everything below this block runs in the child.
  if (!InChildCase()) {
    ChildOutcome outcome = RunCaseInChild();
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exitCode, 0u);
    return;
  }
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps the folders of test runs at the same time apart.
  std::wstring folder = std::wstring(temp) + L"vq-search-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring copy = folder + L"\\vq-current-only.dll";
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  // The copy is a real library, so a null handle later means that the search passed it by and not
  // that the file is unusable. Whether the copy worked is part of the exit code.
  bool copied = CopyFileW((std::wstring(system) + L"\\version.dll").c_str(), copy.c_str(), FALSE) != FALSE;
  SetCurrentDirectoryW(folder.c_str());
  // Has to come before both loads, and after the current folder is set, so that the folder would
  // otherwise be a candidate.
  bool restricted = RestrictLibrarySearchToSystemFolder();
  HMODULE fromCurrent = LoadLibraryW(L"vq-current-only.dll");
  // The counterpart: a bare name must still be found in the system folder, or a search that finds
  // nothing would pass too.
  HMODULE fromSystem = LoadLibraryW(L"msimg32.dll");
  // A loaded library's file cannot be deleted, and a process's current folder cannot be removed,
  // so both are let go before the cleanup.
  if (fromCurrent != nullptr) FreeLibrary(fromCurrent);
  SetCurrentDirectoryW(temp);
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
  // Packs the four conditions into the exit code and ends the child here, without returning to
  // GoogleTest.
  ExitProcess(copied && restricted && fromCurrent == nullptr && fromSystem != nullptr ? 0 : 1);
}

TEST(DynamicLibraryHolder, ImageResourceLoadReadsResourcesOnly) {
  DynamicLibrary library;
  ASSERT_TRUE(library.Load(kSystemLibrary, kLoadFromSystemFolder | kLoadAsImageResource));
  DWORD size = 0;
  // The resource with id 1 of type 16, which is RT_VERSION.
  EXPECT_NE(LoadResourceData(library.Handle(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16), &size), nullptr);
  EXPECT_GT(size, 0u);
  void* proc = kUnbound;
  // A module mapped for its resources gives no export addresses, so the lookup fails and clears
  // the output. The same export is found after an ordinary load of this library.
  EXPECT_FALSE(library.GetProc(kSystemExport, &proc));
  EXPECT_EQ(proc, nullptr);
  EXPECT_TRUE(library.Unload());
}

// Supplies the name that GetProcLazy loads on first use. The pointer is kept without copying the
// text, so the text must outlive the object, as the constants used here do.
class NamedLibrary : public DynamicLibrary {
public:
  explicit NamedLibrary(const char* name) : DynamicLibrary(kLoadFromSystemFolder), name_(name) {}
  const char* LibraryName() const override { return name_; }

private:
  const char* name_;
};

TEST(DynamicLibraryHolder, GetProcLazyLoadsOnFirstUseOnly) {
  NamedLibrary library(kSystemLibrary);
  // Any non-null value counts as already bound, even this one. It is returned as it stands and not
  // checked against the library.
  void* cached = kUnbound;
  EXPECT_TRUE(library.GetProcLazy(kSystemExport, &cached));
  EXPECT_EQ(library.Handle(), nullptr);  // a filled slot loads nothing
  EXPECT_EQ(cached, kUnbound);

  void* slot = nullptr;
  EXPECT_TRUE(library.GetProcLazy(kSystemExport, &slot));
  ASSERT_NE(library.Handle(), nullptr);
  EXPECT_EQ(slot, reinterpret_cast<void*>(GetProcAddress(library.Handle(), kSystemExport)));
  void* missing = nullptr;
  // The library is already held here, so what fails is the export alone, and the slot stays empty.
  EXPECT_FALSE(library.GetProcLazy(kMissing, &missing));
  EXPECT_EQ(missing, nullptr);
  EXPECT_TRUE(library.Unload());

  NamedLibrary absent(kMissingLibrary);
  SetLastError(0xdeadbeef);
  // The slot is still null from the lookup before, so this call really has to try the load.
  EXPECT_FALSE(absent.GetProcLazy(kSystemExport, &missing));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_NOT_FOUND));
  EXPECT_EQ(missing, nullptr);

  // The base class has no name to offer, so the lazy lookup has nothing to load and fails.
  DynamicLibrary unnamed;
  EXPECT_EQ(unnamed.LibraryName(), nullptr);
  EXPECT_FALSE(unnamed.GetProcLazy(kSystemExport, &missing));
  EXPECT_EQ(ReturnZero(), 0);
}

TEST(DynamicLibraryHolder, ResolveTableUsesTheHeldModule) {
  void* bound = kUnbound;
  const ProcTableRow table[] = {{kSystemExport, &bound, false}, {nullptr, nullptr, false}};
  DynamicLibrary library;
  // With no module held, the required row fails and its slot is cleared from kUnbound to null. The
  // same table then works after the load, as it holds just names and slot addresses.
  EXPECT_FALSE(library.ResolveTable(table));
  EXPECT_EQ(bound, nullptr);
  ASSERT_TRUE(library.Load(kSystemLibrary, kLoadFromSystemFolder));
  EXPECT_TRUE(library.ResolveTable(table));
  EXPECT_EQ(bound, reinterpret_cast<void*>(GetProcAddress(library.Handle(), kSystemExport)));
  EXPECT_TRUE(library.Unload());
}

TEST(ModuleHandles, HandlesAndPath) {
  EXPECT_EQ(GetExeModuleHandle(), GetModuleHandleA(nullptr));
  EXPECT_NE(GetKernel32Handle(), nullptr);
  // Module names are compared without regard to case.
  EXPECT_EQ(GetKernel32Handle(), GetModuleHandleByName("KERNEL32.DLL"));
  EXPECT_EQ(GetUser32Handle(), GetModuleHandleA("user32.dll"));
  EXPECT_EQ(GetModuleHandleByName(kMissingLibrary), nullptr);
  // Null is reported as a failure, as Unload does for an empty holder.
  EXPECT_FALSE(FreeModuleHandle(nullptr));

  wchar_t path[MAX_PATH];
  int n = GetModulePath(GetExeModuleHandle(), path, MAX_PATH);
  ASSERT_GT(n, 0);
  // Built from the returned count, so a count that is too small would cut off the file name
  // searched for next. That name is the test program's own, so the check depends on what the
  // program is called.
  std::wstring text(path, n);
  EXPECT_NE(text.find(L"dynamic_library_test.exe"), std::wstring::npos) << n;
  // A null buffer or a capacity of zero gives 0, the count of characters written.
  EXPECT_EQ(GetModulePath(GetExeModuleHandle(), nullptr, MAX_PATH), 0);
  EXPECT_EQ(GetModulePath(GetExeModuleHandle(), path, 0), 0);
}

TEST(ModuleResources, NumericIdsOnly) {
  HMODULE kernel32 = GetKernel32Handle();
  const char* version = MAKEINTRESOURCEA(16);
  // The id comes before the type, as in FindResource.
  HRSRC resource = FindResourceById(kernel32, MAKEINTRESOURCEA(1), version);
  ASSERT_NE(resource, nullptr);
  DWORD size = 0;
  const void* data = LoadResourceData(kernel32, MAKEINTRESOURCEA(1), version, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, GetResourceSize(kernel32, resource));
  EXPECT_EQ(data, LockResourceData(kernel32, resource));
  // A version resource starts with its length words, then its key.
  ASSERT_GT(size, 6u + sizeof(L"VS_VERSION_INFO"));
  // The three 16-bit words before the key take 6 bytes. The key is 15 characters and a zero, so 32
  // bytes are compared, and the size check above asks for more than 38.
  EXPECT_EQ(std::memcmp(static_cast<const char*>(data) + 6, L"VS_VERSION_INFO", sizeof(L"VS_VERSION_INFO")), 0);
  EXPECT_NE(LoadResourceData(kernel32, MAKEINTRESOURCEA(1), version, nullptr), nullptr);

  // A name text is never looked up, whatever resources the module has.
  EXPECT_EQ(FindResourceById(kernel32, "VS_VERSION_INFO", version), nullptr);
  // FindResource would read #1 as the number 1, a resource just shown to exist. It is refused here
  // because it is passed as text.
  EXPECT_EQ(LoadResourceData(kernel32, "#1", version, &size), nullptr);
  EXPECT_EQ(FindResourceById(kernel32, MAKEINTRESOURCEA(0x7FFF), version), nullptr);
  EXPECT_EQ(LockResourceData(kernel32, nullptr), nullptr);
}

TEST(Kernel32Functions, EveryRowIsFoundByItsName) {
  struct Row {
    Kernel32Function function;
    const char* name;
  };
  const Row rows[] = {
      {Kernel32Function::GetTimeZoneInformationForYear, "GetTimeZoneInformationForYear"},
      {Kernel32Function::GetProductInfo, "GetProductInfo"},
      {Kernel32Function::GetNativeSystemInfo, "GetNativeSystemInfo"},
      {Kernel32Function::GetProcessTimes, "GetProcessTimes"},
      {Kernel32Function::Wow64DisableWow64FsRedirection, "Wow64DisableWow64FsRedirection"},
      {Kernel32Function::Wow64RevertWow64FsRedirection, "Wow64RevertWow64FsRedirection"},
      {Kernel32Function::TryEnterCriticalSection, "TryEnterCriticalSection"},
      {Kernel32Function::BeginUpdateResourceW, "BeginUpdateResourceW"},
      {Kernel32Function::UpdateResourceA, "UpdateResourceA"},
      {Kernel32Function::EndUpdateResourceA, "EndUpdateResourceA"},
      {Kernel32Function::MoveFileExW, "MoveFileExW"},
      {Kernel32Function::GetFinalPathNameByHandleW, "GetFinalPathNameByHandleW"},
      {Kernel32Function::GetVolumeInformationW, "GetVolumeInformationW"},
      {Kernel32Function::GetFileInformationByHandleEx, "GetFileInformationByHandleEx"},
      {Kernel32Function::GetDiskFreeSpaceExA, "GetDiskFreeSpaceExA"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i << " " << rows[i].name);
    // The expected address comes from the name in the row, so an enumerator tied to another
    // function's name is noticed.
    void* expected = ExportOf(rows[i].name);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(FindKernel32Function(rows[i].function), expected);
    // Asked a second time because a repeated lookup must give the same address as the first.
    EXPECT_EQ(FindKernel32Function(rows[i].function), expected);
  }
}

TEST(Kernel32Functions, EmptySlotIsNotImplemented) {
  using MoveFileExWFunction = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
  const Kernel32Function rows[] = {Kernel32Function::MoveFileExW, Kernel32Function::GetDiskFreeSpaceExA};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i);
    // Shows that the system has the function, so the null below is due to the hold.
    ASSERT_NE(FindKernel32Function(rows[i]), nullptr);
    // The hold wins over an address that was already found. It stays until it is lifted, so it is
    // released before the next row.
    HoldKernel32FunctionEmpty(rows[i], true);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(FindKernel32Function(rows[i]), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    HoldKernel32FunctionEmpty(rows[i], false);
    EXPECT_NE(FindKernel32Function(rows[i]), nullptr);
  }
  // The typed form gives the same address as the plain export. It also shows that the function is
  // available again after its hold in the loop.
  auto moveFileEx = FindKernel32FunctionAs<MoveFileExWFunction>(Kernel32Function::MoveFileExW);
  EXPECT_EQ(reinterpret_cast<void*>(moveFileEx), ExportOf("MoveFileExW"));
}

}  // namespace

// A system-folder library by name: the export bound once into its slot; a missing library or
// export leaves the slot empty and says "not implemented".
TEST(DynamicLibraryHolder, BoundEntriesComeFromTheSystemFolderOrSay120) {
  using TickFn = DWORD(WINAPI*)();
  SystemLibrary kernel("kernel32.dll");
  void* slot = nullptr;
  // The address is returned and also stored in the slot, which is the caller's and must start as
  // null for the lookup to take place.
  TickFn tick = BoundEntry<TickFn>(kernel, "GetTickCount", &slot);
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(tick), slot);
  // The slot is filled by now, and the answer must be the same function.
  EXPECT_EQ(BoundEntry<TickFn>(kernel, "GetTickCount", &slot), tick);

  void* missingExport = nullptr;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(BoundEntry<TickFn>(kernel, "VqNoSuchExport", &missingExport), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_EQ(missingExport, nullptr);

  SystemLibrary absent("vq-no-such-library.dll");
  void* absentSlot = nullptr;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(BoundEntry<TickFn>(absent, "GetTickCount", &absentSlot), nullptr);
  // A missing library gives 120 here and not the 1157 that DynamicLibrary::Load sets, so a caller
  // of BoundEntry sees one error for both kinds of absence.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_EQ(absent.Handle(), nullptr);
  kernel.Unload();
}
