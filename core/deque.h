// Deque: an indexed queue in a ring of recycled element objects over a PtrVector.
#pragma once
#include "core/ptr_vector.h"

// Filled only through PushBack and Append, emptied at the front with PopFront. Popped
// objects stay in the ring and receive later elements, so a queue in steady use allocates
// nothing; an element's address holds until the next removal or append. Queue element i
// is ring cell start + i, wrapped once at the ring's count.
template <class T> class Deque : public Vector<T> {
public:
  using CollectionBase::count;

  Deque() = default;
  Deque(const Deque&) = delete;
  Deque& operator=(const Deque&) = delete;

  // Room for one more element at the back, for the caller to fill: a recycled object may
  // still hold an earlier element's values.
  T* PushBack();
  T* Append(const T& element);
  // False when empty. The object stays in the ring.
  bool PopFront();

  // A queue takes elements only through PushBack: these end the program.
  void AddRepeated(const T& element, int n) override;
  bool RotateForward(int n) override { CollectionBase::Unsupported(CoreLines::kDequeRotateForward); }
  bool RotateBackward(int n) override { CollectionBase::Unsupported(CoreLines::kDequeRotateBackward); }
  void SetCount(int n) override { CollectionBase::Unsupported(CoreLines::kDequeSetCount); }
  T* InsertDefault(int i) override { CollectionBase::Unsupported(CoreLines::kDequeInsertDefault); }
  void Resize(int n) override { CollectionBase::Unsupported(CoreLines::kDequeResize); }
  void Sort(SortComparator cmp) override { CollectionBase::Unsupported(CoreLines::kDequeSort); }
  void SortRange(SortComparator cmp, int from, int to) override { CollectionBase::Unsupported(CoreLines::kDequeSortRange); }
  bool Swap(int i, int j) override { CollectionBase::Unsupported(CoreLines::kDequeSwap); }

  void Clear() override;
  T& At(int i) override;
  bool RemoveRange(int first, int last) override;
  T* AppendDefault() override { return InsertDefault(count); }
  // The ring is not touched.
  void ForgetStorage() override;
  T* TryAt(int i) override { return this->InRange(i) ? ring_.TryAt(RingIndex(i)) : nullptr; }
  // Swap ends the program, so Reverse exchanges the ring's pointers itself.
  void Reverse() override;
  bool MoveForward(int from, int to) override { return false; }
  bool MoveBackward(int from, int to) override { return false; }

  // The storage fields, for callers that check the ring's layout.
  int Start() const { return start_; }
  const PtrVector<T>& Ring() const { return ring_; }

private:
  int RingIndex(int i) const;
  T& Element(int i) { return ring_.At(RingIndex(i)); }

  int start_ = 0;
  PtrVector<T> ring_;
};

template <class T> T* Deque<T>::PushBack() {
  int old = count;
  int cells = ring_.count;
  count = old + 1;
  if (old + 1 <= cells) return &Element(old);
  if (start_ == 0) return ring_.AddPtr(nullptr);
  // The new object goes in just before start, moving the shorter side of the ring.
  if (start_ >= (old + 1) / 2) {
    ring_.AddPtr(nullptr);
    ring_.MoveBackward(start_, cells);
  } else {
    ring_.PrependPtr(nullptr);
    ring_.MoveForward(0, start_);
  }
  T* added = &ring_.At(start_);
  ++start_;
  return added;
}

template <class T> T* Deque<T>::Append(const T& element) {
  T* slot = PushBack();
  *slot = element;
  return slot;
}

template <class T> bool Deque<T>::PopFront() {
  if (count == 0) return false;
  --count;
  if (count == 0) {
    start_ = 0;
  } else if (++start_ == ring_.count) {
    start_ = 0;
  }
  return true;
}

template <class T> void Deque<T>::AddRepeated(const T& element, int n) {
  if (n > 0) Resize(count + n);
}

template <class T> void Deque<T>::Clear() {
  ring_.Clear();
  ForgetStorage();
}

template <class T> T& Deque<T>::At(int i) {
  this->CheckIndex(i);
  return Element(i);
}

template <class T> bool Deque<T>::RemoveRange(int first, int last) {
  if (CollectionBase::ClampRange(first, last, count) == 0) return false;
  int removed = last - first + 1;
  if (first == 0) {
    start_ = RingIndex(removed);
  } else if (last < count - 1) {
    if (first < count - last - 1) {
      for (int i = first - 1; i >= 0; --i) Element(i + removed) = Element(i);
      start_ = RingIndex(removed);
    } else {
      for (int i = last + 1; i < count; ++i) Element(i - removed) = Element(i);
    }
  }
  count -= removed;
  if (count == 0) start_ = 0;
  return true;
}

template <class T> void Deque<T>::ForgetStorage() {
  count = 0;
  start_ = 0;
}

template <class T> void Deque<T>::Reverse() {
  for (int i = 0; i < count / 2; ++i) ring_.Swap(RingIndex(i), RingIndex(count - 1 - i));
}

template <class T> int Deque<T>::RingIndex(int i) const {
  int cell = start_ + i;
  return cell >= ring_.count ? cell - ring_.count : cell;
}
