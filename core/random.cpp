// The process-wide xorshift64* generator behind the containers' random picks and temporary names.
#include "core/random.h"

namespace {
// Shared by the whole process without a lock: one thread at a time draws.
uint64_t randomState = kInitialRandomState;
}  // namespace

uint64_t RandomNext64() {
  uint64_t x = randomState;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  randomState = x;
  return x * 0x2545F4914F6CDD1DULL;
}

int32_t Random31() {
  return static_cast<int32_t>(static_cast<uint32_t>(RandomNext64()) & 0x7FFFFFFFu);
}

int32_t RandomBelow(int32_t n) {
  if (n < 2) return 0;
  return Random31() % n;
}

uint64_t GetRandomState() {
  return randomState;
}

uint64_t SetRandomSeed(uint64_t seed) {
  uint64_t previous = randomState;
  randomState = seed != 0 ? seed : kDefaultRandomSeed;
  return previous;
}
