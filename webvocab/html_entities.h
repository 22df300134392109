// The HTML named character references and the look-alike characters, with their process-wide maps.
#pragma once
#include <cstdint>

#include "core/hash_table.h"
#include "core/string_buffer.h"

struct HTML_EncodedChar {
  // Without '&' and ';'; case matters.
  const char* name;
  // Windows-1252 code, 0 when that code page does not hold the character.
  uint32_t code;
  uint32_t codePoint;
};

struct HtmlLookAlike {
  uint32_t codePoint;
  unsigned char ascii;
};

VQ_ELEMENT_TYPE_NAME(const HTML_EncodedChar*, "struct HTML_EncodedChar const *")
VQ_ELEMENT_TYPE_NAME(const char*, "char const *")
VQ_ELEMENT_TYPE_NAME(unsigned char, "unsigned char")

constexpr int kHtmlEntityCount = 252;
constexpr int kHtmlLookAlikeCount = 116;

// The rows, then one whose name is null.
extern const HTML_EncodedChar HtmlEntityTable[kHtmlEntityCount + 1];
// Grouped by ASCII byte, in ascending order.
extern const HtmlLookAlike HtmlLookAlikeTable[kHtmlLookAlikeCount];

// Built before the program's entry point, read-only afterwards.
HashTable<const HTML_EncodedChar*, String>& EntityNameTable();
HashTable<const char*, int>& EntityByAnsiCodeTable();
HashTable<const char*, int>& EntityByUnicodeTable();
HashTable<unsigned char, unsigned int>& UnicodeToAsciiTable();
