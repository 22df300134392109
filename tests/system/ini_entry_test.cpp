// WriteIniEntryA: entries added and removed, ANSI texts and a UTF-8 path.
#include "system/ini_entry.h"

#include "core/platform.h"
#include "tests/system/test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Judges WriteIniEntryA by what the wide profile API reads back from the file, inside a TestFolder
// made for each test. Entry passes a default text of its own, so a removed key can be told from
// one with an empty value.
std::wstring Entry(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t value[256];
  GetPrivateProfileStringW(section, key, L"<absent>", value, 256, file.c_str());
  return value;
}

// Keeps only the low byte of each unit, so it fits ASCII paths: U+4E2D would shrink to 0x2D, a
// hyphen.
std::string Narrow(const std::wstring& path) {
  std::string out;
  for (wchar_t unit : path) out += static_cast<char>(unit);
  return out;
}

TEST(IniEntry, AddsReplacesAndRemoves) {
  TestFolder folder(L"ini");
  std::wstring file = folder / L"desktop.ini";
  std::string path = Narrow(file);
  ASSERT_TRUE(WriteIniEntryA(".ShellClassInfo", "IconResource", "C:\\app.exe,0", path.c_str()));
  ASSERT_TRUE(WriteIniEntryA(".ShellClassInfo", "Other", "kept", path.c_str()));
  EXPECT_EQ(Entry(file, L".ShellClassInfo", L"IconResource"), L"C:\\app.exe,0");
  ASSERT_TRUE(WriteIniEntryA(".ShellClassInfo", "IconResource", "caf\xe9", path.c_str()));
  EXPECT_EQ(Entry(file, L".ShellClassInfo", L"IconResource"), L"caf\u00e9") << "ANSI code page 1252";
  ASSERT_TRUE(WriteIniEntryA(".ShellClassInfo", "IconResource", nullptr, path.c_str()));
  EXPECT_EQ(Entry(file, L".ShellClassInfo", L"IconResource"), L"<absent>");
  EXPECT_EQ(Entry(file, L".ShellClassInfo", L"Other"), L"kept");
}

TEST(IniEntry, Utf8PathAfterTheBar) {
  TestFolder folder(L"ini-utf8");
  // The three bytes after the backslash are U+4E2D in UTF-8, and Entry then looks for the file
  // under that wide name.
  std::string path = "|" + Narrow(folder.Path()) + "\\\xe4\xb8\xad.ini";
  ASSERT_TRUE(WriteIniEntryA("s", "k", "v", path.c_str()));
  EXPECT_EQ(Entry(folder / L"\u4e2d.ini", L"s", L"k"), L"v");
}

}  // namespace
