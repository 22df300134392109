// RemoveFirewallAuthorization: nothing without the mark; with it the running program's entry goes, once.
#include "installer/firewall_authorization.h"

#include "system/program_path.h"
#include "tests/system/fake_firewall.h"

#include <gtest/gtest.h>

namespace {

// Each case connects a FirewallProfile to the fixture's FakeProfile and judges
// RemoveFirewallAuthorization by the application list left in FakeState. The list starts with this
// test program's own path and one other, so the count and the remaining path show which entry
// went. The fixture keeps its own reference to the fake, and TearDown expects giving it up to
// leave none.
std::wstring OwnPath() {
  String path;
  GetProgramPathW(path);
  return std::wstring(path.TextW(), path.LengthW());
}

class Authorization : public testing::Test {
protected:
  void SetUp() override {
    state.applications = {{OwnPath(), L"Installer"}, {L"C:\\other.exe", L"Other"}};
    fakeState = &state;
    profile = new FakeProfile;
  }
  void TearDown() override {
    EXPECT_EQ(profile->Release(), 0u) << "released on every path";
    fakeState = nullptr;
  }
  FakeState state;
  FakeProfile* profile = nullptr;
};

TEST_F(Authorization, NothingWithoutTheMark) {
  FirewallProfile firewall;
  ASSERT_EQ(firewall.ConnectTo(profile, &kFakeEntries), kFirewallOk);
  ASSERT_FALSE(HasFirewallAuthorizationMark());
  RemoveFirewallAuthorization(firewall);
  EXPECT_EQ(state.applications.size(), 2u);
  firewall.Release();
}

TEST_F(Authorization, TheMarkRemovesTheProgramOnce) {
  MarkFirewallAuthorization();
  FirewallProfile firewall;
  ASSERT_EQ(firewall.ConnectTo(profile, &kFakeEntries), kFirewallOk);
  RemoveFirewallAuthorization(firewall);
  ASSERT_EQ(state.applications.size(), 1u);
  EXPECT_EQ(state.applications[0].path, L"C:\\other.exe");
  EXPECT_FALSE(firewall.IsConnected()) << "the profile is released";
  EXPECT_FALSE(HasFirewallAuthorizationMark());
  // Puts the entry back so that the second call has something it could remove: one entry becomes
  // two, and two must remain.
  state.applications.push_back({OwnPath(), L"Installer"});
  ASSERT_EQ(firewall.ConnectTo(profile, &kFakeEntries), kFirewallOk);
  RemoveFirewallAuthorization(firewall);
  EXPECT_EQ(state.applications.size(), 2u) << "the mark was cleared";
  firewall.Release();
}

}  // namespace
