// HashTable and Bucket: sizing, keyed operations, insertion order, rehashing and the fatal operations.
#include "core/hash_table.h"

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using Texts = HashTable<String, String>;
using Numbers = HashTable<int, int>;

// Collects the values from oldest to newest. Begin sets up the iterator and returns the first
// value, or null for an empty table, so the loop needs no separate check.
std::vector<std::string> Walk(Texts& table) {
  std::vector<std::string> values;
  Iterator it;
  for (String* v = table.Begin(it); v != nullptr; v = table.Next(it)) values.push_back(v->TextA());
  return values;
}

std::vector<int> Walk(Numbers& table) {
  std::vector<int> values;
  Iterator it;
  for (int* v = table.Begin(it); v != nullptr; v = table.Next(it)) values.push_back(*v);
  return values;
}

// Stores key k with value k x 10. The table needs buckets beforehand, because Set stores nothing
// without them.
void FillNumbers(Numbers& table, int n) {
  for (int k = 0; k < n; ++k) table.Set(k, k * 10);
}

// Every entry lies once in the chain of its key and once in the insertion order.
template <class V, class K> std::string StructureFault(HashTable<V, K>& table) {
  // Returns the first fault found as text, or an empty string when the structure holds, so a
  // failing EXPECT_EQ prints what is broken. It walks the insertion order and checks each entry
  // against its chain on the way.
  int n = 0;
  // Trails one entry behind the walk: it checks each backward link and must end up equal to the
  // newest entry.
  typename HashTable<V, K>::Entry* older = nullptr;
  for (auto* entry = table.Oldest(); entry != nullptr; entry = entry->newer, ++n) {
    if (entry->older != older) return "older link of entry " + std::to_string(n);
    // The stored chain pointer must match the chain the key hashes to now; an entry left with its
    // old chain after a rehash would show up here.
    if (entry->chain != table.ChainFor(entry->key)) return "entry " + std::to_string(n) + " in a foreign chain";
    if (entry->chain->NodeOf(entry) == nullptr) return "entry " + std::to_string(n) + " not in its chain";
    // Comparing addresses also catches a duplicate key, where the lookup would return the other
    // entry.
    if (table.Find(entry->key) != entry) return "entry " + std::to_string(n) + " not found by its key";
    older = entry;
  }
  if (older != table.Newest()) return "newest is not the last entry";
  if (n != table.count) return "count " + std::to_string(table.count) + " for " + std::to_string(n) + " entries";
  return "";
}

// A table without buckets is a valid state: lookups and adding calls return null or false and
// leave the count at zero, and nothing divides by the bucket count.
TEST(HashTable, StoresNothingWithoutBuckets) {
  Texts table;
  EXPECT_EQ(table.BucketCount(), 0);
  EXPECT_FALSE(table.Set("k", "v"));
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.Find("k"), nullptr);
  EXPECT_EQ(table.FindValue("k"), nullptr);
  EXPECT_EQ(table.FindOrAdd("k"), nullptr);
  EXPECT_EQ(table.ValueFor("k"), nullptr);
  EXPECT_EQ(table.ChainFor("k"), nullptr);
  // INT32_MIN stands for "no bucket" and cannot be mistaken for an index.
  EXPECT_EQ(table.BucketIndex("k"), INT32_MIN);
  // Preset to true, so the call has to clear the flag even when there is nothing to find.
  bool moved = true;
  EXPECT_EQ(table.FindAndTouch("k", &moved), nullptr);
  EXPECT_FALSE(moved);
}

TEST(HashTable, SetAddsOnceAndThenReplaces) {
  Texts table;
  table.SizeFor(20);
  // The bucket count fits n + n / 4 + 1: 20 + 5 + 1 = 26, and 50 + 12 + 1 = 63 in the next test.
  EXPECT_EQ(table.BucketCount(), 26);
  EXPECT_TRUE(table.Set("key", "one"));
  EXPECT_FALSE(table.Set("key", "two"));
  EXPECT_EQ(table.count, 1);
  EXPECT_STREQ(table.FindValue("key")->TextA(), "two");
  EXPECT_EQ(table.FindValue("KEY"), nullptr) << "keys compare by their bytes";
  // The explicit length 4 takes in the terminating zero, so the keys differ in length although
  // they print the same.
  EXPECT_EQ(table.FindValue(String("key", 4)), nullptr) << "the same text with its terminator is another key";
}

TEST(HashTable, SizingRules) {
  Texts table;
  EXPECT_TRUE(table.SizeIfNoBuckets(50));
  EXPECT_EQ(table.BucketCount(), 63);
  // Existing buckets are left alone whatever size is asked for, so owners can call this before
  // each use.
  EXPECT_FALSE(table.SizeIfNoBuckets(5));
  EXPECT_EQ(table.BucketCount(), 63);
  table.Set("a", "1");
  // Takes the exact number of buckets, unlike SizeFor, which takes the number of expected entries.
  table.SetBuckets(11);
  EXPECT_EQ(table.BucketCount(), 11);
  EXPECT_EQ(table.count, 0) << "SetBuckets drops the entries";
  EXPECT_EQ(table.First(), nullptr);
  // A negative count is treated as zero buckets, not as an error.
  table.SetBuckets(-4);
  EXPECT_EQ(table.BucketCount(), 0);
  HashTable<bool, String> sized(20);
  EXPECT_EQ(sized.BucketCount(), 26);
}

TEST(HashTable, BucketIndexOfBothKeyKinds) {
  Texts texts;
  texts.SetBuckets(26);
  String key("host.example");
  EXPECT_EQ(texts.BucketIndex(key), static_cast<int>(HashBytes(key.Data(), key.Length()) % 26u));
  Numbers numbers;
  numbers.SetBuckets(26);
  // 0xFFFFFFFF % 26 is 21; a signed remainder would be -1 and index in front of the buckets.
  EXPECT_EQ(numbers.BucketIndex(-1), static_cast<int>(0xFFFFFFFFu % 26u)) << "read as unsigned";
  EXPECT_EQ(numbers.BucketIndex(27), 1);
  HashTable<bool, void*> pointers;
  pointers.SetBuckets(7);
  EXPECT_EQ(pointers.BucketIndex(reinterpret_cast<void*>(0x10)), 0x10 % 7);
}

// The offsets assume four-byte pointers: a four-byte key, then the three links at 4, 8 and 12,
// then the value at 16. A 64-bit build would fail here.
TEST(HashTable, EntriesStoreTheKeyFirst) {
  using Entry = Bucket<int, int>;
  EXPECT_EQ(offsetof(Entry, key), 0u);
  EXPECT_EQ(offsetof(Entry, chain), 4u);
  EXPECT_EQ(offsetof(Entry, newer), 8u);
  EXPECT_EQ(offsetof(Entry, older), 12u);
  EXPECT_EQ(offsetof(Entry, value), 16u);
  using Chain = List<Bucket<String, String>>;
  EXPECT_STREQ(ElementTypeName<Chain>::value, "class List<class Bucket<class String,class String> >");
}

TEST(HashTable, SettingAgainKeepsThePlaceAndTouchingMovesIt) {
  Texts table;
  table.SizeFor(20);
  table.Set("k1", "v1");
  table.Set("k2", "v2");
  table.Set("k3", "v3");
  // Replacing a value does not count as use: k1 stays the oldest until it is touched or moved.
  table.Set("k1", "w1");
  EXPECT_EQ(Walk(table), (std::vector<std::string>{"w1", "v2", "v3"}));
  EXPECT_TRUE(table.MoveToNewest(table.Find("k1")));
  EXPECT_EQ(Walk(table), (std::vector<std::string>{"v2", "v3", "w1"}));
  EXPECT_FALSE(table.MoveToNewest(table.Find("k1"))) << "already the newest";
  EXPECT_FALSE(table.MoveToNewest(nullptr));
  bool moved = false;
  // The value comes back whether or not the entry moved; the flag only tells if the order changed,
  // which is why the second call returns v2 with false.
  EXPECT_STREQ(table.FindAndTouch("k2", &moved)->TextA(), "v2");
  EXPECT_TRUE(moved);
  EXPECT_STREQ(table.FindAndTouch("k2", &moved)->TextA(), "v2");
  EXPECT_FALSE(moved);
  EXPECT_EQ(Walk(table), (std::vector<std::string>{"v3", "w1", "v2"}));
  EXPECT_STREQ(table.First()->TextA(), "v3");
  EXPECT_STREQ(table.Last()->TextA(), "v2");
  EXPECT_EQ(StructureFault(table), "");
}

TEST(HashTable, FindOrAddAddsADefaultValue) {
  Numbers table;
  table.SizeFor(4);
  // A missing key is added with a value-initialised value, here 0; asking again returns the same
  // entry and resets nothing. ValueFor likewise adds key 8 further down.
  Bucket<int, int>* entry = table.FindOrAdd(7);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->key, 7);
  EXPECT_EQ(entry->value, 0);
  EXPECT_EQ(table.FindOrAdd(7), entry);
  *table.ValueFor(7) = 70;
  *table.ValueFor(8) = 80;
  EXPECT_EQ(Walk(table), (std::vector<int>{70, 80}));
}

TEST(HashTable, KeepFirstKeepsTheNewest) {
  Numbers table;
  table.SizeFor(20);
  FillNumbers(table, 5);
  // Despite the name, entries go from the oldest end: 0, 10 and 20 are dropped, 30 and 40 stay,
  // and the result is the number removed.
  EXPECT_EQ(table.KeepFirst(2), 3);
  EXPECT_EQ(Walk(table), (std::vector<int>{30, 40}));
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(StructureFault(table), "");
}

// Here lies the difference from Clear: the entries go but the 26 buckets stay, so the table can be
// filled again at once.
TEST(HashTable, KeepFirstOfZeroKeepsTheBuckets) {
  Numbers table;
  table.SizeFor(20);
  FillNumbers(table, 5);
  EXPECT_EQ(table.KeepFirst(0), 5);
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.BucketCount(), 26);
  EXPECT_TRUE(table.Set(1, 1)) << "still sized";
}

TEST(HashTable, ClearDropsTheBuckets) {
  Numbers table;
  table.SizeFor(20);
  FillNumbers(table, 5);
  table.Clear();
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.BucketCount(), 0);
  EXPECT_FALSE(table.Set(1, 1)) << "nothing is stored until the owner sizes it again";
  EXPECT_EQ(table.count, 0);
  table.SizeIfNoBuckets(20);
  EXPECT_TRUE(table.Set(1, 1));
}

TEST(HashTable, GrowIfCrowdedAtTheBoundary) {
  Numbers table;
  table.SizeFor(20);
  // 104 entries in 26 buckets are exactly 4.0 per bucket. The limit must be exceeded, so only the
  // 105th entry makes the table grow.
  FillNumbers(table, 104);
  EXPECT_FALSE(table.GrowIfCrowded(4.0, 2.5));
  EXPECT_EQ(table.BucketCount(), 26);
  table.Set(104, 1040);
  EXPECT_TRUE(table.GrowIfCrowded(4.0, 2.5));
  EXPECT_EQ(table.BucketCount(), 330);
  EXPECT_EQ(table.count, 105);
  EXPECT_EQ(StructureFault(table), "");
}

// At 400 buckets, 26 entries leave about 15.4 buckets each and 25 leave 16, which is where the
// table counts as sparse. It is then rebuilt for 25 x 1.6 = 40 expected entries: 40 + 10 + 1 = 51
// buckets.
TEST(HashTable, RehashOfASparseTable) {
  Numbers table;
  table.SetBuckets(400);
  FillNumbers(table, 26);
  table.Rehash(0);
  EXPECT_EQ(table.BucketCount(), 400) << "26 entries are not sparse enough";
  table.RemoveLast();
  table.Rehash(0);
  EXPECT_EQ(table.BucketCount(), 51);
  EXPECT_EQ(StructureFault(table), "");
}

TEST(HashTable, RehashOfACrowdedTableAndOfItsOwnSize) {
  Numbers table;
  table.SetBuckets(2);
  FillNumbers(table, 8);
  table.Rehash(0);
  EXPECT_EQ(table.BucketCount(), 21) << "max(16, 8 x 1.6) expected entries";
  // A request equal to the current bucket count is a no-op; taken as expected entries, 21 would
  // have led to 21 + 5 + 1 = 27 buckets.
  table.Rehash(21);
  EXPECT_EQ(table.BucketCount(), 21) << "n equal to the bucket count changes nothing";
}

// Rehashing relinks the entries into new chains but keeps their addresses and their insertion
// order, so entry pointers held by callers stay valid.
TEST(HashTable, RehashMovesNoEntry) {
  Texts table;
  table.SizeFor(3);
  std::vector<Bucket<String, String>*> entries;
  for (int k = 0; k < 40; ++k) {
    String key;
    key.FormatA("key%d", k);
    table.Set(key, key);
    entries.push_back(table.Find(key));
  }
  table.Rehash(200);
  EXPECT_EQ(table.BucketCount(), 251);
  int k = 0;
  for (auto* entry = table.Oldest(); entry != nullptr; entry = entry->newer, ++k) {
    // Stops the test before entries[k] reads past the vector, should the order list hold too many
    // entries.
    ASSERT_LT(k, 40);
    EXPECT_EQ(entry, entries[k]) << "entry " << k;
  }
  EXPECT_EQ(k, 40);
  EXPECT_EQ(StructureFault(table), "");
}

// Begin and Next put the iterator on key 1. Take removes that entry and returns its value 10, and
// the iterator remains usable: Next goes on with 20.
TEST(HashTable, TakeDuringAWalkContinuesWithTheNewer) {
  Numbers table;
  table.SizeFor(8);
  FillNumbers(table, 4);
  Iterator it;
  table.Begin(it);
  table.Next(it);
  EXPECT_EQ(table.Take(it), 10);
  EXPECT_EQ(*table.Next(it), 20);
  EXPECT_EQ(Walk(table), (std::vector<int>{0, 20, 30}));
  EXPECT_EQ(table.Find(1), nullptr);
  EXPECT_EQ(StructureFault(table), "");
}

TEST(HashTable, EntryRemovalAndTake) {
  Texts table;
  table.SizeFor(8);
  table.Set("a", "1");
  table.Set("b", "2");
  EXPECT_FALSE(table.RemoveEntry(nullptr));
  // A null entry gives an empty value instead of a crash, so the result of a failed Find can be
  // passed straight in.
  EXPECT_EQ(table.TakeEntryValue(nullptr).Length(), 0);
  EXPECT_STREQ(table.TakeEntryValue(table.Find("a")).TextA(), "1");
  EXPECT_TRUE(table.RemoveEntry(table.Find("b")));
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.Oldest(), nullptr);
  EXPECT_EQ(table.Newest(), nullptr);
}

// With nothing to add, these calls return before the fatal error that the same functions raise for
// a real element.
TEST(HashTable, OwnedAndRepeatedAddsOfNothingAreHarmless) {
  Numbers table;
  EXPECT_EQ(table.AddOwned(nullptr), nullptr);
  EXPECT_EQ(table.PrependOwned(nullptr), nullptr);
  table.AddRepeated(1, 0);
  EXPECT_EQ(table.count, 0);
}

// Key 0 is touched at k = 5, so the order becomes 1, 2, 3, 4, 5, 0. Keys 10 and 11 each push the
// count to 11, and the trimming drops 1 and then 2, while 0 survives.
TEST(HashTable, LeastRecentlyUsedTrimming) {
  Numbers cache;
  for (int k = 0; k < 12; ++k) {
    // Only the first round has an effect; later rounds find buckets already there.
    cache.SizeIfNoBuckets(10);
    *cache.ValueFor(k) = k;
    if (k == 5) cache.FindAndTouch(0);
    cache.KeepFirst(10);
  }
  EXPECT_EQ(Walk(cache), (std::vector<int>{3, 4, 5, 0, 6, 7, 8, 9, 10, 11}));
}

struct FatalRow {
  const char* name;
  void (*act)(Numbers& table);
  // The line number expected in the report. AddOwned and AddRepeated share the number of Add, and
  // PrependOwned that of Prepend.
  int line;
};

// List operations that place an element without a key, or change the order as a list would, cannot
// keep the chains right, so a keyed table ends the process on them.
const FatalRow kFatalRows[] = {
    {"AddPtr", [](Numbers& t) { t.AddPtr(nullptr); }, 9355},
    {"Add", [](Numbers& t) { t.Add(1); }, 9356},
    {"AddOwned", [](Numbers& t) { t.AddOwned(new int(1)); }, 9356},
    {"AddRepeated", [](Numbers& t) { t.AddRepeated(1, 1); }, 9356},
    {"AddAll", [](Numbers& t) { t.AddAll(t); }, 9357},
    {"PrependPtr", [](Numbers& t) { t.PrependPtr(nullptr); }, 9358},
    {"Prepend", [](Numbers& t) { t.Prepend(1); }, 9359},
    {"PrependOwned", [](Numbers& t) { t.PrependOwned(new int(1)); }, 9359},
    {"PrependAll", [](Numbers& t) { t.PrependAll(t); }, 9360},
    {"RotateForward", [](Numbers& t) { t.RotateForward(1); }, 9361},
    {"RotateBackward", [](Numbers& t) { t.RotateBackward(1); }, 9362},
};

class HashTableFatal : public testing::TestWithParam<FatalRow> {};

TEST_P(HashTableFatal, EndsTheProgram) {
  if (InChildCase()) {
    Numbers table;
    // The table is sized and filled first, so the operation meets real entries and the fatal error
    // cannot be put down to an empty table.
    table.SizeFor(4);
    FillNumbers(table, 3);
    GetParam().act(table);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  EXPECT_EQ(r.fatalText, "Internal Fatal Error\r\nModule: vq_core\r\nLine: " + std::to_string(GetParam().line));
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(Rows, HashTableFatal, testing::ValuesIn(kFatalRows),
                         [](const testing::TestParamInfo<FatalRow>& info) { return info.param.name; });

}  // namespace

namespace {

struct HugeRow {
  const char* name;
  // A plain function pointer is enough, as the lambdas in the rows capture nothing.
  void (*act)(Numbers& table);
};

// Sizes beyond what a 32-bit process holds reach the allocator saturated, so they end in the
// out-of-memory report; worked out in int they wrapped around to a table without buckets.
const HugeRow kHugeRows[] = {
    {"SizeFor", [](Numbers& t) { t.SizeFor(2000000000); }},
    {"SizeForTheLargestInt", [](Numbers& t) { t.SizeFor(INT_MAX); }},
    {"Rehash", [](Numbers& t) { t.Rehash(INT_MAX); }},
    {"GrowIfCrowded", [](Numbers& t) { t.GrowIfCrowded(1.0, 1e9); }},
};

class HashTableHugeSize : public testing::TestWithParam<HugeRow> {};

// The sizes overflow int: SizeFor(2000000000) needs 2500000001 buckets, above the limit of
// 2147483647. A wrapped count would let the child return normally and miss the expected exit code.
TEST_P(HashTableHugeSize, EndsInTheOutOfMemoryReport) {
  if (InChildCase()) {
    Numbers table;
    table.SizeFor(1);
    // Five entries are needed for the GrowIfCrowded row: they exceed 1.0 per bucket in a table
    // sized for one, and 5 x 1e9 expected entries are again beyond int.
    FillNumbers(table, 5);
    GetParam().act(table);
    return;
  }
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  // Only the first 16 characters are compared, the 14 of the heading plus the line break; what
  // follows in the report is left open.
  EXPECT_EQ(r.fatalText.substr(0, 16), "Out Of Memory.\r\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, HashTableHugeSize, testing::ValuesIn(kHugeRows),
                         [](const testing::TestParamInfo<HugeRow>& info) { return info.param.name; });

}  // namespace
