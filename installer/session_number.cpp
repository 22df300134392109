// Random63 over the core's xorshift64* generator.
#include "installer/session_number.h"

#include "core/platform.h"
#include "core/random.h"

uint64_t Random63() {
  SetRandomSeed(GetRandomState() + GetTickCount());
  return RandomNext64() & 0x7FFFFFFFFFFFFFFFull;
}
