// The installer's orderly end, the user's cancellation and the owner of its boxes.
#pragma once
#include "core/platform.h"

// Tears down the user interface and ends the process with the code; never returns. When the
// teardown itself faults, the process is terminated with the same code.
[[noreturn]] void ExitInstaller(int code);
// The user cancelled: queues the cancel notification; once the install phase has begun,
// message 98 joins the failure text and Install.log gets the run's section (no closing dialog,
// no problem report); unless automatic, a warning box says so (message 98, or 101 when
// uninstalling, captioned 111); then ExitInstaller with 1.
[[noreturn]] void AbortSetup();
// The owner of boxes and modal dialogs: the progress dialog while it is open, else the
// background window (which may be none).
HWND GetDialogParent();
