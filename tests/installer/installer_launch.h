// Runs an installer with an exact command line, answering its message boxes, for end-to-end tests.
#pragma once
#include <string>
#include <vector>

struct ShownBox {
  std::wstring caption;
  std::wstring text;
};

struct InstallerRun {
  bool started = false;
  bool timedOut = false;        // ran past its time and was ended
  unsigned long exitCode = 0;   // as GetExitCodeProcess gives it
  std::vector<ShownBox> boxes;  // each message box it showed, in order; each was answered alike
};

constexpr unsigned long kInstallerRunTimeoutMs = 60000;
constexpr int kBoxOk = 1;  // IDOK

// Starts exe with the command line "exe" followed by a blank and arguments (nothing when
// empty), exactly as given, and waits for its end, answering each box with the button answer.
InstallerRun RunInstallerWith(const std::wstring& exe, const std::wstring& arguments,
                              unsigned long timeoutMs = kInstallerRunTimeoutMs, int answer = kBoxOk);

// Writes size bytes from data as the file path (created or replaced); false when any step fails.
bool WriteProgramFile(const std::wstring& path, const char* data, unsigned long size);
