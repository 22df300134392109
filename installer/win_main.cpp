// The installer's entry point: the whole life of the process is the run flow.
#include "core/platform.h"
#include "installer/run_phases.h"
#include "ui/dialogs.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The GUI module's fatal boxes stand until the run flow puts its own handlers in, which
  // honour silent mode; a fatal end before then names the program in the box's caption.
  SetFatalBoxProgramName("Tarrowind Setup", L"Tarrowind Setup");
  RunInstaller(instance);
}
