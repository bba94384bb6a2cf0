// Small pure text helpers used throughout the game. Texts are CP437 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// In a field of `width` characters: a longer text keeps its first `width`
// characters when justified and its middle ones when centred.
std::string RightJustify(std::string_view text, int width, char fill = ' ');
std::string LeftJustify(std::string_view text, int width, char fill = ' ');
std::string Centre(std::string_view text, int width, char fill = ' ');
std::string UpperCase(std::string_view text);  // a-z only
std::string LowerCase(std::string_view text);  // A-Z only
std::string StripLeft(std::string_view text, char c);
std::string StripRight(std::string_view text, char c);
std::string StripBoth(std::string_view text, char c);
std::string StripAll(std::string_view text, char c);
int LastPosition(std::string_view text, char c);  // 1-based, 0 when absent
int WordCount(std::string_view text);             // blank-separated
// `count` words from word `first` on (1-based), as they stand in the text
// with the blanks between them; empty when word `first` does not exist.
std::string Words(std::string_view text, int first, int count);
std::string NumberText(int32_t value);
// 0 when empty, not a whole number, or outside 16 bits. Leading blanks and
// a sign are allowed; nothing may follow the digits.
int16_t TextToNumber(std::string_view text);
// The same syntax without the 16-bit limit; false when it is not a number.
bool ParseWholeNumber(std::string_view text, int64_t& value);
std::string Repeat(char c, int count);
