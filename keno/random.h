// The game's one pseudo-random source: bonus events, computer picks and
// draws all take their values from it, in the order they happen.
#pragma once
#include <cstdint>

// 0..k-1 (0 when k is 0).
uint16_t RandomDraw(uint16_t k);

// The generator's state. Until it is set, the first draw seeds it from
// --seed=N when given, else from the host's random source.
uint32_t RandomState();
void SetRandomState(uint32_t state);
