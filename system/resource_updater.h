// Replacement of resources inside an executable through kernel32's resource update.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"

// One resource update in progress at a time. Each operation sets the last error and gives
// false on failure: 1154 when kernel32 lacks one of BeginUpdateResourceW, UpdateResourceA
// and EndUpdateResourceA (then none is used), 6 when no update is in progress.
class ResourceUpdater {
public:
  ResourceUpdater() = default;
  // An update left open is discarded: its file stays as it was.
  ~ResourceUpdater() {
    if (update_ != nullptr) End(true);
  }
  ResourceUpdater(const ResourceUpdater&) = delete;
  ResourceUpdater& operator=(const ResourceUpdater&) = delete;

  // An update still open is ended first, its changes written; then BeginUpdateResourceW.
  bool BeginW(const wchar_t* path, bool deleteExisting);
  // The same for an 8-bit path (ANSI, or '|' and UTF-8).
  bool BeginA(const char* path, bool deleteExisting);
  // UpdateResourceA of the resource with a numeric id (a null data pointer deletes it).
  bool Update(uint16_t id, const char* type, uint16_t language, const void* data, uint32_t size);
  bool UpdateString(uint16_t id, const char* type, uint16_t language, const String& bytes);
  // EndUpdateResourceA; the update is over whatever its result.
  bool End(bool discard);

  HANDLE Handle() const { return update_; }

private:
  HANDLE update_ = nullptr;
};
