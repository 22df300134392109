// Character classes and case mapping of 8-bit characters and UTF-16 units.
#include "core/char_classes.h"

#include "core/platform.h"

#include <iterator>

#include "core/cstring.h"
#include "core/entry_points.h"

namespace {

using CharTestFunction = BOOL(WINAPI*)(WCHAR);
using CharMapFunction = LPWSTR(WINAPI*)(LPWSTR);

// Plain pointer slots: bound once on the start-up thread, read by every thread after.
// They and the table are constant-initialised, so binding from another file's static
// initialiser finds them ready.
constinit void* isCharLowerSlot = nullptr;
constinit void* isCharUpperSlot = nullptr;
constinit void* isCharAlphaSlot = nullptr;
constinit void* charLowerSlot = nullptr;
constinit void* charUpperSlot = nullptr;

constinit const EntryPoint kUser32CharFunctions[] = {
    {"IsCharLowerW", &isCharLowerSlot, true},
    {"IsCharUpperW", &isCharUpperSlot, true},
    {"IsCharAlphaW", &isCharAlphaSlot, true},
    {"CharLowerW", &charLowerSlot, true},
    {"CharUpperW", &charUpperSlot, true},
};

bool IsUnit(int unit) { return unit >= 0 && unit < 0x10000; }

bool InRange(int c, int first, int last) { return c >= first && c <= last; }

bool TestUnit(void* slot, int unit) {
  return IsUnit(unit) && reinterpret_cast<CharTestFunction>(slot)(static_cast<WCHAR>(unit));
}

// CharLowerW and CharUpperW take an argument whose high word is zero as one character
// in the low word and give the mapped character back the same way.
int MapOneUnit(void* slot, int unit) {
  CharMapFunction map = reinterpret_cast<CharMapFunction>(slot);
  LPWSTR result = map(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(unit)));
  return static_cast<int>(reinterpret_cast<ULONG_PTR>(result) & 0xFFFF);
}

bool IsLatin1Lower(int unit) {
  return InRange(unit, 'a', 'z') || (InRange(unit, 0xE0, 0xFF) && unit != 0xF7);
}

bool IsLatin1Upper(int unit) {
  return InRange(unit, 'A', 'Z') || (InRange(unit, 0xC0, 0xDE) && unit != 0xD7) || unit == 0x178;
}

int Latin1ToLower(int unit) {
  if (InRange(unit, 'A', 'Z') || (InRange(unit, 0xC0, 0xDE) && unit != 0xD7)) return unit + 0x20;
  if (unit == 0x178) return 0xFF;
  return unit;
}

int Latin1ToUpper(int unit) {
  if (InRange(unit, 'a', 'z') || (InRange(unit, 0xE0, 0xFE) && unit != 0xF7)) return unit - 0x20;
  if (unit == 0xFF) return 0x178;
  return unit;
}

// Maps in place each of the n characters for which `applies` holds; gives how many.
template <typename Char, typename Applies, typename Map>
int MapInPlace(Char* buffer, int n, Applies applies, Map map) {
  if (buffer == nullptr) return 0;
  n = MeasuredLength(buffer, n);
  int mapped = 0;
  for (int i = 0; i < n; ++i) {
    if (!applies(buffer[i])) continue;
    buffer[i] = static_cast<Char>(map(buffer[i]));
    ++mapped;
  }
  return mapped;
}

}  // namespace

bool IsDigit(int c) { return InRange(c, '0', '9'); }

bool IsHexDigit(int c) { return IsDigit(c) || InRange(c, 'A', 'F') || InRange(c, 'a', 'f'); }

bool IsAsciiLetter(int c) { return InRange(c, 'A', 'Z') || InRange(c, 'a', 'z'); }

bool IsAsciiAlnum(int c) { return IsAsciiLetter(c) || IsDigit(c); }

bool IsIdentChar(int c) { return c == '_' || IsAsciiAlnum(c); }

bool IsWordCharA(int c, bool highIsLetter) {
  if (c < 0 || InRange(c, 128, 255)) return highIsLetter;
  return IsIdentChar(c);
}

bool IsWordCharW(int unit) { return unit == '_' || IsDigit(unit) || IsAlphaW(unit); }

bool IsAlphaW(int unit) {
  if (isCharAlphaSlot == nullptr) return IsAsciiLetter(unit);
  return TestUnit(isCharAlphaSlot, unit);
}

bool IsLowerW(int unit) {
  if (isCharLowerSlot == nullptr) return IsLatin1Lower(unit);
  return TestUnit(isCharLowerSlot, unit);
}

bool IsUpperW(int unit) {
  if (isCharUpperSlot == nullptr) return IsLatin1Upper(unit);
  return TestUnit(isCharUpperSlot, unit);
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || IsLineBreak(c); }

bool IsLineBreak(int c) { return c == '\r' || c == '\n'; }

bool IsCombiningMark(int unit) {
  return InRange(unit, 0x300, 0x36F) || InRange(unit, 0x1AB0, 0x1AFF) ||
         InRange(unit, 0x1DC0, 0x1DFF) || InRange(unit, 0x20D0, 0x20FF) ||
         InRange(unit, 0xFE20, 0xFE2F);
}

int ToLowerAscii(int c) { return InRange(c, 'A', 'Z') ? c + 0x20 : c; }

int ToUpperAscii(int c) { return InRange(c, 'a', 'z') ? c - 0x20 : c; }

int ToLowerW(int unit) {
  if (charLowerSlot == nullptr) return Latin1ToLower(unit);
  // Any other value would reach CharLowerW as a pointer to a string.
  return IsUnit(unit) ? MapOneUnit(charLowerSlot, unit) : unit;
}

int ToUpperW(int unit) {
  if (charUpperSlot == nullptr) return Latin1ToUpper(unit);
  return IsUnit(unit) ? MapOneUnit(charUpperSlot, unit) : unit;
}

int LowerAsciiA(char* buffer, int n) {
  return MapInPlace(buffer, n, [](int c) { return InRange(c, 'A', 'Z'); }, ToLowerAscii);
}

int UpperAsciiA(char* buffer, int n) {
  return MapInPlace(buffer, n, [](int c) { return InRange(c, 'a', 'z'); }, ToUpperAscii);
}

int LowerW(wchar_t* buffer, int n) { return MapInPlace(buffer, n, IsUpperW, ToLowerW); }

int UpperW(wchar_t* buffer, int n) { return MapInPlace(buffer, n, IsLowerW, ToUpperW); }

// Only a user32 that the program has loaded already: a program without windows
// keeps the Latin-1 rules rather than pay for user32's start-up at its own.
void BindUser32CharFunctions() {
  BindEntryPoints(GetModuleHandleW(L"user32.dll"), kUser32CharFunctions,
                  static_cast<int>(std::size(kUser32CharFunctions)));
}

void UnbindUser32CharFunctions() {
  for (const EntryPoint& row : kUser32CharFunctions) *row.slot = nullptr;
}
