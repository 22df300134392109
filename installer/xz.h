// XzDecompressString: xz streams (one or several back to back) decompressed in place.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// Called with (input bytes consumed, input total, output bits so far) at most every 201 ms;
// a non-zero answer aborts the decompression as a failure.
using XzProgress = int (*)(int64_t consumed, int64_t total, int64_t outputBits, void* context);

// The decoder takes whatever memory a stream's dictionary asks for.
constexpr uint64_t kXzNoMemoryLimit = UINT64_MAX;

// The memory a decoder needs for streams whose dictionary is at most dictionaryBytes (the
// format's smallest dictionary at least, its largest at most), with room for the stream's
// own bookkeeping: a limit under which every such stream decodes.
uint64_t XzMemoryLimitFor(uint64_t dictionaryBytes);

// True when the whole input decoded to its stream end: s then holds the decompressed bytes.
// On failure s is left as it was. A stream that needs more than memoryLimit fails before
// its dictionary is reserved.
bool XzDecompressString(String& s, XzProgress progress = nullptr, void* context = nullptr,
                        uint64_t memoryLimit = kXzNoMemoryLimit);
