// RegistryValue: setters, formatting and the empty test of the tagged registry value.
#include "system/registry_value.h"

#include <type_traits>

#include "core/code_pages.h"

// Keeps a registry value as a kind, which says what it stands for, and a storage, which says which
// field holds it. The setters write both along with the data; formatting and the empty test choose
// their branch by storage first, then by kind where it matters. Code that changes one of the two
// alone can make Format take another branch or return an empty text. FormatA, FormatW, ToTextA and
// ToTextW all end in Format, which is one template for both text widths.
void RegistryValue::SetInt32(int32_t value) {
  kind = kKindInt32;
  storage = kStorageInteger;
  integer = value;
}

void RegistryValue::SetUInt32(uint32_t value) {
  kind = kKindUInt32;
  storage = kStorageInteger;
  // Zero-extended, so 0xFFFFFFFF is held as 4294967295 and prints that way through the signed
  // formatter.
  integer = value;
}

void RegistryValue::SetInt64(uint32_t low, uint32_t high) {
  kind = kKindInt64;
  storage = kStorageInteger;
  // Widening high before the shift keeps its bits: high = 1 and low = 2 give 4294967298.
  integer = static_cast<int64_t>((uint64_t{high} << 32) | low);
}

void RegistryValue::SetTextKind(int32_t textKind) {
  kind = textKind;
  storage = kStorageText;
}

void RegistryValue::SetTextA(const void* bytes, int count) {
  SetTextKind(kKindTextA);
  text.AssignBytes(bytes, count);
}

String& RegistryValue::ClearTextA() {
  SetTextKind(kKindTextA);
  text.SetEmpty();
  return text;
}

void RegistryValue::SetWideString(const wchar_t* units) { SetTextW(units, kMeasureLength); }

void RegistryValue::SetTextW(const wchar_t* units, int count) {
  SetTextKind(kKindTextW);
  text.AssignW(units, count);
}

String& RegistryValue::ClearTextW() {
  SetTextKind(kKindTextW);
  text.SetEmpty();
  return text;
}

namespace {

// The date kinds' text in 8-bit form; the UTF-16 form widens it.
void FormatWhenA(const DateTime& when, int32_t kind, String& out) {
  bool dateValid = !when.IsDateInvalid();
  bool timeValid = !when.time.IsInvalid();
  // Emptied first, so an invalid date or time gives an empty text.
  out.SetEmpty();
  if (kind == RegistryValue::kKindDate) {
    if (dateValid) when.FormatA(out, "m/d/yy");
  } else if (kind == RegistryValue::kKindDateTime) {
    if (dateValid && timeValid) when.FormatA(out, "m/d/yy HH:ii:ss");
    else if (dateValid) when.FormatA(out, "m/d/yy");
    else if (timeValid) when.FormatA(out, "HH:ii:ss");
  } else if (kind == RegistryValue::kKindTime) {
    if (timeValid) when.FormatA(out, "HH:ii:ss");
  }
}

}  // namespace

template <typename Unit> void RegistryValue::Format(String& out) const {
  constexpr bool kWide = std::is_same_v<Unit, wchar_t>;
  if (storage == kStorageInteger) {
    if constexpr (kWide) out = kind == kKindUInt64 ? String::FromUInt64W(integer) : String::FromInt64W(integer);
    else out = kind == kKindUInt64 ? String::FromUInt64A(integer) : String::FromInt64A(integer);
  } else if (storage == kStorageReal) {
    out = kWide ? String::FromDoubleW(real, -6) : String::FromDoubleA(real, -6);
  } else if (storage == kStorageText && kind == (kWide ? kKindTextW : kKindTextA)) {
    // The widths match, so the text needs no trip through the code page, which could lose
    // characters.
    out = text;
  } else if (storage == kStorageText && kind == kKindTextW) {
    Utf16StringToMultiByte(text, out, kAnsiCodePage, "?", 0);
  } else if (storage == kStorageText && kind == kKindTextA) {
    MultiByteStringToUtf16(text, out, kAnsiCodePage);
  } else if (storage == kStorageWhen) {
    FormatWhenA(when, kind, out);
    if constexpr (kWide) out.SetWidenedA(out);
  } else {
    out.Free();
  }
}

void RegistryValue::FormatA(String& out) const { Format<char>(out); }
void RegistryValue::FormatW(String& out) const { Format<wchar_t>(out); }

void RegistryValue::ToTextA(String& out) const { FormatA(out); }
void RegistryValue::ToTextW(String& out) const { FormatW(out); }

String& RegistryValue::TextStorage() {
  // Kind and storage stay as they are, so a number remains the value and text is a scratch copy
  // that later calls format afresh. A UTF-16 text is returned as UTF-16, so check kind before
  // reading it.
  if (storage != kStorageText) {
    String formatted;
    FormatA(formatted);
    text.Take(formatted);
  }
  return text;
}

bool RegistryValue::IsEmptyOrZero() const {
  switch (storage) {
    case kStorageInteger: return integer == 0;
    case kStorageReal: return real == 0.0;
    case kStorageText: return text.Length() == 0;
    case kStorageWhen:
      if (kind == kKindDate) return when.IsDateInvalid();
      if (kind == kKindDateTime) return when.IsInvalid();
      if (kind == kKindTime) return when.time.IsInvalid();
      // Another kind has no date or time to test and counts as empty.
      return true;
    default: return true;
  }
}
