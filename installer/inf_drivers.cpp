// Drivers from the installed INF files, and their removal at uninstall.
#include "installer/inf_drivers.h"

#include "installer/install_log.h"
#include "installer/registration.h"
#include "installer/status_line.h"
#include "installer/uninstall_data.h"
#include "system/dynamic_library.h"
#include "system/environment.h"
#include "system/error_text.h"
#include "system/file_names.h"
#include "system/file_ops.h"
#include "system/outside_call.h"
#include "system/paths.h"

// Installs drivers by handing each collected INF path to setupapi.dll, and removes them again from
// recorded lines. The list must be filled before InstallInfDrivers runs; a successful copy with a
// known final location adds that location to InfLines, and UninstallInfDrivers takes its lines as
// an argument. Both directions load the library from the system folder, bind one export by name
// and call it through CallGuarded, so a driver that fails does not keep the next one from being
// tried.
PtrVector<String> InfFileList;

namespace {

using CopyOemInfFunction = BOOL(WINAPI*)(const wchar_t*, const wchar_t*, DWORD, DWORD, wchar_t*, DWORD, DWORD*,
                                         wchar_t**);
using UninstallOemInfFunction = BOOL(WINAPI*)(const wchar_t*, DWORD, void*);

constexpr DWORD kSourcePathMedia = 1;  // SPOST_PATH
constexpr DWORD kForceDeletion = 1;    // SUOI_FORCEDELETE
constexpr DWORD kLocationUnits = 260;
constexpr DWORD kUnsignedInf = 0xE000022F;
constexpr int kDriversDoneMessage = 26;

// One export of the held library; null when it has none.
template <class Function> Function BindSetupExport(DynamicLibrary& library, const char* name) {
  void* address = nullptr;
  if (!library.GetProc(name, &address)) return nullptr;
  return reinterpret_cast<Function>(address);
}

String DriverErrorText(DWORD error) {
  String text = ErrorTextW(error);
  // This text stands in only when the system lookup gives a blank one; other codes without a text
  // stay blank, and the log line then shows just the number.
  if (text.IsBlankW() && error == kUnsignedInf) text = L"The INF does not contain digital signature information.";
  return text;
}

void InstallDriver(CopyOemInfFunction copyOemInf, const String& narrowPath) {
  String pathW;
  NarrowPathToWide(narrowPath, pathW, 0);
  ShowRegisteringStatus(pathW);
  InstallLog::WriteManyW(L"Installing driver \"", pathW.TextW(), L"\"...", nullptr);
  wchar_t location[kLocationUnits] = {};
  BOOL copied = FALSE;
  DWORD error = 0;
  const wchar_t* path = pathW.TextW();
  bool returned = CallGuarded([&] {
    // Clearing the last error first and reading it inside the guarded call, straight after the
    // copy, keeps codes from earlier or later calls out of the log.
    SetLastError(0);
    copied = copyOemInf(path, nullptr, kSourcePathMedia, 0, location, kLocationUnits, nullptr, nullptr);
    error = GetLastError();
  });
  // Tested before the copy's result, because after a crash the copy flag and the error still hold
  // their starting values and would read as a failure with code 0.
  if (!returned) {
    InstallLog::WriteCStringA("CRASHED!\r\n");
    return;
  }
  if (!copied) {
    String line;
    line.FormatW(L"FAILED!  Code %u: %s\r\n", static_cast<unsigned>(error), DriverErrorText(error).TextW());
    InstallLog::WriteW(line);
    return;
  }
  // A library that wrote no terminator still ends inside the buffer.
  location[kLocationUnits - 1] = 0;
  // The buffer starts zeroed, so one the library left untouched reads as empty. The driver counts
  // as installed, but no line is recorded for it.
  if (location[0] == 0) {
    InstallLog::WriteCStringA("OK, but resulting filepath is unknown\r\n");
    return;
  }
  InstallLog::WriteManyW(L"OK\r\nFinal driver location: ", location, L"\r\n", nullptr);
  String narrow;
  ToNarrowPath(String(location), narrow, kNarrowPathAsciiOnly);
  InfLines.Append(narrow);
  InfLines.AppendManyA("\r\n", nullptr);
}

// SetupUninstallOEMInfW removes the copy of the INF folder by its name alone; only that copy
// loses its read-only attribute, whatever folder the uninstall record names.
void UninstallDriver(UninstallOemInfFunction uninstallOemInf, const String& line) {
  String pathW;
  NarrowPathToWide(line, pathW, 0);
  String name = GetFileNameW(pathW.TextW());
  if (!IsPlainNameW(name.TextW(), name.LengthW())) return;
  String copy = JoinPathW(JoinPathW(GetWindowsDirectoryPathW(), String(L"inf")), name);
  DWORD attributes = GetFileAttributesSafeW(copy.TextW());
  // INVALID_FILE_ATTRIBUTES has all bits set, so it would pass the read-only test by itself and
  // must be ruled out first.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesSafeW(copy.TextW(), attributes & ~FILE_ATTRIBUTE_READONLY);
  const wchar_t* file = name.TextW();
  CallGuarded([&] { uninstallOemInf(file, kForceDeletion, nullptr); });
}

void InstallEachDriver() {
  DynamicLibrary setup;
  if (!setup.Load("setupapi.dll", kLoadFromSystemFolder)) {
    InstallLog::WriteCStringA("Cannot install INF files...unable to open Setupapi.dll\r\n");
    return;
  }
  auto copyOemInf = BindSetupExport<CopyOemInfFunction>(setup, "SetupCopyOEMInfW");
  if (copyOemInf == nullptr) {
    InstallLog::WriteCStringA("Cannot install INF files...unable to link to SetupCopyOEMInf()\r\n");
  } else {
    InstallLog::WriteCStringA("\r\n");
    for (int i = 0; i < InfFileList.count; ++i) InstallDriver(copyOemInf, InfFileList.At(i));
  }
  // The bound function pointer is valid only while the library is loaded, so unloading waits until
  // the loop is over.
  setup.Unload();
}

}  // namespace

bool InstallInfDrivers() {
  InstallEachDriver();
  ShowStatusMessage(kDriversDoneMessage);
  SetProgressPosition(95);
  return true;
}

void UninstallInfDrivers(const PtrVector<String>& infLines) {
  if (infLines.count == 0) return;
  DynamicLibrary setup;
  if (!setup.Load("setupapi.dll", kLoadFromSystemFolder)) return;
  auto uninstallOemInf = BindSetupExport<UninstallOemInfFunction>(setup, "SetupUninstallOEMInfW");
  // PtrVector's At reads only, but is not const.
  auto& lines = const_cast<PtrVector<String>&>(infLines);
  if (uninstallOemInf != nullptr)
    for (int i = 0; i < lines.count; ++i) UninstallDriver(uninstallOemInf, lines.At(i));
  setup.Unload();
}
