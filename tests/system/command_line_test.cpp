// Tests of taking arguments off a command line, the first-argument split and switch atoms.
#include "system/command_line.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Copies by the stored length and not up to a zero, so a wrong length shows up in the comparison.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Narrow(const String& s) { return std::string(s.TextA(), s.Length()); }

// The rows are ASCII, so one table runs through both forms.
std::string ToNarrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

// A text and what it splits into: the first argument and the rest.
struct SplitRow {
  const wchar_t* text;
  const wchar_t* first;
  const wchar_t* rest;
};

// A blank ends the argument only outside quotes, and a quote may open in the middle. In a"b c"d e
// the blank after b is quoted, so the cut comes after d and the quotes stay in the result. An
// unclosed quote runs to the end of the text.
TEST(TakeArgument, Table) {
  const SplitRow rows[] = {
      {L"a b", L"a", L"b"},
      {L"  \"C:\\Program Files\\x.exe\" /a", L"\"C:\\Program Files\\x.exe\"", L"/a"},
      {L"\"a b\"c d", L"\"a b\"c", L"d"},
      {L"a\"b c\"d e", L"a\"b c\"d", L"e"},
      {L"/d:\"C:\\My Dir\" /a", L"/d:\"C:\\My Dir\"", L"/a"},
      // Only the one blank that ends the argument goes.
      {L"a  b", L"a", L" b"},
      {L"a\tb", L"a", L"b"},
      {L"a\r\nb", L"a", L"\nb"},
      {L"\"never closed rest", L"\"never closed rest", L""},
      {L"\"\"", L"\"\"", L""},
      {L"last", L"last", L""},
      {L"last ", L"last", L""},
      {L"   ", L"", L""},
      {L"", L"", L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The String is input and output at once: the call returns the argument and leaves the rest in
    // it.
    String text(rows[i].text);
    EXPECT_EQ(Wide(TakeArgumentW(text)), rows[i].first) << "row " << i;
    EXPECT_EQ(Wide(text), rows[i].rest) << "row " << i;
    String narrow(ToNarrow(rows[i].text).c_str());
    EXPECT_EQ(Narrow(TakeArgumentA(narrow)), ToNarrow(rows[i].first)) << "row " << i;
    EXPECT_EQ(Narrow(narrow), ToNarrow(rows[i].rest)) << "row " << i;
  }
}

TEST(TakeArgument, TakesEveryAtomInTurn) {
  String text(L" /a  /d:\"C:\\Program Files\\Vexamo\"\t-n:\"My Name\" x");
  // The fifth entry is empty: once the text is used up, another call returns an empty argument.
  const wchar_t* expected[] = {L"/a", L"/d:\"C:\\Program Files\\Vexamo\"", L"-n:\"My Name\"", L"x", L""};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Wide(TakeArgumentW(text)), expected[i]) << "atom " << i;
}

TEST(SplitFirstArgument, Table) {
  const SplitRow rows[] = {
      {L"\"C:\\a b\\x.exe\" /s \"y z\"", L"C:\\a b\\x.exe", L"/s \"y z\""},
      {L"x.exe", L"x.exe", L""},
      {L"  C:\\x.exe  /a", L"C:\\x.exe", L" /a"},
      // Only enclosing quotes go.
      {L"\"a b\"c d", L"\"a b\"c", L"d"},
      {L"", L"", L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The sentinels make sure that both outputs are overwritten, even for the empty command line
    // in the last row.
    String first(L"sentinel");
    String rest(L"sentinel");
    SplitFirstArgumentW(String(rows[i].text), first, rest);
    EXPECT_EQ(Wide(first), rows[i].first) << "row " << i;
    EXPECT_EQ(Wide(rest), rows[i].rest) << "row " << i;
  }
  // Here the source is also the output for the rest, so the split must be finished with the source
  // before it writes there.
  String both(L"\"C:\\x.exe\" /a");
  String first;
  SplitFirstArgumentW(both, first, both);
  EXPECT_EQ(Wide(first), L"C:\\x.exe");
  EXPECT_EQ(Wide(both), L"/a");
}

TEST(RemoveLeadingSwitchChar, Table) {
  struct Row {
    const wchar_t* atom;
    bool removed;
    const wchar_t* left;
  };
  // One switch character goes at most, so //a becomes /a. A lone slash counts as removed and
  // leaves an empty atom.
  const Row rows[] = {
      {L"-a", true, L"a"}, {L"/a", true, L"a"},   {L"a", false, L"a"},
      {L"", false, L""},   {L"//a", true, L"/a"}, {L"/", true, L""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String atom(rows[i].atom);
    EXPECT_EQ(RemoveLeadingSwitchChar(atom), rows[i].removed) << "row " << i;
    EXPECT_EQ(Wide(atom), rows[i].left) << "row " << i;
  }
}

}  // namespace
