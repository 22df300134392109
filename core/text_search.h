// The search flag word, wildcard patterns and the replace request shared by every text search and replace.
#pragma once
#include <cstdint>

#include "core/ptr_vector.h"
#include "core/string_buffer.h"

// One word of option bits for every search and replace of String text.
constexpr uint32_t kSearchNoCase = 0x1;
constexpr uint32_t kSearchWholeWord = 0x2;
// '?' in the pattern matches any one character.
constexpr uint32_t kSearchQuestionMark = 0x4;
// Replace engines only: the first match only, the result is its position.
constexpr uint32_t kSearchFirstOnly = 0x8;
constexpr uint32_t kSearchSkipQuoted = 0x10;
constexpr uint32_t kSearchBackward = 0x20;
// Both line anchors at once.
constexpr uint32_t kSearchWholeLine = 0x800;
// The result is the end of the match instead of its start.
constexpr uint32_t kSearchGiveEnd = 0x2000;
// The pattern is a set: a match is one character of the text that is in it.
constexpr uint32_t kSearchCharSet = 0x4000;
// '*' in the pattern matches any run of characters; "**" stands for one '*'.
constexpr uint32_t kSearchStar = 0x80000;
// With kSearchWholeWord, 8-bit only: bytes 128 to 255 are word characters.
constexpr uint32_t kSearchHighIsLetter = 0x100000;
// With kSearchStar: what a '*' matches may hold CR or LF.
constexpr uint32_t kSearchStarCrossesLines = 0x200000;
// Only spaces and tabs between the line start (or the search start) and the match.
constexpr uint32_t kSearchLineStart = 0x400000;
// Only spaces and tabs between the match and its line end (or the text end).
constexpr uint32_t kSearchLineEnd = 0x800000;

// One '*'-free piece of a wildcard pattern and, after a match, where it was found
// (a byte position, or a unit index for UTF-16 patterns).
struct WildcardA_Portion {
  String text;
  int32_t found = 0;
};
VQ_ELEMENT_TYPE_NAME(WildcardA_Portion, "struct WildcardA_Portion")

// The portions of one pattern in pattern order; after a match, where each was found.
class WildcardA_Occurrence : public PtrVector<WildcardA_Portion> {
public:
  // Replaces the portions by those of the pattern: cut at every '*' that is not part
  // of a "**" pair, each "**" then made one '*'. n may measure.
  void ParsePatternA(const char* pattern, int n);
  void ParsePatternW(const wchar_t* pattern, int n);
  // The found position of the first portion; 0 without portions.
  int Start();
  // The found position of the last portion plus its length in characters; 0 without portions.
  int End();
  int Length() { return End() - Start(); }
  // Characters of portion k's text (bytes, or units after ParsePatternW).
  int PortionLength(int k);
  // 1 for 8-bit patterns, 2 for UTF-16.
  int UnitSize() const { return unitSize_; }

private:
  int unitSize_ = 1;
};
VQ_ELEMENT_TYPE_NAME(WildcardA_Occurrence, "class WildcardA_Occurrence")

struct SearchOccurrence {
  int32_t first = -1;
  int32_t second = -1;
  int32_t third = -1;
};
VQ_ELEMENT_TYPE_NAME(SearchOccurrence, "struct SearchOccurrence")

struct ReplaceRequest;
// Called for each match about to be replaced; true refuses this match. The positions of
// the matches still to come rest on the text, so the callback must not change it.
using ReplaceConfirm = bool (*)(String& text, ReplaceRequest& request, int position, int length);

// One replace call: built by the public replace operations, or by a caller that needs
// confirmation, and handed to String::ReplaceTextA / String::ReplaceTextW.
struct ReplaceRequest {
  uint32_t flags = 0;
  int32_t start = 0;
  // Matches found and left alone before the first replacement.
  int32_t skip = 0;
  // Most matches handled (replaced or refused).
  int32_t maxCount = 0x7fffffff;
  ReplaceConfirm confirm = nullptr;
  String search;
  String replacement;
  // The replacement built for the current match ('?' filled in).
  String work;
  bool refuseAll = false;
  // The match last handled (its position in the result text where the text was rebuilt).
  int32_t lastPosition = -1;
  // Kept with the request for its callers; no engine fills it.
  PtrVector<SearchOccurrence> matches;
};

// The pattern search over any buffer: the position of the first match (or its end with
// kSearchGiveEnd), -1 when none. textLength -1 measures a NUL-terminated text; n may
// measure. occurrence, when given, receives the matched portions of a wildcard search.
int FindInTextA(const char* text, int textLength, const char* pattern, int n, int start, uint32_t flags,
                WildcardA_Occurrence* occurrence = nullptr);
int FindInTextW(const wchar_t* text, int textLength, const wchar_t* pattern, int n, int start, uint32_t flags,
                WildcardA_Occurrence* occurrence = nullptr);

// The '*' search: the found position of the first portion, -1 when none, always for
// kSearchBackward. The pattern is parsed into occurrence (or a temporary one).
int WildcardFindA(const char* text, int textLength, const char* pattern, int n, int start, uint32_t flags,
                  WildcardA_Occurrence* occurrence);
int WildcardFindW(const wchar_t* text, int textLength, const wchar_t* pattern, int n, int start, uint32_t flags,
                  WildcardA_Occurrence* occurrence);

// destination = n characters of replacement, each '?' taking the matched character at
// the place of the pattern's next '?' (a zero character gives '?'); a '?' beyond the
// pattern's last stays. The pattern and the matched text hold patternLength characters.
void MergeQuestionMarksA(String& destination, const char* replacement, const char* pattern, const char* matched,
                         int n, int patternLength);
void MergeQuestionMarksW(String& destination, const wchar_t* replacement, const wchar_t* pattern,
                         const wchar_t* matched, int n, int patternLength);
