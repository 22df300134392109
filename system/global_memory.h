// Movable global memory blocks, as the clipboard and OLE data transfers take them.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// GlobalAlloc (GMEM_MOVEABLE); null on failure.
HGLOBAL GlobalAllocMovable(SIZE_T bytes);
// GlobalFree; a null handle is ignored.
void GlobalFreeIfAny(HGLOBAL block);
// GlobalLock; null on failure.
void* GlobalLockBlock(HGLOBAL block);
void GlobalUnlockBlock(HGLOBAL block);
// A new movable block holding the String's bytes and its two zero bytes; null for an
// empty String or when memory is lacking.
HGLOBAL CopyToGlobalMemory(const String& text);
