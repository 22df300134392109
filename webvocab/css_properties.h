// The CSS property table: names, kind flags and validator ids, with the lookup by name.
#pragma once
#include <cstdint>

#include "core/streng.h"
#include "webvocab/css_property_ids.h"

using CssValidator = bool (*)(Streng& value);

struct CssPropertyInfo {
  // Lower case, vendor prefix included.
  const char* name;
  int32_t flags;
  // An index into kCssValidators; 0 is none.
  uint16_t validator;
};

// Alphabetical but for four pairs, the vendor rows last; then an all-zero row.
extern const CssPropertyInfo CssPropertyTable[kCssPropertyCount + 1];
extern const CssValidator kCssValidators[kCssValidatorCount];
// Null-ended keyword lists of the keyword-only validators.
extern const char* const* const kCssKeywordLists[kCssKeywordListCount];

// Through a map built on first use; null when the name is not a property.
const CssPropertyInfo* FindCssProperty(const char* name);
// Null for a row without a validator.
CssValidator ValidatorOf(const CssPropertyInfo& row);
// The value of length bytes placed in a stream and validated; an unknown property or a
// row without a validator refuses every value.
bool IsValidCssValue(const char* property, const char* value, int32_t length);
