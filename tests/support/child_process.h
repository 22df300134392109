// Runs the current test case again in a child process, to observe fatal exits.
#pragma once
#include <string>

enum class ChildHandler {
  Installed,  // the child installs narrow and wide fatal handlers that record the text
  None,       // the child installs no handler: the core's own fatal exit
};

// The exit code of the core's fatal path, -1, as GetExitCodeProcess gives it.
constexpr unsigned long kFatalExitCode = 0xFFFFFFFFu;

// How long a child run may take before it is ended and its case fails.
constexpr unsigned long kChildTimeoutMs = 60000;

struct ChildOutcome {
  bool started = false;           // the child process could be run at all
  bool timedOut = false;          // it ran past its time and was ended (the case has failed)
  unsigned long exitCode = 0;     // as GetExitCodeProcess gives it (-1 is 0xFFFFFFFF)
  char handlerKind = 0;           // 'A' narrow handler called, 'W' wide handler called, 0 none
  std::string fatalText;          // what the narrow handler calls received, joined
  std::wstring fatalTextW;        // what the wide handler calls received, joined
  int handlerCalls = 0;           // how many times a handler was called
};

// True inside the child run of a case: the case then does its fatal thing.
bool InChildCase();
// In the parent: re-runs the current case alone in a child and waits for it.
ChildOutcome RunCaseInChild(ChildHandler handler = ChildHandler::Installed,
                            unsigned long timeoutMs = kChildTimeoutMs);
// The child's recording of a fatal text, for a case's own handler to call.
void RecordFatalText(const char* text);
void RecordFatalTextW(const wchar_t* text);
// Called by the test main before the tests run: installs the child's recording handlers.
void PrepareChildCase();
