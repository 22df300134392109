// GdiObjectHolder: a GDI object handle that deletes its object when it owns it.
#pragma once
#include "core/platform.h"

// Holds a pen, brush, font or bitmap; a stock object or one that belongs to someone else is
// held without ownership and never deleted.
class GdiObjectHolder {
public:
  GdiObjectHolder() = default;
  GdiObjectHolder(HGDIOBJ object, bool owned) : object_(object), owned_(owned) {}
  GdiObjectHolder(GdiObjectHolder&& other) noexcept : object_(other.object_), owned_(other.owned_) {
    other.object_ = nullptr;
    other.owned_ = true;
  }
  GdiObjectHolder& operator=(GdiObjectHolder&& other) noexcept {
    if (this != &other) Set(other.Take(), other.owned_);
    return *this;
  }
  GdiObjectHolder(const GdiObjectHolder&) = delete;
  GdiObjectHolder& operator=(const GdiObjectHolder&) = delete;
  ~GdiObjectHolder() { Release(); }

  HGDIOBJ Get() const { return object_; }
  bool IsEmpty() const { return object_ == nullptr; }
  bool Owned() const { return owned_; }
  // The older object is released first (deleted when it was owned).
  void Set(HGDIOBJ object, bool owned) {
    if (object != object_) Release();
    object_ = object;
    owned_ = owned;
  }
  // Hands the object to the caller, who deletes it from then on.
  HGDIOBJ Take() {
    HGDIOBJ object = object_;
    object_ = nullptr;
    return object;
  }
  // Deletes the object when owned; afterwards the holder is empty and owns what it gets
  // next. Callers read the last error after a failed drawing call, so deleting keeps it.
  void Release() {
    HGDIOBJ object = object_;
    object_ = nullptr;
    if (object != nullptr && owned_) {
      DWORD error = GetLastError();
      DeleteObject(object);
      SetLastError(error);
    }
    owned_ = true;
  }

private:
  HGDIOBJ object_ = nullptr;
  bool owned_ = true;
};
