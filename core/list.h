// List: the doubly linked container, one heap node per element, and its keep-last variant.
#pragma once
#include "core/collection.h"
#include "core/random.h"

template <class T> struct ListNode {
  ListNode* prev = nullptr;
  ListNode* next = nullptr;
  T element{};
};

// Elements never move: an element pointer stays valid until its element is removed, and
// removing the element under a walk position leaves the walk able to continue. The
// iterator words are node pointers.
template <class T> class List : public Collection<T> {
public:
  using Node = ListNode<T>;
  using CollectionBase::count;

  List() = default;
  List(const List& other) { *this = other; }
  List& operator=(const List& other);
  ~List() override { Clear(); }

  Node* Head() const { return head_; }
  Node* Tail() const { return tail_; }

  // Node level, for the element operations and the hash table's chains.
  // Links a detached node after the tail.
  void LinkAtTail(Node* node);
  // A default node at the tail; out, when given, receives the node.
  T* AppendNew(Node** out = nullptr);
  T* PrependNew();
  // Detaches without freeing; nothing for null.
  void Unlink(Node* node);
  // Unlinks, destroys the element and frees the node; false for null.
  bool FreeNode(Node* node);
  // The node that holds the element at this address; null when it is not in this list.
  Node* NodeOf(const T* element) const;
  // NodeOf, detached; the caller links or frees it.
  Node* UnlinkNodeOf(const T* element);
  Node* BeginNode(Iterator& it);
  Node* EndNode(Iterator& it);
  Node* NextNode(Iterator& it);
  Node* PrevNode(Iterator& it);

  T* Add(const T& element) override { return AddPtr(&element); }
  T* AddPtr(const T* element) override { return FillSlot(AppendNew(), element); }
  void CopyToArray(T* cells) override;
  void Clear() override;
  bool Remove(Iterator& it) override;
  int RemoveFirstN(int n) override;
  bool RemoveFirst() override { return FreeNode(head_); }
  int RemoveLastN(int n) override;
  bool RemoveLast() override { return FreeNode(tail_); }
  T* First() override { return ElementOf(head_); }
  T* Last() override { return ElementOf(tail_); }
  T* Random() override;
  T* Current(const Iterator& it) override { return ElementOf(NodeAt(it.cur)); }
  T* Begin(Iterator& it) override { return ElementOf(BeginNode(it)); }
  T* End(Iterator& it) override { return ElementOf(EndNode(it)); }
  T* Next(Iterator& it) override { return ElementOf(NextNode(it)); }
  T* PeekNext(const Iterator& it) override { return ElementOf(NodeAt(it.next)); }
  bool StartForward(Iterator& it) override;
  bool StartBackward(Iterator& it) override;
  T* Prev(Iterator& it) override { return ElementOf(PrevNode(it)); }
  T* PeekPrev(const Iterator& it) override { return ElementOf(NodeAt(it.prev)); }
  int KeepFirst(int n) override { return RemoveLastN(count - n); }
  T* PrependPtr(const T* element) override { return FillSlot(PrependNew(), element); }
  T* Prepend(const T& element) override { return PrependPtr(&element); }
  T Take(Iterator& it) override;
  T TakeRandom() override;
  bool RotateForward(int n) override;
  bool RotateBackward(int n) override;

private:
  static Node* NodeAt(intptr_t word) { return reinterpret_cast<Node*>(word); }
  static intptr_t WordOf(Node* node) { return reinterpret_cast<intptr_t>(node); }
  static T* ElementOf(Node* node) { return node != nullptr ? &node->element : nullptr; }
  // The node at index i, walked from the nearer end.
  Node* NodeAtIndex(int i) const;
  // Without the count < 2 and n = 0 tests; n > 0.
  void RotateHeadToTail(int n);
  void RotateTailToHead(int n);
  // The rotation the other way for a negative n: -n without the overflow of INT_MIN,
  // a whole number of turns kept as one whole turn.
  int Opposite(int n) const { return n % count != 0 ? -(n % count) : count; }

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};

// A List whose KeepFirst keeps the last n elements (the stack-like lists of files and registry keys).
template <class T> class KeepLastList : public List<T> {
public:
  int KeepFirst(int n) override { return this->KeepLast(n); }
};

template <class T> struct ElementTypeName<List<T>> {
  static constexpr TemplateTypeName name{"class List", {ElementTypeName<T>::value}};
  static constexpr const char* value = name.text;
};

template <class T> List<T>& List<T>::operator=(const List& other) {
  if (this == &other) return *this;
  Clear();
  for (Node* node = other.head_; node != nullptr; node = node->next) *AppendNew() = node->element;
  return *this;
}

template <class T> void List<T>::LinkAtTail(Node* node) {
  node->prev = tail_;
  node->next = nullptr;
  if (tail_ != nullptr) tail_->next = node;
  else head_ = node;
  tail_ = node;
  ++count;
}

template <class T> T* List<T>::AppendNew(Node** out) {
  Node* node = new Node;
  LinkAtTail(node);
  if (out != nullptr) *out = node;
  return &node->element;
}

template <class T> T* List<T>::PrependNew() {
  Node* node = new Node;
  node->next = head_;
  if (head_ != nullptr) head_->prev = node;
  else tail_ = node;
  head_ = node;
  ++count;
  return &node->element;
}

template <class T> void List<T>::Unlink(Node* node) {
  if (node == nullptr) return;
  if (node->prev != nullptr) node->prev->next = node->next;
  else head_ = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  else tail_ = node->prev;
  node->prev = node->next = nullptr;
  --count;
}

template <class T> bool List<T>::FreeNode(Node* node) {
  if (node == nullptr) return false;
  Unlink(node);
  delete node;
  return true;
}

template <class T> typename List<T>::Node* List<T>::NodeOf(const T* element) const {
  for (Node* node = head_; node != nullptr; node = node->next) {
    if (&node->element == element) return node;
  }
  return nullptr;
}

template <class T> typename List<T>::Node* List<T>::UnlinkNodeOf(const T* element) {
  Node* node = NodeOf(element);
  Unlink(node);
  return node;
}

template <class T> typename List<T>::Node* List<T>::BeginNode(Iterator& it) {
  it = {WordOf(head_), WordOf(head_ != nullptr ? head_->next : nullptr), 0};
  return head_;
}

template <class T> typename List<T>::Node* List<T>::EndNode(Iterator& it) {
  it = {WordOf(tail_), 0, WordOf(tail_ != nullptr ? tail_->prev : nullptr)};
  return tail_;
}

template <class T> typename List<T>::Node* List<T>::NextNode(Iterator& it) {
  Node* node = NodeAt(it.next);
  if (node == nullptr) return nullptr;
  it = {it.next, WordOf(node->next), WordOf(node->prev)};
  return node;
}

template <class T> typename List<T>::Node* List<T>::PrevNode(Iterator& it) {
  Node* node = NodeAt(it.prev);
  if (node == nullptr) return nullptr;
  it = {it.prev, WordOf(node->next), WordOf(node->prev)};
  return node;
}

template <class T> void List<T>::CopyToArray(T* cells) {
  for (Node* node = head_; node != nullptr; node = node->next) *cells++ = node->element;
}

template <class T> void List<T>::Clear() {
  while (head_ != nullptr) FreeNode(head_);
}

template <class T> bool List<T>::Remove(Iterator& it) {
  if (!FreeNode(NodeAt(it.cur))) return false;
  it.cur = 0;
  return true;
}

template <class T> int List<T>::RemoveFirstN(int n) {
  int removed = 0;
  while (removed < n && RemoveFirst()) ++removed;
  return removed;
}

template <class T> int List<T>::RemoveLastN(int n) {
  int removed = 0;
  while (removed < n && RemoveLast()) ++removed;
  return removed;
}

template <class T> T* List<T>::Random() {
  if (count <= 1) return First();
  return &NodeAtIndex(RandomBelow(count))->element;
}

template <class T> bool List<T>::StartForward(Iterator& it) {
  it = {0, WordOf(head_), 0};
  return count != 0;
}

template <class T> bool List<T>::StartBackward(Iterator& it) {
  it = {0, 0, WordOf(tail_)};
  return count != 0;
}

template <class T> T List<T>::Take(Iterator& it) {
  Node* node = NodeAt(it.cur);
  if (node == nullptr) return T();
  T element = node->element;
  Remove(it);
  return element;
}

template <class T> T List<T>::TakeRandom() {
  if (count == 0) return T();
  Node* node = NodeAtIndex(RandomBelow(count));
  T element = node->element;
  FreeNode(node);
  return element;
}

template <class T> bool List<T>::RotateForward(int n) {
  if (count < 2 || n == 0) return false;
  if (n < 0) return RotateBackward(Opposite(n));
  RotateHeadToTail(n % count);
  return true;
}

template <class T> bool List<T>::RotateBackward(int n) {
  if (count < 2 || n == 0) return false;
  if (n < 0) return RotateForward(Opposite(n));
  RotateTailToHead(n % count);
  return true;
}

template <class T> void List<T>::RotateHeadToTail(int n) {
  for (int step = 0; step < n; ++step) {
    Node* node = head_;
    head_ = node->next;
    head_->prev = nullptr;
    node->prev = tail_;
    node->next = nullptr;
    tail_->next = node;
    tail_ = node;
  }
}

template <class T> void List<T>::RotateTailToHead(int n) {
  for (int step = 0; step < n; ++step) {
    Node* node = tail_;
    tail_ = node->prev;
    tail_->next = nullptr;
    node->next = head_;
    node->prev = nullptr;
    head_->prev = node;
    head_ = node;
  }
}

template <class T> typename List<T>::Node* List<T>::NodeAtIndex(int i) const {
  if (i < count / 2) {
    Node* node = head_;
    for (; i > 0; --i) node = node->next;
    return node;
  }
  Node* node = tail_;
  for (int steps = count - 1 - i; steps > 0; --steps) node = node->prev;
  return node;
}
