// The run's phase of registry entries, associations and firewall exceptions.
#pragma once

// The product key, the settings' [Registry2] records, the .reg import, the App Paths entry,
// the associations and the firewall exceptions, in this order, each recorded for the
// uninstaller; then the status line's message 32 and the progress at 98. Always true:
// every failure is reported and passed over.
bool AddRegistryEntriesAndExceptions();
