// Drivers from the installed INF files, and their removal at uninstall.
#include "installer/inf_drivers.h"

#include "installer/fatal_errors.h"

bool InstallInfDrivers() { EndForMissingPart(L"driver installation"); }
void UninstallInfDrivers(const PtrVector<String>&) { EndForMissingPart(L"driver installation"); }
