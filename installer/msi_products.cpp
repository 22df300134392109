// The MSI.DLL binding and the [MSI] lines of the uninstall record.
#include "installer/msi_products.h"

#include "core/list.h"
#include "system/dynamic_library.h"

namespace {

using InstallProductFunction = UINT(WINAPI*)(const wchar_t*, const wchar_t*);
using SetInternalUiFunction = int(WINAPI*)(int, HWND*);

// Bound once, on first use, and kept to the process's end.
struct MsiLibrary {
  // Held beside the pointers, since they are valid only while the DLL stays loaded.
  DynamicLibrary library{kLoadFromSystemFolder};
  InstallProductFunction installProduct = nullptr;
  SetInternalUiFunction setInternalUi = nullptr;

  MsiLibrary() {
    // A failed load leaves both pointers null and is not tried again, because the one static
    // object is built only once.
    if (!library.Load("msi.dll", kLoadFromSystemFolder)) return;
    void* address = nullptr;
    if (library.GetProc("MsiInstallProductW", &address)) installProduct = reinterpret_cast<InstallProductFunction>(address);
    // Bound independently of the install function: without it packages still install, only the
    // interface level is not set.
    if (library.GetProc("MsiSetInternalUI", &address)) setInternalUi = reinterpret_cast<SetInternalUiFunction>(address);
  }
};

const MsiLibrary& Msi() {
  static const MsiLibrary msi;
  return msi;
}

// The field trimmed of blanks, then of its double quotes, then of blanks again.
String Unquoted(const String& field) {
  String text(field);
  // Outer blanks go first, or they would hide the quotes from the next two steps: ` " C:\a.msi " `
  // ends as `C:\a.msi`.
  text.TrimSpaceA();
  text.TrimStartCharA('"');
  while (text.EndsWithCharA('"')) text.RemoveLastA(1);
  text.TrimSpaceA();
  return text;
}

bool IsDecimal(const String& text) {
  // Nine digits reach at most 999999999, which fits a signed 32-bit integer, so the later
  // conversion cannot overflow; signs fail the digit test.
  if (text.Length() == 0 || text.Length() > 9) return false;
  for (int i = 0; i < text.Length(); i++)
    if (text.Data()[i] < '0' || text.Data()[i] > '9') return false;
  return true;
}

}  // namespace

uint32_t CallMsiInstallProduct(const wchar_t* package, const wchar_t* commandLine, uint32_t uiLevel, HWND* parent) {
  const MsiLibrary& msi = Msi();
  if (msi.installProduct == nullptr) return ERROR_CALL_NOT_IMPLEMENTED;
  // Set before the install call, because the level and parent window apply to the installer calls
  // that follow.
  if (msi.setInternalUi != nullptr) msi.setInternalUi(static_cast<int>(uiLevel), parent);
  return msi.installProduct(package, commandLine);
}

String MsiRemovalCommandLine(const wchar_t* commandLine) {
  String line(commandLine);
  if (line.LengthW() > 0) line.AppendCharW(L' ');
  line.AppendW(L"REMOVE=ALL");
  return line;
}

uint32_t RemoveMsiProduct(const wchar_t* package, const wchar_t* commandLine, uint32_t uiLevel, HWND* parent) {
  // The temporary command line lives until the call returns, so its pointer stays valid throughout
  // the removal.
  return CallMsiInstallProduct(package, MsiRemovalCommandLine(commandLine).TextW(), uiLevel, parent);
}

bool SplitMsiLine(const String& line, String& narrowPath, uint32_t& option) {
  // Emptied before any test, so every early return leaves both outputs empty.
  narrowPath.Free();
  option = 0;
  List<String> fields;
  // Kept empty fields make a trailing comma count as a third field, which is refused;
  // `"C:\a,b.msi", 5` still splits in two and gives `C:\a,b.msi` and 5.
  if (line.SplitA(fields, ",", String::kSplitKeepEmpty | String::kSplitQuotesProtect) != 2) return false;
  String path = Unquoted(*fields.First());
  String number(*fields.Last());
  number.TrimSpaceA();
  if (path.Length() == 0 || !IsDecimal(number)) return false;
  narrowPath.Take(path);
  option = static_cast<uint32_t>(number.ToIntA());
  return true;
}
