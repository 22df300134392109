// CreateStreamOnString: a global memory block handed to CreateStreamOnHGlobal.
#include "system/com_stream.h"

#include "system/global_memory.h"

#include <cstring>

namespace {

// A movable block holding exactly the bytes; null for none, or when memory is lacking.
HGLOBAL CopyBytesToBlock(const String& text) {
  if (text.Length() <= 0) return nullptr;
  HGLOBAL block = GlobalAllocMovable(static_cast<SIZE_T>(text.Length()));
  if (block == nullptr) return nullptr;
  void* bytes = GlobalLockBlock(block);
  if (bytes == nullptr) {
    GlobalFreeIfAny(block);
    return nullptr;
  }
  memcpy(bytes, text.Data(), static_cast<size_t>(text.Length()));
  GlobalUnlockBlock(block);
  return block;
}

}  // namespace

bool CreateStreamOnString(IStream** out, const String& text) {
  if (out == nullptr) return false;
  *out = nullptr;
  HGLOBAL block = CopyBytesToBlock(text);
  if (text.Length() > 0 && block == nullptr) return false;
  // The stream takes the block: nothing else would ever free it.
  HRESULT result = CreateStreamOnHGlobal(block, TRUE, out);
  if (FAILED(result) || *out == nullptr) {
    *out = nullptr;
    GlobalFreeIfAny(block);
    return false;
  }
  return true;
}
