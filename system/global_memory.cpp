// Movable global memory blocks, as the clipboard and OLE data transfers take them.
#include "system/global_memory.h"

// Wraps the movable global memory calls so that a null handle passes through harmlessly, and
// copies a String into a block that is handed back unlocked.
HGLOBAL GlobalAllocMovable(SIZE_T bytes) { return GlobalAlloc(GMEM_MOVEABLE, bytes); }

void GlobalFreeIfAny(HGLOBAL block) {
  if (block) GlobalFree(block);
}

void* GlobalLockBlock(HGLOBAL block) { return block ? GlobalLock(block) : nullptr; }

void GlobalUnlockBlock(HGLOBAL block) {
  if (block) GlobalUnlock(block);
}

HGLOBAL CopyToGlobalMemory(const String& text) {
  if (text.Length() == 0) return nullptr;
  SIZE_T bytes = static_cast<SIZE_T>(text.Length()) + 2;
  HGLOBAL block = GlobalAllocMovable(bytes);
  void* data = GlobalLockBlock(block);
  // A failed allocation ends here too, since locking a null block gives null.
  if (data == nullptr) {
    GlobalFreeIfAny(block);
    return nullptr;
  }
  CopyBytes(data, text.Data(), static_cast<int>(bytes));
  GlobalUnlockBlock(block);
  return block;
}
