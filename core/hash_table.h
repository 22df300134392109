// HashTable: a keyed collection that keeps insertion order, with its Bucket entries and key hashes.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/array.h"
#include "core/collection.h"
#include "core/list.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/string_collections.h"

// The hash and equality of a key type. 4-byte keys (integers, handles, pointers,
// addresses) hash as their own 32-bit value; other key types specialise this.
template <class K> struct HashKey {
  static_assert(sizeof(K) == 4 && std::is_trivially_copyable_v<K>, "a key type without its own HashKey");
  static uint32_t Hash(const K& key) {
    uint32_t value;
    memcpy(&value, &key, sizeof value);
    return value;
  }
  static bool Equal(const K& a, const K& b) { return memcmp(&a, &b, sizeof(K)) == 0; }
};

template <> struct HashKey<String> {
  static uint32_t Hash(const String& key) { return ::Hash(key); }
  static bool Equal(const String& a, const String& b) { return SameBytes(a, b); }
};

// One entry. It lives by value in a node of its bucket chain, so its address is stable
// until it is removed. The key comes first in memory although the table names the value first.
template <class V, class K> class Bucket {
public:
  K key{};
  List<Bucket>* chain = nullptr;
  Bucket* newer = nullptr;
  Bucket* older = nullptr;
  V value{};
};

template <class V, class K> struct ElementTypeName<Bucket<V, K>> {
  static constexpr TemplateTypeName name{"class Bucket", {ElementTypeName<V>::value, ElementTypeName<K>::value}};
  static constexpr const char* value = name.text;
};

// A Collection of values, walked from the oldest entry to the newest. It stores nothing
// until its owner gives it buckets and never resizes itself on insertion. Iterator words
// are entry pointers. Filled only through the keyed operations: the plain adds, prepends
// and rotations are fatal.
template <class V, class K> class HashTable : public Collection<V> {
public:
  using Entry = Bucket<V, K>;
  using Chain = List<Entry>;
  using CollectionBase::count;

  HashTable() = default;
  // Sized for the expected number of entries.
  explicit HashTable(int expected) { SizeFor(expected); }
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  int BucketCount() const { return buckets_.count; }
  Entry* Oldest() const { return oldest_; }
  Entry* Newest() const { return newest_; }

  // Drops every entry; max(n, 0) empty chains.
  void SetBuckets(int n);
  // SetBuckets of the integer part of (n + 1) x 1.25.
  void SizeFor(int n);
  // SizeFor when the table has no buckets, and true; else false.
  bool SizeIfNoBuckets(int n);
  // Rehash to ceil(count x factor) entries when count > buckets x ratio.
  bool GrowIfCrowded(double ratio, double factor);
  // For n expected entries; n <= 0 lets the table decide. Entries keep their addresses and order.
  void Rehash(int n);
  // Forgets the bucket storage without freeing it: no buckets, no oldest or newest
  // entry, the count left as it was. For the last resort of exhausted memory, where
  // freeing could itself fail.
  void ForgetBuckets();

  // The smallest negative int32 without buckets, which selects no chain.
  int BucketIndex(const K& key) const;
  Chain* ChainFor(const K& key) { return buckets_.TryAt(BucketIndex(key)); }
  Entry* Find(const K& key);
  V* FindValue(const K& key);
  // True when it added a new entry, false when it replaced the value of an existing one
  // or there are no buckets (nothing stored).
  bool Set(const K& key, const V& value);
  // Adds an entry with a default value when absent; null without buckets.
  Entry* FindOrAdd(const K& key);
  V* ValueFor(const K& key);
  // Find, then MoveToNewest; moved (when given) receives whether the entry moved.
  V* FindAndTouch(const K& key, bool* moved = nullptr);
  // False for null or the newest entry. The chains are not touched.
  bool MoveToNewest(Entry* entry);
  bool RemoveEntry(Entry* entry);
  // The value moved out, then RemoveEntry; a default value for null.
  V TakeEntryValue(Entry* entry);

  V* Add(const V& element) override { CollectionBase::Unsupported(CoreLines::kHashTableAdd); }
  V* AddPtr(const V* element) override { CollectionBase::Unsupported(CoreLines::kHashTableAddPtr); }
  void AddAll(Collection<V>& other) override { CollectionBase::Unsupported(CoreLines::kHashTableAddAll); }
  void CopyToArray(V* cells) override;
  // Also drops the buckets: the table stores nothing until it is sized again.
  void Clear() override;
  bool Remove(Iterator& it) override;
  int RemoveFirstN(int n) override;
  bool RemoveFirst() override { return RemoveEntry(oldest_); }
  int RemoveLastN(int n) override;
  bool RemoveLast() override { return RemoveEntry(newest_); }
  V* First() override { return ValueOf(oldest_); }
  V* Last() override { return ValueOf(newest_); }
  V* Random() override;
  V* Current(const Iterator& it) override { return ValueOf(EntryAt(it.cur)); }
  V* Begin(Iterator& it) override;
  V* End(Iterator& it) override;
  V* Next(Iterator& it) override;
  V* PeekNext(const Iterator& it) override { return ValueOf(EntryAt(it.next)); }
  bool StartForward(Iterator& it) override;
  bool StartBackward(Iterator& it) override;
  V* Prev(Iterator& it) override;
  V* PeekPrev(const Iterator& it) override { return ValueOf(EntryAt(it.prev)); }
  // Keeps the newest n entries; n <= 0 drops every entry but keeps the bucket count.
  int KeepFirst(int n) override;
  V* PrependPtr(const V* element) override { CollectionBase::Unsupported(CoreLines::kHashTablePrependPtr); }
  V* Prepend(const V& element) override { CollectionBase::Unsupported(CoreLines::kHashTablePrepend); }
  void PrependAll(Collection<V>& other) override { CollectionBase::Unsupported(CoreLines::kHashTablePrependAll); }
  V Take(Iterator& it) override;
  V TakeRandom() override;
  bool RotateForward(int n) override { CollectionBase::Unsupported(CoreLines::kHashTableRotateForward); }
  bool RotateBackward(int n) override { CollectionBase::Unsupported(CoreLines::kHashTableRotateBackward); }

private:
  static Entry* EntryAt(intptr_t word) { return reinterpret_cast<Entry*>(word); }
  static intptr_t WordOf(Entry* entry) { return reinterpret_cast<intptr_t>(entry); }
  static V* ValueOf(Entry* entry) { return entry != nullptr ? &entry->value : nullptr; }
  // The entry at position i in insertion order, walked from the nearer end.
  Entry* EntryAtIndex(int i) const;
  Entry* NewEntry(Chain* chain, const K& key);
  void LinkNewest(Chain* chain, Entry* entry);
  // Takes the entry out of the insertion order only.
  void UnlinkOrder(Entry* entry);
  // Takes over the other's buckets, count and ends; the other is left empty.
  void TakeOver(HashTable& other);

  Array<Chain> buckets_;
  Entry* oldest_ = nullptr;
  Entry* newest_ = nullptr;
};

template <class V, class K> void HashTable<V, K>::SetBuckets(int n) {
  buckets_.SetCount(n > 0 ? n : 0);
  count = 0;
  oldest_ = newest_ = nullptr;
}

template <class V, class K> void HashTable<V, K>::SizeFor(int n) {
  SetBuckets(SaturatedCount((double(n) + 1) * 1.25));
}

template <class V, class K> bool HashTable<V, K>::SizeIfNoBuckets(int n) {
  if (buckets_.count != 0) return false;
  SizeFor(n);
  return true;
}

template <class V, class K> bool HashTable<V, K>::GrowIfCrowded(double ratio, double factor) {
  if (count <= buckets_.count * ratio) return false;
  Rehash(SaturatedCount(std::ceil(count * factor)));
  return true;
}

template <class V, class K> void HashTable<V, K>::Rehash(int n) {
  int b = buckets_.count;
  if (n <= 0) {
    bool crowded = count >= 4 * b;
    bool sparse = b >= 400 && 16 * count <= b;
    if (!crowded && !sparse) return;
    n = SaturatedCount(count * 1.6);
    if (n < 16) n = 16;
  }
  if (n == b) return;
  // n >= 1 here, so the new table always has buckets.
  HashTable rebuilt(n);
  for (Entry* entry = oldest_; entry != nullptr;) {
    Entry* newer = entry->newer;
    typename Chain::Node* node = entry->chain->UnlinkNodeOf(entry);
    Chain* chain = rebuilt.ChainFor(entry->key);
    chain->LinkAtTail(node);
    rebuilt.LinkNewest(chain, entry);
    entry = newer;
  }
  TakeOver(rebuilt);
}

template <class V, class K> int HashTable<V, K>::BucketIndex(const K& key) const {
  if (buckets_.count == 0) return INT32_MIN;
  return static_cast<int>(HashKey<K>::Hash(key) % static_cast<uint32_t>(buckets_.count));
}

template <class V, class K> typename HashTable<V, K>::Entry* HashTable<V, K>::Find(const K& key) {
  Chain* chain = ChainFor(key);
  if (chain == nullptr) return nullptr;
  for (typename Chain::Node* node = chain->Head(); node != nullptr; node = node->next) {
    if (HashKey<K>::Equal(node->element.key, key)) return &node->element;
  }
  return nullptr;
}

template <class V, class K> V* HashTable<V, K>::FindValue(const K& key) {
  return ValueOf(Find(key));
}

template <class V, class K> bool HashTable<V, K>::Set(const K& key, const V& value) {
  Chain* chain = ChainFor(key);
  if (chain == nullptr) return false;
  if (Entry* entry = Find(key)) {
    entry->value = value;
    return false;
  }
  NewEntry(chain, key)->value = value;
  return true;
}

template <class V, class K> typename HashTable<V, K>::Entry* HashTable<V, K>::FindOrAdd(const K& key) {
  Chain* chain = ChainFor(key);
  if (chain == nullptr) return nullptr;
  Entry* entry = Find(key);
  return entry != nullptr ? entry : NewEntry(chain, key);
}

template <class V, class K> V* HashTable<V, K>::ValueFor(const K& key) {
  return ValueOf(FindOrAdd(key));
}

template <class V, class K> V* HashTable<V, K>::FindAndTouch(const K& key, bool* moved) {
  Entry* entry = Find(key);
  bool touched = MoveToNewest(entry);
  if (moved != nullptr) *moved = touched;
  return ValueOf(entry);
}

template <class V, class K> bool HashTable<V, K>::MoveToNewest(Entry* entry) {
  if (entry == nullptr || entry == newest_) return false;
  UnlinkOrder(entry);
  entry->older = newest_;
  entry->newer = nullptr;
  newest_->newer = entry;
  newest_ = entry;
  return true;
}

template <class V, class K> bool HashTable<V, K>::RemoveEntry(Entry* entry) {
  if (entry == nullptr) return false;
  UnlinkOrder(entry);
  Chain* chain = entry->chain;
  chain->FreeNode(chain->NodeOf(entry));
  --count;
  return true;
}

template <class V, class K> V HashTable<V, K>::TakeEntryValue(Entry* entry) {
  if (entry == nullptr) return V();
  V value = std::move(entry->value);
  RemoveEntry(entry);
  return value;
}

template <class V, class K> void HashTable<V, K>::CopyToArray(V* cells) {
  for (Entry* entry = oldest_; entry != nullptr; entry = entry->newer) *cells++ = entry->value;
}

template <class V, class K> void HashTable<V, K>::Clear() {
  buckets_.Clear();
  count = 0;
  oldest_ = newest_ = nullptr;
}

template <class V, class K> bool HashTable<V, K>::Remove(Iterator& it) {
  if (!RemoveEntry(EntryAt(it.cur))) return false;
  it.cur = 0;
  return true;
}

template <class V, class K> int HashTable<V, K>::RemoveFirstN(int n) {
  int removed = 0;
  while (removed < n && RemoveFirst()) ++removed;
  return removed;
}

template <class V, class K> int HashTable<V, K>::RemoveLastN(int n) {
  int removed = 0;
  while (removed < n && RemoveLast()) ++removed;
  return removed;
}

template <class V, class K> V* HashTable<V, K>::Random() {
  if (count <= 1) return First();
  return &EntryAtIndex(RandomBelow(count))->value;
}

template <class V, class K> V* HashTable<V, K>::Begin(Iterator& it) {
  StartForward(it);
  return Next(it);
}

template <class V, class K> V* HashTable<V, K>::End(Iterator& it) {
  StartBackward(it);
  return Prev(it);
}

template <class V, class K> V* HashTable<V, K>::Next(Iterator& it) {
  Entry* entry = EntryAt(it.next);
  if (entry == nullptr) return nullptr;
  it = {it.next, WordOf(entry->newer), WordOf(entry->older)};
  return &entry->value;
}

template <class V, class K> V* HashTable<V, K>::Prev(Iterator& it) {
  Entry* entry = EntryAt(it.prev);
  if (entry == nullptr) return nullptr;
  it = {it.prev, WordOf(entry->newer), WordOf(entry->older)};
  return &entry->value;
}

template <class V, class K> bool HashTable<V, K>::StartForward(Iterator& it) {
  it = {0, WordOf(oldest_), 0};
  return count != 0;
}

template <class V, class K> bool HashTable<V, K>::StartBackward(Iterator& it) {
  it = {0, 0, WordOf(newest_)};
  return count != 0;
}

template <class V, class K> int HashTable<V, K>::KeepFirst(int n) {
  if (n > 0) return RemoveFirstN(count - n);
  int removed = count;
  SetBuckets(buckets_.count);
  return removed;
}

template <class V, class K> V HashTable<V, K>::Take(Iterator& it) {
  Entry* entry = EntryAt(it.cur);
  if (entry == nullptr) return V();
  it.cur = 0;
  return TakeEntryValue(entry);
}

template <class V, class K> V HashTable<V, K>::TakeRandom() {
  if (count == 0) return V();
  return TakeEntryValue(EntryAtIndex(RandomBelow(count)));
}

template <class V, class K> typename HashTable<V, K>::Entry* HashTable<V, K>::EntryAtIndex(int i) const {
  Entry* entry;
  if (i < count / 2) {
    for (entry = oldest_; i > 0; --i) entry = entry->newer;
  } else {
    for (entry = newest_, i = count - 1 - i; i > 0; --i) entry = entry->older;
  }
  return entry;
}

template <class V, class K>
typename HashTable<V, K>::Entry* HashTable<V, K>::NewEntry(Chain* chain, const K& key) {
  Entry* entry = chain->AppendNew();
  entry->key = key;
  LinkNewest(chain, entry);
  return entry;
}

template <class V, class K> void HashTable<V, K>::LinkNewest(Chain* chain, Entry* entry) {
  entry->chain = chain;
  entry->newer = nullptr;
  entry->older = newest_;
  if (newest_ != nullptr) newest_->newer = entry;
  newest_ = entry;
  if (oldest_ == nullptr) oldest_ = entry;
  ++count;
}

template <class V, class K> void HashTable<V, K>::UnlinkOrder(Entry* entry) {
  if (entry->older != nullptr) entry->older->newer = entry->newer;
  else oldest_ = entry->newer;
  if (entry->newer != nullptr) entry->newer->older = entry->older;
  else newest_ = entry->older;
  entry->newer = entry->older = nullptr;
}

template <class V, class K> void HashTable<V, K>::ForgetBuckets() {
  buckets_.ForgetStorage();
  oldest_ = newest_ = nullptr;
}

template <class V, class K> void HashTable<V, K>::TakeOver(HashTable& other) {
  buckets_.Adopt(other.buckets_);
  count = other.count;
  oldest_ = other.oldest_;
  newest_ = other.newest_;
  other.count = 0;
  other.oldest_ = other.newest_ = nullptr;
}
