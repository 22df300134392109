// The running program's own path, folder, file name and drive.
#include "system/program_path.h"

#include "core/platform.h"
#include "system/paths.h"

namespace {

// All the results here derive from GetProgramPathW, which asks Windows anew on each call, so
// nothing is cached. The folder, wide name and drive functions go through ProgramPathOrEmpty,
// which drops the success flag and leaves an empty path on failure. The 8-bit path is converted
// from the wide one.
constexpr DWORD kProgramPathUnits = 1024;

String ProgramPathOrEmpty() {
  String path;
  GetProgramPathW(path);
  return path;
}

}  // namespace

bool GetProgramPathW(String& out) {
  String path;
  wchar_t* buffer = path.SetLengthExactW(static_cast<int>(kProgramPathUnits));
  DWORD n = GetModuleFileNameW(nullptr, buffer, kProgramPathUnits);
  // A path that does not fit is cut and reported as the full buffer size, so 1024 means truncated
  // and 1023 units is the longest path accepted.
  if (n == 0 || n >= kProgramPathUnits) {
    out.Free();
    return false;
  }
  // Shrinks the String from the 1024-unit buffer to the text actually written.
  path.KeepRangeW(0, static_cast<int>(n));
  out.Take(path);
  return true;
}

bool GetProgramPathA(String& out) {
  String path;
  if (!GetProgramPathW(path)) {
    out.Free();
    return false;
  }
  return ToNarrowPath(path, out, 0);
}

String GetProgramFolderW() { return GetDirectoryW(ProgramPathOrEmpty()); }

String GetProgramFileNameW() { return GetFileNameW(ProgramPathOrEmpty().TextW()); }

String GetProgramFileNameA() {
  String path;
  GetProgramPathA(path);
  return GetFileNameA(path.TextA());
}

char GetProgramDriveLetter() {
  // The drive letter is ASCII, so the UTF-16 path gives the same letter as its 8-bit text.
  return static_cast<char>(GetDriveLetterW(ProgramPathOrEmpty().TextW(), 0));
}

String GetProgramDriveA() {
  char letter = GetProgramDriveLetter();
  if (letter == 0) return String();
  char drive[3] = {letter, ':', 0};
  return String(drive);
}

String GetProgramDriveW() {
  char letter = GetProgramDriveLetter();
  if (letter == 0) return String();
  wchar_t drive[3] = {static_cast<wchar_t>(letter), L':', 0};
  return String(drive);
}

bool MakeAbsoluteToProgramFolderW(String& path) {
  return MakeAbsolutePathW(path, GetProgramFolderW().TextW(), 0);
}
