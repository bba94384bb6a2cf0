// KENOUSER.DAT's fixed 106-byte records, with explicit little-endian
// encode and decode at the file's offsets.
#pragma once
#include <cstdint>
#include <string>

constexpr int kPlayerRecordSize = 106;
constexpr int kFirstNameKeyRoom = 10;
constexpr int kLastNameKeyRoom = 15;
constexpr int kLastPlayDateRoom = 8;
// Written into record 0; nothing reads it back for meaning.
constexpr const char* kPlayerFileVersion = "1.0";

struct DaySlot {
    uint8_t GamesLeft;
    uint8_t DayPlayed;
};

struct PlayerRecord {
    std::string FirstNameKey;  // at most 10 characters
    std::string LastNameKey;   // at most 15
    std::string LastPlayDate;  // at most 8, MM/DD/YY
    uint8_t DaysLeft = 0;
    uint8_t DaysPlayed = 0;
    int16_t TotalGames = 0;
    int32_t Money = 0;
    DaySlot Days[32] = {};  // slots 1..31 used; 0 unused
};

// Where the fields a month's reset sets lie: DaysLeft up to the record's end
// (DaysPlayed, TotalGames, Money and the day slots between), after the keys
// and LastPlayDate. Passes over the whole file copy them from one encoded
// record into many without decoding them.
constexpr int kStandingAt = 36;
constexpr int kMoneyAt = 40;
constexpr int kMoneySize = 4;

// bytes must hold kPlayerRecordSize bytes. Texts longer than their room are
// stored cut; bytes after a text's length are written as zeros.
void EncodePlayerRecord(const PlayerRecord& record, uint8_t* bytes);
// A length byte larger than its room reads as cut to the room.
PlayerRecord DecodePlayerRecord(const uint8_t* bytes);
// The Money field of an encoded record, read in place.
int32_t EncodedMoney(const uint8_t* bytes);

// Record 0 of the file: the version in the first text, the other two texts
// empty, every other byte zero.
PlayerRecord PlayerFileHeader();
