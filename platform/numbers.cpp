/*
 * Parses and adds 32-bit amounts, working in 64 bits so that range checks come before narrowing;
 * parsing refuses what does not fit, while adding clamps it.
 */
#include "platform/numbers.h"

#include <limits>

bool ParseDecimal32(std::string_view token, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    if (i == token.size()) return false;
    int64_t v = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9') return false;
        v = v * 10 + (token[i] - '0');
        // Stops long input before v can overflow. 2147483648 itself passes here because its
        // negative is valid; without the minus sign the range check below refuses it.
        if (v > int64_t{1} << 31) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t AddDollars(int32_t value, int64_t amount) {
    int64_t sum = int64_t{value} + amount;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}
