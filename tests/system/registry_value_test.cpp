// Tests of RegistryValue: each setter's kind and storage, formatting in both widths, and the empty test.
#include "system/registry_value.h"

#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

// Drives RegistryValue through tables: a row's captureless lambda puts a fresh value into one
// state, and the loop compares what the value reports with the row's columns. SetWhen builds the
// date and time states that both tables use. The first table checks kind, storage, text and
// emptiness, the second the numeric and boolean conversions. Between them, two tests cover
// TextStorage and the crossing between narrow and wide text.
struct ValueRow {
  void (*set)(RegistryValue&);
  int32_t kind;
  int32_t storage;
  const char* formatted;  // FormatA; FormatW gives the same ASCII text
  bool emptyOrZero;
};

// Writes the fields directly, so kind and storage can be paired in ways no setter gives, such as
// an integer kind with date storage. A part that isn't asked for keeps its default, which the
// tables count as absent.
void SetWhen(RegistryValue& v, int32_t kind, bool date, bool time) {
  v.kind = kind;
  v.storage = RegistryValue::kStorageWhen;
  if (date) v.when.SetDate(2024, 5, 17);
  if (time) v.when.time = {9, 5, 3};
}

TEST(RegistryValueSetters, KindStorageTextAndEmptiness) {
  // The two numbers after the lambda are kind and storage. With date storage the kind picks the
  // text: 13 shows the date, 14 both parts, 15 the time. Emptiness follows the same split: kind 14
  // with only one part formats that part, yet counts as empty.
  const ValueRow rows[] = {
      {[](RegistryValue&) {}, 0, 0, "", true},
      {[](RegistryValue& v) { v.SetInt32(-5); }, 6, 1, "-5", false},
      {[](RegistryValue& v) { v.SetInt32(0); }, 6, 1, "0", true},
      {[](RegistryValue& v) { v.SetUInt32(0xFFFFFFFF); }, 7, 1, "4294967295", false},
      {[](RegistryValue& v) { v.SetInt64(0xFFFFFFFF, 0x7FFFFFFF); }, 8, 1, "9223372036854775807", false},
      {[](RegistryValue& v) { v.SetInt64(0xFFFFFFFF, 0xFFFFFFFF); }, 8, 1, "-1", false},
      {[](RegistryValue& v) {
         // SetInt64 takes the low half first. These bits give -1 in the row above; changing the
         // kind alone makes the same bits read as 18446744073709551615.
         v.SetInt64(0xFFFFFFFF, 0xFFFFFFFF);
         v.kind = RegistryValue::kKindUInt64;
       },
       9, 1, "18446744073709551615", false},
      {[](RegistryValue& v) {
         // Only the storage is set and the kind stays 0, so the text "2.5" must come from the
         // storage.
         v.storage = RegistryValue::kStorageReal;
         v.real = 2.5;
       },
       0, 2, "2.5", false},
      {[](RegistryValue& v) { v.storage = RegistryValue::kStorageReal; }, 0, 2, "0", true},
      {[](RegistryValue& v) { v.SetTextA("ab", 1); }, 12, 3, "a", false},
      {[](RegistryValue& v) { v.SetTextA("", 0); }, 12, 3, "", true},
      {[](RegistryValue& v) { v.ClearTextA().AppendBytes("xy", 2); }, 12, 3, "xy", false},
      {[](RegistryValue& v) { v.SetWideString(L"wide"); }, 18, 3, "wide", false},
      {[](RegistryValue& v) { v.SetTextW(L"abc", 2); }, 18, 3, "ab", false},
      {[](RegistryValue& v) { v.ClearTextW(); }, 18, 3, "", true},
      {[](RegistryValue& v) { SetWhen(v, 13, true, true); }, 13, 4, "5/17/2024", false},
      {[](RegistryValue& v) { SetWhen(v, 13, false, true); }, 13, 4, "", true},
      {[](RegistryValue& v) { SetWhen(v, 14, true, true); }, 14, 4, "5/17/2024 09:05:03", false},
      {[](RegistryValue& v) { SetWhen(v, 14, true, false); }, 14, 4, "5/17/2024", true},
      {[](RegistryValue& v) { SetWhen(v, 14, false, true); }, 14, 4, "09:05:03", true},
      {[](RegistryValue& v) { SetWhen(v, 14, false, false); }, 14, 4, "", true},
      {[](RegistryValue& v) { SetWhen(v, 15, true, true); }, 15, 4, "09:05:03", false},
      {[](RegistryValue& v) { SetWhen(v, 15, true, false); }, 15, 4, "", true},
      {[](RegistryValue& v) { SetWhen(v, 6, true, true); }, 6, 4, "", true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    RegistryValue value;
    rows[i].set(value);
    EXPECT_EQ(value.kind, rows[i].kind) << "row " << i;
    EXPECT_EQ(value.storage, rows[i].storage) << "row " << i;
    String narrow, wide, textA, textW;
    value.FormatA(narrow);
    value.FormatW(wide);
    value.ToTextA(textA);
    value.ToTextW(textW);
    // The wide expectation is made by widening char by char, which is right only while the table's
    // texts are ASCII.
    std::string expected = rows[i].formatted;
    // Built from pointer and length, so a wrong Length() fails even when the characters before the
    // terminator match.
    EXPECT_EQ(std::string(narrow.TextA(), narrow.Length()), expected) << "row " << i;
    EXPECT_EQ(std::wstring(wide.TextW(), wide.LengthW()), std::wstring(expected.begin(), expected.end())) << "row " << i;
    EXPECT_EQ(std::string(textA.TextA(), textA.Length()), expected) << "row " << i;
    EXPECT_EQ(std::wstring(textW.TextW(), textW.LengthW()), std::wstring(expected.begin(), expected.end())) << "row " << i;
    EXPECT_EQ(value.IsEmptyOrZero(), rows[i].emptyOrZero) << "row " << i;
  }
}

TEST(RegistryValueSetters, TextStorageFormatsOtherKindsInPlace) {
  RegistryValue value;
  value.SetInt32(-42);
  // The number is rendered into the text member while kind and storage stay as they were; reading
  // the text must not turn the value into a string.
  EXPECT_EQ(std::string(value.TextStorage().TextA()), "-42");
  EXPECT_EQ(value.kind, RegistryValue::kKindInt32);
  EXPECT_EQ(value.storage, RegistryValue::kStorageInteger);
  value.SetWideString(L"keep");
  EXPECT_EQ(std::wstring(value.TextStorage().TextW()), L"keep");
}

TEST(RegistryValueSetters, TextsCrossTheCodePage) {
  RegistryValue value;
  value.SetWideString(L"a\u2603b");  // no ANSI code page holds the snowman but UTF-8
  String narrow;
  value.FormatA(narrow);
  // Under a UTF-8 ANSI code page the snowman converts without loss, so the replacement "?" is
  // expected only under other code pages.
  if (GetACP() != CP_UTF8) {
    EXPECT_EQ(std::string(narrow.TextA()), "a?b");
  }
  value.SetTextA("plain", 5);
  String wide;
  value.ToTextW(wide);
  EXPECT_EQ(std::wstring(wide.TextW()), L"plain");
}

}  // namespace

namespace {

struct ConversionRow {
  void (*set)(RegistryValue&);
  bool toBool;
  int32_t toInt32;
  int64_t toInt64;
  uint64_t toUInt64;
  double toDouble;
};

TEST(RegistryValueConversions, EachKindConvertsByItsStorage) {
  // ToInt32 keeps the low 32 bits of an integer: 0xFFFFFFFF becomes -1 and 0x100000005 becomes 5.
  // Text yields the first number found in it, with the comma skipped, so "x 1,250.5 y" gives
  // 1250.5. Text without a number is still true, unless it is empty or a word such as "no" or
  // "False".
  const ConversionRow rows[] = {
      {[](RegistryValue&) {}, false, 0, 0, 0, 0.0},
      {[](RegistryValue& v) { v.SetUInt32(0xFFFFFFFFu); }, true, -1, 4294967295LL, 4294967295ULL, 4294967295.0},
      {[](RegistryValue& v) { v.SetInt32(-1); }, true, -1, -1, 0xFFFFFFFFFFFFFFFFULL, -1.0},
      {[](RegistryValue& v) { v.SetInt64(0x00000005u, 0x00000001u); }, true, 5, 0x100000005LL, 0x100000005ULL,
       4294967301.0},
      {[](RegistryValue& v) {
         // Reals are cut toward zero, so -2.75 gives -2; the unsigned conversion stops at 0
         // instead of wrapping.
         v.kind = RegistryValue::kKindNone;
         v.storage = RegistryValue::kStorageReal;
         v.real = -2.75;
       },
       true, -2, -2, 0, -2.75},
      {[](RegistryValue& v) {
         // A real beyond the range gives the largest value of the target type.
         v.storage = RegistryValue::kStorageReal;
         v.real = 1e30;
       },
       true, 2147483647, 9223372036854775807LL, 18446744073709551615ULL, 1e30},
      {[](RegistryValue& v) { v.SetTextA("abc 42", 6); }, true, 42, 42, 42, 42.0},
      {[](RegistryValue& v) { v.SetTextA("abc", 3); }, true, 0, 0, 0, 0.0},
      {[](RegistryValue& v) { v.SetTextA("no", 2); }, false, 0, 0, 0, 0.0},
      {[](RegistryValue& v) { v.SetTextA("", 0); }, false, 0, 0, 0, 0.0},
      {[](RegistryValue& v) { v.SetWideString(L"False"); }, false, 0, 0, 0, 0.0},
      {[](RegistryValue& v) { v.SetWideString(L"x 1,250.5 y"); }, true, 1250, 1250, 1250, 1250.5},
      {[](RegistryValue& v) { SetWhen(v, RegistryValue::kKindDate, true, false); }, true, 2460447, 2460447, 2460447,
       0.0},
      {[](RegistryValue& v) { SetWhen(v, RegistryValue::kKindDateTime, true, false); }, false, 2460447, 2460447,
       2460447, 0.0},
      {[](RegistryValue& v) { SetWhen(v, RegistryValue::kKindTime, false, true); }, true, 0, 0, 0, 0.0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const ConversionRow& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    RegistryValue v;
    r.set(v);
    // The five conversions run on the same object, so one that altered the value would show up in
    // those after it.
    EXPECT_EQ(v.ToBool(), r.toBool);
    EXPECT_EQ(v.ToInt32(), r.toInt32);
    EXPECT_EQ(v.ToInt64(), r.toInt64);
    EXPECT_EQ(v.ToUInt64(), r.toUInt64);
    EXPECT_EQ(v.ToDouble(), r.toDouble);
  }
}

}  // namespace
