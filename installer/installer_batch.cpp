// The installer's batches: the builder's scripts run through the command interpreter.
#include "installer/installer_batch.h"

#include "installer/fatal_errors.h"

bool RunInstallerBatch(const String&, bool, const wchar_t*) { EndForMissingPart(L"installer batches"); }
