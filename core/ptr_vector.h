// PtrVector: owned elements held through a pointer array with free room at both ends.
#pragma once
#include "core/collection.h"

// The pointer array of a PtrVector, independent of the element type: only pointers
// move here, never elements. Element i is slots[first + i]. The vector's count lives
// in its base class, so every operation is handed it.
class PointerArray {
public:
  int first = 0;
  int capacity = 0;
  void** slots = nullptr;

  void* At(int i) const { return slots[first + i]; }
  void Set(int i, void* object) { slots[first + i] = object; }
  // Room for n >= count pointers: a new array of n + n/2 cells when n does not fit (or when
  // n > 500 needs under a quarter of the array), else the pointers re-centred when the back is short.
  void Reserve(int count, int n);
  // i clamped to 0..count; count + 1; returns the object.
  void* InsertPointerAt(int& count, int i, void* object);
  // After the caller deleted elements from..to (in range, not all of them): closes the gap
  // by moving the shorter side; count shrinks by the range's length.
  void CloseGap(int& count, int from, int to);
  // A new array of count + count/2 cells laid out from count/4; false when count < 2 or n < 1.
  bool RotateForward(int count, int n);
  bool RotateBackward(int count, int n);
  // Hand an element object over to the caller; null when empty.
  void* TakeFirst(int& count);
  void* TakeLast(int& count);
  // from clamped to at least 0, to to at most count - 1; false unless from < to.
  bool MoveForward(int count, int from, int to);
  bool MoveBackward(int count, int from, int to);
  bool Swap(int count, int i, int j);
  // from clamped to at least 0, to to at most count - 1; sorts when from < to.
  void SortRange(int count, SortComparator cmp, int from, int to);
  // An empty array of n + n/2 cells with first n/4, for a vector about to be filled with n elements.
  void Allocate(int n);
  // Frees the array; the caller has deleted the elements.
  void Free();

private:
  void Replace(void** array, int cells, int newFirst);
  void RebuildRotated(int count, int k);
};

// Each element is a separately allocated object owned by the vector; inserting, removing
// and rotating move only pointers, so an element's address holds until it is removed.
// Sort's comparator receives pointers to element pointers (T* const*).
template <class T> class PtrVector : public Vector<T> {
public:
  using CollectionBase::count;

  PtrVector() = default;
  // Vector<T>'s At is not const, though it reads only.
  PtrVector(const PtrVector& other) { AssignFrom(const_cast<PtrVector&>(other)); }
  PtrVector& operator=(const PtrVector& other);
  ~PtrVector() override { Clear(); }

  // Stores a heap object at i clamped to 0..count; the vector owns it from then on.
  T* InsertPointerAt(int i, T* object) { return static_cast<T*>(storage_.InsertPointerAt(count, i, object)); }
  // Fills this vector with copies of every element of the other (read through its At).
  void AssignFrom(Vector<T>& other);

  T* AddOwned(T* object) override;
  T* PrependOwned(T* object) override;
  void AddAll(Collection<T>& other) override;
  void AddRepeated(const T& element, int n) override;
  void PrependAll(Collection<T>& other) override;
  void Clear() override;
  bool RotateForward(int n) override { return storage_.RotateForward(count, n); }
  bool RotateBackward(int n) override { return storage_.RotateBackward(count, n); }

  T& At(int i) override;
  void SetCount(int n) override;
  bool RemoveRange(int first, int last) override;
  T* AppendDefault() override;
  void ForgetStorage() override;
  T* InsertDefault(int i) override { return InsertPointerAt(i, new T()); }
  T* TakeFirstPtr() override { return static_cast<T*>(storage_.TakeFirst(count)); }
  T* TakeLastPtr() override { return static_cast<T*>(storage_.TakeLast(count)); }
  T* TryAt(int i) override { return this->InRange(i) ? Element(i) : nullptr; }
  void Resize(int n) override;
  bool MoveForward(int from, int to) override { return storage_.MoveForward(count, from, to); }
  bool MoveBackward(int from, int to) override { return storage_.MoveBackward(count, from, to); }
  void Sort(SortComparator cmp) override { storage_.SortRange(count, cmp, 0, count - 1); }
  void SortRange(SortComparator cmp, int from, int to) override { storage_.SortRange(count, cmp, from, to); }
  bool Swap(int i, int j) override { return storage_.Swap(count, i, j); }

  // The storage fields, for callers that check the growth rules.
  int FirstIndex() const { return storage_.first; }
  int Capacity() const { return storage_.capacity; }
  void* const* Slots() const { return storage_.slots; }

private:
  T* Element(int i) const { return static_cast<T*>(storage_.At(i)); }
  void DeleteElements(int from, int to);

  PointerArray storage_;
};

template <class T> PtrVector<T>& PtrVector<T>::operator=(const PtrVector& other) {
  if (this == &other) return *this;
  Clear();
  AssignFrom(const_cast<PtrVector&>(other));
  return *this;
}

template <class T> void PtrVector<T>::AssignFrom(Vector<T>& other) {
  if (&other == this) return;
  Clear();
  int n = other.count;
  if (n <= 0) return;
  storage_.Allocate(n);
  // count follows the stored elements, so a failed copy leaves a vector that destroys cleanly.
  while (count < n) {
    storage_.Set(count, new T(other.At(count)));
    ++count;
  }
}

template <class T> T* PtrVector<T>::AddOwned(T* object) {
  if (object == nullptr) return nullptr;
  return InsertPointerAt(count, object);
}

template <class T> T* PtrVector<T>::PrependOwned(T* object) {
  if (object == nullptr) return nullptr;
  return InsertPointerAt(0, object);
}

template <class T> void PtrVector<T>::AddAll(Collection<T>& other) {
  int i = count;
  Resize(count + other.count);
  Iterator it;
  for (T* element = other.Begin(it); element != nullptr && i < count; element = other.Next(it), ++i) {
    *Element(i) = *element;
  }
}

template <class T> void PtrVector<T>::AddRepeated(const T& element, int n) {
  if (n < 1) return;
  int i = count;
  Resize(count + n);
  for (; i < count; ++i) *Element(i) = element;
}

template <class T> void PtrVector<T>::PrependAll(Collection<T>& other) {
  int n = other.count;
  AddAll(other);
  RotateBackward(n);
}

template <class T> void PtrVector<T>::Clear() {
  DeleteElements(0, count - 1);
  storage_.Free();
  ForgetStorage();
}

template <class T> T& PtrVector<T>::At(int i) {
  this->CheckIndex(i);
  return *Element(i);
}

template <class T> void PtrVector<T>::SetCount(int n) {
  Clear();
  Resize(n);
}

template <class T> bool PtrVector<T>::RemoveRange(int first, int last) {
  if (CollectionBase::ClampRange(first, last, count) == 0) return false;
  if (first == 0 && last == count - 1) {
    Clear();
    return true;
  }
  DeleteElements(first, last);
  storage_.CloseGap(count, first, last);
  return true;
}

template <class T> T* PtrVector<T>::AppendDefault() {
  Resize(count + 1);
  return Element(count - 1);
}

template <class T> void PtrVector<T>::ForgetStorage() {
  count = 0;
  storage_ = PointerArray();
}

template <class T> void PtrVector<T>::Resize(int n) {
  if (n <= 0) {
    Clear();
    return;
  }
  if (n < count) {
    DeleteElements(n, count - 1);
    count = n;
    return;
  }
  if (n == count) return;
  storage_.Reserve(count, n);
  while (count < n) {
    storage_.Set(count, new T());
    ++count;
  }
}

template <class T> void PtrVector<T>::DeleteElements(int from, int to) {
  for (int i = from; i <= to; ++i) delete Element(i);
}
