// The Windows system folder and the system's own programs by their full paths.
#include "system/system_folder.h"

#include "core/platform.h"
#include "system/environment.h"
#include "system/file_ops.h"
#include "system/os_version.h"
#include "system/paths.h"

// Finds the system folder, with a path built from the Windows folder as fallback, and looks
// programs up there first and in the Windows folder second.
String GetSystemDirectoryPath() {
  wchar_t path[MAX_PATH + 1] = {};
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  // A buffer that is too small makes the call return the size it needs, so a result of MAX_PATH or
  // more is no usable path.
  if (n > 0 && n < MAX_PATH) return String(path);
  return JoinPathW(GetWindowsDirectoryPathW(), String(IsWindowsNT() ? L"System32" : L"System"));
}

String GetSystemProgramPathW(const wchar_t* name) {
  const String file(name);
  String inSystemFolder = JoinPathW(GetSystemDirectoryPath(), file);
  if (FileExistsW(inSystemFolder.TextW())) return inSystemFolder;
  String inWindowsFolder = JoinPathW(GetWindowsDirectoryPathW(), file);
  if (FileExistsW(inWindowsFolder.TextW())) return inWindowsFolder;
  return inSystemFolder;
}
