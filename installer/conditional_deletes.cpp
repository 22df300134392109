// The settings' conditional file deletions of the install and the uninstall phase.
#include "installer/conditional_deletes.h"

#include "installer/fatal_errors.h"

void ProcessConditionalDeletes(bool) { EndForMissingPart(L"conditional file deletions"); }
