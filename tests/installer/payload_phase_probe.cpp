// A test program that runs the payload phases of an installation run alone, in their order:
// the section, the settings, the file head and the data. The phases between them need pieces
// this build lacks, so the installer itself cannot reach the last two; the end-to-end tests
// attach payloads to this program to run them over a real ".setup" section.
#include "core/platform.h"
#include "installer/command_line_atoms.h"
#include "installer/exit.h"
#include "installer/payload_phases.h"
#include "installer/run_phases.h"
#include "system/command_line.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  PrepareProcess(instance);
  String complaint;
  if (!ReadCommandLineAtoms(GetCommandLineRestW(), complaint)) ShowUsage(complaint);
  ReadPayloadSection();
  ReadSettingsBlock();
  CheckOwnFileHead();
  ReadPayloadData();
  ExitInstaller(1);
}
