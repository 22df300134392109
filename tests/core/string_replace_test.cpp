// Tests of the replace engines: in place, shorter and longer replacements, wildcards, confirmation, and the small replaces.
#include "core/text_search.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/text_forms.h"
#include "tests/support/guarded_page.h"

namespace {

// Drives String's replace calls from tables and compares the resulting text, the return value and
// what the request holds afterwards. The templates run the same rows for char and wchar_t: Replace
// picks the matching call at compile time, MakeString builds the inputs and Out converts results
// for comparison. A ReplaceRequest carries the texts, flags, start, limits and an optional confirm
// callback into the call, and brings back state such as lastPosition. Later tests cover refusal by
// callback, reads limited to the matched text, reuse of the buffer, and the small replaces that
// take no request.
template <class Char> int Replace(String& s, ReplaceRequest& request) {
  if constexpr (std::is_same_v<Char, char>) {
    return s.ReplaceTextA(request);
  } else {
    return s.ReplaceTextW(request);
  }
}

// The request's texts must be in the same form as the String they are used on, so both are built
// with the Char of the replace to be called.
template <class Char> void SetRequestTexts(ReplaceRequest& request, const std::string& search, const std::string& replacement) {
  request.search = MakeString<Char>(search);
  request.replacement = MakeString<Char>(replacement);
}

// expectedResult has two meanings. Normally it is the number of matches handled, skipped ones
// included: "aaaaa" with skip 1 and maxCount 2 gives 3, so skipped matches do not use up maxCount.
// With kSearchFirstOnly it is the position of the replaced match, or -1 if nothing was replaced,
// as with maxCount 0.
struct ReplaceRow {
  const char* text;
  const char* search;
  const char* replacement;
  uint32_t flags;
  int start;
  int maxCount;
  int skip;
  const char* expectedText;
  int expectedResult;
};

// The same number serves two columns: as maxCount it sets no practical limit, and as start it lies
// past the end of the text, from where a backward search begins.
constexpr int kAll = 0x7fffffff;
constexpr int kEnd = 0x7fffffff;

// Wildcards in the replacement are filled in order with what those of the search matched: "k*=*;"
// on "key=val;" captures "ey" and "val", so "[*|*]" gives "[ey|val]". A star takes the shortest
// stretch, which keeps "a1c a22c" two matches. A doubled star is a literal one, in the search as
// in the replacement. If the search has no star, the one in the replacement gives nothing, as in
// "x a[]c x".
const ReplaceRow kReplaceRows[] = {
    {"aaaa", "aa", "b", 0, 0, kAll, 0, "bb", 2},
    {"aXa", "a", "bb", 0, 0, kAll, 0, "bbXbb", 2},
    {"axbx", "x", "y", kSearchFirstOnly, 0, kAll, 0, "aybx", 1},
    {"a a a", "a", "b", 0, 0, kAll, 1, "a b b", 3},
    {"abc adc", "a?c", "x?y", kSearchQuestionMark, 0, kAll, 0, "xby xdy", 2},
    {"abc adc", "a?c", "<?" "?>", kSearchQuestionMark, 0, kAll, 0, "<b?> <d?>", 2},
    {"abc adc", "a?c", "?", kSearchQuestionMark, 0, kAll, 0, "b d", 2},
    {"abbc", "a*c", "[*]", kSearchStar, 0, kAll, 0, "[bb]", 1},
    // A set matches one character, so every engine steps by one.
    {"a,b;c", ",;", "__", kSearchCharSet, 0, kAll, 0, "a__b__c", 2},
    {"a,b;c", ",;", "_", kSearchCharSet, 0, kAll, 0, "a_b_c", 2},
    {"a,b;c", ",;", "", kSearchCharSet, 0, kAll, 0, "abc", 2},
    {",,", ",;", "-", kSearchCharSet, 0, kAll, 0, "--", 2},
    // Backwards, from the end: the last matches first.
    {"a-b-c", "-", "+", kSearchBackward, kEnd, 1, 0, "a-b+c", 1},
    {"a-b-c", "-", "==", kSearchBackward, kEnd, kAll, 0, "a==b==c", 2},
    {"a-b-c", "-", "==", kSearchBackward, kEnd, 1, 0, "a-b==c", 1},
    {"a--b--c", "--", ".", kSearchBackward, kEnd, 1, 0, "a--b.c", 1},
    {"a--b--c", "--", ".", kSearchBackward, kEnd, kAll, 1, "a.b--c", 2},
    {"a-b-c", "-", "+", kSearchBackward | kSearchFirstOnly, kEnd, kAll, 0, "a-b+c", 3},
    // Longer and shorter replacements at both ends of the text.
    {"xaxbx", "x", "yy", 0, 0, kAll, 0, "yyayybyy", 3},
    {"xxaxxbxx", "xx", "", 0, 0, kAll, 0, "ab", 3},
    {"xxaxxbxx", "xx", "y", 0, 0, kAll, 0, "yayby", 3},
    {"xx", "xx", "yyy", 0, 0, kAll, 0, "yyy", 1},
    {"aaa", "a", "", 0, 0, kAll, 0, "", 3},
    // Skip together with maxCount: the skipped matches are counted.
    {"aaaaa", "a", "b", 0, 0, 2, 1, "abbaa", 3},
    {"aaaaa", "a", "bb", 0, 0, 2, 1, "abbbbaa", 3},
    {"aaaaa", "a", "", 0, 0, 2, 1, "aaa", 3},
    {"a a a", "a", "b", 0, 0, kAll, 5, "a a a", 3},
    {"axa", "a", "bb", kSearchFirstOnly, 0, kAll, 1, "axbb", 2},
    // Starts, counts and searches that leave nothing to do.
    {"abc", "b", "x", 0, 0, 0, 0, "abc", 0},
    {"abc", "b", "x", kSearchFirstOnly, 0, 0, 0, "abc", -1},
    {"abc", "b", "x", 0, 0, -3, 0, "abc", 0},
    {"abc", "", "x", 0, 0, kAll, 0, "abc", 0},
    {"abc", "bcd", "x", 0, 0, kAll, 0, "abc", 0},
    {"abc", "c", "xy", 0, 10, kAll, 0, "abc", 0},
    {"abc", "a", "xy", 0, 1, kAll, 0, "abc", 0},
    {"abc", "a*c", "x", kSearchStar | kSearchBackward, kEnd, kAll, 0, "abc", 0},
    {"abc", "z", "x", kSearchFirstOnly, 0, kAll, 0, "abc", -1},
    {"", "a", "x", 0, 0, kAll, 0, "", 0},
    // The end-of-match flag does not move the replacement.
    {"abc", "b", "XY", kSearchGiveEnd, 0, kAll, 0, "aXYc", 1},
    {"AbA", "a", "x", kSearchNoCase, 0, kAll, 0, "xbx", 2},
    {"is this is", "is", "IS", kSearchWholeWord, 0, kAll, 0, "IS this IS", 2},
    // Several wildcard matches.
    {"a1c a22c a333c", "a*c", "<*>", kSearchStar, 0, kAll, 0, "<1> <22> <333>", 3},
    {"a1c a22c a333c", "a*c", "<*>", kSearchStar, 0, 1, 1, "a1c <22> a333c", 2},
    {"a1c a2c", "a*c", "X", kSearchStar | kSearchFirstOnly, 0, kAll, 0, "X a2c", 0},
    {"a1c a2c", "a*c", "XY", kSearchStar | kSearchFirstOnly, 0, kAll, 1, "a1c XY", 4},
    {"key=val;", "k*=*;", "[*|*]", kSearchStar, 0, kAll, 0, "[ey|val]", 1},
    {"k=v;", "k*=*;", "*", kSearchStar, 0, kAll, 0, "", 1},
    {"abzzc", "a?*c", "x?*", kSearchStar | kSearchQuestionMark, 0, kAll, 0, "xbzz", 1},
    {"a**b a*b", "a**b", "-", kSearchStar, 0, kAll, 0, "a**b -", 1},
    {"a1c\na2c", "a*c", "**", kSearchStar, 0, kAll, 0, "*\n*", 2},
    {"abc", "a*c", "", kSearchStar, 0, kAll, 0, "", 1},
    {"x abc x", "b", "[*]", kSearchStar, 0, kAll, 0, "x a[]c x", 1},
    // With a set each portion matches one character: a '?' takes only what it matched,
    // and the text after the match stays.
    {"a", "abcdefgh?", "[?]", kSearchStar | kSearchCharSet | kSearchQuestionMark, 0, kAll, 0, "[?]", 1},
    {"ab", "abcdefgh?", "[?]", kSearchStar | kSearchCharSet | kSearchQuestionMark, 0, kAll, 0, "[?][?]", 2},
    {"xa--", "ab*-", "<*>", kSearchStar | kSearchCharSet, 0, kAll, 0, "x<->", 1},
    {"a-b", "ab*ba", "<*>", kSearchStar | kSearchCharSet, 0, kAll, 0, "<->", 1},
};

template <class Char> void RunReplaceRows() {
  for (size_t i = 0; i < std::size(kReplaceRows); ++i) {
    const ReplaceRow& row = kReplaceRows[i];
    String s = MakeString<Char>(row.text);
    // The request is built anew for each row, because a replace writes to it and values left from
    // one row would reach the next.
    ReplaceRequest request;
    SetRequestTexts<Char>(request, row.search, row.replacement);
    request.flags = row.flags;
    request.start = row.start;
    request.maxCount = row.maxCount;
    request.skip = row.skip;
    EXPECT_EQ(row.expectedResult, Replace<Char>(s, request)) << FormName<Char>() << " row " << i;
    EXPECT_EQ(row.expectedText, Out<Char>(s)) << FormName<Char>() << " row " << i;
    // This is checked for all rows, including the one that sets kSearchGiveEnd: the flag is gone
    // from the request after the call. That row also shows "aXYc", so the replacement lands on the
    // start of the match and not on its end.
    EXPECT_EQ(0u, request.flags & kSearchGiveEnd) << FormName<Char>() << " row " << i;
  }
}

TEST(ReplaceText, RowsGiveTheirTextAndResultInBothForms) {
  RunReplaceRows<char>();
  RunReplaceRows<wchar_t>();
}

TEST(ReplaceText, PublicFormsTakeTheirTextsInEveryShape) {
  String a("a-b-c");
  EXPECT_EQ(2, a.ReplaceTextA("-", "+"));
  EXPECT_STREQ("a+b+c", a.TextA());
  // The last two arguments are the flags and the start. From index 2 only the plus at 3 is
  // reached, and the one at 1 stays.
  EXPECT_EQ(1, a.ReplaceTextA("+", String("=="), 0, 2));
  EXPECT_STREQ("a+b==c", a.TextA());
  // Lengths cut both texts short.
  EXPECT_EQ(1, a.ReplaceTextA("b==x", 3, "Bxyz", 1));
  EXPECT_STREQ("a+Bc", a.TextA());
  // The whole search text "+B" is replaced by a single character, so the text gets shorter.
  EXPECT_EQ(1, a.ReplaceTextWithCharA("+B", '_'));
  EXPECT_STREQ("a_c", a.TextA());

  String w(L"a-b-c");
  EXPECT_EQ(2, w.ReplaceTextW(L"-", L"+"));
  EXPECT_STREQ(L"a+b+c", w.TextW());
  EXPECT_EQ(1, w.ReplaceTextW(String(L"+"), String(L"=="), 0, 2));
  EXPECT_STREQ(L"a+b==c", w.TextW());
  EXPECT_EQ(1, w.ReplaceTextW(L"==", String(L"=")));
  // With kSearchFirstOnly the result is the position, so 0 means that the match at the start was
  // replaced; the next line confirms it.
  EXPECT_EQ(0, w.ReplaceTextW(String(L"a"), L"A", kSearchFirstOnly));
  EXPECT_STREQ(L"A+b=c", w.TextW());
}

// Refuses every second match it is asked about and records what it was shown.
struct RecordingRequest : ReplaceRequest {
  // One pair of position and length for each question, in the order asked.
  std::vector<std::pair<int, int>> asked;
};

// Returning true refuses the match. The pair is stored before the test, so the size is 1 at the
// first question, which is accepted, and 2 at the second, which is refused. The cast requires that
// the callback gets the very request the test created, since only a RecordingRequest has the list.
bool RefuseEverySecond(String&, ReplaceRequest& request, int position, int length) {
  RecordingRequest& r = static_cast<RecordingRequest&>(request);
  r.asked.emplace_back(position, length);
  return r.asked.size() % 2 == 0;
}

// A refused match is not in the returned count, unlike one passed over by skip: four questions
// with two refusals give 2. It does use up maxCount, though, so a limit of 2 ends after two
// questions with one replacement. The rows use replacements of equal, longer and shorter length, a
// star and the backward direction.
template <class Char> void RunConfirmRows() {
  struct Row {
    const char* search;
    const char* replacement;
    uint32_t flags;
    int maxCount;
    const char* expectedText;
    int expectedCount;
    int asked;
  } rows[] = {
      {"a", "b", 0, kAll, "b a b a", 2, 4},
      {"a", "bb", 0, kAll, "bb a bb a", 2, 4},
      {"a", "", 0, kAll, " a  a", 2, 4},
      {"a", "<*>", kSearchStar, kAll, "<> a <> a", 2, 4},
      {"a", "b", kSearchBackward, kAll, "a b a b", 2, 4},
      // A refused match is handled: maxCount 2 ends after the first refusal.
      {"a", "b", 0, 2, "b a a a", 1, 2},
      {"a", "bb", 0, 2, "bb a a a", 1, 2},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s = MakeString<Char>("a a a a");
    RecordingRequest request;
    SetRequestTexts<Char>(request, rows[i].search, rows[i].replacement);
    request.flags = rows[i].flags;
    // A backward search begins at its start position, so it needs one past the end to reach the
    // last match.
    request.start = (rows[i].flags & kSearchBackward) != 0 ? kEnd : 0;
    request.maxCount = rows[i].maxCount;
    request.confirm = RefuseEverySecond;
    EXPECT_EQ(rows[i].expectedCount, Replace<Char>(s, request)) << FormName<Char>() << " row " << i;
    EXPECT_EQ(rows[i].expectedText, Out<Char>(s)) << FormName<Char>() << " row " << i;
    // The loop below runs over the questions actually asked, so a wrong number has to stop the
    // check here. ASSERT leaves only this helper, and the caller still goes on with the other
    // form.
    ASSERT_EQ(static_cast<size_t>(rows[i].asked), request.asked.size()) << FormName<Char>() << " row " << i;
    for (size_t k = 0; k < request.asked.size(); ++k) {
      // The positions refer to the original text "a a a a", with matches at 0, 2, 4 and 6, or 6
      // down to 0 backwards. They stay the same when earlier replacements have changed the length:
      // with "bb" the second question is still about position 2.
      const int expectedPosition = (rows[i].flags & kSearchBackward) != 0 ? 6 - 2 * static_cast<int>(k) : 2 * static_cast<int>(k);
      EXPECT_EQ(expectedPosition, request.asked[k].first) << FormName<Char>() << " row " << i << " match " << k;
      EXPECT_EQ(1, request.asked[k].second) << FormName<Char>() << " row " << i << " match " << k;
    }
  }
}

TEST(ReplaceText, ConfirmRefusingEverySecondMatchLeavesThoseInPlace) {
  RunConfirmRows<char>();
  RunConfirmRows<wchar_t>();
}

// Returning false would accept the match. If refuseAll were ignored, the text would change and the
// list would fill, so either check would notice it.
bool CountCall(String&, ReplaceRequest& request, int, int) {
  static_cast<RecordingRequest&>(request).asked.emplace_back(0, 0);
  return false;
}

template <class Char> void RunRefuseAll() {
  const uint32_t flags[] = {0, kSearchStar, kSearchFirstOnly};
  // One replacement has the length of the match and one is longer, so refusal is checked both
  // where the text could be overwritten in place and where it would have to grow.
  const char* replacements[] = {"b", "bb"};
  for (uint32_t f : flags) {
    for (const char* replacement : replacements) {
      String s = MakeString<Char>("a a");
      RecordingRequest request;
      SetRequestTexts<Char>(request, "a", replacement);
      request.flags = f;
      request.refuseAll = true;
      request.confirm = CountCall;
      // Nothing is replaced, which reads as -1 in the result that gives a position and as 0 in the
      // one that gives a count.
      EXPECT_EQ((f & kSearchFirstOnly) != 0 ? -1 : 0, Replace<Char>(s, request)) << FormName<Char>() << " flags " << f;
      EXPECT_EQ("a a", Out<Char>(s)) << FormName<Char>() << " flags " << f;
      EXPECT_TRUE(request.asked.empty()) << FormName<Char>() << " flags " << f;
    }
  }
}

TEST(ReplaceText, RefuseAllRefusesWithoutAsking) {
  RunRefuseAll<char>();
  RunRefuseAll<wchar_t>();
}

// lastPosition is an index into the finished text and not into the original. In "a a a" the last
// match is at 4; with "bbb" the result is "bbb bbb bbb" and its last replacement begins at 8. With
// an empty replacement only the two spaces remain, so the position is 2.
template <class Char> void RunLastPositions() {
  struct Row {
    const char* replacement;
    uint32_t flags;
    int lastPosition;
  } rows[] = {{"b", 0, 4}, {"bbb", 0, 8}, {"", 0, 2}, {"bbb", kSearchStar, 8}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    String s = MakeString<Char>("a a a");
    ReplaceRequest request;
    SetRequestTexts<Char>(request, "a", rows[i].replacement);
    request.flags = rows[i].flags;
    Replace<Char>(s, request);
    EXPECT_EQ(rows[i].lastPosition, request.lastPosition) << FormName<Char>() << " row " << i;
  }
}

// The '?' merge of a wildcard replace reads the matched text only: with a set the match
// is one character, whatever the length of the set, and the text ends at a page
// without access. Every match is refused, so the lent block is never replaced.
template <class Char> void MergeOverGuardedText() {
  GuardedPage page;
  ASSERT_TRUE(page.ok());
  const Text<Char> text = In<Char>("a");
  String s;
  // The length is in bytes, so the wide form passes 2 for its single unit.
  page.Lend(s, text.data(), static_cast<int>(text.size() * sizeof(Char)));
  ReplaceRequest request;
  SetRequestTexts<Char>(request, "abcdefgh?", "[?]");
  request.flags = kSearchStar | kSearchCharSet | kSearchQuestionMark;
  request.refuseAll = true;
  EXPECT_EQ(0, Replace<Char>(s, request)) << FormName<Char>();
  // The replacement is merged before the refusal takes effect, so work shows it. The search's
  // question mark is at index 8, but a set match covers one character, so nothing matches that
  // index and the question mark in the replacement stays as written.
  EXPECT_EQ("[?]", Out<Char>(request.work)) << FormName<Char>();
  EXPECT_EQ("a", Out<Char>(s)) << FormName<Char>();
  // The block belongs to the page, and s is declared after it and therefore destroyed first. It
  // has to be taken back while s still exists.
  EXPECT_TRUE(page.TakeBack(s)) << FormName<Char>();
}

TEST(ReplaceText, QuestionMarksOfASetMatchReadOnlyTheMatchedCharacter) {
  MergeOverGuardedText<char>();
  MergeOverGuardedText<wchar_t>();
  // Here nothing is refused, so the merged text actually replaces the matched character in an
  // ordinary String.
  String a("a");
  EXPECT_EQ(1, a.ReplaceTextA("abcdefgh?", "[?]", 0x84004));
  EXPECT_EQ("[?]", Out<char>(a));
  String w(L"a");
  EXPECT_EQ(1, w.ReplaceTextW(L"abcdefgh?", L"[?]", 0x84004));
  EXPECT_EQ("[?]", Out<wchar_t>(w));
}

TEST(ReplaceText, LastPositionIsThatOfTheLastReplacementInTheResult) {
  RunLastPositions<char>();
  RunLastPositions<wchar_t>();
}

TEST(ReplaceText, EqualLengthsReplaceInPlace) {
  String a("a,b;c,d");
  // The address of the buffer is kept to show that a replacement as long as the match overwrites
  // the text without a new block.
  const char* block = a.Data();
  // The search text has two characters, but with kSearchCharSet each match is one, so the
  // one-character replacement counts as equal in length.
  EXPECT_EQ(3, a.ReplaceTextA(",;", "_", kSearchCharSet));
  EXPECT_EQ(block, a.Data());
  String w(L"abab");
  const char* wideBlock = w.Data();
  // The search goes on behind each replacement. The result "baba" has a new "ab" at 1, so starting
  // over from the front would report more than 2.
  EXPECT_EQ(2, w.ReplaceTextW(L"ab", L"ba"));
  EXPECT_EQ(wideBlock, w.Data());
  EXPECT_STREQ(L"baba", w.TextW());
}

// Only the first match changes, and the result tells whether there was one. An empty replacement
// deletes the match; an empty search text finds nothing.
TEST(ReplaceText, FirstOccurrenceIsReplacedByText) {
  struct Row {
    const char* text;
    const char* search;
    const char* replacement;
    bool found;
    const char* expected;
  } rows[] = {
      {"abcabc", "bc", "X", true, "aXabc"}, {"abcabc", "bc", "", true, "aabc"},   {"abc", "x", "X", false, "abc"},
      {"abc", "", "X", false, "abc"},       {"abc", "abc", "xyzw", true, "xyzw"}, {"", "a", "b", false, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String a(rows[i].text);
    EXPECT_EQ(rows[i].found, a.ReplaceFirstA(rows[i].search, rows[i].replacement)) << "A row " << i;
    EXPECT_EQ(rows[i].expected, Out<char>(a)) << "A row " << i;
    String w = MakeString<wchar_t>(rows[i].text);
    // The temporary texts live until the end of the full expression, so the pointers from c_str
    // stay valid during the call.
    EXPECT_EQ(rows[i].found, w.ReplaceFirstW(In<wchar_t>(rows[i].search).c_str(), In<wchar_t>(rows[i].replacement).c_str()))
        << "W row " << i;
    EXPECT_EQ(rows[i].expected, Out<wchar_t>(w)) << "W row " << i;
  }
}

// The count is of matches, not of visible changes: replacing 'A' by 'a' without exact case in
// "aAbA" gives 3, although the first 'a' looks the same afterwards. Without exact, both cases
// match and all become the one target character.
TEST(ReplaceText, CharactersAreReplacedInPlace) {
  struct Row {
    const char* text;
    char from;
    char to;
    bool exact;
    const char* expected;
    int count;
  } rows[] = {
      {"aAbA", 'a', 'x', true, "xAbA", 1}, {"aAbA", 'a', 'x', false, "xxbx", 3}, {"aAbA", 'A', 'a', false, "aaba", 3},
      {"1-2", '-', '+', false, "1+2", 1},  {"", 'a', 'b', true, "", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String a(rows[i].text);
    EXPECT_EQ(rows[i].count, a.ReplaceCharA(rows[i].from, rows[i].to, rows[i].exact)) << "A row " << i;
    EXPECT_EQ(rows[i].expected, Out<char>(a)) << "A row " << i;
    String w = MakeString<wchar_t>(rows[i].text);
    EXPECT_EQ(rows[i].count, w.ReplaceCharW(rows[i].from, rows[i].to, rows[i].exact)) << "W row " << i;
    EXPECT_EQ(rows[i].expected, Out<wchar_t>(w)) << "W row " << i;
  }
}

// Inserted text is not searched again, so replacing a comma by two commas ends after one match.
// With kSearchSkipQuoted the comma between quotes stays, which makes 2 instead of 3. A null
// replacement deletes the byte, just as an empty one does.
TEST(ReplaceText, ByteIsReplacedByTextOutsideQuotes) {
  struct Row {
    const char* text;
    char byte;
    const char* replacement;
    uint32_t flags;
    const char* expected;
    int count;
  } rows[] = {
      {"a,b,\"c,d\"", ',', ";;", kSearchSkipQuoted, "a;;b;;\"c,d\"", 2},
      {"a,b,\"c,d\"", ',', ";;", 0, "a;;b;;\"c;;d\"", 3},
      {"a,b", ',', ",,", 0, "a,,b", 1},
      {"aAb", 'a', "-", kSearchNoCase, "--b", 2},
      {"a,b", ',', "", 0, "ab", 1},
      {"a,b", ',', nullptr, 0, "ab", 1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String a(rows[i].text);
    EXPECT_EQ(rows[i].count, a.ReplaceCharByTextA(rows[i].byte, rows[i].replacement, rows[i].flags)) << "row " << i;
    EXPECT_EQ(rows[i].expected, Out<char>(a)) << "row " << i;
  }
}

// Replacing "+" by "+" still counts as 1, since the result is the number of matches.
// kSearchGiveEnd must not shift the place of the replacement: "a--b" becomes "a+b" with it too.
TEST(ReplaceText, TextIsReplacedByOneUnit) {
  struct Row {
    const char* text;
    const char* search;
    uint32_t flags;
    const char* expected;
    int count;
  } rows[] = {
      {"a--b--c", "--", 0, "a+b+c", 2},
      {"+", "+", 0, "+", 1},
      {"a--b--c", "--", kSearchBackward, "a+b+c", 2},
      {"a,b;c", ",;", kSearchCharSet, "a+b+c", 2},
      {"a--b", "--", kSearchGiveEnd, "a+b", 1},
      {"abc", "", 0, "abc", 0},
      {"ab", "abc", 0, "ab", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String w = MakeString<wchar_t>(rows[i].text);
    EXPECT_EQ(rows[i].count, w.ReplaceTextByCharW(In<wchar_t>(rows[i].search).c_str(), L'+', rows[i].flags)) << "row " << i;
    EXPECT_EQ(rows[i].expected, Out<wchar_t>(w)) << "row " << i;
  }
  // A String without text and a null search text both give 0 instead of an error.
  String none;
  EXPECT_EQ(0, none.ReplaceTextByCharW(L"a", L'+', 0));
  EXPECT_EQ(0, none.ReplaceTextByCharW(nullptr, L'+', 0));
}

}  // namespace
