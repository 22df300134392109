// ConvertHostToAscii and the binding of IdnToAscii.
#include "net/host_to_ascii.h"

#include "core/code_pages.h"
#include "system/dynamic_library.h"

namespace {

using IdnToAsciiFn = int(WINAPI*)(DWORD flags, const wchar_t* unicode, int units, wchar_t* ascii, int size);

// Holds the address of the system's IdnToAscii for the whole process, looked up at first use.
// Converting a host name fetches it from here, widens the name to UTF-16, encodes it and narrows
// the result.
constinit void* idnToAscii = nullptr;
constinit bool idnBindingTried = false;

constexpr int kAsciiBufferUnits = 4096;
constexpr int kAsciiRoom = kAsciiBufferUnits - 2;

}  // namespace

void*& IdnToAsciiEntry() {
  if (!idnBindingTried) {
    // Set before the attempt, so a failed lookup is not repeated and the slot stays null.
    idnBindingTried = true;
    // The module stays loaded while the slot may be used: to the end of the process.
    GetProcFromModule(LoadLibraryWithFlags("normaliz.dll", kLoadFromSystemFolder), "IdnToAscii", &idnToAscii);
  }
  return idnToAscii;
}

bool ConvertHostToAscii(const String& name, int codePage, int options, String& out) {
  auto convert = reinterpret_cast<IdnToAsciiFn>(IdnToAsciiEntry());
  if (convert == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  String wide;
  if (!MultiByteStringToUtf16(name, wide, codePage)) return false;
  wchar_t ascii[kAsciiBufferUnits];
  // The length is passed explicitly, so the output has no terminator and the returned count is
  // needed below. Zero means failure.
  const int units = convert(static_cast<DWORD>(options), wide.TextW(), wide.LengthW(), ascii, kAsciiRoom);
  if (units < 1 || units > kAsciiRoom) return false;
  // Reached only on success, so out is untouched by a failure. The encoded name is ASCII, and
  // narrowing loses nothing.
  out.SetNarrowedW(ascii, units);
  return true;
}
