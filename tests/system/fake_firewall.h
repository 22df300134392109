// An in-memory firewall profile with a switch per failing call, for the tests of the firewall's users.
#pragma once
#include "tests/system/refused_firewall.h"

#include "system/firewall.h"

#include <string>
#include <vector>

// Answers the firewall interfaces from the vectors of one FakeState, so the code under test never
// reaches the real firewall through them. A profile hands out collections, and a collection's
// Item, Add and Remove work on those vectors. Entries are copied both ways: Add stores a copy of
// the object's entry, and Item returns a new object with a copy, so later changes to an object do
// not reach the list. The fakes read their switches through fakeState, which must point at a live
// FakeState before the first call.
struct Entry {
  std::wstring path, name;
  long port = 0;
  int protocol = 0;
  // Nothing here sets this on an existing object, so a new entry reads as enabled; a test gets a
  // disabled one by putting it into the vectors itself.
  bool enabled = true;
};

// The fake firewall's entries and the calls made to fail.
struct FakeState {
  std::vector<Entry> applications, ports;
  bool noApplications = false, noPorts = false, stateFails = false, noNewEntry = false;
  bool imageFails = false, nameFails = false, portFails = false, protocolFails = false;
  // itemFaults acts on the applications' Item alone, while addFails and removeFails act on both
  // collections.
  bool addFails = false, removeFails = false, itemFaults = false;
};

// The state the fakes answer from; a test points it at its own.
inline FakeState* fakeState = nullptr;

inline HRESULT Result(bool fails) { return fails ? E_FAIL : S_OK; }

struct FakeApplication : RefusedNetFwAuthorizedApplication {
  Entry entry;
  HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override {
    // The value is stored even when the call is told to fail, so a failure shows in the returned
    // code and not in the entry.
    entry.name = name;
    return Result(fakeState->nameFails);
  }
  HRESULT STDMETHODCALLTYPE put_ProcessImageFileName(BSTR path) override {
    entry.path = path;
    return Result(fakeState->imageFails);
  }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* enabled) override {
    *enabled = entry.enabled ? VARIANT_TRUE : VARIANT_FALSE;
    return Result(fakeState->stateFails);
  }
};

struct FakePort : RefusedNetFwOpenPort {
  Entry entry;
  HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override {
    entry.name = name;
    // The name and state switches are shared with FakeApplication; port and protocol have their
    // own.
    return Result(fakeState->nameFails);
  }
  HRESULT STDMETHODCALLTYPE put_Port(LONG port) override {
    entry.port = port;
    return Result(fakeState->portFails);
  }
  HRESULT STDMETHODCALLTYPE put_Protocol(NET_FW_IP_PROTOCOL protocol) override {
    entry.protocol = protocol;
    return Result(fakeState->protocolFails);
  }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* enabled) override {
    *enabled = entry.enabled ? VARIANT_TRUE : VARIANT_FALSE;
    return Result(fakeState->stateFails);
  }
};

struct FakeApplications : RefusedNetFwAuthorizedApplications {
  HRESULT STDMETHODCALLTYPE Item(BSTR path, INetFwAuthorizedApplication** out) override {
    // A structured exception, not a failing HRESULT, stands for a crash inside the firewall's own
    // code. It comes before the output is cleared, so the caller's pointer keeps its old value.
    if (fakeState->itemFaults) RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
    *out = nullptr;
    for (const Entry& entry : fakeState->applications) {
      // Windows paths ignore case, so an entry added as "C:\A.exe" is found as "c:\a.exe".
      if (_wcsicmp(entry.path.c_str(), path) != 0) continue;
      auto* found = new FakeApplication;
      found->entry = entry;
      *out = found;
      return S_OK;
    }
    // A missing entry has its own code, apart from the E_FAIL of the switches, and leaves a null
    // pointer.
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  HRESULT STDMETHODCALLTYPE Add(INetFwAuthorizedApplication* added) override {
    if (fakeState->addFails) return E_FAIL;
    // The cast holds as long as the object is a FakeApplication, as those from NewFakeApplication
    // are; another implementation of the interface would be read as the wrong type.
    fakeState->applications.push_back(static_cast<FakeApplication*>(added)->entry);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Remove(BSTR path) override {
    if (fakeState->removeFails) return E_FAIL;
    // Every entry with this path goes, and a path that matches none is still a success.
    std::erase_if(fakeState->applications, [&](const Entry& e) { return _wcsicmp(e.path.c_str(), path) == 0; });
    return S_OK;
  }
};

struct FakePorts : RefusedNetFwOpenPorts {
  HRESULT STDMETHODCALLTYPE Item(LONG port, NET_FW_IP_PROTOCOL protocol, INetFwOpenPort** out) override {
    *out = nullptr;
    for (const Entry& entry : fakeState->ports) {
      // Port and protocol together form the key, so the same port number under TCP and UDP makes
      // two entries.
      if (entry.port != port || entry.protocol != protocol) continue;
      auto* found = new FakePort;
      found->entry = entry;
      *out = found;
      return S_OK;
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  HRESULT STDMETHODCALLTYPE Add(INetFwOpenPort* added) override {
    if (fakeState->addFails) return E_FAIL;
    fakeState->ports.push_back(static_cast<FakePort*>(added)->entry);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Remove(LONG port, NET_FW_IP_PROTOCOL protocol) override {
    if (fakeState->removeFails) return E_FAIL;
    std::erase_if(fakeState->ports, [&](const Entry& e) { return e.port == port && e.protocol == protocol; });
    return S_OK;
  }
};

struct FakeProfile : RefusedNetFwProfile {
  // With the switch set the call still reports S_OK but gives null, so the caller has to check the
  // pointer as well as the code.
  HRESULT STDMETHODCALLTYPE get_AuthorizedApplications(INetFwAuthorizedApplications** out) override {
    *out = fakeState->noApplications ? nullptr : new FakeApplications;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_GloballyOpenPorts(INetFwOpenPorts** out) override {
    *out = fakeState->noPorts ? nullptr : new FakePorts;
    return S_OK;
  }
};

inline INetFwAuthorizedApplication* NewFakeApplication() {
  // Null is how a maker reports that no entry object could be created.
  return fakeState->noNewEntry ? nullptr : new FakeApplication;
}
inline INetFwOpenPort* NewFakePort() { return fakeState->noNewEntry ? nullptr : new FakePort; }
inline constexpr FirewallEntryMaker kFakeEntries = {NewFakeApplication, NewFakePort};
