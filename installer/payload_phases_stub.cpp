// Stand-ins for the payload-reading phases while this build has no payload reader.
#include "installer/payload_phases.h"

#include "installer/fatal_errors.h"

bool ReadPayloadSection() { EndForMissingPart(L"the payload reader"); }

bool ReadSettingsBlock() { EndForMissingPart(L"the settings reader"); }
