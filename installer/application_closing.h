// Closing the product's running windows before its files are replaced or removed.
#pragma once

// Phase bits: 1 install start, 2 uninstall before the confirmation question, 4 after it.
void CloseRunningApplications(int phaseMask);
