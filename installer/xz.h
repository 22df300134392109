// XzDecompressString: xz streams (one or several back to back) decompressed in place.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// Called with (input bytes consumed, input total, output bits so far) at most every 201 ms;
// a non-zero answer aborts the decompression as a failure.
using XzProgress = int (*)(int64_t consumed, int64_t total, int64_t outputBits, void* context);

// True when the whole input decoded to its stream end: s then holds the decompressed bytes.
// On failure s is left as it was.
bool XzDecompressString(String& s, XzProgress progress = nullptr, void* context = nullptr);
