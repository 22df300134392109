// The end of an installation run: what the uninstaller needs, the install log, the reboot or
// the program launched after the installation.
#pragma once
#include "core/string_buffer.h"

// Phase 30: the readme and licence files and, with uninstall support (L 0x4), the
// uninstaller and the Uninstall key. True: the run goes on.
bool CompleteInstallRecord();

// Phase 31: reboot.dat, Uninstall.DAT, the restore point's commit, Install.log, the reboot
// decision, the removal of folders left empty, the file-system redirection back on, then the
// restart, or the /r: program in InstallDir and the summary's choices; ends the process with exit code 1.
[[noreturn]] bool CompleteInstallRun();

// Appends a UTF-16 line to the finished Install.log, in the log's UTF-8.
void AppendToFinishedLog(const String& line);
