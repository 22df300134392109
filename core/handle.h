// Owners of Windows handles: each closes its handle when it goes, moves, and never copies.
#pragma once
#include "core/platform.h"

// Traits give the handle type (Value), the value that means none (Invalid), which values
// are open handles (IsValid) and how one is closed (Close).
template <class Traits> class HandleOwner {
public:
  using Value = typename Traits::Value;

  HandleOwner() = default;
  explicit HandleOwner(Value value) : value_(value) {}
  HandleOwner(HandleOwner&& other) noexcept : value_(other.Take()) {}
  HandleOwner& operator=(HandleOwner&& other) noexcept {
    if (this != &other) Reset(other.Take());
    return *this;
  }
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  ~HandleOwner() { Reset(); }

  bool IsValid() const { return Traits::IsValid(value_); }
  Value Get() const { return value_; }
  // Hands the handle to the caller, who closes it from then on; the owner holds none.
  Value Take() {
    Value value = value_;
    value_ = Traits::Invalid();
    return value;
  }
  // Closes the held handle and holds the given one. Callers read the last error after a
  // failed call, so closing keeps it.
  void Reset(Value value = Traits::Invalid()) {
    Value old = value_;
    value_ = value;
    if (!Traits::IsValid(old) || old == value) return;
    DWORD error = GetLastError();
    Traits::Close(old);
    SetLastError(error);
  }

private:
  Value value_ = Traits::Invalid();
};

// Kernel objects: files, processes, threads, events and the like. CreateFile reports a
// failure as INVALID_HANDLE_VALUE and most other calls as null, so neither is a handle.
struct KernelHandleTraits {
  using Value = HANDLE;
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};
using KernelHandle = HandleOwner<KernelHandleTraits>;
