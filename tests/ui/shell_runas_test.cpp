// ShellExecuteRunasRetry: the "runas" retry after access denied, for "open" or no verb only, in both text forms.
#include "ui/shell_runas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fake shell's answers, one per call, and the verbs it was called with.
std::vector<INT_PTR> answers;
std::vector<std::string> verbsSeen;
std::vector<std::wstring> filesSeen;

// Answers are used up from the front, and an empty list gives 42, a success because it is above
// 32. An answer of -1 is raised as an access violation instead of returned. It is erased first, so
// a wrong second call would get 42 and show up in verbsSeen.
INT_PTR NextAnswer() {
  INT_PTR answer = answers.empty() ? 42 : answers.front();
  if (!answers.empty()) answers.erase(answers.begin());
  if (answer == -1) RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
  return answer;
}

// The verb and file are stored before the answer is taken, so a call that crashes is still on
// record. The verb is narrowed unit by unit, which suits ASCII verbs only.
HINSTANCE FakeWide(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
  verbsSeen.push_back(verb == nullptr ? "(none)" : std::string(verb, verb + wcslen(verb)));
  filesSeen.push_back(file);
  return reinterpret_cast<HINSTANCE>(NextAnswer());
}

// Each byte becomes one wide unit without decoding, so a UTF-8 name that came this way would not
// match the decoded name a test expects.
HINSTANCE FakeNarrow(HWND, const char* verb, const char* file, const char*, const char*, int) {
  verbsSeen.push_back(verb == nullptr ? "(none)" : verb);
  filesSeen.push_back(std::wstring(file, file + strlen(file)));
  return reinterpret_cast<HINSTANCE>(NextAnswer());
}

class RunasRetry : public testing::Test {
protected:
  void SetUp() override {
    SetShellExecuteCalls(FakeWide, FakeNarrow);
    answers.clear();
    verbsSeen.clear();
    filesSeen.clear();
  }
  void TearDown() override { SetShellExecuteCalls(nullptr, nullptr); }
};

// The expected verbs list the calls in order, so its length also says whether a retry took place.
struct RetryRow {
  const char* verb;  // null: no verb
  std::vector<INT_PTR> answers;
  bool opened;
  std::vector<std::string> verbs;
};

// 5 is the shell's access denied, 32 the highest failure and 33 the lowest success. The "OPEN" row
// shows that the verb's case does not matter and that a retry answered with 2 is final.
const RetryRow kRows[] = {
    {nullptr, {5, 42}, true, {"(none)", "runas"}},
    {"open", {5, 42}, true, {"open", "runas"}},
    {"OPEN", {5, 2}, false, {"OPEN", "runas"}},
    {"", {5, 42}, true, {"", "runas"}},
    {"edit", {5}, false, {"edit"}},
    {"taskbarpin", {5}, false, {"taskbarpin"}},
    {"open", {2}, false, {"open"}},
    {"open", {33}, true, {"open"}},
    {"open", {32}, false, {"open"}},
    {"open", {-1}, false, {"open"}},
};

TEST_F(RunasRetry, RetriesOnlyAnOpenThatWasDenied) {
  for (int form = 0; form < 2; ++form) {
    for (size_t i = 0; i < std::size(kRows); ++i) {
      const RetryRow& row = kRows[i];
      answers = row.answers;
      verbsSeen.clear();
      std::wstring wideVerb = row.verb ? std::wstring(row.verb, row.verb + strlen(row.verb)) : L"";
      // A value the call would not set itself, so the 0 expected after a success must come from
      // the call.
      SetLastError(0xdeadbeef);
      bool opened = form == 0 ? ShellExecuteRunasRetry(L"C:\\x.txt", L"", L"", row.verb ? wideVerb.c_str() : nullptr, 1)
                              : ShellExecuteRunasRetryA("C:\\x.txt", "", "", row.verb, 1);
      EXPECT_EQ(opened, row.opened) << "row " << i << " form " << form;
      EXPECT_EQ(verbsSeen, row.verbs) << "row " << i << " form " << form;
      if (opened) {
        EXPECT_EQ(GetLastError(), 0u) << "row " << i;
      }
    }
  }
}

TEST_F(RunasRetry, AnEmptyFileIsAnInvalidName) {
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ShellExecuteRunasRetry(L"", nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  SetLastError(0xdeadbeef);
  // A file of blanks only is refused like an empty one, and neither form gets as far as the shell.
  EXPECT_FALSE(ShellExecuteRunasRetryA("  ", nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_TRUE(verbsSeen.empty());
}

TEST_F(RunasRetry, MarkedTextsGoWide) {
  // The leading "|" marks the text as UTF-8: the bytes C3 A4 must arrive as the single unit
  // U+00E4, without the mark.
  ASSERT_TRUE(ShellExecuteRunasRetryA("|C:\\\xC3\xA4.txt", nullptr, nullptr, "open", 1));
  ASSERT_EQ(filesSeen.size(), 1u);
  EXPECT_EQ(filesSeen[0], L"C:\\\u00e4.txt");
  filesSeen.clear();
  // The scheme and its slashes go, %20 becomes a space and %C3%A4 one letter, while the forward
  // slashes stay.
  ASSERT_TRUE(ShellExecuteRunasRetryA("file:///C:/No%20Such/%C3%A4.txt", nullptr, nullptr, nullptr, 1));
  ASSERT_EQ(filesSeen.size(), 1u);
  EXPECT_EQ(filesSeen[0], L"C:/No Such/\u00e4.txt") << "decoded and read as UTF-8";
}

}  // namespace
