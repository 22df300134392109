// ResourceUpdater over kernel32's BeginUpdateResourceW, UpdateResourceA and EndUpdateResourceA.
#include "system/resource_updater.h"

#include "system/error_text.h"
#include "system/kernel32_functions.h"
#include "system/paths.h"

namespace {

// Changes the resources of an executable file through an update handle: BeginW opens it into
// update_, Update adds changes to it, and End writes or discards them and gives the handle up.
// Update and End fail with ERROR_INVALID_HANDLE when no update is open. The kernel32 entries are
// looked up again for each step, so no function pointer is kept between calls.
constexpr DWORD kResourceTypeNotFound = 1154;

using BeginFunction = HANDLE(WINAPI*)(const wchar_t*, BOOL);
using UpdateFunction = BOOL(WINAPI*)(HANDLE, const char*, const char*, WORD, void*, DWORD);
using EndFunction = BOOL(WINAPI*)(HANDLE, BOOL);

struct UpdateEntries {
  BeginFunction begin = nullptr;
  UpdateFunction update = nullptr;
  EndFunction end = nullptr;
};

// All three or none, with the last error 1154 when one is missing.
bool FindEntries(UpdateEntries& entries) {
  entries.begin = FindKernel32FunctionAs<BeginFunction>(Kernel32Function::BeginUpdateResourceW);
  entries.update = FindKernel32FunctionAs<UpdateFunction>(Kernel32Function::UpdateResourceA);
  entries.end = FindKernel32FunctionAs<EndFunction>(Kernel32Function::EndUpdateResourceA);
  if (entries.begin != nullptr && entries.update != nullptr && entries.end != nullptr) return true;
  entries = UpdateEntries();
  SetLastErrorCode(kResourceTypeNotFound);
  return false;
}

bool NoUpdate() {
  SetLastErrorCode(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

bool ResourceUpdater::BeginW(const wchar_t* path, bool deleteExisting) {
  UpdateEntries entries;
  if (!FindEntries(entries)) return false;
  // An update still open is ended first and its changes are written; the result of that isn't
  // looked at.
  if (update_ != nullptr) End(false);
  update_ = entries.begin(path, deleteExisting ? TRUE : FALSE);
  return update_ != nullptr;
}

bool ResourceUpdater::BeginA(const char* path, bool deleteExisting) {
  String wide;
  if (!NarrowPathToWide(String(path), wide, 0)) return false;
  return BeginW(wide.TextW(), deleteExisting);
}

bool ResourceUpdater::Update(uint16_t id, const char* type, uint16_t language, const void* data, uint32_t size) {
  if (update_ == nullptr) return NoUpdate();
  UpdateEntries entries;
  if (!FindEntries(entries)) return false;
  // The id travels in the name pointer itself, as MAKEINTRESOURCEA packs it, while type is passed
  // on as the caller gave it.
  return entries.update(update_, type, MAKEINTRESOURCEA(id), language, const_cast<void*>(data), size) != FALSE;
}

bool ResourceUpdater::UpdateString(uint16_t id, const char* type, uint16_t language, const String& bytes) {
  return Update(id, type, language, bytes.Data(), static_cast<uint32_t>(bytes.Length()));
}

bool ResourceUpdater::End(bool discard) {
  if (update_ == nullptr) return NoUpdate();
  UpdateEntries entries;
  if (!FindEntries(entries)) return false;
  HANDLE update = update_;
  // Cleared before the call, so a failed end can't leave a handle that would be ended twice. When
  // the lookup above fails, the update stays open instead.
  update_ = nullptr;
  return entries.end(update, discard ? TRUE : FALSE) != FALSE;
}
