// Operations over collections of String: element equality and the duplicate remover.
#pragma once
#include "core/collection.h"
#include "core/string_buffer.h"

// The equality of String elements and keys: same length and bytes.
bool SameBytes(const String& a, const String& b);

// Removes every element that equals an earlier one, keeping the first of each group;
// gives how many were removed.
int RemoveDuplicateStrings(Collection<String>& strings);
