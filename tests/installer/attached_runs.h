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

// The installer carrying the named payload, written into the folder for one run with the
// arguments and removed after it. Every run must start, end in time and end with exit code 1.
inline InstallerRun RunAttachedInstaller(const std::wstring& folder, const char* name, const std::wstring& arguments) {
  for (const AttachedInstaller& a : kAttachedInstallers) {
    if (strcmp(a.name, name) != 0) continue;
    std::wstring exe = folder + L"\\" + std::wstring(name, name + strlen(name)) + L".exe";
    InstallerRun run;
    if (!WriteProgramFile(exe, binary_attached_installers_bin_start + a.offset, a.size)) {
      ADD_FAILURE() << "cannot write " << name;
      return run;
    }
    run = RunInstallerWith(exe, arguments);
    DeleteFileW(exe.c_str());
    EXPECT_TRUE(run.started) << name;
    EXPECT_FALSE(run.timedOut) << name;
    EXPECT_EQ(run.exitCode, 1u) << name;
    return run;
  }
  ADD_FAILURE() << "no installer " << name;
  return InstallerRun();
}
