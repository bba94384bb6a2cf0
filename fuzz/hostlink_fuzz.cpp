// Bytes a caller's telnet client or UTF-8 terminal sends on a socket, however
// they are cut into reads. The first byte chooses how the input is cut; the
// rest is what arrives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/codecs.h"
#include "fuzz/fuzz_support.h"

namespace {

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Reads of 1 to 8 bytes, as the cut byte says.
template <class F>
void InPieces(const std::string& s, unsigned cut, F feed) {
    for (size_t pos = 0; pos < s.size();) {
        size_t piece = 1 + cut % 8;
        cut = cut * 197 + 41;
        if (piece > s.size() - pos) piece = s.size() - pos;
        feed(Bytes(s) + pos, piece);
        pos += piece;
    }
}

void Telnet(const std::string& in, unsigned cut) {
    TelnetFilter whole;
    std::string wholeOut;
    TelnetDecode(whole, Bytes(in), in.size(), wholeOut);
    // One answer per option and direction at most.
    FUZZ_CHECK(whole.replies.size() <= 2 * 256 * 3);

    TelnetFilter cutFilter;
    std::string cutOut;
    InPieces(in, cut, [&](const unsigned char* p, size_t n) { TelnetDecode(cutFilter, p, n, cutOut); });
    FUZZ_CHECK(cutOut == wholeOut);
    FUZZ_CHECK(cutFilter.replies == whole.replies);

    // The door's own bytes, doubled for the line, come back as they were,
    // but for the carriage return a telnet line end stands for.
    TelnetFilter back;
    std::string decoded;
    std::string encoded = TelnetEncode(in);
    TelnetDecode(back, Bytes(encoded), encoded.size(), decoded);
    std::string expected;
    for (size_t i = 0; i < in.size(); ++i) {
        expected += in[i];
        if (in[i] == '\r' && i + 1 < in.size() && (in[i + 1] == '\n' || in[i + 1] == '\0')) ++i;
    }
    FUZZ_CHECK(decoded == expected);
    FUZZ_CHECK(back.replies.empty());
}

void Utf8(const std::string& in, unsigned cut) {
    Utf8Decoder whole;
    std::string wholeOut;
    Utf8ToCp437(whole, Bytes(in), in.size(), wholeOut);
    FUZZ_CHECK(wholeOut.size() <= in.size());

    Utf8Decoder cutDecoder;
    std::string cutOut;
    InPieces(in, cut, [&](const unsigned char* p, size_t n) { Utf8ToCp437(cutDecoder, p, n, cutOut); });
    FUZZ_CHECK(cutOut == wholeOut);

    // Every CP437 byte survives the trip to UTF-8 and back.
    Utf8Decoder back;
    std::string utf8 = Cp437TextToUtf8(in), again;
    Utf8ToCp437(back, Bytes(utf8), utf8.size(), again);
    FUZZ_CHECK(again == in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in{data, size};
    unsigned cut = in.Byte();
    std::string text(in.Rest());
    Telnet(text, cut);
    Utf8(text, cut);
    return 0;
}
