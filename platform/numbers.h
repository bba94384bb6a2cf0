// Numbers read from text (configuration lines, drop files, the command line)
// and sums of the money and the pot.
#pragma once
#include <cstdint>
#include <string_view>

// A whole decimal number with an optional sign that fits in 32 bits, and
// nothing else: no blanks, no trailing characters.
bool ParseDecimal32(std::string_view token, int32_t& value);

// value + amount, stopped at the ends of 32 bits rather than wrapped: money
// and the pot come from files any program may have written.
int32_t AddDollars(int32_t value, int64_t amount);
