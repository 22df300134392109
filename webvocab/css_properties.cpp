// The property map and the validation of one property value.
#include "webvocab/css_properties.h"

#include "core/hash_table.h"
#include "core/string_buffer.h"
#include "webvocab/css_reading.h"

VQ_ELEMENT_TYPE_NAME(const CssPropertyInfo*, "struct CssPropertyInfo const *")

namespace {

struct PropertyMap : HashTable<const CssPropertyInfo*, String> {
  PropertyMap() {
    SizeFor(kCssPropertyCount);
    // The walk ends at the row whose name is null, so the all-zero last row of the table must
    // stay. The map stores pointers to the rows and copies none of them.
    for (const CssPropertyInfo* row = CssPropertyTable; row->name; ++row) Set(String(row->name), row);
  }
};

PropertyMap& Properties() {
  // Built on the first call; the language guarantees one construction even when threads arrive
  // together.
  static PropertyMap map;
  return map;
}

}  // namespace

const CssPropertyInfo* FindCssProperty(const char* name) {
  if (name == nullptr) return nullptr;
  const CssPropertyInfo** row = Properties().FindValue(String(name));
  return row ? *row : nullptr;
}

CssValidator ValidatorOf(const CssPropertyInfo& row) {
  // An id past the table gives null instead of a read out of bounds. Id 0 is inside the range, so
  // slot 0 has to hold null.
  return row.validator < kCssValidatorCount ? kCssValidators[row.validator] : nullptr;
}

bool IsValidCssValue(const char* property, const char* value, int32_t length) {
  const CssPropertyInfo* row = FindCssProperty(property);
  CssValidator validator = row ? ValidatorOf(*row) : nullptr;
  if (validator == nullptr) return false;
  Streng stream;
  css::Load(stream, value, length);
  return validator(stream);
}
