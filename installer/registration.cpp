// The registration of installed COM servers and type libraries, and its undo for the uninstaller.
#include "installer/registration.h"

#include <cstdint>

#include "core/platform.h"
#include "installer/exit.h"
#include "installer/install_log.h"
#include "installer/message_texts.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "system/error_text.h"
#include "system/outside_call.h"
#include "system/paths.h"
#include "system/process.h"
#include "system/system_folder.h"
#include "system/type_library.h"
#include "ui/message_pump.h"

namespace {

constexpr int kRegisteringMessage = 77;
constexpr uint32_t kRegsvr32Flags = kRunWait | kRunHidden;
// A window that keeps posting to itself must not hold the run up.

using ServerEntry = HRESULT(STDAPICALLTYPE*)();

// What regsvr32 is told and which export stands in when it fails.
struct ServerAction {
  const wchar_t* options;
  const char* exportName;
};
constexpr ServerAction kRegister = {L"/s", "DllRegisterServer"};
constexpr ServerAction kUnregister = {L"/s /u", "DllUnregisterServer"};

String WidePath(const String& narrowPath) {
  String wide;
  NarrowPathToWide(narrowPath, wide, 0);
  return wide;
}

// By its full path from the system folder: a bare name would be looked for beside the
// installer first, which is often a downloads folder.
uint32_t RunRegsvr32(const ServerAction& action, const String& pathW) {
  String program = GetSystemProgramPathW(L"regsvr32.exe");
  String command = String::FromManyW(L"\"", program.TextW(), L"\" ", action.options, L" \"", pathW.TextW(), L"\"",
                                     nullptr);
  String folder = GetSystemDirectoryPath();
  return RunProgram(program.TextW(), command.TextW(), kRegsvr32Flags, folder.TextW(), nullptr);
}

// How one COM server's registration or unregistration went: the last non-zero result (regsvr32's
// exit code, then the export's HRESULT when it was called) and whether that counts as done.
struct ServerOutcome {
  int32_t result = 0;
  bool exportCalled = false;
  bool crashed = false;

  bool Succeeded() const { return !crashed && (result == 0 || (exportCalled && result >= 0)); }
};

// Loading runs the file's own start-up code and unloading its end, so all of this is outside
// code; it holds nothing of ours that a fault would leave undestroyed.
void CallServerExport(const wchar_t* path, const char* exportName, ServerOutcome& outcome) {
  HMODULE module = LoadLibraryW(path);
  if (module == nullptr) return;
  auto entry = reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(module, exportName)));
  if (entry != nullptr) {
    outcome.result = entry();
    outcome.exportCalled = true;
  }
  FreeLibrary(module);
}

ServerOutcome RunComServer(const ServerAction& action, const String& pathW) {
  ServerOutcome outcome;
  outcome.result = static_cast<int32_t>(RunRegsvr32(action, pathW));
  if (outcome.result == 0) return outcome;
  const wchar_t* path = pathW.TextW();
  outcome.crashed = !CallGuarded([&] { CallServerExport(path, action.exportName, outcome); });
  return outcome;
}

void RegisterComServer(const String& narrowPath) {
  String pathW = WidePath(narrowPath);
  InstallLog::PrintfW(L"Registering COM File \"%s\"...", pathW.TextW());
  ShowRegisteringStatus(pathW);
  const ServerOutcome outcome = RunComServer(kRegister, pathW);
  if (outcome.crashed) {
    InstallLog::WriteCStringA("CRASHED!\r\n");
    FailureText.AppendManyW(L"Crashed while registering COM file ", pathW.TextW(), L"\r\n", nullptr);
  } else if (outcome.Succeeded()) {
    InstallLog::WriteCStringA("OK\r\n");
  } else {
    InstallLog::PrintfA("FAILED, code %d\r\n", outcome.result);
  }
}

void RegisterTypeLibraryFile(const String& narrowPath) {
  String pathW = WidePath(narrowPath);
  InstallLog::PrintfW(L"Registering Type Library \"%s\"...", pathW.TextW());
  ShowRegisteringStatus(pathW);
  bool registered = false;
  DWORD error = 0;
  const wchar_t* path = pathW.TextW();
  bool returned = CallGuarded([&] {
    registered = RegisterTypeLibrary(path);
    error = GetLastError();
  });
  if (!returned) {
    InstallLog::WriteCStringA("CRASHED!\r\n");
    FailureText.AppendManyW(L"Crashed while registering TLB file ", pathW.TextW(), L"\r\n", nullptr);
  } else if (registered) {
    InstallLog::WriteCStringA("OK\r\n");
  } else {
    InstallLog::WriteManyW(L"FAILED\r\n", HResultTextW(static_cast<HRESULT>(error)).TextW(), L"\r\n", nullptr);
  }
}

// Registration code may leave windows or a modal loop behind that took the activation; the
// user's clicks and keys meanwhile are dropped, not delivered later.
void ReturnToRun() {
  PumpMessagesDiscardingInput();
  HWND owner = GetDialogParent();
  if (owner != nullptr) SetActiveWindow(owner);
}

}  // namespace

void ShowRegisteringStatus(const String& name) {
  String text = GetMessageText(kRegisteringMessage);
  text.ReplaceTextW(L"<file>", name);
  ShowStatusText(text.TextW());
}

void RegisterComServers() {
  for (int i = 0; i < ComServerList.count; ++i) RegisterComServer(ComServerList.At(i));
}

void RegisterTypeLibraries() {
  for (int i = 0; i < TypeLibraryList.count; ++i) RegisterTypeLibraryFile(TypeLibraryList.At(i));
  ReturnToRun();
}

bool RegisterComFiles() {
  RegisterComServers();
  RegisterTypeLibraries();
  return true;
}

bool UndoComServerRegistration(const String& narrowPath) {
  const bool unregistered = RunComServer(kUnregister, WidePath(narrowPath)).Succeeded();
  ReturnToRun();
  return unregistered;
}

bool UndoTypeLibraryRegistration(const String& narrowPath) {
  String pathW = WidePath(narrowPath);
  const wchar_t* path = pathW.TextW();
  bool unregistered = false;
  bool returned = CallGuarded([&] { unregistered = UnregisterTypeLibrary(path); });
  ReturnToRun();
  return returned && unregistered;
}
