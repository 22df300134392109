// String splitting: the delimiter tokenizer over a collection, and the splits at a text, an index or a last character.
#include "core/string_buffer.h"

#include <utility>

#include "core/collection.h"
#include "core/string_units.h"

using namespace string_units;

namespace {

// One walk of the tokenizer over a copy of the text: the String may be an element of
// the collection, which can copy and free its elements while it grows.
template <typename Char> class Splitter {
public:
  Splitter(const String& s, const Char* set, int flags)
      : source_(s),
        p_(Text<Char>(source_)),
        n_(Count<Char>(source_)),
        set_(set != nullptr ? set : EmptySet()),
        flags_(flags) {}

  int AddParts(Collection<String>& parts) {
    if (n_ == 0) return 0;
    int added = 0;
    for (int start = 0;;) {
      int delimiter = 0;
      const int end = FindDelimiter(start, delimiter);
      const int partEnd = Has(String::kSplitKeepDelimiter) ? end + delimiter : end;
      added += AddPart(parts, start, partEnd);
      if (delimiter == 0) return added;
      start = end + delimiter;
      if (start >= n_) return added + (Has(String::kSplitKeepEmpty) ? AddPart(parts, start, start) : 0);
    }
  }

private:
  static const Char* EmptySet() {
    static const Char kNone[1] = {0};
    return kNone;
  }

  bool Has(int flag) const { return (flags_ & flag) != 0; }

  // The index of the delimiter that ends the part starting at i, or the count; its
  // width (0 at the end of the text) goes to width.
  int FindDelimiter(int i, int& width) const {
    while (i < n_) {
      const Char c = p_[i];
      if (Has(String::kSplitBackslashEscapes) && c == '\\') {
        i = std::min(i + 2, n_);
      } else if (Has(String::kSplitQuotesProtect) && c == '"') {
        i = AfterQuotedPart(i);
      } else if (Has(String::kSplitAtLineBreaks) && IsLineBreak(c)) {
        const bool pair = i + 1 < n_ && IsLineBreak(p_[i + 1]) && p_[i + 1] != c;
        width = pair ? 2 : 1;
        return i;
      } else if (c == 0) {
        if (Has(String::kSplitAtZero)) {
          width = 1;
          return i;
        }
        ++i;
      } else if (InSet(set_, c)) {
        if (Has(String::kSplitDoubledDelimiterStays) && i + 1 < n_ && p_[i + 1] == c) {
          i += 2;
          continue;
        }
        width = 1;
        return i;
      } else {
        ++i;
      }
    }
    width = 0;
    return n_;
  }

  int AfterQuotedPart(int open) const {
    for (int i = open + 1; i < n_; ++i) {
      if (Has(String::kSplitBackslashEscapes) && p_[i] == '\\') {
        ++i;
      } else if (p_[i] == '"') {
        return i + 1;
      }
    }
    return n_;
  }

  // Gives 1 when the part was added.
  int AddPart(Collection<String>& parts, int start, int end) const {
    String part = FromUnits(p_ + start, end - start);
    if (Has(String::kSplitTrim)) TrimBlanks(part);
    if (Has(String::kSplitUnquote) && Unquote(part) && Has(String::kSplitTrim)) TrimBlanks(part);
    if (part.Length() == 0 && !Has(String::kSplitKeepEmpty)) return 0;
    parts.Add(part);
    return 1;
  }

  static void TrimBlanks(String& part) {
    if constexpr (sizeof(Char) == 1) part.TrimSpaceA();
    else part.TrimSpaceW();
  }

  static bool StripQuotes(String& part) {
    if constexpr (sizeof(Char) == 1) return part.StripEnclosingCharA('"');
    else return part.StripEnclosingCharW(L'"');
  }

  static int UndoubleQuotes(String& part) {
    if constexpr (sizeof(Char) == 1) return part.ReplaceTextA("\"\"", "\"", 0);
    else return part.ReplaceTextW(L"\"\"", L"\"", 0);
  }

  // True when the part changed: its enclosing quotes went, or (with
  // kSplitUndoubleQuotes) a doubled quote inside it became one.
  bool Unquote(String& part) const {
    const bool stripped = StripQuotes(part);
    const bool undoubled = Has(String::kSplitUndoubleQuotes) && UndoubleQuotes(part) > 0;
    return stripped || undoubled;
  }

  const String source_;
  const Char* p_;
  int n_;
  const Char* set_;
  int flags_;
};

// Both parts are made before either output changes: either may be this String.
template <typename Char> bool SplitAround(const String& s, int index, int width, String& before, String& after) {
  const int n = Count<Char>(s);
  if (index < 0 || index >= n) return false;
  String head = Units<Char>(s, {0, index});
  String tail = Units<Char>(s, {index + width, n - index - width});
  before = std::move(head);
  after = std::move(tail);
  return true;
}

}  // namespace

int String::SplitA(Collection<String>& parts, const char* set, int flags) const {
  return Splitter<char>(*this, set, flags).AddParts(parts);
}

int String::SplitW(Collection<String>& parts, const wchar_t* set, int flags) const {
  return Splitter<wchar_t>(*this, set, flags).AddParts(parts);
}

bool String::SplitAtTextA(const char* text, String& before, String& after) const {
  const int m = StrLenA(text);
  if (m == 0) return false;
  for (int i = 0; i + m <= length_; ++i) {
    if (CompareBytes(data_ + i, text, m) == 0) return SplitAround<char>(*this, i, m, before, after);
  }
  return false;
}

bool String::SplitAtIndexA(int pos, String& before, String& after) const {
  return SplitAround<char>(*this, pos, 1, before, after);
}

bool String::SplitAtIndexW(int index, String& before, String& after) const {
  return SplitAround<wchar_t>(*this, index, 1, before, after);
}

bool String::SplitAtLastCharW(wchar_t unit, String& before, String& after) const {
  return SplitAround<wchar_t>(*this, FindCharBackW(unit, kMeasureLength, 0), 1, before, after);
}
