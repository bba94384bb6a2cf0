// Small text helpers the tests share.
#pragma once
#include <cstddef>
#include <string_view>

// How often `needle` stands in `haystack`, overlapping occurrences counted.
inline size_t CountOf(std::string_view haystack, std::string_view needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}
