// Charset lookup by name, without regard to ASCII letter case.
#include "net/charsets.h"

#include "core/hash_table.h"

VQ_ELEMENT_TYPE_NAME(const CharsetData*, "struct CharsetData const *")

namespace {

String UpperName(const String& name) {
  String upper(name);
  upper.MakeUpperA();
  return upper;
}

// Keyed by the upper-cased names, which are all distinct. Built by its first user.
struct CharsetIndex {
  HashTable<const CharsetData*, String> byName;

  CharsetIndex() {
    byName.SetBuckets(453);
    for (const CharsetData& row : kCharsetTable) byName.Set(UpperName(row.name), &row);
  }
};

CharsetIndex& Index() {
  static CharsetIndex index;
  return index;
}

}  // namespace

const CharsetData* FindCharset(const String& name) {
  const CharsetData** row = Index().byName.FindValue(UpperName(name));
  return row != nullptr ? *row : nullptr;
}

int CodePageFromCharset(const String& name) {
  const CharsetData* row = FindCharset(name);
  return row != nullptr ? row->codePage : -1;
}

const CharsetData* CharsetRow(int index) {
  return index >= 0 && index < kCharsetCount ? &kCharsetTable[index] : nullptr;
}
