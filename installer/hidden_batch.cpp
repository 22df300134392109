// A prepared batch file started hidden through the command interpreter, not waited for.
#include "installer/hidden_batch.h"

#include "installer/fatal_errors.h"

bool RunBatchHidden(const String&) { EndForMissingPart(L"installer batches"); }
