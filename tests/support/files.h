// Whole files as byte strings, for tests that prepare or inspect what the
// programs read and write.
#pragma once
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// "" when the file cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file, or creates it.
inline void WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
