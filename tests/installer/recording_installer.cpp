// installer.exe with its restart recorded instead of made: the end-to-end runs that end in a
// reboot use this build, so that no test ends the Wine session it runs in. The request goes
// to "restart-request.txt" beside the program: kind, options and reason.
// With the environment variable VQ_HOLD_AT set to a phase number, the run holds before that
// phase's step: it writes "held.txt" beside the program and goes on once "go.txt" appears
// there, or after kHoldLimitMs, so that a test can change the world around a running run.
// With VQ_HOLD_AFTER_FILE set to n, it holds in the same way after the data phase's n-th file,
// with "file-held.txt" and "file-go.txt". While held it keeps dispatching its window messages,
// so that a test can drive the progress page meanwhile (and cancel the run there). With
// VQ_HOLD_AT_PAGE_CLOSE set to 1, it holds likewise just before the progress page closes, with
// "page-held.txt" and "page-go.txt".
// The greeting sound is not played (a test machine has no sound device): its byte count goes
// to "greeting-sound.txt" beside the program.
// With a file "stop-mid-write" beside it, the run ends itself half-way through its first file
// (exit 77); with "spoil-read-back", every file it reads back differs from what it wrote.
// With "record-shell-opens", nothing is opened through the shell: each opening is appended to
// "shell-opens.txt" as "verb|file|parameters|folder" in UTF-8 and answered as done.
#include <cstdio>
#include <cwchar>
#include <string>

#include "core/platform.h"
#include "installer/file_installation.h"
#include "installer/restart_request.h"
#include "installer/run_phases.h"
#include "installer/status_line.h"
#include "installer/wizard_run.h"
#include "system/file_replace.h"
#include "ui/shell_runas.h"
#include "ui/message_pump.h"

namespace {

constexpr DWORD kHoldLimitMs = 60000;
constexpr DWORD kHoldPollMs = 50;

// The path of a file beside the program (as it was started), or empty.
std::wstring BesideProgram(const wchar_t* name) {
  wchar_t path[MAX_PATH + 32];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  std::wstring text(path);
  return text.substr(0, text.rfind(L'\\') + 1) + name;
}

int NumberFromEnvironment(const wchar_t* name) {
  wchar_t value[16] = {};
  DWORD n = GetEnvironmentVariableW(name, value, 16);
  return n > 0 && n < 16 ? _wtoi(value) : 0;
}

// Marks the hold with its file, then pumps until the go file appears or the limit passes.
void HoldUntilGo(const wchar_t* heldName, const wchar_t* goName) {
  HANDLE held = CreateFileW(BesideProgram(heldName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  std::wstring go = BesideProgram(goName);
  for (DWORD waited = 0; waited < kHoldLimitMs; waited += kHoldPollMs) {
    PumpPendingMessages();
    if (GetFileAttributesW(go.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kHoldPollMs, QS_ALLINPUT);
  }
}

void HoldBeforePhase(int phase) {
  if (phase == NumberFromEnvironment(L"VQ_HOLD_AT")) HoldUntilGo(L"held.txt", L"go.txt");
}

void HoldBeforePageCloses() {
  if (NumberFromEnvironment(L"VQ_HOLD_AT_PAGE_CLOSE") == 1) HoldUntilGo(L"page-held.txt", L"page-go.txt");
}

void HoldAfterFile(int recordsDone) {
  if (recordsDone == NumberFromEnvironment(L"VQ_HOLD_AFTER_FILE")) HoldUntilGo(L"file-held.txt", L"file-go.txt");
}

bool RecordRestart(int kind, int options, DWORD reason) {
  wchar_t path[MAX_PATH + 32];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  wchar_t* name = path;
  for (wchar_t* p = path; *p != 0; ++p) {
    if (*p == L'\\') name = p + 1;
  }
  wcscpy(name, L"restart-request.txt");
  FILE* f = _wfopen(path, L"wb");
  if (f == nullptr) return false;
  fprintf(f, "kind=%d options=%d reason=0x%08lX\r\n", kind, options, static_cast<unsigned long>(reason));
  return fclose(f) == 0;
}

// Exit code of a run that stopped itself part of the way through a file.
constexpr UINT kStoppedMidWrite = 77;

// Half the bytes reach the disk, then the process ends as a killed run would (ended from
// outside, or the power gone): no cleanup of any kind runs.
bool StopMidWrite(FileStream& file, const void* data, int32_t length) {
  file.Write(data, length / 2);
  file.Flush();
  TerminateProcess(GetCurrentProcess(), kStoppedMidWrite);
  return false;
}

// Every file it writes reads back other than written, as from a failing disk.
void SpoilBeforeReadBack(const String& writtenPathW) {
  HANDLE file = CreateFileW(writtenPathW.TextW(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, "spoiled", 7, &written, nullptr);
  CloseHandle(file);
}

// A file of that name beside the program asks for the behaviour.
bool AskedFor(const wchar_t* request) {
  wchar_t path[MAX_PATH + 32];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  wchar_t* name = path;
  for (wchar_t* p = path; *p != 0; ++p) {
    if (*p == L'\\') name = p + 1;
  }
  wcscpy(name, request);
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void RecordGreetingSound(const String& sound) {
  FILE* f = _wfopen(BesideProgram(L"greeting-sound.txt").c_str(), L"wb");
  if (f == nullptr) return;
  fprintf(f, "%u bytes\r\n", static_cast<unsigned>(sound.Length()));
  fclose(f);
}

std::string Utf8(const wchar_t* text) {
  if (text == nullptr) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string bytes(size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), n, nullptr, nullptr);
  return bytes;
}

HINSTANCE RecordShellOpen(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                          const wchar_t* folder, int) {
  FILE* f = _wfopen(BesideProgram(L"shell-opens.txt").c_str(), L"ab");
  if (f != nullptr) {
    std::string line = Utf8(verb) + "|" + Utf8(file) + "|" + Utf8(parameters) + "|" + Utf8(folder) + "\r\n";
    fwrite(line.data(), 1, line.size(), f);
    fclose(f);
  }
  return reinterpret_cast<HINSTANCE>(INT_PTR(42));
}

std::wstring WideOfAnsi(const char* text) {
  if (text == nullptr) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring wide(size_t(n - 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  return wide;
}

HINSTANCE RecordShellOpenA(HWND window, const char* verb, const char* file, const char* parameters,
                           const char* folder, int show) {
  std::wstring v = WideOfAnsi(verb), f = WideOfAnsi(file), p = WideOfAnsi(parameters), d = WideOfAnsi(folder);
  return RecordShellOpen(window, verb != nullptr ? v.c_str() : nullptr, f.c_str(),
                         parameters != nullptr ? p.c_str() : nullptr, folder != nullptr ? d.c_str() : nullptr, show);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RestartWindowsCall = RecordRestart;
  BeforePhaseStep = HoldBeforePhase;
  AfterDataFile = HoldAfterFile;
  BeforeProgressPageCloses = HoldBeforePageCloses;
  SetGreetingSoundPlayer(RecordGreetingSound);
  if (AskedFor(L"stop-mid-write")) WholeFileWriteBytes = StopMidWrite;
  if (AskedFor(L"spoil-read-back")) BeforeWholeFileReadBack = SpoilBeforeReadBack;
  if (AskedFor(L"record-shell-opens")) SetShellExecuteCalls(RecordShellOpen, RecordShellOpenA);
  RunInstaller(instance);
}
