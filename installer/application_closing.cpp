// Closing the product's running windows before its files are replaced or removed.
#include "installer/application_closing.h"

#include "installer/fatal_errors.h"

void CloseRunningApplications(int) { EndForMissingPart(L"the closing of running applications"); }
