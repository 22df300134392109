// Firewall interfaces whose every method is refused (E_NOTIMPL), for the test's fakes to override a few.
#pragma once
#include "core/platform.h"

#include <netfw.h>

// Counts its references and answers IUnknown, IDispatch and the interface itself.
template <class Interface>
struct RefusedDispatch : Interface {
  // Starts at one for whoever creates the object, who owes one Release. The count is a plain
  // increment, not an interlocked one, so a fake should stay on one thread.
  LONG references = 1;
  // Virtual so that the delete in Release also destroys the members of a fake derived from this.
  // The interface's own methods keep their places in the virtual table, because this entry comes
  // after them.
  virtual ~RefusedDispatch() = default;
  // One pointer serves the three ids, since the interface derives from IDispatch and that from
  // IUnknown in a single line. A fake that answers to a further interface must override this.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (id != __uuidof(IUnknown) && id != __uuidof(IDispatch) && id != __uuidof(Interface)) {
      *out = nullptr;
      // COM requires the out pointer to be null on failure, so it is cleared before this return.
      return E_NOINTERFACE;
    }
    *out = this;
    // The pointer handed out carries its own reference. A new object goes from 1 to 2 here, and
    // takes two Release calls to reach 0.
    this->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because the member is gone once the object is deleted. Reaching
    // zero calls delete, so a fake must come from new unless its creator's first reference is
    // never released.
    LONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  // The four IDispatch methods are refused too, so late-bound callers such as scripts get nowhere;
  // the fakes work only through direct interface calls.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

// Overriding all of the interface's pure methods is what lets a fake be created after replacing
// just a few. Refused getters leave the out parameter untouched, so a caller that ignores the
// result reads its own initial value.
struct RefusedNetFwProfile : RefusedDispatch<INetFwProfile> {
  HRESULT STDMETHODCALLTYPE get_Type(NET_FW_PROFILE_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_FirewallEnabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
  // Nothing is stored by a refused setter. A fake meant to remember a setting needs both the put
  // and the matching get overridden.
  HRESULT STDMETHODCALLTYPE put_FirewallEnabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ExceptionsNotAllowed(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ExceptionsNotAllowed(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NotificationsDisabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_NotificationsDisabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RemoteAdminSettings(INetFwRemoteAdminSettings**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IcmpSettings(INetFwIcmpSettings**) override { return E_NOTIMPL; }
  // This and get_AuthorizedApplications are the ways from a profile to the two collections below.
  // An override must add a reference to the collection it returns, because the caller releases it.
  HRESULT STDMETHODCALLTYPE get_GloballyOpenPorts(INetFwOpenPorts**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Services(INetFwServices**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AuthorizedApplications(INetFwAuthorizedApplications**) override { return E_NOTIMPL; }
};

// Entries are looked up and removed by a string, the program's image path, not by position.
struct RefusedNetFwAuthorizedApplications : RefusedDispatch<INetFwAuthorizedApplications> {
  HRESULT STDMETHODCALLTYPE get_Count(LONG*) override { return E_NOTIMPL; }
  // A fake that keeps the passed entry must add its own reference, as the caller may release it
  // straight after the call.
  HRESULT STDMETHODCALLTYPE Add(INetFwAuthorizedApplication*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Remove(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Item(BSTR, INetFwAuthorizedApplication**) override { return E_NOTIMPL; }
  // With the enumerator refused, code that walks the collection fails at once, while lookups
  // through an overridden Item can still work.
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
};

// An override of a BSTR getter must return a newly allocated string, since the caller frees it;
// handing out a stored one would leave the fake with a dangling pointer.
struct RefusedNetFwAuthorizedApplication : RefusedDispatch<INetFwAuthorizedApplication> {
  HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ProcessImageFileName(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ProcessImageFileName(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IpVersion(NET_FW_IP_VERSION*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IpVersion(NET_FW_IP_VERSION) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Scope(NET_FW_SCOPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Scope(NET_FW_SCOPE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RemoteAddresses(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_RemoteAddresses(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL) override { return E_NOTIMPL; }
};

// A port is identified by number and protocol together, so a fake must tell TCP 80 from UDP 80 in
// both Remove and Item.
struct RefusedNetFwOpenPorts : RefusedDispatch<INetFwOpenPorts> {
  HRESULT STDMETHODCALLTYPE get_Count(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Add(INetFwOpenPort*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Remove(LONG, NET_FW_IP_PROTOCOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Item(LONG, NET_FW_IP_PROTOCOL, INetFwOpenPort**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
};

struct RefusedNetFwOpenPort : RefusedDispatch<INetFwOpenPort> {
  HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IpVersion(NET_FW_IP_VERSION*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IpVersion(NET_FW_IP_VERSION) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Protocol(NET_FW_IP_PROTOCOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Protocol(NET_FW_IP_PROTOCOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Port(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Port(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Scope(NET_FW_SCOPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Scope(NET_FW_SCOPE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RemoteAddresses(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_RemoteAddresses(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  // Read-only in the interface, so it has no put counterpart, unlike the other properties here.
  HRESULT STDMETHODCALLTYPE get_BuiltIn(VARIANT_BOOL*) override { return E_NOTIMPL; }
};

