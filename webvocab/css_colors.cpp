// The colour-name map, built from the rows on first use; a later row replaces an earlier one of its name.
#include "webvocab/css_colors.h"

#include "core/char_classes.h"
#include "core/hash_table.h"

namespace {

struct ColorNameMap : HashTable<Color, String> {
  ColorNameMap() {
    SetBuckets(208);
    for (const CssColorName* row = CssColorNameTable; row->name; ++row) Set(String(row->name), row->value);
  }
};

ColorNameMap& ColorNames() {
  static ColorNameMap map;
  return map;
}

}  // namespace

bool FindCssColorName(const char* name, int length, Color* out) {
  if (name == nullptr || length <= 0 || length > kCssColorNameMaxLength) return false;
  char lower[kCssColorNameMaxLength];
  for (int i = 0; i < length; ++i) lower[i] = static_cast<char>(ToLowerAscii(static_cast<unsigned char>(name[i])));
  Color* found = ColorNames().FindValue(String(lower, length));
  if (found == nullptr) return false;
  if (out) *out = *found;
  return true;
}
