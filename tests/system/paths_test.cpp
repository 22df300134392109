// Tests of the path text operations (checks, pieces, extensions, joining, absolute paths) and the system path forms.
#include "system/paths.h"

#include "core/platform.h"
#include "system/program_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

// Checks the path functions with tables: a loop walks the rows, and a failed check prints the
// row's index. Where a row fits both text kinds, its wide text goes to the W form and the same
// text narrowed by NarrowOf goes to the A form, so one expected value binds both. Wide and Bytes
// copy a String out by its stored length, so a wrong length shows up as a wrong text. Outputs that
// a call must replace start as "sentinel", which exposes a call that leaves them alone. The
// LongNames cases make real files on drive C:, and the last case compares with what Windows
// reports for the running program.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }
// The 8-bit twin of an ASCII test text; other units keep their low byte, as Latin-1 text.
std::string NarrowOf(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Many rows come in pairs that differ in one option bit, so each pair shows what the bit changes.
// Bit 1 admits '*', 2 admits '?', 4 admits blanks and line ends around the path, 0x80 admits a
// closing backslash, and 0x20 demands a drive or a server at the start.
TEST(PathChecks, ValidPaths) {
  struct Row {
    // Has to mean the same after NarrowOf, because the 8-bit form is held to the same answer. Bar
    // and forward slash cases with answers of their own stand in NarrowOnlyOptions.
    const wchar_t* path;
    int options;
    bool valid;
  };
  const Row rows[] = {
      {L"C:\\a\\b.txt", 0, true},
      {L"C:\\a\\", 0, false},
      {L"C:\\a\\", 0x80, true},
      {L"C:\\a\\\\b", 0, false},      // a doubled backslash inside
      {L"\\\\server\\share\\x", 0, true},
      {L"\\\\server\\\\x", 0, false},
      {L"1:\\a", 0, false},           // no letter before the colon
      {L"C:\\a:b", 0, false},         // a second colon
      {L"a:", 0, true},
      {L"C:\\a*.txt", 0, false},
      {L"C:\\a*.txt", 1, true},
      {L"C:\\a?.txt", 1, false},
      {L"C:\\a?.txt", 2, true},
      {L"C:\\a*?.txt", 3, true},
      {L" C:\\a", 0, false},
      {L"C:\\a\t", 0, false},
      {L" C:\\a\r\n", 4, true},
      {L"   ", 4, false},
      {L"", 0, false},
      {L"C:\\\"quoted name\"\\x", 0, true},
      {L"C:\\a\\\"", 0, true},           // the quote hides the trailing backslash from the check
      {L"C:\\a<b", 0, false},
      {L"C:\\a>b", 0, false},
      {L"C:\\a|b", 0, false},
      {L"C:\\a;b", 0, false},
      {L"C:\\a/b", 0, false},
      {L"relative\\name", 0, true},
      {L"relative\\name", 0x20, false},
      {L"C:\\x", 0x20, true},
      {L"\\\\srv\\x", 0x20, true},
      {L"\\x", 0x20, false},
      {L"C:\\caf\u00e9\\\u0436", 0, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The row's text is not part of the message, so the index is what leads back to the table;
    // inserting a row shifts the numbers after it.
    EXPECT_EQ(IsValidPathW(String(rows[i].path), rows[i].options), rows[i].valid) << "row " << i;
    std::string narrow = NarrowOf(rows[i].path);
    EXPECT_EQ(IsValidPathA(String(narrow.c_str()), rows[i].options), rows[i].valid) << "row " << i << " (8-bit)";
  }
}

// Rows without a wide twin: text after a leading bar is UTF-8, and bit 0x40 refuses such text. Bit
// 0x800 makes forward slashes separators, with the same rules as backslashes: "C:/a/" fails with
// 0x800 and passes with 0x880, which is 0x800 plus the 0x80 for a closing separator.
TEST(PathChecks, NarrowOnlyOptions) {
  struct Row {
    const char* path;
    int options;
    bool valid;
  };
  const Row rows[] = {
      {"|C:\\\xd0\xb6\\a", 0, true},
      {"|C:\\\xd0\xb6\\a", 0x40, false},
      {"|C:\\a", 0x20, true},
      {"C:/a/b", 0, false},
      {"C:/a/b", 0x800, true},
      {"C:/a/", 0x800, false},
      {"C:/a/", 0x880, true},
      {"C://a", 0x800, false},
      {"//srv/share", 0x800, true},
      {"C:\\\xe9\xf0", 0, true},  // 8-bit text in any code page
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(IsValidPathA(String(rows[i].path), rows[i].options), rows[i].valid) << "row " << i;
  }
}

// A file name is held to stricter rules than a path: a colon or a backslash is refused even with
// options 7, which is bits 1, 2 and 4 together. Bit 4 forgives blanks at the ends, but neither an
// empty name nor a line break in the middle.
TEST(PathChecks, FileNamesAndKinds) {
  struct Row {
    const wchar_t* name;
    int options;
    bool valid;
  };
  const Row rows[] = {
      {L"name.txt", 0, true}, {L"a:b", 0, false},    {L"a:b", 7, false},     {L"a\\b", 7, false},
      {L"a/b", 0, false},     {L" lead", 0, false},  {L" lead", 4, true},    {L"trail\t", 0, false},
      {L"x*", 0, false},      {L"x*", 1, true},      {L"x?", 1, false},      {L"x?", 2, true},
      {L"a;b", 3, false},     {L"a\"b", 3, false},   {L"a<b>", 3, false},    {L"", 4, false},
      {L"a\nb", 4, false},    {L"caf\u00e9", 0, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(IsValidFileNameW(rows[i].name, rows[i].options), rows[i].valid) << "row " << i;
  }
  // The two answers are not opposites. "C:x", "\x" and the empty text are neither absolute nor
  // relative, so a caller must not take "not absolute" for "relative". "1:\x" counts as relative
  // because a digit is no drive letter.
  struct KindRow {
    const wchar_t* text;
    bool absolute, relative;
  };
  const KindRow kinds[] = {
      {L"C:\\x", true, false}, {L"  c:\\x", true, false}, {L"\\\\srv", true, false}, {L"C:x", false, false},
      {L"\\x", false, false},  {L"x\\y", false, true},    {L"  x", false, true},     {L"", false, false},
      {L"1:\\x", false, true}, {L"..\\x", false, true},
  };
  for (size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(IsAbsolutePathW(kinds[i].text), kinds[i].absolute) << "row " << i;
    EXPECT_EQ(IsAbsolutePathA(NarrowOf(kinds[i].text).c_str()), kinds[i].absolute) << "row " << i;
    EXPECT_EQ(IsRelativePathW(kinds[i].text), kinds[i].relative) << "row " << i;
  }
  // Blanks may stand before the bar as well as before the drive.
  EXPECT_TRUE(IsAbsolutePathA(" |C:\\x"));
  // A null path is answered with false by both questions, so it falls into the "neither" group
  // like the empty text.
  EXPECT_FALSE(IsAbsolutePathW(nullptr));
  EXPECT_FALSE(IsAbsolutePathA(nullptr));
  EXPECT_FALSE(IsRelativePathW(nullptr));
}

// Ties four functions to one table: where the name starts, the name itself, the last separator and
// the folder. In the rows without an unquoted ';' the name offset is the last separator plus one,
// for example 5 and 4 for "C:\a\b".
TEST(PathPieces, NamesAndFolders) {
  struct Row {
    const wchar_t* path;
    // Counts over the whole text and pays no heed to ';'. In "C:\a\b;D:\c\d" the name is the "d"
    // at 12, while the folder search stops at the ';' at 6 and finds the backslash at 4.
    int nameOffset;
    const wchar_t* name;
    // The drive's colon counts as a separator, so "C:file" gives 1. The value is -1 when there is
    // none, and 0 is a real position, as in "\x".
    int lastSeparator;
    // The folder comes without its closing separator, except that a backslash after the drive's
    // colon stays: "C:\file" gives "C:\", since "C:" alone would mean the drive's current folder.
    // A separator at 0 leaves an empty folder.
    const wchar_t* directory;
  };
  const Row rows[] = {
      {L"C:\\file", 3, L"file", 2, L"C:\\"},
      {L"C:file", 2, L"file", 1, L"C:"},
      {L"file", 0, L"file", -1, L""},
      {L"C:\\a\\b", 5, L"b", 4, L"C:\\a"},
      {L"C:\\a\\", 5, L"", 4, L"C:\\a"},
      {L"\\\\srv\\share", 6, L"share", 5, L"\\\\srv"},
      {L"\\x", 1, L"x", 0, L""},
      {L"", 0, L"", -1, L""},
      // A ';' outside quotes ends the path for the folder search.
      {L"C:\\a\\b;D:\\c\\d", 12, L"d", 4, L"C:\\a"},
      {L"\"C:\\a;b\\c\"", 8, L"c\"", 7, L"\"C:\\a;b"},
      {L"x;C:\\y", 5, L"y", -1, L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    // One byte for each wide unit, so the same offsets hold for the 8-bit calls below.
    std::string narrow = NarrowOf(r.path);
    EXPECT_EQ(GetFileNameOffsetW(r.path), r.nameOffset) << "row " << i;
    EXPECT_EQ(GetFileNameOffsetA(narrow.c_str()), r.nameOffset) << "row " << i;
    EXPECT_EQ(Wide(GetFileNameW(r.path)), r.name) << "row " << i;
    EXPECT_EQ(Bytes(GetFileNameA(narrow.c_str())), NarrowOf(r.name)) << "row " << i;
    EXPECT_EQ(FindLastSeparatorW(String(r.path)), r.lastSeparator) << "row " << i;
    EXPECT_EQ(FindLastSeparatorA(String(narrow.c_str())), r.lastSeparator) << "row " << i;
    EXPECT_EQ(Wide(GetDirectoryW(String(r.path))), r.directory) << "row " << i;
    EXPECT_EQ(Bytes(GetDirectoryA(String(narrow.c_str()))), NarrowOf(r.directory)) << "row " << i;
  }
}

// A piece cut from bar text must carry a bar of its own, or its UTF-8 bytes would later be read in
// the code page. The bar is put in front of names and folders alike, even when the piece is plain
// ASCII.
TEST(PathPieces, NarrowFormsKeepTheUtf8Bar) {
  EXPECT_EQ(Bytes(GetFileNameA("|C:\\\xd0\xb6\\\xd0\xb0.txt")), "|\xd0\xb0.txt");
  EXPECT_EQ(Bytes(GetFileNameA("|name")), "|name");
  EXPECT_EQ(Bytes(GetDirectoryA(String("|C:\\x"))), "|C:\\");
  EXPECT_EQ(Bytes(GetDirectoryA(String("|C:x"))), "|C:");
  EXPECT_EQ(Bytes(GetDirectoryA(String("|C:\\\xd0\xb6\\x"))), "|C:\\\xd0\xb6");
  // The letter is looked for after the bar and comes back in upper case.
  EXPECT_EQ(GetDriveLetterA("|d:\\x", '?'), 'D');
  String folder("sentinel"), name("sentinel");
  EXPECT_TRUE(SplitPathA("|C:\\\xd0\xb6\\a", folder, name));
  // SplitPathA keeps the separator at the end of the folder, unlike GetDirectoryA a few lines
  // above, which drops it for the same path.
  EXPECT_EQ(Bytes(folder), "|C:\\\xd0\xb6\\");
  EXPECT_EQ(Bytes(name), "|a");
  EXPECT_TRUE(SplitPathA("|C:a", folder, name));
  EXPECT_EQ(Bytes(folder), "|C:");
  EXPECT_EQ(Bytes(name), "|a");
  // The outputs still hold "|C:" and "|a" from the call before. A null path must empty both, and a
  // sum of 0 proves it for the two at once.
  EXPECT_FALSE(SplitPathA(nullptr, folder, name));
  EXPECT_EQ(folder.Length() + name.Length(), 0);
}

// Compares the functions that cut a path in two with those that drop one part. SplitFolderW and
// SplitOffFileNameW lose the separator between the parts, except after a drive or at the start.
// SplitPathW keeps it in the folder, so in each row its folder and name put together give the path
// again.
TEST(PathPieces, SplittingAndStripping) {
  struct Row {
    const wchar_t* path;
    // For "\b" this is empty and the path stays "\b", while SplitOffFileNameW on the same text
    // takes "b" and leaves "\". The two are not mirror images when the separator stands first.
    const wchar_t* splitFolder;   // SplitFolderW's result
    const wchar_t* afterFolder;   // what it leaves
    const wchar_t* splitName;     // SplitOffFileNameW's result
    const wchar_t* beforeName;    // what it leaves
    // False for the empty path alone; a path with no folder or with no name still splits, with
    // that part empty.
    bool splitOk;
    const wchar_t* folder;        // SplitPathW
    const wchar_t* name;
    // False goes with an unchanged path: "C:\a\" has no name to strip, and a bare "b" is kept
    // whole rather than turned into nothing.
    bool stripOk;
    const wchar_t* stripped;      // StripFileNameW
    const wchar_t* noFolder;      // StripFolderW
  };
  const Row rows[] = {
      {L"C:\\a\\b.txt", L"C:\\a", L"b.txt", L"b.txt", L"C:\\a", true, L"C:\\a\\", L"b.txt", true, L"C:\\a\\", L"b.txt"},
      {L"C:\\b", L"C:\\", L"b", L"b", L"C:\\", true, L"C:\\", L"b", true, L"C:\\", L"b"},
      {L"C:b", L"C:", L"b", L"b", L"C:", true, L"C:", L"b", true, L"C:", L"b"},
      {L"\\b", L"", L"\\b", L"b", L"\\", true, L"\\", L"b", true, L"\\", L"b"},
      {L"b", L"", L"b", L"b", L"", true, L"", L"b", false, L"b", L"b"},
      {L"C:\\a\\", L"C:\\a", L"", L"", L"C:\\a", true, L"C:\\a\\", L"", false, L"C:\\a\\", L""},
      {L"", L"", L"", L"", L"", false, L"", L"", false, L"", L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    String path(r.path);
    EXPECT_EQ(Wide(SplitFolderW(path)), r.splitFolder) << "row " << i;
    EXPECT_EQ(Wide(path), r.afterFolder) << "row " << i;
    // The calls edit the String they are given, so it is built afresh before each one; otherwise
    // the next function would start from what the last one left.
    path = String(r.path);
    EXPECT_EQ(Wide(SplitOffFileNameW(path)), r.splitName) << "row " << i;
    EXPECT_EQ(Wide(path), r.beforeName) << "row " << i;
    String folder("sentinel"), name("sentinel");
    EXPECT_EQ(SplitPathW(r.path, folder, name), r.splitOk) << "row " << i;
    EXPECT_EQ(Wide(folder), r.folder) << "row " << i;
    EXPECT_EQ(Wide(name), r.name) << "row " << i;
    std::string narrow = NarrowOf(r.path);
    // Takes the Strings that still hold the wide results, so the 8-bit call must replace them in
    // both text and kind.
    EXPECT_EQ(SplitPathA(narrow.c_str(), folder, name), r.splitOk) << "row " << i;
    EXPECT_EQ(Bytes(folder), NarrowOf(r.folder)) << "row " << i;
    EXPECT_EQ(Bytes(name), NarrowOf(r.name)) << "row " << i;
    path = String(r.path);
    EXPECT_EQ(StripFileNameW(path), r.stripOk) << "row " << i;
    EXPECT_EQ(Wide(path), r.stripped) << "row " << i;
    String narrowPath(narrow.c_str());
    EXPECT_EQ(StripFileNameA(narrowPath), r.stripOk) << "row " << i;
    EXPECT_EQ(Bytes(narrowPath), NarrowOf(r.stripped)) << "row " << i;
    path = String(r.path);
    StripFolderW(path);
    EXPECT_EQ(Wide(path), r.noFolder) << "row " << i;
  }
}

// Follows the position of the last point in the file name through the functions that split,
// remove, replace and add an extension. A point at the very start counts: ".profile" has the
// extension "profile" and an empty base, and replacing gives ".log".
TEST(PathPieces, Extensions) {
  struct Row {
    const wchar_t* path;
    // The index of the point, or -1. In "x.tar.gz" it is 5, the second point, so "gz" is the
    // extension and "x.tar" the base.
    int dot;
    bool splitOk;
    const wchar_t* base;
    const wchar_t* extension;
    // Replacing adds an extension when there is none, even to "C:" or "C:\a\", which become
    // "C:.log" and "C:\a\.log". A text of blanks is left as it is.
    const wchar_t* replaced;  // ReplaceExtensionW with "log"
    // Stricter than replacing: it needs a file name to add to, so "C:" and "C:\a\" stay. "x." is
    // refused too, because its point counts as an extension, though an empty one.
    bool added;               // AddExtensionIfNoneW with ".log"
  };
  const Row rows[] = {
      {L"C:\\a\\b.txt", 6, true, L"C:\\a\\b", L"txt", L"C:\\a\\b.log", false},
      {L"C:\\a.b\\c", -1, true, L"C:\\a.b\\c", L"", L"C:\\a.b\\c.log", true},  // the point belongs to a folder
      {L"x.tar.gz", 5, true, L"x.tar", L"gz", L"x.tar.log", false},
      {L"x.", 1, true, L"x", L"", L"x.log", false},
      {L".profile", 0, true, L"", L"profile", L".log", false},
      {L"C:", -1, true, L"C:", L"", L"C:.log", false},
      {L"C:\\a\\", -1, true, L"C:\\a\\", L"", L"C:\\a\\.log", false},
      {L"  ", -1, false, L"  ", L"", L"  ", false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(FindExtensionDotW(r.path), r.dot) << "row " << i;
    String base("sentinel"), extension("sentinel");
    EXPECT_EQ(SplitExtensionW(r.path, base, extension), r.splitOk) << "row " << i;
    EXPECT_EQ(Wide(base), r.base) << "row " << i;
    EXPECT_EQ(Wide(extension), r.extension) << "row " << i;
    String path(r.path);
    // The answer follows the point, not the length of the extension: "x." gives true, since the
    // point itself goes.
    EXPECT_EQ(RemoveExtensionW(path), r.dot >= 0) << "row " << i;
    path = String(r.path);
    ReplaceExtensionW(path, L"log");
    EXPECT_EQ(Wide(path), r.replaced) << "row " << i;
    path = String(r.path);
    EXPECT_EQ(AddExtensionIfNoneW(path, L".log"), r.added) << "row " << i;
  }
  String path(L"a");
  // A null extension is a request to do nothing. The three calls share one path, and the single
  // comparison after them shows that none of them touched it.
  AddExtensionW(path, nullptr);
  ReplaceExtensionW(path, nullptr);
  EXPECT_FALSE(AddExtensionIfNoneW(path, nullptr));
  EXPECT_EQ(Wide(path), L"a");
  // The point may be given or left out: ".b" makes "a.b", then "c" makes "a.b.c", with one point
  // each time.
  AddExtensionW(path, L".b");
  AddExtensionW(path, L"c");
  EXPECT_EQ(Wide(path), L"a.b.c");
}

// The second argument is returned when the text does not begin with a letter and a colon. It comes
// back as given: 'q' stays lower case, while a letter found in the path is raised to upper case.
TEST(PathPieces, DriveLettersAndRelativeToFolder) {
  EXPECT_EQ(GetDriveLetterW(L"c:\\x", L'?'), L'C');
  EXPECT_EQ(GetDriveLetterW(L"Z:", L'?'), L'Z');
  EXPECT_EQ(GetDriveLetterW(L"\\\\srv\\x", L'?'), L'?');
  EXPECT_EQ(GetDriveLetterW(L"1:\\x", 0), 0);
  EXPECT_EQ(GetDriveLetterA("e:x", 0), 'E');
  EXPECT_EQ(GetDriveLetterA(nullptr, 'q'), 'q');
  struct Row {
    const wchar_t* path;
    // Compared without regard to case, also for letters beyond ASCII, and after its outer blanks
    // and closing backslash are taken off. The match must end at a separator, so "C:\Program
    // Files" is no folder of "C:\Program FilesX\x.exe". A path equal to the folder is kept, as
    // nothing would be left of it.
    const wchar_t* folder;
    bool removed;
    const wchar_t* result;
  };
  const Row rows[] = {
      {L"C:\\Program Files\\App\\x.exe", L"c:\\program files", true, L"App\\x.exe"},
      {L"C:\\Program Files\\App\\x.exe", L"  C:\\Program Files\\ ", true, L"App\\x.exe"},
      {L"C:\\Program FilesX\\x.exe", L"C:\\Program Files", false, L"C:\\Program FilesX\\x.exe"},
      {L"C:\\a", L"C:\\a", false, L"C:\\a"},
      {L"C:\\a\\b", L"", false, L"C:\\a\\b"},
      {L"C:\\\u00c9t\u00e9\\b", L"c:\\\u00e9T\u00c9", true, L"b"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String path(rows[i].path);
    EXPECT_EQ(MakeRelativeToFolderW(path, rows[i].folder), rows[i].removed) << "row " << i;
    EXPECT_EQ(Wide(path), rows[i].result) << "row " << i;
  }
}

// Joining puts a separator between the parts only where one is missing. After "C:" none is added,
// because "C:\x" would name another file than "C:x". At most one separator is dropped: "C:\a\\"
// and "\x" bring three together and two remain.
TEST(PathJoining, AppendAndJoin) {
  struct Row {
    const wchar_t* path;
    const wchar_t* name;
    const wchar_t* joined;
  };
  const Row rows[] = {
      {L"C:", L"x", L"C:x"},           {L"C:\\a\\", L"\\x", L"C:\\a\\x"}, {L"", L"x", L"x"},
      {L"C:\\a", L"x", L"C:\\a\\x"},   {L"C:\\a", L"\\x", L"C:\\a\\x"},   {L"C:\\a\\", L"x", L"C:\\a\\x"},
      {L"C:\\a", L"", L"C:\\a"},       {L"", L"\\x", L"\\x"},             {L"C:\\a\\\\", L"\\x", L"C:\\a\\\\x"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String path(rows[i].path);
    AppendPathW(path, rows[i].name);
    EXPECT_EQ(Wide(path), rows[i].joined) << "row " << i;
    // JoinPathW returns a new text where AppendPathW edits its first argument; the shared rows
    // keep the two in step.
    EXPECT_EQ(Wide(JoinPathW(String(rows[i].path), String(rows[i].name))), rows[i].joined) << "row " << i;
  }
  String path(L"C:\\a");
  AppendPathW(path, nullptr);
  EXPECT_EQ(Wide(path), L"C:\\a");
  EXPECT_EQ(Wide(JoinPath3W(String(L"C:\\a"), String(L"b\\"), String(L"c"))), L"C:\\a\\b\\c");
  // An empty middle part adds no separator, so it leaves no doubled backslash behind.
  EXPECT_EQ(Wide(JoinPath3W(String(L"C:\\a"), String(), String(L"c"))), L"C:\\a\\c");
}

// Expected 8-bit texts that depend on the ANSI code page: the test runs under 1252 and 1251.
const char* ForAnsi(const char* in1252, const char* in1251) { return GetACP() == 1251 ? in1251 : in1252; }

// When a part with text after its bar meets a part without one, the plain part is read in the ANSI
// code page and turned into UTF-8, and the result gets one bar in front. The byte E9 becomes C3 A9
// under 1252 and D0 B9 under 1251. A name that is just a bar counts as empty and leaves "C:\a"
// without a bar.
TEST(PathJoining, EightBitAppendAndJoin) {
  struct Row {
    const char* path;
    const char* name;
    const char* in1252;
    const char* in1251;  // null: as in 1252
  };
  // "\xe9" is e acute in 1252 and short i in 1251; "\xd0\x96" is the UTF-8 of Cyrillic Zhe.
  const Row rows[] = {
      {"C:\\a", "b", "C:\\a\\b", nullptr},
      {"C:", "x", "C:x", nullptr},
      {"C:\\a\\", "\\x", "C:\\a\\x", nullptr},
      {"C:\\a", "", "C:\\a", nullptr},
      {"", "x", "x", nullptr},
      {"C:\\caf\xe9", "|\xd0\x96", "|C:\\caf\xc3\xa9\\\xd0\x96", "|C:\\caf\xd0\xb9\\\xd0\x96"},
      {"|C:\\\xd0\x96", "caf\xe9", "|C:\\\xd0\x96\\caf\xc3\xa9", "|C:\\\xd0\x96\\caf\xd0\xb9"},
      {"|C:\\\xd0\x96", "|x", "|C:\\\xd0\x96\\x", nullptr},
      {"|C:\\a\\", "|\\x", "|C:\\a\\x", nullptr},
      {"|C:\\a", "\\x", "|C:\\a\\x", nullptr},
      {"C:", "|x", "|C:x", nullptr},
      {"", "|x", "|x", nullptr},
      {"|", "x", "|x", nullptr},
      {"C:\\a", "|", "C:\\a", nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    // Rows with a null last field expect the same bytes under either code page.
    std::string expected = ForAnsi(r.in1252, r.in1251 ? r.in1251 : r.in1252);
    String path(r.path);
    AppendPathA(path, r.name);
    EXPECT_EQ(Bytes(path), expected) << "row " << i;
    EXPECT_EQ(Bytes(JoinPathA(String(r.path), String(r.name))), expected) << "row " << i;
    // Picks the rows that can be repeated with AppendPathW. The widening below copies each char to
    // one wide unit, which gives the same text for ASCII but not for code page bytes or UTF-8.
    bool plain = std::string(r.path).find_first_of("|\x80\xe9") == std::string::npos &&
                 std::string(r.name).find('|') == std::string::npos;
    if (plain) {
      String wide(std::wstring(r.path, r.path + strlen(r.path)).c_str());
      AppendPathW(wide, std::wstring(r.name, r.name + strlen(r.name)).c_str());
      EXPECT_EQ(NarrowOf(Wide(wide).c_str()), expected) << "row " << i << " (UTF-16)";
    }
  }
  String path("C:\\a");
  AppendPathA(path, nullptr);
  EXPECT_EQ(Bytes(path), "C:\\a");
}

// Cyrillic (Zhe, i), Latin-1 (e acute), a letter 1252 only has a look-alike for (a macron)
// and ASCII, to the three kinds of 8-bit path text and back.
TEST(PathText, ToNarrowPathAndBack) {
  // One path in three spellings. Code page 1251 has both letters, as C6 and E8, so the text stays
  // plain there; 1252 has neither, so the whole path turns to UTF-8 behind a bar.
  const wchar_t* kCyrillic = L"C:\\\u0416\u0438\\x";
  const char* kCyrillicUtf8 = "|C:\\\xd0\x96\xd0\xb8\\x";
  const char* kCyrillic1251 = "C:\\\xc6\xe8\\x";
  struct Row {
    const wchar_t* wide;
    // 0 means the ANSI code page of the system, hence the ForAnsi values. With
    // kNarrowPathAsciiOnly a single character beyond ASCII is enough for the UTF-8 form, so the
    // result reads the same under any code page.
    int codePage;
    const char* narrow;
  };
  const Row rows[] = {
      {kCyrillic, 1252, kCyrillicUtf8},
      {kCyrillic, 1251, kCyrillic1251},
      {kCyrillic, kNarrowPathAsciiOnly, kCyrillicUtf8},
      {kCyrillic, 0, ForAnsi(kCyrillicUtf8, kCyrillic1251)},
      {L"C:\\caf\u00e9", 1252, "C:\\caf\xe9"},
      {L"C:\\caf\u00e9", 1251, "|C:\\caf\xc3\xa9"},
      {L"C:\\caf\u00e9", kNarrowPathAsciiOnly, "|C:\\caf\xc3\xa9"},
      {L"C:\\caf\u00e9", 0, ForAnsi("C:\\caf\xe9", "|C:\\caf\xc3\xa9")},
      {L"C:\\\u0101", 1252, "|C:\\\xc4\x81"},  // best fit would give "a": no trip back
      {L"?\u0416", 1252, "|?\xd0\x96"},          // the '?' of the text is no default character
      {L"C:\\a\\b.txt", kNarrowPathAsciiOnly, "C:\\a\\b.txt"},
      {L"C:\\a\\b.txt", 1251, "C:\\a\\b.txt"},
      {L"", kNarrowPathAsciiOnly, ""},
      {L"", 1252, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    String wide(r.wide);
    String narrow("sentinel");
    EXPECT_TRUE(ToNarrowPath(wide, narrow, r.codePage)) << "row " << i;
    EXPECT_EQ(Bytes(narrow), r.narrow) << "row " << i;
    // The in-place form must give the same bytes as the form with a separate output. The String is
    // kept and turned back further down, so one object goes through both conversions.
    String inPlace(r.wide);
    EXPECT_TRUE(ToNarrowPathInPlace(inPlace, r.codePage)) << "row " << i;
    EXPECT_EQ(Bytes(inPlace), r.narrow) << "row " << i;
    // Back to UTF-16: the bar marks UTF-8, other text is in the row's code page.
    int back = r.codePage == kNarrowPathAsciiOnly ? 0 : r.codePage;
    String again(L"sentinel");
    // Each row must return to its exact wide text, which shows that the narrow form lost nothing.
    EXPECT_TRUE(NarrowPathToWide(narrow, again, back)) << "row " << i;
    EXPECT_EQ(Wide(again), r.wide) << "row " << i;
    EXPECT_TRUE(NarrowPathToWideInPlace(inPlace, back)) << "row " << i;
    EXPECT_EQ(Wide(inPlace), r.wide) << "row " << i;
  }
}

// The byte C6 is Zhe in 1251 and a different letter in 1252, so the code page given decides the
// result. A bar counts only as the first character: "x|y" keeps its bar as ordinary text.
TEST(PathText, NarrowPathToWideReadsTheBarOrTheCodePage) {
  struct Row {
    const char* narrow;
    int codePage;
    const wchar_t* wide;
  };
  const Row rows[] = {
      {"C:\\\xc6", 1251, L"C:\\\u0416"},
      {"C:\\\xc6", 1252, L"C:\\\u00c6"},
      {"C:\\\xc6", 0, GetACP() == 1251 ? L"C:\\\u0416" : L"C:\\\u00c6"},
      {"|C:\\\xc3\x86", 1251, L"C:\\\u00c6"},  // the bar wins over the code page
      {"|", 1252, L""},
      {"", 1252, L""},
      {"x|y", 1252, L"x|y"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String out(L"sentinel");
    EXPECT_TRUE(NarrowPathToWide(String(rows[i].narrow), out, rows[i].codePage)) << "row " << i;
    EXPECT_EQ(Wide(out), rows[i].wide) << "row " << i;
    String inPlace(rows[i].narrow);
    EXPECT_TRUE(NarrowPathToWideInPlace(inPlace, rows[i].codePage)) << "row " << i;
    EXPECT_EQ(Wide(inPlace), rows[i].wide) << "row " << i;
  }
  // After the bar only UTF-8 is taken: a stray byte would otherwise name another file.
  const char* const invalid[] = {"|C:\\\xc3(", "|C:\\a\xff", "|\xed\xa0\x80"};
  // The three texts break UTF-8 in different ways: C3 without a continuation byte after it, FF,
  // which UTF-8 does not use, and ED A0 80, which would encode half of a surrogate pair.
  for (size_t i = 0; i < std::size(invalid); ++i) {
    String out(L"sentinel");
    // Set to a value of the test's own, so the code read afterwards must come from this call and
    // not from an earlier one.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(NarrowPathToWide(String(invalid[i]), out, 1252)) << "invalid " << i;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION)) << "invalid " << i;
    // A failed conversion empties the output, so no old or half-converted path is left for a
    // caller to use.
    EXPECT_EQ(out.Length(), 0) << "invalid " << i;
  }
}

// Each ".." at the start of the path takes one folder off the base: two of them against "C:\a\b\c"
// leave "C:\a". At a drive's root further ones are swallowed. "\x" takes the base's drive, and
// "E:x" keeps its own drive but takes the base's folders.
TEST(PathJoining, MakeAbsolute) {
  struct Row {
    const wchar_t* path;
    const wchar_t* base;
    // Bit 1 accepts a base such as "a\b", which is otherwise refused; "\root" is accepted without
    // it.
    int options;
    // False means that the path is left as it was: it is absolute already, it is empty, or the
    // base cannot complete it. "\x" against a server base is such a case, as there is no drive to
    // take.
    bool changed;
    const wchar_t* result;
  };
  const Row rows[] = {
      {L"..\\..\\x", L"C:\\a\\b\\c", 0, true, L"C:\\a\\x"},
      {L"..\\..\\x", L"C:\\", 0, true, L"C:\\x"},
      {L"..\\..\\..\\..\\x", L"C:\\a", 0, true, L"C:\\x"},
      {L"\\x", L"D:\\y", 0, true, L"D:\\x"},
      {L"E:x", L"D:\\y", 0, true, L"E:\\y\\x"},
      {L"x", L"a\\b", 0, false, L"x"},
      {L"x", L"a\\b", 1, true, L"a\\b\\x"},
      {L"..\\..\\..\\x", L"a\\b\\c", 1, true, L"a\\..\\x"},  // a relative base stops at its first folder
      {L"..\\..\\..\\x", L"\\\\srv\\share\\d", 0, true, L"\\\\srv\\..\\x"},
      {L"x", L"C:\\a\\", 0, true, L"C:\\a\\x"},
      {L"  x\\y  ", L"  C:\\a", 0, true, L"C:\\a\\x\\y"},
      {L"\\\\srv\\x", L"C:\\a", 0, false, L"\\\\srv\\x"},
      {L"C:\\x", L"D:\\a", 0, false, L"C:\\x"},
      {L"\\x", L"\\\\srv\\share", 0, false, L"\\x"},
      {L"", L"C:\\a", 0, false, L""},
      {L"x", L"   ", 0, false, L"x"},
      {L"x", L"\\root", 0, true, L"\\root\\x"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String path(rows[i].path);
    EXPECT_EQ(MakeAbsolutePathW(path, rows[i].base, rows[i].options), rows[i].changed) << "row " << i;
    EXPECT_EQ(Wide(path), rows[i].result) << "row " << i;
  }
}

// The answer tells whether the text was changed, so a path already in its plain form gives false,
// which is no failure.
TEST(PathForms, Canonical) {
  struct Row {
    const wchar_t* path;
    bool changed;
    const wchar_t* result;
  };
  const Row rows[] = {
      {L"C:\\a\\..\\b", true, L"C:\\b"},
      {L"C:\\a\\.\\b", true, L"C:\\a\\b"},
      {L"C:\\b", false, L"C:\\b"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String path(rows[i].path);
    EXPECT_EQ(CanonicalizePathW(path), rows[i].changed) << "row " << i;
    EXPECT_EQ(Wide(path), rows[i].result) << "row " << i;
  }
}

// A folder of the test's own on the prefix's C: drive, removed afterwards.
class LongNames : public testing::Test {
protected:
  // The process id in the folder name keeps runs at the same time apart. The names are long,
  // contain blanks and end in a four-letter extension, so they do not fit the 8.3 form and the
  // short path has to differ. If a step fails, gtest skips the case's body but still calls
  // TearDown.
  void SetUp() override {
    folder_ = L"C:\\vq-paths-" + std::to_wstring(GetCurrentProcessId());
    sub_ = folder_ + L"\\A Folder With A Long Name";
    file_ = sub_ + L"\\a file with a long name.text";
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(sub_.c_str(), nullptr));
    HANDLE file = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  // Works from the inside out, because RemoveDirectoryW removes only empty folders.
  void TearDown() override {
    DeleteFileW(file_.c_str());
    RemoveDirectoryW(sub_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  std::wstring folder_, sub_, file_;
};

// Wine's short names are hashed, so the short form is checked by the trip back.
TEST_F(LongNames, ShortAndLongFormsRoundTrip) {
  String shortPath = GetShortPathW(file_.c_str());
  std::wstring shortText = Wide(shortPath);
  EXPECT_NE(shortText, file_);
  EXPECT_EQ(shortText.find(L' '), std::wstring::npos) << std::string(shortText.begin(), shortText.end());
  EXPECT_EQ(Wide(GetLongPathW(shortPath.TextW())), file_);
  EXPECT_EQ(Wide(GetLongPathW(file_.c_str())), file_);
  // A path that names no file comes back as given from both functions, so the result can be used
  // without a check for failure.
  std::wstring missing = folder_ + L"\\no such file name.text";
  EXPECT_EQ(Wide(GetShortPathW(missing.c_str())), missing);
  EXPECT_EQ(Wide(GetLongPathW(missing.c_str())), missing);
  EXPECT_EQ(GetShortPathW(L"").Length(), 0);
  EXPECT_EQ(GetLongPathW(nullptr).Length(), 0);

  // The 8-bit form reads ANSI or '|' text and answers ASCII or '|' text.
  std::string narrowFile = NarrowOf(file_.c_str());
  EXPECT_EQ(Bytes(GetShortPathA(narrowFile.c_str())), NarrowOf(shortText.c_str()));
  // The missing file is passed as code page bytes and comes back as UTF-8 behind a bar: the text
  // is kept but its form is changed. Bar text given in is answered unchanged.
  std::string missingAnsi = NarrowOf(folder_.c_str()) + "\\caf\xe9";
  std::string missingUtf8 = "|" + NarrowOf(folder_.c_str()) + ForAnsi("\\caf\xc3\xa9", "\\caf\xd0\xb9");
  EXPECT_EQ(Bytes(GetShortPathA(missingAnsi.c_str())), missingUtf8);
  EXPECT_EQ(Bytes(GetShortPathA(missingUtf8.c_str())), missingUtf8);
  EXPECT_EQ(GetShortPathA(nullptr).Length(), 0);
}

// Takes GetModuleFileNameW as the measure for the program path functions. The expected name
// "paths_test.exe" ties the case to the name under which the test program is built.
TEST(ProgramPath, PathFolderNameAndDrive) {
  wchar_t expected[MAX_PATH];
  GetModuleFileNameW(nullptr, expected, MAX_PATH);
  String path(L"sentinel");
  ASSERT_TRUE(GetProgramPathW(path));
  EXPECT_EQ(Wide(path), expected);
  std::wstring text = expected;
  size_t slash = text.rfind(L'\\');
  EXPECT_EQ(Wide(GetProgramFolderW()), text.substr(0, slash));
  EXPECT_EQ(Wide(GetProgramFileNameW()), L"paths_test.exe");
  String narrowPath("sentinel");
  ASSERT_TRUE(GetProgramPathA(narrowPath));
  String expectedNarrow;
  // With 0 the expected text follows the system's code page, so the case also holds when the
  // program lies in a folder with letters beyond ASCII.
  ToNarrowPath(String(expected), expectedNarrow, 0);
  EXPECT_EQ(Bytes(narrowPath), Bytes(expectedNarrow));
  EXPECT_EQ(Bytes(GetProgramFileNameA()), "paths_test.exe");
  // Raised to upper case on both sides, since Windows may report the drive in lower case.
  EXPECT_EQ(GetProgramDriveLetter(), static_cast<char>(towupper(text[0])));
  EXPECT_EQ(Bytes(GetProgramDriveA()), std::string(1, GetProgramDriveLetter()) + ":");
  EXPECT_EQ(Wide(GetProgramDriveW()), std::wstring(1, towupper(text[0])) + L":");
  // The relative path is completed from the program's own folder, whatever the current folder is.
  String relative(L"data\\x.bin");
  EXPECT_TRUE(MakeAbsoluteToProgramFolderW(relative));
  EXPECT_EQ(Wide(relative), text.substr(0, slash) + L"\\data\\x.bin");
}

}  // namespace
