// A COM stream over a copy of a String's bytes.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

#include <objidl.h>

// A new stream that reads the String's bytes (no terminator), positioned at its start;
// an empty String gives an empty stream. The stream owns its memory block and frees it
// on its last Release. True when a stream came back; *out is null otherwise.
bool CreateStreamOnString(IStream** out, const String& text);
