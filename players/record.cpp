/*
 * Converts a player record to and from its fixed 106-byte form in the player file. Encoding and
 * decoding walk the same offsets, so a change to one must be matched in the other. Texts are a
 * length byte followed by characters; numbers are stored low byte first.
 */
#include "players/record.h"

#include <algorithm>
#include <cstring>

namespace {

// Field offsets inside a record.
constexpr int kFirstNameAt = 0;
constexpr int kLastNameAt = 11;
// 11 + a length byte + 15 characters = 27.
constexpr int kLastPlayDateAt = 27;
constexpr int kDaysLeftAt = kStandingAt;
constexpr int kDaysPlayedAt = 37;
constexpr int kTotalGamesAt = 38;
// 31 slots of two bytes fill 44 to 105, the end of the record.
constexpr int kDaySlotsAt = 44;

void PutText(uint8_t* at, int room, const std::string& text) {
    int n = std::min<int>(static_cast<int>(text.size()), room);
    at[0] = static_cast<uint8_t>(n);
    std::memcpy(at + 1, text.data(), static_cast<size_t>(n));
}

std::string GetText(const uint8_t* at, int room) {
    // A damaged length is held to the field: 200 in a room of 10 reads 10 characters.
    int n = std::min<int>(at[0], room);
    return std::string(reinterpret_cast<const char*>(at + 1), static_cast<size_t>(n));
}

void PutLittle(uint8_t* at, uint32_t value, int bytes) {
    // 300 in two bytes is stored as 44, 1, whatever the machine's own byte order.
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittle(const uint8_t* at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return v;
}

}  // namespace

void EncodePlayerRecord(const PlayerRecord& record, uint8_t* bytes) {
    // Clears the bytes that short texts leave unused, so no stale memory reaches the file.
    std::memset(bytes, 0, kPlayerRecordSize);
    PutText(bytes + kFirstNameAt, kFirstNameKeyRoom, record.FirstNameKey);
    PutText(bytes + kLastNameAt, kLastNameKeyRoom, record.LastNameKey);
    PutText(bytes + kLastPlayDateAt, kLastPlayDateRoom, record.LastPlayDate);
    bytes[kDaysLeftAt] = record.DaysLeft;
    bytes[kDaysPlayedAt] = record.DaysPlayed;
    PutLittle(bytes + kTotalGamesAt, static_cast<uint16_t>(record.TotalGames), 2);
    PutLittle(bytes + kMoneyAt, static_cast<uint32_t>(record.Money), kMoneySize);
    for (int d = 1; d <= 31; ++d) {
        bytes[kDaySlotsAt + 2 * (d - 1)] = record.Days[d].GamesLeft;
        bytes[kDaySlotsAt + 2 * (d - 1) + 1] = record.Days[d].DayPlayed;
    }
}

PlayerRecord DecodePlayerRecord(const uint8_t* bytes) {
    PlayerRecord r;
    r.FirstNameKey = GetText(bytes + kFirstNameAt, kFirstNameKeyRoom);
    r.LastNameKey = GetText(bytes + kLastNameAt, kLastNameKeyRoom);
    r.LastPlayDate = GetText(bytes + kLastPlayDateAt, kLastPlayDateRoom);
    r.DaysLeft = bytes[kDaysLeftAt];
    r.DaysPlayed = bytes[kDaysPlayedAt];
    // Going back through int16_t restores the sign that the unsigned bytes dropped.
    r.TotalGames = static_cast<int16_t>(GetLittle(bytes + kTotalGamesAt, 2));
    r.Money = EncodedMoney(bytes);
    for (int d = 1; d <= 31; ++d) {
        r.Days[d].GamesLeft = bytes[kDaySlotsAt + 2 * (d - 1)];
        r.Days[d].DayPlayed = bytes[kDaySlotsAt + 2 * (d - 1) + 1];
    }
    return r;
}

// Reads the amount straight from a raw record, which lets RefillBrokePlayerRecords test it without
// decoding the rest.
int32_t EncodedMoney(const uint8_t* bytes) { return static_cast<int32_t>(GetLittle(bytes + kMoneyAt, kMoneySize)); }

// The header is shaped like a caller's record, with the version text as its first name key.
// Lookups start at record 1, so it is not matched as a caller.
PlayerRecord PlayerFileHeader() {
    PlayerRecord h;
    h.FirstNameKey = kPlayerFileVersion;
    return h;
}
