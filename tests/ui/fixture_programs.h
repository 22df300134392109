// The fixture program and gui_driver.exe, carried in the test program and written to a folder of its own.
#pragma once
#include <string>

#include "tests/system/test_folder.h"

extern "C" const char binary_fixture_window_bin_start[];
extern "C" const char binary_fixture_window_bin_end[];
extern "C" const char binary_gui_driver_bin_start[];
extern "C" const char binary_gui_driver_bin_end[];

class FixturePrograms {
public:
  FixturePrograms() : folder_(L"ui") {
    std::string fixture(binary_fixture_window_bin_start, binary_fixture_window_bin_end);
    std::string driver(binary_gui_driver_bin_start, binary_gui_driver_bin_end);
    written_ = TestFolder::Write(Fixture(), fixture) && TestFolder::Write(Driver(), driver);
  }

  bool Written() const { return written_; }
  std::wstring Fixture() const { return folder_ / L"fixture_window.exe"; }
  std::wstring Driver() const { return folder_ / L"gui_driver.exe"; }
  const TestFolder& Folder() const { return folder_; }
  // The fixture's command line with the arguments after its quoted path.
  std::wstring FixtureCommand(const std::wstring& arguments = L"") const {
    return L"\"" + Fixture() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  }

private:
  TestFolder folder_;
  bool written_ = false;
};
