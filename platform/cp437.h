// Code page 437 glyphs as Unicode, all 256 of them (0-31 and 127 as the PC
// shows them, not as controls).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

char32_t Cp437ToUnicode(uint8_t byte);
// UTF-8 text of one CP437 byte's glyph.
std::string Cp437ToUtf8(uint8_t byte);
// CP437 byte for a code point, or -1 when CP437 has no such glyph.
// Code points below 128 map to themselves.
int UnicodeToCp437(char32_t cp);

// The text without its control bytes (below 32, and 127): names and lines
// from files or the caller that are shown or written again must not carry
// escape sequences.
std::string WithoutControlBytes(std::string_view text);
