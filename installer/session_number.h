// The run's random session number.
#pragma once
#include <cstdint>

// Reseeds the core generator with its state plus GetTickCount (64-bit sum), then gives its
// next value with the top bit cleared.
uint64_t Random63();
