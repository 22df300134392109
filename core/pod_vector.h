// PodVector: plain 4-byte values in one block with free room at both ends.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/collection.h"
#include "core/memory.h"

// The block of a PodVector, independent of the element type: every value is one 32-bit
// cell, copied bytewise. Cell i of the vector is data[first + i]. The vector's count
// lives in its base class, so every operation is handed it. New cells are always zero.
class CellBlock {
public:
  uint32_t* data = nullptr;
  int first = 0;
  int capacity = 0;

  // Cells to allocate for n values: half again, at least 6, and n + 2048 past an 8 KiB block.
  static int Grow(int n);

  uint32_t* Cell(int i) const { return data + first + i; }
  // i >= count appends, i <= 0 prepends; returns the new zero cell.
  uint32_t* InsertDefault(int& count, int i);
  // Clamped to 0..count-1; false when the clamped range is empty.
  bool RemoveRange(int& count, int from, int to);
  // n zero values; the former values are not kept.
  void SetCount(int& count, int n);
  // False, with nothing changed, when neither the roomy nor the exact block can be had.
  bool TryResize(int& count, int n);
  bool RotateForward(int count, int n);
  bool RotateBackward(int count, int n);
  // No clamping: false unless count >= 2, from < to and both lie in 0..count-1.
  bool MoveForward(int count, int from, int to);
  bool MoveBackward(int count, int from, int to);
  bool Swap(int count, int i, int j);
  // from clamped to at least 0, to to at most count - 1; sorts when from < to.
  void SortRange(int count, SortComparator cmp, int from, int to);
  void Clear(int& count);

private:
  void GrowFull(int count);
  int MakeRoomAtBack(int count);
  int MakeRoomInside(int count, int i);
  int MakeRoomAtFront(int count);
  void MoveValues(int count, int newFirst);
  bool GrowTo(int& count, int n, int cells);
  void ShrinkTo(int& count, int n, int cells);
  void SetLength(int& count, int n);
  void RebuildRotated(int count, int cells, int k);
};

// Values move with memmove and reallocation, so an element's address holds only until
// the next growth, shrink or re-centring of the block.
template <class T> class PodVector : public Vector<T> {
  static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>, "PodVector holds plain 4-byte values");

public:
  using CollectionBase::count;

  PodVector() = default;
  PodVector(const PodVector&) = delete;
  PodVector& operator=(const PodVector&) = delete;
  ~PodVector() override { Clear(); }

  static int Grow(int n) { return CellBlock::Grow(n); }

  // The value is read before the block can move, so it may be one of this vector's own.
  T* AddPtr(const T* element) override { return Store(count, element); }
  T* InsertAtPtr(int i, const T* element) override { return Store(i, element); }
  void CopyToArray(T* cells) override;
  void Clear() override { block_.Clear(count); }
  bool RotateForward(int n) override { return block_.RotateForward(count, n); }
  bool RotateBackward(int n) override { return block_.RotateBackward(count, n); }

  T& At(int i) override;
  void SetCount(int n) override { block_.SetCount(count, n); }
  bool RemoveRange(int first, int last) override { return block_.RemoveRange(count, first, last); }
  T* AppendDefault() override { return InsertDefault(count); }
  void ForgetStorage() override;
  T* InsertDefault(int i) override { return ValueAt(block_.InsertDefault(count, i)); }
  T* TryAt(int i) override { return this->InRange(i) ? ValueAt(block_.Cell(i)) : nullptr; }
  void Resize(int n) override;
  bool TryResize(int n) override { return block_.TryResize(count, n); }
  bool MoveForward(int from, int to) override { return block_.MoveForward(count, from, to); }
  bool MoveBackward(int from, int to) override { return block_.MoveBackward(count, from, to); }
  void Sort(SortComparator cmp) override { block_.SortRange(count, cmp, 0, count - 1); }
  void SortRange(SortComparator cmp, int from, int to) override { block_.SortRange(count, cmp, from, to); }
  bool Swap(int i, int j) override { return block_.Swap(count, i, j); }

  // The storage fields, for callers that check the growth rules.
  const T* Data() const { return reinterpret_cast<const T*>(block_.data); }
  int FirstIndex() const { return block_.first; }
  int Capacity() const { return block_.capacity; }

private:
  // The build does not assume strict aliasing, so a cell is read as the element type.
  static T* ValueAt(uint32_t* cell) { return reinterpret_cast<T*>(cell); }
  T* Store(int i, const T* element);

  CellBlock block_;
};

template <class T> void PodVector<T>::CopyToArray(T* cells) {
  if (count > 0) memcpy(static_cast<void*>(cells), block_.Cell(0), size_t(count) * sizeof(T));
}

template <class T> T& PodVector<T>::At(int i) {
  this->CheckIndex(i);
  return *ValueAt(block_.Cell(i));
}

template <class T> void PodVector<T>::ForgetStorage() {
  count = 0;
  block_ = CellBlock();
}

template <class T> void PodVector<T>::Resize(int n) {
  if (TryResize(n)) return;
  ThrowBadAlloc(SaturatedBytes(n, sizeof(T)));
}

template <class T> T* PodVector<T>::Store(int i, const T* element) {
  if (element == nullptr) return InsertDefault(i);
  T value = *element;
  T* slot = InsertDefault(i);
  *slot = value;
  return slot;
}
