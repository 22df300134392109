// Test helper: two pages of which the second has no access, for bytes and Strings placed flush against it.
#pragma once
#include <cstring>
#include <type_traits>

#include "core/platform.h"
#include "core/string_buffer.h"

// Text placed flush against the page without access proves that a function reads no
// further than it must: a read past it faults.
class GuardedPage {
public:
  GuardedPage() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    pageSize_ = info.dwPageSize;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ != nullptr) VirtualProtect(base_ + pageSize_, pageSize_, PAGE_NOACCESS, &old);
  }
  ~GuardedPage() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool ok() const { return base_ != nullptr; }

  // count characters, without a terminator, ending at the inaccessible page.
  template <typename Char> const Char* PlaceAtEnd(const Char* text, int count) {
    Char* at = reinterpret_cast<Char*>(base_ + pageSize_) - count;
    std::memcpy(at, text, count * sizeof(Char));
    return at;
  }

  // Lends the String a block at the page's end that holds n bytes and the two zero bytes
  // behind them, and nothing more: its capacity is n + 2. The block is not the heap's,
  // so only operations that neither grow nor free it may run before TakeBack. Any block
  // the String held before is freed.
  void Lend(String& s, const void* bytes, int n) {
    char* at = base_ + pageSize_ - (n + 2);
    std::memcpy(at, bytes, n);
    at[n] = 0;
    at[n + 1] = 0;
    s.Free();
    const Fields fields{at, n, n + 2};
    static_assert(sizeof(String) == sizeof(Fields) && std::is_standard_layout_v<String>,
                  "String is {data, length, capacity}");
    std::memcpy(static_cast<void*>(&s), &fields, sizeof fields);
  }

  // True when the String still held the lent block, which it then lets go of.
  bool TakeBack(String& s) {
    const char* data = s.Data();
    if (data < base_ || data >= base_ + pageSize_) return false;
    s.Release();
    return true;
  }

private:
  struct Fields {
    char* data;
    int length;
    int capacity;
  };

  char* base_ = nullptr;
  DWORD pageSize_ = 0;
};
