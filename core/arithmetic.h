// Integer and floating-point helpers: clamping, minima, rounding, exact stepping and byte order.
#pragma once
#include <cstdint>

// v below lo becomes lo, above hi becomes hi.
void Clamp(int& v, const int& lo, const int& hi);
int ClampInt(int v, int lo, int hi);
int Min(int a, int b);
int Max(int a, int b);
int Min3(int a, int b, int c);
// a becomes the smaller (larger) of both; give b.
int MinInPlace(int& a, int b);
int MaxInPlace(int& a, int b);
uint32_t MinUnsigned(uint32_t a, uint32_t b);
uint32_t MaxUnsigned(uint32_t a, uint32_t b);
double MinDouble(double a, double b);
int64_t Min64(int64_t a, int64_t b);
int64_t Max64(int64_t a, int64_t b);
int64_t Min64InPlace(int64_t& a, int64_t b);
void Swap(int& a, int& b);

// The ceiling of a / b; INT_MAX when b is 0 or the quotient does not fit.
int DivRoundUp(int a, int b);
// a when b < 2 or b divides a, else a + b - a % b (truncating remainder); INT_MAX
// when that does not fit.
int RoundUpToMultiple(int a, int b);
// Halves away from zero. Values beyond the int range give INT_MIN or INT_MAX, NaN 0.
int RoundToInt(float x);
int RoundToInt(double x);
int CeilToInt(double x);

void SwapBytes16(uint16_t& v);
void SwapBytes32(uint32_t& v);
uint16_t SwapBytes16Value(uint16_t v);
uint32_t SwapBytes32Value(uint32_t v);
// Little-endian loads from any address.
uint16_t LoadU16LE(const void* p);
uint32_t LoadU32LE(const void* p);

// True for any result code but 0.
bool Failed(int32_t code);

// Spreads a over b steps in whole numbers that add up to exactly a: 10 over 3 steps
// gives 3, 3, 4; -10 gives -3, -3, -4.
class FractionStepper {
public:
  // b = 0 is an internal error.
  void Init(int32_t a, int32_t b);
  int32_t Next();

private:
  // 64-bit, so that no sign change or sum of the 32-bit arguments can overflow.
  int64_t negative_ = 0;
  int64_t quotient_ = 0;
  int64_t step_ = 0;
  int64_t accumulator_ = 0;
  int64_t divisor_ = 1;
};
