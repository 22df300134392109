// Integer and floating-point helpers: clamping, minima, rounding, exact stepping and byte order.
#include "core/arithmetic.h"

#include <climits>
#include <cmath>

#include "core/fatal.h"
#include "core/string_buffer.h"

namespace {

// Works in a wider type and narrows at the end: the division and multiple helpers compute in 64
// bits and return through SaturateToInt, the rounding ones compute in double and return through
// TruncateToInt, so an oversized result stops at INT_MIN or INT_MAX. The little-endian loads
// assemble values with shifts, whatever the host's byte order. FractionStepper carries state
// between calls, and its Next gives 0 until Init has set a fraction.
int SaturateToInt(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// A double outside the int range has no int conversion in C++; it saturates instead.
int TruncateToInt(double x) {
  // NaN fails both comparisons below and would reach the cast, where the conversion is undefined.
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0) return INT_MAX;
  // Values between this bound and -2147483648 still convert: -2147483648.9 loses its fraction and
  // gives INT_MIN.
  if (x <= -2147483649.0) return INT_MIN;
  return static_cast<int>(x);
}

}  // namespace

void Clamp(int& v, const int& lo, const int& hi) {
  if (v < lo) {
    v = lo;
  } else if (v > hi) {
    v = hi;
  }
}

int ClampInt(int v, int lo, int hi) {
  Clamp(v, lo, hi);
  return v;
}

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }
int Min3(int a, int b, int c) { return Min(Min(a, b), c); }

int MinInPlace(int& a, int b) {
  a = Min(a, b);
  return b;
}

int MaxInPlace(int& a, int b) {
  a = Max(a, b);
  return b;
}

uint32_t MinUnsigned(uint32_t a, uint32_t b) { return a < b ? a : b; }
uint32_t MaxUnsigned(uint32_t a, uint32_t b) { return a > b ? a : b; }
double MinDouble(double a, double b) { return a < b ? a : b; }
int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t Max64(int64_t a, int64_t b) { return a > b ? a : b; }

int64_t Min64InPlace(int64_t& a, int64_t b) {
  a = Min64(a, b);
  return b;
}

void Swap(int& a, int& b) {
  int t = a;
  a = b;
  b = t;
}

int DivRoundUp(int a, int b) {
  if (b == 0) return INT_MAX;
  int64_t q = int64_t{a} / b;
  int64_t r = int64_t{a} % b;
  // Division truncates toward zero, so only an inexact positive quotient is raised: 7 / 2 goes
  // from 3 to 4, while -7 / 2 stays at -3.
  if (r != 0 && (r > 0) == (b > 0)) ++q;
  return SaturateToInt(q);
}

int RoundUpToMultiple(int a, int b) {
  if (b < 2 || a % b == 0) return a;
  return SaturateToInt(int64_t{a} + b - a % b);
}

int RoundToInt(float x) { return RoundToInt(static_cast<double>(x)); }

int RoundToInt(double x) { return TruncateToInt(x < 0 ? x - 0.5 : x + 0.5); }

int CeilToInt(double x) { return TruncateToInt(std::ceil(x)); }

void SwapBytes16(uint16_t& v) { v = SwapBytes16Value(v); }
void SwapBytes32(uint32_t& v) { v = SwapBytes32Value(v); }

uint16_t SwapBytes16Value(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

uint32_t SwapBytes32Value(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

uint16_t LoadU16LE(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t LoadU32LE(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void String::SwapBytePairs() {
  wchar_t* units = reinterpret_cast<wchar_t*>(data_);
  SwapBytesW(units, units, LengthW());
}

bool Failed(int32_t code) { return code != 0; }

void FractionStepper::Init(int32_t a, int32_t b) {
  if (b == 0) InternalFatalError(VQ_MODULE_CORE, 37467);
  int64_t total = a;
  int64_t steps = b;
  if (steps < 0) {
    total = -total;
    steps = -steps;
  }
  // The sign is kept apart because a quotient of 0 loses it: -1 over 3 steps has to give 0, 0, -1.
  negative_ = total < 0 ? 1 : 0;
  divisor_ = steps;
  quotient_ = total / steps;
  int64_t remainder = total % steps;
  step_ = remainder < 0 ? -remainder : remainder;
  accumulator_ = 0;
}

int32_t FractionStepper::Next() {
  accumulator_ += step_;
  if (accumulator_ < divisor_) return static_cast<int32_t>(quotient_);
  // Keeping the excess makes the sum exact: for 5 over 3 the quotient is 1 and the step 2, the
  // accumulator goes 2, 4 - 3 = 1, 3 - 3 = 0, and the results are 1, 2, 2.
  accumulator_ -= divisor_;
  return static_cast<int32_t>(negative_ ? quotient_ - 1 : quotient_ + 1);
}
