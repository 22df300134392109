// PathWalker: a navigator over path components separated by one character, the base of RegistryKey.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

class RegistryValue;

class PathWalker {
public:
  PathWalker() = default;
  PathWalker(const PathWalker&) = delete;
  PathWalker& operator=(const PathWalker&) = delete;
  virtual ~PathWalker() = default;

  // Reads or (in write mode) writes the named value; the base exchanges nothing.
  virtual bool Exchange(const char* name, RegistryValue& value);
  // Null: false. Empty: GoToRoot. A leading separator goes to the root first; then each
  // component followed by a separator is opened in turn (false at the first failure);
  // text after the last separator is not opened.
  virtual bool Walk(const char* path);
  virtual bool GoToRoot();
  virtual void GoUp();
  virtual int Reserved4();
  // Gives the open result (0 failed).
  virtual int OpenChild(const char* name);
  virtual void Reserved6();

  String text;  // not used by the registry
  uint8_t writeMode = 0;
  char separator = '\\';
};
