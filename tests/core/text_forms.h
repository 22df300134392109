// Test helpers: one ASCII row text as the 8-bit or the UTF-16 form of a String and back.
#pragma once
#include <string>
#include <type_traits>

#include "core/string_buffer.h"

template <class Char> using Text = std::basic_string<Char>;

// Each byte of the ASCII (or Latin-1) text as one unit of the wanted form.
template <class Char> Text<Char> In(const std::string& ascii) {
  Text<Char> out;
  for (char c : ascii) out.push_back(static_cast<Char>(static_cast<unsigned char>(c)));
  return out;
}

template <class Char> String MakeString(const std::string& ascii) {
  const Text<Char> text = In<Char>(ascii);
  return String(text.data(), static_cast<int>(text.size() * sizeof(Char)));
}

// The String's characters in the form's units, each back as one byte.
template <class Char> std::string Out(const String& s) {
  const Char* p = reinterpret_cast<const Char*>(s.TextA());
  std::string out;
  for (int i = 0; i < s.Length() / static_cast<int>(sizeof(Char)); ++i) out.push_back(static_cast<char>(p[i]));
  return out;
}

template <class Char> const char* FormName() { return std::is_same_v<Char, char> ? "A" : "W"; }
