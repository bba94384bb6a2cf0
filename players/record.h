// KENOUSER.DAT's fixed 106-byte records, with explicit little-endian
// encode and decode at the file's offsets.
#pragma once
#include <cstdint>
#include <string>

constexpr int kPlayerRecordSize = 106;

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

// bytes must hold kPlayerRecordSize bytes.
void EncodePlayerRecord(const PlayerRecord& record, uint8_t* bytes);
PlayerRecord DecodePlayerRecord(const uint8_t* bytes);
