// The uninstaller image: the own file with its ".setup" section cut out.
#pragma once
#include <cstdint>

#include "core/stream.h"
#include "core/string_buffer.h"
#include "installer/payload_section.h"

// head holds every byte of the own file before the section's raw data; file is the own
// file. image receives the head, then the bytes from the end of the section's raw data up to
// copyEnd, with the section's table slot removed and the header sizes reduced. 0, or 42
// when the bytes behind the section cannot be read or the head lacks the headers.
int BuildUninstallerImage(const String& head, InputStream& file, int64_t copyEnd, const SetupSection& section,
                          String& image);

// Where the uninstaller's copy of the own file ends: its end, or where a data area kept
// behind the section (data location other than 0) begins, since the uninstaller installs
// nothing and the product's data would make it as large as the product.
int64_t UninstallerCopyEnd(int64_t fileSize, const SetupSection& section, uint8_t dataLocation, int64_t dataOffset);
