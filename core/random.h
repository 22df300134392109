// The process-wide xorshift64* generator behind the containers' random picks and temporary names.
#pragma once
#include <cstdint>

// One generator step: the new state times 0x2545F4914F6CDD1D.
uint64_t RandomNext64();
// The low 32 bits of RandomNext64 masked with 0x7FFFFFFF.
int32_t Random31();
// 0 for n < 2, without advancing the state; else Random31() % n.
int32_t RandomBelow(int32_t n);
uint64_t GetRandomState();
// Gives the previous state; a seed of 0 becomes kDefaultRandomSeed, since the state must never be 0.
uint64_t SetRandomSeed(uint64_t seed);

constexpr uint64_t kInitialRandomState = 0x853C49E6748FEA9BULL;
constexpr uint64_t kDefaultRandomSeed = 0x9E3779B97F4A7C15ULL;
