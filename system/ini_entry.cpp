// WriteIniEntryA over WritePrivateProfileStringW.
#include "system/ini_entry.h"

#include "core/code_pages.h"
#include "core/platform.h"
#include "core/string_buffer.h"
#include "system/paths.h"

// Converts the narrow arguments to UTF-16 for the Unicode profile function; a path that can't be
// converted gives false before anything is written.
bool WriteIniEntryA(const char* section, const char* key, const char* value, const char* file) {
  String wideSection = AnsiToUtf16(String(section));
  String wideKey = AnsiToUtf16(String(key));
  String wideValue = value == nullptr ? String() : AnsiToUtf16(String(value));
  String widePath;
  if (!NarrowPathToWide(String(file), widePath, 0)) return false;
  // An empty text instead of null would keep the key, with an empty value.
  return WritePrivateProfileStringW(wideSection.TextW(), wideKey.TextW(), value == nullptr ? nullptr : wideValue.TextW(),
                                    widePath.TextW()) != FALSE;
}
