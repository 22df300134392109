// NamedMutex: a named Windows mutex, such as the single-instance guard.
#include "system/vq_thread.h"

bool NamedMutex::Create(const char* name, bool takeOwnership) {
  if (name == nullptr || name[0] == 0) return false;
  Close();
  handle_ = CreateMutexA(nullptr, takeOwnership ? TRUE : FALSE, name);
  if (handle_ == nullptr) return false;
  // An existing mutex is opened, not taken, whatever was asked.
  if (takeOwnership && GetLastError() == ERROR_ALREADY_EXISTS) return false;
  held_ = takeOwnership;
  return true;
}

bool NamedMutex::Wait(DWORD milliseconds) {
  if (held_) return true;
  if (handle_ == nullptr) return false;
  DWORD result = WaitForSingleObject(handle_, milliseconds);
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) return false;
  held_ = true;
  return true;
}

void NamedMutex::Release() {
  if (!held_) return;
  held_ = false;
  ReleaseMutex(handle_);
}

void NamedMutex::Close() {
  Release();
  CloseHandleQuietly(handle_);
  handle_ = nullptr;
}
