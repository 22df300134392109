// The run's settings record.
#include "installer/run_settings.h"

InstallerSettings Settings;
