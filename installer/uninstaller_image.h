// The uninstaller image: the own file with its ".setup" section cut out.
#pragma once
#include <cstdint>

#include "core/stream.h"
#include "core/string_buffer.h"
#include "installer/payload_section.h"

// head holds every byte of the own file before the section's raw data; file is the own
// file, fileSize its length. image receives the head, then the bytes behind the section's
// raw data, with the section's table slot removed and the header sizes reduced. 0, or 42
// when the bytes behind the section cannot be read or the head lacks the headers.
int BuildUninstallerImage(const String& head, InputStream& file, int64_t fileSize, const SetupSection& section,
                          String& image);
