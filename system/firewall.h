// FirewallProfile: authorised programs and globally open ports of the Windows Firewall's current profile.
#pragma once
#include "core/platform.h"

#include <netfw.h>

// Results of the firewall operations.
constexpr int kFirewallOk = 0;
constexpr int kFirewallNotConnected = 1;
constexpr int kFirewallNoManager = 2;
constexpr int kFirewallNoPolicy = 3;
constexpr int kFirewallNoProfile = 4;
constexpr int kFirewallMissingArgument = 7;
constexpr int kFirewallNoApplications = 8;
constexpr int kFirewallApplicationStateFailed = 9;
constexpr int kFirewallNoNewApplication = 10;
constexpr int kFirewallImageNameFailed = 11;
constexpr int kFirewallNameFailed = 12;
constexpr int kFirewallAddFailed = 13;
constexpr int kFirewallRemoveFailed = 14;
constexpr int kFirewallNoPorts = 15;
constexpr int kFirewallPortStateFailed = 16;
constexpr int kFirewallNoNewPort = 18;
constexpr int kFirewallPortNumberFailed = 19;
constexpr int kFirewallProtocolFailed = 20;
constexpr int kFirewallFault = 27;
constexpr int kFirewallAbsent = 28;
constexpr int kFirewallPresent = 29;

// Flags of the operations that take them.
constexpr unsigned kFirewallReportAbsent = 0x1;
constexpr unsigned kFirewallReportPresent = 0x2;

// IP protocols.
constexpr int kFirewallTcp = 6;
constexpr int kFirewallUdp = 17;

// Makes the entries that AddApplication and OpenPort add; the firewall's own classes
// unless a test connects its own profile. A maker gives null when it made nothing.
struct FirewallEntryMaker {
  INetFwAuthorizedApplication* (*newApplication)();
  INetFwOpenPort* (*newPort)();
};

// COM must be up on the calling thread. The object is used by one caller, which calls
// Release on every path: destroying it does not release the profile. The manager and its
// local policy are created once per process, on the first Connect that succeeds in making
// them, and kept until the process ends.
class FirewallProfile {
public:
  // 0 (also when already connected), 2, 3, 4 or 27.
  int Connect();
  // Connects to the given profile (taking a reference) with the given entry maker, for
  // tests that run the operations on a profile of their own; 0, also when connected.
  int ConnectTo(INetFwProfile* profile, const FirewallEntryMaker* maker);
  void Release();
  bool IsConnected() const { return profile_ != nullptr; }

  // Texts are UTF-16; a null path or name is missing, an empty one is not.
  int AddApplication(const wchar_t* path, const wchar_t* name, unsigned flags);
  int RemoveApplication(const wchar_t* path, unsigned flags);
  int OpenPort(long port, int protocol, const wchar_t* name, unsigned flags);
  int ClosePort(long port, int protocol, unsigned flags);

  // *listed (*open) is false unless the entry exists and is enabled; it is also false
  // after a non-zero result.
  int IsApplicationListed(const wchar_t* path, bool* listed);
  int IsPortOpen(long port, int protocol, bool* open);

private:
  INetFwProfile* profile_ = nullptr;
  const FirewallEntryMaker* maker_ = nullptr;
};
