// EmailAddress: an address line taken apart into its names, address, comment and mailto parameters.
#pragma once
#include "core/hash_table.h"
#include "core/string_buffer.h"

class EmailAddress {
public:
  String displayName;
  String firstName;
  String lastName;
  String address;
  String localPart;
  String domain;
  String comment;
  // Lower-cased name to decoded value; buckets only once a line had parameters.
  HashTable<String, String> parameters;

  // One line of the forms "Name <local@domain> (comment)", "local@domain?subject=...",
  // "mailto:..." and their mixtures. Clears everything first; true when an address was
  // found and its local part and domain are valid, and only then are those two set.
  bool Parse(const String& text);
  void Clear();
};

// The text parses and its address is the whole text, byte for byte.
bool IsValidEmailAddress(const String& text);
