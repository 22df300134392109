// Runs the installers that a test program carries, one block of programs built for it by
// tests/installer/make_installers.py (its own attached_installers.h).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attached_installers.h"
#include "installer_launch.h"

// The attached installers one after another (tests/installer/CMakeLists.txt).
extern "C" const char binary_attached_installers_bin_start[];

// A fresh folder in the temporary folder for the programs while they run.
inline std::wstring MakeRunFolder(const wchar_t* prefix) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + prefix + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// Writes the installer carrying the named payload into the folder; its path, or empty (with
// a failure added) when there is none or it cannot be written.
inline std::wstring WriteAttachedInstaller(const std::wstring& folder, const char* name) {
  for (const AttachedInstaller& a : kAttachedInstallers) {
    if (strcmp(a.name, name) != 0) continue;
    std::wstring exe = folder + L"\\" + std::wstring(name, name + strlen(name)) + L".exe";
    if (WriteProgramFile(exe, binary_attached_installers_bin_start + a.offset, a.size)) return exe;
    ADD_FAILURE() << "cannot write " << name;
    return std::wstring();
  }
  ADD_FAILURE() << "no installer " << name;
  return std::wstring();
}

// Every run of an installer must start, end in time and end with exit code 1.
inline void ExpectAnInstallationRun(const InstallerRun& run, const std::wstring& exe) {
  std::string name(exe.begin(), exe.end());
  EXPECT_TRUE(run.started) << name;
  EXPECT_FALSE(run.timedOut) << name;
  EXPECT_EQ(run.exitCode, 1u) << name;
}

// The installer carrying the named payload, written into the folder for one run with the
// arguments and removed after it.
inline InstallerRun RunAttachedInstaller(const std::wstring& folder, const char* name, const std::wstring& arguments) {
  std::wstring exe = WriteAttachedInstaller(folder, name);
  if (exe.empty()) return InstallerRun();
  InstallerRun run = RunInstallerWith(exe, arguments);
  DeleteFileW(exe.c_str());
  ExpectAnInstallationRun(run, exe);
  return run;
}
