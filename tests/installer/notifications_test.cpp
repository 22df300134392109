// Notifications in process: the placeholders of a URL, the worker's loop over its queue, the worker that only a real URL starts, and the firewall entry of the first request.
// The worker lives for the whole process, so the case that needs it unstarted comes first.
#include "installer/notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_pages.h"
#include "core/text_codecs.h"
#include "installer/firewall_authorization.h"
#include "installer/run_state.h"
#include "system/firewall.h"
#include "system/os_version.h"
#include "system/program_path.h"
#include "system/vq_thread.h"
#include "tests/system/fake_firewall.h"

namespace {

std::string Text(const String& s) { return std::string(s.TextA(), s.Length()); }

std::string Encoded(const String& text) {
  String out;
  UrlEncodeString(out, text, 0);
  return Text(out);
}

TEST(WebNotificationStart, BlankUrlsStartNoWorker) {
  for (const char* url : {"", " ", " \t\r\n "}) {
    QueueWebNotification(String(url), false);
    QueueWebNotification(String(url), true);
  }
  EXPECT_FALSE(WebNotificationWorkerStarted());
}

TEST(ExpandUrlPlaceholders, EachPlaceholderWithoutCaseInOrder) {
  const OsVersionInfo& os = GetOsVersionInfo();
  const std::string name = Encoded(GetOsNameA(kOsNameNoPrefix));
  const std::string description = Encoded(GetOsNameA(0));
  const std::string major = std::to_string(os.Major()), minor = std::to_string(os.Minor());
  SessionNumber = 0x2A;
  const struct {
    const char* url;
    const char* version;
    std::string expected;
  } rows[] = {
      {"http://h/a?v=%version%", "1.0 beta/2", "http://h/a?v=1.0%20beta%2F2"},
      {"http://h/?s=%Session%", "", "http://h/?s=000000000000002A"},
      {"http://h/?s=%SESSION%&v=%VeRsIoN%", "3", "http://h/?s=000000000000002A&v=3"},
      {"  \thttp://h/?os=%OS%  \r\n", "", "http://h/?os=" + std::to_string(os.OsCode())},
      {"http://h/?%OSMajor%.%osminor%", "", "http://h/?" + major + "." + minor},
      {"http://h/?n=%OSName%&d=%OSDescription%", "", "http://h/?n=" + name + "&d=" + description},
      {"http://h/?srv=%OSServer%", "", std::string("http://h/?srv=") + (os.IsServer() ? "1" : "0")},
      // A version that reads as a later placeholder stays as written: it is encoded first.
      {"http://h/?v=%version%", "%Session%", "http://h/?v=%25Session%25"},
      {"http://h/?%Unknown%&%version", "9", "http://h/?%Unknown%&%version"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String url(rows[i].url);
    ExpandUrlPlaceholders(url, String(rows[i].version));
    EXPECT_EQ(Text(url), rows[i].expected) << i;
  }
  SessionNumber = 0x7FEDCBA987654321;
  String url("%session%");
  ExpandUrlPlaceholders(url, String());
  EXPECT_EQ(Text(url), "7FEDCBA987654321");
}

TEST(ProblemReportText, ProductVersionOsFileNameAndFailure) {
  ProductName = L"Vexamo Report \x263A";
  String report = ProblemReportText(String(L"Could not write a.txt\r\n\xD800!"));
  String program = GetProgramFileNameW();
  String os = GetOsNameW(0);
  String expected = String::FromManyW(L"Vexamo Report \x263A \r\nInstaller version: 43.0\r\nOS: ", os.TextW(), L"\r\n",
                                      program.TextW(), L"\r\nCould not write a.txt\r\n?!", nullptr);
  String utf8;
  Utf16ToUtf8Replacing(expected.TextW(), expected.LengthW(), utf8);
  EXPECT_EQ(Text(report), Text(utf8)) << "UTF-8, a lone surrogate as '?'";
}

std::vector<std::string> handledRequests;

// A slow request keeps the loop busy while the rest are queued behind it.
void RecordRequest(const GenericCommand& request) {
  if (Text(request.text) == "slow") Sleep(300);
  handledRequests.push_back(Text(request.text));
}

class LoopThread : public Thread {
public:
  void Run() override { RunWebNotifyLoop(*this, RecordRequest); }
};

// Words other than a request and the stop change nothing; the stop ends the loop only after
// every request queued before it, and what follows it is never handled.
TEST(WebNotifyLoop, UnknownWordsIgnoredAndTheStopAfterEveryEarlierRequest) {
  handledRequests.clear();
  auto* thread = new LoopThread;
  ASSERT_TRUE(thread->Start(kThreadPriorityNormal));
  const struct {
    uint32_t command;
    const char* text;
  } queued[] = {{0, "first"}, {7, "seven"}, {2, "two"}, {0, "second"}, {0xFFFFFFFF, "all ones"}, {0, "third"}};
  for (const auto& row : queued) thread->Commands().PostValues(row.command, 0, 0, String(row.text));
  EXPECT_EQ(WaitForSingleObject(thread->Handle(), 1000), DWORD(WAIT_TIMEOUT)) << "no word but the stop ends it";
  thread->Commands().PostValues(0, 0, 0, String("slow"));
  thread->Commands().PostValues(0, 0, 0, String("before the stop"));
  thread->Commands().PostValues(1, 0, 0, String());
  thread->Commands().PostValues(0, 0, 0, String("after the stop"));
  EXPECT_EQ(WaitForSingleObject(thread->Handle(), 10000), DWORD(WAIT_OBJECT_0));
  const std::vector<std::string> expected = {"first", "second", "third", "slow", "before the stop"};
  EXPECT_EQ(handledRequests, expected);
  thread->Release();
}

std::wstring OwnPath() {
  String path;
  GetProgramPathW(path);
  return std::wstring(path.TextW(), path.LengthW());
}

FakeProfile* fakeProfile = nullptr;

int ConnectToFake(FirewallProfile& firewall) { return firewall.ConnectTo(fakeProfile, &kFakeEntries); }

// Requests to a port nothing listens on fail at once, also their plain retry. The requests
// never open the firewall, and the stop takes back only an entry this run marked as added.
TEST(WebNotificationWorker, RequestsAddNoFirewallEntryAndTheStopRemovesNoneItDidNotAdd) {
  FakeState state;
  state.applications = {{L"C:\\other.exe", L"Other"}};
  fakeState = &state;
  fakeProfile = new FakeProfile;
  NotificationSeams.connectFirewall = ConnectToFake;

  QueueWebNotification(String("http://127.0.0.1:9/one"), false);
  ASSERT_TRUE(WebNotificationWorkerStarted());
  QueueWebNotification(String("http://127.0.0.1:9/two"), true);
  EXPECT_EQ(state.applications.size(), 1u) << "no entry for the requests";
  EXPECT_FALSE(HasFirewallAuthorizationMark());

  state.applications.push_back({OwnPath(), L"Installer"});
  StopWebNotifications();
  EXPECT_FALSE(WebNotificationWorkerStarted());
  EXPECT_EQ(state.applications.size(), 2u) << "an entry this run did not add stays";

  fakeProfile->Release();
  fakeState = nullptr;
}

}  // namespace
