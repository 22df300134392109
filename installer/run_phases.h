// The run flow: the process's start-up, the uninstall branch and the phases of an installation run.
#pragma once
#include "core/platform.h"

// One phase of an installation run. Its condition is tested when the phase is reached, since
// earlier phases change the flags. A step gives true to go on; false ends the run with exit
// code 1 (the step has already said why, or the user cancelled). A phase without a step is
// one this build lacks: reaching it ends the run through the fatal path, naming what.
struct RunPhase {
  int number;
  bool (*condition)();
  bool (*step)();
  const wchar_t* lacking;
};

// The phases in their order.
const RunPhase* InstallationPhases(int& count);

// Called with a phase's number before its step runs: nothing unless a test build puts a
// hook here, to hold a run at a chosen step while the test changes the world around it.
using PhaseHook = void (*)(int phase);
extern PhaseHook BeforePhaseStep;

// Everything before the command line: first the library search restricted to the system
// folder, then the product name of AppInfo, the crash filter, OLE, the take-ownership
// privilege, the fatal handlers, the session number, the program's icons.
void PrepareProcess(HINSTANCE instance);
// The uninstall branch (UninstallMode) and an installation run; neither returns.
[[noreturn]] void RunUninstall();
[[noreturn]] void RunInstallation();
// Start-up, the command line (the usage text on a refused atom), then one branch.
[[noreturn]] void RunInstaller(HINSTANCE instance);
