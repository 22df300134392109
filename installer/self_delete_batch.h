// delunins.bat: the batch that removes the uninstaller and its emptied folders once the uninstaller has ended.
#pragma once
#include "core/string_buffer.h"

// The UTF-16 batch text. It deletes the uninstaller (when one is given), with "del /f" so a
// read-only one goes too, trying at most 60 times a second apart while the program still
// runs; pauses; removes the uninstall sub-folder and each parent up to and including the
// install folder while they are empty; deletes itself. Every '%' of a path is doubled, as
// the interpreter would expand it.
String BuildSelfDeleteBatch(const String& uninstallerW, const String& installDirW, const String& uninstallSubdirW,
                            const String& batchPathW);

// The uninstaller the batch may delete: the running program when it lies in the uninstall-data
// folder, else the named uninstaller when that lies there; empty otherwise. A /u: run from a
// copy elsewhere (the original installer, say) never deletes that copy.
String UninstallerToDelete(const String& runningW, const String& namedW, const String& uninstallDataDirW);

// The batch's path in the temporary folder: delunins.bat, or, while another uninstall's batch
// still waits under that name, the first of delunins1.bat to delunins9.bat that is free. The
// interpreter reads a running batch from its file line by line, so a second uninstall that
// overwrote the first's batch would leave the first product's uninstaller and folders behind.
// When all are taken, delunins.bat.
String SelfDeleteBatchPath(const String& tempFolderW);

// Writes the batch (SelfDeleteBatchPath) into the temporary folder and starts it hidden; false when the file
// could not be written or the batch could not be started.
bool WriteSelfDeleteBatch(const String& uninstallerW);
