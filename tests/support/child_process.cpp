// Child-process runs of single test cases, with the fatal text recorded in a report file.
#include "tests/support/child_process.h"

#include "core/platform.h"
#include "core/fatal.h"
#include "core/handle.h"

#include <gtest/gtest.h>

namespace {

const wchar_t kReportVariable[] = L"VQ_CHILD_REPORT";
const wchar_t kHandlerVariable[] = L"VQ_CHILD_HANDLER";

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
  return (n > 0 && n < MAX_PATH * 2) ? std::wstring(value, n) : std::wstring();
}

// A record is the handler kind, the byte count, then the bytes.
void AppendRecord(char kind, const void* bytes, DWORD size) {
  KernelHandle file(CreateFileW(Variable(kReportVariable).c_str(), FILE_APPEND_DATA, 0, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return;
  DWORD written = 0;
  WriteFile(file.Get(), &kind, 1, &written, nullptr);
  WriteFile(file.Get(), &size, sizeof size, &written, nullptr);
  WriteFile(file.Get(), bytes, size, &written, nullptr);
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  return bytes;
}

void ParseReport(const std::string& bytes, ChildOutcome& outcome) {
  size_t at = 0;
  while (at + 5 <= bytes.size()) {
    char kind = bytes[at];
    DWORD size = 0;
    memcpy(&size, bytes.data() + at + 1, 4);
    at += 5;
    if (at + size > bytes.size()) break;
    if (outcome.handlerCalls++ == 0) outcome.handlerKind = kind;
    if (kind == 'A') outcome.fatalText.append(bytes.data() + at, size);
    else outcome.fatalTextW.append(reinterpret_cast<const wchar_t*>(bytes.data() + at), size / 2);
    at += size;
  }
}

// The empty file stays until the parent has read it: its name is unique only while it
// exists, and parallel test programs draw names from the same folder.
std::wstring NewReportPath() {
  wchar_t folder[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"vqc", 0, path);
  return path;
}

std::wstring CurrentCaseFilter() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  return std::wstring(name.begin(), name.end());
}

}  // namespace

void RecordFatalText(const char* text) { AppendRecord('A', text, DWORD(strlen(text))); }
void RecordFatalTextW(const wchar_t* text) { AppendRecord('W', text, DWORD(wcslen(text) * 2)); }

bool InChildCase() { return !Variable(kReportVariable).empty(); }

void PrepareChildCase() {
  if (!InChildCase()) return;
  bool installed = Variable(kHandlerVariable) != L"none";
  SetFatalErrorHandler(installed ? RecordFatalText : nullptr);
  SetFatalErrorHandlerW(installed ? RecordFatalTextW : nullptr);
}

// A child that outlives its time is ended, and its run fails the case: its report would be
// read, and its file deleted, while it might still write.
void EndOverdueChild(HANDLE process, unsigned long timeoutMs, ChildOutcome& outcome) {
  outcome.timedOut = true;
  TerminateProcess(process, kFatalExitCode);
  WaitForSingleObject(process, INFINITE);
  ADD_FAILURE() << "the child run of " << testing::UnitTest::GetInstance()->current_test_info()->name()
                << " was still running after " << timeoutMs << " ms and was ended";
}

ChildOutcome RunCaseInChild(ChildHandler handler, unsigned long timeoutMs) {
  ChildOutcome outcome;
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring report = NewReportPath();
  std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=" + CurrentCaseFilter();

  SetEnvironmentVariableW(kReportVariable, report.c_str());
  SetEnvironmentVariableW(kHandlerVariable, handler == ChildHandler::None ? L"none" : L"installed");
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  // The child's own test output would only repeat the case's name in the parent's log.
  KernelHandle quiet(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = quiet.Get();
  startup.hStdError = quiet.Get();
  PROCESS_INFORMATION started = {};
  outcome.started = CreateProcessW(exe, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &started) != FALSE;
  SetEnvironmentVariableW(kReportVariable, nullptr);
  SetEnvironmentVariableW(kHandlerVariable, nullptr);
  quiet.Reset();
  if (!outcome.started) {
    DeleteFileW(report.c_str());
    return outcome;
  }
  KernelHandle process(started.hProcess);
  KernelHandle thread(started.hThread);

  if (WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) EndOverdueChild(process.Get(), timeoutMs, outcome);
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  outcome.exitCode = code;
  ParseReport(ReadFileBytes(report), outcome);
  DeleteFileW(report.c_str());
  return outcome;
}
