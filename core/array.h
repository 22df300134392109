// Array: elements by value in one exact-size block, rebuilt on every structural change.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/collection.h"
#include "core/memory.h"

// Element pointers are valid only until the next operation that builds a new block
// (everything that changes the number or order of elements, except the in-place moves,
// swaps, sorts and Reverse). Plain element types are copied bytewise; new elements are
// value-initialised, so plain ones are zero.
template <class T> class Array : public Vector<T> {
public:
  using CollectionBase::count;
  using Vector<T>::CheckIndex;
  using Vector<T>::InRange;

  Array() = default;
  Array(const Array& other) { *this = other; }
  Array& operator=(const Array& other);
  ~Array() override { DeleteBlock(data_, count); }

  // The block; null when empty.
  T* Data() const { return data_; }
  // SetCount of the other's count, then every element assigned in its walk order.
  void AssignFrom(Collection<T>& other);
  // Frees this block and takes over the other's block and count; the other is left empty.
  void Adopt(Array& other);

  // An element of this array may be passed: it is read after the rebuild.
  T* AddPtr(const T* element) override;
  void AddAll(Collection<T>& other) override;
  void AddRepeated(const T& element, int n) override;
  void CopyToArray(T* cells) override;
  void Clear() override;
  void PrependAll(Collection<T>& other) override;
  bool RotateForward(int n) override;
  bool RotateBackward(int n) override;

  T& At(int i) override;
  void SetCount(int n) override;
  bool RemoveRange(int first, int last) override;
  T* AppendDefault() override;
  void ForgetStorage() override;
  // An element of this array may be passed: it is read after the rebuild.
  T* InsertAtPtr(int i, const T* element) override;
  T* InsertDefault(int i) override;
  T* TryAt(int i) override { return InRange(i) ? &data_[i] : nullptr; }
  void Resize(int n) override;
  bool MoveForward(int from, int to) override;
  bool MoveBackward(int from, int to) override;
  void Sort(SortComparator cmp) override;
  void SortRange(SortComparator cmp, int from, int to) override;
  bool Swap(int i, int j) override;

private:
  static constexpr bool kPlain = std::is_trivially_copyable_v<T>;
  // n value-initialised elements; null for n <= 0. An oversized request is the out-of-memory path.
  static T* NewBlock(int n);
  // Destroys the elements last first, then frees the block.
  static void DeleteBlock(T* block, int n);
  static void CopyElements(T* to, const T* from, int n);
  // Deletes the old block and installs the new one.
  void Install(T* block, int n);
  // The index of an element inside this block; -1 for any other address.
  int IndexOf(const T* element) const;
  // The common test of the rotations: the step count, or 0 when nothing rotates.
  int RotationSteps(int n) const;
  void Rotate(int firstIndex);

  T* data_ = nullptr;
};

template <class T> struct ElementTypeName<Array<T>> {
  static constexpr TemplateTypeName name{"class Array", {ElementTypeName<T>::value}};
  static constexpr const char* value = name.text;
};

template <class T> Array<T>& Array<T>::operator=(const Array& other) {
  if (this == &other) return *this;
  SetCount(other.count);
  CopyElements(data_, other.data_, count);
  return *this;
}

template <class T> void Array<T>::AssignFrom(Collection<T>& other) {
  if (&other == this) return;
  SetCount(other.count);
  Enumerator<T> walk;
  walk.Start(other);
  for (int i = 0; i < count && walk.MoveNext(); ++i) data_[i] = *walk.current;
}

template <class T> void Array<T>::Adopt(Array& other) {
  if (&other == this) return;
  DeleteBlock(data_, count);
  data_ = other.data_;
  count = other.count;
  other.ForgetStorage();
}

template <class T> T* Array<T>::AddPtr(const T* element) {
  int inside = IndexOf(element);
  T* slot = AppendDefault();
  return FillSlot(slot, inside >= 0 ? &data_[inside] : element);
}

template <class T> void Array<T>::AddAll(Collection<T>& other) {
  int at = count;
  Resize(count + other.count);
  // Bounded by the new count, so that adding an array to itself copies its former elements once.
  Iterator it;
  for (T* element = other.Begin(it); element != nullptr && at < count; element = other.Next(it)) {
    data_[at++] = *element;
  }
}

template <class T> void Array<T>::AddRepeated(const T& element, int n) {
  if (n <= 0) return;
  int inside = IndexOf(&element);
  int at = count;
  Resize(count + n);
  const T& source = inside >= 0 ? data_[inside] : element;
  for (; at < count; ++at) data_[at] = source;
}

template <class T> void Array<T>::CopyToArray(T* cells) {
  CopyElements(cells, data_, count);
}

template <class T> void Array<T>::Clear() {
  Install(nullptr, 0);
}

template <class T> void Array<T>::PrependAll(Collection<T>& other) {
  int added = other.count;
  if (added == 0) return;
  T* block = NewBlock(count + added);
  int at = 0;
  Iterator it;
  for (T* element = other.Begin(it); element != nullptr && at < added; element = other.Next(it)) {
    block[at++] = *element;
  }
  CopyElements(block + added, data_, count);
  Install(block, count + added);
}

template <class T> int Array<T>::RotationSteps(int n) const {
  if (count <= 1) return 0;
  int k = n % count;
  return k > 0 ? k : 0;
}

template <class T> void Array<T>::Rotate(int firstIndex) {
  T* block = NewBlock(count);
  CopyElements(block, data_ + firstIndex, count - firstIndex);
  CopyElements(block + count - firstIndex, data_, firstIndex);
  Install(block, count);
}

template <class T> bool Array<T>::RotateForward(int n) {
  int k = RotationSteps(n);
  if (k == 0) return false;
  Rotate(k);
  return true;
}

template <class T> bool Array<T>::RotateBackward(int n) {
  int k = RotationSteps(n);
  if (k == 0) return false;
  Rotate(count - k);
  return true;
}

template <class T> T& Array<T>::At(int i) {
  CheckIndex(i);
  return data_[i];
}

template <class T> void Array<T>::SetCount(int n) {
  Install(nullptr, 0);
  if (n > 0) Install(NewBlock(n), n);
}

template <class T> bool Array<T>::RemoveRange(int first, int last) {
  if (CollectionBase::ClampRange(first, last, count) == 0) return false;
  int kept = count - (last - first + 1);
  if (kept == 0) {
    Clear();
    return true;
  }
  T* block = NewBlock(kept);
  CopyElements(block, data_, first);
  CopyElements(block + first, data_ + last + 1, count - last - 1);
  Install(block, kept);
  return true;
}

template <class T> T* Array<T>::AppendDefault() {
  Resize(count + 1);
  return &data_[count - 1];
}

template <class T> void Array<T>::ForgetStorage() {
  data_ = nullptr;
  count = 0;
}

template <class T> T* Array<T>::InsertAtPtr(int i, const T* element) {
  int inside = IndexOf(element);
  i = CollectionBase::ClampInsertIndex(i, count);
  T* slot = InsertDefault(i);
  if (inside >= i) ++inside;
  return FillSlot(slot, inside >= 0 ? &data_[inside] : element);
}

template <class T> T* Array<T>::InsertDefault(int i) {
  i = CollectionBase::ClampInsertIndex(i, count);
  AppendDefault();
  for (int k = count - 1; k > i; --k) data_[k] = data_[k - 1];
  data_[i] = T();
  return &data_[i];
}

template <class T> void Array<T>::Resize(int n) {
  if (n == count) return;
  if (n <= 0) {
    Clear();
    return;
  }
  T* block = NewBlock(n);
  CopyElements(block, data_, n < count ? n : count);
  Install(block, n);
}

template <class T> bool Array<T>::MoveForward(int from, int to) {
  if (CollectionBase::ClampRange(from, to, count) < 2) return false;
  T moving = data_[from];
  for (int k = from; k < to; ++k) data_[k] = data_[k + 1];
  data_[to] = moving;
  return true;
}

template <class T> bool Array<T>::MoveBackward(int from, int to) {
  if (CollectionBase::ClampRange(from, to, count) < 2) return false;
  T moving = data_[to];
  for (int k = to; k > from; --k) data_[k] = data_[k - 1];
  data_[from] = moving;
  return true;
}

template <class T> void Array<T>::Sort(SortComparator cmp) {
  if (count > 1) qsort(data_, count, sizeof(T), cmp);
}

template <class T> void Array<T>::SortRange(SortComparator cmp, int from, int to) {
  if (CollectionBase::ClampRange(from, to, count) >= 2) qsort(data_ + from, to - from + 1, sizeof(T), cmp);
}

template <class T> bool Array<T>::Swap(int i, int j) {
  if (!InRange(i) || !InRange(j) || i == j) return false;
  if constexpr (std::is_same_v<T, String>) {
    String::Swap(data_[i], data_[j]);
  } else {
    T held = data_[i];
    data_[i] = data_[j];
    data_[j] = held;
  }
  return true;
}

template <class T> T* Array<T>::NewBlock(int n) {
  if (n <= 0) return nullptr;
  T* block = static_cast<T*>(ReallocOrDie(nullptr, SaturatedBytes(n, sizeof(T))));
  for (int i = 0; i < n; ++i) new (block + i) T();
  return block;
}

template <class T> void Array<T>::DeleteBlock(T* block, int n) {
  if (block == nullptr) return;
  if constexpr (!std::is_trivially_destructible_v<T>) {
    for (int i = n - 1; i >= 0; --i) block[i].~T();
  }
  free(block);
}

template <class T> void Array<T>::CopyElements(T* to, const T* from, int n) {
  if (n <= 0) return;
  if constexpr (kPlain) {
    memcpy(static_cast<void*>(to), from, static_cast<size_t>(n) * sizeof(T));
  } else {
    for (int i = 0; i < n; ++i) to[i] = from[i];
  }
}

template <class T> void Array<T>::Install(T* block, int n) {
  T* old = data_;
  int oldCount = count;
  data_ = block;
  count = n;
  DeleteBlock(old, oldCount);
}

template <class T> int Array<T>::IndexOf(const T* element) const {
  uintptr_t at = reinterpret_cast<uintptr_t>(element);
  uintptr_t begin = reinterpret_cast<uintptr_t>(data_);
  if (data_ == nullptr || at < begin || at >= begin + static_cast<uintptr_t>(count) * sizeof(T)) return -1;
  return static_cast<int>((at - begin) / sizeof(T));
}
