// Bytes on a node's console socket, as a broken or hostile peer sends them,
// however they are cut into reads. The first byte chooses how the input is
// cut; the rest is what arrives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door/consolewire.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Taken {
    std::vector<ConsoleFrame> frames;
    bool bad = false;
};

// Frames as they become whole, the way the door and the watcher take them.
void Take(Taken& t, std::string& buffer) {
    ConsoleFrame f;
    while (!t.bad) {
        FrameStatus s = TakeFrame(buffer, f);
        if (s == FrameStatus::kIncomplete) return;
        if (s == FrameStatus::kBad) t.bad = true;
        else t.frames.push_back(f);
    }
}

// A payload its decoder takes encodes to the same bytes again.
void RoundTrip(const ConsoleFrame& f) {
    std::string again;
    HelloMessage hello;
    RowMessage row;
    CursorMessage cursor;
    KeyMessage key;
    AttachMessage attach;
    EndMessage end;
    switch (f.type) {
    case kMsgHello:
        if (DecodeHello(f.payload, hello)) again = EncodeHello(hello);
        break;
    case kMsgRow:
        if (DecodeRow(f.payload, row)) {
            FUZZ_CHECK(row.col + row.count - 1 <= 80);
            again = EncodeRow(row);
        }
        break;
    case kMsgCursor:
        if (DecodeCursor(f.payload, cursor)) again = EncodeCursor(cursor);
        break;
    case kMsgKey:
        if (DecodeKey(f.payload, key)) again = EncodeKey(key);
        break;
    case kMsgAttach:
        if (DecodeAttach(f.payload, attach)) again = EncodeAttach(attach);
        break;
    case kMsgEnd:
        if (DecodeEnd(f.payload, end)) again = EncodeEnd(end);
        break;
    default: return;
    }
    if (!again.empty()) FUZZ_CHECK(again == EncodeFrame(f.type, f.payload));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in{data, size};
    unsigned cut = in.Byte();
    std::string bytes(in.Rest());

    Taken whole;
    std::string all = bytes;
    Take(whole, all);

    Taken pieces;
    std::string buffer;
    for (size_t pos = 0; pos < bytes.size() && !pieces.bad;) {
        size_t piece = 1 + cut % 16;
        cut = cut * 197 + 41;
        if (piece > bytes.size() - pos) piece = bytes.size() - pos;
        buffer.append(bytes, pos, piece);
        pos += piece;
        Take(pieces, buffer);
    }
    // The same frames and the same verdict, however the bytes came.
    FUZZ_CHECK(pieces.bad == whole.bad);
    FUZZ_CHECK(pieces.frames.size() == whole.frames.size());
    for (size_t i = 0; i < whole.frames.size() && i < pieces.frames.size(); ++i)
        FUZZ_CHECK(pieces.frames[i].type == whole.frames[i].type && pieces.frames[i].payload == whole.frames[i].payload);
    for (const ConsoleFrame& f : whole.frames) RoundTrip(f);
    return 0;
}
