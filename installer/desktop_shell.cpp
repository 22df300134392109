// The desktop shell's dispatch objects reached through ShellWindows, and ShellExecute through them.
#include "installer/desktop_shell.h"

#include <cstring>

#include "system/automation_strings.h"
#include "system/outside_call.h"

#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlobj.h>

namespace {

// Reaches the running shell by a chain of COM lookups in which one object is asked for the next:
// ShellWindows, the desktop window, its browser, its view, the view's background object and at
// last the application object that starts a program. The calls along the chain go through Step,
// which turns a raised call or a missing object into a failing HRESULT, so a test with FAILED is
// enough after each. What a lookup obtains on the way lies in a ComHeld, so an early return gives
// it back.
constexpr int kDesktopWindowClass = 8;   // SWC_DESKTOP
constexpr int kNeedDispatch = 1;         // SWFO_NEEDDISPATCH
constexpr HRESULT kShellCallRaised = E_UNEXPECTED;

// Releases the held interface on every path out of a lookup.
template <class Interface> class ComHeld {
public:
  ComHeld() = default;
  ~ComHeld() {
    // Release calls into the shell's object like any other step, so it is guarded as well: a raise
    // here must not leave the destructor.
    if (pointer_ != nullptr) CallGuarded([this] { pointer_->Release(); });
  }
  // A copy would hold the same pointer without a reference of its own and release it a second
  // time.
  ComHeld(const ComHeld&) = delete;
  ComHeld& operator=(const ComHeld&) = delete;

  Interface* Get() const { return pointer_; }
  // For an empty holder only: a pointer written over a held one would lose the earlier reference
  // without a Release.
  void** Out() { return reinterpret_cast<void**>(&pointer_); }

private:
  Interface* pointer_ = nullptr;
};

// The call's HRESULT under the guard; E_NOINTERFACE when it succeeded without an object.
template <class Call> HRESULT Step(Call call, void* const* object) {
  HRESULT result = kShellCallRaised;
  if (!CallGuarded([&] { result = call(); })) return kShellCallRaised;
  // A success code with a null pointer would send the caller on to call through null. The pointer
  // is read after the call, through its address; calls that yield no object pass null for object.
  if (SUCCEEDED(result) && object != nullptr && *object == nullptr) return E_NOINTERFACE;
  return result;
}

HRESULT Query(IUnknown* object, REFIID interfaceId, void** out) {
  return Step([&] { return object->QueryInterface(interfaceId, out); }, out);
}

// What VariantInit does, without importing oleaut32 for it (its texts are bound at run time).
void InitVariant(VARIANT* value) {
  memset(value, 0, sizeof(*value));
  value->vt = VT_EMPTY;
}

// A BSTR that is freed with its holder; null texts become empty ones.
class Bstr {
public:
  explicit Bstr(const wchar_t* text) : text_(text != nullptr ? text : L"") {}
  BSTR Get() const { return text_.Get(); }
  // The variant only borrows the BSTR, so it must not be cleared and must not outlive this holder.
  VARIANT AsVariant() const {
    VARIANT value;
    InitVariant(&value);
    value.vt = VT_BSTR;
    value.bstrVal = text_.Get();
    return value;
  }

private:
  AutomationString text_;
};

}  // namespace

HRESULT GetDesktopShellView(REFIID interfaceId, void** out) {
  *out = nullptr;
  ComHeld<IShellWindows> windows;
  HRESULT result = Step([&] {
    return CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows, windows.Out());
  }, windows.Out());
  if (FAILED(result)) return result;
  VARIANT location;
  InitVariant(&location);
  location.vt = VT_I4;
  location.lVal = 0;
  VARIANT root;
  InitVariant(&root);
  long window = 0;
  ComHeld<IDispatch> desktop;
  result = Step([&] {
    // The window handle is not used further; the dispatch object is what the next lookup starts
    // from.
    return windows.Get()->FindWindowSW(&location, &root, kDesktopWindowClass, &window, kNeedDispatch,
                                       reinterpret_cast<IDispatch**>(desktop.Out()));
  }, desktop.Out());
  // FindWindowSW gives S_FALSE when no window matched.
  if (result == S_FALSE) result = E_NOINTERFACE;
  if (FAILED(result)) return result;
  ComHeld<IServiceProvider> services;
  result = Query(desktop.Get(), IID_IServiceProvider, services.Out());
  if (FAILED(result)) return result;
  ComHeld<IShellBrowser> browser;
  result = Step([&] {
    // The browser is asked for as a service, since it need not be an interface of the window's
    // dispatch object itself.
    return services.Get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.Out());
  }, browser.Out());
  if (FAILED(result)) return result;
  ComHeld<IShellView> view;
  result = Step([&] { return browser.Get()->QueryActiveShellView(reinterpret_cast<IShellView**>(view.Out())); },
                view.Out());
  if (FAILED(result)) return result;
  // The reference put into out belongs to the caller; those of the objects on the way are released
  // as the holders go.
  return Query(view.Get(), interfaceId, out);
}

HRESULT GetDesktopViewDispatch(REFIID interfaceId, void** out) {
  *out = nullptr;
  ComHeld<IShellView> view;
  HRESULT result = GetDesktopShellView(IID_IShellView, view.Out());
  if (FAILED(result)) return result;
  ComHeld<IDispatch> background;
  // The background object is fetched as IDispatch, and only then asked for the caller's interface.
  result = Step([&] { return view.Get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.Out()); },
                background.Out());
  if (FAILED(result)) return result;
  return Query(background.Get(), interfaceId, out);
}

HRESULT ShellExecuteAsDesktopUser(const wchar_t* file, const wchar_t* arguments, const wchar_t* folder,
                                  const wchar_t* verb, int show) {
  ComHeld<IShellFolderViewDual> folderView;
  HRESULT result = GetDesktopViewDispatch(IID_IShellFolderViewDual, folderView.Out());
  if (FAILED(result)) return result;
  ComHeld<IDispatch> application;
  // The property yields a plain IDispatch, so IShellDispatch2, which has ShellExecute, takes one
  // more query.
  result = Step([&] { return folderView.Get()->get_Application(reinterpret_cast<IDispatch**>(application.Out())); },
                application.Out());
  if (FAILED(result)) return result;
  ComHeld<IShellDispatch2> shell;
  result = Query(application.Get(), IID_IShellDispatch2, shell.Out());
  if (FAILED(result)) return result;
  // The started program may take the foreground from us.
  AllowSetForegroundWindow(ASFW_ANY);
  // Named locals, so that the texts live until the call below has returned; the variants made from
  // them point into these.
  Bstr fileText(file), argumentText(arguments), folderText(folder), verbText(verb);
  VARIANT showValue;
  InitVariant(&showValue);
  showValue.vt = VT_I4;
  showValue.lVal = show;
  return Step([&] {
    return shell.Get()->ShellExecute(fileText.Get(), argumentText.AsVariant(), folderText.AsVariant(),
                                     verbText.AsVariant(), showValue);
  }, nullptr);
}
