// The firewall profile's operations over the Windows Firewall COM interfaces, each under the catch-all guard.
#include "system/firewall.h"

#include "system/automation_strings.h"
#include "system/outside_call.h"

namespace {

// The manager and its local policy, shared by every profile object of the process.
struct PolicyHolder {
  INetFwMgr* manager = nullptr;
  INetFwPolicy* policy = nullptr;
  // The policy came from the manager, so it is released first. Either pointer may be null when
  // Connect got only part of the way.
  ~PolicyHolder() {
    if (policy != nullptr) policy->Release();
    if (manager != nullptr) manager->Release();
  }
};

// Built on first use with both pointers null; Connect fills them in and later connects reuse them.
PolicyHolder& Holder() {
  static PolicyHolder holder;
  return holder;
}

// What an operation took from the firewall; released after the guarded calls, so that
// a fault inside them leaks nothing.
struct Taken {
  INetFwAuthorizedApplications* applications = nullptr;
  INetFwAuthorizedApplication* application = nullptr;
  INetFwOpenPorts* ports = nullptr;
  INetFwOpenPort* port = nullptr;
  Taken() = default;
  Taken(const Taken&) = delete;
  Taken& operator=(const Taken&) = delete;
  // Entries go before the collections, in the reverse of the order in which lookups obtain them. A
  // pointer that was never filled is null and is skipped.
  ~Taken() {
    if (port != nullptr) port->Release();
    if (ports != nullptr) ports->Release();
    if (application != nullptr) application->Release();
    if (applications != nullptr) applications->Release();
  }
};

// The body's result, or 27 when an exception left it.
template <class Body>
int RunFirewallCalls(Body&& body) {
  int result = kFirewallFault;
  if (!CallGuarded([&] { result = body(); })) return kFirewallFault;
  return result;
}

// The result code is not looked at: a failed creation leaves entry null, and callers test for
// that. On success the caller owns the reference.
INetFwAuthorizedApplication* NewSystemApplication() {
  INetFwAuthorizedApplication* entry = nullptr;
  CoCreateInstance(CLSID_NetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwAuthorizedApplication,
                   reinterpret_cast<void**>(&entry));
  return entry;
}

INetFwOpenPort* NewSystemPort() {
  INetFwOpenPort* entry = nullptr;
  CoCreateInstance(CLSID_NetFwOpenPort, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwOpenPort,
                   reinterpret_cast<void**>(&entry));
  return entry;
}

// The creation functions stand behind a table so that ConnectTo can be given other ones; Connect
// always uses this one.
constexpr FirewallEntryMaker kSystemEntries = {NewSystemApplication, NewSystemPort};

// A plain cast without a range check: callers pass the Windows numbers, such as 6 for TCP and 17
// for UDP.
NET_FW_IP_PROTOCOL AsProtocol(int protocol) { return static_cast<NET_FW_IP_PROTOCOL>(protocol); }

}  // namespace

// Walks from manager to policy to current profile, with a separate code for each missing step. COM
// must already be initialised on the calling thread, or the manager cannot be created. What was
// obtained stays in the shared holder, so a later call resumes from there.
int FirewallProfile::Connect() {
  if (profile_ != nullptr) return kFirewallOk;
  PolicyHolder& holder = Holder();
  return RunFirewallCalls([&] {
    if (holder.manager == nullptr) {
      CoCreateInstance(CLSID_NetFwMgr, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwMgr,
                       reinterpret_cast<void**>(&holder.manager));
      if (holder.manager == nullptr) return kFirewallNoManager;
    }
    if (holder.policy == nullptr) {
      holder.manager->get_LocalPolicy(&holder.policy);
      if (holder.policy == nullptr) return kFirewallNoPolicy;
    }
    // The profile belongs to this object and is the one current at this moment; a connected object
    // keeps it until Release.
    holder.policy->get_CurrentProfile(&profile_);
    if (profile_ == nullptr) return kFirewallNoProfile;
    maker_ = &kSystemEntries;
    return kFirewallOk;
  });
}

// On an object already connected, both arguments are ignored and the answer is kFirewallOk. The
// maker is kept as a pointer, so its table must outlive its use here.
int FirewallProfile::ConnectTo(INetFwProfile* profile, const FirewallEntryMaker* maker) {
  if (profile_ != nullptr) return kFirewallOk;
  // The reference is taken before the pointer is stored, so a fault leaves the object unconnected
  // and Release has nothing to give back.
  if (!CallGuarded([&] { profile->AddRef(); })) return kFirewallFault;
  profile_ = profile;
  maker_ = maker;
  return kFirewallOk;
}

void FirewallProfile::Release() {
  if (profile_ == nullptr) return;
  INetFwProfile* profile = profile_;
  // Cleared before the call, so a fault inside Release leaves no stale pointer, and a second
  // Release does nothing.
  profile_ = nullptr;
  CallGuarded([&] { profile->Release(); });
}

// An entry that exists but is disabled is reported as not listed. AddApplication and
// RemoveApplication both decide by this answer.
int FirewallProfile::IsApplicationListed(const wchar_t* path, bool* listed) {
  *listed = false;
  if (path == nullptr) return kFirewallMissingArgument;
  if (profile_ == nullptr) return kFirewallNotConnected;
  AutomationString image(path);
  // Declared outside the guarded body, so its destructor runs after the guard has returned, also
  // after a fault.
  Taken taken;
  return RunFirewallCalls([&] {
    profile_->get_AuthorizedApplications(&taken.applications);
    if (taken.applications == nullptr) return kFirewallNoApplications;
    taken.applications->Item(image.Get(), &taken.application);
    // Item leaves the pointer null when there is no such entry; that is an ordinary "no", not an
    // error.
    if (taken.application == nullptr) return kFirewallOk;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(taken.application->get_Enabled(&enabled))) return kFirewallApplicationStateFailed;
    *listed = enabled == VARIANT_TRUE;
    return kFirewallOk;
  });
}

// The port number and the protocol together are the key, so an entry for TCP 80 says nothing about
// UDP 80. A disabled entry counts as closed.
int FirewallProfile::IsPortOpen(long port, int protocol, bool* open) {
  *open = false;
  if (profile_ == nullptr) return kFirewallNotConnected;
  Taken taken;
  return RunFirewallCalls([&] {
    profile_->get_GloballyOpenPorts(&taken.ports);
    if (taken.ports == nullptr) return kFirewallNoPorts;
    taken.ports->Item(port, AsProtocol(protocol), &taken.port);
    if (taken.port == nullptr) return kFirewallOk;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(taken.port->get_Enabled(&enabled))) return kFirewallPortStateFailed;
    *open = enabled == VARIANT_TRUE;
    return kFirewallOk;
  });
}

int FirewallProfile::AddApplication(const wchar_t* path, const wchar_t* name, unsigned flags) {
  if (profile_ == nullptr) return kFirewallNotConnected;
  if (path == nullptr || name == nullptr) return kFirewallMissingArgument;
  bool listed = false;
  if (int result = IsApplicationListed(path, &listed); result != kFirewallOk) return result;
  // Nothing is added twice. The caller chooses by flag whether an existing entry is plain success
  // or kFirewallPresent.
  if (listed) return (flags & kFirewallReportPresent) != 0 ? kFirewallPresent : kFirewallOk;
  AutomationString image(path);
  AutomationString label(name);
  Taken taken;
  return RunFirewallCalls([&] {
    profile_->get_AuthorizedApplications(&taken.applications);
    if (taken.applications == nullptr) return kFirewallNoApplications;
    // A null entry ends the work before the collection changes. Path and name are set before Add,
    // so an entry that fails halfway never reaches the firewall.
    taken.application = maker_->newApplication();
    if (taken.application == nullptr) return kFirewallNoNewApplication;
    if (FAILED(taken.application->put_ProcessImageFileName(image.Get()))) return kFirewallImageNameFailed;
    if (FAILED(taken.application->put_Name(label.Get()))) return kFirewallNameFailed;
    if (FAILED(taken.applications->Add(taken.application))) return kFirewallAddFailed;
    return kFirewallOk;
  });
}

// A disabled entry counts as absent here, following IsApplicationListed, and is left in place. The
// flag only selects which code reports that.
int FirewallProfile::RemoveApplication(const wchar_t* path, unsigned flags) {
  if (profile_ == nullptr) return kFirewallNotConnected;
  if (path == nullptr) return kFirewallMissingArgument;
  bool listed = false;
  if (int result = IsApplicationListed(path, &listed); result != kFirewallOk) return result;
  if (!listed) return (flags & kFirewallReportAbsent) != 0 ? kFirewallAbsent : kFirewallOk;
  AutomationString image(path);
  Taken taken;
  return RunFirewallCalls([&] {
    profile_->get_AuthorizedApplications(&taken.applications);
    if (taken.applications == nullptr) return kFirewallNoApplications;
    if (FAILED(taken.applications->Remove(image.Get()))) return kFirewallRemoveFailed;
    return kFirewallOk;
  });
}

int FirewallProfile::OpenPort(long port, int protocol, const wchar_t* name, unsigned flags) {
  if (profile_ == nullptr) return kFirewallNotConnected;
  bool open = false;
  // A failed query stops here with its own code, so "could not tell" is never taken for "closed".
  if (int result = IsPortOpen(port, protocol, &open); result != kFirewallOk) return result;
  if (open) return (flags & kFirewallReportPresent) != 0 ? kFirewallPresent : kFirewallOk;
  AutomationString label(name);
  Taken taken;
  return RunFirewallCalls([&] {
    profile_->get_GloballyOpenPorts(&taken.ports);
    if (taken.ports == nullptr) return kFirewallNoPorts;
    taken.port = maker_->newPort();
    if (taken.port == nullptr) return kFirewallNoNewPort;
    // Number, protocol and name each have their own failure code, and all three are set before Add
    // makes the entry take effect.
    if (FAILED(taken.port->put_Port(port))) return kFirewallPortNumberFailed;
    if (FAILED(taken.port->put_Protocol(AsProtocol(protocol)))) return kFirewallProtocolFailed;
    if (FAILED(taken.port->put_Name(label.Get()))) return kFirewallNameFailed;
    if (FAILED(taken.ports->Add(taken.port))) return kFirewallAddFailed;
    return kFirewallOk;
  });
}

// Needs no name, since Remove finds the entry by number and protocol. A port that is not open
// returns before the collection is fetched for removal.
int FirewallProfile::ClosePort(long port, int protocol, unsigned flags) {
  if (profile_ == nullptr) return kFirewallNotConnected;
  bool open = false;
  if (int result = IsPortOpen(port, protocol, &open); result != kFirewallOk) return result;
  if (!open) return (flags & kFirewallReportAbsent) != 0 ? kFirewallAbsent : kFirewallOk;
  Taken taken;
  return RunFirewallCalls([&] {
    profile_->get_GloballyOpenPorts(&taken.ports);
    if (taken.ports == nullptr) return kFirewallNoPorts;
    if (FAILED(taken.ports->Remove(port, AsProtocol(protocol)))) return kFirewallRemoveFailed;
    return kFirewallOk;
  });
}
