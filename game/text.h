// Small pure text helpers used throughout the game. Texts are CP437 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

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
std::string Words(std::string_view text, int first, int count);  // 1-based
std::string NumberText(int32_t value);
int16_t TextToNumber(std::string_view text);  // 0 when empty or not a whole number
std::string Repeat(char c, int count);
