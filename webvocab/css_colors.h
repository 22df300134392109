// The CSS colour names and their lookup.
#pragma once
#include "core/collection.h"
#include "core/color.h"

struct CssColorName {
  const char* name;
  Color value;
};

VQ_ELEMENT_TYPE_NAME(Color, "struct Color")

// 17 basic names, then the 148 of the full list in alphabetical order, which repeat them.
constexpr int kCssColorNameRows = 165;
// The longest name (lightgoldenrodyellow).
constexpr int kCssColorNameMaxLength = 20;

// The rows, then one whose name is null.
extern const CssColorName CssColorNameTable[kCssColorNameRows + 1];

// The name of length bytes without regard to ASCII case; a name longer than any
// colour name is not found. out (when given) is untouched on failure.
bool FindCssColorName(const char* name, int length, Color* out);
