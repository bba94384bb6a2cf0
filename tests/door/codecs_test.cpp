/*
 * Checks the byte filters between a telnet line and the door: decoding strips commands and folds
 * line ends, encoding doubles 255, and text passes between code page 437 and UTF-8. TelnetFilter
 * and Utf8Decoder carry state from call to call, so one object must stay with one stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/codecs.h"

namespace {

std::string Decode(TelnetFilter& f, const std::string& in) {
    std::string out;
    TelnetDecode(f, reinterpret_cast<const unsigned char*>(in.data()), in.size(), out);
    return out;
}

TEST(Telnet, IncomingCommandsAreRemoved) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Literals are broken before a "b" because a hex escape would take it as one more digit. Those
    // holding a zero byte give their length, or the string would end there.
    const Case cases[] = {
        {"plain", "abc", "abc"},
        {"IAC IAC is one 255", "a\xff\xff" "b", "a\xff" "b"},
        {"negotiation removed", "\xff\xfb\x01x\xff\xfd\x03y", "xy"},
        {"subnegotiation removed", std::string("a\xff\xfa\x18\x00xterm\xff\xf0" "b", 13), "ab"},
        {"IAC inside subnegotiation doubled", "\xff\xfa\x18\xff\xff\xff\xf0z", "z"},
        {"two-byte command removed", "a\xff\xf1" "b", "ab"},
        {"CR NUL is CR", std::string("a\r\0b", 4), "a\rb"},
        {"CR LF is CR", "a\r\nb", "a\rb"},
        {"lone LF kept", "a\nb", "a\nb"},
        {"only commands", "\xff\xfb\x18\xff\xfb\x1f\xff\xfd\x01", ""},
    };
    for (const Case& c : cases) {
        TelnetFilter f;
        EXPECT_EQ(Decode(f, c.in), c.out) << c.name;
    }
}

TEST(Telnet, CommandsCutBetweenReadsStillRemoved) {
    const std::string stream = "a\xff\xfb\x01" "b\xff\xfa\x18\x01\xff\xf0" "c\r\nd\xff\xff" "e";
    // Each cut needs a new filter. Cut 13 parts CR from LF and must still give one CR; cut 16
    // parts the doubled 255 and must give one 255.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        TelnetFilter f;
        std::string out = Decode(f, stream.substr(0, cut));
        out += Decode(f, stream.substr(cut));
        EXPECT_EQ(out, "abc\rd\xff" "e") << "cut at " << cut;
    }
}

TEST(Telnet, UnaskedOptionsRefusedOnce) {
    TelnetFilter f;
    Decode(f, "\xff\xfb\x1f\xff\xfb\x1f\xff\xfd\x18\xff\xfb\x00\xff\xfd\x01");
    // WILL NAWS -> DONT NAWS (once); DO TTYPE -> WONT TTYPE; WILL BINARY and DO ECHO were asked for.
    EXPECT_EQ(f.replies, "\xff\xfe\x1f\xff\xfc\x18");
}

TEST(Telnet, OutgoingIacDoubledAndOpeningAsks) {
    EXPECT_EQ(TelnetEncode("a\xff" "b"), "a\xff\xff" "b");
    EXPECT_EQ(TelnetOpening(), std::string("\xff\xfb\x00\xff\xfd\x00\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01", 15));
}

TEST(Utf8, BothDirections) {
    EXPECT_EQ(Cp437TextToUtf8("\x1b[0m\xcd\xba\xdb\r\n"), "\x1b[0m\u2550\u2551\u2588\r\n");
    Utf8Decoder d;
    std::string in = "\u00e9A\u2550\U0001F600B";  // the emoji has no glyph
    std::string out;
    // The decoder must hold an unfinished character between calls: the first letter takes two
    // bytes, the line glyph three, the emoji four.
    for (char c : in) {
        unsigned char b = static_cast<unsigned char>(c);
        Utf8ToCp437(d, &b, 1, out);  // a byte at a time
    }
    EXPECT_EQ(out, "\x82" "A\xcd" "B");
}

}  // namespace
