// Callers a BBS hands over on standard input and output, or on an inherited
// connected socket (raw, or carrying telnet), as link backends.
#pragma once
#include <string>

// Options of the command line that choose one of these links.
bool HostLinkRequested();
// Opens the link the options (or DOOR32.SYS) ask for; ends the program with a
// start-up message when the descriptor is unusable.
void HostLinkOpen();
// The open line DOOR32.SYS hands over: a socket, or (comm type 1) the
// descriptor of a serial device. Options on the command line win.
void SetDropFileHandle(int fd, bool socket);

// Telnet filter state, kept per connection; exposed for tests.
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
