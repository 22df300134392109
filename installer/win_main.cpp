// The installer's entry point: the whole life of the process is the run flow.
#include "core/platform.h"
#include "installer/run_phases.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { RunInstaller(instance); }
