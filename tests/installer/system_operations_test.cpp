// The installer's system operations: window patterns, the Windows Installer calls and [MSI] lines, fonts, the session number, file stamps, and a program started through the desktop's shell.
#include "installer/desktop_shell.h"
#include "installer/font_registration.h"
#include "installer/msi_products.h"
#include "installer/session_number.h"
#include "installer/window_matcher.h"

#include "core/platform.h"
#include "core/random.h"
#include "system/file_stamp.h"

#include <gtest/gtest.h>

#include <exdisp.h>
#include <objbase.h>

#include <string>

namespace {

// The process id in the name keeps two runs of the test program out of each other's folders. The
// function builds the path and creates nothing, so the test that asks for it creates the folder
// and removes it again.
std::wstring OwnFolder(const wchar_t* tag) {
  return std::wstring(L"C:\\vq-sysops-") + tag + L"-" + std::to_wstring(GetCurrentProcessId());
}

// The rules behind the rows: a pattern without a star must equal the whole text, one with a
// leading star matches when the rest occurs anywhere in it, and an empty pattern is not set. So
// "*pad" is found inside "Notepad2", while the bare star has an empty rest and takes every name.
TEST(WindowMatcher, PatternTable) {
  struct Row {
    const wchar_t* classPattern;
    const wchar_t* titlePattern;
    const wchar_t* className;
    const wchar_t* title;
    bool matches;
  } rows[] = {
      {L"", L"", L"Notepad", L"Untitled", false},          // nothing set matches nothing
      {L"Notepad", L"", L"Notepad", L"anything", true},
      {L"Notepad", L"", L"notepad", L"", false},           // case counts
      {L"Notepad", L"", L"Notepad2", L"", false},          // the word alone is the whole name
      {L"*pad", L"", L"Notepad2", L"", true},
      {L"*pad", L"", L"NotePAD", L"", false},
      {L"*", L"", L"Any", L"", true},
      {L"", L"*Vexamo", L"X", L"Setup of Vexamo 2", true},
      {L"Notepad", L"*Vexamo", L"Notepad", L"Untitled", false},  // every set pattern must match
      {L"*Note", L"Readme - Notepad", L"Notepad", L"Readme - Notepad", true},
  };
  int i = 0;
  for (const Row& row : rows) {
    WindowMatcher matcher{String(row.classPattern), String(row.titlePattern)};
    EXPECT_EQ(matcher.MatchesTexts(String(row.className), String(row.title)), row.matches) << "row " << i;
    i++;
  }
}

// Does with a real window what the table does with texts, so that the reading of class and title
// from the handle is covered too.
TEST(WindowMatcher, ReadsTheWindowsOwnClassAndTitle) {
  WNDCLASSW windowClass = {};
  // Creating a window already sends messages to its procedure, so the class needs one that answers
  // them; the default procedure does.
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VqMatcherTestWindow";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(L"VqMatcherTestWindow", L"Vexamo Updater", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  // "Matcher" lies inside "VqMatcherTestWindow" and the title is equal as a whole; the lower-case
  // "*matcher" below finds nothing.
  EXPECT_TRUE(WindowMatcher(String(L"*Matcher"), String(L"Vexamo Updater")).Matches(window));
  EXPECT_TRUE(WindowMatcher(String(L"VqMatcherTestWindow"), String()).Matches(window));
  EXPECT_FALSE(WindowMatcher(String(L"*matcher"), String()).Matches(window));
  // With neither pattern set, even an existing window does not match; otherwise an empty setting
  // would select every window.
  EXPECT_FALSE(WindowMatcher(String(), String()).Matches(window));
  DestroyWindow(window);
}

// A line is a path and a number with one comma between them, counted outside quotes. Blanks go
// both around the quotes and just inside them: the second row gives the path without its inner
// spaces, and 5. A missing path, a missing number or a third field makes the line fail.
TEST(MsiLines, SplitWithQuotesRespected) {
  struct Row {
    const char* line;
    bool ok;
    const char* path;
    uint32_t option;
  } rows[] = {
      {"\"C:\\Pkg\\a.msi\",2", true, "C:\\Pkg\\a.msi", 2},
      {"  \" C:\\Pkg, Inc\\b.msi \" , 5 ", true, "C:\\Pkg, Inc\\b.msi", 5},  // a comma inside quotes
      {"\"|C:\\\xc3\xa9.msi\",0", true, "|C:\\\xc3\xa9.msi", 0},
      {"\"a.msi\",2,3", false, "", 0},  // three fields outside quotes
      {"\"a.msi\"", false, "", 0},
      {"\"a.msi\",", false, "", 0},
      {"\"a.msi\",x", false, "", 0},
      {",2", false, "", 0},
      {"", false, "", 0},
  };
  int i = 0;
  for (const Row& row : rows) {
    // Start values that no row expects. They show that a refused line still writes both results,
    // an empty path and 0, instead of leaving what the caller had.
    String path("sentinel");
    uint32_t option = 77;
    EXPECT_EQ(SplitMsiLine(String(row.line), path, option), row.ok) << "row " << i;
    // Built from the pointer and the length, so that the whole path is compared as bytes; the two
    // UTF-8 bytes of the accented letter must come through unchanged.
    EXPECT_EQ(std::string(path.TextA(), path.Length()), row.path) << "row " << i;
    EXPECT_EQ(option, row.option) << "row " << i;
    i++;
  }
}

// The caller's properties come first and REMOVE=ALL last, with one space between. Null and empty
// both count as no properties and leave no leading space.
TEST(MsiCalls, RemovalCommandLine) {
  EXPECT_EQ(std::wstring(MsiRemovalCommandLine(L"").TextW()), L"REMOVE=ALL");
  EXPECT_EQ(std::wstring(MsiRemovalCommandLine(nullptr).TextW()), L"REMOVE=ALL");
  EXPECT_EQ(std::wstring(MsiRemovalCommandLine(L"REBOOT=R").TextW()), L"REBOOT=R REMOVE=ALL");
}

// Naming a package that does not exist exercises the real library call without installing or
// removing a product.
TEST(MsiCalls, MissingPackageIsTheInstallersError) {
  uint32_t result = CallMsiInstallProduct(L"C:\\vq-no-such-package.msi", L"REBOOT=R", 2, nullptr);
  // Wine answers 2 (file not found), Windows 1619 (the package could not be opened).
  EXPECT_TRUE(result == 2 || result == 1619) << result;
  result = RemoveMsiProduct(L"C:\\vq-no-such-package.msi", L"", 2, nullptr);
  EXPECT_TRUE(result == 2 || result == 1619) << result;
}

// Run alone with msi.dll disabled (WINEDLLOVERRIDES=msi=d): nothing to bind, nothing called.
TEST(MsiWithoutLibrary, NotImplemented) {
  // The case is only meaningful in a process where the library is not loaded. The assertion ends
  // the test here in a normal run, before either call is made.
  ASSERT_EQ(GetModuleHandleW(L"msi.dll"), nullptr);
  // 120 is the system's ERROR_CALL_NOT_IMPLEMENTED, so a caller gets an ordinary error code when
  // there is no library to call.
  EXPECT_EQ(CallMsiInstallProduct(L"C:\\any.msi", L"", 2, nullptr), 120u);
  EXPECT_EQ(RemoveMsiProduct(L"C:\\any.msi", L"", 2, nullptr), 120u);
}

// The font travels as raw data (type 10, RT_RCDATA) in the test program itself, so the test does
// not depend on a font file being installed. An absent resource gives an empty string.
std::string FixtureFont() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10));
  if (found == nullptr) return "";
  return std::string(static_cast<const char*>(LockResource(LoadResource(nullptr, found))), SizeofResource(nullptr, found));
}

// Replaces a file that is already there. A short write counts as failure, as does a file that
// cannot be opened.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

const wchar_t kFontsKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

std::wstring FontsValue(const wchar_t* name) {
  // The marker stays in the buffer when the value cannot be read, so an absent value can be told
  // from one that is there but empty.
  wchar_t value[MAX_PATH] = L"<absent>";
  // The size goes in as bytes, not characters, as the registry call expects.
  DWORD size = sizeof value;
  RegGetValueW(HKEY_LOCAL_MACHINE, kFontsKey, name, RRF_RT_REG_SZ, nullptr, value, &size);
  return value;
}

// Loading the font and registering it are separate steps, and each is undone by its own call. The
// registry value holds the bare file name, while loading takes the full path.
TEST(Fonts, AddRegisterRemoveUnregister) {
  std::wstring folder = OwnFolder(L"fonts");
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring font = folder + L"\\DejaVuSans.ttf";
  ASSERT_TRUE(WriteFileBytes(font, FixtureFont()));
  const wchar_t* name = L"Vexamo Test Sans (TrueType)";
  EXPECT_TRUE(AddFontResourceChecked(font.c_str()));
  EXPECT_TRUE(RegisterFontFile(name, L"DejaVuSans.ttf"));
  EXPECT_EQ(FontsValue(name), L"DejaVuSans.ttf");
  RemoveFontResourceChecked(font.c_str());  // Wine answers 0 even when it removed the font
  EXPECT_TRUE(UnregisterFontFile(name));
  EXPECT_EQ(FontsValue(name), L"<absent>");
  EXPECT_TRUE(UnregisterFontFile(name)) << "a value that is not there counts as removed";
  EXPECT_FALSE(AddFontResourceChecked((folder + L"\\absent.ttf").c_str()));
  // The file goes after the font was taken out of the session, and before its folder, since
  // RemoveDirectoryW removes only an empty one.
  DeleteFileW(font.c_str());
  RemoveDirectoryW(folder.c_str());
}

// The tick count used inside Random63 cannot be seen, so it is bracketed: one reading before the
// call and one after. Each tick between them is tried as an addition to the seed, and one of them
// must reproduce the number drawn.
TEST(SessionNumber, ReseedsWithTheTickCountAndClearsTheTopBit) {
  for (uint64_t seed : {0x8000000000000001ull, 0xFFFFFFFFFFFFFFF0ull, 12345ull}) {
    SetRandomSeed(seed);
    DWORD before = GetTickCount();
    uint64_t drawn = Random63();
    DWORD after = GetTickCount();
    bool found = false;
    // Ending on inequality keeps the loop right when the tick count wraps: from 0xFFFFFFFF to 0 it
    // tries both values and stops at 1, where a "less or equal" test would not run at all.
    for (DWORD tick = before; tick != after + 1 && !found; tick++) {
      // The sum may wrap as well: 0xFFFFFFFFFFFFFFF0 plus a tick of 0x20 gives the seed 0x10.
      SetRandomSeed(seed + tick);
      // The generator gives 64 bits; the mask drops the top one, as the drawn number has it
      // cleared.
      found = (RandomNext64() & 0x7FFFFFFFFFFFFFFFull) == drawn;
    }
    EXPECT_TRUE(found) << seed;
    EXPECT_EQ(drawn >> 63, 0u);
    EXPECT_NE(drawn, 0u);
  }
  // Two draws in a row usually fall into the same tick, and must differ even then.
  EXPECT_NE(Random63(), Random63());
}

// A month of 0 or an hour of -1 is enough by itself to make the stamp unset. Hour 0 is midnight
// and a real time, so the row with month 5 and hour 0 is set.
TEST(FileStamps, UnsetWithoutDateOrTime) {
  struct Row {
    int month;
    int hour;
    bool unset;
  } rows[] = {{0, 12, true}, {5, -1, true}, {0, -1, true}, {5, 0, false}, {12, 23, false}};
  for (const Row& row : rows) {
    FileStamp stamp;
    stamp.year = 2024;
    stamp.month = row.month;
    stamp.day = 1;
    stamp.hour = row.hour;
    EXPECT_EQ(FileStamp::IsUnset(stamp), row.unset) << row.month << " " << row.hour;
  }
}

// The desktop's shell windows object lives in Wine's desktop process, which a session starts
// with its first window and ends once no program uses the desktop; only the first desktop
// process of a wineserver session offers the object (a later one, started after the first
// ended while the suite runs on, does not). A test process makes a window and waits, bounded,
// for the object: true when it can be made.
bool DesktopOffersShellWindows(HWND& window) {
  // The window goes back to the caller on success and on failure alike and must stay open while
  // the desktop is needed; the caller destroys it. STATIC is a system class, so nothing has to be
  // registered.
  window = CreateWindowExW(0, L"STATIC", L"desktop user", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // Fifty tries 100 ms apart, so about five seconds of waiting besides the time the calls take.
  for (int i = 0; i < 50; ++i) {
    IUnknown* windows = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&windows)))) {
      // The object was made only to see that it can be; the program start under test gets its own.
      windows->Release();
      return true;
    }
    Sleep(100);
  }
  return false;
}

TEST(DesktopShell, StartsAProgramThroughTheDesktopsShell) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  HWND window = nullptr;
  // The skip leaves the test function at once, so the window and COM are cleaned up here and not
  // at the end.
  if (!DesktopOffersShellWindows(window)) {
    DestroyWindow(window);
    CoUninitialize();
    GTEST_SKIP() << "this wineserver session's desktop offers no shell windows object";
  }
  std::wstring folder = OwnFolder(L"shell");
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring marker = folder + L"\\started.txt";
  std::wstring arguments = L"/c echo started> \"" + marker + L"\"";
  // The shell starts the program and no process handle comes back, so the marker file written by
  // the command is the only sign that it ran.
  HRESULT result = ShellExecuteAsDesktopUser(L"cmd.exe", arguments.c_str(), folder.c_str(), nullptr, SW_HIDE);
  EXPECT_EQ(result, S_OK);
  bool started = false;
  // Up to 300 waits of 100 ms, thirty seconds, ending as soon as the file is there.
  for (int i = 0; i < 300 && !started; i++) {
    started = GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!started) Sleep(100);
  }
  EXPECT_TRUE(started) << "the marker file appears";
  // The redirection creates the file before the text is written, and the command has this folder
  // as its working folder. The pause gives it time to end, as an open file or a folder in use
  // would not be removed.
  Sleep(200);
  DeleteFileW(marker.c_str());
  RemoveDirectoryW(folder.c_str());
  DestroyWindow(window);
  CoUninitialize();
}

TEST(DesktopShell, UnknownInterfaceOfTheViewIsRefused) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const IID unknown = {0x6A1E5C3B, 0x2F4D, 0x4E8A, {0x9B, 0x71, 0x0C, 0x2D, 0x3E, 0x4F, 0x5A, 0x6F}};
  // A non-null start value, so that the null below proves that the function cleared the pointer
  // when it failed.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_TRUE(FAILED(GetDesktopShellView(unknown, &out)));
  EXPECT_EQ(out, nullptr);
  CoUninitialize();
}

}  // namespace
