// The element-type-independent pointer array of PtrVector: growth, re-centring, gap closing and rotation.
#include "core/ptr_vector.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"

namespace {

// Half again as many cells as n.
int RoomyCells(int n) { return SaturatedCount(double(int64_t(n) + n / 2)); }

void** NewArray(int cells) { return static_cast<void**>(ReallocOrDie(nullptr, SaturatedBytes(cells, sizeof(void*)))); }

void MovePointers(void** to, void** from, int n) {
  // A zero or negative n is skipped, because cast to size_t a negative one would become a huge
  // byte count. Source and target often overlap within one array, hence memmove.
  if (n > 0) memmove(to, from, size_t(n) * sizeof(void*));
}

}  // namespace

void PointerArray::Reserve(int count, int n) {
  // The second test shrinks: with capacity 3000 and n 501, a quarter is 750, so the pointers go to
  // a new array of 751 cells.
  if (n > capacity || (n > 500 && n < capacity / 4)) {
    int newCapacity = RoomyCells(n);
    // Splits the spare cells about evenly: n = 10 gives 15 cells and first 2, leaving 2 free in
    // front and 3 behind.
    int newFirst = (n / 2) / 2;
    void** array = NewArray(newCapacity);
    MovePointers(array + newFirst, slots + first, n < count ? n : count);
    Replace(array, newCapacity, newFirst);
  } else if (first + n > capacity) {
    int newFirst = (capacity - n) / 2;
    MovePointers(slots + newFirst, slots + first, count);
    first = newFirst;
  }
}

void* PointerArray::InsertPointerAt(int& count, int i, void* object) {
  i = CollectionBase::ClampInsertIndex(i, count);
  if (count >= capacity) {
    Reserve(count, count + 1);
    // Reserve may have changed both slots and first, so the addresses are worked out only now.
    MovePointers(slots + first + i + 1, slots + first + i, count - i);
  } else if (first > (capacity - count) / 2) {
    // The front holds more than half of the spare cells, so at least one is free there. With
    // capacity 15 and count 10, first 3 takes this branch, while first 2 shifts the tail into the
    // 3 cells behind.
    MovePointers(slots + first - 1, slots + first, i);
    --first;
  } else {
    MovePointers(slots + first + i + 1, slots + first + i, count - i);
  }
  ++count;
  Set(i, object);
  return object;
}

void PointerArray::CloseGap(int& count, int from, int to) {
  int removed = to - from + 1;
  int before = from;
  int after = count - to - 1;
  // Removing 2..4 of 10 leaves 2 before and 5 after, so the two front pointers move up 3 cells and
  // first grows by 3.
  if (before < after) {
    MovePointers(slots + first + removed, slots + first, before);
    first += removed;
  } else {
    MovePointers(slots + first + from, slots + first + to + 1, after);
  }
  count -= removed;
}

bool PointerArray::RotateForward(int count, int n) {
  if (count < 2 || n < 1) return false;
  RebuildRotated(count, n % count);
  return true;
}

bool PointerArray::RotateBackward(int count, int n) {
  if (count < 2 || n < 1) return false;
  // Backward by n is forward by count - n: for 5 elements and n = 7 that is 3, giving d e a b c
  // from a b c d e. The outer remainder turns a full circle into 0.
  RebuildRotated(count, (count - n % count) % count);
  return true;
}

void* PointerArray::TakeFirst(int& count) {
  if (count == 0) return nullptr;
  void* object = At(0);
  ++first;
  --count;
  return object;
}

void* PointerArray::TakeLast(int& count) {
  if (count == 0) return nullptr;
  --count;
  return At(count);
}

bool PointerArray::MoveForward(int count, int from, int to) {
  if (CollectionBase::ClampRange(from, to, count) < 2) return false;
  // The move overwrites this slot, so its pointer is saved first; 1 to 3 turns a b c d into a c d
  // b.
  void* lifted = At(from);
  MovePointers(slots + first + from, slots + first + from + 1, to - from);
  Set(to, lifted);
  return true;
}

bool PointerArray::MoveBackward(int count, int from, int to) {
  if (CollectionBase::ClampRange(from, to, count) < 2) return false;
  void* lifted = At(to);
  MovePointers(slots + first + from + 1, slots + first + from, to - from);
  Set(from, lifted);
  return true;
}

bool PointerArray::Swap(int count, int i, int j) {
  if (i < 0 || i >= count || j < 0 || j >= count || i == j) return false;
  void* held = At(i);
  Set(i, At(j));
  Set(j, held);
  return true;
}

void PointerArray::SortRange(int count, SortComparator cmp, int from, int to) {
  if (CollectionBase::ClampRange(from, to, count) < 2) return;
  // qsort is not stable, so elements that compare equal may change their order.
  qsort(slots + first + from, size_t(to - from + 1), sizeof(void*), cmp);
}

void PointerArray::Allocate(int n) {
  int cells = RoomyCells(n);
  Replace(NewArray(cells), cells, n / 4);
}

void PointerArray::Free() {
  free(slots);
  *this = PointerArray();
}

void PointerArray::Replace(void** array, int cells, int newFirst) {
  // Frees only the old cells, so callers must copy the pointers they keep beforehand.
  free(slots);
  slots = array;
  capacity = cells;
  first = newFirst;
}

// The array is rebuilt even when k is 0, so every successful rotation re-centres.
void PointerArray::RebuildRotated(int count, int k) {
  int cells = RoomyCells(count);
  int newFirst = count / 4;
  void** array = NewArray(cells);
  // For count 5 and k 2, elements 2..4 go to cells 1..3 and elements 0..1 follow in cells 4..5.
  MovePointers(array + newFirst, slots + first + k, count - k);
  MovePointers(array + newFirst + count - k, slots + first, k);
  Replace(array, cells, newFirst);
}
