// Tests of the names a path may hold: the plain-name rule with its device names, relative
// paths of plain names, the names of any path, the full form, containment, and reparse points
// on a path (with links the host makes).
#include "system/file_names.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "system/security.h"
#include "tests/system/test_folder.h"

namespace {

// Runs tables of names and paths through the checks of the file-name functions, from a single name
// to relative paths, arbitrary paths and full forms. The tables are mostly pairs of neighbours,
// one accepted and one refused, which pin down where a rule begins. The name and path-shape tables
// work on text alone, whereas the reparse point tests need real folders. The test with links also
// covers the granting of access, which must refuse a path that crosses one.
std::string Std(const wchar_t* text) {
  std::string out;
  // This text serves as a label in failure messages. Units beyond ASCII become "?", so two
  // different names can print alike.
  for (; *text; ++text) out += *text < 0x80 ? char(*text) : '?';
  return out;
}

// Windows drops dots and spaces at the end of a name, so "a." would open "a". A device name counts
// in any case and with any extension, even with a space before the dot, while "COM10", "LPT0" and
// "nul1" are ordinary names. The superscript digits count as port numbers too.
TEST(PlainNames, WindowsKeepsEachPlainNameAsItIs) {
  const struct {
    const wchar_t* name;
    bool plain;
  } rows[] = {
      {L"a.txt", true},       {L"..a", true},         {L"a..b", true},         {L"Tidewater Notes", true},
      {L"a b", true},         {L"%InstallDir%", true}, {L"nul1", true},        {L"console", true},
      {L"COM10", true},       {L"LPT0", true},        {L"com", true},          {L"\u0416", true},
      {L"", false},           {L".", false},          {L"..", false},          {L"...", false},
      {L". .", false},        {L"a.", false},         {L"a ", false},          {L" a", false},
      {L"a*b", false},        {L"a?", false},         {L"a<b", false},         {L"a>b", false},
      {L"a|b", false},        {L"a\"b", false},       {L"a:b", false},         {L"a\\b", false},
      {L"a/b", false},        {L"a;b", false},        {L"a\tb", false},        {L"a\x1f", false},
      {L"CON", false},        {L"prn", false},        {L"Aux.txt", false},     {L"nul.tar.gz", false},
      {L"NUL .txt", false},   {L"COM1", false},       {L"com9.log", false},    {L"LPT1", false},
      {L"lpt9", false},       {L"COM\u00b9", false},  {L"LPT\u00b3.x", false}, {L"CONIN$", false},
      {L"conout$.txt", false},
  };
  for (const auto& row : rows) {
    // The length is passed separately, so the empty name arrives as a length of 0 and is refused.
    EXPECT_EQ(IsPlainNameW(row.name, int(wcslen(row.name))), row.plain) << Std(row.name);
  }
}

TEST(PlainNames, RelativePathsOfPlainNames) {
  // Each option lifts one rule and leaves the others. A closing separator may be allowed, but
  // "a\\" with two of them still holds an empty name between them, and a slash that separates does
  // not make ".." acceptable.
  const struct {
    const wchar_t* path;
    int options;
    bool plain;
  } rows[] = {
      {L"a\\b.txt", 0, true},
      {L"a\\b.txt", kNamesOneName, false},
      {L"b.txt", kNamesOneName, true},
      {L"", 0, false},
      {L"", kNamesEmptyAllowed, true},
      {L"a\\", 0, false},
      {L"a\\", kNamesClosingSeparator, true},
      {L"a\\\\", kNamesClosingSeparator, false},
      {L"a/b", 0, false},
      {L"a/b", kNamesSlashSeparates, true},
      {L"a/../b", kNamesSlashSeparates, false},
      {L"..\\..\\x", 0, false},
      {L"\\x", 0, false},
      {L"C:\\x", 0, false},
      {L"C:\\x\\..", 0, false},
      {L"C:\\.", 0, false},
      {L"a\\nul.txt", 0, false},
      {L"a.\\b", 0, false},
      {L"a \\b", 0, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsPlainRelativePathW(String(row.path), row.options), row.plain) << Std(row.path) << " " << row.options;
  }
}

TEST(PlainNames, TheNamesOfAnyPath) {
  // With stayBelow a relative path may not climb above its start: "a\..\..\x" goes one down, then
  // two up, and is refused. A path from a root passes even with surplus steps, as "C:\x\..\.."
  // cannot leave the drive. The "\\?\" and "\\.\" prefixes and a second colon are refused without
  // stayBelow as well.
  const struct {
    const wchar_t* path;
    bool stayBelow;
    bool plain;
  } rows[] = {
      {L"C:\\x\\..\\y", true, true},     {L"C:\\x\\..\\..", true, true},   {L"\\\\srv\\share\\x", true, true},
      {L"\\x\\y", true, true},            {L"%SystemDir%\\..\\x", true, true}, {L"a\\..\\b\\", true, true},
      {L"", true, true},                  {L"..\\x", false, true},           {L"..\\x", true, false},
      {L"a\\..\\..\\x", true, false},     {L"C:\\a.\\x", false, false},      {L"C:\\x\\COM1", false, false},
      {L"\\\\?\\C:\\x", false, false},    {L"\\\\.\\C:\\x", false, false},   {L"C:\\a*b", false, false},
      {L"C:\\x\\a \\y", false, false},    {L"C:\\x:stream", false, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(HasPlainNamesW(String(row.path), row.stayBelow), row.plain) << Std(row.path);
  }
}

TEST(FullPaths, DotStepsTrailingDotsAndContainment) {
  const struct {
    // Dot steps are resolved, and dots or spaces at the end of the last name go away. The root
    // keeps its backslash, so "C:\x\.." becomes "C:\" and not "C:".
    const wchar_t* path;
    const wchar_t* full;
  } forms[] = {{L"C:\\x\\..", L"C:\\"}, {L"C:\\.", L"C:\\"}, {L"C:\\a\\.\\b", L"C:\\a\\b"}, {L"C:\\a\\b.", L"C:\\a\\b"},
               {L"C:\\a\\b  ", L"C:\\a\\b"}};
  for (const auto& form : forms) {
    String full;
    ASSERT_TRUE(GetFullPathFormW(String(form.path), full)) << Std(form.path);
    EXPECT_EQ(std::wstring(full.TextW()), form.full) << Std(form.path);
  }
  // The old content shows that a failed call empties the output.
  String full(L"unchanged");
  EXPECT_FALSE(GetFullPathFormW(String(), full));
  EXPECT_EQ(full.LengthW(), 0);

  // A folder lies inside itself, and case does not matter. The match must end at a whole name, so
  // "C:\ab" is not inside "C:\a". Dot steps are resolved first: "C:\a\..\b" is really "C:\b" and
  // lies outside, while "C:\a\b\..\c" is "C:\a\c" and lies inside.
  const struct {
    const wchar_t* base;
    const wchar_t* target;
    bool inside;
  } rows[] = {{L"C:\\a", L"C:\\a", true},         {L"C:\\a", L"C:\\A\\b", true},
              {L"C:\\a\\", L"C:\\a\\b", true},      {L"C:\\", L"C:\\x", true},
              {L"C:\\a", L"C:\\ab", false},       {L"C:\\a", L"C:\\a\\..\\b", false},
              {L"C:\\a\\b", L"C:\\a\\b\\..", false}, {L"C:\\a", L"C:\\a\\b\\..\\c", true},
              {L"C:\\a", L"D:\\a", false}};
  for (const auto& row : rows) {
    EXPECT_EQ(LiesInsideW(String(row.base), String(row.target)), row.inside) << Std(row.base) << " " << Std(row.target);
  }
}

TEST(FullPaths, APathWithoutLinksCrossesNone) {
  TestFolder folder(L"names");
  ASSERT_TRUE(CreateDirectoryW((folder / L"sub").c_str(), nullptr));
  // The third path has names that do not exist; these count as no link rather than as an error.
  for (const std::wstring& path :
       {folder.Path(), folder / L"sub", folder / L"sub\\missing\\deeper", std::wstring(L"C:\\")}) {
    EXPECT_FALSE(CrossesReparsePointW(String(path.c_str()))) << Std(path.c_str());
  }
}

// Runs only in the test that first makes, from the host, Unix symbolic links to a folder
// (tests/system/CMakeLists.txt): Wine reports them as reparse points and makes none itself.
TEST(NameLinks, ALinkOnThePathIsSeenAndNeverGranted) {
  char marker[8] = "";
  // The variable's mere presence is tested: the call returns 0 when it is missing, and the value
  // is not looked at.
  if (GetEnvironmentVariableA("VQ_NAME_LINKS", marker, sizeof(marker)) == 0) GTEST_SKIP() << "runs with VQ_NAME_LINKS";
  const std::wstring root = L"C:\\vq-name-links";
  ASSERT_TRUE(TestFolder::Exists(root + L"\\target\\keep.txt"));
  for (const wchar_t* path : {L"\\link", L"\\link\\", L"\\link\\inner", L"\\link\\missing\\x", L"\\real\\up"}) {
    EXPECT_TRUE(CrossesReparsePointW(String((root + path).c_str()))) << Std(path);
  }
  EXPECT_FALSE(CrossesReparsePointW(String((root + L"\\target\\inner").c_str())));
  // The names on the path itself are examined, not what the folder holds, so "\real" passes
  // although "up" inside it is a link.
  EXPECT_FALSE(CrossesReparsePointW(String((root + L"\\real").c_str())));
  for (const wchar_t* path : {L"\\link", L"\\link\\inner", L"\\real\\up"}) {
    // The grant has to stop at a link, because the rights would otherwise go to the folder it
    // points at.
    EXPECT_EQ(GrantEveryoneFullAccessToOwnFolder((root + path).c_str()), DWORD(ERROR_CANT_ACCESS_FILE)) << Std(path);
  }
  // The same call succeeds on the real folder, so the refusals above come from the links and not
  // from a grant that fails everywhere.
  EXPECT_EQ(GrantEveryoneFullAccessToOwnFolder((root + L"\\real").c_str()), 0u);
}

}  // namespace
