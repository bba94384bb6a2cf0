// The byte layers a host link may put between the door and the caller:
// telnet (commands taken out, 255 doubled, the door's few options asked
// for) and UTF-8 (the caller's terminal speaks it, the door CP437).
#include "door/codecs.h"

#include "platform/cp437.h"

namespace {

enum TelnetByte : unsigned char {
    kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kIac = 255,
};
enum TelnetOption : unsigned char { kBinary = 0, kEcho = 1, kSuppressGoAhead = 3 };
enum TelnetState { kData, kAfterIac, kAfterVerb, kSubnegotiation, kSubIac, kAfterCr };

}  // namespace

// The state stays in `f` between calls, so a command may be split over several reads. Data is
// appended to `out`, and refusals gather in f.replies.
void TelnetDecode(TelnetFilter& f, const unsigned char* in, size_t length, std::string& out) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = in[i];
        switch (f.state) {
        case kAfterCr:
            f.state = kData;
            // Any other byte after a CR is handled as ordinary data, so it may itself be an IAC or
            // a second CR.
            if (c == 0 || c == '\n') break;  // CR NUL and CR LF are one carriage return
            [[fallthrough]];
        case kData:
            if (c == kIac) f.state = kAfterIac;
            else {
                out += static_cast<char>(c);
                if (c == '\r') f.state = kAfterCr;
            }
            break;
        case kAfterIac:
            // A doubled 255 is one data byte of value 255.
            if (c == kIac) {
                out += static_cast<char>(kIac);
                f.state = kData;
            } else if (c >= kWill && c <= kDont) {
                f.command = c;
                f.state = kAfterVerb;
            } else if (c == kSb) {
                f.state = kSubnegotiation;
            } else {
                f.state = kData;  // a two-byte command: nothing for the door
            }
            break;
        case kAfterVerb: {
            f.state = kData;
            // Refuse, once, what the door did not ask for.
            bool offered = f.command == kWill;
            bool asked = f.command == kDo;
            // WONT and DONT also come through here, but get no reply, as they neither offer nor
            // ask.
            bool wanted = offered ? (c == kBinary || c == kSuppressGoAhead)
                                  : (c == kBinary || c == kSuppressGoAhead || c == kEcho);
            // Row 0 remembers refused offers, row 1 refused requests, by option. WILL 24 is
            // answered 255 254 24 the first time; a repeat gets nothing, so two ends cannot keep
            // answering each other.
            if ((offered || asked) && !wanted && !f.answered[offered ? 0 : 1][c]) {
                f.answered[offered ? 0 : 1][c] = true;
                f.replies += static_cast<char>(kIac);
                f.replies += static_cast<char>(offered ? kDont : kWont);
                f.replies += static_cast<char>(c);
            }
            break;
        }
        case kSubnegotiation:
            // The contents of a subnegotiation are dropped.
            if (c == kIac) f.state = kSubIac;
            break;
        case kSubIac:
            // Only IAC SE ends it; a 240 without the IAC, or a doubled 255, is still content.
            f.state = c == kSe ? kData : kSubnegotiation;
            break;
        }
    }
}

std::string TelnetEncode(const std::string& data) {
    std::string out;
    out.reserve(data.size());
    for (char c : data) {
        out += c;
        // Sent singly, a 255 in the data would be read as the start of a command.
        if (static_cast<unsigned char>(c) == kIac) out += c;
    }
    return out;
}

std::string TelnetOpening() {
    const unsigned char bytes[] = {kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSuppressGoAhead,
                                   kIac, kDo, kSuppressGoAhead, kIac, kWill, kEcho};
    // The length is given explicitly because kBinary is 0 and would end a C string at the third
    // byte.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// `d` carries an unfinished character over to the next call. C3 A9 gives 3, then (3 << 6) | 0x29 =
// 0xE9, which is looked up in CP437.
void Utf8ToCp437(Utf8Decoder& d, const unsigned char* in, size_t length, std::string& out) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = in[i];
        if (d.pending > 0 && (c & 0xC0) == 0x80) {
            d.codePoint = (d.codePoint << 6) | (c & 0x3F);
            if (--d.pending == 0) {
                int b = UnicodeToCp437(d.codePoint);
                // A character with no CP437 counterpart is left out.
                if (b >= 0) out += static_cast<char>(b);
            }
            continue;
        }
        // A byte that does not continue the open character abandons it and is read afresh. A stray
        // continuation byte matches no branch below and is dropped.
        d.pending = 0;
        if (c < 0x80) out += static_cast<char>(c);
        else if ((c & 0xE0) == 0xC0) d.codePoint = c & 0x1F, d.pending = 1;
        else if ((c & 0xF0) == 0xE0) d.codePoint = c & 0x0F, d.pending = 2;
        else if ((c & 0xF8) == 0xF0) d.codePoint = c & 0x07, d.pending = 3;
    }
}

std::string Cp437TextToUtf8(const std::string& data) {
    std::string out;
    out.reserve(data.size());
    for (char ch : data) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Bytes below 0x80 pass unchanged, control bytes included, so escape sequences stay whole.
        if (c < 0x80) out += ch;
        else out += Cp437ToUtf8(c);
    }
    return out;
}
