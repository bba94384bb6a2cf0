// Byte codecs of a host link, each with its state per connection: the
// telnet filter (what the caller sends loses its commands, and the answers
// the door owes collect in `replies`; what the door sends has 255 doubled)
// and the conversion between CP437 and UTF-8.
#pragma once
#include <cstddef>
#include <string>

// Telnet filter state, kept per connection.
struct TelnetFilter {
    int state = 0;
    unsigned char command = 0;
    bool answered[2][256] = {};
    std::string replies;  // negotiation answers waiting to be sent
};
// Removes telnet commands from `in`, appending the caller's bytes to `out`.
void TelnetDecode(TelnetFilter& filter, const unsigned char* in, size_t length, std::string& out);
// Doubles every byte 255.
std::string TelnetEncode(const std::string& data);
// What the door asks for at the start: binary both ways, character at a
// time (suppress go-ahead) and the door's echo.
std::string TelnetOpening();

// UTF-8 decoding state, kept per connection.
struct Utf8Decoder {
    char32_t codePoint = 0;
    int pending = 0;
};
// UTF-8 to CP437 (characters without a CP437 glyph are dropped).
void Utf8ToCp437(Utf8Decoder& decoder, const unsigned char* in, size_t length, std::string& out);
// CP437 to UTF-8; controls stay controls.
std::string Cp437TextToUtf8(const std::string& data);
