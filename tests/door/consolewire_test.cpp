// The console's frames between a door and its watcher: every message comes
// back as it went, a frame cut anywhere waits for the rest, and garbage is
// told from a frame not yet whole.
#include "door/consolewire.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConsoleWire, MessagesComeBackAsTheyWent) {
    HelloMessage hello;
    hello.node = 12;
    hello.doorPid = 123456;
    hello.doorUid = 1000;
    hello.timeOn = 3;
    // A negative value shows that the sign survives the trip.
    hello.timeLeft = -4;
    hello.since = 1778752800;
    hello.watcherPid = 77;
    hello.watcherUid = 0;
    hello.caller = std::string(300, 'N');  // cut to 255
    ConsoleFrame f;
    std::string bytes = EncodeHello(hello);
    // TakeFrame removes the frame it returns from the front of the string, which is why nothing is
    // left afterwards.
    ASSERT_EQ(TakeFrame(bytes, f), FrameStatus::kFrame);
    EXPECT_TRUE(bytes.empty());
    HelloMessage h;
    ASSERT_TRUE(DecodeHello(f.payload, h));
    EXPECT_EQ(h.node, 12);
    EXPECT_EQ(h.doorPid, 123456);
    EXPECT_EQ(h.doorUid, 1000u);
    EXPECT_EQ(h.timeLeft, -4);
    EXPECT_EQ(h.since, 1778752800);
    EXPECT_EQ(h.watcherPid, 77);
    EXPECT_EQ(h.caller, std::string(255, 'N'));

    RowMessage row;
    row.row = 25;
    // Ten cells from column 71 end exactly at column 80, the last one allowed.
    row.col = 71;
    row.count = 10;
    // Each cell differs from the others and its character from its attribute, so a shifted or
    // swapped byte would show in the last cell, 0xB9 with 0x79.
    for (int i = 0; i < 10; ++i) row.cells[i] = {static_cast<uint8_t>(0xB0 + i), static_cast<uint8_t>(0x70 + i)};
    bytes = EncodeRow(row);
    ASSERT_EQ(TakeFrame(bytes, f), FrameStatus::kFrame);
    RowMessage r;
    ASSERT_TRUE(DecodeRow(f.payload, r));
    EXPECT_EQ(r.row, 25);
    EXPECT_EQ(r.col, 71);
    ASSERT_EQ(r.count, 10);
    EXPECT_EQ(r.cells[9].ch, 0xB9);
    EXPECT_EQ(r.cells[9].attr, 0x79);

    // Three frames lie back to back, and each TakeFrame must take just one. The fourth call finds
    // an empty string, which counts as incomplete and not as bad.
    bytes = EncodeKey({0, 0x44}) + EncodeKey({'a', 0}) + EncodeEnd({2, "Sorry, your time has expired!"});
    KeyMessage k;
    ASSERT_EQ(TakeFrame(bytes, f), FrameStatus::kFrame);
    ASSERT_TRUE(DecodeKey(f.payload, k));
    EXPECT_EQ(k.scan, 0x44);
    ASSERT_EQ(TakeFrame(bytes, f), FrameStatus::kFrame);
    ASSERT_TRUE(DecodeKey(f.payload, k));
    EXPECT_EQ(k.ch, 'a');
    EndMessage e;
    ASSERT_EQ(TakeFrame(bytes, f), FrameStatus::kFrame);
    ASSERT_TRUE(DecodeEnd(f.payload, e));
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.reason, "Sorry, your time has expired!");
    EXPECT_EQ(TakeFrame(bytes, f), FrameStatus::kIncomplete);
}

TEST(ConsoleWire, AFrameCutAnywhereWaitsForTheRest) {
    RowMessage row;
    row.count = 80;
    std::string whole = EncodeRow(row);
    // Three header bytes (the type, then the payload length, low byte first), then row and column,
    // then 80 cells of two bytes: 165 in all.
    ASSERT_EQ(whole.size(), 3u + 2 + 160);
    // Stops one byte short of the whole frame. Cuts below 3 split the header; from 3 on the header
    // is complete and only the payload is short.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::string part = whole.substr(0, cut);
        ConsoleFrame f;
        EXPECT_EQ(TakeFrame(part, f), FrameStatus::kIncomplete) << "cut at " << cut;
        EXPECT_EQ(part.size(), cut) << "nothing taken from a frame not yet whole";
    }
}

TEST(ConsoleWire, GarbageIsToldAtOnce) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The header alone has to decide, since the promised payload has not come: waiting for it
    // would stall the reader on garbage. Length 0xA4 is 164 = 2 + 81 * 2, one cell more than a row
    // holds.
    const Case cases[] = {
        {"no such type", std::string("\x00", 1)},
        {"no such type", "\xFF"},
        {"an attach of 300 bytes", std::string("\x10\x2C\x01", 3)},
        {"a shell request with a payload", std::string("\x05\x01\x00", 3)},
        {"a row of 81 cells", std::string("\x03\xA4\x00", 3)},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        ConsoleFrame f;
        EXPECT_EQ(TakeFrame(bytes, f), FrameStatus::kBad) << c.what;
    }
}

TEST(ConsoleWire, PayloadsThatAreNoWholeMessageAreRefused) {
    RowMessage r;
    KeyMessage k;
    AttachMessage a;
    CursorMessage c;
    EndMessage e;
    HelloMessage h;
    EXPECT_FALSE(DecodeRow(std::string("\x00\x01 \x07", 4), r)) << "row 0";
    EXPECT_TRUE(DecodeRow(std::string("\x1A\x01 \x07", 4), r)) << "row 26, the folded status line";
    EXPECT_FALSE(DecodeRow(std::string("\x1B\x01 \x07", 4), r)) << "row 27";
    // 0x50 is column 80, so a second cell would fall on column 81.
    EXPECT_FALSE(DecodeRow(std::string("\x01\x50 \x07 \x07", 6), r)) << "past column 80";
    EXPECT_FALSE(DecodeRow(std::string("\x01\x01 \x07 ", 5), r)) << "half a cell";
    EXPECT_FALSE(DecodeRow(std::string("\x01\x01", 2), r)) << "no cell";
    EXPECT_TRUE(DecodeRow(std::string("\x01\x50 \x07", 4), r)) << "column 80 itself";
    // A key carries either a character or a scan code: exactly one of its two bytes is nonzero.
    EXPECT_FALSE(DecodeKey(std::string("\x00\x00", 2), k)) << "neither a character nor a scan code";
    EXPECT_FALSE(DecodeKey(std::string("a\x44", 2), k)) << "both";
    EXPECT_FALSE(DecodeKey("a", k)) << "short";
    EXPECT_FALSE(DecodeAttach("\x02", a));
    EXPECT_FALSE(DecodeAttach("", a));
    EXPECT_FALSE(DecodeCursor(std::string("\x51\x01", 2), c));
    // The byte before the text gives its length, and the text must fill the rest exactly: 5 with
    // three letters is too long, 1 with two letters leaves one over.
    EXPECT_FALSE(DecodeEnd(std::string("\x00\x00\x05" "abc", 6), e)) << "text longer than what is left";
    EXPECT_FALSE(DecodeEnd(std::string("\x00\x00\x01" "ab", 5), e)) << "bytes left over";
    // The decoders take the payload only, so the three header bytes are cut off.
    std::string hello = EncodeHello(HelloMessage{}).substr(3);
    EXPECT_TRUE(DecodeHello(hello, h));
    EXPECT_FALSE(DecodeHello(hello.substr(0, hello.size() - 1), h)) << "short";
    // The payload opens with the version byte. The rest of the message is still whole, so the
    // refusal comes from this byte alone.
    hello[0] = 2;
    EXPECT_FALSE(DecodeHello(hello, h)) << "another version";
}

}  // namespace
