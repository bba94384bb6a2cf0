// The caller's money outside the payout table: the one way money and the pot
// change, and the random money events of spot picking.
#pragma once
#include <cstdint>

// Money and the pot come from files any program may have written; near the
// ends of 32 bits they stop there rather than wrap.
int32_t AddDollars(int32_t value, int64_t amount);
// A chance of found money, a theft or a pickpocket, tried before every key
// read while picking.
void BonusEvent();
