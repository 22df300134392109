// RegistryValue: the tagged value (number, text, date and time) that registry data is read into and written from.
#pragma once
#include <cstdint>

#include "core/date_time.h"
#include "core/string_buffer.h"

// One record that remembers what kind of value it stands for and where it holds it.
// The fields are open: readers fill them by the registry type, and the date kinds
// (13 to 15) and floating storage have no setter of their own.
class RegistryValue {
public:
  // What the value stands for.
  static constexpr int32_t kKindNone = 0;
  static constexpr int32_t kKindInt32 = 6;
  static constexpr int32_t kKindUInt32 = 7;
  static constexpr int32_t kKindInt64 = 8;
  static constexpr int32_t kKindUInt64 = 9;
  static constexpr int32_t kKindTextA = 12;
  static constexpr int32_t kKindDate = 13;
  static constexpr int32_t kKindDateTime = 14;
  static constexpr int32_t kKindTime = 15;
  static constexpr int32_t kKindTextW = 18;
  // Where it is held.
  static constexpr int32_t kStorageNone = 0;
  static constexpr int32_t kStorageInteger = 1;
  static constexpr int32_t kStorageReal = 2;
  static constexpr int32_t kStorageText = 3;
  static constexpr int32_t kStorageWhen = 4;

  int32_t kind = kKindNone;
  int32_t storage = kStorageNone;
  int64_t integer = 0;
  double real = 0.0;
  // 8-bit for kind 12, UTF-16 for kind 18; the scratch text of the other kinds.
  String text;
  DateTime when;

  // Each setter sets kind and storage together.
  void SetInt32(int32_t value);
  void SetUInt32(uint32_t value);
  void SetInt64(uint32_t low, uint32_t high);
  void SetTextA(const void* bytes, int count);
  // The emptied text, kind 12, for filling it directly.
  String& ClearTextA();
  void SetWideString(const wchar_t* text);
  // count in units; kMeasureLength reads up to the NUL.
  void SetTextW(const wchar_t* units, int count);
  String& ClearTextW();

  // 8-bit / UTF-16 text of the value: decimal numbers (unsigned for kind 9), floating
  // numbers with up to 6 decimals, texts converted through the ANSI code page ('?' for
  // what it lacks), dates as "m/d/yy", times as "HH:ii:ss"; empty for anything else.
  void FormatA(String& out) const;
  void FormatW(String& out) const;
  // The text itself for its own width, else the formatted text.
  void ToTextA(String& out) const;
  void ToTextW(String& out) const;
  // The text String; for other storage the 8-bit formatted text is first written into it.
  String& TextStorage();
  // True for a zero number, an empty text, an invalid date part of the date kinds, and
  // for a value that holds nothing.
  bool IsEmptyOrZero() const;

private:
  void SetTextKind(int32_t textKind);
  template <typename Unit> void Format(String& out) const;
};
