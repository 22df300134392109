// English number words: cardinal words in the plain, cheque, eighths, decimal-point and year styles, and ordinal words.
#include "core/numbers.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/cstring.h"
#include "core/string_buffer.h"

namespace {

const char* const kUnitWords[] = {"Zero",    "One",     "Two",       "Three",    "Four",
                                  "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                  "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                  "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char* const kTensWords[] = {"Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
// The empty entry keeps the index equal to the digit; OrdinalWords takes a word from here for a
// nonzero last digit only.
const char* const kUnitOrdinals[] = {"",      "First",   "Second", "Third", "Fourth",
                                     "Fifth", "Sixth",   "Seventh", "Eighth", "Ninth"};
const char* const kTensOrdinals[] = {"Twentieth", "Thirtieth",  "Fortieth",   "Fiftieth",
                                     "Sixtieth",  "Seventieth", "Eightieth", "Ninetieth"};
const char* const kEighthNames[] = {"One Eighth",   "One Fourth",    "Three Eighths", "One Half",
                                    "Five Eighths", "Three Fourths", "Seven Eighths"};
// Absolute distance at which a fraction still counts as an eighth: 0.125004 reads as "One Eighth".
constexpr double kEighthTolerance = 0.00001;

void AppendText(String& out, const char* text) { out.AppendBytes(text, kMeasureLength); }

// n must be 0 to 99, as the tables reach no further. For 42 the tens index is 42 / 10 - 2 = 2,
// "Forty", and then "Two" follows.
void AppendBelowHundred(String& out, int n) {
  if (n < 20) {
    AppendText(out, kUnitWords[n]);
    return;
  }
  AppendText(out, kTensWords[n / 10 - 2]);
  if (n % 10 == 0) return;
  AppendText(out, " ");
  AppendText(out, kUnitWords[n % 10]);
}

// The words of the integer part of a finite x >= 0.
void AppendIntegerWords(String& out, double x) {
  struct Scale {
    double size;
    const char* name;
  };
  static constexpr Scale kScales[] = {{1e6, " Million"}, {1e3, " Thousand"}, {1e2, " Hundred"}};
  // Taken before the loop reduces x, to tell a number that is itself zero, which needs "Zero",
  // from a zero remainder as in 100, which needs no word.
  bool belowHundred = x < 100;
  for (const Scale& scale : kScales) {
    if (x < scale.size) continue;
    // The count of each scale is spelled by the same function, so 12345 gives "Twelve Thousand",
    // then goes on with 345. Counts above a million also work: 2e9 is "Two Thousand Million".
    AppendIntegerWords(out, std::floor(x / scale.size));
    AppendText(out, scale.name);
    // The remainder keeps its fraction, which is why the tests for zero take the floor first.
    x = std::fmod(x, scale.size);
    if (std::floor(x) != 0) AppendText(out, " ");
  }
  // x is below 100 by now, as AppendBelowHundred requires.
  if (std::floor(x) != 0 || belowHundred) AppendBelowHundred(out, static_cast<int>(x));
}

void AppendFormatted(String& out, const char* format, double x) {
  char text[64];
  FormatToA(text, sizeof(text), format, x);
  AppendText(out, text);
}

void AppendEighths(String& out, double fraction) {
  if (fraction == 0) return;
  AppendText(out, " and ");
  for (size_t i = 0; i < std::size(kEighthNames); ++i) {
    // Entry i stands for (i + 1) / 8, so 0.375 matches at i = 2, "Three Eighths". A fraction such
    // as 0.3 matches no entry and is written in thousandths, "300/1000".
    if (std::fabs(fraction - static_cast<double>(i + 1) / 8) <= kEighthTolerance) {
      AppendText(out, kEighthNames[i]);
      return;
    }
  }
  if (fraction > kEighthTolerance) AppendFormatted(out, "%.0f/1000", fraction * 1000);
}

// " Point" and the words of the fraction's digits to three places; a zero fraction
// (also one that rounds to a whole) is " Point Zero".
void AppendPointDigits(String& out, double fraction) {
  char text[64];
  FormatToA(text, sizeof(text), "%.3f", fraction);
  AppendText(out, " Point");
  const char* digits = StrChrA(text, '.');
  // The digits start behind the point, and trailing zeros are then cut: 0.25 is formatted as
  // "0.250" and read as "Two Five". Inner zeros stay, so 0.105 is "One Zero Five".
  int n = digits != nullptr ? StrLenA(++digits) : 0;
  while (n > 0 && digits[n - 1] == '0') --n;
  if (n == 0) {
    AppendText(out, " Zero");
    return;
  }
  for (int i = 0; i < n; ++i) {
    AppendText(out, " ");
    AppendText(out, kUnitWords[digits[i] - '0']);
  }
}

void AppendFraction(String& out, double fraction, int style) {
  switch (style) {
    case kWordsCheque:
      if (fraction == 0) {
        AppendText(out, " and No/100");
      } else {
        AppendText(out, " and ");
        AppendFormatted(out, "%.0f/100", fraction * 100);
      }
      break;
    case kWordsEighths:
      AppendEighths(out, fraction);
      break;
    case kWordsDecimalPoint:
      AppendPointDigits(out, fraction);
      break;
    // Plain style ends here, and so does a year that AppendYearWords refused: the fraction is
    // dropped.
    default:
      break;
  }
}

// Years read in pairs of digits: 1985 "Nineteen Eighty Five", 1905 "Nineteen Oh Five",
// and a whole century "Nineteen Hundred". False for the texts read as plain numbers.
bool AppendYearWords(String& out, double x) {
  // The upper limit keeps year / 100 within the two digits AppendBelowHundred can spell.
  if (!(x > 100 && x < 10000)) return false;
  int year = static_cast<int>(x);
  // The first ten years of a millennium are left to the plain reading: 2005 % 1000 is 5, so it
  // becomes "Two Thousand Five".
  if (year % 1000 < 10) return false;
  AppendBelowHundred(out, year / 100);
  int lastTwo = year % 100;
  if (lastTwo == 0) {
    AppendText(out, " Hundred");
    return true;
  }
  AppendText(out, lastTwo < 10 ? " Oh " : " ");
  AppendBelowHundred(out, lastTwo);
  return true;
}

}  // namespace

String NumberWords(double x, int style) {
  String out;
  if (!std::isfinite(x)) return out;
  // A refusal comes before anything is appended, so the plain reading can go on with the same
  // empty text.
  if (style == kWordsYear && AppendYearWords(out, x)) return out;
  // The sign is removed before the fraction is taken: floor(-2.5) is -3, while 2.5 splits into 2
  // and 0.5 as the words need.
  if (x < 0) {
    AppendText(out, "Negative ");
    x = -x;
  }
  AppendIntegerWords(out, x);
  AppendFraction(out, x - std::floor(x), style);
  return out;
}

void OrdinalWords(int n, char* buffer) {
  String out;
  // Widened so that INT_MIN can be negated.
  int64_t value = n;
  if (value < 0) {
    AppendText(out, "Negative ");
    value = -value;
  }
  int lastTwo = static_cast<int>(value % 100);
  int last = lastTwo % 10;
  // These endings take a plain "th" after the cardinal words: 100 gives "One Hundredth", 13
  // "Thirteenth", 0 "Zeroth". 12 is left out because its word changes to "Twelfth".
  if (lastTwo == 0 || (lastTwo >= 10 && lastTwo <= 19 && lastTwo != 12)) {
    AppendIntegerWords(out, static_cast<double>(value));
    AppendText(out, "th");
  } else {
    // The ordinal word stands for the last digit, the last two (12), or the tens.
    int taken = lastTwo == 12 ? 12 : last != 0 ? last : lastTwo;
    // The choice must agree with taken: 21 splits into 20 and "First", 120 into 100 and
    // "Twentieth", 112 into 100 and "Twelfth".
    const char* word = lastTwo == 12 ? "Twelfth" : last != 0 ? kUnitOrdinals[last] : kTensOrdinals[lastTwo / 10 - 2];
    // When the ordinal word covers the whole number nothing goes before it; otherwise 5 would
    // become "Zero Fifth".
    if (value != taken) {
      AppendIntegerWords(out, static_cast<double>(value - taken));
      AppendText(out, " ");
    }
    AppendText(out, word);
  }
  StrCopyNA(buffer, out.TextA(), kOrdinalWordsBufferSize - 1);
}

String String::OrdinalWordsA(int n) {
  char text[kOrdinalWordsBufferSize];
  OrdinalWords(n, text);
  return String(text);
}
