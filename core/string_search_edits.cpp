// String edits that find their place with the pattern search: removal, cutting, line-break normalising.
#include "core/text_search.h"

#include "core/search_units.h"
#include "core/string_queue.h"

namespace {

constexpr wchar_t kCr = '\r';
constexpr wchar_t kLf = '\n';

// Each lone CR or LF becomes CR LF, rebuilt once from queued chunks; an LF CR pair
// becomes CR LF in place. Gives the number of breaks changed.
template <class Char> int NormalizeLineBreaks(String& s) {
  constexpr int kUnit = static_cast<int>(sizeof(Char));
  Char* text = reinterpret_cast<Char*>(s.Data());
  const int n = s.Length() / kUnit;
  StringQueue pieces;
  int changed = 0;
  int from = 0;  // start of the stretch not yet queued
  for (int i = 0; i < n; ++i) {
    if (!IsLineBreak(text[i])) continue;
    const bool paired = i + 1 < n && IsLineBreak(text[i + 1]) && text[i + 1] != text[i];
    if (paired) {
      if (text[i] == kLf) {
        text[i] = kCr;
        text[i + 1] = kLf;
        ++changed;
      }
      ++i;
      continue;
    }
    // The stretch before this lone break and CR LF in its place, as one chunk.
    String* chunk = pieces.NewChunk();
    Char* out = reinterpret_cast<Char*>(chunk->SetLengthExact((i - from + 2) * kUnit));
    CopyBytes(out, text + from, (i - from) * kUnit);
    out[i - from] = kCr;
    out[i - from + 1] = kLf;
    from = i + 1;
    ++changed;
  }
  if (pieces.ChunkCount() == 0) return changed;
  pieces.AppendBytes(text + from, s.Length() - from * kUnit);
  pieces.TakeAll(s);
  return changed;
}

}  // namespace

int String::RemoveTextW(const wchar_t* text, int max, bool exact) {
  const int n = StrLenW(text);
  const uint32_t flags = exact ? 0 : kSearchNoCase;
  int removed = 0;
  for (int p = 0; n > 0 && removed < max && (p = FindW(text, p, flags, n)) >= 0; ++removed) DeleteW(p, n);
  return removed;
}

String String::CutFromTextA(const char* text, uint32_t flags) {
  String cut;
  const int p = FindA(text, 0, flags);
  if (p < 0 || p >= length_) return cut;
  cut.SetBytesExact(data_ + p, length_ - p);
  SetLength(p);
  return cut;
}

int String::NormalizeLineBreaksA() { return NormalizeLineBreaks<char>(*this); }

int String::NormalizeLineBreaksW() { return NormalizeLineBreaks<wchar_t>(*this); }
