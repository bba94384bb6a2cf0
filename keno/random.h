// The game's one pseudo-random source: bonus events, computer picks and
// draws all take their values from it, in the order they happen.
#pragma once
#include <cstdint>

// 0..k-1 (0 when k is 0).
uint16_t RandomDraw(uint16_t k);
// Empties `set` (index n true when n is in it) and puts `count` distinct
// numbers of 1..80 in it, one draw each; a number drawn twice is drawn again.
void DrawDistinctNumbers(bool (&set)[81], int count);

// The generator's state. Until it is set, the first draw seeds it from
// --seed=N when given, else from the host's random source.
uint32_t RandomState();
void SetRandomState(uint32_t state);
