// FirewallProfile: every result code on an in-memory profile with a switch per failing call, and Wine's own answers.
#include "system/firewall.h"

#include "tests/system/fake_firewall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixture lists this path as enabled, so operations on it exercise the cases where the program
// is already present.
constexpr const wchar_t* kTool = L"C:\\Program Files\\Tool\\tool.exe";

// A connected profile over a fresh fake firewall holding one enabled and one disabled
// program, TCP port 80 open and UDP port 53 closed.
class FakeFirewall : public testing::Test {
protected:
  // fakeState has to point at the filled state before the profile is used, since the fake objects
  // work on it. ConnectTo adds a reference of its own, and the one from new stays with the test
  // until TearDown.
  void SetUp() override {
    // The values are path, name, port, protocol and enabled, where a final false marks a disabled
    // entry. The fixture starts with 2 programs and 2 ports, the counts that the table rows build
    // on.
    state.applications = {{kTool, L"Tool"}, {L"C:\\off.exe", L"Off", 0, 0, false}};
    state.ports = {{L"", L"Web", 80, kFirewallTcp}, {L"", L"Names", 53, kFirewallUdp, false}};
    fakeState = &state;
    profileObject = new FakeProfile;
    ASSERT_EQ(firewall.ConnectTo(profileObject, &kFakeEntries), kFirewallOk);
  }
  void TearDown() override {
    // The profile wrapper must let go first. Only then is the test's reference the last one, and a
    // remaining count other than 0 reveals a leaked or doubled release.
    firewall.Release();
    EXPECT_EQ(profileObject->Release(), 0u) << "the profile's own reference is the last";
    // The state dies with the fixture, so the global pointer must not outlive it.
    fakeState = nullptr;
  }
  FakeState state;
  FakeProfile* profileObject = nullptr;
  FirewallProfile firewall;
};

struct OperationRow {
  const char* what;
  // Names the switch in FakeState to turn on for this row. A null pointer means that no call is
  // made to fail.
  bool FakeState::*failing;
  // A plain function pointer, which is why each operation below is a small free function with its
  // arguments built in.
  int (*operation)(FirewallProfile&);
  int expected;
  // Checked after failures too, so a row also proves that a failed operation left no half-made
  // entry behind.
  size_t applications, ports;  // entries afterwards
};

int AddNew(FirewallProfile& f) { return f.AddApplication(L"C:\\new.exe", L"New", 0); }
int AddListed(FirewallProfile& f) { return f.AddApplication(kTool, L"Tool", 0); }
int AddListedAsked(FirewallProfile& f) { return f.AddApplication(kTool, L"Tool", kFirewallReportPresent); }
int AddDisabled(FirewallProfile& f) { return f.AddApplication(L"C:\\off.exe", L"Off", 0); }
int AddNoName(FirewallProfile& f) { return f.AddApplication(kTool, nullptr, 0); }
int AddNoPath(FirewallProfile& f) { return f.AddApplication(nullptr, L"x", 0); }
int RemoveListed(FirewallProfile& f) { return f.RemoveApplication(kTool, 0); }
int RemoveDisabled(FirewallProfile& f) { return f.RemoveApplication(L"C:\\off.exe", 0); }
int RemoveDisabledAsked(FirewallProfile& f) { return f.RemoveApplication(L"C:\\off.exe", kFirewallReportAbsent); }
int RemoveAbsentAsked(FirewallProfile& f) { return f.RemoveApplication(L"C:\\none.exe", kFirewallReportAbsent); }
// Port 80 is open for TCP only. An entry matches by number and protocol together, so this adds a
// third port entry.
int OpenUdp80(FirewallProfile& f) { return f.OpenPort(80, kFirewallUdp, L"Web", 0); }
int OpenTcp80(FirewallProfile& f) { return f.OpenPort(80, kFirewallTcp, L"Web", 0); }
int OpenTcp80Asked(FirewallProfile& f) { return f.OpenPort(80, kFirewallTcp, L"Web", kFirewallReportPresent); }
int CloseTcp80(FirewallProfile& f) { return f.ClosePort(80, kFirewallTcp, 0); }
int CloseUdp53(FirewallProfile& f) { return f.ClosePort(53, kFirewallUdp, 0); }
int CloseUdp53Asked(FirewallProfile& f) { return f.ClosePort(53, kFirewallUdp, kFirewallReportAbsent); }

// A disabled entry counts as absent: adding it again gives 3 programs, and removing it succeeds
// with nothing removed. Without a flag, finding the work already done returns 0; the report flags
// turn that into 29 for present and 28 for absent. Codes 12, 13 and 14 are shared by programs and
// ports, while a failing list or state has its own code for each: 8 and 9 against 15 and 16.
const OperationRow kRows[] = {
    {"add a new program", nullptr, AddNew, 0, 3, 2},
    {"add a listed program", nullptr, AddListed, 0, 2, 2},
    {"add a listed program, asked", nullptr, AddListedAsked, 29, 2, 2},
    {"a disabled program is added again", nullptr, AddDisabled, 0, 3, 2},
    {"no name", nullptr, AddNoName, 7, 2, 2},
    {"no path", nullptr, AddNoPath, 7, 2, 2},
    {"no applications", &FakeState::noApplications, AddNew, 8, 2, 2},
    {"enabled state fails", &FakeState::stateFails, AddListed, 9, 2, 2},
    {"no new program entry", &FakeState::noNewEntry, AddNew, 10, 2, 2},
    {"image name refused", &FakeState::imageFails, AddNew, 11, 2, 2},
    {"name refused", &FakeState::nameFails, AddNew, 12, 2, 2},
    {"add refused", &FakeState::addFails, AddNew, 13, 2, 2},
    {"a fault in the look-up", &FakeState::itemFaults, AddNew, 27, 2, 2},
    {"remove a listed program", nullptr, RemoveListed, 0, 1, 2},
    {"remove a disabled program", nullptr, RemoveDisabled, 0, 2, 2},
    {"remove a disabled program, asked", nullptr, RemoveDisabledAsked, 28, 2, 2},
    {"remove an absent program, asked", nullptr, RemoveAbsentAsked, 28, 2, 2},
    {"removal refused", &FakeState::removeFails, RemoveListed, 14, 2, 2},
    {"open a port open for the other protocol only", nullptr, OpenUdp80, 0, 2, 3},
    {"open an open port", nullptr, OpenTcp80, 0, 2, 2},
    {"open an open port, asked", nullptr, OpenTcp80Asked, 29, 2, 2},
    {"no ports", &FakeState::noPorts, OpenUdp80, 15, 2, 2},
    {"port state fails", &FakeState::stateFails, OpenTcp80, 16, 2, 2},
    {"no new port entry", &FakeState::noNewEntry, OpenUdp80, 18, 2, 2},
    {"port number refused", &FakeState::portFails, OpenUdp80, 19, 2, 2},
    {"protocol refused", &FakeState::protocolFails, OpenUdp80, 20, 2, 2},
    {"port name refused", &FakeState::nameFails, OpenUdp80, 12, 2, 2},
    {"port add refused", &FakeState::addFails, OpenUdp80, 13, 2, 2},
    {"close an open port", nullptr, CloseTcp80, 0, 2, 1},
    {"close a closed port", nullptr, CloseUdp53, 0, 2, 2},
    {"close a closed port, asked", nullptr, CloseUdp53Asked, 28, 2, 2},
    {"port removal refused", &FakeState::removeFails, CloseTcp80, 14, 2, 2},
    {"no ports to close", &FakeState::noPorts, CloseTcp80, 15, 2, 2},
};

TEST_F(FakeFirewall, EveryResultCode) {
  const FakeState fresh = state;
  for (const OperationRow& row : kRows) {
    // Operations change the lists and switches stay on, so each row starts from the saved copy.
    // Assigning in place keeps the address that fakeState holds, and the same connected profile
    // serves all rows.
    state = fresh;
    if (row.failing != nullptr) state.*row.failing = true;
    EXPECT_EQ(row.operation(firewall), row.expected) << row.what;
    EXPECT_EQ(state.applications.size(), row.applications) << row.what;
    EXPECT_EQ(state.ports.size(), row.ports) << row.what;
  }
}

TEST_F(FakeFirewall, NewEntriesCarryTheirFields) {
  // Only a null name is a missing argument, as AddNoName shows; an empty one is stored as given.
  ASSERT_EQ(firewall.AddApplication(L"C:\\new.exe", L"", 0), kFirewallOk);
  EXPECT_EQ(state.applications.back().path, L"C:\\new.exe");
  EXPECT_EQ(state.applications.back().name, L"") << "an empty name is not missing";
  ASSERT_EQ(firewall.OpenPort(8080, kFirewallUdp, L"Alt", 0), kFirewallOk);
  EXPECT_EQ(state.ports.back().port, 8080);
  EXPECT_EQ(state.ports.back().protocol, kFirewallUdp);
  EXPECT_EQ(state.ports.back().name, L"Alt");
}

TEST_F(FakeFirewall, LookUpsAnswerEnabledEntriesOnly) {
  // Set to the opposite of the expected answer, so a call that does not write it cannot pass.
  bool answer = true;
  EXPECT_EQ(firewall.IsApplicationListed(kTool, &answer), kFirewallOk);
  EXPECT_TRUE(answer);
  EXPECT_EQ(firewall.IsApplicationListed(L"C:\\off.exe", &answer), kFirewallOk);
  EXPECT_FALSE(answer);
  // The previous call left false here, so it is set again to prove that a refused call also clears
  // the answer.
  answer = true;
  EXPECT_EQ(firewall.IsApplicationListed(nullptr, &answer), kFirewallMissingArgument);
  EXPECT_FALSE(answer);
  EXPECT_EQ(firewall.IsPortOpen(80, kFirewallTcp, &answer), kFirewallOk);
  EXPECT_TRUE(answer);
  EXPECT_EQ(firewall.IsPortOpen(53, kFirewallUdp, &answer), kFirewallOk);
  EXPECT_FALSE(answer);
}

TEST_F(FakeFirewall, SecondConnectKeepsTheProfile) {
  FakeState other;
  auto* otherProfile = new FakeProfile;
  // Connecting while connected reports success but keeps the first profile. The count of 1 below
  // is the test's own reference; a profile that had been taken would show 2.
  EXPECT_EQ(firewall.ConnectTo(otherProfile, &kFakeEntries), kFirewallOk);
  EXPECT_EQ(firewall.Connect(), kFirewallOk);
  EXPECT_EQ(otherProfile->references, 1) << "the second profile was not taken";
  otherProfile->Release();
  // Goes from 2 programs to 1, which shows that the connection works after both extra connects.
  EXPECT_EQ(RemoveListed(firewall), kFirewallOk);
  EXPECT_EQ(state.applications.size(), 1u) << "the first profile still answers";
}

TEST(Firewall, NotConnectedTouchesNothing) {
  FirewallProfile firewall;
  bool answer = true;
  EXPECT_EQ(firewall.AddApplication(kTool, L"Tool", 0), kFirewallNotConnected);
  // With null arguments the result is still kFirewallNotConnected, so the connection is checked
  // before the arguments.
  EXPECT_EQ(firewall.AddApplication(nullptr, nullptr, 0), kFirewallNotConnected);
  EXPECT_EQ(firewall.RemoveApplication(kTool, 0), kFirewallNotConnected);
  EXPECT_EQ(firewall.OpenPort(80, kFirewallTcp, L"Web", 0), kFirewallNotConnected);
  EXPECT_EQ(firewall.ClosePort(80, kFirewallTcp, 0), kFirewallNotConnected);
  EXPECT_EQ(firewall.IsApplicationListed(kTool, &answer), kFirewallNotConnected);
  EXPECT_EQ(firewall.IsPortOpen(80, kFirewallTcp, &answer), kFirewallNotConnected);
  EXPECT_FALSE(answer);
  // Releasing a profile that was never connected is allowed and leaves it unconnected.
  firewall.Release();
  EXPECT_FALSE(firewall.IsConnected());
}

// Wine's firewall objects are a facade: every call succeeds, Item gives a fresh entry
// (disabled for programs, enabled for ports), a port's Remove is not implemented, and
// nothing is kept.
TEST(WineFirewall, ItsAnswers) {
  // Connect needs COM on this thread. SUCCEEDED also accepts the answer that COM was already
  // initialized.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  FirewallProfile firewall;
  ASSERT_EQ(firewall.Connect(), kFirewallOk);
  EXPECT_EQ(firewall.AddApplication(kTool, L"Tool", 0), kFirewallOk);
  // The fresh program entry is disabled and so counts as absent, which makes this a success with
  // nothing to remove.
  EXPECT_EQ(firewall.RemoveApplication(kTool, 0), kFirewallOk);
  EXPECT_EQ(firewall.OpenPort(4321, kFirewallTcp, L"Port", 0), kFirewallOk);
  // The fresh port entry is enabled, so OpenPort above finds the port already open, and ClosePort
  // goes on to the Remove call that Wine does not implement.
  EXPECT_EQ(firewall.ClosePort(4321, kFirewallTcp, 0), kFirewallRemoveFailed);
  firewall.Release();
  EXPECT_FALSE(firewall.IsConnected());
  FirewallProfile second;
  EXPECT_EQ(second.Connect(), kFirewallOk) << "the held manager and policy serve a second profile";
  second.Release();
  // COM stays up: the process-wide holders are released at exit.
}

}  // namespace
