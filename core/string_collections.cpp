// Operations over collections of String: element equality and the duplicate remover.
#include "core/string_collections.h"

#include "core/array.h"
#include "core/cstring.h"

bool SameBytes(const String& a, const String& b) {
  return a.Length() == b.Length() && CompareBytes(a.Data(), b.Data(), a.Length()) == 0;
}

// Marks first and removes afterwards, so the forward walks do not run over a changing collection.
// For a, b, a, a the first a marks positions 2 and 3, and the result is 2.
int RemoveDuplicateStrings(Collection<String>& strings) {
  Array<bool> marks;
  marks.SetCount(strings.count);
  Iterator outer;
  int i = 0;
  for (String* element = strings.Begin(outer); element != nullptr; element = strings.Next(outer), ++i) {
    // The first of its group has already marked every equal of this element.
    if (marks.At(i)) continue;
    Iterator inner = outer;
    int j = i + 1;
    for (String* later = strings.Next(inner); later != nullptr; later = strings.Next(inner), ++j) {
      if (SameBytes(*element, *later)) marks.At(j) = true;
    }
  }
  int removed = 0;
  Enumerator<String> backward = strings.EnumerateBackward();
  // Going down, a removal leaves the lower positions in step with their marks.
  for (int k = strings.count - 1; backward.MovePrev(); --k) {
    if (marks.At(k) && backward.RemoveCurrent()) ++removed;
  }
  return removed;
}
