/*
 * Turns the console's messages into framed bytes and back. Encoders build a payload with the Put
 * helpers and wrap it with EncodeFrame; a receiver collects bytes in a buffer, calls TakeFrame
 * until it reports kIncomplete, and passes each payload to its type's decoder, where there is one.
 * TakeFrame checks just type and length, so values are checked in the decoders, and a message
 * whose decoder returned false may be partly filled. Fields carry no tags: an encoder and its
 * decoder must keep the same order and widths.
 */
#include "door/consolewire.h"

namespace {

// The longest payload each type may carry; 0 for an unknown type.
size_t MaxPayload(uint8_t type) {
    switch (type) {
    case kMsgHello: return 32 + 256;
    case kMsgRefused: return 255;
    case kMsgRow: return 2 + 2 * kScreenCols;
    case kMsgCursor: return 2;
    case kMsgShell: return 0;
    case kMsgEnd: return 2 + 255;
    case kMsgAttach: return 1;
    case kMsgKey: return 2;
    case kMsgShellDone: return 0;
    default: return 0;
    }
}

// MaxPayload gives 0 for the two shell messages as well as for unknown types, so TakeFrame needs
// this test to tell them apart. A new type has to be entered in both.
bool KnownType(uint8_t type) {
    return (type >= kMsgHello && type <= kMsgEnd) || (type >= kMsgAttach && type <= kMsgShellDone);
}

void PutU8(std::string& out, uint8_t v) { out += static_cast<char>(v); }

// Lowest byte first whatever the host's order: 0x1234 in two bytes goes out as 0x34, 0x12. Higher
// bytes beyond `bytes` are lost.
void PutLe(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const std::string& text) {
    // The length byte counts to 255 at most, so a longer text is cut there, by bytes and not by
    // characters.
    size_t n = text.size() < 255 ? text.size() : 255;
    PutU8(out, static_cast<uint8_t>(n));
    out.append(text, 0, n);
}

// Reads fields off a payload in order; any read past its end spoils it.
struct Reader {
    const std::string& data;
    size_t at = 0;
    bool ok = true;

    uint64_t Le(int bytes) {
        // `at` never passes the size, so the subtraction cannot wrap. After one short read all
        // later ones give 0, which lets a decoder read every field and ask Whole once at the end.
        if (!ok || data.size() - at < static_cast<size_t>(bytes)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(data[at + i])) << (8 * i);
        at += bytes;
        return v;
    }
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    std::string Text() {
        size_t n = U8();
        if (!ok || data.size() - at < n) {
            ok = false;
            return {};
        }
        std::string s = data.substr(at, n);
        at += n;
        return s;
    }
    bool Whole() const { return ok && at == data.size(); }
};

}  // namespace

FrameStatus TakeFrame(std::string& buffer, ConsoleFrame& frame) {
    if (buffer.empty()) return FrameStatus::kIncomplete;
    uint8_t type = static_cast<uint8_t>(buffer[0]);
    // The type is judged from the first byte and the length before its payload arrives, so a bad
    // header is refused at once instead of waiting for up to 65535 bytes.
    if (!KnownType(type)) return FrameStatus::kBad;
    if (buffer.size() < 3) return FrameStatus::kIncomplete;
    size_t length = static_cast<uint8_t>(buffer[1]) | static_cast<size_t>(static_cast<uint8_t>(buffer[2])) << 8;
    if (length > MaxPayload(type)) return FrameStatus::kBad;
    // Up to here neither `buffer` nor `frame` has changed, so the caller can append more and try
    // again. The bytes 17, 2, 0, 13, 0 make a whole key frame: length 2, payload 13 and 0, five
    // bytes erased.
    if (buffer.size() < 3 + length) return FrameStatus::kIncomplete;
    frame.type = type;
    frame.payload = buffer.substr(3, length);
    buffer.erase(0, 3 + length);
    return FrameStatus::kFrame;
}

std::string EncodeFrame(uint8_t type, const std::string& payload) {
    std::string out;
    PutU8(out, type);
    PutLe(out, payload.size(), 2);
    return out + payload;
}

std::string EncodeHello(const HelloMessage& m) {
    std::string p;
    PutU8(p, m.version);
    PutLe(p, static_cast<uint16_t>(m.node), 2);
    PutLe(p, static_cast<uint32_t>(m.doorPid), 4);
    PutLe(p, m.doorUid, 4);
    PutLe(p, static_cast<uint16_t>(m.timeOn), 2);
    PutLe(p, static_cast<uint16_t>(m.timeLeft), 2);
    PutLe(p, static_cast<uint64_t>(m.since), 8);
    PutLe(p, static_cast<uint32_t>(m.watcherPid), 4);
    PutLe(p, m.watcherUid, 4);
    PutText(p, m.caller);
    return EncodeFrame(kMsgHello, p);
}

bool DecodeHello(const std::string& payload, HelloMessage& m) {
    Reader r{payload};
    m.version = r.U8();
    m.node = static_cast<int16_t>(r.Le(2));
    m.doorPid = static_cast<int32_t>(r.Le(4));
    m.doorUid = static_cast<uint32_t>(r.Le(4));
    m.timeOn = static_cast<int16_t>(r.Le(2));
    m.timeLeft = static_cast<int16_t>(r.Le(2));
    m.since = static_cast<int64_t>(r.Le(8));
    m.watcherPid = static_cast<int32_t>(r.Le(4));
    m.watcherUid = static_cast<uint32_t>(r.Le(4));
    m.caller = r.Text();
    return r.Whole() && m.version == kConsoleWireVersion;
}

std::string EncodeRow(const RowMessage& m) {
    std::string p;
    PutU8(p, m.row);
    PutU8(p, m.col);
    // `count` must not exceed kScreenCols, the size of `cells`.
    for (int i = 0; i < m.count; ++i) {
        PutU8(p, m.cells[i].ch);
        PutU8(p, m.cells[i].attr);
    }
    return EncodeFrame(kMsgRow, p);
}

bool DecodeRow(const std::string& payload, RowMessage& m) {
    // Two position bytes and two bytes per cell make the size even, and one cell, the least, makes
    // it 4.
    if (payload.size() < 4 || payload.size() % 2 != 0) return false;
    m.row = static_cast<uint8_t>(payload[0]);
    m.col = static_cast<uint8_t>(payload[1]);
    size_t count = (payload.size() - 2) / 2;
    // Column 79 with 3 cells gives 79 + 3 - 1 = 81 and is refused; this also keeps the loop below
    // inside `cells`.
    if (m.row < 1 || m.row > kFoldedStatusRow || m.col < 1 || m.col + count - 1 > static_cast<size_t>(kScreenCols))
        return false;
    m.count = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i)
        m.cells[i] = {static_cast<uint8_t>(payload[2 + 2 * i]), static_cast<uint8_t>(payload[3 + 2 * i])};
    return true;
}

std::string EncodeCursor(const CursorMessage& m) {
    std::string p;
    PutU8(p, m.col);
    PutU8(p, m.row);
    return EncodeFrame(kMsgCursor, p);
}

bool DecodeCursor(const std::string& payload, CursorMessage& m) {
    Reader r{payload};
    m.col = r.U8();
    m.row = r.U8();
    // The folded status row, valid in a row message, is refused for the cursor.
    return r.Whole() && m.col >= 1 && m.col <= kScreenCols && m.row >= 1 && m.row <= kScreenRows;
}

std::string EncodeKey(const KeyMessage& m) {
    std::string p;
    PutU8(p, m.ch);
    PutU8(p, m.scan);
    return EncodeFrame(kMsgKey, p);
}

bool DecodeKey(const std::string& payload, KeyMessage& m) {
    Reader r{payload};
    m.ch = r.U8();
    m.scan = r.U8();
    // An ordinary key has no scan code and an extended one no character.
    return r.Whole() && (m.ch == 0) != (m.scan == 0);
}

std::string EncodeAttach(const AttachMessage& m) {
    std::string p;
    PutU8(p, m.takeOver ? 1 : 0);
    return EncodeFrame(kMsgAttach, p);
}

bool DecodeAttach(const std::string& payload, AttachMessage& m) {
    Reader r{payload};
    uint8_t v = r.U8();
    m.takeOver = v == 1;
    return r.Whole() && v <= 1;
}

std::string EncodeEnd(const EndMessage& m) {
    std::string p;
    PutLe(p, static_cast<uint16_t>(m.code), 2);
    PutText(p, m.reason);
    return EncodeFrame(kMsgEnd, p);
}

bool DecodeEnd(const std::string& payload, EndMessage& m) {
    Reader r{payload};
    m.code = static_cast<int16_t>(r.Le(2));
    m.reason = r.Text();
    return r.Whole();
}

// Cut to the 255 bytes TakeFrame accepts for this type; the frame's length alone marks the text's
// end.
std::string EncodeRefused(const std::string& text) { return EncodeFrame(kMsgRefused, text.substr(0, 255)); }
