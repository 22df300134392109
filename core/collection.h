// The interfaces every container kind implements: Collection, Vector, their walk position and for-each cursor.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "core/fatal.h"
#include "core/random.h"
#include "core/string_buffer.h"

// Node or entry pointers (0 = none) in the linked kinds, indices (-1 = none) in the indexed kinds.
// A plain value: a copy starts a second walk from the same position.
struct Iterator {
  intptr_t cur = 0, next = 0, prev = 0;
};

// The run-time library's quicksort form.
using SortComparator = int (*)(const void*, const void*);

// The element type's name in the index report. There is no primary definition: every
// element type that goes into an indexed container declares its name.
template <class T> struct ElementTypeName;
#define VQ_ELEMENT_TYPE_NAME(type, text) \
  template <> struct ElementTypeName<type> { static constexpr const char* value = text; };

VQ_ELEMENT_TYPE_NAME(int, "int")
VQ_ELEMENT_TYPE_NAME(bool, "bool")
VQ_ELEMENT_TYPE_NAME(unsigned int, "unsigned int")
VQ_ELEMENT_TYPE_NAME(void*, "void *")
VQ_ELEMENT_TYPE_NAME(String, "class String")

// The report name of a template instance as the run-time type information spells it:
// "class List<class Bucket<class String,int> >" (a space parts two closing brackets).
struct TemplateTypeName {
  char text[256] = {};
  constexpr TemplateTypeName(const char* templateName, std::initializer_list<const char*> arguments) {
    int at = 0;
    Append(at, templateName);
    Append(at, "<");
    for (const char* argument : arguments) {
      if (text[at - 1] != '<') Append(at, ",");
      Append(at, argument);
    }
    if (text[at - 1] == '>') Append(at, " ");
    Append(at, ">");
  }

private:
  // An overlong name fails the constant evaluation, so it cannot be cut silently.
  constexpr void Append(int& at, const char* part) {
    for (; *part != 0; ++part) {
      if (at == sizeof text - 1) throw "type name too long";
      text[at++] = *part;
    }
  }
};

// The part of every container that does not depend on the element type: the vtable
// pointer, then count, which callers read directly and every kind keeps exact.
class CollectionBase {
public:
  virtual ~CollectionBase();
  int count = 0;
  // "Vector<typeName>[index]\r\nmax_index = count - 1" through the fatal path.
  [[noreturn]] static void ReportBadIndex(const char* typeName, int index, int count);
  // An operation the kind does not support: the internal-error report of vq_core with that line.
  [[noreturn]] static void Unsupported(int line);
  // Clamps an inclusive range to the elements, first to at least 0 and last to at most
  // count - 1; gives how many elements it then spans (0 when none).
  static int ClampRange(int& first, int& last, int count) {
    if (first < 0) first = 0;
    if (last > count - 1) last = count - 1;
    return first > last ? 0 : last - first + 1;
  }
  // An insertion index clamped to 0..count.
  static int ClampInsertIndex(int i, int count) { return i < 0 ? 0 : (i > count ? count : i); }
};

template <class T> class Enumerator;

// The common end of the add and insert operations: the slot is copy-assigned from the
// element, and keeps its default value for a null element.
template <class T> T* FillSlot(T* slot, const T* element) {
  if (element != nullptr) *slot = *element;
  return slot;
}

// The root interface: 34 operations in this order. Element results point into the container.
template <class T> class Collection : public CollectionBase {
public:
  virtual T* Add(const T& element) = 0;
  // A null pointer adds a default element.
  virtual T* AddPtr(const T* element) = 0;
  // Takes a heap object; null gives null and does nothing.
  virtual T* AddOwned(T* object);                       // shared body: Add, then delete
  // Copies of the other's elements in its iteration order; the other may be this collection.
  virtual void AddAll(Collection<T>& other);
  // Nothing for n <= 0.
  virtual void AddRepeated(const T& element, int n);
  // cells has room for count elements.
  virtual void CopyToArray(T* cells) = 0;
  virtual void Clear() = 0;
  // False when it has no current element; afterwards Next yields the element after the removed one.
  virtual bool Remove(Iterator& it) = 0;
  // Give how many were removed.
  virtual int RemoveFirstN(int n) = 0;
  virtual bool RemoveFirst() = 0;
  virtual int RemoveLastN(int n) = 0;
  virtual bool RemoveLast() = 0;
  virtual T* First() = 0;
  virtual T* Last() = 0;
  // The element at an index drawn uniformly below count; First when count <= 1.
  virtual T* Random() = 0;
  virtual T* Current(const Iterator& it) = 0;
  virtual T* Begin(Iterator& it) = 0;
  virtual T* End(Iterator& it) = 0;
  virtual T* Next(Iterator& it) = 0;
  virtual T* PeekNext(const Iterator& it) = 0;
  // Before the first element; gives count != 0.
  virtual bool StartForward(Iterator& it) = 0;
  // After the last element; gives count != 0.
  virtual bool StartBackward(Iterator& it) = 0;
  virtual T* Prev(Iterator& it) = 0;
  virtual T* PeekPrev(const Iterator& it) = 0;
  // Give how many were removed.
  virtual int KeepFirst(int n) = 0;
  virtual int KeepLast(int n);
  virtual T* PrependPtr(const T* element) = 0;
  virtual T* Prepend(const T& element) = 0;
  virtual T* PrependOwned(T* object);                   // shared body: Prepend, then delete
  // The other's elements end up in front in their own order; the other may be this collection.
  virtual void PrependAll(Collection<T>& other);
  // By value; the iterator behaves as after Remove. A default value when there is no current element.
  virtual T Take(Iterator& it) = 0;
  // A default value when empty.
  virtual T TakeRandom() = 0;
  virtual bool RotateForward(int n) = 0;
  virtual bool RotateBackward(int n) = 0;

  // Bound and started with StartBackward, for walks with MovePrev.
  Enumerator<T> EnumerateBackward();

protected:
  // Copies of the elements in walk order.
  std::vector<T> Copies();
};

// The indexed interface: Collection's 34 operations, then 22 more in this order. The
// index-based bodies here serve every indexed kind that does not override them; they
// rest on the primitives At, TryAt, RemoveRange, AppendDefault, InsertDefault, Resize and Swap.
template <class T> class Vector : public Collection<T> {
public:
  using CollectionBase::count;

  virtual T& At(int i) = 0;
  virtual void SetCount(int n) = 0;
  // Inclusive, clamped to 0..count-1; false when the clamped range is empty.
  virtual bool RemoveRange(int first, int last) = 0;
  virtual bool RemoveAt(int i);
  virtual T* AppendDefault() = 0;
  // Zeroes count and the storage fields without freeing anything.
  virtual void ForgetStorage() = 0;
  virtual T* InsertAtPtr(int i, const T* element);
  virtual T* InsertAt(int i, const T& element);
  // i clamped to 0..count.
  virtual T* InsertDefault(int i) = 0;
  // Hands an element object to the caller; only a kind that holds element objects supports it.
  virtual T* TakeFirstPtr();
  virtual T* TakeLastPtr();
  // At's contract under a second entry.
  virtual T& ElementAt(int i);
  // Null outside 0..count-1.
  virtual T* TryAt(int i) = 0;
  // A default value outside 0..count-1.
  virtual T TakeAt(int i);
  virtual void Reverse();
  // Keeps the first min(n, count) elements and appends default ones up to n; n <= 0 clears.
  virtual void Resize(int n) = 0;
  virtual bool TryResize(int n);
  virtual bool MoveForward(int from, int to) = 0;
  virtual bool MoveBackward(int from, int to) = 0;
  virtual void Sort(SortComparator cmp) = 0;
  virtual void SortRange(SortComparator cmp, int from, int to) = 0;
  // False when either index is outside 0..count-1 or i == j.
  virtual bool Swap(int i, int j) = 0;

  // The element must not lie inside this vector's storage unless the kind's storage keeps
  // element addresses across growth: the copy is made after the slot is created.
  T* Add(const T& element) override { return AddPtr(&element); }
  T* AddPtr(const T* element) override { return FillSlot(AppendDefault(), element); }
  T* Prepend(const T& element) override { return PrependPtr(&element); }
  T* PrependPtr(const T* element) override { return InsertAtPtr(0, element); }
  void CopyToArray(T* cells) override;
  bool Remove(Iterator& it) override;
  int RemoveFirstN(int n) override;
  bool RemoveFirst() override { return RemoveAt(0); }
  int RemoveLastN(int n) override;
  bool RemoveLast() override { return RemoveAt(count - 1); }
  T* First() override { return TryAt(0); }
  T* Last() override { return TryAt(count - 1); }
  T* Random() override;
  T* Current(const Iterator& it) override { return TryAt(static_cast<int>(it.cur)); }
  T* Begin(Iterator& it) override;
  T* End(Iterator& it) override;
  T* Next(Iterator& it) override;
  T* PeekNext(const Iterator& it) override { return TryAt(static_cast<int>(it.next)); }
  bool StartForward(Iterator& it) override;
  bool StartBackward(Iterator& it) override;
  T* Prev(Iterator& it) override;
  T* PeekPrev(const Iterator& it) override { return TryAt(static_cast<int>(it.prev)); }
  int KeepFirst(int n) override;
  T Take(Iterator& it) override;
  T TakeRandom() override;

protected:
  bool InRange(int i) const { return i >= 0 && i < count; }
  // ReportBadIndex outside 0..count-1.
  void CheckIndex(int i) const;
  // Lands the iterator on i when i is in range; otherwise cur moves and no step leads back.
  T* StepTo(Iterator& it, intptr_t i);
};

// The for-each cursor. It never owns its collection, which must outlive it.
template <class T> class Enumerator {
public:
  Collection<T>* collection = nullptr;
  Iterator position;
  T* current = nullptr;

  void Start(Collection<T>& target);
  bool MoveNext();
  bool MovePrev();
  // A following MoveNext continues with the element after the removed one.
  bool RemoveCurrent();
  bool IsAtLast();
  // The walk's current index over count, for indexed collections; 0 when unbound or empty,
  // before the first step and for linked kinds; 1 past the end.
  double Progress() const;
  // A copy of the current element; an empty String when there is none.
  String CopyCurrentString() const
    requires std::is_same_v<T, String>
  {
    return current != nullptr ? String(*current) : String();
  }
};

// A collection added to itself is walked as a copy: the walk would meet the added elements.
template <class T> void Collection<T>::AddAll(Collection<T>& other) {
  if (&other == this) {
    for (const T& element : Copies()) Add(element);
    return;
  }
  Iterator it;
  for (T* element = other.Begin(it); element != nullptr; element = other.Next(it)) AddPtr(element);
}

// The element may be one of this collection's own, which an Add can move or free.
template <class T> void Collection<T>::AddRepeated(const T& element, int n) {
  if (n <= 0) return;
  const T value = element;
  for (int i = 0; i < n; ++i) Add(value);
}

template <class T> T* Collection<T>::AddOwned(T* object) {
  if (object == nullptr) return nullptr;
  T* stored = Add(*object);
  delete object;
  return stored;
}

template <class T> T* Collection<T>::PrependOwned(T* object) {
  if (object == nullptr) return nullptr;
  T* stored = Prepend(*object);
  delete object;
  return stored;
}

template <class T> int Collection<T>::KeepLast(int n) {
  return RemoveFirstN(count - n);
}

template <class T> void Collection<T>::PrependAll(Collection<T>& other) {
  if (&other == this) {
    std::vector<T> copies = Copies();
    for (auto element = copies.rbegin(); element != copies.rend(); ++element) Prepend(*element);
    return;
  }
  Iterator it;
  for (T* element = other.End(it); element != nullptr; element = other.Prev(it)) PrependPtr(element);
}

template <class T> std::vector<T> Collection<T>::Copies() {
  std::vector<T> copies;
  Iterator it;
  for (T* element = Begin(it); element != nullptr; element = Next(it)) copies.push_back(*element);
  return copies;
}

template <class T> Enumerator<T> Collection<T>::EnumerateBackward() {
  Enumerator<T> enumerator;
  enumerator.collection = this;
  StartBackward(enumerator.position);
  return enumerator;
}

template <class T> bool Vector<T>::RemoveAt(int i) {
  return RemoveRange(i, i);
}

template <class T> T* Vector<T>::InsertAtPtr(int i, const T* element) {
  return FillSlot(InsertDefault(i), element);
}

template <class T> T* Vector<T>::InsertAt(int i, const T& element) {
  return InsertAtPtr(i, &element);
}

template <class T> T* Vector<T>::TakeFirstPtr() {
  CollectionBase::Unsupported(CoreLines::kTakeFirstPtr);
}

template <class T> T* Vector<T>::TakeLastPtr() {
  CollectionBase::Unsupported(CoreLines::kTakeLastPtr);
}

template <class T> T& Vector<T>::ElementAt(int i) {
  return At(i);
}

template <class T> T Vector<T>::TakeAt(int i) {
  if (!InRange(i)) return T();
  T element = At(i);
  RemoveAt(i);
  return element;
}

template <class T> void Vector<T>::Reverse() {
  for (int i = 0; i < count / 2; ++i) Swap(i, count - 1 - i);
}

template <class T> bool Vector<T>::TryResize(int n) {
  Resize(n);
  return true;
}

template <class T> void Vector<T>::CopyToArray(T* cells) {
  for (int i = 0; i < count; ++i) cells[i] = At(i);
}

template <class T> bool Vector<T>::Remove(Iterator& it) {
  if (!InRange(static_cast<int>(it.cur)) || !RemoveAt(static_cast<int>(it.cur))) return false;
  it.cur = -1;
  it.next -= 1;
  return true;
}

template <class T> int Vector<T>::RemoveFirstN(int n) {
  if (n > count) n = count;
  return RemoveRange(0, n - 1) ? n : 0;
}

template <class T> int Vector<T>::RemoveLastN(int n) {
  if (n > count) n = count;
  return RemoveRange(count - n, count - 1) ? n : 0;
}

template <class T> T* Vector<T>::Random() {
  if (count <= 1) return First();
  return TryAt(RandomBelow(count));
}

template <class T> T* Vector<T>::Begin(Iterator& it) {
  if (count == 0) return nullptr;
  it = {0, 1, -1};
  return &At(0);
}

template <class T> T* Vector<T>::End(Iterator& it) {
  if (count == 0) return nullptr;
  it = {count - 1, 2147483647, count - 2};
  return &At(count - 1);
}

// A step that leaves the range stays past that end: neither Next nor Prev leads back.
template <class T> T* Vector<T>::StepTo(Iterator& it, intptr_t i) {
  it.cur = i;
  if (!InRange(static_cast<int>(i))) {
    it.next = it.prev = -1;
    return nullptr;
  }
  it.next = i + 1;
  it.prev = i - 1;
  return &At(static_cast<int>(i));
}

template <class T> T* Vector<T>::Next(Iterator& it) {
  return StepTo(it, it.next);
}

template <class T> T* Vector<T>::Prev(Iterator& it) {
  return StepTo(it, it.prev);
}

template <class T> bool Vector<T>::StartForward(Iterator& it) {
  it = {-1, 0, -1};
  return count != 0;
}

template <class T> bool Vector<T>::StartBackward(Iterator& it) {
  it = {-1, count, count - 1};
  return count != 0;
}

template <class T> int Vector<T>::KeepFirst(int n) {
  if (n < 0) n = 0;
  int removed = count - n;
  if (removed <= 0) return 0;
  Resize(n);
  return removed;
}

template <class T> T Vector<T>::Take(Iterator& it) {
  int i = static_cast<int>(it.cur);
  if (!InRange(i)) return T();
  T element = At(i);
  Remove(it);
  return element;
}

template <class T> T Vector<T>::TakeRandom() {
  if (count == 0) return T();
  return TakeAt(RandomBelow(count));
}

template <class T> void Vector<T>::CheckIndex(int i) const {
  if (!InRange(i)) CollectionBase::ReportBadIndex(ElementTypeName<T>::value, i, count);
}

template <class T> void Enumerator<T>::Start(Collection<T>& target) {
  collection = &target;
  target.StartForward(position);
  current = nullptr;
}

template <class T> bool Enumerator<T>::MoveNext() {
  if (collection == nullptr) return false;
  current = collection->Next(position);
  return current != nullptr;
}

template <class T> bool Enumerator<T>::MovePrev() {
  if (collection == nullptr) return false;
  current = collection->Prev(position);
  return current != nullptr;
}

template <class T> bool Enumerator<T>::RemoveCurrent() {
  if (collection == nullptr || !collection->Remove(position)) return false;
  // The element is gone; keeping its address would leave a dangling current.
  current = nullptr;
  return true;
}

template <class T> bool Enumerator<T>::IsAtLast() {
  return collection != nullptr && current != nullptr && current == collection->Last();
}

// Only an indexed kind's walk position is an index: a linked kind's is a node address.
// Before the first step the index is -1; past the end it is count or beyond.
template <class T> double Enumerator<T>::Progress() const {
  if (collection == nullptr || collection->count == 0) return 0.0;
  if (dynamic_cast<Vector<T>*>(collection) == nullptr || position.cur < 0) return 0.0;
  if (position.cur >= collection->count) return 1.0;
  return static_cast<double>(position.cur) / collection->count;
}
