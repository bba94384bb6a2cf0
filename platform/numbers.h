// Numbers read from text: configuration lines, drop files, the command line.
#pragma once
#include <cstdint>
#include <string_view>

// A whole decimal number with an optional sign that fits in 32 bits, and
// nothing else: no blanks, no trailing characters.
bool ParseDecimal32(std::string_view token, int32_t& value);
