// The firewall step on an in-memory profile: log lines, recorded lines, ports for both protocols, and the undo.
#include "installer/firewall_exceptions.h"

#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "tests/system/fake_firewall.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first two cases check how entry lines are judged and split; the others run the whole step
// against a FakeProfile. There the lines in Settings.firewallEntries go in, and three results are
// compared: the log text, the lines kept in FirewallLines, and the applications and ports in
// FakeState. The undo takes FirewallLines as its input, so an opened port that was not recorded
// stays open.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

std::string LogBytes() {
  String content;
  if (InstallLog::Stream().ReadAll(content) != kFileOk) return "<unreadable>";
  return Bytes(content);
}

// Blank lines after the last entry and an entirely empty text pass, but a malformed line fails the
// text even when a good one follows, as with "x" before "a;b;c;d".
TEST(FirewallLineShape, FourFieldsOrBlank) {
  const struct {
    const char* text;
    bool wellFormed;
  } rows[] = {
      {"a;b;c;d", true},          {"a;b;c", false},        {"a;b;c;d;e", false},
      {"a;b;c;d\r\n", true},      {"a;b;c;d\r\n\r\n", true}, {";;;", true},
      {"x\r\na;b;c;d", false},    {"a;b;c;d\r\n  \r\n", true}, {"", true},
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(FirewallLinesWellFormed(String(rows[i].text)), rows[i].wellFormed) << "row " << i;
}

TEST(FirewallLineShape, EmptyFieldsKept) {
  FirewallLine line;
  ASSERT_TRUE(SplitFirewallLine(String("8080;;3;"), line));
  EXPECT_EQ(Bytes(line.target), "8080");
  EXPECT_EQ(Bytes(line.name), "");
  EXPECT_EQ(Bytes(line.protocols), "3");
  EXPECT_EQ(Bytes(line.options), "");
}

class FirewallStep : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(InstallLog::Open());
    // The cases compare the whole log, so nothing may be left in it from before.
    InstallLog::Stream().Rewrite(String());
    InstallDirW = String(folder.Path().c_str());
    ProductName = String(L"Product");
    ASSERT_TRUE(TestFolder::Write(folder / L"app.exe", "MZ"));
    FirewallLines = String();
    fakeState = &state;
    profile = new FakeProfile;
  }
  void TearDown() override {
    EXPECT_EQ(profile->Release(), 0u) << "released on every path";
    fakeState = nullptr;
    Settings.firewallEntries = String();
  }
  TestFolder folder{L"firewall"};
  FakeState state;
  FakeProfile* profile = nullptr;
};

TEST_F(FirewallStep, AddsLogsRecordsAndUndoes) {
  // The third field 3 opens a port for TCP and UDP, and 1 for TCP alone, so 8080 and 9090 make
  // three ports.
  Settings.firewallEntries =
      String("app.exe;Tool;0;\r\n8080;;3;\r\n9090;Quiet;1;1\r\nmissing.exe;x;0;\r\n\r\n");
  FirewallProfile firewall;
  ASSERT_EQ(firewall.ConnectTo(profile, &kFakeEntries), kFirewallOk);
  AddFirewallExceptions(firewall);
  EXPECT_FALSE(firewall.IsConnected());
  std::string app = Bytes(String::FromManyA("C:\\vq-firewall-", Bytes(String::FromUIntA(GetCurrentProcessId())).c_str(),
                                            "\\app.exe", nullptr));
  // The last seven characters of the path are "app.exe"; cutting them leaves the folder with its
  // backslash for the missing file's line.
  EXPECT_EQ(LogBytes(), "Added firewall exception: " + app +
                            "\r\n"
                            "Added firewall exception: TCP port 8080\r\n"
                            "Added firewall exception: UDP port 8080\r\n"
                            "Added firewall exception: TCP port 9090\r\n"
                            "Failed to add firewall exception for \"" +
                            app.substr(0, app.size() - 7) + "missing.exe\": file does not exist\r\n");
  EXPECT_EQ(Bytes(FirewallLines), "app.exe;Tool;0;\r\n8080;;3;\r\n") << "option 1 and failures are not recorded";
  ASSERT_EQ(state.applications.size(), 1u);
  EXPECT_EQ(state.applications[0].name, L"Tool");
  ASSERT_EQ(state.ports.size(), 3u);
  EXPECT_EQ(state.ports[0].name, L"Product") << "an empty name is the product's";
  EXPECT_EQ(state.ports[1].protocol, kFirewallUdp);

  // The step has released the profile, so the undo needs a new connection.
  ASSERT_EQ(firewall.ConnectTo(profile, &kFakeEntries), kFirewallOk);
  RemoveFirewallExceptions(firewall, FirewallLines);
  EXPECT_FALSE(firewall.IsConnected());
  EXPECT_TRUE(state.applications.empty());
  // Port 9090 was opened, but its option 1 kept it out of the recorded lines.
  ASSERT_EQ(state.ports.size(), 1u) << "only the unrecorded port stays";
  EXPECT_EQ(state.ports[0].port, 9090);
}

TEST_F(FirewallStep, AFailedOpeningIsLoggedAndNotRecorded) {
  Settings.firewallEntries = String("8080;Web;1;");
  state.addFails = true;
  FirewallProfile firewall;
  ASSERT_EQ(firewall.ConnectTo(profile, &kFakeEntries), kFirewallOk);
  AddFirewallExceptions(firewall);
  EXPECT_EQ(LogBytes(), "Failed to open firewall port 8080, code 13\r\n");
  // With nothing recorded, a later undo has no line for a port that never opened.
  EXPECT_EQ(Bytes(FirewallLines), "");
}

}  // namespace
