// The four HTML maps, each built by its own static initialiser in this order.
#include "webvocab/html_entities.h"

#include "core/init_order.h"

namespace {

// Builds four hash maps from two constant tables during static initialisation and hands them out
// by reference. HashTable takes its value type first and its key type second. The three entity
// maps read HtmlEntityTable up to its null name and store pointers into its data, so the table
// must outlive them.
struct EntityNameMap : HashTable<const HTML_EncodedChar*, String> {
  EntityNameMap() {
    SizeFor(kHtmlEntityCount + 1);
    for (const HTML_EncodedChar* row = HtmlEntityTable; row->name; ++row) Set(String(row->name), row);
  }
};

struct EntityByAnsiCodeMap : HashTable<const char*, int> {
  EntityByAnsiCodeMap() {
    SetBuckets(317);
    for (const HTML_EncodedChar* row = HtmlEntityTable; row->name; ++row) {
      // Rows with code 0 have no key of their own here; the map by code point still takes them.
      if (row->code != 0) Set(static_cast<int>(row->code), row->name);
    }
  }
};

struct EntityByUnicodeMap : HashTable<const char*, int> {
  EntityByUnicodeMap() {
    SetBuckets(317);
    for (const HTML_EncodedChar* row = HtmlEntityTable; row->name; ++row) Set(static_cast<int>(row->codePoint), row->name);
  }
};

struct UnicodeToAsciiMap : HashTable<unsigned char, unsigned int> {
  UnicodeToAsciiMap() {
    SetBuckets(151);
    // This table has no closing null row, so the array bound ends the loop.
    for (const HtmlLookAlike& row : HtmlLookAlikeTable) Set(row.codePoint, row.ascii);
  }
};

// Objects with an init_priority are constructed before those without one, so ordinary static
// constructors can already use the maps.
__attribute__((init_priority(VQ_INIT_WEBVOCAB))) EntityNameMap entity_names;
__attribute__((init_priority(VQ_INIT_WEBVOCAB))) EntityByAnsiCodeMap entities_by_ansi_code;
__attribute__((init_priority(VQ_INIT_WEBVOCAB))) EntityByUnicodeMap entities_by_unicode;
__attribute__((init_priority(VQ_INIT_WEBVOCAB))) UnicodeToAsciiMap unicode_to_ascii;

}  // namespace

HashTable<const HTML_EncodedChar*, String>& EntityNameTable() { return entity_names; }
HashTable<const char*, int>& EntityByAnsiCodeTable() { return entities_by_ansi_code; }
HashTable<const char*, int>& EntityByUnicodeTable() { return entities_by_unicode; }
HashTable<unsigned char, unsigned int>& UnicodeToAsciiTable() { return unicode_to_ascii; }
