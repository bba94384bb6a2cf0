// The record layout against bytes written out by hand at their offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "players/record.h"

namespace {

// Each text is a length byte followed by its characters, at offsets 0, 11 and 27. Day d takes two
// bytes at 44 + 2 x (d - 1), so day 31 sits at 104 and the record ends at 106.
std::string HandWrittenRecord() {
    std::string b(106, '\0');
    b.replace(0, 5, "\x04JOHN");
    b.replace(11, 6, "\x05SMITH");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x0805"
    // would be read as one escape.
    b.replace(27, 9, "\x08" "05/01/94");
    b[36] = 3;                      // DaysLeft
    b[37] = 2;                      // DaysPlayed
    b.replace(38, 2, "\x34\x12");  // TotalGames 0x1234
    b.replace(40, 4, "\xFE\xFF\xFF\xFF");  // Money -2
    b[44] = 4, b[45] = 0;           // day 1
    b[46] = 1, b[47] = 1;           // day 2
    b[104] = 9, b[105] = 1;         // day 31
    return b;
}

}  // namespace

TEST(PlayerRecordLayout, DecodesHandWrittenBytesAndEncodesThemBack) {
    std::string bytes = HandWrittenRecord();
    PlayerRecord r = DecodePlayerRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(r.FirstNameKey, "JOHN");
    EXPECT_EQ(r.LastNameKey, "SMITH");
    EXPECT_EQ(r.LastPlayDate, "05/01/94");
    EXPECT_EQ(r.DaysLeft, 3);
    EXPECT_EQ(r.DaysPlayed, 2);
    EXPECT_EQ(r.TotalGames, 0x1234);
    EXPECT_EQ(r.Money, -2);
    EXPECT_EQ(r.Days[1].GamesLeft, 4);
    EXPECT_EQ(r.Days[1].DayPlayed, 0);
    EXPECT_EQ(r.Days[2].GamesLeft, 1);
    EXPECT_EQ(r.Days[2].DayPlayed, 1);
    EXPECT_EQ(r.Days[31].GamesLeft, 9);
    EXPECT_EQ(r.Days[31].DayPlayed, 1);

    // out starts uninitialised and all 106 bytes are compared, so the encoder has to write zeros
    // into the unused room of short texts.
    uint8_t out[106];
    EncodePlayerRecord(r, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 106), bytes);
}

TEST(PlayerRecordLayout, BytesAfterATextAreIgnoredAndOverlongLengthsAreCut) {
    std::string bytes = HandWrittenRecord();
    bytes.replace(5, 6, "XXXXXX");      // room after JOHN: not significant
    bytes[11] = static_cast<char>(200);  // SMITH's length byte far beyond its room of 15
    bytes.replace(12, 15, "ABCDEFGHIJKLMNO");
    // Without the cut a ninth character would be taken from offset 36, which is DaysLeft.
    bytes[27] = static_cast<char>(9);    // one past the date's room of 8
    PlayerRecord r = DecodePlayerRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(r.FirstNameKey, "JOHN");
    EXPECT_EQ(r.LastNameKey, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(r.LastPlayDate, "05/01/94");
    EXPECT_EQ(r.DaysLeft, 3);  // the next field is untouched by the long text
}

// The rooms are 10, 15 and 8 characters. Uncut, the ten-character date would run over offsets 36
// and 37, so DaysLeft still being 7 shows that nothing spilled.
TEST(PlayerRecordLayout, EncodingCutsTextsToTheirRoomWithoutSpillingOver) {
    PlayerRecord r;
    r.FirstNameKey = "ABCDEFGHIJKLMNOP";
    r.LastNameKey = std::string(40, 'Z');
    r.LastPlayDate = "12/31/1999";
    r.DaysLeft = 7;
    uint8_t out[106];
    EncodePlayerRecord(r, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 10), "ABCDEFGHIJ");
    EXPECT_EQ(out[11], 15);
    EXPECT_EQ(out[27], 8);
    EXPECT_EQ(out[36], 7);
}

// The header fills the same 106 bytes as a player record, with "1.0" as a length-prefixed text
// where the first name would be.
TEST(PlayerRecordLayout, HeaderIsTheVersionAndZeros) {
    uint8_t out[106];
    EncodePlayerRecord(PlayerFileHeader(), out);
    std::string expected(106, '\0');
    expected.replace(0, 4, "\x03" "1.0");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 106), expected);
}
