// The settings of this run, as the settings phase reads them from the payload.
#pragma once
#include "installer/settings_block.h"

// Filled once by the settings phase; read by every later step. Empty (no texts, no
// version) until then.
extern InstallerSettings Settings;
